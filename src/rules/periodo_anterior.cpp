/*
 * Compares the current credit table with the previous period's credit table.
 * construir_indice_periodo_anterior builds, once per run, an index that maps each identifier to
 * its row in each period, keeps the previous identifiers in order of first appearance and collects
 * the identifiers reported cancelled now. The three regla_ functions run inside the per-credit
 * pass, and pasada_periodo_anterior runs afterwards; all of them read only that index and the
 * environment. Without a previous table, the index holds only the numeric-field flags and none of
 * the rules reports. Fields that the layout types as numbers are compared as exact decimals, so
 * texts such as 1.50 and 1.5 do not count as a change.
 */
#include "rules/periodo_anterior.h"

#include <algorithm>
#include <chrono>

#include "nucleo/control.h"
#include "nucleo/conversiones.h"
#include "rules/ciclo_vida.h"
#include "rules/entorno.h"

namespace zema {

namespace {

using C = ColCredito;

// ---- Rules inside the per-credit pass

constexpr Regla CREDITO_ANTERIOR_NO_CANCELADO = propia({
    "CREDITO_ANTERIOR_NO_CANCELADO", "id_credito_anterior", "Créditos reportados como cancelados en el periodo actual",
    "Los créditos de origen deben aparecer cancelados en el mismo envío mensual."}, "ICC_Credito",
    "Los créditos de origen deben aparecer cancelados en el período actual.",
    "Solo los créditos originados en el periodo exigen que sus créditos de origen aparezcan "
    "cancelados en la carga actual");
constexpr Regla RENEGOCIADO_ID_REUTILIZADO = propia({
    "RENEGOCIADO_ID_REUTILIZADO", "id_credito", "Nuevo identificador no existente en el período anterior",
    "La reestructuración, novación o refinanciación debe originar un nuevo identificador de crédito."}, "ICC_Credito",
    "Una renegociación nueva debe utilizar un identificador nuevo.",
    "Una reestructuración, novación o refinanciación originada en el período debe usar un nuevo "
    "id_credito");
// Field and criterion are empty here because each finding supplies its own campo: the list of
// contractual columns that changed.
constexpr Regla CANCELADO_DATOS_CONTRACTUALES = propia({
    "CANCELADO_DATOS_CONTRACTUALES", {}, {},
    "El crédito cancelado debe conservar los valores contractuales estables que reportó en el mes anterior."}, "ICC_Credito",
    "Los créditos cancelados conservan sus datos contractuales.",
    "Créditos cancelados conservan los datos contractuales estables del periodo anterior");

// Contractual fields a cancelled credit keeps from the previous period. Classification,
// situation, account and analyst may change on cancellation.
constexpr std::array CAMPOS_CONSERVADOS_CANCELACION = {
    C::fecha_otorgamiento, C::fecha_vencimiento_credito, C::id_tipo_credito,
    C::id_destino_credito, C::id_garantia,               C::id_linea,
    C::id_modalidad_credito, C::id_moneda,               C::id_origen_recursos,
    C::id_periodo_cobro_interes, C::id_periodo_cobro_principal, C::id_sindicado,
    C::id_sector_economico, C::id_met_atencion,          C::id_tipo_zona,
    C::id_tipo_agrupacion_credito, C::mto_original,      C::tasa,
    C::tasa_costo_efectiva, C::tasa_contrato,            C::id_moneda_linea,
    C::id_credito_grupo,
};
// Pins the list at 22 columns, so adding or removing a kept field also has to change this count.
static_assert(CAMPOS_CONSERVADOS_CANCELACION.size() == 22);

// ---- The previous-period pass

constexpr Regla CANCELADO_PERIODO_ANTERIOR = propia({"CANCELADO_PERIODO_ANTERIOR", "id_credito", "No reportar en el periodo actual",
                                           "El crédito ya fue reportado como cancelado en el periodo anterior."}, "ICC_Credito",
    "Un crédito cancelado anteriormente no debe volver a reportarse.",
    "Un crédito cancelado en el periodo anterior no se reporta nuevamente");
constexpr Regla CREDITO_NO_REPORTADO = propia({
    "CREDITO_NO_REPORTADO", "id_credito", "Reportar el crédito o su cancelación en el periodo actual",
    "Un crédito con saldo activo en el periodo anterior no puede desaparecer: debe continuar o reportarse cancelado."}, "ICC_Credito",
    "Un crédito activo anterior debe continuar o reportarse cancelado.",
    "Un crédito activo del periodo anterior debe continuar o reportarse cancelado en el periodo "
    "actual");
constexpr Regla SANEADO_MODALIDAD = propia({
    "SANEADO_MODALIDAD", "id_modalidad_credito", {},
    "El crédito saneado debe conservar la modalidad que registraba cuando estaba dentro del balance."}, "ICC_Credito",
    "El saneado conserva la modalidad que tenía dentro del activo.",
    "Un crédito saneado conserva la modalidad que registraba antes de salir del balance");
constexpr Regla SANEADO_FECHA_DESINCORPORACION = propia({
    "SANEADO_FECHA_DESINCORPORACION", "fecha_estado", {},
    "Al pasar a saneado, fecha_estado debe registrar la desincorporación ocurrida en el período actual."}, "ICC_Credito",
    "La fecha de desincorporación debe corresponder a la transición.",
    "Cuando un crédito pasa a saneado, fecha_estado debe corresponder al mes de la desincorporación");
constexpr Regla SANEADO_CONTINUIDAD = propia({
    "SANEADO_CONTINUIDAD", "id_credito", "Reportar el saneado o su cancelación",
    "El crédito saneado del periodo anterior aún se encuentra dentro del periodo mínimo de control."}, "ICC_Credito",
    "El saneado debe continuar reportándose durante el período de control.",
    "Un saneado del periodo anterior continúa reportándose durante su periodo mínimo de control o "
    "hasta cancelarse");
constexpr Regla SANEADO_CAMBIO_INVALIDO = propia({"SANEADO_CAMBIO_INVALIDO", "id_situacion_credito/id_estado_credito", {},
                                        "Un saneado del periodo anterior debe continuar saneado hasta su cancelación."}, "ICC_Credito",
    "Un saneado anterior debe permanecer saneado hasta su cancelación.");

// Every rule of this file appears here once. declarar_reglas_periodo_anterior registers this
// array, so a rule left out would not be a declared code and the filter would decide it only when
// it reports.
constexpr const Regla* REGLAS[] = {
    &CREDITO_ANTERIOR_NO_CANCELADO, &RENEGOCIADO_ID_REUTILIZADO, &CANCELADO_DATOS_CONTRACTUALES,
    &CANCELADO_PERIODO_ANTERIOR,    &CREDITO_NO_REPORTADO,       &SANEADO_MODALIDAD,
    &SANEADO_FECHA_DESINCORPORACION, &SANEADO_CONTINUIDAD,       &SANEADO_CAMBIO_INVALIDO,
};

// Texts joined with ", ".
template <typename Lista, typename Texto>
std::string _juntar(const Lista& lista, Texto texto) {
  // Example: {"A", "B"} with the identity gives "A, B"; an empty list gives an empty string.
  // `texto` is any callable whose result can be appended to a std::string.
  std::string r;
  for (const auto& x : lista) {
    if (!r.empty()) r += ", ";
    r += texto(x);
  }
  return r;
}

// The end of the minimum control of a credit written off on `saneo`: the same day
// five years later, 29 February falling back to the 28th.
std::optional<Fecha> _fin_control(std::optional<Fecha> saneo) {
  // A missing write-off date gives no end, and the pass then treats the credit as still under
  // control.
  if (!saneo) return std::nullopt;
  // Only the year moves. Example: a write-off on 2020-02-29 gives 2025-02-29, which is not a valid
  // date, so it becomes 2025-02-28.
  Fecha fin{saneo->year() + std::chrono::years{5}, saneo->month(), saneo->day()};
  if (!fin.ok()) fin = Fecha{fin.year(), fin.month(), std::chrono::day{28}};
  return fin;
}

// The day is ignored: 20250301 and 20250331 count as the same month.
bool _mismo_mes(const Fecha& a, const Fecha& b) { return a.year() == b.year() && a.month() == b.month(); }

}  // namespace

void declarar_reglas_periodo_anterior(ReglasDeclaradas& reglas) {
  for (const Regla* r : REGLAS) reglas.push_back(r);
}

// The previous index skips empty identifiers, so an empty id is never found here and counts as
// new.
std::optional<size_t> IndicePeriodoAnterior::fila_en_anterior(std::string_view id) const {
  if (const size_t* fila = fila_anterior.buscar(id)) return *fila;
  return std::nullopt;
}

std::optional<size_t> IndicePeriodoAnterior::fila_en_actual(std::string_view id) const {
  if (const size_t* fila = creditos_actuales.buscar(id)) return *fila;
  return std::nullopt;
}

// A column is flagged numeric only when the layout names it with type "int" or "numeric". A null
// layout leaves every flag false, so every field is then compared as cleaned text. The flags are
// set even when there is no previous table.
IndicePeriodoAnterior construir_indice_periodo_anterior(const VistaCredito& actual, const Tabla* anterior,
                                                        const EspecificacionesArchivo* especificacion_credito) {
  IndicePeriodoAnterior indice;
  if (especificacion_credito)
    for (const auto& campo : *especificacion_credito)
      for (size_t i = 0; i < NUM_COLUMNAS_CREDITO; ++i)
        if (NOMBRES_COLUMNAS_CREDITO[i] == campo.nombre)
          indice.campo_numerico[i] = campo.tipo_dato == "int" || campo.tipo_dato == "numeric";
  // Without a previous table none of the comparisons runs, so nothing else is indexed.
  if (!anterior) return indice;
  // The view is stored inside the index; the loops below read the previous table through it.
  const VistaCredito& previa = indice.anterior.emplace(*anterior);

  // A repeated identifier keeps the place of its first record and the data of its last.
  indice.fila_anterior.reservar(previa.num_filas());
  // The first time an id is seen, its position in creditos_anteriores is fixed. `ultima` refers to
  // the stored row and is overwritten on every occurrence, so it ends at the last one.
  for (size_t fila = 0; fila < previa.num_filas(); ++fila) {
    comprobar_cada(fila);
    const std::string_view id = previa.texto(fila, C::id_credito);
    if (id.empty()) continue;
    auto [ultima, nuevo] = indice.fila_anterior.insertar(id);
    if (nuevo) indice.creditos_anteriores.emplace_back(id, fila);
    ultima = fila;
  }
  // The list still holds first rows, and this line replaces them with last rows. Example: id X at
  // rows 2 and 5 keeps its place from row 2 but ends up with row 5.
  for (auto& [id, fila] : indice.creditos_anteriores) fila = *indice.fila_anterior.buscar(id);

  indice.creditos_actuales.reservar(actual.num_filas());
  for (size_t fila = 0; fila < actual.num_filas(); ++fila) {
    comprobar_cada(fila);
    const std::string_view id = actual.texto(fila, C::id_credito);
    if (id.empty()) continue;
    // A repeated current id also ends up with its last row, because every occurrence assigns the
    // row.
    indice.creditos_actuales.insertar(id).first = fila;
    // An id joins the cancelled set if any of its current records has the cancelled state.
    if (actual.entero(fila, C::id_estado_credito) == estado::cancelado) indice.ids_cancelados_actuales.insert(id);
  }
  return indice;
}

// Commas are dropped before validation, so "1,234.50" reads as 1234.50. The result is the
// significant digits, then "E", then the power of ten. Example: "1,234.50" has digits 123450 and
// exponent -2; after trailing zeros are stripped it gives "12345E-1".
std::optional<std::string> decimal_exacto(std::string_view texto) {
  std::string t;
  for (char c : texto)
    if (c != ',') t.push_back(c);
  if (!leer_decimal(t)) return std::nullopt;
  // Collect sign, digits and exponent exactly, without passing through a double.
  size_t i = 0;
  bool negativo = false;
  // Only one leading sign is read, and a minus marks the result negative.
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negativo = t[i++] == '-';
  std::string digitos;
  long long exponente = 0;
  bool en_decimales = false;
  // Every digit before an 'e' or 'E' is collected. After the '.', each digit lowers the exponent
  // by one, so "1.5" gives digits 15 with exponent -1.
  for (; i < t.size() && t[i] != 'e' && t[i] != 'E'; ++i) {
    if (t[i] == '.') en_decimales = true;
    else if (t[i] >= '0' && t[i] <= '9') {
      digitos.push_back(t[i]);
      if (en_decimales) --exponente;
    }
  }
  if (i < t.size()) {
    ++i;
    bool exp_negativo = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) exp_negativo = t[i++] == '-';
    long long e = 0;
    for (; i < t.size(); ++i)
      if (t[i] >= '0' && t[i] <= '9' && e < 1000000000LL) e = e * 10 + (t[i] - '0');
    exponente += exp_negativo ? -e : e;
  }
  const size_t primero = digitos.find_first_not_of('0');
  // A value made only of zeros becomes "0" whatever its sign or scale, so "-0.00" equals "0".
  if (primero == std::string::npos) return std::string("0");
  digitos.erase(0, primero);
  // The digits are not empty here because a non-zero digit exists. Trailing zeros move into the
  // exponent: "1500" gives "15E2", the same as "1.5e3".
  while (digitos.back() == '0') {
    digitos.pop_back();
    ++exponente;
  }
  return (negativo ? "-" : "") + digitos + "E" + std::to_string(exponente);
}

