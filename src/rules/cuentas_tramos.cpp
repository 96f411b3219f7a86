/*
 * Checks each credit record for its payment mode and interest, its account's format and presence
 * in the chart, the accounts and situations required past 90 days of delinquency, the amount in
 * mora, the balance against its principal buckets, and the account expected for its group,
 * situation and state. Each paso_* function reads the shared environment and one FilaCredito and
 * appends findings to the SalidaCredito. Among these functions, only paso_cuenta_contable touches
 * shared state: the environment's CuentasEsperadas cache. Delinquency limits are tested on
 * dias_mora_maximos, the larger of principal and interest days.
 */
#include "rules/cuentas_tramos.h"

#include <array>
#include <cmath>
#include <string_view>

#include "accounting/catalogo_cuentas.h"
#include "nucleo/conversiones.h"
#include "nucleo/texto.h"
#include "rules/entorno.h"

namespace zema {

namespace {

using C = ColCredito;

constexpr Regla CUOTAS_AL_VENCIMIENTO{"01.001.025", "cantidad_cuotas", "0 hasta cancelación",
                                      "El crédito pagadero al vencimiento debe reportar cuotas en cero."};
constexpr Regla INTERESES_AL_VENCIMIENTO{"01.001.027", "interes_corriente/interes_vencidos", "0.00/0.00",
                                         "Crédito al vencimiento con más de 30 días de mora no debe registrar "
                                         "intereses."};
constexpr Regla INTERESES_EN_CUOTAS{"01.001.028", "interes_corriente/interes_vencidos", "0.00/0.00",
                                    "Crédito pagadero en cuotas con más de 90 días de mora no debe registrar "
                                    "intereses."};

constexpr Regla FORMATO_CUENTA{"01.001.053", "cta_contable", "8 dígitos",
                               "La cuenta contable contiene caracteres inválidos."};

constexpr Regla CUENTA_MORA_90{"01.001.050", "cta_contable", "Cuenta 1404, 1405 u 8204",
                               "El crédito en cuotas con más de 90 días de mora debe reclasificarse."};
constexpr Regla SITUACION_MORA_90{"01.001.051", "id_situacion_credito", "",
                                  "El crédito en cuotas con más de 90 días de mora debe estar vencido, en cobro "
                                  "judicial o saneado."};

constexpr Regla MONTO_EN_MORA = con_criterio({"01.001.065", "mto_en_mora", "> 0",
                              "Tiene días de mora pero monto en mora es cero (salvo cancelado/desincorporado)"},
    "Días de mora >0 requiere monto en mora >0 (salvo contingente, cancelado o desincorporado)");

constexpr Regla SALDO_TRAMOS{"01.001.073", "saldo vs rangos principal", "saldo = suma montos vencidos y por vencer",
                             "Saldo no coincide con suma de rangos por vencer/vencidos"};

constexpr Regla CUENTA_EXISTE{"01.001.016", "cta_contable", "Cuenta de último nivel existente en el MUC",
                              "La cuenta contable del crédito no existe en el MUC."};

// Expected account by loan group (microcrédito, personal, hipotecario, desarrollo empresarial); any other group
// reports 01.001.016 with these texts.
constexpr std::string_view DETALLE_CUENTA_GRUPO = "La cuenta contable no corresponde a la agrupación y situación del crédito.";
// paso_cuenta_contable indexes this by the group code when es_agrupacion_conocida accepts it and
// by 0 otherwise, so the known group codes must fall within 1 to 4.
constexpr Regla CUENTA_GRUPO[5] = {
    {"01.001.016", "cta_contable", "", DETALLE_CUENTA_GRUPO},
    {"01.001.066", "cta_contable", "", DETALLE_CUENTA_GRUPO},
    con_criterio({"01.001.067", "cta_contable", "", DETALLE_CUENTA_GRUPO},
        "Crédito personal con cuenta contable incorrecta"),
    {"01.001.068", "cta_contable", "", DETALLE_CUENTA_GRUPO},
    {"01.001.069", "cta_contable", "", DETALLE_CUENTA_GRUPO},
};

// Situations vigente, prorrogado and reestructurado: the rule, and the prefix of the account the credit must be
// booked in.
struct ReglaSituacion {
  Regla regla;
  std::string_view prefijo;
};
constexpr std::string_view DETALLE_SITUACION = "La cuenta o el estado no corresponde a la situación del crédito.";
// Indexed by situ minus situacion::vigente, which needs the vigente, prorrogado and reestructurado
// codes to be consecutive and in this order.
constexpr ReglaSituacion REGLAS_SITUACION[3] = {
    {{"01.001.054", "cta_contable/id_estado_credito", "", DETALLE_SITUACION}, "1401"},
    {{"01.001.055", "cta_contable/id_estado_credito", "", DETALLE_SITUACION}, "1402"},
    {{"01.001.056", "cta_contable/id_estado_credito", "", DETALLE_SITUACION}, "1403"},
};

// With more than 90 days past due a credit in instalments is overdue, in court or written off.
constexpr std::array<int64_t, 3> SITUACIONES_MORA_90 = {situacion::vencido, situacion::cobro_judicial,
                                                        situacion::saneado};

// The fifteen maturity buckets of principal.
constexpr ColCredito TRAMOS_PRINCIPAL[] = {
    C::mto_por_vencer_030, C::mto_por_vencer_060, C::mto_por_vencer_090,     C::mto_por_vencer_120,
    C::mto_por_vencer_180, C::mto_por_vencer_360, C::mto_por_vencer_mas_360, C::mto_vencido_015,
    C::mto_vencido_030,    C::mto_vencido_060,    C::mto_vencido_090,        C::mto_vencido_120,
    C::mto_vencido_180,    C::mto_vencido_360,    C::mto_vencido_mas_360,
};

// Principal and interest both paid at maturity. Anything else is instalments.
bool _al_vencimiento(const FilaCredito& f) {
  // A record with only one of the two periods at maturity counts as instalments.
  return f.periodo_principal == periodo_cobro::al_vencimiento && f.periodo_interes == periodo_cobro::al_vencimiento;
}

// The account text of the record, trimmed.
std::string_view _cuenta(const FilaCredito& f) { return recortar(f.texto(C::cta_contable)); }

// Interest is carried when either amount exceeds a hundredth in absolute value.
bool _lleva_intereses(const FilaCredito& f) {
  // For example, amounts 0.005 and -0.009 carry no interest, while 0.02 does.
  return std::abs(f.decimal(C::interes_corriente)) > 0.01 || std::abs(f.decimal(C::interes_vencidos)) > 0.01;
}

std::string _intereses(const FilaCredito& f) {
  return formato_monto(f.decimal(C::interes_corriente)) + "/" + formato_monto(f.decimal(C::interes_vencidos));
}

// Only the ASCII digits count, so "1404001" (seven characters) and "1404 001" both fail, while
// "14040010" passes.
bool _ocho_digitos(std::string_view t) {
  if (t.size() != 8) return false;
  for (const char c : t)
    if (c < '0' || c > '9') return false;
  return true;
}

// The year of write-off: the state date's year when the text is eight digits and a valid date.
std::optional<int64_t> _anio_saneamiento(const FilaCredito& f) {
  // Without a write-off year, every record of a group and situation shares one cache key, which
  // keeps the chart queries few.
  if (f.situ != situacion::saneado || !f.fecha_estado || !_ocho_digitos(f.texto(C::fecha_estado))) return std::nullopt;
  return static_cast<int>(f.fecha_estado->year());
}

}  // namespace

// The addresses are of namespace-scope constants, so they stay valid for the whole run. Code
// 01.001.016 is pushed twice, by CUENTA_EXISTE and CUENTA_GRUPO[0], and the filter decides by code
// alone.
void declarar_reglas_cuentas_tramos(ReglasDeclaradas& reglas) {
  reglas.push_back(&CUOTAS_AL_VENCIMIENTO);
  reglas.push_back(&INTERESES_AL_VENCIMIENTO);
  reglas.push_back(&INTERESES_EN_CUOTAS);
  reglas.push_back(&FORMATO_CUENTA);
  reglas.push_back(&CUENTA_MORA_90);
  reglas.push_back(&SITUACION_MORA_90);
  reglas.push_back(&MONTO_EN_MORA);
  reglas.push_back(&SALDO_TRAMOS);
  reglas.push_back(&CUENTA_EXISTE);
  for (const Regla& r : CUENTA_GRUPO) reglas.push_back(&r);
  for (const ReglaSituacion& r : REGLAS_SITUACION) reglas.push_back(&r.regla);
}

// The lock covers both the lookup and the chart query, so a key is computed once even when threads
// race. The returned reference stays valid after unlocking, because std::map insertion does not
// move existing entries and nothing here erases them.
const std::set<std::string>& CuentasEsperadas::de(Codigo grupo, Codigo situacion, std::optional<int64_t> anio) const {
  const std::lock_guard<std::mutex> bloqueo(mutex_);
  const auto clave = std::make_tuple(grupo, situacion, anio);
  auto it = calculadas_.find(clave);
  if (it == calculadas_.end()) it = calculadas_.emplace(clave, cuentas_credito_esperadas(grupo, situacion, anio)).first;
  return it->second;
}

// The instalment count is skipped for cancelled credits, but the interest limits apply in every
// state. For example, a credit at maturity with 45 days and 10.00 of interest reports 01.001.027,
// while an instalment credit with 45 days reports nothing.
void paso_modo_pago_intereses(const EntornoReglas&, const FilaCredito& f, SalidaCredito& s) {
  const bool al_vencimiento = _al_vencimiento(f);
  if (al_vencimiento && f.estado != estado::cancelado) {
    const double cuotas = f.decimal(C::cantidad_cuotas);
    if (cuotas != 0) s.agregar(CUOTAS_AL_VENCIMIENTO, {.valor = formato_monto(cuotas)});
  }
  if (al_vencimiento && f.dias_mora_maximos > 30 && _lleva_intereses(f))
    s.agregar(INTERESES_AL_VENCIMIENTO, {.valor = _intereses(f)});
  if (!al_vencimiento && f.dias_mora_maximos > 90 && _lleva_intereses(f))
    s.agregar(INTERESES_EN_CUOTAS, {.valor = _intereses(f)});
}

// The account is trimmed first, so padding spaces alone do not fail. An empty account is reported
// with an empty value.
void paso_formato_cuenta(const EntornoReglas&, const FilaCredito& f, SalidaCredito& s) {
  const std::string_view cta = _cuenta(f);
  if (!_ocho_digitos(cta)) s.agregar(FORMATO_CUENTA, {.valor = std::string(cta)});
}

// Both findings can be reported for the same record.
void paso_mora_mayor_90(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s) {
  if (_al_vencimiento(f) || !(f.dias_mora_maximos > 90)) return;
  const std::string_view cta = _cuenta(f);
  if (!cta.starts_with("1404") && !cta.starts_with("1405") && !cta.starts_with("8204"))
    s.agregar(CUENTA_MORA_90, {.valor = std::string(cta)});
  if (!es_uno_de(f.situ, SITUACIONES_MORA_90))
    s.agregar(SITUACION_MORA_90, {.valor = e.descrito("id_situacion_credito", f.situ),
                                  .esperado = e.lista_descrita("id_situacion_credito", SITUACIONES_MORA_90)});
}

// For example, 5 days of mora with mto_en_mora 0.00, a state that is neither cancelled nor written
// off, and a non-contingent account reports 01.001.065. A negative amount is treated like zero.
void paso_monto_mora(const EntornoReglas&, const FilaCredito& f, SalidaCredito& s) {
  const double monto = f.decimal(C::mto_en_mora);
  if (f.dias_mora_maximos > 0 && monto <= 0 && !es_cancelado_o_desincorporado(f.estado) &&
      !cuenta_es_contingente(_cuenta(f)))
    s.agregar(MONTO_EN_MORA, {.valor = formato_monto(monto)});
}

// Bucket columns the table lacks are left out of the sum. For example, saldo 1000.00 with buckets
// 600.00 and 399.98 differs by 0.02 and is reported, while 399.995 is within the tolerance.
void paso_saldo_tramos(const EntornoReglas&, const FilaCredito& f, SalidaCredito& s) {
  if (!es_cartera_activa(f.estado)) return;
  double suma = 0.0;
  for (const ColCredito tramo : TRAMOS_PRINCIPAL)
    if (f.tiene(tramo)) suma += f.decimal(tramo);
  const double saldo = f.decimal(C::saldo);
  if (std::abs(saldo - suma) > 0.01)
    s.agregar(SALDO_TRAMOS, {.valor = "saldo=" + formato_monto(saldo) + ", suma=" + formato_monto(suma)});
}

// The three checks are independent, and one record can report all of them.
void paso_cuenta_contable(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s) {
  const std::string_view cta = _cuenta(f);
  if (!cuenta_existe_muc(cta)) s.agregar(CUENTA_EXISTE, {.valor = std::string(cta)});

  if (f.estado != estado::cancelado) {
    const std::set<std::string>& esperadas = e.cuentas_esperadas.de(f.grupo, f.situ, _anio_saneamiento(f));
    // An empty expected set means the chart gives no rule for that key, and no finding is made.
    if (!esperadas.empty() && !esperadas.contains(std::string(cta))) {
      const bool grupo_conocido = es_agrupacion_conocida(f.grupo);
      std::string lista;
      for (const std::string& cuenta : esperadas) {
        if (!lista.empty()) lista += ", ";
        lista += cuenta;
      }
      // The expected list comes in the set's lexicographic order, joined with ", ".
      s.agregar(CUENTA_GRUPO[grupo_conocido ? *f.grupo : 0], {.valor = std::string(cta), .esperado = std::move(lista)});
    }
  }

  if (es_uno_de(f.situ, {situacion::vigente, situacion::prorrogado, situacion::reestructurado})) {
    const ReglaSituacion& r = REGLAS_SITUACION[*f.situ - situacion::vigente];
    // Only the first four characters are compared. The finding is also raised when the account
    // matches but the state is not reportable.
    if (cta.substr(0, 4) != r.prefijo || !es_reportable(f.estado))
      s.agregar(r.regla, {.valor = "cuenta=" + std::string(cta) + "; estado=" + e.descrito("id_estado_credito", f.estado),
                          .esperado = "cuenta=" + std::string(r.prefijo) + "xxxx; estado=" +
                                      e.lista_descrita("id_estado_credito", estado::REPORTABLES)});
  }
}

}  // namespace zema
