/*
 * Exercises the cross-file rules that link credits, persons, the credit-person relation, analysts
 * and credit lines, and the order in which the rule passes emit findings. Each test builds small
 * tables with the prueba helpers and points an EntradasReglas at them, setting the hay_* flags
 * where a rule checks them. It then builds an EntornoReglas, whose cruces indices come from those
 * tables, runs one pass or step, and compares the Hallazgos lists credito, persona and cruces.
 * Most tests are table-driven and stream the case name on failure. The last tests check that the
 * threaded runner matches the passes run in sequence, and that coverage marks cross rules from
 * what they need.
 */
#include "rules/cruces.h"

#include <gtest/gtest.h>

#include "comun/personas_prueba.h"
#include "coverage/reglas_prueba.h"
#include "rules/campos_credito.h"
#include "rules/periodo_anterior.h"
#include "rules/reglas_registro.h"

namespace zema {
namespace {

using prueba::con;
using prueba::PERSONA_JURIDICA;
using prueba::PERSONA_NATURAL;
using prueba::reglas_de;
using prueba::solo;
using V = std::vector<std::string>;

// Credit rows C1, "", C1, C2 and person rows P1, P2, P1 are chosen so that repeats and an empty
// identifier show how each index keys its rows.
TEST(Cruces, IndexesKeepTheFirstCreditAndPersonAndTheLastLine) {
  prueba::EntradasPrueba p;
  // The empty id_credito on row 1 counts as its own identifier, which is why ids_credito below
  // holds three entries rather than two.
  const Tabla creditos = prueba::tabla_credito({{{"id_credito", "C1"}, {"id_moneda", "1"}},
                                                {{"id_credito", ""}, {"id_moneda", "2"}},
                                                {{"id_credito", "C1"}, {"id_moneda", "2"}},
                                                {{"id_credito", "C2"}}});
  const Tabla personas = prueba::tabla_persona({con(PERSONA_NATURAL, {{"id_persona", "P1"}}),
                                                con(PERSONA_NATURAL, {{"id_persona", "P2"}}),
                                                con(PERSONA_NATURAL, {{"id_persona", "P1"}, {"id_tipo_documento", "3"}})});
  // Relation rows: one matching pair, one pair absent from both files (C9/P9), and one with an
  // empty credit that matches credit row 1.
  const Tabla relacion = prueba::tabla_relacion({{"C1", "P1", "1", "1"}, {"C9", "P9", "1", "1"}, {"", "P1", "1", "1"}});
  // L1 appears twice with different currencies, the empty identifier is present, and L2 carries an
  // unreadable currency, so each case of the line map is covered.
  const Tabla lineas = prueba::tabla({"id_linea", "id_moneda_linea"}, {{"L1", "1"}, {"L1", "3"}, {"", "2"}, {"L2", "x"}});
  const Tabla analistas = prueba::tabla({"id_analista"}, {{"A1"}, {""}});
  EntradasReglas entradas = p.listas();
  entradas.credito = &creditos;
  entradas.persona = &personas;
  entradas.credito_persona = &relacion;
  entradas.analista = &analistas;
  entradas.linea_credito = &lineas;
  const EntornoReglas e(entradas);
  const IndicesCruce& ic = e.cruces;
  // The three distinct credit identifiers are C1, the empty string and C2.
  EXPECT_EQ(ic.ids_credito.size(), 3u);
  // Each credit row maps to the first row with its identifier: rows 0 and 2 (both C1) map to 0,
  // while the empty id on row 1 and C2 on row 3 map to themselves.
  EXPECT_EQ(ic.primer_credito, (std::vector<uint32_t>{0, 1, 0, 3}));
  EXPECT_EQ(ic.ids_persona.size(), 2u);
  // Row 2 repeats P1, so it points back to row 0.
  EXPECT_EQ(ic.primera_persona, (std::vector<uint32_t>{0, 1, 0}));
  // Relation rows resolve to the first matching credit row. C9 finds none and gets SIN_FILA, and
  // the empty credit resolves to credit row 1.
  EXPECT_EQ(ic.credito_de_relacion, (std::vector<uint32_t>{0, SIN_FILA, 1}));
  EXPECT_EQ(ic.persona_de_relacion, (std::vector<uint32_t>{0, SIN_FILA, 0}));
  // Takes a credit row, not an identifier. Rows 0 and 2 share C1, row 1's empty id is named by
  // relation row 2, and only C2 on row 3 is absent.
  EXPECT_EQ((std::vector<bool>{ic.credito_en_relacion(0), ic.credito_en_relacion(1), ic.credito_en_relacion(2),
                               ic.credito_en_relacion(3)}),
            (std::vector<bool>{true, true, true, false}));
  // Takes a person row and its identifier. Row 2 is P1, which the relation names, while P2 appears
  // in no relation row.
  EXPECT_TRUE(ic.persona_en_relacion(2, "P1"));
  EXPECT_FALSE(ic.persona_en_relacion(1, "P2"));
  EXPECT_EQ(ic.ids_analista.size(), 2u);
  EXPECT_TRUE(ic.ids_analista.contains("A1") && ic.ids_analista.contains(""));
  // The map has no empty-identifier entry, so it holds only L1 and L2.
  ASSERT_EQ(ic.monedas_linea_por_identificador.size(), 2u);
  // L1 is listed with currency 1 and then 3; the later line wins.
  EXPECT_EQ(*ic.monedas_linea_por_identificador.buscar("L1"), Codigo(3));
  // An unreadable currency such as "x" is stored as an empty Codigo rather than dropping the line.
  EXPECT_EQ(*ic.monedas_linea_por_identificador.buscar("L2"), Codigo());
  EXPECT_FALSE(ic.monedas_linea_por_identificador.contains(""));

  // A person table without id_persona reads every identifier as empty; a relation
  // table without id_credito names no credit.
  std::vector<std::string> columnas(NOMBRES_COLUMNAS_PERSONA.begin(), NOMBRES_COLUMNAS_PERSONA.end());
  // Only the identifier column is removed, so the rest of the person layout still loads.
  std::erase(columnas, "id_persona");
  const Tabla sin_id = prueba::tabla_persona({PERSONA_NATURAL}, columnas);
  const Tabla relacion_sin_credito = prueba::tabla({"id_persona", "id_tipo_documento", "id_moneda"}, {{"", "1", "1"}});
  entradas.persona = &sin_id;
  entradas.credito_persona = &relacion_sin_credito;
  const EntornoReglas sin(entradas);
  // Unlike the credit index, no empty identifier is recorded when the column itself is missing.
  EXPECT_TRUE(sin.cruces.ids_persona.empty());
  // The relation row's empty id_persona still matches person row 0, whose missing column reads as
  // empty.
  EXPECT_TRUE(sin.cruces.persona_en_relacion(0, ""));
  // With no id_credito column, no relation row resolves to a credit, so even credit row 0 is
  // reported as absent.
  EXPECT_FALSE(sin.cruces.credito_en_relacion(0));
}

// A pair repeated anywhere in the file flags every record of that pair, not only the later ones.
// The currency column is ignored, and an empty credit still forms a pair.
TEST(Cruces, DuplicatePairsGiveOneFindingPerRecordInFileOrder) {
  prueba::EntradasPrueba p;
  const Tabla relacion = prueba::tabla_relacion({{"C1", "P1", "1", "1"},
                                                 {"C1", "P2", "1", "1"},
                                                 {"C2", "P1", "1", "1"},
                                                 {"C1", "P1", "1", "2"},
                                                 {"", "P3", "1", "1"},
                                                 {"", "P3", "1", "1"}});
  EntradasReglas entradas = p.listas();
  entradas.credito_persona = &relacion;
  {
    // The relation table is set, but hay_credito_persona is still false.
    const EntornoReglas e(entradas);
    Hallazgos h(prueba::SIN_FILTRO);
    duplicados_credito_persona(e, h);
    // The duplicate check is gated on the hay_credito_persona flag, not on the table pointer.
    EXPECT_TRUE(h.cruces.empty()) << "sin archivo de relación cargado";
  }
  entradas.hay_credito_persona = true;
  const EntornoReglas e(entradas);
  Hallazgos h(prueba::SIN_FILTRO);
  duplicados_credito_persona(e, h);
  // Rows 0 and 3 share C1/P1 even though their currencies differ, and rows 4 and 5 share the empty
  // credit with P3. The findings follow the file order of those four rows, and the record label is
  // the credit identifier, which is empty for the last two.
  ASSERT_EQ(solo(h.cruces, {"01.004.005"}), (V{"01.004.005 C1", "01.004.005 C1", "01.004.005 ", "01.004.005 "}));
  EXPECT_EQ(h.cruces[0].archivo, "ICC_Credito_Persona");
  EXPECT_EQ(h.cruces[0].campo, "id_credito/id_persona");
  EXPECT_EQ(h.cruces[0].valor, "C1/P1");
  EXPECT_EQ(h.cruces[0].valor_esperado, "Relación única");
  EXPECT_EQ(h.cruces[0].detalle, "El crédito se encuentra duplicado en Créditos por Persona.");
  // With an empty credit, the valor joins an empty string and the person, giving "/P3".
  EXPECT_EQ(h.cruces[2].valor, "/P3");
}

TEST(Cruces, AnalystOfTheCreditMustExist) {
  // Each case gives the analyst on credit C1, the analyst file's identifiers, whether that file
  // counts as loaded, and whether a finding is expected.
  static const struct {
    const char* nombre;
    const char* analista;
    V analistas;
    bool hay_analista;
    bool hallazgo;
  } casos[] = {
      {"NA no se busca", "NA", {"A1"}, true, false},
      {"na no se busca", "na", {"A1"}, true, false},
      {"registrado", "A1", {"A1"}, true, false},
      {"no registrado", "A2", {"A1"}, true, true},
      {"sin archivo de analistas", "A2", {}, false, false},
      {"vacio", "", {"A1"}, true, true},
      {"vacio con un analista sin identificador", "", {"A1", ""}, true, false},
      {"N/A se busca", "N/A", {"A1"}, true, true},
  };
  // Every case rebuilds its inputs, so no index or finding carries over between cases.
  for (const auto& caso : casos) {
    prueba::EntradasPrueba p;
    const Tabla creditos = prueba::tabla_credito({{{"id_credito", "C1"}, {"id_analista", caso.analista}}});
    Tabla analistas({"id_analista", "nombre"});
    for (const auto& id : caso.analistas) analistas.agregar_fila({id, "Nombre"});
    EntradasReglas entradas = p.listas();
    entradas.credito = &creditos;
    entradas.analista = &analistas;
    // The analyst table is always pointed to, so the "sin archivo de analistas" case shows the
    // rule depends on the hay_analista flag.
    entradas.hay_analista = caso.hay_analista;
    const EntornoReglas e(entradas);
    // The rule skips NA in any letter case, but it still looks up N/A and the empty string. An
    // empty analyst passes only when the analyst file holds an empty identifier.
    const Hallazgos h = prueba::hallazgos_paso(e, paso_analista_existente);
    // Although this is a cross-file check, its finding goes to the credit list rather than cruces.
    EXPECT_TRUE(h.cruces.empty()) << caso.nombre;
    ASSERT_EQ(h.credito.size(), caso.hallazgo ? 1u : 0u) << caso.nombre;
    if (!caso.hallazgo) continue;
    const FilaInconsistencia& f = h.credito[0];
    EXPECT_EQ(f.archivo, "ICC_Credito") << caso.nombre;
    EXPECT_EQ(f.registro, "C1") << caso.nombre;
    EXPECT_EQ(f.regla, "01.001.078") << caso.nombre;
    EXPECT_EQ(f.campo, "id_analista") << caso.nombre;
    EXPECT_EQ(f.valor, caso.analista) << caso.nombre;
    EXPECT_EQ(f.valor_esperado, "Existente en ICC_Analista") << caso.nombre;
    EXPECT_EQ(f.detalle, "El analista registrado no existe en ICC_Analista.") << caso.nombre;
  }
}

// Checks each credit row against the relation, reporting the credit row once the relation file is
// flagged as loaded.
TEST(Cruces, CreditMustAppearInTheRelationWhenItWasLoaded) {
  prueba::EntradasPrueba p;
  const Tabla creditos = prueba::tabla_credito({{{"id_credito", "C1"}}, {{"id_credito", "C2"}}, {{"id_credito", ""}}});
  const Tabla relacion = prueba::tabla_relacion({{"C1", "P1", "1", "1"}});
  EntradasReglas entradas = p.listas();
  entradas.credito = &creditos;
  entradas.credito_persona = &relacion;
  {
    const EntornoReglas e(entradas);
    // The trailing argument to hallazgos_paso selects the credit row checked, here C2, which is
    // absent from the relation.
    EXPECT_TRUE(prueba::hallazgos_paso(e, paso_credito_en_relacion, 1).cruces.empty()) << "sin archivo de relación";
  }
  entradas.hay_credito_persona = true;
  const EntornoReglas e(entradas);
  // Row 0 is C1, which the relation names, so it yields nothing.
  EXPECT_TRUE(prueba::hallazgos_paso(e, paso_credito_en_relacion, 0).cruces.empty());
  const Hallazgos h = prueba::hallazgos_paso(e, paso_credito_en_relacion, 1);
  EXPECT_TRUE(h.credito.empty());
  ASSERT_EQ(h.cruces.size(), 1u);
  const FilaInconsistencia& f = h.cruces[0];
  EXPECT_EQ(f.archivo, "ICC_Credito vs ICC_Credito_Persona");
  EXPECT_EQ(f.registro, "C2");
  EXPECT_EQ(f.regla, "01.001.029");
  EXPECT_EQ(f.campo, "id_credito");
  EXPECT_EQ(f.valor, "C2");
  EXPECT_EQ(f.valor_esperado, "Debe existir en ICC_Credito_Persona");
  EXPECT_EQ(f.detalle, "Crédito no está registrado en la relación crédito-persona");
  // Row 2 has an empty credit identifier. The relation has no empty credit, so it is flagged as
  // well.
  EXPECT_EQ(reglas_de(prueba::hallazgos_paso(e, paso_credito_en_relacion, 2).cruces), V{"01.001.029"});
}

// Each case sets id_linea and id_moneda_linea on credit C1 and whether the line file is supplied.
// It expects either no finding, a marker finding in the credit list, or a cross finding in cruces.
TEST(Cruces, CreditLineMarkerExistenceAndCurrency) {
  static const struct {
    const char* nombre;
    const char* linea;
    const char* moneda_linea;
    bool con_lineas;
    const char* regla;  // "" for no finding
    bool cruce;
    const char* campo;
    const char* valor;
    const char* esperado;
  } casos[] = {
      {"n/a sin archivo de lineas", "n/a", "", false, "ID_LINEA_SIN_LINEA", false, "id_linea", "n/a", "Vacío \"\""},
      {"n/a con archivo de lineas", "n/a", "", true, "ID_LINEA_SIN_LINEA", false, "id_linea", "n/a", "Vacío \"\""},
      {"cero", "0", "1", true, "ID_LINEA_SIN_LINEA", false, "id_linea", "0", "Vacío \"\""},
      {"NA", "NA", "1", true, "ID_LINEA_SIN_LINEA", false, "id_linea", "NA", "Vacío \"\""},
      {"N/D", "N/D", "1", false, "ID_LINEA_SIN_LINEA", false, "id_linea", "N/D", "Vacío \"\""},
      {"vacia", "", "", true, "", false, "", "", ""},
      {"ausente del archivo de lineas", "L9", "1", true, "01.001.064", true, "id_linea", "L9",
       "Existe en ICC_Linea_Credito"},
      {"sin archivo de lineas", "L9", "1", false, "", false, "", "", ""},
      {"moneda distinta", "L3", "1", true, "01.001.064", true, "id_moneda_linea", "1 (Córdoba)", "3 (Dólar)"},
      {"misma moneda", "L3", "3", true, "", false, "", "", ""},
      {"misma moneda con decimales", "L3", "3.0", true, "", false, "", "", ""},
      {"credito sin moneda de linea", "L3", "", true, "01.001.064", true, "id_moneda_linea", "", "3 (Dólar)"},
      {"linea sin moneda legible", "L5", "1", true, "", false, "", "", ""},
      {"linea repetida: la ultima decide", "L7", "1", true, "01.001.064", true, "id_moneda_linea", "1 (Córdoba)",
       "2"},
  };
  // L5 carries an unreadable currency, and L7 is listed twice with currencies 1 and then 2.
  const Tabla lineas = prueba::tabla({"id_linea", "id_moneda_linea"},
                                     {{"L3", "3"}, {"L5", "x"}, {"L7", "1"}, {"L7", "2"}});
  for (const auto& caso : casos) {
    prueba::EntradasPrueba p;
    // Labels are given only for currencies 1 and 3, so a code without a label, such as L7's 2, is
    // shown bare in valor_esperado.
    p.etiquetas["id_moneda"] = {{"1", "Córdoba"}, {"3", "Dólar"}};
    const Tabla creditos = prueba::tabla_credito(
        {{{"id_credito", "C1"}, {"id_linea", caso.linea}, {"id_moneda_linea", caso.moneda_linea}}});
    EntradasReglas entradas = p.listas();
    entradas.credito = &creditos;
    // Marker values (n/a, 0, NA, N/D) are flagged whether or not a line file exists. The existence
    // and currency checks run only when linea_credito is non-null.
    entradas.linea_credito = caso.con_lineas ? &lineas : nullptr;
    const EntornoReglas e(entradas);
    const Hallazgos h = prueba::hallazgos_paso(e, paso_linea_credito);
    // A cross finding must land in cruces and a marker finding in credito, and the opposite list
    // must then stay empty.
    const auto& lista = caso.cruce ? h.cruces : h.credito;
    const auto& otra = caso.cruce ? h.credito : h.cruces;
    EXPECT_TRUE(otra.empty()) << caso.nombre;
    // An empty regla string means the case expects no finding.
    ASSERT_EQ(lista.size(), *caso.regla ? 1u : 0u) << caso.nombre;
    if (!*caso.regla) continue;
    const FilaInconsistencia& f = lista[0];
    EXPECT_EQ(f.archivo, caso.cruce ? "ICC_Credito vs ICC_Linea_Credito" : "ICC_Credito") << caso.nombre;
    EXPECT_EQ(f.registro, "C1") << caso.nombre;
    EXPECT_EQ(f.regla, caso.regla) << caso.nombre;
    EXPECT_EQ(f.campo, caso.campo) << caso.nombre;
    EXPECT_EQ(f.valor, caso.valor) << caso.nombre;
    EXPECT_EQ(f.valor_esperado, caso.esperado) << caso.nombre;
  }
}

// Credit rows 0, 1 and 2 hit, in turn, the marker rule, the missing-line rule and the
// currency-mismatch rule, so each detail text is checked once.
TEST(Cruces, LineTextsAreTheSystemsOwn) {
  prueba::EntradasPrueba p;
  const Tabla creditos = prueba::tabla_credito({{{"id_credito", "C1"}, {"id_linea", "0"}},
                                                {{"id_credito", "C2"}, {"id_linea", "L9"}},
                                                {{"id_credito", "C3"}, {"id_linea", "L1"}, {"id_moneda_linea", "2"}}});
  const Tabla lineas = prueba::tabla({"id_linea", "id_moneda_linea"}, {{"L1", "1"}});
  EntradasReglas entradas = p.listas();
  entradas.credito = &creditos;
  entradas.linea_credito = &lineas;
  const EntornoReglas e(entradas);
  EXPECT_EQ(prueba::hallazgos_paso(e, paso_linea_credito, 0).credito.at(0).detalle,
            "Si el crédito no tiene línea de crédito, dejar id_linea vacío (\"\") en lugar de 0, NA, N/A o N/D.");
  EXPECT_EQ(prueba::hallazgos_paso(e, paso_linea_credito, 1).cruces.at(0).detalle,
            "La línea de crédito registrada en ICC_Credito no existe en ICC_Linea_Credito.");
  EXPECT_EQ(prueba::hallazgos_paso(e, paso_linea_credito, 2).cruces.at(0).detalle,
            "La moneda de la línea en ICC_Credito no coincide con ICC_Linea_Credito.");
}

// The credit-person pass against a credit file (C1 first in currency 1, then
// in 2; C2 in 2) and a person file (a natural person with document 1 and one
// with a residence card, document 3).
TEST(Cruces, CreditPersonPass) {
  // A relation row that produces no finding against the credit and person files below. It is
  // repeated to build the multi-row cases.
  static const std::vector<std::string> VALIDA = {"C1", "001-010190-0001N", "1", "1"};
  static const struct {
    const char* nombre;
    std::vector<std::vector<std::string>> relacion;
    bool hay_credito, hay_persona;
    V hallazgos;  // "Regla Registro"
  } casos[] = {
      {"valida", {VALIDA, {"C2", "AB1234567", "3", "2"}}, true, true, {}},
      {"quinta sin credito", {VALIDA, VALIDA, VALIDA, VALIDA, {"", "001-010190-0001N", "1", "1"}}, true, true,
       {"01.004.006 5", "01.004.008 "}},
      {"sin persona", {{"C1", "", "1", "1"}}, true, true, {"01.004.009 C1", "01.004.011 C1", "01.004.004 C1"}},
      {"sin credito ni persona, tercera", {VALIDA, VALIDA, {"", "", "7", "1"}}, true, true,
       {"01.004.006 3", "01.004.009 3", "01.004.008 ", "01.004.004 "}},
      {"documento vacio", {{"C1", "001-010190-0001N", "", "1"}}, true, true, {"01.004.002 C1", "01.004.001 C1"}},
      {"documento 8", {{"C1", "001-010190-0001N", "8", "1"}}, true, true,
       {"01.004.001 C1", "DOCUMENTO_NO_COINCIDE C1"}},
      {"moneda X", {{"C1", "001-010190-0001N", "1", "X"}}, true, true, {"01.004.007 C1"}},
      {"moneda vacia", {{"C1", "001-010190-0001N", "1", ""}}, true, true, {"01.004.007 C1"}},
      {"moneda 4", {{"C1", "001-010190-0001N", "1", "4"}}, true, true, {"01.004.003 C1", "MONEDA_NO_COINCIDE C1"}},
      {"moneda 2: decide el primer registro del credito", {{"C1", "001-010190-0001N", "1", "2"}}, true, true,
       {"MONEDA_NO_COINCIDE C1"}},
      {"moneda 2 del credito C2", {{"C2", "001-010190-0001N", "1", "2.0"}}, true, true, {}},
      {"cedula con letra equivocada", {{"C1", "0010101900001A", "1", "1"}}, true, true,
       {"01.004.011 C1", "01.004.004 C1"}},
      {"RUC invalido", {{"C1", "J031", "2", "1"}}, true, true, {"01.004.010 C1", "01.004.004 C1"}},
      {"residencia corta", {{"C1", "AB123", "3", "1"}}, true, true, {"01.004.012 C1", "01.004.004 C1"}},
      {"documento distinto del de la persona", {{"C1", "AB1234567", "1", "1"}}, true, true,
       {"01.004.011 C1", "DOCUMENTO_NO_COINCIDE C1"}},
      {"documento distinto sin archivo de personas", {{"C1", "AB1234567", "1", "1"}}, true, false,
       {"01.004.011 C1"}},
      {"credito inexistente", {{"C9", "001-010190-0001N", "1", "1"}}, true, true, {"01.004.008 C9"}},
      {"credito inexistente sin archivo de creditos", {{"C9", "001-010190-0001N", "1", "1"}}, false, true, {}},
      {"persona inexistente", {{"C1", "P9", "7", "1"}}, true, true, {"01.004.004 C1"}},
  };
  // C1 appears twice, first in currency 1 and then in 2, so the currency check must compare
  // against the first C1 row.
  const Tabla creditos = prueba::tabla_credito({{{"id_credito", "C1"}, {"id_moneda", "1"}},
                                                {{"id_credito", "C2"}, {"id_moneda", "2"}},
                                                {{"id_credito", "C1"}, {"id_moneda", "2"}}});
  // The first person uses the PERSONA_NATURAL defaults. The second is a residence-card holder
  // whose identifier and card number are both AB1234567, with document type 3.
  const Tabla personas = prueba::tabla_persona(
      {PERSONA_NATURAL,
       con(PERSONA_NATURAL,
           {{"id_persona", "AB1234567"}, {"id_tipo_documento", "3"}, {"id_cedula_residencia", "AB1234567"}})});
  for (const auto& caso : casos) {
    prueba::EntradasPrueba p;
    Tabla relacion({"id_credito", "id_persona", "id_tipo_documento", "id_moneda"});
    // The rows are passed as string_views into caso.relacion, which outlives this loop iteration.
    for (const auto& fila : caso.relacion) relacion.agregar_fila(std::vector<std::string_view>(fila.begin(), fila.end()));
    EntradasReglas entradas = p.listas();
    entradas.credito = caso.hay_credito ? &creditos : nullptr;
    entradas.persona = caso.hay_persona ? &personas : nullptr;
    entradas.credito_persona = &relacion;
    entradas.hay_credito = caso.hay_credito;
    entradas.hay_persona = caso.hay_persona;
    // All three hay flags mirror whether each table is supplied, so the "sin archivo" cases switch
    // off both the pointer and the flag.
    entradas.hay_credito_persona = true;
    const EntornoReglas e(entradas);
    Hallazgos h(prueba::SIN_FILTRO);
    pasada_credito_persona(e, h);
    // The pass writes only to cruces, and every finding names the relation file.
    EXPECT_TRUE(h.credito.empty() && h.persona.empty()) << caso.nombre;
    V obtenidos;
    for (const auto& f : h.cruces) {
      obtenidos.push_back(std::string(f.regla) + " " + std::string(f.registro));
      EXPECT_EQ(f.archivo, "ICC_Credito_Persona") << caso.nombre;
    }
    EXPECT_EQ(obtenidos, caso.hallazgos) << caso.nombre;
  }
}

// Three relation rows, each hitting several rules, fix both the order of findings within a record
// and each finding's texts and described codes.
TEST(Cruces, CreditPersonTextsWithDescribedCodes) {
  prueba::EntradasPrueba p;
  p.etiquetas["id_moneda"] = {{"1", "Córdoba"}, {"2", "Dólar"}};
  p.etiquetas["id_tipo_documento"] = {{"1", "Cédula"}, {"3", "Residencia"}};
  // The local catalogue limits currency to 1 and 2, so the second row's currency 3 is out of
  // catalogue.
  p.catalogos_locales["id_moneda"] = {"1", "2"};
  const Tabla creditos = prueba::tabla_credito({{{"id_credito", "C1"}, {"id_moneda", "1"}}});
  const Tabla personas = prueba::tabla_persona({con(PERSONA_NATURAL, {{"id_persona", "R1"}, {"id_tipo_documento", "3"}})});
  // Row 0 has type "1.0", which reads as type 1, against R1's type 3, and currency 2 against C1's
  // 1. Row 1 is empty except for currency 3. Row 2 has type 3 and an unreadable currency.
  const Tabla relacion = prueba::tabla_relacion({{"C1", "R1", "1.0", "2"},
                                                 {"", "", "", "3"},
                                                 {"C1", "R1", "3", "X"}});
  EntradasReglas entradas = p.listas();
  entradas.credito = &creditos;
  entradas.persona = &personas;
  entradas.credito_persona = &relacion;
  entradas.hay_credito = entradas.hay_persona = entradas.hay_credito_persona = true;
  const EntornoReglas e(entradas);
  Hallazgos h(prueba::SIN_FILTRO);
  pasada_credito_persona(e, h);
  // Row 0 yields 011, MONEDA and DOCUMENTO. Row 1 yields 006, 009, 002, 001, 003, 008 and 004. Row
  // 2 yields 012 and 007. The mismatch checks are skipped on row 2 because its type matches and
  // its currency is unreadable.
  ASSERT_EQ(reglas_de(h.cruces),
            (V{"01.004.011", "MONEDA_NO_COINCIDE", "DOCUMENTO_NO_COINCIDE", "01.004.006", "01.004.009", "01.004.002",
               "01.004.001", "01.004.003", "01.004.008", "01.004.004", "01.004.012", "01.004.007"}));
  const auto& f = h.cruces;
  // R1 is checked as a type 1 identity card because the relation row says "1.0", not by the
  // person's own type.
  EXPECT_EQ(f[0].valor_esperado, "Cédula nicaragüense válida");
  EXPECT_EQ(f[0].detalle,
            "El Número de identificación, cédula de identidad, registrado en Créditos por Persona es inválido.");
  EXPECT_EQ(f[1].campo, "id_moneda");
  EXPECT_EQ(f[1].valor, "2 (Dólar)");
  EXPECT_EQ(f[1].valor_esperado, "1 (Córdoba)");
  EXPECT_EQ(f[1].detalle, "Moneda en crédito-persona no coincide con crédito");
  EXPECT_EQ(f[2].campo, "id_tipo_documento");
  EXPECT_EQ(f[2].valor, "1 (Cédula)");
  EXPECT_EQ(f[2].valor_esperado, "3 (Residencia)");
  EXPECT_EQ(f[2].detalle, "Tipo de documento en crédito-persona no coincide con persona");
  // With an empty credit, the record is the 1-based row number, so the second row reads "2".
  EXPECT_EQ(f[3].registro, "2");
  EXPECT_EQ(f[3].valor_esperado, "No vacío");
  EXPECT_EQ(f[3].detalle, "El crédito no puede estar vacío en Créditos por Persona.");
  EXPECT_EQ(f[4].registro, "2");
  EXPECT_EQ(f[4].detalle, "La identificación del deudor no puede estar vacía en Créditos por Persona.");
  EXPECT_EQ(f[5].valor, "");
  EXPECT_EQ(f[5].valor_esperado, "Tipo de documento no vacío");
  EXPECT_EQ(f[5].detalle, "El tipo de documento no puede estar vacío.");
  EXPECT_EQ(f[6].valor, "");
  // The document-type catalogue is listed in order, with the etiquetas label attached only where
  // one was given.
  EXPECT_EQ(f[6].valor_esperado, "1 (Cédula), 2, 3 (Residencia), 4, 5, 6, 7, 9");
  EXPECT_EQ(f[6].detalle, "Tipo de documento fuera de catálogo en Créditos por Persona.");
  EXPECT_EQ(f[7].registro, "2");
  EXPECT_EQ(f[7].valor, "3");
  EXPECT_EQ(f[7].valor_esperado, "1 (Córdoba), 2 (Dólar)");
  EXPECT_EQ(f[7].detalle, "Moneda fuera de catálogo en Créditos por Persona.");
  // The existence findings use the credit identifier as their record, which is empty here, instead
  // of the row number used by the emptiness rules.
  EXPECT_EQ(f[8].registro, "");
  EXPECT_EQ(f[8].valor_esperado, "Existe en ICC_Credito");
  EXPECT_EQ(f[8].detalle, "Crédito en relación no existe en ICC_Credito");
  EXPECT_EQ(f[9].registro, "");
  EXPECT_EQ(f[9].valor_esperado, "Existe en ICC_Persona");
  EXPECT_EQ(f[9].detalle, "Persona en relación no existe en ICC_Persona");
  EXPECT_EQ(f[10].valor_esperado, "Longitud entre 9 y 12");
  EXPECT_EQ(f[10].detalle,
            "La longitud del número de registro de la cédula de residencia, registrada en Créditos por Persona debe "
            "estar entre 9 y 12.");
  // Row 2 does carry C1. An unreadable currency "X" is reported under the same empty-currency
  // rule, keeping the raw value.
  EXPECT_EQ(f[11].registro, "C1");
  EXPECT_EQ(f[11].valor, "X");
  EXPECT_EQ(f[11].valor_esperado, "No vacío");
  EXPECT_EQ(f[11].detalle, "El código de moneda no puede estar vacío en Créditos por Persona.");
}

// With no id_moneda column in the relation, the checks that would flag the empty type, C9 or P9
// are skipped. The duplicate, credit-in-relation and per-person rules still run.
TEST(Cruces, RelationTableWithoutACurrencySkipsOnlyTheCreditPersonPass) {
  prueba::EntradasPrueba p;
  const Tabla creditos = prueba::tabla_credito({{{"id_credito", "C1"}}, {{"id_credito", "C2"}}});
  const Tabla personas = prueba::tabla_persona({PERSONA_NATURAL, PERSONA_JURIDICA});
  // Rows 0 and 1 repeat one pair, and row 2 names a credit and person absent from their files with
  // an empty document type.
  const Tabla relacion = prueba::tabla({"id_credito", "id_persona", "id_tipo_documento"},
                                       {{"C1", "001-010190-0001N", "1"}, {"C1", "001-010190-0001N", "1"},
                                        {"C9", "P9", ""}});
  EntradasReglas entradas = p.listas();
  entradas.credito = &creditos;
  entradas.persona = &personas;
  entradas.credito_persona = &relacion;
  entradas.hay_credito = entradas.hay_persona = entradas.hay_credito_persona = true;
  const EntornoReglas e(entradas);
  const Hallazgos h = prueba::ejecutar_reglas(e);
  // Only the juridical person from PERSONA_JURIDICA is missing from the relation, and none of
  // 01.004.002/008/004/007 appear.
  EXPECT_EQ(solo(h.cruces, {"01.004.005", "01.001.029", "CREDITO_PERSONA", "01.004.002", "01.004.008",
                            "01.004.004", "01.004.007"}),
            (V{"01.004.005 C1", "01.004.005 C1", "01.001.029 C2", "CREDITO_PERSONA J0310000000001"}));
}

// Duplicates first, then the per-credit pass, the per-person pass (CREDITO_PERSONA
// closing each person) and the credit-person pass.
TEST(ReglasRegistro, PassesRunInTheirOrder) {
  // The tables are built so that each pass emits findings and the interleaving of passes can be
  // read from the list order.
  prueba::EntradasPrueba p;
  // C1 is repeated with an unknown analyst A9 and two line markers, and C2 also has A9. Only A1 is
  // registered.
  const Tabla creditos = prueba::tabla_credito(
      {{{"id_credito", "C1"}, {"id_analista", "A9"}, {"id_linea", "NA"}, {"id_moneda", "1"}},
       {{"id_credito", "C1"}, {"id_analista", "A1"}, {"id_linea", "0"}, {"id_moneda", "1"}},
       {{"id_credito", "C2"}, {"id_analista", "A9"}, {"id_moneda", "1"}}});
  const Tabla personas = prueba::tabla_persona({con(PERSONA_NATURAL, {{"id_persona", "P1"}}),
                                                con(PERSONA_NATURAL, {{"id_persona", "P1"}}),
                                                con(PERSONA_NATURAL, {{"id_persona", "P2"}}),
                                                con(PERSONA_JURIDICA, {{"id_persona", "P3"}})});
  // P1 appears in both relation rows for C1, so P2 and P3 are the persons without a relation. C9
  // is an unknown credit.
  const Tabla relacion = prueba::tabla_relacion(
      {{"C1", "P1", "1", "1"}, {"C1", "P1", "1", "1"}, {"C9", "P1", "1", "1"}});
  const Tabla analistas = prueba::tabla({"id_analista"}, {{"A1"}});
  EntradasReglas entradas = p.listas();
  entradas.credito = &creditos;
  entradas.persona = &personas;
  entradas.credito_persona = &relacion;
  entradas.analista = &analistas;
  entradas.hay_credito = entradas.hay_persona = entradas.hay_credito_persona = entradas.hay_analista = true;
  const EntornoReglas e(entradas);
  const Hallazgos h = prueba::ejecutar_reglas(e);

  // The credit duplicate yields a single 01.001.032 for C1 before the per-credit findings. Those
  // come row by row: row 0 gives its analyst and then its marker, row 1 gives its marker, and row
  // 2 gives its analyst.
  EXPECT_EQ(solo(h.credito, {"01.001.032", "01.001.078", "ID_LINEA_SIN_LINEA"}),
            (V{"01.001.032 C1", "01.001.078 C1", "ID_LINEA_SIN_LINEA C1", "ID_LINEA_SIN_LINEA C1",
               "01.001.078 C2"}));
  // The duplicated P1 gives one 01.003.011, while 01.003.012 fires for every natural-person row,
  // including both P1 rows.
  EXPECT_EQ(solo(h.persona, {"01.003.011", "01.003.012", "01.003.016"}),
            (V{"01.003.011 P1", "01.003.012 P1", "01.003.012 P1", "01.003.012 P2", "01.003.016 P3"}));
  // In cruces, the duplicate pairs come first, then C2 from the credit pass, then the persons
  // without a relation, then the credit-person findings per relation row. The P1 identifier fails
  // the type 1 document check on each row.
  EXPECT_EQ(solo(h.cruces, {"01.004.005", "01.001.029", "CREDITO_PERSONA", "01.004.011", "01.004.008"}),
            (V{"01.004.005 C1", "01.004.005 C1", "01.001.029 C2", "CREDITO_PERSONA P2", "CREDITO_PERSONA P3",
               "01.004.011 C1", "01.004.011 C1", "01.004.011 C9", "01.004.008 C9"}));
}

// The table's rows, `veces` times over.
Tabla repetida(const Tabla& t, size_t veces) {
  // The copy keeps the source's column layout and starts with no rows.
  Tabla r(t.columnas());
  // A single buffer of views is reused for every row. Each view points into t while its row is
  // added.
  std::vector<std::string_view> fila(t.num_columnas());
  for (size_t v = 0; v < veces; ++v)
    for (size_t f = 0; f < t.num_filas(); ++f) {
      for (size_t c = 0; c < t.num_columnas(); ++c) fila[c] = t.celda(f, c);
      r.agregar_fila(fila);
    }
  return r;
}

// The passes are cut into pieces shared by two threads; the lists must read as
// one thread running them in order. Repeated, the records make files long
// enough to be cut into several slices.
TEST(ReglasRegistro, PassesOnTwoThreadsKeepTheOrderOfOne) {
  // The base rows mix an empty credit id, unknown analysts, bad currencies, a negative rate, a
  // future date, an unknown line and an all-empty relation row, so every pass has findings to
  // order.
  prueba::EntradasPrueba p;
  const Tabla base_creditos = prueba::tabla_credito(
      {{{"id_credito", "C1"}, {"id_analista", "A9"}, {"id_moneda", "7"}, {"tasa_contrato", "-1"}},
       {{"id_credito", ""}, {"id_analista", "A1"}, {"id_moneda", "1"}},
       {{"id_credito", "C3"}, {"id_analista", "A9"}, {"id_moneda", "2"}, {"fecha_otorgamiento", "20991231"}},
       {{"id_credito", "C4"}, {"id_analista", "A8"}, {"id_moneda", "1"}, {"id_linea", "L1"}},
       {{"id_credito", "C5"}, {"id_analista", "A1"}, {"id_moneda", "x"}}});
  const Tabla base_personas = prueba::tabla_persona({con(PERSONA_NATURAL, {{"id_persona", "P1"}}),
                                                     con(PERSONA_JURIDICA, {{"id_persona", "P3"}})});
  const Tabla base_relacion = prueba::tabla_relacion({{"C1", "P1", "1", "1"}, {"C9", "P2", "2", "1"}, {"", "", "", ""}});
  const Tabla analistas = prueba::tabla({"id_analista"}, {{"A1"}});
  // At 3000 repetitions, the 5 credit rows become 15000, long enough to be split into several
  // slices.
  for (const size_t veces : {1, 3000}) {
    SCOPED_TRACE(veces);
    const Tabla creditos = repetida(base_creditos, veces);
    const Tabla personas = repetida(base_personas, veces);
    const Tabla relacion = repetida(base_relacion, veces);
    EntradasReglas entradas = p.listas();
    entradas.credito = &creditos;
    // The current credit table doubles as the prior-period table, so pasada_periodo_anterior has
    // rows to compare.
    entradas.credito_anterior = &creditos;
    entradas.persona = &personas;
    entradas.credito_persona = &relacion;
    entradas.analista = &analistas;
    entradas.hay_credito = entradas.hay_persona = entradas.hay_credito_persona = entradas.hay_analista = true;
    const EntornoReglas e(entradas);

    const FiltroReglas sin_filtro;
    Hallazgos uno(sin_filtro);
    duplicados_credito(e, uno);
    duplicados_persona(e, uno);
    duplicados_credito_persona(e, uno);
    // The credit pass takes a row range; here it covers every row in one call.
    pasada_credito(e, uno, 0, creditos.num_filas());
    pasada_periodo_anterior(e, uno);
    pasada_persona(e, uno);
    pasada_credito_persona(e, uno);
    // ejecutar_reglas is the run split across threads, compared against the single-threaded
    // sequence above.
    const Hallazgos dos = prueba::ejecutar_reglas(e);

    // Non-empty lists make the equality checks below meaningful rather than trivially true.
    ASSERT_FALSE(uno.credito.empty());
    ASSERT_FALSE(uno.persona.empty());
    ASSERT_FALSE(uno.cruces.empty());
    EXPECT_EQ(dos.credito, uno.credito);
    EXPECT_EQ(dos.persona, uno.persona);
    EXPECT_EQ(dos.cruces, uno.cruces);
  }
}

TEST(ReglasRegistro, CrossRulesAreMarkedFromWhatTheyNeed) {
  // The declared rules must agree with the test rule map before any coverage is marked.
  EXPECT_NO_THROW(verificar_reglas_declaradas(reglas_declaradas(), prueba::mapa_reglas_icc_de_prueba()));
  static const struct {
    const char* codigo;
    bool persona, analista, linea;
    const char* estado;
    int64_t registros;
    const char* motivo;
  } casos[] = {
      {"01.004.004", false, false, false, "No evaluada", 0, "No se seleccionó ICC_Persona."},
      {"01.004.004", true, false, false, "Validada", 7, ""},
      {"01.004.008", false, false, false, "Validada", 7, ""},
      {"01.004.005", false, false, false, "Validada", 7, ""},
      {"01.001.029", false, false, false, "Validada", 5, ""},
      {"01.001.078", false, false, false, "No evaluada", 0, "No se seleccionó ICC_Analista."},
      {"01.001.078", false, true, false, "Validada", 5, ""},
      {"01.001.064", false, false, false, "No evaluada", 0, "No se seleccionó ICC_Linea_Credito."},
      {"01.001.064", false, false, true, "Validada", 5, ""},
      {"01.003.023", true, false, false, "Validada", 3, ""},
      {"01.003.033", true, false, false, "Validada", 3, ""},
  };
  // The relation always has 7 rows and the credit file 5. ICC_Persona, with 3 rows, and the
  // analyst and line requirements are added per case.
  for (const auto& caso : casos) {
    SeguimientoCobertura cobertura(prueba::mapa_reglas_icc_de_prueba());
    Disponibles d;
    // registros_evaluados comes from the file each rule iterates: 7 for the 01.004 rules, 5 for
    // the credit rules, 3 for the person rules.
    d.filas = {{"ICC_Credito", 5}, {"ICC_Credito_Persona", 7}};
    d.requisitos = {Requisito::credito, Requisito::credito_persona};
    if (caso.persona) {
      d.filas.emplace("ICC_Persona", 3);
      d.requisitos.insert(Requisito::persona);
    }
    if (caso.analista) d.requisitos.insert(Requisito::analista);
    if (caso.linea) d.requisitos.insert(Requisito::linea_credito);
    // A rule whose requirement is missing is marked "No evaluada" with 0 records and the reason
    // naming the file. The analyst and line rules count credit rows, since those files have no row
    // count here.
    cobertura.marcar_declaradas(reglas_declaradas(), d);
    const EntradaCobertura& entrada = cobertura.entrada(caso.codigo);
    EXPECT_EQ(entrada.estado, caso.estado) << caso.codigo;
    EXPECT_EQ(entrada.registros_evaluados, caso.registros) << caso.codigo;
    EXPECT_EQ(entrada.motivo, caso.motivo) << caso.codigo;
  }
}

}  // namespace
}  // namespace zema
