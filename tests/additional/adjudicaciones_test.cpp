/*
 * Tests validar_adjudicaciones through the PruebaAdicionales fixture. Each case overrides cells of
 * the base asset BIEN, builds a table with tabla_celdas and compares findings summarized as rule,
 * registro, field, value and expected value. The fixture's validar declares which inputs are
 * present, the credit identifiers and the department catalog. The second test uses this to check
 * which rules are marked not evaluated when those inputs are absent.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "additional/icc_reglas_adicionales.h"
#include "comun/adicionales_prueba.h"

namespace zema {
namespace {

using prueba::Celdas;
using prueba::COLUMNAS_ADJUDICACION;
using prueba::resumen_hallazgos;
using prueba::tabla_celdas;
using namespace std::chrono;

// Cutoff for rule 01.009.007: a date after it fails, and the cutoff date itself passes.
const Fecha CORTE{year{2026}, November, day{30}};

// An asset received this month and not yet sold.
const Celdas BIEN = {
    {"id_bien", "BA-1"},          {"id_tipo_bien", "1"},
    {"descripcion", "Lote urbano con vivienda"}, {"id_creditos", "C1"},
    {"propietario_anterior", "Ana Pérez"}, {"nro_doc_propietario_anterior", "001-010190-0001N"},
    {"direccion", "Reparto Las Torres, casa B-14"}, {"id_departamento", "55000000"},
    {"fecha_adjudicacion", "20261118"}, {"id_moneda", "2"},
    {"mto_adjudicacion", "58000.00"}, {"provision", "17400.00"},
    {"id_estado_bien", "1"},      {"mto_vendido", ""},
    {"comprador", ""},            {"nro_doc_comprador", ""},
};

class Adjudicaciones : public prueba::PruebaAdicionales {
protected:
  std::vector<FilaInconsistencia> validar(const Tabla& t, const ConjuntoTextos* creditos = &CREDITOS,
                                          const std::set<std::string>& departamentos = DEPARTAMENTOS) {
    // A null credit set drops the credito requirement and an empty department set drops the
    // departamentos one; ejecutar receives them with the file name ICC_Adjudicaciones.
    std::set<Requisito> requisitos;
    if (creditos) requisitos.insert(Requisito::credito);
    if (!departamentos.empty()) requisitos.insert(Requisito::departamentos);
    return ejecutar([&](Hallazgos& h) { validar_adjudicaciones(t, creditos, catalogos, departamentos, CORTE, h); },
                    "ICC_Adjudicaciones", t, requisitos);
  }
  // The department codes are eight digits, yet the seven-digit case below is accepted.
  static inline const ConjuntoTextos CREDITOS = {"C1", "C2", "C3"};
  static inline const std::set<std::string> DEPARTAMENTOS = {"55000000", "05000000"};
};

// The registro is id_bien, or the row number when id_bien is empty. Quoted-empty and blank texts
// count as empty. Credits separated by ; raise the format finding and are still split, unknown ids
// are merged, sorted and listed once, and empty items are skipped. A municipality code is not a
// department. State 2 requires sale amount, buyer and document, while 2.0 fails the state catalog
// and raises no sale finding.
TEST_F(Adjudicaciones, OneAssetPerCase) {
  static const struct {
    const char* nombre;
    Celdas celdas;
    std::vector<std::string> hallazgos;  // Regla|Registro|Campo|Valor|Valor esperado
  } casos[] = {
      {"sin faltas", {}, {}},
      {"textos obligatorios vacíos", {{"id_bien", ""}, {"descripcion", "\"\""}, {"direccion", " "}},
       {"01.009.001|1|id_bien||Valor no vacío", "01.009.003|1|descripcion||Valor no vacío",
        "01.009.013|1|direccion||Valor no vacío"}},
      {"propietario anterior sin datos", {{"propietario_anterior", ""}, {"nro_doc_propietario_anterior", ""}},
       {"01.009.011|BA-1|propietario_anterior||Valor no vacío",
        "01.009.012|BA-1|nro_doc_propietario_anterior||Valor no vacío"}},
      {"sin créditos", {{"id_creditos", ""}}, {"01.009.004|BA-1|id_creditos||Valor no vacío"}},
      {"créditos con punto y coma, el segundo desconocido", {{"id_creditos", "C1; C9"}},
       {"FORMATO_CREDITOS_ADJUDICACION|BA-1|id_creditos|C1; C9|Identificadores separados por comas",
        "01.009.005|BA-1|id_creditos|C9|Créditos existentes en ICC_Credito"}},
      {"créditos desconocidos repetidos", {{"id_creditos", "C9, C1,C8 ,C9,,"}},
       {"01.009.005|BA-1|id_creditos|C8, C9|Créditos existentes en ICC_Credito"}},
      {"fecha imposible", {{"fecha_adjudicacion", "20261131"}},
       {"01.009.006|BA-1|fecha_adjudicacion|20261131|Fecha yyyymmdd válida"}},
      {"fecha posterior al corte", {{"fecha_adjudicacion", "20261201"}},
       {"01.009.007|BA-1|fecha_adjudicacion|20261201|<= 20261130"}},
      {"fecha del corte", {{"fecha_adjudicacion", "20261130"}}, {}},
      {"monto cero y provisión negativa", {{"mto_adjudicacion", "0"}, {"provision", "-1"}},
       {"01.009.008|BA-1|mto_adjudicacion|0|> 0", "01.009.010|BA-1|provision|-1|>= 0"}},
      {"provisión cero", {{"provision", "0"}}, {}},
      {"departamento de siete cifras", {{"id_departamento", "5000000"}}, {}},
      {"departamento vacío", {{"id_departamento", ""}},
       {"01.009.014|BA-1|id_departamento||Departamento existente en catálogo"}},
      {"municipio en vez de departamento", {{"id_departamento", "55010000"}},
       {"01.009.014|BA-1|id_departamento|55010000|Departamento existente en catálogo"}},
      {"vendido sin datos de la venta", {{"id_estado_bien", "2"}},
       {"01.009.016|BA-1|mto_vendido||> 0", "01.009.017|BA-1|comprador||Valor no vacío",
        "01.009.018|BA-1|nro_doc_comprador||Valor no vacío"}},
      {"vendido con sus datos",
       {{"id_estado_bien", "2.0"}, {"mto_vendido", "60000"}, {"comprador", "Luis Rivas"}, {"nro_doc_comprador", "X1"}},
       {"01.009.015|BA-1|id_estado_bien|2.0|Valor existente en id_estado_bien"}},
      {"tipo y moneda fuera de catálogo", {{"id_tipo_bien", "2"}, {"id_moneda", "4"}},
       {"01.009.002|BA-1|id_tipo_bien|2|Valor existente en id_tipo_bien",
        "01.009.009|BA-1|id_moneda|4|Valor existente en id_moneda"}},
  };
  for (const auto& c : casos) {
    const Tabla t = tabla_celdas(COLUMNAS_ADJUDICACION, BIEN, {c.celdas});
    EXPECT_EQ(resumen_hallazgos(validar(t)), c.hallazgos) << c.nombre;
  }
}

// Rows 1 and 3 share type 1 and BA-1, so rule 01.009.019 reports both. The semicolon format is
// still checked without credits. 01.009.005 and 01.009.014 are marked not evaluated with their
// reasons, and the other seventeen rules are validated over three rows.
TEST_F(Adjudicaciones, WithoutCreditsOrDepartmentsTheirRulesAreNotEvaluated) {
  const Tabla t = tabla_celdas(COLUMNAS_ADJUDICACION, BIEN,
                               {{{"id_creditos", "C1;C9"}, {"id_departamento", ""}}, {{"id_tipo_bien", "3"}}, {}});
  const auto hallazgos = validar(t, nullptr, {});
  EXPECT_EQ(resumen_hallazgos(hallazgos),
            (std::vector<std::string>{
                "FORMATO_CREDITOS_ADJUDICACION|BA-1|id_creditos|C1;C9|Identificadores separados por comas",
                "01.009.019|BA-1|id_tipo_bien/id_bien|1/BA-1|Combinación única",
                "01.009.019|BA-1|id_tipo_bien/id_bien|1/BA-1|Combinación única",
            }));
  EXPECT_EQ(hallazgos[0].detalle, "Los créditos asociados a una adjudicación deben separarse únicamente por comas.");
  EXPECT_EQ(hallazgos[1].detalle, "Descripción 01.009.019");
  EXPECT_EQ(hallazgos[1].archivo, "ICC_Adjudicaciones");
  EXPECT_EQ(cobertura.entrada("01.009.014").estado, "No evaluada");
  EXPECT_EQ(cobertura.entrada("01.009.014").motivo, "No se encontró el catálogo de departamentos.");
  EXPECT_EQ(cobertura.entrada("01.009.005").motivo, "No se seleccionó ICC_Credito.");
  for (int n = 1; n <= 19; ++n) {
    // {:03} pads n to three digits, so 19 gives 01.009.019.
    const std::string codigo = fmt::format("01.009.{:03}", n);
    if (codigo == "01.009.005" || codigo == "01.009.014") continue;
    EXPECT_EQ(estado(codigo), (std::pair<std::string, int64_t>{"Validada", 3})) << codigo;
  }
}

}  // namespace
}  // namespace zema
