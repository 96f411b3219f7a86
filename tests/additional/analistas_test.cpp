/*
 * Tests validar_analistas through the PruebaAdicionales fixture. Each case overrides cells of the
 * base analyst ANALISTA and compares findings summarized as rule, registro, field, value and
 * expected value, and coverage states are then read per rule code. The set of analysts assigned in
 * credits is optional, and passing it adds the credito requirement.
 */
#include <gtest/gtest.h>

#include "additional/icc_reglas_adicionales.h"
#include "comun/adicionales_prueba.h"

namespace zema {
namespace {

using prueba::Celdas;
using prueba::COLUMNAS_ANALISTA;
using prueba::resumen_hallazgos;
using prueba::tabla_celdas;

const Celdas ANALISTA = {{"id_analista", "001-010190-0001N"}, {"id_tipo_documento", "1"},
                         {"nombre", "Rafael Antonio Gómez Lira"}, {"id_genero", "1"}};

class Analistas : public prueba::PruebaAdicionales {
protected:
  std::vector<FilaInconsistencia> validar(const Tabla& t, const ConjuntoTextos* con_creditos = &CON_CREDITOS) {
    return ejecutar([&](Hallazgos& h) { validar_analistas(t, con_creditos, catalogos, h); }, "ICC_Analista", t,
                    con_creditos ? std::set<Requisito>{Requisito::credito} : std::set<Requisito>{});
  }
  // Identifiers taken as assigned in credits; an analyst outside this set raises 01.005.005.
  static inline const ConjuntoTextos CON_CREDITOS = {"001-010190-0001N", "CR0145287733", "AB/12-3"};
};

// Type 3 accepts a twelve-character identifier and type 9 a generic one. A wrong check letter
// fails 01.005.001 and, being outside CON_CREDITOS, also 01.005.005. An unreadable type fails both
// its catalog rule and the identifier check. An empty identifier is reported by row number.
TEST_F(Analistas, OneAnalystPerCase) {
  static const struct {
    const char* nombre;
    Celdas celdas;
    std::vector<std::string> hallazgos;  // Regla|Registro|Campo|Valor|Valor esperado
  } casos[] = {
      {"sin faltas", {}, {}},
      {"cédula de residencia de 12", {{"id_analista", "CR0145287733"}, {"id_tipo_documento", "3"}}, {}},
      {"identificación genérica", {{"id_analista", "AB/12-3"}, {"id_tipo_documento", "9"}}, {}},
      {"cédula con letra equivocada", {{"id_analista", "001-010190-0001A"}},
       {"01.005.001|001-010190-0001A|id_analista|001-010190-0001A|Identificación válida según tipo de documento",
        "01.005.005|001-010190-0001A|id_analista|001-010190-0001A|Analista asignado al menos a un crédito"}},
      {"tipo de documento ilegible", {{"id_tipo_documento", "uno"}},
       {"01.005.002|001-010190-0001N|id_tipo_documento|uno|Valor existente en id_tipo_documento",
        "01.005.001|001-010190-0001N|id_analista|001-010190-0001N|Identificación válida según tipo de documento"}},
      {"nombre con coma", {{"nombre", "Gómez, Rafael"}},
       {"01.005.003|001-010190-0001N|nombre|Gómez, Rafael|Nombre con letras y separadores permitidos"}},
      {"género fuera de catálogo", {{"id_genero", "3"}},
       {"01.005.004|001-010190-0001N|id_genero|3|Valor existente en id_genero"}},
      {"identificador vacío", {{"id_analista", ""}},
       {"01.005.001|1|id_analista||Identificación válida según tipo de documento",
        "01.005.005|1|id_analista||Analista asignado al menos a un crédito"}},
  };
  for (const auto& c : casos) {
    const Tabla t = tabla_celdas(COLUMNAS_ANALISTA, ANALISTA, {c.celdas});
    EXPECT_EQ(resumen_hallazgos(validar(t)), c.hallazgos) << c.nombre;
  }
}

TEST_F(Analistas, CreditsWithoutAnyAnalystReportEveryAnalyst) {
  // An empty set of assigned analysts is a given list rather than a missing one, so every analyst
  // fails 01.005.005 and the rule counts as validated over both rows.
  const ConjuntoTextos ninguno;
  const Tabla t = tabla_celdas(COLUMNAS_ANALISTA, ANALISTA, {{}, {{"id_analista", "CR0145287733"}, {"id_tipo_documento", "3"}}});
  EXPECT_EQ(resumen_hallazgos(validar(t, &ninguno)),
            (std::vector<std::string>{
                "01.005.005|001-010190-0001N|id_analista|001-010190-0001N|Analista asignado al menos a un crédito",
                "01.005.005|CR0145287733|id_analista|CR0145287733|Analista asignado al menos a un crédito"}));
  EXPECT_EQ(estado("01.005.005"), (std::pair<std::string, int64_t>{"Validada", 2}));
}

TEST_F(Analistas, CoverageOfEveryRule) {
  // With the id_genero catalog emptied and no credits, gender 7 raises nothing and 01.005.004 is
  // not evaluated. 01.005.005 lacks its credit data, and 006 to 008 are not evaluated, with 007
  // giving the missing-field reason.
  catalogos["id_genero"].clear();
  const Tabla t = tabla_celdas(COLUMNAS_ANALISTA, ANALISTA, {{{"id_genero", "7"}}});
  EXPECT_TRUE(validar(t, nullptr).empty());
  const std::string sin_campo =
      "El Manual V1.9 asigna esta regla a ICC_Analista, pero el campo no existe en la estructura oficial de "
      "ICC_Analista.";
  static const struct {
    const char* codigo;
    const char* estado;
    int64_t registros;
  } casos[] = {{"01.005.001", "Validada", 1},    {"01.005.002", "Validada", 1},    {"01.005.003", "Validada", 1},
               {"01.005.004", "No evaluada", 0}, {"01.005.005", "No evaluada", 0}, {"01.005.006", "No evaluada", 0},
               {"01.005.007", "No evaluada", 0}, {"01.005.008", "No evaluada", 0}};
  for (const auto& c : casos)
    EXPECT_EQ(estado(c.codigo), (std::pair<std::string, int64_t>{c.estado, c.registros})) << c.codigo;
  EXPECT_EQ(cobertura.entrada("01.005.004").motivo, "No se encontró el catálogo id_genero.");
  EXPECT_EQ(cobertura.entrada("01.005.005").motivo, "No hay identificadores de analista asignados en ICC_Credito.");
  EXPECT_EQ(cobertura.entrada("01.005.007").motivo, sin_campo);
}

}  // namespace
}  // namespace zema