ValorComparable valor_comparable_periodo(const IndicePeriodoAnterior& indice, ColCredito campo,
                                         std::string_view valor) {
  const std::string texto(limpiar_texto(valor));
  // A flagged field whose text is not a valid decimal falls back to text with numerico false.
  // Because equality also compares numerico, such a value never equals a parsed number.
  if (indice.campo_numerico[static_cast<size_t>(campo)])
    if (auto d = decimal_exacto(texto)) return ValorComparable{true, *d};
  return ValorComparable{false, texto};
}

std::string describir_valores_contractuales(std::string_view etiqueta, const VistaCredito& vista, size_t fila,
                                            const std::vector<ColCredito>& columnas) {
  // Example: label "Actual", column id_moneda holding 1 and column tasa empty gives "Actual:
  // id_moneda=1; tasa=\"\"".
  std::string r(etiqueta);
  r += ": ";
  for (size_t i = 0; i < columnas.size(); ++i) {
    if (i) r += "; ";
    const std::string_view v = limpiar_texto(vista.texto(fila, columnas[i]));
    r += nombre_columna(columnas[i]);
    r += '=';
    if (v.empty()) r += "\"\"";
    else r += v;
  }
  return r;
}

void regla_credito_anterior_no_cancelado(const EntornoReglas& e, const FilaCredito& f, const OrigenCredito& origen,
                                         SalidaCredito& s) {
  const IndicePeriodoAnterior& p = e.periodo;
  // Only a credit new in this period (an empty identifier counts as new) is checked.
  if (!p.anterior || origen.creditos_origen.empty() || p.fila_en_anterior(f.cid)) return;
  std::vector<std::string_view> faltantes;
  for (const std::string_view id : origen.creditos_origen)
    if (!p.ids_cancelados_actuales.contains(id)) faltantes.push_back(id);
  if (faltantes.empty()) return;
  // Sorting and removing duplicates gives a stable listing. Example: origins B, A, B, none
  // cancelled now, report "A, B".
  std::sort(faltantes.begin(), faltantes.end());
  faltantes.erase(std::unique(faltantes.begin(), faltantes.end()), faltantes.end());
  s.agregar(CREDITO_ANTERIOR_NO_CANCELADO, {.valor = _juntar(faltantes, [](std::string_view v) { return v; })});
}

