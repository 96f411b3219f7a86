/*
 * Compares, concept by concept, portfolio amounts from the ICC_Credito and ICC_Obligacion tables
 * with ledger amounts from ISC_Saldos in currency 0. The result is a 14-row table plus a finding
 * for each nonzero rounded difference. cuadre_saldos_icc_isc drives the work: _montos_credito
 * fills concepts 1-7, _montos_obligacion fills 8-14, and _mayor_consolidado with sumar_isc gives
 * the ledger side. CONCEPTOS ties each concept to its situations or obligation prefixes, its
 * summed fields and its ledger prefixes. The two crear_ functions load the files with their
 * specifications and skip every load when the rule is excluded.
 */
#include "accounting/cuadre_icc_isc.h"

#include <algorithm>
#include <array>
#include <map>
#include <span>

#include <fmt/format.h>

#include "accounting/montos.h"
#include "coverage/reglas_isc.h"
#include "intake/archivos.h"
#include "reference/codigos.h"
#include "intake/carga.h"
#include "nucleo/conversiones.h"
#include "reference/configuracion.h"
#include "reference/estructura.h"

namespace zema {

namespace {

using Lista = std::span<const std::string_view>;

// Account prefixes and fields of the concepts.
constexpr std::array<std::string_view, 1> VIGENTES = {"1401"};
// These arrays live at namespace scope with static storage, so the spans in CONCEPTOS that point
// at them stay valid.
constexpr std::array<std::string_view, 1> PRORROGADOS = {"1402"};
constexpr std::array<std::string_view, 1> REESTRUCTURADOS = {"1403"};
constexpr std::array<std::string_view, 1> VENCIDOS = {"1404"};
constexpr std::array<std::string_view, 1> COBRO_JUDICIAL = {"1405"};
constexpr std::array<std::string_view, 1> INTERESES_POR_COBRAR = {"1406"};
constexpr std::array<std::string_view, 1> PROVISIONES = {"1408"};
constexpr std::array<std::string_view, 1> OBLIGACIONES_FINANCIERAS = {"21"};
constexpr std::array<std::string_view, 2> OBLIGACIONES_FINANCIERAS_CONTABLES = {"2101", "2102"};
constexpr std::array<std::string_view, 2> DEUDA_SUBORDINADA = {"2801", "2803"};
constexpr std::array<std::string_view, 1> CARGOS_POR_PAGAR = {"2103"};
// Term split of the ledger side. Concepts 9/10 and 13/14 select ledger accounts with these lists,
// while their portfolio side selects rows by the institution lists below and splits the term by
// fields.
constexpr std::array<std::string_view, 5> PREFIJOS_LOCAL_HASTA_ANIO = {"220101", "220103", "220105", "220108",
                                                                       "220199"};
constexpr std::array<std::string_view, 5> PREFIJOS_LOCAL_MAYOR_ANIO = {"220201", "220203", "220205", "220208",
                                                                       "220299"};
constexpr std::array<std::string_view, 4> PREFIJOS_EXTERIOR_HASTA_ANIO = {"220102", "220104", "220106", "220107"};
constexpr std::array<std::string_view, 4> PREFIJOS_EXTERIOR_MAYOR_ANIO = {"220202", "220204", "220206", "220207"};
// Portfolio filter for concepts 9 and 10: the union of both local term lists, so the same rows
// feed both concepts through different fields.
constexpr std::array<std::string_view, 10> PREFIJOS_INSTITUCIONES_LOCALES = {
    "220101", "220103", "220105", "220108", "220199", "220201", "220203", "220205", "220208", "220299"};
constexpr std::array<std::string_view, 8> PREFIJOS_INSTITUCIONES_EXTERIOR = {
    "220102", "220104", "220106", "220107", "220202", "220204", "220206", "220207"};

constexpr std::array<std::string_view, 1> CAMPO_SALDO = {"saldo"};
constexpr std::array<std::string_view, 3> CAMPOS_INTERESES_CREDITO = {"interes_corriente", "interes_vencidos",
                                                                      "comision_acumulada_por_cobrar"};
constexpr std::array<std::string_view, 1> CAMPO_PROVISION = {"provision"};
constexpr std::array<std::string_view, 2> CAMPOS_INTERESES_OBLIGACION = {"interes_corriente", "interes_vencidos"};
// Principal due after 360 days, the single field of concepts 10 and 14.
constexpr std::array<std::string_view, 1> CAMPO_MAS_360 = {"mto_por_vencer_mas_360"};
// Principal due within one year.
constexpr std::array<std::string_view, 13> CAMPOS_PRINCIPAL_HASTA_ANIO = {
    "mto_principal_vencido", "mto_por_vencer_030", "mto_por_vencer_060", "mto_por_vencer_090", "mto_por_vencer_120",
    "mto_por_vencer_150",    "mto_por_vencer_180", "mto_por_vencer_210", "mto_por_vencer_240", "mto_por_vencer_270",
    "mto_por_vencer_300",    "mto_por_vencer_330", "mto_por_vencer_360"};

// Credit situations: one per concept 1-5, every one still in the portfolio for 6 and 7.
constexpr std::array<int64_t, 1> SOLO_VIGENTE = {situacion::vigente}, SOLO_PRORROGADO = {situacion::prorrogado},
                                 SOLO_REESTRUCTURADO = {situacion::reestructurado}, SOLO_VENCIDO = {situacion::vencido},
                                 SOLO_COBRO_JUDICIAL = {situacion::cobro_judicial};

// One concept: the portfolio side from the credits (by situation) or from the
// obligations (by account prefix), the fields added, and the ledger prefixes.
struct ConceptoCuadre {
  // Shown in the first column and used as the key of the finding. The concept at position k has
  // number k+1.
  int numero;
  std::string_view concepto;
  std::span<const int64_t> situaciones;  // credits: the situations counted; empty for obligations
  Lista prefijos_cartera;                // obligations: the accounts counted
  Lista campos;
  Lista prefijos_contables;
};

// Order is relied on: positions 0-6 are the credit concepts read by _montos_credito, and positions
// from 7 on are the obligation concepts read by _montos_obligacion. The amount arrays are sized 14
// to match.
constexpr std::array<ConceptoCuadre, 14> CONCEPTOS = {{
    {1, "CREDITOS VIGENTES", SOLO_VIGENTE, {}, CAMPO_SALDO, VIGENTES},
    {2, "CREDITOS PRORROGADOS", SOLO_PRORROGADO, {}, CAMPO_SALDO, PRORROGADOS},
    {3, "CREDITOS REESTRUCTURADOS", SOLO_REESTRUCTURADO, {}, CAMPO_SALDO, REESTRUCTURADOS},
    {4, "CREDITOS VENCIDOS", SOLO_VENCIDO, {}, CAMPO_SALDO, VENCIDOS},
    {5, "CREDITOS EN COBRO JUDICIAL", SOLO_COBRO_JUDICIAL, {}, CAMPO_SALDO, COBRO_JUDICIAL},
    {6, "INTERESES Y COMISIONES POR COBRAR", situacion::EN_CARTERA, {}, CAMPOS_INTERESES_CREDITO,
     INTERESES_POR_COBRAR},
    {7, "PROVISIONES PARA INCOBRABILIDAD", situacion::EN_CARTERA, {}, CAMPO_PROVISION, PROVISIONES},
    {8, "SALDO PRINCIPAL DE OBLIGACIONES FINANCIERAS", {}, OBLIGACIONES_FINANCIERAS, CAMPO_SALDO,
     OBLIGACIONES_FINANCIERAS_CONTABLES},
    {9, "SALDO PRINCIPAL DE OBLIGACIONES CON INST. FINANCIERAS A PLAZO HASTA UN AÑO", {},
     PREFIJOS_INSTITUCIONES_LOCALES, CAMPOS_PRINCIPAL_HASTA_ANIO, PREFIJOS_LOCAL_HASTA_ANIO},
    {10, "SALDO PRINCIPAL DE OBLIGACIONES CON INST. FINANCIERAS A PLAZO MAYOR A UN AÑO", {},
     PREFIJOS_INSTITUCIONES_LOCALES, CAMPO_MAS_360, PREFIJOS_LOCAL_MAYOR_ANIO},
    {11, "DEUDAS SUBORDINADAS Y OBLIGACIONES CONVERTIBLES EN ACCIONES", {}, DEUDA_SUBORDINADA, CAMPO_SALDO,
     DEUDA_SUBORDINADA},
    {12, "CARGOS POR PAGAR SOBRE OBLIGACIONES FINANCIERAS", {}, OBLIGACIONES_FINANCIERAS,
     CAMPOS_INTERESES_OBLIGACION, CARGOS_POR_PAGAR},
    {13, "SALDO PRINCIPAL DE OBLIGACIONES CON INST. DEL EXTERIOR A PLAZO HASTA UN AÑO", {},
     PREFIJOS_INSTITUCIONES_EXTERIOR, CAMPOS_PRINCIPAL_HASTA_ANIO, PREFIJOS_EXTERIOR_HASTA_ANIO},
    {14, "SALDO PRINCIPAL DE OBLIGACIONES CON INST. DEL EXTERIOR A PLAZO MÁS DE UN AÑO", {},
     PREFIJOS_INSTITUCIONES_EXTERIOR, CAMPO_MAS_360, PREFIJOS_EXTERIOR_MAYOR_ANIO},
}};

bool _empieza_con_alguno(std::string_view texto, Lista prefijos) {
  for (const std::string_view p : prefijos)
    if (texto.starts_with(p)) return true;
  return false;
}

// A table read by column name, every cell through limpiar_texto; a missing column reads empty.
class Lector {
public:
  // Lector holds a reference, so it must not outlive the table.
  explicit Lector(const Tabla& tabla) : tabla_(tabla) {}
  size_t filas() const { return tabla_.num_filas(); }
  int columna(std::string_view nombre) const { return tabla_.indice_columna(nombre); }
  std::string_view texto(size_t fila, int columna) const {
    // A missing column, with a negative index, reads as empty text, which then yields no number.
    return columna < 0 ? std::string_view() : limpiar_texto(tabla_.celda(fila, static_cast<size_t>(columna)));
  }
  std::optional<double> numero(size_t fila, int columna) const { return leer_numero_saldo(texto(fila, columna)); }
  // The integer is taken from the parsed number, so a code written as "1.0" can still read as 1.
  std::optional<int64_t> entero(size_t fila, int columna) const { return entero_de_numero(numero(fila, columna)); }

private:
  const Tabla& tabla_;
};

// Sum of the concept's fields on one row, or absent when one is missing.
std::optional<double> _suma_campos(const Lector& t, size_t fila, const std::vector<int>& columnas) {
  // One unreadable field, or a missing column, makes the whole row absent rather than contributing
  // zero.
  double suma = 0.0;
  for (int c : columnas) {
    const auto v = t.numero(fila, c);
    if (!v) return std::nullopt;
    suma += *v;
  }
  return suma;
}

// Column indexes are looked up once per concept. A missing column gives a negative index, which
// makes every counted row of that concept absent.
std::vector<int> _columnas(const Lector& t, Lista campos) {
  std::vector<int> r;
  for (const std::string_view campo : campos) r.push_back(t.columna(campo));
  return r;
}

// Portfolio amounts of the credit concepts (1-7), each absent when a counted row cannot be converted.
void _montos_credito(const Tabla& credito, std::array<std::optional<double>, 14>& montos) {
  const Lector t(credito);
  const int c_situacion = t.columna("id_situacion_credito");
  const int c_moneda = t.columna("id_moneda");
  const int c_tipo_cambio = t.columna("tipo_cambio_oficial");
  // For each credit concept this keeps its column indexes and whether every counted row so far
  // could be converted.
  std::array<std::vector<int>, 7> columnas;
  std::array<bool, 7> disponible;
  for (size_t k = 0; k < 7; ++k) {
    columnas[k] = _columnas(t, CONCEPTOS[k].campos);
    // Each amount starts at 0, so a concept with no matching rows reports 0 rather than absent.
    montos[k] = 0.0;
    disponible[k] = true;
  }
  for (size_t fila = 0; fila < t.filas(); ++fila) {
    const auto situacion = t.entero(fila, c_situacion);
    // Rows outside the portfolio, or with an unreadable situation, are skipped entirely and never
    // spoil a concept.
    if (!es_situacion_en_cartera(situacion)) continue;
    // Córdobas as reported; córdobas with maintenance of value and dollars at the row's own rate.
    const auto moneda = t.entero(fila, c_moneda);
    std::optional<double> factor;
    // The factor stays unset for an unknown currency or a missing or non-positive rate. That makes
    // every concept the row counts for unconvertible.
    if (moneda == moneda::cordoba) {
      factor = 1.0;
    } else if (es_moneda_con_tipo_cambio(moneda)) {
      const auto tipo_cambio = t.numero(fila, c_tipo_cambio);
      if (tipo_cambio && *tipo_cambio > 0) factor = *tipo_cambio;
    }
    for (size_t k = 0; k < 7; ++k) {
      if (!disponible[k]) continue;
      const auto& situaciones = CONCEPTOS[k].situaciones;
      // Concepts 1-5 match a single situation, while 6 and 7 match every in-portfolio situation.
      // So one row feeds its situation's concept as well as 6 and 7.
      if (std::find(situaciones.begin(), situaciones.end(), *situacion) == situaciones.end()) continue;
      const std::optional<double> monto = _suma_campos(t, fila, columnas[k]);
      // One unconvertible row spoils the concept: it is marked unavailable, skipped on later rows
      // and reset to absent after the loop. For example, a vigente dollar row without a rate makes
      // concepts 1, 6 and 7 absent.
      if (monto && factor) *montos[k] += *monto * *factor;
      else disponible[k] = false;
    }
  }
  for (size_t k = 0; k < 7; ++k)
    if (!disponible[k]) montos[k].reset();
}

// Portfolio amounts of the obligation concepts (8-14), converted with the run's rate.
void _montos_obligacion(const Tabla* obligacion, double tipo_cambio, std::array<std::optional<double>, 14>& montos) {
  // Without an obligations table, or with an empty one, concepts 8-14 keep the caller's initial
  // absent value.
  if (!obligacion || obligacion->vacia()) return;
  const Lector t(*obligacion);
  const int c_cuenta = t.columna("cta_contable");
  const int c_moneda = t.columna("id_moneda");
  for (size_t k = 7; k < CONCEPTOS.size(); ++k) {
    const ConceptoCuadre& concepto = CONCEPTOS[k];
    const std::vector<int> columnas = _columnas(t, concepto.campos);
    // The total becomes absent at the first unconvertible row, and the loop condition then stops
    // the scan for that concept.
    std::optional<double> total = 0.0;
    for (size_t fila = 0; fila < t.filas() && total; ++fila) {
      // Only rows whose account starts with one of the concept's portfolio prefixes count.
      // Concepts 8 and 12 both take every account under "21".
      if (!_empieza_con_alguno(t.texto(fila, c_cuenta), concepto.prefijos_cartera)) continue;
      std::optional<double> monto = _suma_campos(t, fila, columnas);
      const auto moneda = t.entero(fila, c_moneda);
      // Foreign-currency rows use the run's single cut-off rate, not a rate from the row, and a
      // non-positive rate makes them absent. Córdoba rows are taken as reported, while any other
      // or unreadable currency makes the row absent.
      if (monto && es_moneda_con_tipo_cambio(moneda)) {
        monto = tipo_cambio > 0 ? std::optional<double>(*monto * tipo_cambio) : std::nullopt;
      } else if (moneda != moneda::cordoba) {
        monto.reset();
      }
      if (monto) *total += *monto;
      else total.reset();
    }
    montos[k] = total;
  }
}

// Consolidated ledger: the currency-0 balances of each account, every row added.
std::map<std::string, double, std::less<>> _mayor_consolidado(const Tabla& isc) {
  const Lector t(isc);
  const int c_cuenta = t.columna("cta_contable");
  const int c_moneda = t.columna("id_moneda");
  const int c_saldo = t.columna("saldo");
  std::map<std::string, double, std::less<>> mayor;
  for (size_t fila = 0; fila < t.filas(); ++fila) {
    const std::string_view cuenta = t.texto(fila, c_cuenta);
    const auto moneda = t.entero(fila, c_moneda);
    const auto saldo = t.numero(fila, c_saldo);
    // Only rows in the integrating currency (0) with a non-empty account and a readable balance
    // are kept. Repeated rows of the same account are added together.
    if (!cuenta.empty() && moneda == moneda::integradora && saldo) mayor[std::string(cuenta)] += *saldo;
  }
  return mayor;
}

// Ledger amount of the prefixes: the deepest reported account of each branch, so a
// parent reported with its children counts once. In code order an account's
// descendants follow it directly, so it is terminal when the next code does not extend it.
double sumar_isc(const std::map<std::string, double, std::less<>>& mayor, Lista prefijos) {
  double suma = 0.0;
  // Example: 1401=100, 140101=60 and 140102=40 give 100. 1401 is skipped because 140101 extends
  // it, and both children are added.
  for (auto it = mayor.begin(); it != mayor.end(); ++it) {
    if (!_empieza_con_alguno(it->first, prefijos)) continue;
    const auto siguiente = std::next(it);
    // This relies on the map's ascending order: when an account has reported descendants, the key
    // right after it is one of them.
    if (siguiente != mayor.end() && siguiente->first.starts_with(it->first)) continue;
    suma += it->second;
  }
  return suma;
}

// Shared by the rule and by each finding's detail, where it follows the concept name.
constexpr std::string_view DESCRIPCION_CUADRE =
    "Los saldos regulatorios calculados con ICC_Credito e ICC_Obligacion deben coincidir por concepto con "
    "ISC_Saldos en moneda integradora (0).";

// Coverage: needs the current credits; without the obligations, concepts 8 to 14
// cannot be computed and the comparison is partial; evaluated over its concepts.
constexpr Regla CUADRE{
    .codigo = REGLA_CUADRE_ICC_ISC,
    .campo = "saldo",
    .necesita = {Requisito::credito, false, "Se requiere ICC_Credito actual para ejecutar el cuadre."},
    .tambien = {Requisito::obligacion, true,
                "Se evaluaron los conceptos de cartera; falta ICC_Obligacion para los conceptos 8 a 14."},
    .motivo_evaluada = "Se ejecutaron los 14 conceptos del comparativo.",
    .archivo_catalogo = ARCHIVO_CUADRE_ICC_ISC,
    .descripcion = DESCRIPCION_CUADRE,
    .criterio = "Comparativo de 14 conceptos entre ICC_Credito, ICC_Obligacion e ISC_Saldos moneda 0. Cartera y "
                "obligaciones ICC se convierten a córdobas; ISC moneda 0 se toma directamente sin conversión. En "
                "obligaciones con instituciones financieras, hasta un año suma principal vencido y tramos por vencer "
                "hasta 360 días; mayor a un año usa mto_por_vencer_mas_360. Diferencia = Datos Cartera - Datos "
                "Contables"};

// An absent set means nothing is excluded; otherwise the codes are normalised through
// codigos_limpios.
std::set<std::string> _limpiar_codigos(const std::optional<std::set<std::string>>& codigos) {
  return codigos ? codigos_limpios(*codigos) : std::set<std::string>{};
}

// The comparison when it is disabled: its columns and nothing else.
ResultadoCuadre _sin_cuadre() {
  // The table keeps only its columns: no rows and no findings.
  ResultadoCuadre r;
  r.tabla.columnas = COLUMNAS_CUADRE_ICC_ISC;
  return r;
}

Tabla _cargar(const std::string& ruta, const MapaEspecificaciones& especificaciones, const std::string& clave,
              const std::string& etiqueta) {
  // A missing or empty specification loads the table with no column list and a null specification.
  const auto it = especificaciones.find(clave);
  const EspecificacionesArchivo* espec = it == especificaciones.end() || it->second.empty() ? nullptr : &it->second;
  std::vector<std::string> columnas;
  if (espec)
    for (const auto& e : *espec) columnas.push_back(e.nombre);
  // Only the table is moved out of the load result; anything else the result carries is dropped.
  return std::move(cargar_tabla(ruta, columnas, etiqueta, &ALIAS_CAMPOS, false, espec).tabla);
}

}  // namespace

const Regla& regla_cuadre() { return CUADRE; }

// Stores a pointer to the static rule, which stays valid for the whole process.
void declarar_regla_cuadre(ReglasDeclaradas& reglas) { reglas.push_back(&CUADRE); }

ResultadoCuadre cuadre_saldos_icc_isc(const Tabla& credito, const Tabla* obligacion, const Tabla& isc_actual,
                                      double tipo_cambio_oficial_corte,
                                      const std::set<std::string>& validaciones_excluidas) {
  ResultadoCuadre r;
  r.tabla.columnas = COLUMNAS_CUADRE_ICC_ISC;
  // Exclusion is checked first, so an excluded rule gives the bare columns with no rows.
  if (validacion_esta_excluida(REGLA_CUADRE_ICC_ISC, validaciones_excluidas)) return r;

  // All 14 amounts start absent; the two helpers fill the concepts they can compute.
  std::array<std::optional<double>, 14> cartera;
  _montos_credito(credito, cartera);
  _montos_obligacion(obligacion, tipo_cambio_oficial_corte, cartera);
  const auto mayor = _mayor_consolidado(isc_actual);

  for (size_t k = 0; k < CONCEPTOS.size(); ++k) {
    const ConceptoCuadre& concepto = CONCEPTOS[k];
    // The ledger side is always computed and shown, even when the portfolio amount is absent.
    const double contable = sumar_isc(mayor, concepto.prefijos_contables);
    // The columns are number, concept, portfolio, ledger and difference. The portfolio and
    // difference cells stay Vacio when no portfolio amount exists.
    std::vector<Valor> fila = {int64_t{concepto.numero}, std::string(concepto.concepto), Vacio{}, contable, Vacio{}};
    if (cartera[k]) {
      // The difference is rounded to cents before the zero test, so floating-point residue such as
      // 1e-9 does not raise a finding.
      const double diferencia = redondear_centavos(*cartera[k] - contable);
      fila[2] = *cartera[k];
      fila[4] = diferencia;
      // Only a nonzero rounded difference raises a finding. An absent portfolio amount never
      // raises one.
      if (diferencia != 0.0)
        r.inconsistencias.push_back(hallazgo(ARCHIVO_CUADRE_ICC_ISC, std::to_string(concepto.numero), CUADRE,
                                             {.valor = formato_monto(*cartera[k]),
                                              .esperado = formato_monto(contable),
                                              .detalle = fmt::format("{}: {}", concepto.concepto, DESCRIPCION_CUADRE)}));
    }
    r.tabla.filas.push_back(std::move(fila));
  }
  return r;
}

ResultadoCuadre crear_cuadre_saldos_icc_isc(const std::string& ruta_credito,
                                            const std::optional<std::string>& ruta_obligacion,
                                            const std::string& ruta_isc_actual, double tipo_cambio_oficial_corte,
                                            const std::optional<std::set<std::string>>& validaciones_excluidas) {
  // Exclusion is checked before any file is read, so an excluded rule loads nothing.
  const std::set<std::string> excluidas = _limpiar_codigos(validaciones_excluidas);
  if (validacion_esta_excluida(REGLA_CUADRE_ICC_ISC, excluidas)) return _sin_cuadre();
  const MapaEspecificaciones especificaciones = cargar_especificaciones_archivos();
  const Tabla credito = _cargar(ruta_credito, especificaciones, "icc_credito", "ICC_Credito");
  std::optional<Tabla> obligacion;
  // An absent or empty path means there is no obligations table, and concepts 8-14 stay absent.
  if (ruta_obligacion && !ruta_obligacion->empty())
    obligacion = _cargar(*ruta_obligacion, especificaciones, "icc_obligacion", "ICC_Obligacion");
  const Tabla isc = _cargar(ruta_isc_actual, especificaciones, std::string(CLAVE_ISC_SALDOS), "ISC_Saldos");
  return cuadre_saldos_icc_isc(credito, obligacion ? &*obligacion : nullptr, isc, tipo_cambio_oficial_corte,
                               excluidas);
}

ResultadoCuadre crear_cuadre_desde_tablas(const Tabla& credito, const Tabla* obligacion,
                                          const std::string& ruta_isc_actual, double tipo_cambio_oficial_corte,
                                          const std::optional<std::set<std::string>>& validaciones_excluidas) {
  const std::set<std::string> excluidas = _limpiar_codigos(validaciones_excluidas);
  if (validacion_esta_excluida(REGLA_CUADRE_ICC_ISC, excluidas)) return _sin_cuadre();
  // Only ISC_Saldos is read from disk here; the credit and obligation tables come from the caller
  // already loaded.
  const Tabla isc =
      _cargar(ruta_isc_actual, cargar_especificaciones_archivos(), std::string(CLAVE_ISC_SALDOS), "ISC_Saldos");
  return cuadre_saldos_icc_isc(credito, obligacion, isc, tipo_cambio_oficial_corte, excluidas);
}

}  // namespace zema
