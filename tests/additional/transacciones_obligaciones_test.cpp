/*
 * Checks validar_transacciones_obligaciones on ICC_Trx_Obligaciones tables built from one valid
 * payment row, against a set of known obligations with their currencies, the fixture's catalogues
 * and a fixed cut-off date. Findings carry official 01.010 codes or the TRX_ codes, and the TRX_
 * codes come with their own detail sentences. The fixture's validar passes the obligation set, or
 * nullptr to act as if ICC_Obligacion were not selected. In that case it also drops the currencies
 * and the obligation requirement, which the last test reads back from the coverage entries.
 */
#include <gtest/gtest.h>

#include "additional/icc_reglas_adicionales.h"
#include "comun/adicionales_prueba.h"

namespace zema {
namespace {

using prueba::Celdas;
using prueba::COLUMNAS_TRX;
using prueba::resumen_hallazgos;
using prueba::tabla_celdas;
using namespace std::chrono;

// Dates after this day fail 01.010.005. Valid dates outside November 2026 get TRX_FUERA_PERIODO
// with the expected value 202611.
const Fecha CORTE{year{2026}, November, day{30}};

// A payment of the cut-off month on OB-1, a córdoba obligation.
const Celdas PAGO = {{"id_obligacion", "OB-1"}, {"fecha", "20261115"}, {"id_tipo_movimiento", "1"},
                     {"id_moneda", "2"},        {"id_origen_recursos", "1"}, {"mto_mto_principal", "100.00"}};

class TransaccionesObligaciones : public prueba::PruebaAdicionales {
protected:
  // With no obligation set, an empty MonedasObligacion is passed and no Requisito is declared.
  // Because of this, 01.010.001 is left "No evaluada" instead of reporting every obligation as
  // unknown.
  std::vector<FilaInconsistencia> validar(const Tabla& t, const ConjuntoTextos* ids = &OBLIGACIONES) {
    return ejecutar(
        [&](Hallazgos& h) {
          validar_transacciones_obligaciones(t, ids, catalogos, CORTE, h, ids ? MONEDAS : MonedasObligacion{});
        },
        "ICC_Trx_Obligaciones", t, ids ? std::set<Requisito>{Requisito::obligacion} : std::set<Requisito>{});
  }
  static inline const ConjuntoTextos OBLIGACIONES = {"OB-1", "OB-2"};
  // OB-2 has no readable currency, so a movement on it in currency 3 is not checked against it.
  // OB-1 expects 2, and any other valid currency gives TRX_MONEDA_OBLIGACION with 2 as the
  // expected value.
  static inline const MonedasObligacion MONEDAS = {{"OB-1", 2}, {"OB-2", std::nullopt}};
};

// The record column holds the row's obligation id. A date after the cut-off gets only 01.010.005,
// not the period finding. A date with dashes fails only the format rule. "2.0" is not read as
// currency 2. An unknown obligation with another currency gets only 01.010.001.
TEST_F(TransaccionesObligaciones, OneMovementPerCase) {
  static const struct {
    const char* nombre;
    Celdas celdas;
    std::vector<std::string> hallazgos;  // Regla|Registro|Campo|Valor|Valor esperado
  } casos[] = {
      {"sin faltas", {}, {}},
      {"último día del mes", {{"fecha", "20261130"}}, {}},
      {"obligación desconocida en otra moneda", {{"id_obligacion", "OB-9"}, {"id_moneda", "3"}},
       {"01.010.001|OB-9|id_obligacion|OB-9|Obligación existente en ICC_Obligacion"}},
      {"monto cero", {{"mto_mto_principal", "0"}}, {"01.010.002|OB-1|mto_mto_principal|0|> 0"}},
      {"monto vacío", {{"mto_mto_principal", ""}}, {"01.010.002|OB-1|mto_mto_principal||> 0"}},
      {"fecha con guiones", {{"fecha", "2026-11-15"}}, {"01.010.004|OB-1|fecha|2026-11-15|Fecha yyyymmdd válida"}},
      {"fecha posterior al corte", {{"fecha", "20261201"}}, {"01.010.005|OB-1|fecha|20261201|<= 20261130"}},
      {"fecha del mes anterior", {{"fecha", "20261031"}},
       {"TRX_FUERA_PERIODO|OB-1|fecha|20261031|Fecha dentro de 202611"}},
      {"fecha de noviembre de otro año", {{"fecha", "20251115"}},
       {"TRX_FUERA_PERIODO|OB-1|fecha|20251115|Fecha dentro de 202611"}},
      {"origen fuera del catálogo de fondos", {{"id_origen_recursos", "7"}},
       {"TRX_ORIGEN_FONDO|OB-1|id_origen_recursos|7|Valor existente en id_tipo_fondo"}},
      {"moneda distinta de la obligación", {{"id_moneda", "3"}},
       {"TRX_MONEDA_OBLIGACION|OB-1|id_moneda|3|2"}},
      {"moneda escrita 2.0", {{"id_moneda", "2.0"}},
       {"01.010.003|OB-1|id_moneda|2.0|Valor existente en id_moneda"}},
      {"obligación sin moneda legible", {{"id_obligacion", "OB-2"}, {"id_moneda", "3"}}, {}},
      {"moneda ilegible", {{"id_moneda", "x"}}, {"01.010.003|OB-1|id_moneda|x|Valor existente en id_moneda"}},
      {"tipo de movimiento fuera de catálogo", {{"id_tipo_movimiento", "3"}},
       {"01.010.006|OB-1|id_tipo_movimiento|3|Valor existente en id_tipo_trx_obligacion"}},
  };
  for (const auto& c : casos) {
    const Tabla t = tabla_celdas(COLUMNAS_TRX, PAGO, {c.celdas});
    EXPECT_EQ(resumen_hallazgos(validar(t)), c.hallazgos) << c.nombre;
  }
}

TEST_F(TransaccionesObligaciones, OwnCodesCarryTheirTextsAndRepeatedMovementsAreReportedLast) {
  // Row 2 is outside the period and uses currency 1 instead of OB-1's 2. Row 4 has an empty
  // obligation id, so its record column falls back to the row number 4. Rows 1 and 3 equal the
  // base row, and both are reported under 01.010.007 after all the per-row findings.
  const Tabla t = tabla_celdas(COLUMNAS_TRX, PAGO,
                               {{}, {{"fecha", "20261001"}, {"id_moneda", "1"}}, {}, {{"id_obligacion", ""}}});
  const auto hallazgos = validar(t);
  EXPECT_EQ(resumen_hallazgos(hallazgos),
            (std::vector<std::string>{
                "TRX_FUERA_PERIODO|OB-1|fecha|20261001|Fecha dentro de 202611",
                "TRX_MONEDA_OBLIGACION|OB-1|id_moneda|1|2",
                "01.010.001|4|id_obligacion||Obligación existente en ICC_Obligacion",
                "01.010.007|OB-1|fecha/id_obligacion/id_tipo_movimiento/id_moneda/id_origen_recursos|20261115/OB-1/1/2/1|"
                "Combinación única",
                "01.010.007|OB-1|fecha/id_obligacion/id_tipo_movimiento/id_moneda/id_origen_recursos|20261115/OB-1/1/2/1|"
                "Combinación única",
            }));
  ASSERT_EQ(hallazgos.size(), 5u);
  // The TRX_ codes carry fixed sentences, while the official code here carries the fixture's text
  // "Descripción 01.010.001". Each finding also names the file passed to ejecutar.
  EXPECT_EQ(hallazgos[0].detalle, "La transacción debe pertenecer al mes de la fecha de corte.");
  EXPECT_EQ(hallazgos[1].detalle, "La moneda de la transacción debe coincidir con la obligación.");
  EXPECT_EQ(hallazgos[2].detalle, "Descripción 01.010.001");
  EXPECT_EQ(hallazgos[2].archivo, "ICC_Trx_Obligaciones");

  // With the currency catalogue reduced to "2", the base currency still passes. The padded origin
  // " 9 " is reported trimmed as "9" under TRX_ORIGEN_FONDO.
  catalogos["id_moneda"] = {"2"};
  EXPECT_EQ(resumen_hallazgos(validar(tabla_celdas(COLUMNAS_TRX, PAGO, {{{"id_origen_recursos", " 9 "}}}))),
            (std::vector<std::string>{"TRX_ORIGEN_FONDO|OB-1|id_origen_recursos|9|Valor existente en id_tipo_fondo"}));
  EXPECT_EQ(validar(tabla_celdas(COLUMNAS_TRX, PAGO, {{{"id_origen_recursos", "9"}}}))[0].detalle,
            "El origen de recursos debe existir en el catálogo de tipos de fondo.");
}

// Without ICC_Obligacion and without the fund-type and movement-type catalogues, the unknown
// obligation, currency 3 and origin 7 produce no finding. Rules 001 and 006 record why they were
// skipped, while 002 to 005 and 007 still validate the single row.
TEST_F(TransaccionesObligaciones, WithoutTheObligationFileNoObligationIsUnknown) {
  catalogos.erase("id_tipo_fondo");
  catalogos.erase("id_tipo_trx_obligacion");
  const Tabla t = tabla_celdas(COLUMNAS_TRX, PAGO, {{{"id_obligacion", "OB-9"}, {"id_moneda", "3"}, {"id_origen_recursos", "7"}}});
  EXPECT_TRUE(validar(t, nullptr).empty());
  EXPECT_EQ(cobertura.entrada("01.010.001").estado, "No evaluada");
  EXPECT_EQ(cobertura.entrada("01.010.001").motivo, "No se seleccionó ICC_Obligacion.");
  EXPECT_EQ(cobertura.entrada("01.010.006").motivo, "No se encontró el catálogo id_tipo_trx_obligacion.");
  for (const char* codigo : {"01.010.002", "01.010.003", "01.010.004", "01.010.005", "01.010.007"})
    EXPECT_EQ(estado(codigo), (std::pair<std::string, int64_t>{"Validada", 1})) << codigo;
}

}  // namespace
}  // namespace zema
