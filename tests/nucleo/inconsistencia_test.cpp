#include "nucleo/inconsistencia.h"

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "nucleo/error.h"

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

// A list charged to a budget charges every block it takes, exactly what it holds,
// and stops past the limit with the message of the budget naming the file of the
// finding that needed the block; what it charged goes back when it is freed.
TEST(ListaHallazgos, ChargedGrowthStopsPastTheBudgetNamingTheFile) {
  const auto presupuesto =
      std::make_shared<PresupuestoHallazgos>("guardar las inconsistencias de sus registros", uint64_t{8} << 20);
  std::string mensaje;
  std::vector<FilaInconsistencia> agregadas;
  {
    ListaHallazgos lista;
    lista.cargar_a(presupuesto);
    try {
      for (size_t tanda = 0; tanda < 100; ++tanda) {
        for (const auto& f : _sistematicos(10'000, tanda % 2 ? "ICC_Persona" : "ICC_Credito", tanda * 10'000)) {
          agregadas.push_back(f);
          lista.push_back(f);
        }
        ASSERT_EQ(presupuesto->cargados(), lista.bytes()) << agregadas.size();
      }
    } catch (const ErrorZema& e) {
      mensaje = e.what();
    }
    // Every finding before the one that did not fit is kept as it came.
    ASSERT_FALSE(agregadas.empty());
    agregadas.pop_back();
    EXPECT_EQ(lista.a_vector(), agregadas);
    EXPECT_LE(presupuesto->cargados(), presupuesto->limite());
  }
  const size_t agregados = agregadas.size() + 1;
  EXPECT_EQ(presupuesto->cargados(), 0u);
  ASSERT_GT(agregados, 50'000u);
  ASSERT_LT(agregados, 1'000'000u);
  const std::string prefijo = "Memoria insuficiente para completar la validación; para guardar las inconsistencias de sus "
                              "registros (más de ";
  ASSERT_EQ(mensaje.rfind(prefijo, 0), 0u) << mensaje;
  const size_t cuantos = std::stoul(mensaje.substr(prefijo.size()));
  EXPECT_GT(cuantos, agregados / 2);
  EXPECT_LE(cuantos, agregados);
  // The finding that needed the block came from the last batch of ten thousand.
  const std::string archivo = (agregados / 10'000) % 2 ? "ICC_Persona" : "ICC_Credito";
  EXPECT_NE(mensaje.find("), el archivo " + archivo + " necesita más memoria de la que el equipo tiene disponible (8 MB). "
                         "Cierre otros programas o divida el archivo."),
            std::string::npos)
      << mensaje;
}

// Charging changes no finding; appending a list of the same budget (the passes of
// the record rules) carries its charges along, a list of another budget or of none
// gives its charges back, and the receiving list goes on charging its own budget.
TEST(ListaHallazgos, AppendingChargedListsMovesOrGivesBackTheirCharges) {
  const auto a = _sistematicos(30'000, "ICC_Credito"), b = _sistematicos(50'000, "ICC_Persona", 30'000);
  std::vector<FilaInconsistencia> esperado = a;
  esperado.insert(esperado.end(), b.begin(), b.end());
  esperado.push_back(a.front());
  enum class Receptora { mismo, otro, ninguno };
  const struct {
    const char* nombre;
    Receptora receptora;
    bool receptora_vacia;
  } casos[] = {{"same budget", Receptora::mismo, false},
               {"same budget, empty", Receptora::mismo, true},
               {"another budget", Receptora::otro, false},
               {"another budget, empty", Receptora::otro, true},
               {"no budget", Receptora::ninguno, false}};
  for (const auto& c : casos) {
    const auto propio = std::make_shared<PresupuestoHallazgos>("x", uint64_t{1} << 30);
    const auto ajeno = std::make_shared<PresupuestoHallazgos>("y", uint64_t{1} << 30);
    {
      ListaHallazgos x, y;
      if (c.receptora != Receptora::ninguno) x.cargar_a(c.receptora == Receptora::mismo ? ajeno : propio);
      y.cargar_a(ajeno);
      const size_t en_x = c.receptora_vacia ? 0 : a.size();
      for (size_t i = 0; i < a.size() + b.size(); ++i) (i < en_x ? x : y).push_back(esperado[i]);
      const uint64_t antes = propio->cargados();
      x.anexar(std::move(y));
      EXPECT_TRUE(y.empty()) << c.nombre;
      x.push_back(a.front());
      EXPECT_EQ(x.a_vector(), esperado) << c.nombre;
      switch (c.receptora) {
        case Receptora::mismo:
          EXPECT_EQ(ajeno->cargados(), x.bytes()) << c.nombre;
          break;
        case Receptora::otro:
          EXPECT_EQ(ajeno->cargados(), 0u) << c.nombre;
          // Only what the receiving list took itself, before the append and after it.
          EXPECT_GE(propio->cargados(), antes) << c.nombre;
          EXPECT_LT(propio->cargados(), x.bytes()) << c.nombre;
          break;
        case Receptora::ninguno:
          EXPECT_EQ(ajeno->cargados(), 0u) << c.nombre;
          EXPECT_EQ(propio->cargados(), 0u) << c.nombre;
          break;
      }
    }
    EXPECT_EQ(propio->cargados(), 0u) << c.nombre;
    EXPECT_EQ(ajeno->cargados(), 0u) << c.nombre;
  }
}

}  // namespace
}  // namespace zema
