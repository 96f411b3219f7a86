/*
 * Computes the classification and provision checks of ICC_Credito and the rows of two report
 * sheets. calcular_base_clasificacion links credits to persons through the credit-person table,
 * gives each related credit a base classification, and stores, for each distinct person set, a
 * contagion classification with its source credits in a BaseClasificacion.
 * paso_clasificacion_provision then derives the expected, minimum and provision classifications of
 * one credit row from that base through _calcular, and records findings on classification,
 * provision and interest for D/E. construir_tablas_clasificacion repeats the same calculation for
 * every row into shared DatosHojas, from which two deferred tables fill their cells on demand.
 * Both later steps read the base through EntornoReglas, so it must be built first.
 */
#include "rules/clasificacion_provision.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

#include <fmt/format.h>

#include "nucleo/control.h"
#include "nucleo/conversiones.h"
#include "nucleo/hilos.h"
#include "rules/entorno.h"
#include "rules/tabla_hash.h"

namespace zema {

namespace {

using C = ColCredito;

constexpr Regla CLASIFICACION_DIAS = propia({
    "CLASIFICACION_DIAS", "id_clasificacion_credito", "",
    "La clasificación reportada es menor al riesgo mínimo determinado por días de mora principal y contagio."}, "ICC_Credito",
    "La clasificación debe cubrir el riesgo mínimo por mora y contagio.",
    "Clas Esperada se calcula por días de mora principal y agrupación; la clasificación reportada "
    "debe cubrir al menos ese riesgo y el contagio. Para saneados se espera E según la sección "
    "8.5(k)");

// Minimum provision: every code shares the field and the detail.
constexpr std::string_view DETALLE_PROVISION = "Provisión inferior al mínimo requerido por clasificación y grupo";
constexpr Regla PROVISION_MINIMA = propia({"PROVISION_MINIMA", "provision", "", DETALLE_PROVISION}, "ICC_Credito",
    "La provisión debe alcanzar el mínimo calculado.");

// The provision classifications of the code table, in its column order.
constexpr std::array<int64_t, 8> COLUMNAS_PROVISION = {clasificacion::a,  clasificacion::b,  clasificacion::c,
                                                       clasificacion::d,  clasificacion::d1, clasificacion::d2,
                                                       clasificacion::d3, clasificacion::e};

// Minimum-provision rule of groups 1-3 (microcrédito, personal, hipotecario) by provision classification; an empty
// code means the pair has no rule of its own and reports PROVISION_MINIMA.
constexpr Regla PROVISION_POR_GRUPO[3][8] = {
    {{"01.001.120", "provision", "", DETALLE_PROVISION},
     {"01.001.121", "provision", "", DETALLE_PROVISION},
     {"01.001.122", "provision", "", DETALLE_PROVISION},
     {"01.001.123", "provision", "", DETALLE_PROVISION},
     {"01.001.124", "provision", "", DETALLE_PROVISION},
     {"01.001.125", "provision", "", DETALLE_PROVISION},
     {"01.001.126", "provision", "", DETALLE_PROVISION},
     {"01.001.127", "provision", "", DETALLE_PROVISION}},
    {{"01.001.128", "provision", "", DETALLE_PROVISION},
     {"01.001.129", "provision", "", DETALLE_PROVISION},
     {"01.001.130", "provision", "", DETALLE_PROVISION},
     {"01.001.131", "provision", "", DETALLE_PROVISION},
     {"01.001.132", "provision", "", DETALLE_PROVISION},
     {"01.001.133", "provision", "", DETALLE_PROVISION},
     {"01.001.134", "provision", "", DETALLE_PROVISION},
     {"01.001.135", "provision", "", DETALLE_PROVISION}},
    {{"01.001.136", "provision", "", DETALLE_PROVISION},
     {"01.001.137", "provision", "", DETALLE_PROVISION},
     {"01.001.138", "provision", "", DETALLE_PROVISION},
     {"01.001.139", "provision", "", DETALLE_PROVISION},
     {},
     {},
     {},
     {"01.001.140", "provision", "", DETALLE_PROVISION}},
};

constexpr Regla INTERESES_PERSONAL_D_E = con_criterio({
    "01.001.049", "interes_corriente/interes_vencidos", "0/0",
    "Crédito personal/hipotecario/CDE con clasificación D/E no debe registrar intereses salvo saneados"},
    "Créditos personales/hipotecarios/CDE D/E no deben registrar intereses (salvo saneados)");
constexpr Regla INTERESES_MICROCREDITO_D_E = con_criterio({"01.001.075", "interes_corriente/interes_vencidos", "0/0",
                                           "Microcrédito con clasificación D/E no debe registrar intereses salvo "
                                           "saneados"},
    "Microcréditos D/E no deben registrar intereses (salvo saneados)");

// Never evaluated: the manual does not say in which periods each classification applies.
constexpr Regla CLASIFICACION_HABILITADA{
    "01.001.141", {}, {}, {},
    {Requisito::nunca, false, "El manual no define en qué períodos se habilita cada clasificación."}};

// The rule of a short provision for the group and provision classification.
const Regla& _regla_provision(Codigo grupo, Codigo clasificacion) {
  // Groups outside the three with a table row, and a missing provision classification, fall back
  // to the general rule.
  if (!es_uno_de(grupo, {agrupacion::microcredito, agrupacion::personal, agrupacion::hipotecario_vivienda}) ||
      !clasificacion)
    return PROVISION_MINIMA;
  for (size_t i = 0; i < COLUMNAS_PROVISION.size(); ++i)
    if (COLUMNAS_PROVISION[i] == *clasificacion) {
      // The row is the group's offset from microcredito, and the column is the position of the
      // classification in COLUMNAS_PROVISION. For example, a mortgage credit with provision
      // classification D1 lands on an empty slot and gets PROVISION_MINIMA.
      const Regla& r = PROVISION_POR_GRUPO[*grupo - agrupacion::microcredito][i];
      return r.codigo.empty() ? PROVISION_MINIMA : r;
    }
  // Reached when the classification is not one of the eight provision columns.
  return PROVISION_MINIMA;
}

// Inclusive upper bounds of A, B, C and D in days past due, by loan group in code order; above the last, E.
constexpr double LIMITES_DIAS[4][4] = {
    {15, 30, 60, 90},
    {30, 60, 90, 180},
    {60, 90, 120, 180},
    {30, 60, 90, 180},
};

// Gives no expectation for an unknown group. Otherwise it walks the four bounds of the group's row
// and returns the first classification whose bound is not exceeded. For example, in the first row
// 45 days passes 15 and 30 but fits 60, giving C. In the second row 200 days exceeds 180, giving
// E.
Codigo _esperada_por_dias(Codigo grupo, double dias) {
  if (!es_agrupacion_conocida(grupo)) return std::nullopt;
  constexpr int64_t CLASIFICACIONES[4] = {clasificacion::a, clasificacion::b, clasificacion::c, clasificacion::d};
  const auto& limites = LIMITES_DIAS[*grupo - agrupacion::microcredito];
  for (int64_t i = 0; i < 4; ++i)
    if (dias <= limites[i]) return CLASIFICACIONES[i];
  return clasificacion::e;
}

// The expected classification of a credit: by the day table, E for a written-off credit.
Codigo _esperada(Codigo grupo, double dias, Codigo situ) {
  // A written-off credit expects E whatever its days or group, even when the group is unknown.
  return situ == situacion::saneado ? Codigo(clasificacion::e) : _esperada_por_dias(grupo, dias);
}

// The classifications of one credit that both the rules and the sheet need.
struct CalculoCredito {
  // Points into the BaseClasificacion passed to _calcular, so the result must not outlive it.
  const FraccionesGrupo* fracciones;
  // esperada comes from days or write-off; contagio from the credit's person set; minima is the
  // riskier of those two; provision is the classification the provision is computed with.
  Codigo esperada, contagio, minima, provision;
};

// For a cancelled credit, or one without an expectation, the credit's own classification stands
// alone. Otherwise it is raised to the expected one when that is riskier. The provision
// classification then also takes contagion into account. The reported classification does not
// enter minima, which is only the floor it must reach.
CalculoCredito _calcular(const BaseClasificacion& b, size_t fila, Codigo grupo, Codigo clas, Codigo estado,
                         Codigo situ, double dias) {
  CalculoCredito c;
  c.fracciones = &b.fracciones_de(grupo);
  c.esperada = _esperada(grupo, dias, situ);
  c.contagio = b.contagio(fila);
  c.minima = clasificacion_mayor_riesgo({c.esperada, c.contagio}, *c.fracciones);
  const Codigo propia =
      estado == estado::cancelado || !c.esperada ? clas : clasificacion_mayor_riesgo({clas, c.esperada}, *c.fracciones);
  c.provision = clasificacion_mayor_riesgo({propia, c.contagio}, *c.fracciones);
  return c;
}

// `v` rounded to two decimals half to even on its stored binary value.
double _redondear_centavos(double v) {
  // Formats with two decimals and parses the text back. If parsing fails, r keeps the unrounded
  // value. For example, 2.675 is stored slightly below itself, so it prints as "2.67".
  const std::string texto = fmt::format("{:.2f}", v);
  double r = v;
  std::from_chars(texto.data(), texto.data() + texto.size(), r);
  return r;
}

// The texts joined with ", ", leaving out `excluido` when `excluir`.
std::string _unir(const std::string_view* textos, size_t n, std::string_view excluido = {}, bool excluir = false) {
  std::string r;
  for (size_t i = 0; i < n; ++i) {
    // fuentes uses this to leave the row's own credit out of its list of sources.
    if (excluir && textos[i] == excluido) continue;
    if (!r.empty()) r += ", ";
    r += textos[i];
  }
  return r;
}

// A run of indices viewed as a key: the sorted persons of one credit.
struct ClavePersonas {
  const uint32_t* datos;
  size_t largo;
  // Two keys are equal only with the same length and the same indices in the same order. The runs
  // come from Adyacencia already sorted, so equal sets compare equal.
  bool operator==(const ClavePersonas& o) const {
    return largo == o.largo && std::equal(datos, datos + largo, o.datos);
  }
};

struct HashPersonas {
  size_t operator()(const ClavePersonas& k) const {
    // The seed mixes in the length, and each index is xored in and then multiplied. Equal runs
    // therefore hash equally, as the map needs.
    uint64_t h = 1469598103934665603ull ^ k.largo;
    for (size_t i = 0; i < k.largo; ++i) h = (h ^ k.datos[i]) * 1099511628211ull;
    return static_cast<size_t>(h);
  }
};

// Pairs (a, b) without repeats, grouped by a: `inicio[a]..inicio[a+1]` index `valores`, ascending.
struct Adyacencia {
  // inicio has one entry per origin plus a final end. valores holds the destinations of all
  // origins back to back.
  std::vector<uint32_t> inicio;
  std::vector<uint32_t> valores;
};

Adyacencia _adyacencia(std::vector<std::pair<uint32_t, uint32_t>> pares, size_t num_origenes) {
  // Sorting groups the pairs by origin with ascending destinations, and unique then drops repeated
  // relations. A credit listed twice with the same person counts once.
  std::sort(pares.begin(), pares.end());
  pares.erase(std::unique(pares.begin(), pares.end()), pares.end());
  Adyacencia a;
  a.inicio.assign(num_origenes + 1, 0);
  a.valores.reserve(pares.size());
  for (const auto& [origen, destino] : pares) {
    // Counts each origin in the slot after it, so the prefix sum below turns counts into start
    // offsets. For example, with two origins the pairs (0,1),(0,2),(1,0) give counts [0,2,1], then
    // inicio [0,2,3] and valores [1,2,0]. Every origin must be below num_origenes.
    ++a.inicio[origen + 1];
    a.valores.push_back(destino);
  }
  for (size_t i = 0; i < num_origenes; ++i) a.inicio[i + 1] += a.inicio[i];
  return a;
}

}  // namespace

FraccionesGrupo::FraccionesGrupo(const PorcentajesProvision& porcentajes, Codigo grupo) {
  // An unknown group, or one missing from the configuration, leaves the object with no fractions.
  if (!es_agrupacion_conocida(grupo)) return;
  const auto g = porcentajes.find(static_cast<int>(*grupo));
  if (g == porcentajes.end()) return;
  for (const auto& [codigo, fraccion] : g->second)
    if (es_uno_de(codigo, clasificacion::TODAS)) {
      fraccion_[static_cast<size_t>(codigo)] = fraccion;
      presentes_.set(static_cast<size_t>(codigo));
    }
}

ClasificacionEsperada clasificacion_y_pct_esperados(Codigo grupo, double dias,
                                                    const PorcentajesProvision* porcentajes) {
  // Without given percentages, the configuration is loaded on each call.
  if (!porcentajes) {
    const PorcentajesProvision leidos = cargar_configuracion_provision().porcentajes;
    return {_esperada_por_dias(grupo, dias), FraccionesGrupo(leidos, grupo)};
  }
  return {_esperada_por_dias(grupo, dias), FraccionesGrupo(*porcentajes, grupo)};
}

ClaveRiesgo clave_riesgo_clasificacion(Codigo clasificacion, const FraccionesGrupo& fracciones) {
  // Only codes 1 to 9 index the risk tables. Any other or missing code gets a default key. A
  // classification missing from the group's fractions enters with fraction 0.0.
  if (!clasificacion || *clasificacion < 1 || *clasificacion > 9) return {};
  const size_t i = static_cast<size_t>(*clasificacion);
  return {NIVEL_RIESGO_CLASIFICACION[i], fracciones.de(clasificacion).value_or(0.0), ORDEN_DESEMPATE_CLASIFICACION[i]};
}

// Empty entries are skipped, and the result is empty only when all are. The comparison is strict,
// so on equal keys the earlier entry wins.
Codigo clasificacion_mayor_riesgo(std::initializer_list<Codigo> clasificaciones, const FraccionesGrupo& fracciones) {
  Codigo mayor;
  ClaveRiesgo clave_mayor;
  for (const Codigo c : clasificaciones) {
    if (!c) continue;
    const ClaveRiesgo clave = clave_riesgo_clasificacion(c, fracciones);
    if (!mayor || clave > clave_mayor) {
      mayor = c;
      clave_mayor = clave;
    }
  }
  return mayor;
}

// Empty when either side is missing. Callers test for == false, so a missing value never yields a
// finding.
std::optional<bool> clasificacion_cumple_minimo(Codigo reportada, Codigo minima, const FraccionesGrupo& fracciones) {
  if (!reportada || !minima) return std::nullopt;
  return clave_riesgo_clasificacion(reportada, fracciones) >= clave_riesgo_clasificacion(minima, fracciones);
}

// Interest is left out of the base for known groups at D or E, except when the credit is written
// off.
bool clasificacion_excluye_interes(Codigo grupo, Codigo clasificacion, Codigo situacion) {
  return situacion != situacion::saneado && es_agrupacion_conocida(grupo) && es_clasificacion_d_o_e(clasificacion);
}

// Written-off and removed credits need no provision check and show zero base in the sheet.
bool no_requiere_provision(Codigo situacion, Codigo estado) {
  return situacion == situacion::saneado || es_desincorporado(estado);
}

// Declares the rules in this order: the day rule, the group table row by row (skipping empty
// slots), the general provision rule, the two interest rules and the never-evaluated one.
void declarar_reglas_clasificacion_provision(ReglasDeclaradas& reglas) {
  reglas.push_back(&CLASIFICACION_DIAS);
  for (const auto& fila : PROVISION_POR_GRUPO)
    for (const Regla& r : fila)
      if (!r.codigo.empty()) reglas.push_back(&r);
  reglas.push_back(&PROVISION_MINIMA);
  reglas.push_back(&INTERESES_PERSONAL_D_E);
  reglas.push_back(&INTERESES_MICROCREDITO_D_E);
  reglas.push_back(&CLASIFICACION_HABILITADA);
}

Codigo BaseClasificacion::contagio(size_t fila) const {
  // Rows past the end, and rows whose credit has no person relation (marked -1), have no
  // contagion.
  if (fila >= conjunto_fila.size() || conjunto_fila[fila] < 0) return std::nullopt;
  return conjuntos[static_cast<size_t>(conjunto_fila[fila])].contagio;
}

std::string BaseClasificacion::fuentes(size_t fila, std::string_view cid) const {
  if (fila >= conjunto_fila.size() || conjunto_fila[fila] < 0) return {};
  const ConjuntoPersonas& c = conjuntos[static_cast<size_t>(conjunto_fila[fila])];
  // Lists the sorted source credits of the row's person set. The row's own identifier is cleaned
  // as the relation ids were, so it matches and is left out.
  return _unir(portadores.data() + c.primer_portador, c.num_portadores, limpiar_texto(cid), true);
}

std::string BaseClasificacion::personas(size_t fila) const {
  if (fila >= conjunto_fila.size() || conjunto_fila[fila] < 0) return {};
  const ConjuntoPersonas& c = conjuntos[static_cast<size_t>(conjunto_fila[fila])];
  return _unir(personas_conjuntos.data() + c.primera_persona, c.num_personas);
}

// Builds the contagion base. When the relation table is empty or lacks either column, every row
// keeps -1 and no contagion applies.
BaseClasificacion calcular_base_clasificacion(const VistaCredito& credito, const Tabla& credito_persona,
                                              const PorcentajesProvision& porcentajes) {
  BaseClasificacion b;
  for (const int64_t g : agrupacion::TODAS) b.fracciones[static_cast<size_t>(g)] = FraccionesGrupo(porcentajes, g);
  const size_t n = credito.num_filas();
  // -1 marks a row whose credit is not in any person set, and the accessors test for it.
  b.conjunto_fila.assign(n, -1);
  const int col_credito = credito_persona.indice_columna("id_credito");
  const int col_persona = credito_persona.indice_columna("id_persona");
  if (credito_persona.num_filas() == 0 || col_credito < 0 || col_persona < 0) return b;

  // Relations: credits and persons numbered in order of first appearance.
  TablaHash<std::string_view, uint32_t> indice_credito, indice_persona;
  indice_credito.reservar(credito_persona.num_filas());
  indice_persona.reservar(credito_persona.num_filas());
  std::vector<std::string_view> creditos, personas;
  std::vector<std::pair<uint32_t, uint32_t>> credito_a_persona;
  credito_a_persona.reserve(credito_persona.num_filas());
  for (size_t r = 0; r < credito_persona.num_filas(); ++r) {
    comprobar_cada(r);
    const std::string_view c = limpiar_texto(credito_persona.celda(r, static_cast<size_t>(col_credito)));
    const std::string_view p = limpiar_texto(credito_persona.celda(r, static_cast<size_t>(col_persona)));
    // Relation rows missing either identifier are ignored. If none remain, the early return below
    // leaves the base empty.
    if (c.empty() || p.empty()) continue;
    // insertar reports whether the key is new. A new key is given the next dense number, so
    // numbers follow first appearance and index creditos and personas.
    auto [ic, nuevo_c] = indice_credito.insertar(c);
    if (nuevo_c) {
      ic = static_cast<uint32_t>(creditos.size());
      creditos.push_back(c);
    }
    auto [ip, nueva_p] = indice_persona.insertar(p);
    if (nueva_p) {
      ip = static_cast<uint32_t>(personas.size());
      personas.push_back(p);
    }
    credito_a_persona.emplace_back(ic, ip);
  }
  if (creditos.empty()) return b;
  std::vector<std::pair<uint32_t, uint32_t>> persona_a_credito;
  persona_a_credito.reserve(credito_a_persona.size());
  for (const auto& [c, p] : credito_a_persona) persona_a_credito.emplace_back(p, c);
  // personas_de lists each credit's persons, and creditos_de lists each person's credits. Both are
  // sorted, so a credit's person run doubles as its set key.
  const Adyacencia personas_de = _adyacencia(std::move(credito_a_persona), creditos.size());
  const Adyacencia creditos_de = _adyacencia(std::move(persona_a_credito), personas.size());

  // Group and base classification of each related credit, by its last row in ICC_Credito.
  struct Base {
    Codigo grupo, clasificacion;
  };
  std::vector<Base> base(creditos.size());
  std::vector<int32_t> relacionado_fila(n, -1);
  for (size_t fila = 0; fila < n; ++fila) {
    comprobar_cada(fila);
    // Credits of ICC_Credito that are absent from the relation table are skipped and keep -1.
    const uint32_t* numero = indice_credito.buscar(limpiar_texto(credito.texto(fila, C::id_credito)));
    if (!numero) continue;
    relacionado_fila[fila] = static_cast<int32_t>(*numero);
    const Codigo grupo = credito.entero(fila, C::id_tipo_agrupacion_credito);
    const Codigo estado = credito.entero(fila, C::id_estado_credito);
    const Codigo clas = credito.entero(fila, C::id_clasificacion_credito);
    Codigo base_fila;
    // A cancelled credit keeps an empty base and therefore never contributes contagion. Otherwise
    // the base is the riskier of its reported and expected classifications, under its own group's
    // fractions.
    if (estado != estado::cancelado) {
      const Codigo esperada = _esperada(grupo, credito.decimal(fila, C::dias_mora_principal),
                                        credito.entero(fila, C::id_situacion_credito));
      base_fila = !esperada ? clas : clasificacion_mayor_riesgo({clas, esperada}, b.fracciones_de(grupo));
    }
    // A credit repeated in ICC_Credito is overwritten, so its last row decides.
    base[*numero] = {grupo, base_fila};
  }

  // One contagion per distinct person set: the riskiest base among the credits
  // of those persons, each keyed under its own group's fractions. A set of one
  // person (the usual case) is found by the person, larger sets by their members.
  std::vector<int32_t> conjunto_de_persona(personas.size(), -1);
  // Keys hold pointers into personas_de.valores, which lives until this function returns, as the
  // map does.
  std::unordered_map<ClavePersonas, int32_t, HashPersonas> conjunto_por_personas;
  std::vector<int32_t> conjunto_credito(creditos.size(), -1);
  // visto holds the set number that last counted a credit. A credit shared by several persons of
  // one set is then counted once, without clearing between sets.
  std::vector<int32_t> visto(creditos.size(), -1);
  std::vector<uint32_t> relacionados;
  for (uint32_t c = 0; c < creditos.size(); ++c) {
    comprobar_cada(c);
    const ClavePersonas clave{personas_de.valores.data() + personas_de.inicio[c],
                              personas_de.inicio[c + 1] - personas_de.inicio[c]};
    // A single person's set is found by direct index, while larger sets are hashed. Either way
    // entrada refers to the stored set number, so writing it also records it for later credits
    // with the same persons.
    int32_t& entrada = clave.largo == 1 ? conjunto_de_persona[clave.datos[0]]
                                        : conjunto_por_personas.try_emplace(clave, -1).first->second;
    // Only the first credit of a person set computes it. Later credits with the same persons reuse
    // the set number.
    if (entrada < 0) {
      entrada = static_cast<int32_t>(b.conjuntos.size());
      BaseClasificacion::ConjuntoPersonas conjunto;
      conjunto.primera_persona = static_cast<uint32_t>(b.personas_conjuntos.size());
      conjunto.num_personas = static_cast<uint32_t>(clave.largo);
      relacionados.clear();
      Codigo mayor;
      ClaveRiesgo clave_mayor;
      for (size_t i = 0; i < clave.largo; ++i) {
        const uint32_t p = clave.datos[i];
        b.personas_conjuntos.push_back(personas[p]);
        for (uint32_t j = creditos_de.inicio[p]; j < creditos_de.inicio[p + 1]; ++j) {
          const uint32_t k = creditos_de.valores[j];
          // Credits without a base classification (cancelled, or of ICC_Credito rows never seen)
          // are left out of both the contagion and the sources.
          if (visto[k] == entrada || !base[k].clasificacion) continue;
          visto[k] = entrada;
          relacionados.push_back(k);
          const Codigo clas = base[k].clasificacion;
          const ClaveRiesgo clave_k = clave_riesgo_clasificacion(clas, b.fracciones_de(base[k].grupo));
          // Codes outside the table tie at the lowest key: the smallest code wins.
          if (!mayor || clave_k > clave_mayor || (clave_k == clave_mayor && *clas < *mayor)) {
            mayor = clas;
            clave_mayor = clave_k;
          }
        }
      }
      // Empty when no credit of the set has a base, and then there are no sources either.
      conjunto.contagio = mayor;
      conjunto.primer_portador = static_cast<uint32_t>(b.portadores.size());
      for (const uint32_t k : relacionados)
        if (base[k].clasificacion == mayor) b.portadores.push_back(creditos[k]);
      conjunto.num_portadores = static_cast<uint32_t>(b.portadores.size() - conjunto.primer_portador);
      // Both runs are sorted by text so the joined lists come out in a stable order.
      std::sort(b.portadores.begin() + conjunto.primer_portador, b.portadores.end());
      std::sort(b.personas_conjuntos.begin() + conjunto.primera_persona, b.personas_conjuntos.end());
      b.conjuntos.push_back(conjunto);
    }
    conjunto_credito[c] = entrada;
  }
  // Copies each row's set through its credit number. Unrelated rows stay at -1.
  for (size_t fila = 0; fila < n; ++fila)
    if (relacionado_fila[fila] >= 0)
      b.conjunto_fila[fila] = conjunto_credito[static_cast<size_t>(relacionado_fila[fila])];
  return b;
}

void paso_clasificacion_provision(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s) {
  // Uses the same calculation as the sheet rows, so findings and sheet columns agree on the
  // classifications.
  const CalculoCredito c = _calcular(e.clasificacion, f.fila, f.grupo, f.clas, f.estado, f.situ, f.dias);
  const FraccionesGrupo& fracciones = *c.fracciones;

  // Cancelled credits, and credits whose classification or minimum is missing, get no
  // classification finding.
  if (f.estado != estado::cancelado && clasificacion_cumple_minimo(f.clas, c.minima, fracciones) == false)
    s.agregar(CLASIFICACION_DIAS, {.valor = e.descrito("id_clasificacion_credito", f.clas),
                                   .esperado = e.descrito("id_clasificacion_credito", c.minima)});

  const double saldo = f.decimal(C::saldo);
  const double corriente = f.decimal(C::interes_corriente);
  const double vencidos = f.decimal(C::interes_vencidos);
  // Checked only when the group has configured fractions, the credit is in the active portfolio
  // and it needs a provision.
  if (!fracciones.vacio() && es_cartera_activa(f.estado) && !no_requiere_provision(f.situ, f.estado)) {
    // For example, a credit with saldo 1000, interest 50 and 0, a provision classification that
    // keeps interest, and fraction 0.05 has base 1050 and requires 52.5. A provision of 52.40 is
    // then reported.
    const double base =
        clasificacion_excluye_interes(f.grupo, c.provision, f.situ) ? saldo : saldo + corriente + vencidos;
    // A provision classification without a configured fraction requires zero and never yields a
    // finding.
    const double requerida = base * fracciones.de(c.provision).value_or(0.0);
    const double provision = f.decimal(C::provision);
    // A shortfall of up to one cent is tolerated.
    if (provision + 0.01 < requerida)
      s.agregar(_regla_provision(f.grupo, c.provision),
                {.valor = formato_monto(provision), .esperado = ">= " + formato_monto(requerida)});
  }

  // Interest within one cent of zero, in either direction, is accepted.
  if (es_clasificacion_d_o_e(c.provision) && f.situ != situacion::saneado &&
      (std::abs(corriente) > 0.01 || std::abs(vencidos) > 0.01)) {
    // Groups other than these four get no interest finding, even at D or E.
    const Regla* regla =
        es_uno_de(f.grupo, {agrupacion::personal, agrupacion::hipotecario_vivienda, agrupacion::desarrollo_empresarial})
            ? &INTERESES_PERSONAL_D_E
        : f.grupo == agrupacion::microcredito ? &INTERESES_MICROCREDITO_D_E
                                              : nullptr;
    if (regla) s.agregar(*regla, {.valor = formato_monto(corriente) + "/" + formato_monto(vencidos)});
  }
}

namespace {

// A number cell of the sheets: empty, the whole number 0 or a decimal.
struct NumeroHoja {
  // cero writes the whole number 0 rather than the decimal 0.0, which tells fixed zeros apart from
  // computed amounts.
  enum class Tipo : uint8_t { vacio, cero, decimal };
  Tipo tipo = Tipo::vacio;
  double valor = 0.0;
};

// A text of the sheets in the texts of its part.
struct TextoHoja {
  // An offset into the part's textos rather than a view, because appending may move the buffer and
  // would leave views dangling.
  uint64_t inicio = 0;
  uint32_t largo = 0;
};

// What one credit shows in "Clasif_Provision" and "Situacion_Estado", without a
// heap object per cell.
struct FilaHojas {
  // Each text is stored once for both sheets.
  TextoHoja cid, personas, fuentes, cuenta;
  Codigo grupo, clas, esperada, contagio, provision_clas, estado, situ;
  double dias, saldo, provision, corriente, vencidos, mora, saneado;
  NumeroHoja intereses, base, porcentaje, minima;
  // Empty where the sheet leaves the check blank: a cancelled credit, or a minimum that could not
  // be computed.
  std::optional<bool> clasificacion_ok, provision_ok;
};

// The rows of both sheets for the credit rows [desde, hasta), with their texts.
struct ParteHojas {
  // The first credit row of the part. Its rows cover desde onward, one per credit row.
  size_t desde = 0;
  std::vector<FilaHojas> filas;
  std::string textos;

