/*
 * Tests the rules that compare the current credit file with the previous period's. DosPeriodos
 * builds both tables with every built-in column, attaches state and situation labels, a cut-off
 * date and a layout that types some fields, then builds the rule environment. Its paso runs one
 * per-credit step and keeps only comparison codes, and its pasada runs the previous-period pass
 * alone. The tests cover the previous-period index, origin credits of new credits, reuse of
 * identifiers on renegotiation, cancelled credits' contractual data, the pass's rules and texts,
 * where the pass falls in a whole run, and the declared rule list.
 */
#include "rules/periodo_anterior.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>

#include "comun/etiquetas_prueba.h"
#include "comun/reglas_prueba.h"
#include "rules/ciclo_vida.h"

namespace zema {
namespace {

using Fila = std::map<std::string, std::string>;
using Filas = std::vector<Fila>;
using prueba::reglas_de;

// The default cut-off date for DosPeriodos and for most cases of the pass test.
constexpr Fecha CORTE{std::chrono::year{2026}, std::chrono::November, std::chrono::day{30}};

Fecha fecha(int anio, unsigned mes, unsigned dia) {
  return Fecha{std::chrono::year{anio}, std::chrono::month{mes}, std::chrono::day{dia}};
}

// A credit table with every built-in column; each row sets only the columns it names.
Tabla tabla_de(const Filas& filas) {
  // Columns a row does not name stay empty strings.
  Tabla t(std::vector<std::string>(NOMBRES_COLUMNAS_CREDITO.begin(), NOMBRES_COLUMNAS_CREDITO.end()));
  for (const Fila& fila : filas) {
    std::vector<std::string> valores(NUM_COLUMNAS_CREDITO);
    // at() bounds-checks the column index instead of writing past the row.
    for (const auto& [columna, valor] : fila) valores.at(static_cast<size_t>(t.indice_columna(columna))) = valor;
    t.agregar_fila(std::vector<std::string_view>(valores.begin(), valores.end()));
  }
  return t;
}

// The codes compared between periods.
const std::set<std::string> COMPARACIONES = {
    "CREDITO_ANTERIOR_NO_CANCELADO", "RENEGOCIADO_ID_REUTILIZADO", "CANCELADO_DATOS_CONTRACTUALES",
    "CANCELADO_PERIODO_ANTERIOR",    "CREDITO_NO_REPORTADO",       "SANEADO_MODALIDAD",
    "SANEADO_FECHA_DESINCORPORACION", "SANEADO_CONTINUIDAD",       "SANEADO_CAMBIO_INVALIDO",
};

// Keeps order and drops every finding whose code is not in COMPARACIONES, such as
// FORMATO_CREDITO_ANTERIOR.
template <typename Lista>
std::vector<FilaInconsistencia> solo_comparaciones(const Lista& lista) {
  std::vector<FilaInconsistencia> hallazgos(lista.begin(), lista.end());
  std::erase_if(hallazgos, [](const FilaInconsistencia& h) { return !COMPARACIONES.contains(h.regla); });
  return hallazgos;
}

// "Regla Registro" of each finding.
template <typename Lista>
std::vector<std::string> reglas_y_registros(const Lista& hallazgos) {
  std::vector<std::string> r;
  for (const auto& h : hallazgos) r.push_back(h.regla + " " + h.registro);
  return r;
}

// The current ICC_Credito and, when given, the previous one, under a layout that
// types rates, amounts and currency as numbers and the line as text.
class DosPeriodos {
public:
  DosPeriodos(const Filas& actual, const std::optional<Filas>& anterior, Fecha corte = CORTE)
      : actual_(tabla_de(actual)) {
    // An empty Filas still gives an empty previous table, which differs from giving none: the
    // origin test shows that an empty table makes every credit new, while no table skips the
    // check.
    if (anterior) anterior_.emplace(tabla_de(*anterior));
    p_.etiquetas = prueba::etiquetas_estado_situacion();
    p_.entradas.fecha_corte = corte;
    p_.entradas.credito = &actual_;
    // A null pointer means there is no previous period, and no comparison runs.
    p_.entradas.credito_anterior = anterior_ ? &*anterior_ : nullptr;
    p_.entradas.especificacion_credito = &layout_;
    // Built last, after every entry points into this object's members.
    e_ = std::make_unique<EntornoReglas>(p_.listas());
  }
  // Copying is deleted because p_ holds pointers to actual_, anterior_ and layout_, and a copy
  // would still point at the source object.
  DosPeriodos(const DosPeriodos&) = delete;
  DosPeriodos& operator=(const DosPeriodos&) = delete;

