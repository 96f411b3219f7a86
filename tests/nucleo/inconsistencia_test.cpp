#include "nucleo/inconsistencia.h"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace zema {
namespace {

// Findings as a month with a systematic fault gives them: the same rule, field
// and texts on every record, a record key and value of its own each.
std::vector<FilaInconsistencia> _sistematicos(size_t n, std::string_view archivo, size_t desde = 0) {
  std::vector<FilaInconsistencia> r;
  for (size_t i = desde; i < desde + n; ++i)
    r.push_back({std::string(archivo), fmt::format("C{:07}", i), i % 3 ? "ICC-014" : "ZEMA-002",
                 i % 3 ? "FECHA_DESEMBOLSO" : "", fmt::format("2024-13-{:02}", i % 31), "AAAAMMDD",
                 i % 5 ? "Fecha con formato distinto de AAAAMMDD" : fmt::format("Detalle propio {}", i)});
  return r;
}

TEST(ListaHallazgos, KeepsEveryTextInOrderWhateverIsShared) {
  const std::vector<FilaInconsistencia> filas = _sistematicos(5000, "ICC_Credito");
  ListaHallazgos lista;
  for (const auto& f : filas) lista.push_back(f);
  ASSERT_EQ(lista.size(), filas.size());
  EXPECT_EQ(lista.a_vector(), filas);
  for (const size_t i : {size_t{0}, size_t{1}, size_t{2}, size_t{2999}, size_t{4999}}) EXPECT_EQ(lista[i], filas[i]);
  // Repeated texts are held once: a finding takes a fixed part plus its own texts.
  size_t propios = 0;
  for (const auto& f : filas) propios += f.registro.size() + f.valor.size();
  EXPECT_LT(lista.bytes(), filas.size() * 64 + 2 * propios + (size_t{1} << 20));
  EXPECT_LT(lista.textos()->size(), 20u);
}

TEST(ListaHallazgos, AppendingListsOfOtherPoolsKeepsOrderAndTexts) {
  struct Caso {
    const char* nombre;
    size_t primera, segunda;
  } casos[] = {{"both with findings", 300, 700}, {"first empty", 0, 50}, {"second empty", 40, 0}};
  for (const Caso& c : casos) {
    const auto a = _sistematicos(c.primera, "ICC_Credito"), b = _sistematicos(c.segunda, "ICC_Persona", 100000);
    ListaHallazgos x(a), y(b);
    x.anexar(std::move(y));
    EXPECT_TRUE(y.empty()) << c.nombre;
    std::vector<FilaInconsistencia> esperado = a;
    esperado.insert(esperado.end(), b.begin(), b.end());
    EXPECT_EQ(x.a_vector(), esperado) << c.nombre;
    // The list goes on taking findings after the append.
    x.push_back(a.empty() ? b.front() : a.front());
    EXPECT_EQ(x.back(), a.empty() ? b.front() : a.front()) << c.nombre;
  }
}

TEST(ListaHallazgos, CopiesAndRemovalsKeepTheRest) {
  const auto filas = _sistematicos(1000, "ICC_Credito");
  ListaHallazgos lista(filas);
  const ListaHallazgos copia = lista;
  lista.quitar_si([](const VistaHallazgo& v) { return v.regla == "ZEMA-002"; });
  std::vector<FilaInconsistencia> esperado;
  for (const auto& f : filas)
    if (f.regla != "ZEMA-002") esperado.push_back(f);
  EXPECT_EQ(lista.a_vector(), esperado);
  EXPECT_EQ(copia.a_vector(), filas);
}

}  // namespace
}  // namespace zema
