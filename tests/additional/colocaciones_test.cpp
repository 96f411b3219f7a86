/*
 * Checks validar_colocaciones against the ICC_Colocaciones rules 01.008.001 to 01.008.011. Each
 * test builds small tables from the faultless COLOCACION row and runs the validator through the
 * fixture's ejecutar. The findings are flattened by resumen_hallazgos into ordered
 * Regla|Registro|Campo|Valor|Valor esperado strings. The first test changes one row per case. The
 * second uses three rows to reach the repeated-combination rule, then reads states, row counts and
 * reasons back from the fixture's coverage record.
 */
#include <gtest/gtest.h>

#include "additional/icc_reglas_adicionales.h"
#include "comun/adicionales_prueba.h"

namespace zema {
namespace {

using prueba::Celdas;
using prueba::COLUMNAS_COLOCACION;
using prueba::resumen_hallazgos;
using prueba::tabla_celdas;

// Faultless base row. Each case lists only the cells it overrides. Since id_tipo_fondo is 1 here,
// an empty otro_fondo is allowed.
const Celdas COLOCACION = {{"id_tipo_colocacion", "1"},        {"id_tipo_fondo", "1"},           {"otro_fondo", ""},
                           {"id_forma_entrega", "1"},          {"id_tipo_lugar", "1"},           {"cantidad_creditos", "3"},
                           {"mto_prestamo_cor", "36624.30"},   {"mto_prestamo_dol", "1000.00"},
                           {"mto_desembolsado_cor", "36624.30"}, {"mto_desembolsado_dol", "1000.00"}};

using Colocaciones = prueba::PruebaAdicionales;

TEST_F(Colocaciones, OneRowPerCase) {
  // In "montos sin cantidad de créditos", cantidad_creditos 0 fails 01.008.001 because
  // mto_prestamo_dol is still 1000.00. In "sin ningún monto" every amount is zero, negative or
  // empty, so the same 0 raises no 01.008.001. Amount findings echo the cell text as written: 0,
  // -1, 0.00 or empty.
  static const struct {
    const char* nombre;
    Celdas celdas;
    std::vector<std::string> hallazgos;  // Regla|Registro|Campo|Valor|Valor esperado
  } casos[] = {
      {"sin faltas", {}, {}},
      {"solo córdobas", {{"mto_prestamo_dol", "0"}, {"mto_desembolsado_dol", "0.00"}},
       {"01.008.004|1|mto_prestamo_dol|0|> 0", "01.008.006|1|mto_desembolsado_dol|0.00|> 0"}},
      {"montos sin cantidad de créditos", {{"cantidad_creditos", "0"}, {"mto_prestamo_cor", ""}},
       {"01.008.001|1|cantidad_creditos|0|> 0 cuando existe monto", "01.008.003|1|mto_prestamo_cor||> 0"}},
      {"sin ningún monto", {{"cantidad_creditos", "0"}, {"mto_prestamo_cor", "0"}, {"mto_prestamo_dol", "-1"},
                            {"mto_desembolsado_cor", ""}, {"mto_desembolsado_dol", "0"}},
       {"01.008.003|1|mto_prestamo_cor|0|> 0", "01.008.004|1|mto_prestamo_dol|-1|> 0",
        "01.008.005|1|mto_desembolsado_cor||> 0", "01.008.006|1|mto_desembolsado_dol|0|> 0"}},
      {"otras fuentes descritas", {{"id_tipo_fondo", "99"}, {"otro_fondo", "Fondo municipal"}}, {}},
      {"otras fuentes sin describir", {{"id_tipo_fondo", "99"}}, {"01.008.008|1|otro_fondo||Descripción no vacía"}},
      {"catálogos por sus alias",
       {{"id_tipo_colocacion", "5"}, {"id_tipo_fondo", "2"}, {"id_forma_entrega", "2"}, {"id_tipo_lugar", "9"}},
       {"01.008.002|5|id_tipo_colocacion|5|Valor existente en id_tipo_colocacion",
        "01.008.007|5|id_tipo_fondo|2|Valor existente en id_tipo_fondo_colocacion",
        "01.008.009|5|id_forma_entrega|2|Valor existente en id_forma_pago",
        "01.008.010|5|id_tipo_lugar|9|Valor existente en id_tipo_lugar"}},
  };
  // Each case is a one-row table, and EXPECT_EQ compares the vectors element by element, so both
  // the findings and their order must match.
  for (const auto& c : casos) {
    const Tabla t = tabla_celdas(COLUMNAS_COLOCACION, COLOCACION, {c.celdas});
    // ejecutar receives the validation as a callback together with the file label and the table,
    // and returns its findings. The alias case shows that rule 01.008.007 looks values up in
    // id_tipo_fondo_colocacion and 01.008.009 in id_forma_pago, not in catalogues named after the
    // fields.
    EXPECT_EQ(resumen_hallazgos(ejecutar([&](Hallazgos& h) { validar_colocaciones(t, catalogos, h); }, "ICC_Colocaciones", t)), c.hallazgos) << c.nombre;
  }
}

TEST_F(Colocaciones, RepeatedCombinationsAndThePartialFundRule) {
  // Rows 1 and 3 share the key 1/1/1/1, because cantidad_creditos is not part of it, so both are
  // reported. Row 2 differs in id_tipo_lugar and is not.
  const Tabla t = tabla_celdas(COLUMNAS_COLOCACION, COLOCACION, {{}, {{"id_tipo_lugar", "2"}}, {{"cantidad_creditos", "1"}}});
  EXPECT_EQ(resumen_hallazgos(ejecutar([&](Hallazgos& h) { validar_colocaciones(t, catalogos, h); }, "ICC_Colocaciones", t)),
            (std::vector<std::string>{
                "01.008.011|1|id_tipo_colocacion/id_tipo_fondo/id_forma_entrega/id_tipo_lugar|1/1/1/1|Combinación única",
                "01.008.011|3|id_tipo_colocacion/id_tipo_fondo/id_forma_entrega/id_tipo_lugar|1/1/1/1|Combinación única",
            }));
  // 01.008.008 ran over all three rows but stays Parcial, and its reason is checked next.
  EXPECT_EQ(estado("01.008.008"), (std::pair<std::string, int64_t>{"Parcial", 3}));
  EXPECT_EQ(cobertura.entrada("01.008.008").motivo,
            "La regla menciona OTRAS FUENTES, pero el catálogo id_tipo_fondo_colocacion del Manual V1.9 no publica un "
            "código para ese valor; se comprueba el código convencional 99.");
  // These rules count every row of the table as validated, including rows with findings.
  for (const char* codigo : {"01.008.001", "01.008.002", "01.008.006", "01.008.007", "01.008.011"})
    EXPECT_EQ(estado(codigo), (std::pair<std::string, int64_t>{"Validada", 3})) << codigo;

  // With id_forma_pago removed, rule 01.008.009, which checks id_forma_entrega against that
  // catalogue, records the missing catalogue as its reason.
  catalogos.erase("id_forma_pago");
  ejecutar([&](Hallazgos& h) { validar_colocaciones(t, catalogos, h); }, "ICC_Colocaciones", t);
  EXPECT_EQ(cobertura.entrada("01.008.009").motivo, "No se encontró el catálogo id_forma_pago.");
}

}  // namespace
}  // namespace zema