  const EntornoReglas& e() const { return *e_; }
  // Comparison findings of one step on row `fila` of the current table.
  std::vector<FilaInconsistencia> paso(PasoCredito paso, size_t fila = 0) const {
    return solo_comparaciones(prueba::ejecutar_paso(*e_, paso, fila));
  }
  // Comparison findings of the previous-period pass alone.
  std::vector<FilaInconsistencia> pasada() const {
    // A fresh sink per call, so repeated calls do not accumulate findings.
    Hallazgos h(sin_filtro_);
    pasada_periodo_anterior(*e_, h);
    return h.credito.a_vector();
  }

private:
  // Only these five fields are typed. Numeric and int types let "12.50" match "12.5", "1,000"
  // match "1000.00" and "01" match "1". A date written as "2024-01-01" still differs from
  // "20240101".
  const EspecificacionesArchivo layout_ = {
      {"tasa", "numeric", 8, 4, 0},       {"mto_original", "numeric", 18, 2, 0}, {"id_moneda", "int", 2, 0, 0},
      {"id_linea", "varchar", 20, 0, 1}, {"fecha_otorgamiento", "date", 8, 0, 0},
  };
  const FiltroReglas sin_filtro_;
  prueba::EntradasPrueba p_;
  Tabla actual_;
  std::optional<Tabla> anterior_;
  // Declared last, so it is destroyed first, before the tables and the layout it points into.
  std::unique_ptr<EntornoReglas> e_;
};

// Identifiers X (twice: states 7 then 6), empty and Y in the current table; B (twice: states 7
// then 9), empty and A in the previous one. The empty identifier is indexed in neither table.
TEST(PeriodoAnterior, IndexKeepsFirstPlaceAndLastDataOfRepeatedIdentifiers) {
  const DosPeriodos d({{{"id_credito", "X"}, {"id_estado_credito", "7"}},
                       {{"id_credito", "X"}, {"id_estado_credito", "6"}},
                       {{"id_credito", ""}, {"id_estado_credito", "7"}},
                       {{"id_credito", "Y"}, {"id_estado_credito", "7"}}},
                      Filas{{{"id_credito", "B"}, {"id_estado_credito", "7"}},
                            {{"id_credito", ""}, {"id_estado_credito", "9"}},
                            {{"id_credito", "A"}, {"id_estado_credito", "9"}},
                            {{"id_credito", "B"}, {"id_estado_credito", "9"}}});
  const IndicePeriodoAnterior& i = d.e().periodo;
  using Par = std::pair<std::string_view, size_t>;
  // B sits first, as it appears first, but maps to row 3, its last record. X likewise maps to its
  // last row, 1.
  EXPECT_EQ(i.creditos_anteriores, (std::vector<Par>{{"B", 3}, {"A", 2}}));
  EXPECT_EQ(i.fila_en_anterior("B"), 3u);
  EXPECT_EQ(i.fila_en_anterior(""), std::nullopt);
  EXPECT_EQ(i.fila_en_actual("X"), 1u);
  // A credit cancelled in any of its current records counts as cancelled.
  EXPECT_EQ(i.ids_cancelados_actuales, (std::unordered_set<std::string_view>{"X", "Y"}));
  // B is judged by its last record (state 9, not 7) at the place of its first.
  EXPECT_EQ(reglas_y_registros(d.pasada()),
            (std::vector<std::string>{"CREDITO_NO_REPORTADO B", "CREDITO_NO_REPORTADO A"}));
}

// N1 cites B2 and A1 twice. A1 is reported with state 6 and B2 is not reported at all, so one
// finding lists "A1, B2". N2's origin C7 has state 7 and passes. V1 existed before, so it is
// skipped.
TEST(PeriodoAnterior, OriginCreditsOfANewCreditMustBeCancelledNow) {
  const Filas anterior = {{{"id_credito", "A1"}, {"id_estado_credito", "6"}},
                          {{"id_credito", "V1"}, {"id_estado_credito", "6"}, {"id_situacion_credito", "3"}}};
  const Filas actual = {
      {{"id_credito", "N1"}, {"id_situacion_credito", "3"}, {"id_credito_anterior", "B2, A1, A1"}},
      {{"id_credito", "A1"}, {"id_estado_credito", "6"}},
      {{"id_credito", "N2"}, {"id_situacion_credito", "3"}, {"id_credito_anterior", "C7"}},
      {{"id_credito", "C7"}, {"id_estado_credito", "7"}},
      {{"id_credito", "V1"}, {"id_situacion_credito", "3"}, {"id_credito_anterior", "Z9"}},
      {{"id_credito", ""}, {"id_situacion_credito", "3"}, {"id_credito_anterior", "A1"}},
  };
  static const struct {
    const char* nombre;
    bool con_anterior;
    bool anterior_vacio;
    size_t fila;
    std::vector<std::string> valores;
  } casos[] = {
      {"new credit, origins not cancelled, sorted and distinct", true, false, 0, {"A1, B2"}},
      {"new credit whose origin is cancelled now", true, false, 2, {}},
      {"credit of the previous period is not checked", true, false, 4, {}},
      {"an empty identifier counts as new", true, false, 5, {"A1"}},
      {"without a previous period nothing is checked", false, false, 0, {}},
      {"an empty previous table makes every credit new", true, true, 4, {"Z9"}},
  };
  for (const auto& caso : casos) {
    // The empty-table case differs from no table: V1 then counts as new and its origin Z9 is
    // flagged.
    const std::optional<Filas> previo = caso.con_anterior ? std::optional(caso.anterior_vacio ? Filas{} : anterior)
                                                          : std::nullopt;
    const DosPeriodos d(actual, previo);
    std::vector<std::string> valores;
    // Every finding must carry the fixed rule, field and expected text. Only the values vary.
    for (const auto& h : d.paso(paso_creditos_origen, caso.fila)) {
      EXPECT_EQ(h.regla, "CREDITO_ANTERIOR_NO_CANCELADO") << caso.nombre;
      EXPECT_EQ(h.campo, "id_credito_anterior") << caso.nombre;
      EXPECT_EQ(h.valor_esperado, "Créditos reportados como cancelados en el periodo actual") << caso.nombre;
      valores.push_back(h.valor);
    }
    EXPECT_EQ(valores, caso.valores) << caso.nombre;
  }
}

// The rule fires only for an identifier present in the previous period. It fires when situation
// becomes 3 from anything else (including absent), or when the observations now carry a mark they
// did not carry before. "NOVACION" and "REFINANCIADO" count as different marks, letter case is
// ignored, and an accented "NOVACIÓN" is not a mark.
TEST(PeriodoAnterior, RenegotiationUnderAnIdentifierOfThePreviousPeriod) {
  static const struct {
    const char* nombre;
    const char* situ_antes;
    const char* obs_antes;
    const char* situ;
    const char* obs;
    bool reportado_antes;
    bool dispara;
  } casos[] = {
      {"restructured in both periods", "3", "", "3", "", true, false},
      {"restructured now, current before", "1", "", "3", "", true, true},
      {"restructured now, previous situation absent", "", "", "3", "", true, true},
      {"novation in both periods", "1", "NOVACION parcial", "1", "novacion parcial", true, false},
      {"novation now only", "1", "Pago puntual", "1", "NOVACION", true, true},
      {"novation before, refinancing now", "1", "NOVACION", "1", "REFINANCIADO", true, true},
      {"refinancing in both periods", "1", "Refinanciado", "1", "REFINANCIADO", true, false},
      {"accented novation now does not mark", "1", "", "1", "NOVACIÓN", true, false},
      {"renegotiation under a new identifier", "1", "", "3", "NOVACION", false, false},
  };
  for (const auto& caso : casos) {
    // Naming the previous row C0 instead of C1 makes the current C1 new.
    const Filas anterior = {{{"id_credito", caso.reportado_antes ? "C1" : "C0"},
                             {"id_situacion_credito", caso.situ_antes},
                             {"observaciones", caso.obs_antes}}};
    const DosPeriodos d({{{"id_credito", "C1"},
                          {"id_situacion_credito", caso.situ},
                          {"observaciones", caso.obs},
                          {"id_credito_anterior", "C0"}}},
                        anterior);
    std::vector<FilaInconsistencia> f = d.paso(paso_creditos_origen);
    // The same step emits other codes as well, so only this one is kept.
    std::erase_if(f, [](const auto& h) { return h.regla != "RENEGOCIADO_ID_REUTILIZADO"; });
    ASSERT_EQ(f.size(), caso.dispara ? 1u : 0u) << caso.nombre;
    if (!caso.dispara) continue;
    EXPECT_EQ(f[0].campo, "id_credito") << caso.nombre;
    EXPECT_EQ(f[0].valor, "C1") << caso.nombre;
    EXPECT_EQ(f[0].valor_esperado, "Nuevo identificador no existente en el período anterior") << caso.nombre;
  }
}

TEST(PeriodoAnterior, InPassRulesRunAtTheirPlacesInStepEleven) {
  // A credit of the previous period, restructured now under the same identifier with an
  // origin that is not cancelled: the origin check does not apply, the reuse check does.
  const DosPeriodos d({{{"id_credito", "C1"}, {"id_situacion_credito", "3"}, {"id_credito_anterior", "C1;X"}},
                       {{"id_credito", "N1"},
                        {"id_situacion_credito", "1"},
                        {"id_credito_anterior", "C1"},
                        {"observaciones", "sin marca"}}},
                      Filas{{{"id_credito", "C1"}, {"id_situacion_credito", "1"}}});
  // Findings come unfiltered here. Row 0 cites "C1;X" and draws FORMATO_CREDITO_ANTERIOR. Row 1 is
  // new, cites C1, which is not cancelled now, and carries observations without a mark.
  EXPECT_EQ(reglas_de(prueba::ejecutar_paso(d.e(), paso_creditos_origen, 0)),
            (std::vector<std::string>{"FORMATO_CREDITO_ANTERIOR", "RENEGOCIADO_ID_REUTILIZADO"}));
  EXPECT_EQ(reglas_de(prueba::ejecutar_paso(d.e(), paso_creditos_origen, 1)),
            (std::vector<std::string>{"CREDITO_ANTERIOR_NO_CANCELADO", "OBSERVACION_NOVACION_REFINANCIADO"}));
}

// Only a credit whose current state is 7 and which existed before is checked. All changed fields
// go into one finding, with the values printed as written, for example "1,000". A change to
// id_clasificacion_credito draws nothing.
TEST(PeriodoAnterior, CancelledCreditKeepsItsContractualData) {
  const Fila antes = {{"id_credito", "C1"},          {"id_estado_credito", "6"},   {"tasa", "12.5"},
                      {"id_linea", ""},              {"mto_original", "1,000"},    {"id_moneda", "1"},
                      {"id_clasificacion_credito", "1"}, {"fecha_otorgamiento", "20240101"}};
  static const struct {
    const char* nombre;
    Fila cambios;  // over the previous record, in the current one
    const char* campo;
    const char* valor;
    const char* esperado;
  } casos[] = {
      {"same numbers in other notation, classification changed",
       {{"id_estado_credito", "7"}, {"tasa", "12.50"}, {"mto_original", "1000.00"}, {"id_moneda", "01"},
        {"id_clasificacion_credito", "5"}},
       nullptr, nullptr, nullptr},
      {"line informed on cancellation", {{"id_estado_credito", "7"}, {"id_linea", "L-7"}}, "id_linea",
       "Actual: id_linea=L-7", "Mes anterior: id_linea=\"\""},
      {"rate emptied and date rewritten, in field order",
       {{"id_estado_credito", "7"}, {"tasa", ""}, {"fecha_otorgamiento", "2024-01-01"}},
       "fecha_otorgamiento, tasa", "Actual: fecha_otorgamiento=2024-01-01; tasa=\"\"",
       "Mes anterior: fecha_otorgamiento=20240101; tasa=12.5"},
      {"empty against zero is a change", {{"id_estado_credito", "7"}, {"mto_original", ""}}, "mto_original",
       "Actual: mto_original=\"\"", "Mes anterior: mto_original=1,000"},
      {"an active credit may change", {{"id_estado_credito", "6"}, {"id_linea", "L-7"}}, nullptr, nullptr, nullptr},
  };
  for (const auto& caso : casos) {
    Fila ahora = antes;
    for (const auto& [c, v] : caso.cambios) ahora[c] = v;
    const DosPeriodos d({ahora}, Filas{antes});
    const auto f = d.paso(paso_cancelados);
    // A null campo means no finding is expected.
    if (!caso.campo) {
      EXPECT_TRUE(f.empty()) << caso.nombre << ": " << (f.empty() ? "" : f[0].campo);
      continue;
    }
    ASSERT_EQ(reglas_de(f), std::vector<std::string>{"CANCELADO_DATOS_CONTRACTUALES"}) << caso.nombre;
    EXPECT_EQ(f[0].campo, caso.campo) << caso.nombre;
    EXPECT_EQ(f[0].valor, caso.valor) << caso.nombre;
    EXPECT_EQ(f[0].valor_esperado, caso.esperado) << caso.nombre;
    EXPECT_EQ(f[0].registro, "C1") << caso.nombre;
  }
  // A credit new in this period has nothing to keep.
  Fila nuevo = antes;
  nuevo["id_credito"] = "C2";
  nuevo["id_estado_credito"] = "7";
  nuevo["id_linea"] = "L-7";
  EXPECT_TRUE(DosPeriodos({nuevo}, Filas{antes}).paso(paso_cancelados).empty());
}

// The cases show a control period that ends five years after fecha_estado: missing one day before
// the end fires SANEADO_CONTINUIDAD, and missing on that day does not. A 29 February write-off
// ends on 28 February. An unreadable date never ends control, and a zero mto_saneado lifts it.
TEST(PeriodoAnterior, PreviousPeriodPass) {
  const Fila saneado = {{"id_situacion_credito", "6"}, {"id_estado_credito", "10"},
                        {"mto_saneado", "500"},        {"fecha_estado", "20210315"},
                        {"id_modalidad_credito", "1"}};
  // Copies the base row, sets the identifier, then applies the overrides.
  auto con = [](Fila fila, std::string id, Fila cambios = {}) {
    fila["id_credito"] = std::move(id);
    for (const auto& [c, v] : cambios) fila[c] = v;
    return fila;
  };
  static const Fila vacia;
  struct Caso {
    const char* nombre;
    Filas anterior, actual;
    Fecha corte;
    std::vector<std::string> hallazgos;
  };
  // Previous state 9 missing now fires, while state 10 missing does not. Coming back to situation
  // 4 with state 6 fires even after the control period. State 7, or staying in situation 6, does
  // not. Findings follow the previous table's order, and an empty previous identifier is skipped.
  const Caso casos[] = {
      {"active credit missing now",
       {con(vacia, "A", {{"id_estado_credito", "9"}}), con(vacia, "B", {{"id_estado_credito", "10"}})},
       {},
       CORTE,
       {"CREDITO_NO_REPORTADO A"}},
      {"cancelled credit reported again", {con(vacia, "A", {{"id_estado_credito", "7"}})},
       {con(vacia, "A", {{"id_estado_credito", "7"}})}, CORTE, {"CANCELADO_PERIODO_ANTERIOR A"}},
      {"cancelled credit reported again written off with another modality",
       {con(vacia, "A", {{"id_estado_credito", "7"}, {"id_modalidad_credito", "2"}})},
       {con(saneado, "A", {{"fecha_estado", "20261031"}})},
       CORTE,
       {"CANCELADO_PERIODO_ANTERIOR A", "SANEADO_MODALIDAD A", "SANEADO_FECHA_DESINCORPORACION A"}},
      {"written off this month with the state date of this month",
       {con(vacia, "A", {{"id_estado_credito", "6"}, {"id_situacion_credito", "4"}, {"id_modalidad_credito", "1"}})},
       {con(saneado, "A", {{"fecha_estado", "20261115"}})},
       CORTE,
       {}},
      {"written off this month with an unreadable state date",
       {con(vacia, "A", {{"id_estado_credito", "6"}, {"id_situacion_credito", "4"}, {"id_modalidad_credito", "1"}})},
       {con(saneado, "A", {{"fecha_estado", "2026-10-31"}})},
       CORTE,
       {}},
      {"written off before keeps an old state date", {con(saneado, "A")}, {con(saneado, "A")}, CORTE, {}},
      {"written off, missing one day before the end of control", {con(saneado, "A")}, {}, fecha(2026, 3, 14),
       {"SANEADO_CONTINUIDAD A"}},
      {"written off, missing at the end of control", {con(saneado, "A")}, {}, fecha(2026, 3, 15), {}},
      {"written off on 29 February, control ends on 28 February",
       {con(saneado, "A", {{"fecha_estado", "20200229"}})},
       {},
       fecha(2025, 2, 27),
       {"SANEADO_CONTINUIDAD A"}},
      {"written off on 29 February, missing on 28 February five years later",
       {con(saneado, "A", {{"fecha_estado", "20200229"}})}, {}, fecha(2025, 2, 28), {}},
      {"unreadable write-off date is controlled for ever",
       {con(saneado, "A", {{"fecha_estado", "20211315"}})}, {}, fecha(2099, 12, 31), {"SANEADO_CONTINUIDAD A"}},
      {"written off without amount may disappear", {con(saneado, "A", {{"mto_saneado", "0"}})}, {}, CORTE, {}},
      {"written off in state 11, missing", {con(saneado, "A", {{"id_estado_credito", "11"}})}, {}, fecha(2026, 3, 14),
       {"SANEADO_CONTINUIDAD A"}},
      {"written off, back in the portfolio", {con(saneado, "A")},
       {con(vacia, "A", {{"id_situacion_credito", "4"}, {"id_estado_credito", "6"}})}, CORTE,
       {"SANEADO_CAMBIO_INVALIDO A"}},
      {"written off, back in the portfolio after the control period", {con(saneado, "A")},
       {con(vacia, "A", {{"id_situacion_credito", "4"}, {"id_estado_credito", "6"}})}, fecha(2027, 1, 31),
       {"SANEADO_CAMBIO_INVALIDO A"}},
      {"written off, now cancelled", {con(saneado, "A")},
       {con(vacia, "A", {{"id_situacion_credito", "1"}, {"id_estado_credito", "7"}})}, CORTE, {}},
      {"written off, still written off with another state", {con(saneado, "A")},
       {con(vacia, "A", {{"id_situacion_credito", "6"}, {"id_estado_credito", "8"}})}, CORTE, {}},
      {"previous order, identifiers without credit left out",
       {con(vacia, "B", {{"id_estado_credito", "6"}}), con(vacia, "", {{"id_estado_credito", "6"}}),
        con(vacia, "A", {{"id_estado_credito", "7"}})},
       {con(vacia, "A"), con(vacia, "N")},
       CORTE,
       {"CREDITO_NO_REPORTADO B", "CANCELADO_PERIODO_ANTERIOR A"}},
  };
  for (const Caso& caso : casos) {
    // The constructor takes the current rows first, although Caso lists the previous rows first.
    const DosPeriodos d(caso.actual, caso.anterior, caso.corte);
    EXPECT_EQ(reglas_y_registros(d.pasada()), caso.hallazgos) << caso.nombre;
  }
}

// S1 leaves write-off for the active portfolio. M1 is written off with modality "01" against "1",
// which differs because modality is not typed as a number, and its state date falls outside the
// cut-off month. P1 had state 8 and is missing.
TEST(PeriodoAnterior, PreviousPeriodPassTexts) {
  const Fila saneado_antes = {{"id_credito", "S1"},        {"id_situacion_credito", "6"}, {"id_estado_credito", "10"},
                              {"mto_saneado", "500"},      {"fecha_estado", "20210315"},  {"id_modalidad_credito", "1"}};
  const DosPeriodos d(
      {{{"id_credito", "S1"}, {"id_situacion_credito", "4"}, {"id_estado_credito", "6"}},
       {{"id_credito", "M1"},
        {"id_situacion_credito", "6"},
        {"id_estado_credito", "11"},
        {"id_modalidad_credito", "01"},
        {"fecha_estado", "20261031"}}},
      Filas{saneado_antes,
            {{"id_credito", "M1"}, {"id_situacion_credito", "1"}, {"id_estado_credito", "6"}, {"id_modalidad_credito", "1"}},
            {{"id_credito", "P1"}, {"id_estado_credito", "8"}}});
  const auto f = d.pasada();
  ASSERT_EQ(reglas_y_registros(f), (std::vector<std::string>{"SANEADO_CAMBIO_INVALIDO S1", "SANEADO_MODALIDAD M1",
                                                              "SANEADO_FECHA_DESINCORPORACION M1",
                                                              "CREDITO_NO_REPORTADO P1"}));
  EXPECT_EQ(f[0].campo, "id_situacion_credito/id_estado_credito");
  EXPECT_EQ(f[0].valor, "situación=4 (Vencido); estado=6 (Activo)");
  EXPECT_EQ(f[0].valor_esperado, "situación=6 (Saneado) o estado=7 (Cancelado)");
  EXPECT_EQ(f[1].campo, "id_modalidad_credito");
  EXPECT_EQ(f[1].valor, "01") << "compared and described as text";
  EXPECT_EQ(f[1].valor_esperado, "1 (Cuota fija)");
  EXPECT_EQ(f[2].campo, "fecha_estado");
  EXPECT_EQ(f[2].valor, "20261031");
  EXPECT_EQ(f[2].valor_esperado, "Fecha dentro de 202611");
  EXPECT_EQ(f[3].archivo, "ICC_Credito");
  EXPECT_EQ(f[3].campo, "id_credito");
  EXPECT_EQ(f[3].valor, "P1");
  EXPECT_EQ(f[3].valor_esperado, "Reportar el crédito o su cancelación en el periodo actual");
}

// C1 is now cancelled with a changed line, and N1 cites an unreported A1. These per-credit
// findings must precede the pass findings for P1 (state 9, missing) and K1 (state 7, reported
// again).
TEST(PeriodoAnterior, WholeRunPutsThePassAfterThePerCreditFindings) {
  const Filas anterior = {{{"id_credito", "P1"}, {"id_estado_credito", "9"}},
                          {{"id_credito", "C1"}, {"id_estado_credito", "6"}, {"id_linea", "L-1"}},
                          {{"id_credito", "K1"}, {"id_estado_credito", "7"}}};
  const Filas actual = {{{"id_credito", "C1"}, {"id_estado_credito", "7"}, {"id_linea", "L-2"}},
                        {{"id_credito", "N1"}, {"id_situacion_credito", "3"}, {"id_credito_anterior", "A1"}},
                        {{"id_credito", "K1"}, {"id_estado_credito", "7"}}};
  const DosPeriodos d(actual, anterior);
  const Hallazgos h = prueba::ejecutar_reglas(d.e());
  EXPECT_EQ(reglas_y_registros(solo_comparaciones(h.credito)),
            (std::vector<std::string>{"CANCELADO_DATOS_CONTRACTUALES C1", "CREDITO_ANTERIOR_NO_CANCELADO N1",
                                      "CREDITO_NO_REPORTADO P1", "CANCELADO_PERIODO_ANTERIOR K1"}));
  // Every per-credit finding of the last credit comes before the first finding of the pass.
  const auto primera_de_pasada = std::find_if(h.credito.begin(), h.credito.end(), [](const auto& x) {
    return x.regla == "CREDITO_NO_REPORTADO";
  });
  // After the first pass finding, only the pass's codes may follow.
  for (auto it = primera_de_pasada; it != h.credito.end(); ++it)
    EXPECT_TRUE(it->regla == "CREDITO_NO_REPORTADO" || it->regla == "CANCELADO_PERIODO_ANTERIOR") << it->regla;

  // Without a previous period none of the comparisons runs.
  const DosPeriodos sin_anterior(actual, std::nullopt);
  EXPECT_TRUE(solo_comparaciones(prueba::ejecutar_reglas(sin_anterior.e()).credito).empty());
}

// The declared codes must match COMPARACIONES exactly, so a new comparison rule also needs adding
// to that set.
TEST(PeriodoAnterior, EveryComparisonIsDeclared) {
  ReglasDeclaradas declaradas;
  declarar_reglas_periodo_anterior(declaradas);
  std::set<std::string> codigos;
  for (const Regla* r : declaradas) codigos.insert(std::string(r->codigo));
  EXPECT_EQ(codigos, COMPARACIONES);
}

}  // namespace
}  // namespace zema
