/*
 * Checks the lifecycle of each credit row. The checks cover classification and balance by state,
 * the origin credits of renegotiated credits, state against situation, extensions, the write-off
 * amount, provision, situation No Aplica, classification in judicial collection, and the closing
 * rules for cancelled, removed and written-off credits. Each paso_ function reads one FilaCredito,
 * through its parsed codes and dates and its raw texts and decimals, and adds findings to
 * SalidaCredito. EntornoReglas supplies the catalogues, the cut-off date and the code
 * descriptions. Every Regla constant is listed in REGLAS, which is how declarar_reglas_ciclo_vida
 * registers the family. The parsing of id_credito_anterior and observaciones is exported through
 * leer_origen_credito.
 */
#include "rules/ciclo_vida.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "nucleo/conversiones.h"
#include "nucleo/texto.h"
#include "rules/entorno.h"
#include "rules/periodo_anterior.h"

namespace zema {

namespace {

using C = ColCredito;
using F = CampoCatalogo;

// A written-off credit is cancelled or removed from the balance sheet; a credit still in
// the portfolio is in any reportable state but adquirido-desincorporado.
bool _par_valido(Codigo situ, Codigo estado) {
  // A situation that matches neither branch makes the pair invalid, whatever the state is.
  if (situ == situacion::saneado) return es_cancelado_o_desincorporado(estado);
  if (es_situacion_en_cartera(situ))
    return es_uno_de(estado, {estado::activo, estado::cancelado, estado::vendido_activo, estado::adquirido_activo,
                              estado::desincorporado});
  return false;
}

// The field names joined with ", ".
template <typename Lista>
std::string _nombres(const Lista& campos) {
  // The separator is added only between names, so one field yields its bare name and no fields
  // yield an empty string.
  std::string r;
  for (const ColCredito c : campos) {
    if (!r.empty()) r += ", ";
    r += nombre_columna(c);
  }
  return r;
}

// Compares the upper-cased start of texto with prefijo, which must already be upper case. Only the
// first min(sizes) bytes are scanned for non-ASCII. Any such byte sends the whole text through
// a_mayusculas, because upper-casing multi-byte characters may change lengths. On the fast path,
// "novacion parcial" matches "NOVACION" letter by letter, and bytes that are not letters are
// compared unchanged.
bool _empieza_en_mayusculas(std::string_view texto, std::string_view prefijo) {
  // Within ASCII, upper-casing keeps lengths, so the prefix can be compared in place.
  const size_t n = std::min(texto.size(), prefijo.size());
  bool ascii = true;
  for (size_t i = 0; i < n; ++i) ascii = ascii && static_cast<unsigned char>(texto[i]) < 0x80;
  if (!ascii) return a_mayusculas(texto).starts_with(prefijo);
  // A text shorter than the prefix cannot start with it. This test is placed after the ASCII scan,
  // which only covered the overlapping bytes.
  if (texto.size() < prefijo.size()) return false;
  for (size_t i = 0; i < prefijo.size(); ++i) {
    char c = texto[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != prefijo[i]) return false;
  }
  return true;
}

// "NA", "N/A" or "N/D" in any letter case: the credit has no previous credit.
bool _es_marcador(std::string_view texto) {
  // Only two- or three-character texts can be markers, so longer values skip the copy. Spaces are
  // not trimmed here, so " NA" does not match.
  if (texto.size() != 2 && texto.size() != 3) return false;
  std::string m(texto);
  for (char& c : m)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return m == "NA" || m == "N/A" || m == "N/D";
}

// Cleans the value, splits it on commas, trims each piece and drops empty pieces. For example,
// "12, 34,,56" gives {"12", "34", "56"}, and an empty text gives an empty vector. The condition
// inicio <= size lets the last piece, which has no comma after it, be taken; inicio then becomes
// size + 1 and the loop ends. Semicolons do not split, so "12;34" stays one piece.
std::vector<std::string_view> _separar(std::string_view valor) {
  std::vector<std::string_view> r;
  const std::string_view texto = limpiar_texto(valor);
  size_t inicio = 0;
  while (inicio <= texto.size()) {
    size_t fin = texto.find(',', inicio);
    if (fin == std::string_view::npos) fin = texto.size();
    const std::string_view pieza = recortar(texto.substr(inicio, fin - inicio));
    if (!pieza.empty()) r.push_back(pieza);
    inicio = fin + 1;
  }
  return r;
}

// ---- Step 9: classification and balance by state

constexpr Regla CLASIFICACION_NO_VALIDA{"01.001.015", "id_clasificacion_credito", {},
                                        "El crédito debe registrar una clasificación válida."};
constexpr Regla SALDO_NO_POSITIVO{"01.001.019", "saldo", "> 0", "El saldo debe ser mayor que cero para este estado."};

// ---- Step 11: origin credits of a renegotiated credit

constexpr Regla VALOR_NULO_TEXTO = propia({"VALOR_NULO_TEXTO", "id_credito_anterior", "Vacío \"\"",
                                 "Cuando no existe crédito anterior, el campo debe dejarse vacío."}, "ICC_Credito",
    "Los marcadores no admitidos deben sustituirse por un campo vacío.");
constexpr Regla REESTRUCTURADO_SIN_ANTERIOR{"01.001.024", "id_credito_anterior", "Identificador del crédito de origen",
                                            "El crédito reestructurado debe indicar el crédito anterior."};
constexpr Regla ANTERIOR_CERO{"01.001.083", "id_credito_anterior", "Vacío o identificador válido",
                              "No se debe reportar cero como crédito anterior."};
constexpr Regla FORMATO_CREDITO_ANTERIOR = propia({"FORMATO_CREDITO_ANTERIOR", "id_credito_anterior",
                                         "Identificadores separados por comas",
                                         "Los créditos anteriores deben separarse únicamente por comas."}, "ICC_Credito",
    "Los identificadores de créditos anteriores deben separarse por comas.");
constexpr Regla CREDITO_ANTERIOR_MISMO = propia({"CREDITO_ANTERIOR_MISMO", "id_credito_anterior",
                                       "Identificadores diferentes al crédito actual",
                                       "Un crédito no puede registrarse a sí mismo como crédito anterior."}, "ICC_Credito",
    "El crédito no puede identificarse a sí mismo como crédito anterior.");
constexpr Regla ORIGEN_NOVACION_REFINANCIADO = propia({
    "ORIGEN_NOVACION_REFINANCIADO", "id_credito_anterior", "Uno o más créditos de origen",
    "La novación o refinanciación debe indicar los créditos cancelados que le dieron origen."}, "ICC_Credito",
    "La novación o refinanciación debe informar sus créditos de origen.");
constexpr Regla OBSERVACION_NOVACION_REFINANCIADO = propia({
    "OBSERVACION_NOVACION_REFINANCIADO", "observaciones", "Iniciar con NOVACION o REFINANCIADO",
    "Un crédito no reestructurado con crédito anterior debe identificar si corresponde a novación o refinanciación."}, "ICC_Credito",
    "La observación debe identificar la novación o refinanciación.");

// ---- Step 14: state and situation

constexpr Regla ESTADO_NO_REPORTABLE{"01.001.047", "id_estado_credito", {},
                                     "El crédito debe reportar un estado de cartera válido."};
constexpr Regla SITUACION_ESTADO_INCONSISTENTE{"01.001.034", "id_situacion_credito/id_estado_credito",
                                               "Combinación válida de situación y estado",
                                               "La situación y el estado del crédito no son consistentes."};
constexpr Regla ESTADO_NO_PERMITIDO_NO_SANEADO{"01.001.039", "id_estado_credito", {},
                                               "Crédito no saneado con estado no permitido."};
constexpr Regla SIN_CLASIFICACION{"01.001.041", "id_clasificacion_credito", "Clasificación válida",
                                  "El crédito debe estar clasificado."};

// ---- Steps 16 and 25: extensions

// Extension fields, in the order findings name them.
constexpr std::array CAMPOS_PRORROGA = {C::cantidad_prorrogas, C::fecha_ultima_prorroga, C::plazo_prorroga};

constexpr Regla PRORROGA_INCOMPLETA{"01.001.057", {}, "Datos de prórroga informados",
                                    "El crédito prorrogado debe reportar todos los datos de prórroga."};
constexpr Regla PRORROGA_VALORES = propia({
    "PRORROGA_VALORES", {}, "Valores mayores que cero",
    "Un crédito prorrogado debe reportar una cantidad de prórrogas y un plazo de última prórroga positivos."}, "ICC_Credito",
    "Los créditos prorrogados deben informar cantidad y plazo.",
    "Créditos prorrogados reportan cantidad de prórrogas y plazo de última prórroga mayores que cero");
constexpr Regla FECHA_PRORROGA_NO_VALIDA{"01.001.109", "fecha_ultima_prorroga", "Fecha yyyymmdd válida",
                                         "La fecha de última prórroga no es válida."};
constexpr Regla FECHA_PRORROGA_POSTERIOR_CORTE{"01.001.103", "fecha_ultima_prorroga", {},
                                               "La fecha de última prórroga no puede superar la fecha de corte."};
constexpr Regla PRORROGA_FECHA = propia({"PRORROGA_FECHA", "fecha_ultima_prorroga", {},
                               "La fecha de última prórroga no puede ser anterior a la fecha de otorgamiento."}, "ICC_Credito",
    "La fecha de prórroga debe ser coherente con el crédito y el corte.",
    "La fecha de última prórroga no puede ser anterior al otorgamiento ni posterior al corte");
constexpr Regla PLAZO_PRORROGA_NEGATIVO{"01.001.110", "plazo_prorroga", ">= 0",
                                        "El plazo de prórroga no puede ser negativo."};

// ---- Steps 17, 20 and 30: write-off amount, provision and situation 0

constexpr Regla MONTO_SANEADO_NO_SANEADO{"01.001.058", "mto_saneado/id_situacion_credito/id_estado_credito", {},
                                         "Un crédito con monto saneado debe estar saneado y desincorporado."};
constexpr Regla PROVISION_CARTERA_NO_ACTIVA{"01.001.074", "provision", "0.00",
                                            "Solo se reporta provisión para cartera activa."};
constexpr Regla SITUACION_NO_APLICA{"01.001.119", "id_situacion_credito", {},
                                    "No se debe reportar situación No Aplica."};

// ---- Step 32: classification by situation

constexpr Regla SANEADO_CLASIFICACION_NORMAL{"01.001.142", "id_clasificacion_credito", {},
                                             "No se permiten créditos saneados con clasificación normal."};
constexpr Regla JUDICIAL_MICROCREDITO{"01.001.143", "id_clasificacion_credito", "Clasificación C o de mayor riesgo",
                                      "Microcrédito en cobro judicial con clasificación no permitida."};
constexpr Regla JUDICIAL_PERSONAL{"01.001.144", "id_clasificacion_credito",
                                  "Clasificación de más de 30 días de riesgo",
                                  "Crédito personal en cobro judicial con clasificación no permitida."};
constexpr Regla JUDICIAL_DESARROLLO_EMPRESARIAL{
    "01.001.145", "id_clasificacion_credito", "Clasificación distinta de A o A1",
    "Crédito de desarrollo empresarial en cobro judicial con clasificación no permitida."};

// ---- Step 36: cancelled credits

// Amounts a cancelled credit closes to zero.
constexpr std::array MONTOS_CIERRE_CANCELADO = {C::saldo, C::provision, C::interes_corriente, C::interes_vencidos};

constexpr Regla CANCELADO_FECHA_ESTADO{
    "01.001.076", "fecha_estado", {},
    "Crédito cancelado debe tener fecha_estado en el mismo mes y año de la fecha de corte."};
constexpr Regla CANCELADO_SALDOS = con_criterio({
    "01.001.052", {}, "0.00 en los campos indicados",
    "El crédito cancelado debe registrar el saldo de principal, provisión e intereses corrientes y vencidos en cero."},
    "Créditos cancelados reportan saldo, provisión, interés corriente e interés vencido en cero");
constexpr Regla CANCELADO_DIAS_MORA = propia({"CANCELADO_DIAS_MORA", "dias_mora_principal/dias_mora_interes", "0/0",
                                    "Crédito cancelado debe tener dias_mora_principal y dias_mora_interes en cero."}, "ICC_Credito",
    "Los créditos cancelados reportan los días de mora en cero.",
    "Créditos cancelados deben tener dias_mora_principal y dias_mora_interes en cero");

// ---- Step 37: removed credits

// Principal and interest buckets not yet due, principal first.
constexpr std::array MONTOS_POR_VENCER = {
    C::mto_por_vencer_030,           C::mto_por_vencer_060,           C::mto_por_vencer_090,
    C::mto_por_vencer_120,           C::mto_por_vencer_180,           C::mto_por_vencer_360,
    C::mto_por_vencer_mas_360,       C::mto_intereses_por_vencer_030, C::mto_intereses_por_vencer_060,
    C::mto_intereses_por_vencer_090, C::mto_intereses_por_vencer_120, C::mto_intereses_por_vencer_180,
    C::mto_intereses_por_vencer_360, C::mto_intereses_por_vencer_mas_360,
};

// The past-due buckets, from shortest to longest. Both the removed-credit check and the write-off
// bucket check walk this list.
constexpr std::array TRAMOS_VENCIDOS = {C::mto_vencido_015, C::mto_vencido_030, C::mto_vencido_060,
                                        C::mto_vencido_090, C::mto_vencido_120, C::mto_vencido_180,
                                        C::mto_vencido_360, C::mto_vencido_mas_360};

// Amounts a removed credit that is not written off leaves at zero: interest,
// amount in arrears, the buckets not yet due and the past-due buckets.
constexpr auto MONTOS_ABIERTOS_DESINCORPORADO = [] {
  // The size is derived from the source lists: 3 + 14 + 8 = 25 columns. Adding a bucket to either
  // list therefore grows this array without further edits. The immediately invoked lambda fills it
  // at compile time.
  std::array<ColCredito, 3 + MONTOS_POR_VENCER.size() + TRAMOS_VENCIDOS.size()> r{};
  size_t i = 0;
  for (const ColCredito c : {C::interes_corriente, C::interes_vencidos, C::mto_en_mora}) r[i++] = c;
  for (const ColCredito c : MONTOS_POR_VENCER) r[i++] = c;
  for (const ColCredito c : TRAMOS_VENCIDOS) r[i++] = c;
  return r;
}();

constexpr Regla DESINCORPORADO_SALDO = propia({"DESINCORPORADO_SALDO", "saldo", "0.00",
                                     "Un crédito desincorporado debe reportar saldo de principal en cero."}, "ICC_Credito",
    "Los créditos desincorporados deben reportar saldo cero.",
    "Créditos Desincorporados o Adquiridos-Desincorporados reportan saldo igual a cero");
constexpr Regla DESINCORPORADO_TRAMOS = propia({
    "DESINCORPORADO_TRAMOS", {}, "Todos los saldos en 0.00",
    "Un crédito desincorporado no saneado debe reportar en cero sus intereses y tramos de principal."}, "ICC_Credito",
    "Los desincorporados no saneados deben cerrar intereses y tramos.",
    "Créditos desincorporados no saneados reportan intereses y tramos de principal en cero");

// ---- Step 38: written-off credits

constexpr Regla SANEADO_ESTADO{
    "01.001.026", "id_estado_credito", {},
    "Crédito saneado debe registrar estado Desincorporado, Adquirido-Desincorporado o Cancelado"};
constexpr Regla SANEADO_CLASIFICACION{"01.001.059", "id_clasificacion_credito", {},
                                      "Crédito saneado debe registrar clasificación Irrecuperable"};

// Balances a written-off credit no longer carries, with their rule.
struct MontoSaneado {
  ColCredito campo;
  Regla regla;
};
// Each entry is checked on its own, so a written-off credit with both saldo and provision non-zero
// gets two separate findings.
constexpr MontoSaneado MONTOS_EN_CERO_SANEADO[] = {
    {C::saldo, propia({"SANEADO_SALDO", "saldo", "0.00", "Crédito saneado debe tener saldo igual a cero."}, "ICC_Credito",
        "Los créditos saneados deben tener saldo cero.",
        "Créditos saneados deben tener saldo igual a cero")},
    {C::provision, propia({"SANEADO_PROVISION", "provision", "0.00", "Crédito saneado no debe registrar saldo de provisión."}, "ICC_Credito",
        "Los créditos saneados no deben registrar provisión.",
        "Créditos saneados no deben registrar saldo de provisión")},
    {C::interes_corriente,
     propia({"SANEADO_INTERES_CORRIENTE", "interes_corriente", "0.00",
      "Los intereses del crédito saneado deben reportarse como intereses vencidos."}, "ICC_Credito",
         "Los intereses saneados se reportan como intereses vencidos.",
         "Los intereses de créditos saneados se reportan en interes_vencidos, no en interes_corriente")},
};

constexpr Regla SANEADO_SIN_MONTO = con_criterio({"01.001.022", "mto_saneado", "> 0",
                                  "El monto saneado del crédito con situación Saneado y estado Desincorporado o "
                                  "Adquirido-Desincorporado debe ser mayor a cero."},
    "Crédito saneado y Desincorporado debe reportar mto_saneado mayor a cero");
constexpr Regla SANEADO_CANCELADO_CON_MONTO{"01.001.060", "mto_saneado", "0",
                                            "Situación Saneado y estado Cancelado debe tener monto saneado = 0"};
constexpr Regla SANEADO_POR_VENCER = propia({"SANEADO_POR_VENCER", "montos_por_vencer", "0.00",
                                   "Crédito saneado no debe reportar capital ni intereses por vencerse."}, "ICC_Credito",
    "Los créditos saneados no reportan capital ni intereses por vencer.",
    "Créditos saneados no deben reportar capital ni intereses por vencerse");
// The same code with two wordings: the write-off bucket empty, other past-due buckets with a balance.
constexpr Regla SANEADO_BUCKET_VENCIDO_VACIO = propia({
    "SANEADO_BUCKET_VENCIDO", {}, "> 0",
    "Con base en la sección 8.5(h) Créditos Saneados del manual, el crédito debe reportar principal vencido en el "
    "tramo correspondiente al tipo de agrupación."}, "ICC_Credito",
    "El principal saneado debe estar en el tramo vencido correspondiente.",
    "Créditos saneados deben reportar principal vencido en el tramo correspondiente");
constexpr Regla SANEADO_BUCKET_VENCIDO_OTROS{
    "SANEADO_BUCKET_VENCIDO", {}, {},
    "Con base en la sección 8.5(h) Créditos Saneados del manual, el principal saneado debe reportarse únicamente en "
    "el tramo vencido correspondiente a su agrupación."};

// Every rule this file can add must appear here, or declarar_reglas_ciclo_vida will not register
// it. The MONTOS_EN_CERO_SANEADO rules are listed by index, so a new entry there also needs its
// own line here.
constexpr const Regla* REGLAS[] = {
    &CLASIFICACION_NO_VALIDA,
    &SALDO_NO_POSITIVO,
    &VALOR_NULO_TEXTO,
    &REESTRUCTURADO_SIN_ANTERIOR,
    &ANTERIOR_CERO,
    &FORMATO_CREDITO_ANTERIOR,
    &CREDITO_ANTERIOR_MISMO,
    &ORIGEN_NOVACION_REFINANCIADO,
    &OBSERVACION_NOVACION_REFINANCIADO,
    &ESTADO_NO_REPORTABLE,
    &SITUACION_ESTADO_INCONSISTENTE,
    &ESTADO_NO_PERMITIDO_NO_SANEADO,
    &SIN_CLASIFICACION,
    &PRORROGA_INCOMPLETA,
    &PRORROGA_VALORES,
    &FECHA_PRORROGA_NO_VALIDA,
    &FECHA_PRORROGA_POSTERIOR_CORTE,
    &PRORROGA_FECHA,
    &PLAZO_PRORROGA_NEGATIVO,
    &MONTO_SANEADO_NO_SANEADO,
    &PROVISION_CARTERA_NO_ACTIVA,
    &SITUACION_NO_APLICA,
    &SANEADO_CLASIFICACION_NORMAL,
    &JUDICIAL_MICROCREDITO,
    &JUDICIAL_PERSONAL,
    &JUDICIAL_DESARROLLO_EMPRESARIAL,
    &CANCELADO_FECHA_ESTADO,
    &CANCELADO_SALDOS,
    &CANCELADO_DIAS_MORA,
    &DESINCORPORADO_SALDO,
    &DESINCORPORADO_TRAMOS,
    &SANEADO_ESTADO,
    &SANEADO_CLASIFICACION,
    &MONTOS_EN_CERO_SANEADO[0].regla,
    &MONTOS_EN_CERO_SANEADO[1].regla,
    &MONTOS_EN_CERO_SANEADO[2].regla,
    &SANEADO_SIN_MONTO,
    &SANEADO_CANCELADO_CON_MONTO,
    &SANEADO_POR_VENCER,
    &SANEADO_BUCKET_VENCIDO_VACIO,
    &SANEADO_BUCKET_VENCIDO_OTROS,
};

}  // namespace

void declarar_reglas_ciclo_vida(ReglasDeclaradas& reglas) {
  // These pointers refer to namespace-scope constants, so they stay valid for the whole run.
  for (const Regla* r : REGLAS) reglas.push_back(r);
}

// Copies the pieces into owning strings, so the result does not depend on the lifetime of valor or
// of its cleaned text.
std::vector<std::string> separar_creditos_anteriores(std::string_view valor) {
  const std::vector<std::string_view> piezas = _separar(valor);
  return std::vector<std::string>(piezas.begin(), piezas.end());
}

// This is a prefix test only. "novacion parcial" is marked, but "ver NOVACION" is not.
bool marca_novacion(std::string_view observaciones) { return _empieza_en_mayusculas(observaciones, "NOVACION"); }
bool marca_refinanciado(std::string_view observaciones) {
  return _empieza_en_mayusculas(observaciones, "REFINANCIADO");
}

// An empty text, "0" or a marker leaves creditos_origen empty; any other text is split on commas.
// The observation flags are read independently of id_credito_anterior. At most one flag is true,
// because the two prefixes differ in their first letter.
OrigenCredito leer_origen_credito(const FilaCredito& f) {
  OrigenCredito o;
  const std::string_view texto = f.texto(C::id_credito_anterior);
  if (!texto.empty() && texto != "0" && !_es_marcador(texto)) o.creditos_origen = _separar(texto);
  const std::string_view observaciones = f.texto(C::observaciones);
  o.novacion = marca_novacion(observaciones);
  o.refinanciado = marca_refinanciado(observaciones);
  return o;
}

// The classification is skipped while the credit is not yet in the portfolio. An absent
// classification fails contiene, so it is reported. The balance must be positive unless the credit
// is cancelled or removed: an active credit with saldo 0 gets 01.001.019.
void paso_clasificacion_saldo_estado(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s) {
  const ConjuntoCodigos& clasificaciones = e.catalogos[F::id_clasificacion_credito];
  if (!es_previo_a_cartera(f.estado) && !clasificaciones.contiene(f.clas))
    s.agregar(CLASIFICACION_NO_VALIDA,
              {.valor = e.descrito("id_clasificacion_credito", f.texto(C::id_clasificacion_credito)),
               .esperado = e.lista_descrita("id_clasificacion_credito", clasificaciones.codigos())});
  const double saldo = f.decimal(C::saldo);
  if (!es_cancelado_o_desincorporado(f.estado) && saldo <= 0)
    s.agregar(SALDO_NO_POSITIVO, {.valor = formato_monto(saldo)});
}

// informado blanks markers, so a marker on a restructured credit counts as missing and raises both
// VALOR_NULO_TEXTO and 01.001.024. "0" is not a marker, so a restructured credit with "0" passes
// 01.001.024 but gets 01.001.083. The self-reference check compares each split piece with the
// row's identifier. For example, with identifier A1, the text "A0, A1" is reported.
void paso_creditos_origen(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s) {
  const std::string_view texto = f.texto(C::id_credito_anterior);
  const bool marcador = _es_marcador(texto);
  const std::string_view informado = marcador ? std::string_view() : texto;
  const OrigenCredito origen = leer_origen_credito(f);

  if (marcador) s.agregar(VALOR_NULO_TEXTO, {.valor = std::string(texto)});
  if (f.situ == situacion::reestructurado && informado.empty())
    s.agregar(REESTRUCTURADO_SIN_ANTERIOR, {.valor = std::string(texto)});
  if (texto == "0") s.agregar(ANTERIOR_CERO, {.valor = std::string(texto)});
  if (informado.find(';') != std::string_view::npos) s.agregar(FORMATO_CREDITO_ANTERIOR, {.valor = std::string(texto)});
  if (std::find(origen.creditos_origen.begin(), origen.creditos_origen.end(), f.cid) != origen.creditos_origen.end())
    s.agregar(CREDITO_ANTERIOR_MISMO, {.valor = std::string(texto)});
  // The external rules receive the already parsed origin, so they see the same pieces that the
  // checks here use.
  regla_credito_anterior_no_cancelado(e, f, origen, s);
  regla_renegociado_id_reutilizado(e, f, origen, s);
  // Novation or refinancing marked in the observations needs origin credits. An empty field, "0"
  // and a marker all count as none here.
  if ((origen.novacion || origen.refinanciado) && origen.creditos_origen.empty())
    s.agregar(ORIGEN_NOVACION_REFINANCIADO, {.valor = std::string(texto)});
  // The opposite direction: origin credits on a credit that is not restructured require the
  // observation to begin with NOVACION or REFINANCIADO.
  if (!origen.creditos_origen.empty() && f.situ != situacion::reestructurado && !origen.novacion &&
      !origen.refinanciado)
    s.agregar(OBSERVACION_NOVACION_REFINANCIADO, {.valor = std::string(f.texto(C::observaciones))});
}

// A state that is not reportable raises 01.001.047. For any situation other than written off, it
// also raises 01.001.039 with the same value and expected list, so such a row gets both findings.
// The missing-classification check is limited to microcredit, personal and home mortgage groups.
void paso_estado_situacion(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s) {
  const bool reportable = es_reportable(f.estado);
  if (!reportable)
    s.agregar(ESTADO_NO_REPORTABLE, {.valor = e.descrito("id_estado_credito", f.estado),
                                     .esperado = e.lista_descrita("id_estado_credito", estado::REPORTABLES)});
  if (!_par_valido(f.situ, f.estado))
    s.agregar(SITUACION_ESTADO_INCONSISTENTE, {.valor = e.descrito("id_situacion_credito", f.situ) + " / " +
                                                        e.descrito("id_estado_credito", f.estado)});
  if (f.situ != situacion::saneado && !reportable)
    s.agregar(ESTADO_NO_PERMITIDO_NO_SANEADO,
              {.valor = e.descrito("id_estado_credito", f.estado),
               .esperado = e.lista_descrita("id_estado_credito", estado::REPORTABLES)});
  if (es_uno_de(f.grupo, {agrupacion::microcredito, agrupacion::personal, agrupacion::hipotecario_vivienda}) &&
      !e.catalogos[F::id_clasificacion_credito].contiene(f.clas))
    s.agregar(SIN_CLASIFICACION, {.valor = std::string(f.texto(C::id_clasificacion_credito))});
}

// Only extended credits are checked. All empty extension fields share one finding, and so do the
// non-positive values. Only the count and the term are required to be positive; the date is not.
void paso_prorroga_datos(const EntornoReglas&, const FilaCredito& f, SalidaCredito& s) {
  if (f.situ != situacion::prorrogado) return;
  std::vector<ColCredito> vacios;
  for (const ColCredito c : CAMPOS_PRORROGA)
    if (f.texto(c).empty()) vacios.push_back(c);
  if (!vacios.empty()) s.agregar(PRORROGA_INCOMPLETA, {.campo = _nombres(vacios), .valor = "Vacío"});
  std::vector<ColCredito> no_positivos;
  for (const ColCredito c : {C::cantidad_prorrogas, C::plazo_prorroga})
    if (f.decimal(c) <= 0) no_positivos.push_back(c);
  if (!no_positivos.empty())
    s.agregar(PRORROGA_VALORES, {.campo = _nombres(no_positivos), .valor = "Valor menor o igual a cero"});
}

// A positive mto_saneado requires situation written off and a removed state. For example, a
// written-off cancelled credit with mto_saneado 100 is reported here and again by 01.001.060 in
// paso_saneados.
void paso_monto_saneado(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s) {
  const double monto = f.decimal(C::mto_saneado);
  if (monto > 0 && !(f.situ == situacion::saneado && es_desincorporado(f.estado)))
    s.agregar(MONTO_SANEADO_NO_SANEADO,
              {.valor = "mto_saneado=" + formato_monto(monto) + "; situación=" +
                        e.descrito("id_situacion_credito", f.situ) + "; estado=" +
                        e.descrito("id_estado_credito", f.estado),
               .esperado = "situación=" + e.descrito("id_situacion_credito", Codigo(situacion::saneado)) +
                           "; estado=" + e.lista_descrita("id_estado_credito", estado::DESINCORPORADOS)});
}

void paso_provision_cartera_activa(const EntornoReglas&, const FilaCredito& f, SalidaCredito& s) {
  const double provision = f.decimal(C::provision);
  // The tolerance is absolute and ignores the sign. A provision of -0.005 passes, while 0.02 is
  // reported for any state that is not active portfolio.
  if (!es_cartera_activa(f.estado) && std::fabs(provision) > 0.01)
    s.agregar(PROVISION_CARTERA_NO_ACTIVA, {.valor = formato_monto(provision)});
}

// A filled date is checked against the cut-off for any situation. Only the not-before-grant check
// is limited to extended credits, and it also needs a parsed grant date. A date that does not
// parse gets 01.001.109 and skips both comparisons.
void paso_prorroga_fechas(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s) {
  const std::string_view texto = f.texto(C::fecha_ultima_prorroga);
  if (!texto.empty()) {
    const std::optional<Fecha> fecha = leer_fecha_yyyymmdd(texto);
    if (!fecha) {
      s.agregar(FECHA_PRORROGA_NO_VALIDA, {.valor = std::string(texto)});
    } else {
      if (*fecha > e.entradas.fecha_corte)
        s.agregar(FECHA_PRORROGA_POSTERIOR_CORTE, {.valor = std::string(texto), .esperado = "<= " + e.corte});
      if (f.situ == situacion::prorrogado && f.fecha_otorgamiento && *fecha < *f.fecha_otorgamiento)
        s.agregar(PRORROGA_FECHA,
                  {.valor = std::string(texto), .esperado = ">= " + std::string(f.texto(C::fecha_otorgamiento))});
    }
  }
  // The negative-term check runs whatever the situation and whether or not the date is filled.
  const double plazo = f.decimal(C::plazo_prorroga);
  if (plazo < 0) s.agregar(PLAZO_PRORROGA_NEGATIVO, {.valor = formato_monto(plazo)});
}

void paso_situacion_no_aplica(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s) {
  // The expected list gives every situation except No Aplica.
  if (f.situ == situacion::no_aplica)
    s.agregar(SITUACION_NO_APLICA,
              {.valor = e.descrito("id_situacion_credito", Codigo(situacion::no_aplica)),
               .esperado = e.lista_descrita("id_situacion_credito",
                                            {situacion::vigente, situacion::prorrogado, situacion::reestructurado,
                                             situacion::vencido, situacion::cobro_judicial, situacion::saneado})});
}

// Only credits in judicial collection or written off are checked. A written-off credit with a
// normal classification gets 01.001.142 here, and it will also fail the classification-e check in
// paso_saneados.
void paso_clasificacion_situacion(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s) {
  if (!es_uno_de(f.situ, {situacion::cobro_judicial, situacion::saneado})) return;
  auto valor = [&] { return e.descrito("id_clasificacion_credito", f.clas); };
  if (f.situ == situacion::saneado && es_clasificacion_normal(f.clas))
    s.agregar(SANEADO_CLASIFICACION_NORMAL,
              {.valor = valor(),
               .esperado = e.lista_descrita("id_clasificacion_credito",
                                            {clasificacion::b, clasificacion::c, clasificacion::d, clasificacion::e,
                                             clasificacion::d1, clasificacion::d2, clasificacion::d3})});
  if (f.situ != situacion::cobro_judicial) return;
  // Microcredit lists a, b and a1 explicitly, while personal and business-development credits use
  // es_clasificacion_normal.
  if (f.grupo == agrupacion::microcredito && es_uno_de(f.clas, {clasificacion::a, clasificacion::b, clasificacion::a1}))
    s.agregar(JUDICIAL_MICROCREDITO, {.valor = valor()});
  if (f.grupo == agrupacion::personal && es_clasificacion_normal(f.clas))
    s.agregar(JUDICIAL_PERSONAL, {.valor = valor()});
  if (f.grupo == agrupacion::desarrollo_empresarial && es_clasificacion_normal(f.clas))
    s.agregar(JUDICIAL_DESARROLLO_EMPRESARIAL, {.valor = valor()});
}

// Only cancelled credits are checked. The state-date check needs the raw text to be exactly eight
// digits and to parse. Other forms are skipped here, not reported. Year and month must both match
// the cut-off: a state date in the month before the cut-off month is reported.
void paso_cancelados(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s) {
  if (f.estado != estado::cancelado) return;

  const std::string_view fecha_estado = f.texto(C::fecha_estado);
  const bool ocho_digitos =
      fecha_estado.size() == 8 && std::all_of(fecha_estado.begin(), fecha_estado.end(),
                                              [](char c) { return c >= '0' && c <= '9'; });
  if (ocho_digitos && f.fecha_estado &&
      (f.fecha_estado->year() != e.entradas.fecha_corte.year() ||
       f.fecha_estado->month() != e.entradas.fecha_corte.month()))
    s.agregar(CANCELADO_FECHA_ESTADO,
              {.valor = std::string(fecha_estado), .esperado = "Mes/año de fecha de corte " + e.corte});

  // A thousandth, not a hundredth: a cancelled credit closes every cent.
  if (std::any_of(MONTOS_CIERRE_CANCELADO.begin(), MONTOS_CIERRE_CANCELADO.end(),
                  [&](ColCredito c) { return std::fabs(f.decimal(c)) > 0.001; })) {
    // The finding names only the non-zero amounts and joins their values as "name=amount" pairs
    // separated by "; ".
    std::vector<ColCredito> campos;
    std::string valor;
    for (const ColCredito c : MONTOS_CIERRE_CANCELADO) {
      if (std::fabs(f.decimal(c)) <= 0.001) continue;
      campos.push_back(c);
      if (!valor.empty()) valor += "; ";
      valor += std::string(nombre_columna(c)) + "=" + formato_monto(f.decimal(c));
    }
    s.agregar(CANCELADO_SALDOS, {.campo = _nombres(campos), .valor = std::move(valor)});
  }

  // Both day counts use a 0.01 tolerance, so the finding shows both values even when only one of
  // them is off.
  if (std::fabs(f.dias) > 0.01 || std::fabs(f.dias_interes) > 0.01)
    s.agregar(CANCELADO_DIAS_MORA, {.valor = formato_monto(f.dias) + "/" + formato_monto(f.dias_interes)});

  regla_cancelado_datos_contractuales(e, f, s);
}

// The balance check covers every state that es_desincorporado accepts. The bucket check covers
// only plain desincorporado that is not written off. A written-off removed credit must keep
// principal in a past-due bucket (see paso_saneados), which this check would reject.
void paso_desincorporados(const EntornoReglas&, const FilaCredito& f, SalidaCredito& s) {
  if (!es_desincorporado(f.estado)) return;
  const double saldo = f.decimal(C::saldo);
  if (std::fabs(saldo) > 0.01) s.agregar(DESINCORPORADO_SALDO, {.valor = formato_monto(saldo)});
  if (f.estado != estado::desincorporado || f.situ == situacion::saneado) return;
  std::vector<ColCredito> con_saldo;
  for (const ColCredito c : MONTOS_ABIERTOS_DESINCORPORADO)
    if (std::fabs(f.decimal(c)) > 0.01) con_saldo.push_back(c);
  if (!con_saldo.empty()) s.agregar(DESINCORPORADO_TRAMOS, {.campo = _nombres(con_saldo), .valor = "Campos con saldo"});
}

// The state must be cancelled or removed, the classification must be exactly e, and each balance
// in MONTOS_EN_CERO_SANEADO must be zero within 0.01.
void paso_saneados(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s) {
  if (f.situ != situacion::saneado) return;
  if (!es_cancelado_o_desincorporado(f.estado))
    s.agregar(SANEADO_ESTADO,
              {.valor = e.descrito("id_estado_credito", f.estado),
               .esperado = e.lista_descrita("id_estado_credito", estado::CANCELADOS_O_DESINCORPORADOS)});
  if (f.clas != clasificacion::e)
    s.agregar(SANEADO_CLASIFICACION, {.valor = e.descrito("id_clasificacion_credito", f.clas),
                                      .esperado = e.descrito("id_clasificacion_credito", Codigo(clasificacion::e))});
  for (const MontoSaneado& m : MONTOS_EN_CERO_SANEADO) {
    const double monto = f.decimal(m.campo);
    if (std::fabs(monto) > 0.01) s.agregar(m.regla, {.valor = formato_monto(monto)});
  }

  const double monto_saneado = f.decimal(C::mto_saneado);
  const bool desincorporado = es_desincorporado(f.estado);
  // A removed write-off needs mto_saneado above zero. A cancelled one needs it to be exactly zero:
  // this comparison has no tolerance, so 0.001 is reported.
  if (desincorporado && monto_saneado <= 0) s.agregar(SANEADO_SIN_MONTO, {.valor = formato_monto(monto_saneado)});
  if (f.estado == estado::cancelado && monto_saneado != 0)
    s.agregar(SANEADO_CANCELADO_CON_MONTO, {.valor = formato_monto(monto_saneado)});

  // The sum is judged, so amounts of opposite sign that cancel out pass.
  double por_vencer = 0;
  for (const ColCredito c : MONTOS_POR_VENCER) por_vencer += f.decimal(c);
  if (std::fabs(por_vencer) > 0.01) s.agregar(SANEADO_POR_VENCER, {.valor = formato_monto(por_vencer)});

  // The bucket checks apply only to removed write-offs of a known group. One row can get both
  // findings. For example, a personal credit with mto_vencido_360 at 0 and a balance in
  // mto_vencido_mas_360 gets VACIO for the 360-day bucket and OTROS naming the other bucket.
  if (!desincorporado || !es_agrupacion_conocida(f.grupo)) return;
  // Personal credits carry written-off principal in the 360-day bucket, every other group beyond it.
  const ColCredito tramo = f.grupo == agrupacion::personal ? C::mto_vencido_360 : C::mto_vencido_mas_360;
  const double en_tramo = f.decimal(tramo);
  if (en_tramo <= 0)
    s.agregar(SANEADO_BUCKET_VENCIDO_VACIO,
              {.campo = std::string(nombre_columna(tramo)), .valor = formato_monto(en_tramo)});
  std::vector<ColCredito> otros;
  for (const ColCredito c : TRAMOS_VENCIDOS)
    if (c != tramo && std::fabs(f.decimal(c)) > 0.01) otros.push_back(c);
  if (!otros.empty())
    s.agregar(SANEADO_BUCKET_VENCIDO_OTROS, {.campo = _nombres(otros),
                                             .valor = "Tramos con saldo",
                                             .esperado = "Solo " + std::string(nombre_columna(tramo))});
}

}  // namespace zema
