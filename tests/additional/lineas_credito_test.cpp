/*
 * Tests validar_lineas_credito, the ICC_Linea_Credito checks 01.002.001 to 01.002.015, on tables
 * built from the faultless LINEA row. The fixture's validar passes the person set and the official
 * exchange rate when given, and adds the matching requisites to ejecutar. Tests can therefore drop
 * either input and see its rules left unevaluated. Findings are compared as ordered
 * Regla|Registro|Campo|Valor|Valor esperado strings, and coverage states are read back from the
 * fixture after each run.
 */
#include <gtest/gtest.h>

#include "additional/icc_reglas_adicionales.h"
#include "comun/adicionales_prueba.h"

namespace zema {
namespace {

using prueba::Celdas;
using prueba::COLUMNAS_LINEA;
using prueba::resumen_hallazgos;
using prueba::tabla_celdas;

// A line without faults: a company (RUC) with a córdoba line.
const Celdas LINEA = {
    {"id_linea", "L1"},          {"id_persona", "J0310000000001"}, {"id_tipo_documento", "2"},
    {"id_tipo_linea", "1"},      {"id_estado_linea", "1"},         {"id_moneda", "2"},
    {"id_moneda_linea", "2"},    {"tipo_cambio_oficial", "36.6243"}, {"mto_linea", "1000.00"},
    {"saldo_disponible_linea", "400.00"}, {"cta_contable", prueba::CUENTA_LINEA},
};

class LineasCredito : public prueba::PruebaAdicionales {
protected:
  // personas defaults to PERSONAS and tipo_cambio to 36.6243, the rate LINEA carries. Passing
  // nullptr or nullopt leaves out that input together with its requisite.
  std::vector<FilaInconsistencia> validar(const Tabla& t, const ConjuntoTextos* personas = &PERSONAS,
                                          std::optional<double> tipo_cambio = 36.6243) {
    std::set<Requisito> requisitos;
    if (personas) requisitos.insert(Requisito::persona);
    if (tipo_cambio) requisitos.insert(Requisito::tipo_cambio);
    return ejecutar([&](Hallazgos& h) { validar_lineas_credito(t, personas, catalogos, h, tipo_cambio); },
                    "ICC_Linea_Credito", t, requisitos);
  }
  // Holds LINEA's RUC, the valid cédula and both residence-card lengths, so identity cases meant
  // to pass also pass 01.002.010.
  static inline const ConjuntoTextos PERSONAS = {"J0310000000001", "001-010190-0001N", "CR0145287733",
                                                 "CR01452877"};
};

// A dollar line with no rate fails 01.002.006 and, reading the empty rate as 0.0, also 01.002.014.
// The rate 36.62439 lies within the tolerance of 36.6243, while 36.6245 does not. A line currency
// written "01" is accepted, yet a line type written "1.0" fails its catalogue.
TEST_F(LineasCredito, OneLinePerCase) {
  static const struct {
    // In "monto negativo", -5 fails 01.002.011 and 01.002.013, and the available 10 exceeds the
    // amount, so 01.002.015 expects <= -5.00. Paired values are shown with two decimals
    // (-5.00/10.00), single values in shortest form (-5.0).
    const char* nombre;
    // The short RUC and the wrong check letter also fail 01.002.010, since those ids are not in
    // PERSONAS. The 12-character residence card is in PERSONAS and fails only the length rule
    // 01.002.012.
    Celdas celdas;
    std::vector<std::string> hallazgos;  // Regla|Registro|Campo|Valor|Valor esperado
  } casos[] = {
      {"sin faltas", {}, {}},
      {"montos con comas y disponible igual al monto",
       {{"mto_linea", "1,000.00"}, {"saldo_disponible_linea", "1000"}}, {}},
      {"dólares sin tipo de cambio",
       {{"id_moneda", "3"}, {"id_moneda_linea", "3"}, {"tipo_cambio_oficial", ""}},
       {"01.002.006|L1|tipo_cambio_oficial||> 0", "01.002.014|L1|tipo_cambio_oficial|0.0|36.6243"}},
      {"moneda de la línea escrita 01", {{"id_moneda_linea", "01"}}, {}},
      {"moneda de la línea vacía", {{"id_moneda_linea", ""}},
       {"01.002.001|L1|id_moneda_linea||Valor existente en id_moneda"}},
      {"moneda de la línea ilegible", {{"id_moneda_linea", "dos"}},
       {"01.002.001|L1|id_moneda_linea|dos|Valor existente en id_moneda"}},
      {"monto negativo y disponible positivo", {{"mto_linea", "-5"}, {"saldo_disponible_linea", "10"}},
       {"01.002.011|L1|mto_linea|-5.0|>= 0", "01.002.013|L1|mto_linea/saldo_disponible_linea|-5.00/10.00|Ambos valores >= 0",
        "01.002.015|L1|saldo_disponible_linea|10.0|<= -5.00"}},
      {"disponible negativo", {{"saldo_disponible_linea", "-0.5"}},
       {"01.002.013|L1|mto_linea/saldo_disponible_linea|1000.00/-0.50|Ambos valores >= 0"}},
      {"disponible mayor que el monto", {{"saldo_disponible_linea", "1000.01"}},
       {"01.002.015|L1|saldo_disponible_linea|1000.01|<= 1000.00"}},
      {"RUC corto", {{"id_persona", "J03100"}},
       {"01.002.007|L1|id_persona|J03100|RUC válido de 14 caracteres",
        "01.002.010|L1|id_persona|J03100|Persona existente en ICC_Persona"}},
      {"cédula válida", {{"id_tipo_documento", "1"}, {"id_persona", "001-010190-0001N"}}, {}},
      {"cédula con letra equivocada", {{"id_tipo_documento", "1"}, {"id_persona", "001-010190-0001A"}},
       {"01.002.008|L1|id_persona|001-010190-0001A|Cédula nicaragüense válida",
        "01.002.010|L1|id_persona|001-010190-0001A|Persona existente en ICC_Persona"}},
      {"cédula de residencia de 10", {{"id_tipo_documento", "3"}, {"id_persona", "CR01452877"}}, {}},
      {"cédula de residencia de 12", {{"id_tipo_documento", "3"}, {"id_persona", "CR0145287733"}},
       {"01.002.012|L1|id_persona|CR0145287733|Longitud entre 9 y 11"}},
      {"cuenta que no es de último nivel", {{"cta_contable", "7101"}},
       {"01.002.005|L1|cta_contable|7101|Cuenta de último nivel existente en el MUC"}},
      {"estado y tipo fuera de catálogo", {{"id_estado_linea", "9"}, {"id_tipo_linea", "1.0"}},
       {"01.002.002|L1|id_estado_linea|9|Valor existente en id_estado_linea",
        "01.002.004|L1|id_tipo_linea|1.0|Valor existente en id_tipo_linea"}},
      {"tipo de cambio dentro de la tolerancia", {{"tipo_cambio_oficial", "36.62439"}}, {}},
      {"tipo de cambio fuera de la tolerancia", {{"tipo_cambio_oficial", "36.6245"}},
       {"01.002.014|L1|tipo_cambio_oficial|36.6245|36.6243"}},
      {"identificador vacío", {{"id_linea", ""}, {"mto_linea", "-1"}, {"saldo_disponible_linea", "0"}},
       {"01.002.011|1|mto_linea|-1.0|>= 0", "01.002.013|1|mto_linea/saldo_disponible_linea|-1.00/0.00|Ambos valores >= 0",
        "01.002.015|1|saldo_disponible_linea|0.0|<= -1.00"}},
  };
  for (const auto& c : casos) {
    // With an empty id_linea, as in the last case, the record label falls back to the row number
    // 1.
    const Tabla t = tabla_celdas(COLUMNAS_LINEA, LINEA, {c.celdas});
    EXPECT_EQ(resumen_hallazgos(validar(t)), c.hallazgos) << c.nombre;
  }
}

TEST_F(LineasCredito, CatalogueRulesThenRowsThenFileWideChecks) {
  // Rows 1 and 2 both have an empty id_linea, so 01.002.009 reports both by row number. Row 2 also
  // has an unknown person with document type 9 and raises no identity-format finding. Row 3 (L3)
  // carries rate 36.
  const Tabla t = tabla_celdas(COLUMNAS_LINEA, LINEA,
                               {{{"id_linea", ""}, {"id_moneda", "7"}, {"mto_linea", "-1"}, {"saldo_disponible_linea", "-2"}},
                                {{"id_linea", ""}, {"id_moneda", "8"}, {"id_persona", "P9"}, {"id_tipo_documento", "9"}},
                                {{"id_linea", "L3"}, {"tipo_cambio_oficial", "36"}}});
  const auto hallazgos = validar(t);
  // All rows for 01.002.001 come first, then row 1's amount checks, then the duplicate, person and
  // exchange-rate findings.
  EXPECT_EQ(resumen_hallazgos(hallazgos),
            (std::vector<std::string>{
                "01.002.001|1|id_moneda|7|Valor existente en id_moneda",
                "01.002.001|2|id_moneda|8|Valor existente en id_moneda",
                "01.002.011|1|mto_linea|-1.0|>= 0",
                "01.002.013|1|mto_linea/saldo_disponible_linea|-1.00/-2.00|Ambos valores >= 0",
                "01.002.009|1|id_linea||Identificador único",
                "01.002.009|2|id_linea||Identificador único",
                "01.002.010|2|id_persona|P9|Persona existente en ICC_Persona",
                "01.002.014|L3|tipo_cambio_oficial|36.0|36.6243",
            }));
  ASSERT_FALSE(hallazgos.empty());
  // Each finding carries the file label given to ejecutar, and detalle is the description the
  // fixture supplies for the rule.
  EXPECT_EQ(hallazgos[0].archivo, "ICC_Linea_Credito");
  EXPECT_EQ(hallazgos[0].detalle, "Descripción 01.002.001");
  // These rules count all three rows as validated, including rows they reported.
  for (const char* codigo : {"01.002.001", "01.002.005", "01.002.009", "01.002.010", "01.002.014", "01.002.015"})
    EXPECT_EQ(estado(codigo), (std::pair<std::string, int64_t>{"Validada", 3})) << codigo;
}

TEST_F(LineasCredito, MissingInputsLeaveTheirRulesNotEvaluated) {
  // With the id_moneda catalogue removed, id_tipo_linea emptied and neither persons nor rate
  // given, the empty id_moneda_linea and the rate 1 raise nothing. Each affected rule records why
  // it was not evaluated instead.
  catalogos.erase("id_moneda");
  // An emptied catalogue is reported with the same reason as a missing one.
  catalogos["id_tipo_linea"].clear();
  const Tabla t = tabla_celdas(COLUMNAS_LINEA, LINEA, {{{"id_moneda_linea", ""}, {"tipo_cambio_oficial", "1"}}});
  EXPECT_TRUE(validar(t, nullptr, std::nullopt).empty());
  static const struct {
    const char* codigo;
    const char* motivo;
  } casos[] = {
      {"01.002.001", "No se encontró el catálogo id_moneda."},
      {"01.002.004", "No se encontró el catálogo id_tipo_linea."},
      {"01.002.010", "No se seleccionó ICC_Persona."},
      {"01.002.014", "No se proporcionó el tipo de cambio oficial de corte."},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(cobertura.entrada(c.codigo).estado, "No evaluada") << c.codigo;
    EXPECT_EQ(cobertura.entrada(c.codigo).motivo, c.motivo) << c.codigo;
  }
}

TEST_F(LineasCredito, EmptyPersonFileReportsEveryLine) {
  const ConjuntoTextos ninguna;
  const Tabla t = tabla_celdas(COLUMNAS_LINEA, LINEA, {{}, {{"id_linea", "L2"}}});
  // An empty but present person set differs from nullptr: every line fails 01.002.010.
  EXPECT_EQ(resumen_hallazgos(validar(t, &ninguna)),
            (std::vector<std::string>{"01.002.010|L1|id_persona|J0310000000001|Persona existente en ICC_Persona",
                                      "01.002.010|L2|id_persona|J0310000000001|Persona existente en ICC_Persona"}));
}

TEST_F(LineasCredito, WithoutTheIdentifierColumnNoDuplicateIsReported) {
  // Drops id_linea, the first entry of COLUMNAS_LINEA, from both the column list and the base row.
  std::vector<std::string> columnas(COLUMNAS_LINEA.begin() + 1, COLUMNAS_LINEA.end());
  Celdas base = LINEA;
  base.erase("id_linea");
  const Tabla t = tabla_celdas(columnas, base, {{}, {}});
  // Two otherwise identical rows raise no 01.002.009, yet the rule still counts both rows as
  // validated.
  EXPECT_TRUE(validar(t).empty());
  EXPECT_EQ(estado("01.002.009"), (std::pair<std::string, int64_t>{"Validada", 2}));
}

}  // namespace
}  // namespace zema
