/*
 * Checks validar_recuperaciones on ICC_Recuperaciones tables built by laying each case's cells
 * over one valid base row, and compares the findings, summarised as text, with the expected ones.
 * The first test runs one row per case: the payment count required when an amount exists, the four
 * non-negative amounts, the three catalogues and an empty portfolio type. The second test checks
 * how repeated portfolio, place and form-of-payment combinations are reported, and how many rows
 * each rule counts as evaluated.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "additional/icc_reglas_adicionales.h"
#include "comun/adicionales_prueba.h"

namespace zema {
namespace {

using prueba::Celdas;
using prueba::COLUMNAS_RECUPERACION;
using prueba::resumen_hallazgos;
using prueba::tabla_celdas;

// A base row with no findings: a positive payment count, córdoba amounts and zero dollar amounts.
// A case changes only the cells it lists, so "sin faltas" uses this row unchanged.
const Celdas RECUPERACION = {{"id_tipo_cartera", "1"},        {"id_lugar_pago", "1"},        {"id_forma_pago", "1"},
                             {"cantidad_pagos", "12"},        {"mto_principal_cor", "1500.00"}, {"mto_interes_cor", "210.40"},
                             {"mto_principal_dol", "0"},      {"mto_interes_dol", "0"}};

using Recuperaciones = prueba::PruebaAdicionales;

TEST_F(Recuperaciones, OneRowPerCase) {
  static const struct {
    const char* nombre;
    Celdas celdas;
    std::vector<std::string> hallazgos;  // Regla|Registro|Campo|Valor|Valor esperado
  } casos[] = {
      {"sin faltas", {}, {}},
      {"todo en cero", {{"cantidad_pagos", "0"}, {"mto_principal_cor", "0"}, {"mto_interes_cor", "0.00"}}, {}},
      {"interés en dólares sin cantidad de pagos",
       {{"cantidad_pagos", ""}, {"mto_principal_cor", "0"}, {"mto_interes_cor", "0"}, {"mto_interes_dol", "5"}},
       {"01.007.001|1|cantidad_pagos||> 0 cuando existe monto"}},
      {"montos negativos",
       {{"mto_principal_cor", "-1"}, {"mto_interes_cor", "-0.01"}, {"mto_principal_dol", "-2"}, {"mto_interes_dol", "-3"}},
       {"01.007.002|1|mto_principal_cor|-1|>= 0", "01.007.003|1|mto_interes_cor|-0.01|>= 0",
        "01.007.004|1|mto_principal_dol|-2|>= 0", "01.007.005|1|mto_interes_dol|-3|>= 0"}},
      {"catálogos por sus alias",
       {{"id_tipo_cartera", "9"}, {"id_lugar_pago", "3"}, {"id_forma_pago", "2"}},
       {"01.007.006|9|id_forma_pago|2|Valor existente en id_forma_pago",
        "01.007.007|9|id_lugar_pago|3|Valor existente en id_tipo_lugar",
        "01.007.008|9|id_tipo_cartera|9|Valor existente en id_tipo_cartera"}},
      {"tipo de cartera vacío", {{"id_tipo_cartera", ""}},
       {"01.007.008|1|id_tipo_cartera||Valor existente en id_tipo_cartera"}},
  };
  for (const auto& c : casos) {
    // A zero count with zero amounts passes. An empty count beside a dollar interest of 5 fails
    // 01.007.001, so any non-zero amount requires a count.
    const Tabla t = tabla_celdas(COLUMNAS_RECUPERACION, RECUPERACION, {c.celdas});
    EXPECT_EQ(resumen_hallazgos(ejecutar([&](Hallazgos& h) { validar_recuperaciones(t, catalogos, h); }, "ICC_Recuperaciones", t)), c.hallazgos) << c.nombre;
  }
}

// Row 2 differs only in id_forma_pago, so rows 1 and 3 share the combination 1/1/1 and each is
// reported under 01.007.009 with its own row number. Row 3's negative principal comes before the
// combination findings.
TEST_F(Recuperaciones, RepeatedCombinationsCarryTheirRowNumbers) {
  const Tabla t = tabla_celdas(COLUMNAS_RECUPERACION, RECUPERACION,
                               {{}, {{"id_forma_pago", "3"}}, {{"mto_principal_cor", "-4"}}});
  EXPECT_EQ(resumen_hallazgos(ejecutar([&](Hallazgos& h) { validar_recuperaciones(t, catalogos, h); }, "ICC_Recuperaciones", t)),
            (std::vector<std::string>{
                "01.007.002|3|mto_principal_cor|-4|>= 0",
                "01.007.009|1|id_tipo_cartera/id_lugar_pago/id_forma_pago|1/1/1|Combinación única",
                "01.007.009|3|id_tipo_cartera/id_lugar_pago/id_forma_pago|1/1/1|Combinación única",
            }));
  for (int n = 1; n <= 9; ++n) {
    // "{:03}" pads the rule number to three digits: n = 1 gives 01.007.001 and n = 9 gives
    // 01.007.009. Every rule counts all three rows as validated, whether or not it found anything.
    const std::string codigo = fmt::format("01.007.{:03}", n);
    EXPECT_EQ(estado(codigo), (std::pair<std::string, int64_t>{"Validada", 3})) << codigo;
  }
}

}  // namespace
}  // namespace zema