void regla_renegociado_id_reutilizado(const EntornoReglas& e, const FilaCredito& f, const OrigenCredito& origen,
                                      SalidaCredito& s) {
  // Only a restructuring, novation or refinancing can reuse an identifier.
  if (f.situ != situacion::reestructurado && !origen.novacion && !origen.refinanciado) return;
  const IndicePeriodoAnterior& p = e.periodo;
  const std::optional<size_t> fila = p.fila_en_anterior(f.cid);
  if (!fila) return;
  // The row was found in the previous index, so the previous table exists and can be dereferenced
  // here.
  const Codigo situ_anterior = p.anterior->entero(*fila, C::id_situacion_credito);
  const std::string_view observacion_anterior = p.anterior->texto(*fila, C::observaciones);
  // Reuse is accepted only when the previous record already carried the same renegotiation. That
  // means restructured then as well, or its previous observations already carrying the matching
  // novation or refinancing mark.
  if ((f.situ == situacion::reestructurado && situ_anterior != situacion::reestructurado) ||
      (origen.novacion && !marca_novacion(observacion_anterior)) ||
      (origen.refinanciado && !marca_refinanciado(observacion_anterior)))
    s.agregar(RENEGOCIADO_ID_REUTILIZADO, {.valor = std::string(f.cid)});
}

