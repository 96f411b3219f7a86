/*
 * Tests the account and balance-bucket rule steps, each run on one credit row against the shipped
 * chart of accounts. The fixture clears the account cache before and after every test and points
 * the resource and executable directory variables at the source tree, so each test reads the chart
 * again. pasos_cuentas runs six steps in a fixed order into one findings sink and returns the
 * credit findings in the order they were emitted. credito overlays changes on a baseline row that
 * draws no finding. Tests compare rule codes and values, the fixed texts and labelled codes, a
 * table with missing bucket columns, and a chart that cannot be read.
 */
#include "rules/cuentas_tramos.h"

#include <gtest/gtest.h>

#include "accounting/catalogo_cuentas.h"
#include "comun/entorno_prueba.h"
#include "comun/reglas_prueba.h"
#include "nucleo/error.h"

namespace zema {
namespace {

using Fila = std::map<std::string, std::string>;

// The shipped chart of accounts, read afresh for each test.
class CuentasTramos : public ::testing::Test {
protected:
  // The cache is cleared on both sides of each test, so a chart read by another test cannot leak
  // into this one or out of it.
  void SetUp() override { reiniciar_cache_cuentas_para_pruebas(); }
  void TearDown() override { reiniciar_cache_cuentas_para_pruebas(); }
  // Both directory variables point at ZEMA_DIR_FUENTES. The fixture-less test at the end shows
  // that without them the chart file is not found.
  prueba::VariableEntorno recursos_{VARIABLE_DIR_RECURSOS, ZEMA_DIR_FUENTES};
  prueba::VariableEntorno ejecutable_{VARIABLE_DIR_EJECUTABLE, ZEMA_DIR_FUENTES};
};

// The findings of this family's steps on row `fila`, in the order of the pass.
std::vector<FilaInconsistencia> pasos_cuentas(const EntornoReglas& e, size_t fila = 0) {
  // Default-constructed and static, so every call shares one filter object.
  static const FiltroReglas sin_filtro;
  Hallazgos h(sin_filtro);
  const FilaCredito f(e.credito, fila);
  SalidaCredito s(h, f.cid);
  // The order matters because callers compare findings by position. In the ten-digit case,
  // 01.001.053 from the format step comes before 01.001.016 and 01.001.066 from the account step,
  // which runs last.
  paso_modo_pago_intereses(e, f, s);
  paso_formato_cuenta(e, f, s);
  paso_mora_mayor_90(e, f, s);
  paso_monto_mora(e, f, s);
  paso_saldo_tramos(e, f, s);
  paso_cuenta_contable(e, f, s);
  // Only the credit-file findings are returned.
  return h.credito.a_vector();
}

// An active, current microcredit paid monthly, booked and bucketed correctly.
Fila credito(const Fila& cambios) {
  // Situation 1, state 6, periods 5, account 14010101, and saldo 1000 equal to the one bucket
  // mto_por_vencer_030, so the sum check passes. The "sin faltas" case confirms this row draws no
  // finding.
  Fila f = {{"id_credito", "C1"},
            {"id_tipo_agrupacion_credito", "1"},
            {"id_situacion_credito", "1"},
            {"id_estado_credito", "6"},
            {"id_periodo_cobro_principal", "5"},
            {"id_periodo_cobro_interes", "5"},
            {"cta_contable", "14010101"},
            {"saldo", "1000"},
            {"mto_por_vencer_030", "1000"}};
  // An override replaces or adds a key. An empty value also overrides, as in "cuenta vacía", and
  // so does the text "N/D", as in "situación 1 sin estado".
  for (const auto& [k, v] : cambios) f[k] = v;
  return f;
}

// An empty esperado means the expected value is not checked (see the loop below). Later findings
// that repeat a text already pinned earlier leave it empty.
struct Esperado {
  std::string regla, valor, esperado;
};

// The expected state list printed by 01.001.054. It is shared by the empty-account case and the
// 1402 case.
constexpr const char* ESTADOS_SITUACION = "6, 7, 8, 9, 10, 11";

// Boundary pairs show where each rule fires. With instalments, 90 days of arrears draws nothing,
// while 91 days with interest draws 01.001.028, 01.001.050 and 01.001.051. At maturity, 30 days
// draws nothing, while 31 days with overdue interest draws 01.001.027. The 91-day case draws
// nothing once situation is 4 and the account is 14040101.
TEST_F(CuentasTramos, RulesOfEachStepInPassOrder) {
  // Bucket sums: 500 + 499.995 = 999.995 against saldo 1000 draws nothing, but 500 + 499.98 =
  // 999.98 draws 01.001.073. With state 8 and the bucket at 0, the sum is 0.00 and 01.001.073
  // fires. With state 10 and the same data, nothing fires.
  static const struct {
    const char* nombre;
    // Each case is a single row built by credito. Blanks around the account (" 14010101 ") draw
    // nothing, so the account is compared trimmed.
    Fila fila;
    // Findings are listed in emission order. The group-5 case expects 01.001.016 twice: once for a
    // missing chart account and once against 82040208. A fecha_estado with seven digits or an
    // impossible month draws nothing.
    std::vector<Esperado> hallazgos;
  } casos[] = {
      {"sin faltas", credito({}), {}},
      {"cuenta de diez dígitos", credito({{"cta_contable", "1401010101"}}),
       {{"01.001.053", "1401010101", "8 dígitos"},
        {"01.001.016", "1401010101", "Cuenta de último nivel existente en el MUC"},
        {"01.001.066", "1401010101", "14010101, 14010102, 14010103"}}},
      {"cuenta vacía", credito({{"cta_contable", ""}}),
       {{"01.001.053", "", ""},
        {"01.001.016", "", ""},
        {"01.001.066", "", "14010101, 14010102, 14010103"},
        {"01.001.054", "cuenta=; estado=6", std::string("cuenta=1401xxxx; estado=") + ESTADOS_SITUACION}}},
      {"cuenta con blancos alrededor", credito({{"cta_contable", " 14010101 "}}), {}},
      {"cuotas con 90 días", credito({{"dias_mora_principal", "90"}, {"interes_corriente", "0.02"},
                                      {"mto_en_mora", "10"}}),
       {}},
      {"cuotas con 91 días",
       credito({{"dias_mora_principal", "91"}, {"interes_corriente", "0.02"}, {"mto_en_mora", "10"}}),
       {{"01.001.028", "0.02/0.00", "0.00/0.00"},
        {"01.001.050", "14010101", "Cuenta 1404, 1405 u 8204"},
        {"01.001.051", "1", "4, 5, 6"}}},
      {"cuotas con 91 días de mora de interés",
       credito({{"dias_mora_interes", "91"}, {"interes_vencidos", "0.5"}, {"mto_en_mora", "10"}}),
       {{"01.001.028", "0.00/0.50", ""}, {"01.001.050", "14010101", ""}, {"01.001.051", "1", ""}}},
      {"cuotas con 91 días ya vencido",
       credito({{"dias_mora_principal", "91"}, {"mto_en_mora", "10"}, {"id_situacion_credito", "4"},
                {"cta_contable", "14040101"}}),
       {}},
      {"al vencimiento con 31 días",
       credito({{"id_periodo_cobro_principal", "11"}, {"id_periodo_cobro_interes", "11"},
                {"dias_mora_principal", "31"}, {"interes_vencidos", "0.02"}, {"mto_en_mora", "10"}}),
       {{"01.001.027", "0.00/0.02", "0.00/0.00"}}},
      {"al vencimiento con 30 días",
       credito({{"id_periodo_cobro_principal", "11"}, {"id_periodo_cobro_interes", "11"},
                {"dias_mora_principal", "30"}, {"interes_vencidos", "0.02"}, {"mto_en_mora", "10"}}),
       {}},
      {"principal sin periodo cuenta como cuotas",
       credito({{"id_periodo_cobro_principal", ""}, {"id_periodo_cobro_interes", "11"},
                {"dias_mora_principal", "91"}, {"interes_vencidos", "0.02"}, {"mto_en_mora", "10"},
                {"id_situacion_credito", "4"}, {"cta_contable", "14040101"}}),
       {{"01.001.028", "0.00/0.02", ""}}},
      {"al vencimiento con cuotas",
       credito({{"id_periodo_cobro_principal", "11"}, {"id_periodo_cobro_interes", "11"},
                {"cantidad_cuotas", "3"}}),
       {{"01.001.025", "3.00", "0 hasta cancelación"}}},
      {"cancelado al vencimiento con cuotas",
       credito({{"id_periodo_cobro_principal", "11"}, {"id_periodo_cobro_interes", "11"},
                {"cantidad_cuotas", "3"}, {"id_estado_credito", "7"}}),
       {}},
      {"mora sin monto", credito({{"dias_mora_principal", "5"}, {"mto_en_mora", "0"}}),
       {{"01.001.065", "0.00", "> 0"}}},
      {"mora sin monto en cuenta contingente",
       credito({{"dias_mora_principal", "5"}, {"cta_contable", "71010101"}}),
       {{"01.001.066", "71010101", ""},
        {"01.001.054", "cuenta=71010101; estado=6", ""}}},
      {"mora sin monto de un cancelado", credito({{"dias_mora_principal", "5"}, {"id_estado_credito", "7"}}), {}},
      {"tramos que suman 999.995", credito({{"mto_por_vencer_030", "500"}, {"mto_vencido_015", "499.995"}}), {}},
      {"tramos que suman 999.98", credito({{"mto_por_vencer_030", "500"}, {"mto_vencido_mas_360", "499.98"}}),
       {{"01.001.073", "saldo=1000.00, suma=999.98", "saldo = suma montos vencidos y por vencer"}}},
      {"tramos de un vendido-activo", credito({{"id_estado_credito", "8"}, {"mto_por_vencer_030", "0"}}),
       {{"01.001.073", "saldo=1000.00, suma=0.00", ""}}},
      {"tramos de un desincorporado", credito({{"id_estado_credito", "10"}, {"mto_por_vencer_030", "0"}}), {}},
      {"saneado de 2016 en cuenta de vigentes",
       credito({{"id_situacion_credito", "6"}, {"fecha_estado", "20160315"}}),
       {{"01.001.066", "14010101", "82040208"}}},
      {"saneado de 2016 en su cuenta",
       credito({{"id_situacion_credito", "6"}, {"fecha_estado", "20160315"}, {"cta_contable", "82040208"}}), {}},
      {"saneado con fecha de siete dígitos",
       credito({{"id_situacion_credito", "6"}, {"fecha_estado", "2016031"}}), {}},
      {"saneado con fecha imposible", credito({{"id_situacion_credito", "6"}, {"fecha_estado", "20161332"}}), {}},
      {"saneado de grupo 5 en cuenta inexistente",
       credito({{"id_tipo_agrupacion_credito", "5"}, {"id_situacion_credito", "6"}, {"fecha_estado", "20160315"},
                {"cta_contable", "14990101"}}),
       {{"01.001.016", "14990101", "Cuenta de último nivel existente en el MUC"},
        {"01.001.016", "14990101", "82040208"}}},
      {"cancelado de situación 1 en 1402",
       credito({{"id_estado_credito", "7"}, {"cta_contable", "14020101"}}),
       {{"01.001.054", "cuenta=14020101; estado=7", std::string("cuenta=1401xxxx; estado=") + ESTADOS_SITUACION}}},
      {"situación 1 con estado 5", credito({{"id_estado_credito", "5"}}),
       {{"01.001.054", "cuenta=14010101; estado=5", ""}}},
      {"situación 1 sin estado", credito({{"id_estado_credito", "N/D"}}),
       {{"01.001.054", "cuenta=14010101; estado=", ""}}},
      {"prorrogado en su cuenta", credito({{"id_situacion_credito", "2"}, {"cta_contable", "14020101"}}), {}},
      {"reestructurado en cuenta de vigentes", credito({{"id_situacion_credito", "3"}}),
       {{"01.001.066", "14010101", "14030101, 14030102, 14030103"},
        {"01.001.056", "cuenta=14010101; estado=6", "cuenta=1403xxxx; estado=6, 7, 8, 9, 10, 11"}}},
      {"personal en cuenta de microcréditos", credito({{"id_tipo_agrupacion_credito", "2"}}),
       {{"01.001.067", "14010101", "14010201, 14010202"}}},
      {"hipotecario y empresarial", credito({{"id_tipo_agrupacion_credito", "3"}, {"cta_contable", "14010401"}}),
       {{"01.001.068", "14010401", "14010301"}}},
      {"empresarial", credito({{"id_tipo_agrupacion_credito", "4"}}),
       {{"01.001.069", "14010101", "14010401, 14010402"}}},
  };
  // Each case gets its own one-row table and rule environment.
  for (const auto& caso : casos) {
    prueba::EntradasPrueba p;
    const Tabla t = prueba::tabla_credito({caso.fila});
    // The entries keep only a pointer to t, so t is declared before e and outlives it.
    p.entradas.credito = &t;
    const EntornoReglas e(p.listas());
    const auto f = pasos_cuentas(e);
    // The count is checked first, printing the actual codes, so the indexed checks below never
    // read past the expected list.
    ASSERT_EQ(prueba::reglas_de(f).size(), caso.hallazgos.size())
        << caso.nombre << ": " << testing::PrintToString(prueba::reglas_de(f));
    for (size_t i = 0; i < f.size(); ++i) {
      EXPECT_EQ(f[i].regla, caso.hallazgos[i].regla) << caso.nombre;
      EXPECT_EQ(f[i].valor, caso.hallazgos[i].valor) << caso.nombre;
      if (!caso.hallazgos[i].esperado.empty()) {
        EXPECT_EQ(f[i].valor_esperado, caso.hallazgos[i].esperado) << caso.nombre;
      }
    }
  }
}

// Labels are supplied, so codes that have one print as "code (label)". Row 0 fires seven rules and
// row 1 fires four, all in step order.
TEST_F(CuentasTramos, FixedTextsAndDescribedCodes) {
  prueba::EntradasPrueba p;
  // Codes without a label print bare, as in "4 (Vencido), 5, 6 (Saneado)".
  p.etiquetas["id_situacion_credito"] = {{"1", "Vigente"}, {"4", "Vencido"}, {"6", "Saneado"}};
  p.etiquetas["id_estado_credito"] = {{"5", "Protocolizada"}, {"6", "Activo"}};
  // Row 0 has 120 days, interest, an account with a letter and state 5. Row 1 is paid at maturity
  // with 2 instalments and 45 days. It leaves mto_en_mora unset, so 01.001.065 fires, and its
  // saldo of 0 against the baseline bucket of 1000 draws 01.001.073.
  const Tabla t = prueba::tabla_credito({
      credito({{"dias_mora_principal", "120"}, {"interes_corriente", "1"}, {"cta_contable", "1401010A"},
               {"id_estado_credito", "5"}, {"mto_en_mora", "10"}}),
      credito({{"id_periodo_cobro_principal", "11"}, {"id_periodo_cobro_interes", "11"}, {"cantidad_cuotas", "2"},
               {"dias_mora_principal", "45"}, {"interes_corriente", "1"}, {"saldo", "0"}}),
  });
  p.entradas.credito = &t;
  const EntornoReglas e(p.listas());
  const auto f = pasos_cuentas(e, 0);
  ASSERT_EQ(prueba::reglas_de(f), (std::vector<std::string>{"01.001.028", "01.001.053", "01.001.050", "01.001.051",
                                                            "01.001.016", "01.001.066", "01.001.054"}));
  EXPECT_EQ(f[0].campo, "interes_corriente/interes_vencidos");
  EXPECT_EQ(f[0].detalle, "Crédito pagadero en cuotas con más de 90 días de mora no debe registrar intereses.");
  EXPECT_EQ(f[1].campo, "cta_contable");
  EXPECT_EQ(f[1].detalle, "La cuenta contable contiene caracteres inválidos.");
  EXPECT_EQ(f[2].detalle, "El crédito en cuotas con más de 90 días de mora debe reclasificarse.");
  EXPECT_EQ(f[3].campo, "id_situacion_credito");
  EXPECT_EQ(f[3].valor, "1 (Vigente)");
  EXPECT_EQ(f[3].valor_esperado, "4 (Vencido), 5, 6 (Saneado)");
  EXPECT_EQ(f[3].detalle,
            "El crédito en cuotas con más de 90 días de mora debe estar vencido, en cobro judicial o saneado.");
  EXPECT_EQ(f[4].detalle, "La cuenta contable del crédito no existe en el MUC.");
  EXPECT_EQ(f[5].campo, "cta_contable");
  EXPECT_EQ(f[5].detalle, "La cuenta contable no corresponde a la agrupación y situación del crédito.");
  EXPECT_EQ(f[6].campo, "cta_contable/id_estado_credito");
  EXPECT_EQ(f[6].valor, "cuenta=1401010A; estado=5 (Protocolizada)");
  // Only state 6 has a label in this test, so only 6 is described in the expected list.
  EXPECT_EQ(f[6].valor_esperado, "cuenta=1401xxxx; estado=6 (Activo), 7, 8, 9, 10, 11");
  EXPECT_EQ(f[6].detalle, "La cuenta o el estado no corresponde a la situación del crédito.");

  // Same environment; the second argument picks row 1.
  const auto g = pasos_cuentas(e, 1);
  ASSERT_EQ(prueba::reglas_de(g), (std::vector<std::string>{"01.001.025", "01.001.027", "01.001.065", "01.001.073"}));
  EXPECT_EQ(g[0].campo, "cantidad_cuotas");
  EXPECT_EQ(g[0].detalle, "El crédito pagadero al vencimiento debe reportar cuotas en cero.");
  EXPECT_EQ(g[1].detalle, "Crédito al vencimiento con más de 30 días de mora no debe registrar intereses.");
  EXPECT_EQ(g[2].campo, "mto_en_mora");
  EXPECT_EQ(g[2].detalle, "Tiene días de mora pero monto en mora es cero (salvo cancelado/desincorporado)");
  EXPECT_EQ(g[3].campo, "saldo vs rangos principal");
  EXPECT_EQ(g[3].detalle, "Saldo no coincide con suma de rangos por vencer/vencidos");
}

// Only mto_vencido_030 is present among the buckets. Its 250 equals saldo, so leaving the absent
// columns out of the sum draws nothing.
TEST_F(CuentasTramos, MissingBucketColumnsAreLeftOutOfTheSum) {
  prueba::EntradasPrueba p;
  Tabla t(std::vector<std::string>{"id_credito", "id_estado_credito", "saldo", "mto_vencido_030"});
  t.agregar_fila({"C1", "6", "250", "250"});
  p.entradas.credito = &t;
  const EntornoReglas e(p.listas());
  // Only the bucket step runs.
  EXPECT_TRUE(prueba::ejecutar_paso(e, paso_saldo_tramos).empty());
}

// A plain TEST without the fixture, so the directory variables that let the chart be found are not
// set.
TEST(CuentasTramosSinCatalogo, AnUnreadableChartStopsTheRunAtTheAccountStep) {
  // Cleared first so that a chart cached earlier cannot hide the failure.
  reiniciar_cache_cuentas_para_pruebas();
  const prueba::EntornoReferenciaPrueba referencia;
  prueba::EntradasPrueba p;
  const Tabla t = prueba::tabla_credito({credito({})});
  p.entradas.credito = &t;
  const EntornoReglas e(p.listas());
  // The format step does not need the chart and draws nothing.
  EXPECT_TRUE(prueba::ejecutar_paso(e, paso_formato_cuenta).empty());
  // The account step throws, and the message names the chart file.
  EXPECT_EQ(prueba::mensaje_error([&] { prueba::ejecutar_paso(e, paso_cuenta_contable); }),
            "No se encontró ValidadorZEMA/cuentas_muc.json.");
  // Cleared again so the failed read does not reach later tests.
  reiniciar_cache_cuentas_para_pruebas();
}

}  // namespace
}  // namespace zema