  // Records the offset before appending, so the text is found again at [inicio, inicio+largo).
  TextoHoja guardar(std::string_view t) {
    const TextoHoja r{textos.size(), static_cast<uint32_t>(t.size())};
    textos.append(t);
    return r;
  }
  std::string_view texto(TextoHoja t) const { return std::string_view(textos).substr(t.inicio, t.largo); }
};

struct DatosHojas {
  std::vector<ParteHojas> partes;  // in credit order

  // Parts are contiguous in credit order, so the last part's end is the total.
  size_t num_filas() const { return partes.empty() ? 0 : partes.back().desde + partes.back().filas.size(); }
  // Row `i` of the sheets and the part whose texts it uses.
  std::pair<const FilaHojas*, const ParteHojas*> fila(size_t i) const {
    // With an unsigned index, i below desde wraps to a huge value and fails the size test, so each
    // part only claims its own range.
    for (const ParteHojas& p : partes)
      if (i - p.desde < p.filas.size()) return {&p.filas[i - p.desde], &p};
    return {nullptr, nullptr};
  }
};

void _poner(Valor& celda, Codigo codigo) {
  if (codigo) celda = *codigo;
  else celda = Vacio{};
}

// The name of a code when the table names it, otherwise the code; empty when absent.
template <size_t N>
void _poner_nombre(Valor& celda, Codigo codigo, const std::array<std::string_view, N>& nombres) {
  // A code that is negative, beyond the table or unnamed falls back to the numeric code.
  if (codigo && *codigo >= 0 && *codigo < static_cast<int64_t>(N) && !nombres[static_cast<size_t>(*codigo)].empty())
    poner_texto(celda, nombres[static_cast<size_t>(*codigo)]);
  else
    _poner(celda, codigo);
}

void _poner(Valor& celda, std::optional<bool> b) {
  if (b) celda = *b;
  else celda = Vacio{};
}

void _poner(Valor& celda, NumeroHoja n) {
  switch (n.tipo) {
    case NumeroHoja::Tipo::vacio: celda = Vacio{}; break;
    case NumeroHoja::Tipo::cero: celda = int64_t{0}; break;
    case NumeroHoja::Tipo::decimal: celda = n.valor; break;
  }
}

// Fills the 24 columns of the classification sheet, writing each classification both as a code and
// as its name.
void _llenar_clasificacion(const FilaHojas& f, const ParteHojas& p, std::vector<Valor>& c) {
  poner_texto(c[0], p.texto(f.cid));
  poner_texto(c[1], p.texto(f.personas));
  _poner_nombre(c[2], f.grupo, NOMBRES_AGRUPACION_CREDITO);
  c[3] = f.dias;
  _poner(c[4], f.clas);
  _poner_nombre(c[5], f.clas, NOMBRES_CLASIFICACION);
  _poner(c[6], f.esperada);
  _poner_nombre(c[7], f.esperada, NOMBRES_CLASIFICACION);
  _poner(c[8], f.contagio);
  _poner_nombre(c[9], f.contagio, NOMBRES_CLASIFICACION);
  poner_texto(c[10], p.texto(f.fuentes));
  _poner(c[11], f.provision_clas);
  _poner_nombre(c[12], f.provision_clas, NOMBRES_CLASIFICACION);
  _poner(c[13], f.clasificacion_ok);
  c[14] = f.saldo;
  _poner(c[15], f.intereses);
  _poner(c[16], f.base);
  _poner(c[17], f.porcentaje);
  c[18] = f.provision;
  _poner(c[19], f.minima);
  _poner(c[20], f.provision_ok);
  _poner(c[21], f.estado);
  _poner_nombre(c[22], f.estado, NOMBRES_ESTADO_CREDITO);
  _poner(c[23], f.situ);
  _poner_nombre(c[24], f.situ, NOMBRES_SITUACION_CREDITO);
}

// Fills the situation sheet with the credit's identifier, named state and situation, account and
// amounts.
void _llenar_situacion(const FilaHojas& f, const ParteHojas& p, std::vector<Valor>& c) {
  poner_texto(c[0], p.texto(f.cid));
  _poner_nombre(c[1], f.estado, NOMBRES_ESTADO_CREDITO);
  _poner_nombre(c[2], f.situ, NOMBRES_SITUACION_CREDITO);
  poner_texto(c[3], p.texto(f.cuenta));
  c[4] = f.saldo;
  c[5] = f.provision;
  c[6] = f.corriente;
  c[7] = f.vencidos;
  c[8] = f.dias;
  c[9] = f.mora;
  c[10] = f.saneado;
}

// The rows of one of the two sheets, made from the data both share.
class FilasHojas final : public FilasDiferidas {
public:
  using Llenado = void (*)(const FilaHojas&, const ParteHojas&, std::vector<Valor>&);
  // Both tables share one DatosHojas, which stays alive as long as either table holds it.
  FilasHojas(std::shared_ptr<const DatosHojas> datos, Llenado llenado, size_t columnas)
      : d_(std::move(datos)), llenado_(llenado), columnas_(columnas) {}
  size_t num_filas() const override { return d_->num_filas(); }
  void llenar(size_t i, std::vector<Valor>& fila) const override {
    const auto [f, p] = d_->fila(i);
    // Rows outside the data, or too short for the sheet's columns, are left untouched.
    if (f && fila.size() >= columnas_) llenado_(*f, *p, fila);
  }

private:
  std::shared_ptr<const DatosHojas> d_;
  Llenado llenado_;
  size_t columnas_;
};

}  // namespace

// Computes every sheet row eagerly but builds cells only when a deferred table asks for them.
void construir_tablas_clasificacion(const EntornoReglas& e, TablaDiferida& clasificacion, TablaDiferida& situacion) {
  clasificacion.columnas = COLUMNAS_CLASIFICACION;
  situacion.columnas = COLUMNAS_SITUACION;
  const VistaCredito& v = e.credito;
  const size_t n = v.num_filas();
  // Fills one part from its desde up to hasta. Each part writes only its own vectors and buffer
  // while reading the shared environment.
  const auto llenar = [&](ParteHojas& parte, size_t hasta) {
    parte.filas.reserve(hasta - parte.desde);
    for (size_t fila = parte.desde; fila < hasta; ++fila) {
      comprobar_cada(fila);
      FilaHojas& h = parte.filas.emplace_back();
      const std::string_view cid = v.texto(fila, C::id_credito);
      h.grupo = v.entero(fila, C::id_tipo_agrupacion_credito);
      h.clas = v.entero(fila, C::id_clasificacion_credito);
      h.estado = v.entero(fila, C::id_estado_credito);
      h.situ = v.entero(fila, C::id_situacion_credito);
      h.dias = v.decimal(fila, C::dias_mora_principal);
      h.saldo = v.decimal(fila, C::saldo);
      h.provision = v.decimal(fila, C::provision);
      h.corriente = v.decimal(fila, C::interes_corriente);
      h.vencidos = v.decimal(fila, C::interes_vencidos);
      h.mora = v.decimal(fila, C::mto_en_mora);
      h.saneado = v.decimal(fila, C::mto_saneado);
      const CalculoCredito c = _calcular(e.clasificacion, fila, h.grupo, h.clas, h.estado, h.situ, h.dias);
      h.esperada = c.esperada;
      h.contagio = c.contagio;
      h.provision_clas = c.provision;

      using T = NumeroHoja::Tipo;
      const double interes_real = h.corriente + h.vencidos;
      // Credits needing no provision show their interest, while base, percentage and minimum are
      // fixed zeros.
      if (no_requiere_provision(h.situ, h.estado)) {
        h.intereses = {T::decimal, interes_real};
        h.base = h.porcentaje = h.minima = {T::cero, 0.0};
      } else {
        // Interest is shown as zero when the provision classification leaves it out of the base.
        const bool excluye = clasificacion_excluye_interes(h.grupo, c.provision, h.situ);
        h.intereses = excluye ? NumeroHoja{T::cero, 0.0} : NumeroHoja{T::decimal, interes_real};
        const double base_num = h.saldo + (excluye ? 0.0 : interes_real);
        h.base = {T::decimal, base_num};
        // Without a fraction for the provision classification, percentage and minimum stay empty.
        if (const std::optional<double> fraccion = c.fracciones->de(c.provision)) {
          h.porcentaje = {T::decimal, *fraccion};
          // The minimum is shown rounded to cents.
          h.minima = {T::decimal, _redondear_centavos(base_num * *fraccion)};
        }
      }
      // The same one-cent tolerance as the provision rule. A fixed-zero minimum passes for any
      // provision of at least -0.01.
      if (h.minima.tipo != T::vacio) h.provision_ok = h.provision + 0.01 >= h.minima.valor;
      h.clasificacion_ok = h.estado == estado::cancelado
                               ? std::nullopt
                               : clasificacion_cumple_minimo(h.clas, c.minima, *c.fracciones);

      // Texts are saved after the numbers. personas and fuentes return new strings, which the
      // buffer copies.
      h.cid = parte.guardar(cid);
      h.personas = parte.guardar(e.clasificacion.personas(fila));
      h.fuentes = parte.guardar(e.clasificacion.fuentes(fila, cid));
      h.cuenta = parte.guardar(v.texto(fila, C::cta_contable));
    }
  };
  // The rows of a large month are gathered in two halves on two threads.
  auto datos = std::make_shared<DatosHojas>();
  // Below 20,000 rows there is one part. For example, 50,000 rows split into [0, 25000) and
  // [25000, 50000).
  const size_t mitad = n < 20'000 ? n : n / 2;
  datos->partes.resize(mitad < n ? 2 : 1);
  if (mitad < n) datos->partes[1].desde = mitad;
  // Each task fills one part, and the second part ends at n.
  repartir_tareas(datos->partes.size(), 2, [&](size_t i) { llenar(datos->partes[i], i == 0 ? mitad : n); });
  clasificacion.filas = std::make_shared<FilasHojas>(datos, &_llenar_clasificacion, COLUMNAS_CLASIFICACION.size());
  // The last table takes the pointer by move after the first has copied it, so both share the
  // data.
  situacion.filas = std::make_shared<FilasHojas>(std::move(datos), &_llenar_situacion, COLUMNAS_SITUACION.size());
}

}  // namespace zema