// Only a cancelled credit with a previous record is checked. The comparison uses the last previous
// record of its identifier.
void regla_cancelado_datos_contractuales(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s) {
  if (f.estado != estado::cancelado) return;
  const IndicePeriodoAnterior& p = e.periodo;
  const std::optional<size_t> fila = p.fila_en_anterior(f.cid);
  if (!fila) return;
  const VistaCredito& previa = *p.anterior;
  std::vector<ColCredito> cambiados;
  for (const ColCredito c : CAMPOS_CONSERVADOS_CANCELACION) {
    const std::string_view actual = f.texto(c), anterior = previa.texto(*fila, c);
    // The same text always denotes the same value; only differing texts need reading.
    if (limpiar_texto(actual) == limpiar_texto(anterior)) continue;
    // Texts that differ are compared as values. Example: tasa "12.0" against "12" in a numeric
    // field gives equal decimals, so nothing is reported.
    if (valor_comparable_periodo(p, c, actual) != valor_comparable_periodo(p, c, anterior)) cambiados.push_back(c);
  }
  if (cambiados.empty()) return;
  // All changed columns go into one finding. campo names them, valor holds the current values and
  // esperado holds the previous ones.
  s.agregar(CANCELADO_DATOS_CONTRACTUALES,
            {.campo = _juntar(cambiados, nombre_columna),
             .valor = describir_valores_contractuales("Actual", e.credito, f.fila, cambiados),
             .esperado = describir_valores_contractuales("Mes anterior", previa, *fila, cambiados)});
}

