/*
 * Tests validar_obligaciones on ICC_Obligacion tables built from the faultless OBLIGACION row,
 * with CORTE as the default cut-off date. Besides the per-row rules 01.006.001 to 01.006.025, it
 * exercises checks that need other inputs. A zero balance must be backed by a positive payment in
 * the cut-off month of the ICC_Trx_Obligaciones table. Against the previous period's table,
 * balances must carry over through the month's movements, owners must match, and obligations may
 * neither vanish with a balance nor be reported again after cancellation. The fixture's validar
 * adds each requisite only when its table is given, so coverage can be compared with and without
 * the inputs.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "additional/icc_reglas_adicionales.h"
#include "comun/adicionales_prueba.h"

namespace zema {
namespace {

using prueba::Celdas;
using prueba::COLUMNAS_OBLIGACION;
using prueba::COLUMNAS_TRX;
using prueba::de_regla;
using prueba::resumen_hallazgos;
using prueba::tabla_celdas;
using namespace std::chrono;

// Default cut-off date; PAGO's fecha falls in its month.
const Fecha CORTE{year{2026}, November, day{30}};

// An obligation without faults: balance 100.00 split in two buckets.
const Celdas OBLIGACION = {
    {"id_obligacion", "OB-1"},      {"propietario", "Banco de Finanzas"},
    {"id_tipo_persona", "1"},       {"id_pais_residencia", "159"},
    {"nombre_fondo", "Capital de trabajo"}, {"id_tipo_fondo", "1"},
    {"id_origen_fondo", "1"},       {"id_moneda", "2"},
    {"id_garantia", "1"},           {"id_situacion_obligacion", "1"},
    {"subordinada", "0"},           {"fecha_otorgamiento", "20260515"},
    {"fecha_vcto", "20270515"},     {"mto_solicitado", "720000.00"},
    {"mto_aprobado", "720000.00"},  {"tasa_contrato", "12.0000"},
    {"id_periodo_cobro_interes", "5"}, {"id_periodo_cobro_principal", "5"},
    {"cantidad_cuotas", "12"},      {"saldo", "100.00"},
    {"mto_principal_vencido", "0"}, {"mto_por_vencer_030", "60.00"},
    {"mto_por_vencer_060", "40.00"}, {"mto_por_vencer_mas_360", ""},
    {"cta_contable", prueba::CUENTA_OBLIGACION},
};

// A payment of the cut-off month.
const Celdas PAGO = {{"id_obligacion", "OB-1"}, {"fecha", "20261115"}, {"id_tipo_movimiento", "1"},
                     {"id_moneda", "2"},        {"id_origen_recursos", "1"}, {"mto_mto_principal", "100.00"}};

// An obligation whose whole balance `saldo` lies in the first bucket.
Celdas _con_saldo(const std::string& id, const std::string& saldo) {
  // Puts the whole balance in the 30-day bucket and zeroes the 60-day one, so the bucket-sum rule
  // 01.006.008 stays silent. Every other cell comes from OBLIGACION.
  return {{"id_obligacion", id}, {"saldo", saldo}, {"mto_por_vencer_030", saldo}, {"mto_por_vencer_060", "0"}};
}

class Obligaciones : public prueba::PruebaAdicionales {
protected:
  // corte defaults to CORTE. Passing nullopt lifts the month filter on payments.
  std::vector<FilaInconsistencia> validar(const Tabla& t, const Tabla* anterior, const Tabla* trx,
                                          std::optional<Fecha> corte = CORTE) {
    std::set<Requisito> requisitos;
    if (anterior) requisitos.insert(Requisito::obligacion_anterior);
    if (trx) requisitos.insert(Requisito::transacciones);
    return ejecutar([&](Hallazgos& h) { validar_obligaciones(t, catalogos, h, anterior, trx, corte); },
                    "ICC_Obligacion", t, requisitos);
  }
};

TEST_F(Obligaciones, OneObligationPerCase) {
  // A single in-month payment of OB-1 backs the zero-balance case for OB-1, but not the one for
  // OB-2.
  const Tabla trx = tabla_celdas(COLUMNAS_TRX, PAGO, {{}});
  // Saldo 100.005 against buckets summing 100.00 is within tolerance, but 100.02 is not. An
  // unreadable bucket counts as zero, so the buckets sum to 60.00 and saldo 100.00 is echoed as
  // 100.0.
  static const struct {
    // subordinada "1.0" is read as 1 and passes, while an empty cell or 2 fails 01.006.020. A due
    // date equal to the grant date passes 01.006.015, and one a day earlier fails it.
    const char* nombre;
    // A negative balance fails 01.006.017, whose expected text allows zero only at cancellation.
    // Saldo 0 for OB-1 passes because PAGO backs it.
    Celdas celdas;
    std::vector<std::string> hallazgos;  // Regla|Registro|Campo|Valor|Valor esperado
  } casos[] = {
      {"sin faltas", {}, {}},
      {"saldo dentro de la tolerancia de los tramos", {{"saldo", "100.005"}}, {}},
      {"saldo distinto de los tramos", {{"saldo", "100.02"}}, {"01.006.008|OB-1|saldo|100.02|100.00"}},
      {"tramo ilegible cuenta cero", {{"mto_por_vencer_060", "cuarenta"}}, {"01.006.008|OB-1|saldo|100.0|60.00"}},
      {"propietario con coma", {{"propietario", "Banco, S.A."}},
       {"01.006.009|OB-1|propietario|Banco, S.A.|Nombre no vacío con caracteres válidos"}},
      {"fondo sin nombre", {{"nombre_fondo", ""}}, {"01.006.010|OB-1|nombre_fondo||Nombre no vacío con caracteres válidos"}},
      {"montos y cuotas en sus límites", {{"mto_solicitado", "0"}, {"mto_aprobado", ""}, {"cantidad_cuotas", "-1"}},
       {"01.006.011|OB-1|mto_solicitado|0|> 0", "01.006.012|OB-1|mto_aprobado||> 0",
        "01.006.018|OB-1|cantidad_cuotas|-1|> 0"}},
      {"saldo negativo", {{"saldo", "-3"}, {"mto_por_vencer_030", "-3"}, {"mto_por_vencer_060", "0"}},
       {"01.006.017|OB-1|saldo|-3|>= 0; cero únicamente durante la cancelación"}},
      {"saldo cero con el pago del mes", {{"saldo", "0"}, {"mto_por_vencer_030", "0"}, {"mto_por_vencer_060", "0"}},
       {}},
      {"saldo cero sin pago", _con_saldo("OB-2", "0.00"),
       {"OBLIGACION_CANCELADA_SIN_PAGO|OB-2|saldo|0.00|Saldo 0 respaldado por pagos del mes"}},
      {"fechas que no se leen", {{"fecha_otorgamiento", "15/05/2026"}, {"fecha_vcto", "20270230"}},
       {"01.006.013|OB-1|fecha_otorgamiento|15/05/2026|Fecha yyyymmdd válida",
        "01.006.014|OB-1|fecha_vcto|20270230|Fecha yyyymmdd válida"}},
      {"vencimiento anterior al otorgamiento", {{"fecha_vcto", "20260514"}},
       {"01.006.015|OB-1|fecha_vcto|20260514|>= 20260515"}},
      {"vencimiento el mismo día", {{"fecha_vcto", "20260515"}}, {}},
      {"tasa negativa", {{"tasa_contrato", "-0.5"}}, {"01.006.016|OB-1|tasa_contrato|-0.5|>= 0"}},
      {"subordinada 1.0", {{"subordinada", "1.0"}}, {}},
      {"subordinada vacía", {{"subordinada", ""}}, {"01.006.020|OB-1|subordinada||0 o 1"}},
      {"subordinada 2", {{"subordinada", "2"}}, {"01.006.020|OB-1|subordinada|2|0 o 1"}},
      {"cuenta que no es de último nivel", {{"cta_contable", "2201"}},
       {"01.006.024|OB-1|cta_contable|2201|Cuenta de último nivel existente en el MUC"}},
      {"país y tipo de persona fuera de catálogo", {{"id_pais_residencia", "1"}, {"id_tipo_persona", "3"}},
       {"01.006.021|OB-1|id_pais_residencia|1|Valor existente en id_pais",
        "01.006.022|OB-1|id_tipo_persona|3|Valor existente en id_tipo_persona_juridica"}},
  };
  for (const auto& c : casos) {
    const Tabla t = tabla_celdas(COLUMNAS_OBLIGACION, OBLIGACION, {c.celdas});
    // No previous period is given, so the continuity rules play no part in these cases.
    EXPECT_EQ(resumen_hallazgos(validar(t, nullptr, &trx)), c.hallazgos) << c.nombre;
  }
}

TEST_F(Obligaciones, ZeroBalanceNeedsAPositivePaymentDatedInTheCutOffMonth) {
  // Each case changes one field of the single payment. Only a positive type-1 movement of OB-1
  // dated in CORTE's month backs the zero balance. A type-2 movement, a zero amount, an earlier
  // month, an unreadable date or another obligation's payment does not.
  const Tabla t = tabla_celdas(COLUMNAS_OBLIGACION, OBLIGACION, {_con_saldo("OB-1", "0")});
  static const struct {
    const char* nombre;
    Celdas pago;
    bool reportada;
  } casos[] = {
      {"pago del mes", {}, false},
      {"pago del mes anterior", {{"fecha", "20261031"}}, true},
      {"fecha ilegible", {{"fecha", "2026-11-15"}}, true},
      {"desembolso, no pago", {{"id_tipo_movimiento", "2"}}, true},
      {"pago de monto cero", {{"mto_mto_principal", "0"}}, true},
      {"pago de otra obligación", {{"id_obligacion", "OB-7"}}, true},
  };
  for (const auto& c : casos) {
    const Tabla trx = tabla_celdas(COLUMNAS_TRX, PAGO, {c.pago});
    EXPECT_EQ(de_regla(validar(t, nullptr, &trx), "OBLIGACION_CANCELADA_SIN_PAGO").size(), c.reportada ? 1u : 0u)
        << c.nombre;
  }
  // Without a `fecha` column, or without a cut-off date, every movement of the obligation counts.
  const Tabla sin_fecha = tabla_celdas({"id_obligacion", "id_tipo_movimiento", "mto_mto_principal"}, {},
                                       {{{"id_obligacion", "OB-1"}, {"id_tipo_movimiento", "1"}, {"mto_mto_principal", "5"}}});
  // Without a fecha column, the OB-1 payment counts whatever its date.
  EXPECT_TRUE(de_regla(validar(t, nullptr, &sin_fecha), "OBLIGACION_CANCELADA_SIN_PAGO").empty());
  const Tabla de_octubre = tabla_celdas(COLUMNAS_TRX, PAGO, {{{"fecha", "20261031"}}});
  // With no cut-off date, the October payment counts as well.
  EXPECT_TRUE(de_regla(validar(t, nullptr, &de_octubre, std::nullopt), "OBLIGACION_CANCELADA_SIN_PAGO").empty());
  // A transaction file without any row backs no cancellation.
  const Tabla vacia(COLUMNAS_TRX);
  // A header-only transaction table is given, so the requisite is met but no payment exists.
  const auto hallazgos = validar(t, nullptr, &vacia);
  ASSERT_EQ(de_regla(hallazgos, "OBLIGACION_CANCELADA_SIN_PAGO").size(), 1u);
  // The zero-balance finding is the last one emitted here, and it carries its own detail text and
  // the file label.
  EXPECT_EQ(hallazgos.back().detalle, "Una obligación con saldo cero debe incluir el pago de cancelación del periodo.");
  EXPECT_EQ(hallazgos.back().archivo, "ICC_Obligacion");
}

TEST_F(Obligaciones, ContinuityWithThePreviousPeriod) {
  // October: OB-1 100.00, OB-Z cancelled, OB-X 10.00 and OB-Y 0 (both gone in November), OB-D twice (the last row counts).
  const Tabla anterior = tabla_celdas(COLUMNAS_OBLIGACION, OBLIGACION,
                                      {_con_saldo("OB-1", "100.00"), _con_saldo("OB-X", "10"), _con_saldo("OB-Z", "0"),
                                       _con_saldo("OB-D", "0"), _con_saldo("", "30"), _con_saldo("OB-Y", "0"),
                                       _con_saldo("OB-D", "7")});
  // November's movements: OB-1 gets 20.00 and pays 15.00; an October payment and a payment of OB-N do not count for OB-1.
  const Tabla trx = tabla_celdas(COLUMNAS_TRX, PAGO,
                                 {{{"id_tipo_movimiento", "2"}, {"mto_mto_principal", "20.00"}, {"fecha", "20261110"}},
                                  {{"mto_mto_principal", "15.00"}, {"fecha", "20261120"}},
                                  {{"mto_mto_principal", "50.00"}, {"fecha", "20261020"}},
                                  {{"id_obligacion", "OB-N"}, {"id_tipo_movimiento", "2"}, {"mto_mto_principal", "500"}}});
  // The balance matches, but the owner differs from October's "Banco de Finanzas", so only
  // 01.006.025 fires.
  Celdas otro_dueno = _con_saldo("OB-1", "105.00");
  otro_dueno["propietario"] = "Banco de Finanzas S.A.";
  // 105.02 misses 105.00 beyond the tolerance. A new obligation is expected to hold only its
  // disbursements: 500 for OB-N and 0.00 for OB-S.
  static const struct {
    const char* nombre;
    // OB-Z, zero in October and zero again now, gets both the unbacked-cancellation finding, since
    // trx has no OB-Z payment, and the already-cancelled finding.
    Celdas celdas;
    std::vector<std::string> hallazgos;
  } casos[] = {
      {"saldo que cuadra", _con_saldo("OB-1", "105.00"), {}},
      {"saldo que no cuadra", _con_saldo("OB-1", "105.02"), {"01.006.023|OB-1|saldo|105.02|105.00"}},
      {"nueva con su desembolso", _con_saldo("OB-N", "500"), {}},
      {"nueva sin movimientos", _con_saldo("OB-S", "500"), {"01.006.023|OB-S|saldo|500.0|0.00"}},
      {"otro propietario", otro_dueno,
       {"01.006.025|OB-1|propietario|Banco de Finanzas S.A.|Banco de Finanzas"}},
      {"cancelada en ambos períodos", _con_saldo("OB-Z", "0"),
       {"OBLIGACION_CANCELADA_SIN_PAGO|OB-Z|saldo|0|Saldo 0 respaldado por pagos del mes",
        "OBLIGACION_CANCELADA_PERIODO_ANTERIOR|OB-Z|id_obligacion|OB-Z|No reportar nuevamente"}},
  };
  // Obligations of October missing from November with a balance, in October's order.
  const auto desaparecidas = [](bool con_ob1) {
    // The missing-obligation findings follow the case's own findings. OB-1 counts as missing only
    // when the case row is another obligation.
    std::vector<std::string> r;
    for (const char* id : {"OB-1", "OB-X", "OB-D"})
      if (con_ob1 || std::string_view(id) != "OB-1")
        r.push_back(fmt::format("OBLIGACION_NO_REPORTADA|{0}|id_obligacion|{0}|Obligación presente en el periodo actual", id));
    return r;
  };
  for (const auto& c : casos) {
    const Tabla t = tabla_celdas(COLUMNAS_OBLIGACION, OBLIGACION, {c.celdas});
    std::vector<std::string> esperados = c.hallazgos;
    // Every case builds its row with _con_saldo, so id_obligacion is always present and at() does
    // not throw.
    const auto faltan = desaparecidas(c.celdas.at("id_obligacion") != "OB-1");
    esperados.insert(esperados.end(), faltan.begin(), faltan.end());
    EXPECT_EQ(resumen_hallazgos(validar(t, &anterior, &trx)), esperados) << c.nombre;
  }
  // Runs OB-Z alone to read the detail texts of both continuity findings.
  const auto hallazgos = validar(tabla_celdas(COLUMNAS_OBLIGACION, OBLIGACION, {_con_saldo("OB-Z", "0")}), &anterior, &trx);
  EXPECT_EQ(de_regla(hallazgos, "OBLIGACION_CANCELADA_PERIODO_ANTERIOR").at(0).detalle,
            "La obligación ya fue cancelada en el periodo anterior.");
  EXPECT_EQ(de_regla(hallazgos, "OBLIGACION_NO_REPORTADA").at(0).detalle,
            "Una obligación con saldo anterior debe continuar reportándose; si fue cancelada, debe aparecer con saldo "
            "cero.");
}

TEST_F(Obligaciones, CoverageWithAndWithoutTheOptionalInputs) {
  // Rows are OB-1 at zero, OB-2 negative, one with an empty id, and OB-2 again. The previous
  // period holds OB-2 and OB-9.
  const Tabla t = tabla_celdas(COLUMNAS_OBLIGACION, OBLIGACION,
                               {_con_saldo("OB-1", "0"), _con_saldo("OB-2", "-3"), _con_saldo("", "5"), _con_saldo("OB-2", "5")});
  const Tabla anterior = tabla_celdas(COLUMNAS_OBLIGACION, OBLIGACION, {_con_saldo("OB-2", "5"), _con_saldo("OB-9", "0")});
  // Present but empty, so the transaction requisite is met without any payment.
  const Tabla trx(COLUMNAS_TRX);
  using Estado = std::pair<std::string, int64_t>;

  // Neither the previous period nor the transactions.
  auto hallazgos = validar(t, nullptr, nullptr);
  // Without transactions no cancellation finding appears, but both OB-2 rows fail 01.006.019.
  EXPECT_TRUE(de_regla(hallazgos, "OBLIGACION_CANCELADA_SIN_PAGO").empty());
  EXPECT_EQ(resumen_hallazgos(de_regla(hallazgos, "01.006.019")),
            (std::vector<std::string>{"01.006.019|OB-2|id_obligacion|OB-2|Identificador único",
                                      "01.006.019|OB-2|id_obligacion|OB-2|Identificador único"}));
  // 01.006.017 covers all four rows only partially, since its zero-balance part needs
  // transactions.
  EXPECT_EQ(estado("01.006.017"), (Estado{"Parcial", 4}));
  EXPECT_EQ(cobertura.entrada("01.006.017").motivo,
            "Sin ICC_Trx_Obligaciones no se puede comprobar si un saldo cero corresponde a una cancelación del "
            "período.");
  // Both continuity rules need the previous period and count no rows without it.
  for (const char* codigo : {"01.006.023", "01.006.025"}) {
    EXPECT_EQ(estado(codigo), (Estado{"No evaluada", 0})) << codigo;
    EXPECT_EQ(cobertura.entrada(codigo).motivo, "No se proporcionó ICC_Obligacion del período anterior.") << codigo;
  }

  // The previous period without the transactions.
  hallazgos = validar(t, &anterior, nullptr);
  // With the previous period but no transactions, 01.006.023 still cannot run.
  EXPECT_TRUE(de_regla(hallazgos, "01.006.023").empty());
  EXPECT_EQ(estado("01.006.023"), (Estado{"No evaluada", 0}));
  EXPECT_EQ(cobertura.entrada("01.006.023").motivo, "No se proporcionó ICC_Trx_Obligaciones del período actual.");
  EXPECT_EQ(estado("01.006.025"), (Estado{"Validada", 1}));  // OB-2, counted once

  // Everything: every rule of the file validated over the four rows, 01.006.025 over the one obligation in both.
  hallazgos = validar(t, &anterior, &trx);
  // With both inputs every rule is Validada. {:03} zero-pads n, so 7 gives 01.006.007.
  for (int n = 1; n <= 25; ++n) {
    const std::string codigo = fmt::format("01.006.{:03}", n);
    EXPECT_EQ(estado(codigo), (Estado{"Validada", n == 25 ? 1 : 4})) << codigo;
  }
  // Only OB-1 is at zero without a backing payment, and OB-2's negative balance fails 01.006.017
  // instead.
  EXPECT_EQ(resumen_hallazgos(de_regla(hallazgos, "OBLIGACION_CANCELADA_SIN_PAGO")),
            (std::vector<std::string>{"OBLIGACION_CANCELADA_SIN_PAGO|OB-1|saldo|0|Saldo 0 respaldado por pagos del mes"}));
  EXPECT_EQ(resumen_hallazgos(de_regla(hallazgos, "01.006.017")),
            (std::vector<std::string>{"01.006.017|OB-2|saldo|-3|>= 0; cero únicamente durante la cancelación"}));

  // A catalogue missing from the reference data.
  catalogos.erase("id_situacion_obligacion");
  // With id_situacion_obligacion gone, 01.006.007 records the missing-catalogue reason.
  validar(t, nullptr, nullptr);
  EXPECT_EQ(cobertura.entrada("01.006.007").motivo, "No se encontró el catálogo id_situacion_obligacion.");
}

}  // namespace
}  // namespace zema