void pasada_periodo_anterior(const EntornoReglas& e, Hallazgos& h) {
  const IndicePeriodoAnterior& p = e.periodo;
  if (!p.anterior) return;
  const VistaCredito& previa = *p.anterior;
  const VistaCredito& actual = e.credito;
  // Previous identifiers are visited in order of first appearance, each with the row of its last
  // record.
  for (const auto& [id, fila] : p.creditos_anteriores) {
    comprobar_cada(fila);
    // The finding's Registro is the previous identifier, and every finding goes to the credit
    // list.
    auto agregar = [&h, id = id](const Regla& regla, Textos textos) {
      h.agregar(Lista::credito, "ICC_Credito", id, regla, std::move(textos));
    };
    const Codigo estado_anterior = previa.entero(fila, C::id_estado_credito);
    const Codigo situ_anterior = previa.entero(fila, C::id_situacion_credito);
    const std::optional<size_t> fila_actual = p.fila_en_actual(id);
    // An absent current record gives default codes, so the state and situation checks below cannot
    // match their named codes for it.
    const Codigo estado = fila_actual ? actual.entero(*fila_actual, C::id_estado_credito) : Codigo();
    const Codigo situ = fila_actual ? actual.entero(*fila_actual, C::id_situacion_credito) : Codigo();

    // A credit that was already cancelled must not come back.
    if (estado_anterior == estado::cancelado && fila_actual)
      agregar(CANCELADO_PERIODO_ANTERIOR, {.valor = std::string(id)});
    // A credit that was active before must appear again, either continuing or cancelled.
    if (es_cartera_activa(estado_anterior) && !fila_actual) agregar(CREDITO_NO_REPORTADO, {.valor = std::string(id)});

    // Written off and removed from the balance sheet now.
    if (fila_actual && situ == situacion::saneado && es_desincorporado(estado)) {
      const std::string_view modalidad = limpiar_texto(actual.texto(*fila_actual, C::id_modalidad_credito));
      const std::string_view modalidad_anterior = limpiar_texto(previa.texto(fila, C::id_modalidad_credito));
      if (modalidad != modalidad_anterior)
        agregar(SANEADO_MODALIDAD, {.valor = e.descrito("id_modalidad_credito", modalidad),
                                    .esperado = e.descrito("id_modalidad_credito", modalidad_anterior)});
      // Only a credit that became written off in this period must date the change within the
      // cut-off month. A fecha_estado that does not parse is not reported here.
      if (situ_anterior != situacion::saneado) {
        const std::string_view texto = actual.texto(*fila_actual, C::fecha_estado);
        const std::optional<Fecha> fecha = leer_fecha_yyyymmdd(texto);
        if (fecha && !_mismo_mes(*fecha, e.entradas.fecha_corte))
          agregar(SANEADO_FECHA_DESINCORPORACION,
                  {.valor = std::string(texto), .esperado = "Fecha dentro de " + e.corte.substr(0, 6)});
      }
    }

    // Written off with an amount in the previous period: reported until the end of its control period.
    if (situ_anterior == situacion::saneado && es_desincorporado(estado_anterior) &&
        previa.decimal(fila, C::mto_saneado) > 0) {
      const std::optional<Fecha> fin = _fin_control(leer_fecha_yyyymmdd(previa.texto(fila, C::fecha_estado)));
      // The comparison is strict. Example: fecha_estado 20200315 gives an end of 20250315; a
      // cut-off of 20250228 still requires the report, while a cut-off of 20250315 or later does
      // not.
      const bool debe_reportarse = !fin || e.entradas.fecha_corte < *fin;
      if (debe_reportarse && !fila_actual) {
        agregar(SANEADO_CONTINUIDAD, {.valor = std::string(id)});
      } else if (fila_actual && estado != estado::cancelado && situ != situacion::saneado) {
        agregar(SANEADO_CAMBIO_INVALIDO,
                {.valor = "situación=" + e.descrito("id_situacion_credito", situ) +
                          "; estado=" + e.descrito("id_estado_credito", estado),
                 .esperado = "situación=" + e.descrito("id_situacion_credito", Codigo(situacion::saneado)) +
                             " o estado=" + e.descrito("id_estado_credito", Codigo(estado::cancelado))});
      }
    }
  }
}

}  // namespace zema
