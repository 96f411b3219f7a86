/*
 * Tests the per-person rules by building a person table from field maps, pointing the rule inputs
 * at it and running either the whole person pass or only the duplicate check into an unfiltered
 * findings sink. Table-driven cases start from a valid natural or legal record, change a few
 * fields with con, and list the rule codes expected in the order they are reported. Some tests
 * change the shared test inputs (labels, catalogues, dates, minimum age) before a run, so those
 * changes only affect the calls made after them. The last test checks the declared codes against
 * the official numbered range.
 */
#include "rules/personas.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "comun/personas_prueba.h"

namespace zema {
namespace {

using prueba::con;
using prueba::PERSONA_JURIDICA;
using prueba::PERSONA_NATURAL;
using prueba::reglas_de;
using V = std::vector<std::string>;
using std::chrono::day;
using std::chrono::year;

// Builds a chrono date from plain numbers so the case tables can give cut-off and run dates in one
// expression.
Fecha _fecha(int a, unsigned m, unsigned d) { return Fecha{year{a}, std::chrono::month{m}, day{d}}; }

// Findings of the per-person pass over `personas`, nothing disabled.
Hallazgos _pasada(const prueba::EntradasPrueba& p, const Tabla& personas) {
  // Starts from the test inputs' lists and adds the person table; both the pointer and the
  // presence flag are set, since the relation test below shows that a table pointer without its
  // flag is not compared.
  EntradasReglas entradas = p.listas();
  entradas.persona = &personas;
  entradas.hay_persona = true;
  const EntornoReglas e(entradas);
  // SIN_FILTRO keeps every rule enabled, so each case sees all findings the pass produces.
  Hallazgos h(prueba::SIN_FILTRO);
  pasada_persona(e, h);
  return h;
}

// Builds a one-off table from the rows, runs the pass and keeps only the person list as a vector,
// dropping cross findings, so callers can index and count it.
std::vector<FilaInconsistencia> _personas(const prueba::EntradasPrueba& p, const std::vector<prueba::Campos>& filas) {
  const Tabla t = prueba::tabla_persona(filas);
  return _pasada(p, t).persona.a_vector();
}

// Rows: P2, P1, P2, empty, P1, empty, P3. P2 and P1 each repeat once and the empty identifier
// repeats too, so three findings come out in the order of first occurrence, P2 then P1 then empty;
// P3 occurs once and is not reported.
TEST(Personas, DuplicateIdentifiersOnceEachInOrderOfFirstOccurrence) {
  prueba::EntradasPrueba p;
  const Tabla t = prueba::tabla_persona({{{"id_persona", "P2"}}, {{"id_persona", "P1"}}, {{"id_persona", "P2"}},
                                         {{"id_persona", ""}}, {{"id_persona", "P1"}}, {{"id_persona", ""}},
                                         {{"id_persona", "P3"}}});
  // Only the duplicate check runs here, so the person presence flag is not needed for it to see
  // the table.
  EntradasReglas entradas = p.listas();
  entradas.persona = &t;
  const EntornoReglas e(entradas);
  Hallazgos h(prueba::SIN_FILTRO);
  duplicados_persona(e, h);
  // solo keeps the findings of the listed codes as "code value" strings; the empty identifier
  // shows up as a code followed by a lone space.
  ASSERT_EQ(prueba::solo(h.persona, {"01.003.011"}), (V{"01.003.011 P2", "01.003.011 P1", "01.003.011 "}));
  EXPECT_EQ(h.persona[0].archivo, "ICC_Persona");
  EXPECT_EQ(h.persona[0].campo, "id_persona");
  EXPECT_EQ(h.persona[0].valor, "P2");
  EXPECT_EQ(h.persona[0].valor_esperado, "Único");
  EXPECT_EQ(h.persona[0].detalle, "La identificación registrada en Persona se encuentra duplicada.");
}

// Both base records are valid, so any finding in the other tests comes from the fields each case
// changes.
TEST(Personas, ValidNaturalAndLegalPersonsGiveNothing) {
  prueba::EntradasPrueba p;
  EXPECT_TRUE(_personas(p, {PERSONA_NATURAL, PERSONA_JURIDICA}).empty());
}

// The identifier against its document type (steps 9 and 10) and the type of person.
TEST(Personas, IdentifierAgainstDocumentType) {
  // Each case gives a base record, the fields con overrides on it, and the expected codes in
  // report order; an empty list means the record must pass.
  static const struct {
    const char* nombre;
    prueba::Campos base;
    prueba::Campos cambios;
    V reglas;
  } casos[] = {
      {"cedula valida", PERSONA_NATURAL, {{"id_persona", "001-010190-0001N"}}, {}},
      {"cedula sin guiones en minusculas", PERSONA_NATURAL, {{"id_persona", "0010101900001n"}}, {}},
      {"cedula con letra equivocada", PERSONA_NATURAL, {{"id_persona", "0010101900001A"}}, {"01.003.012"}},
      {"cedula de un 29 de febrero de 2000", PERSONA_NATURAL, {{"id_persona", "0012902000000T"}}, {}},
      {"cedula con puntos", PERSONA_NATURAL, {{"id_persona", "001.2345.6"}}, {"01.003.030", "01.003.012"}},
      {"residencia valida", PERSONA_NATURAL,
       {{"id_tipo_documento", "3"}, {"id_persona", "AB1234567"}, {"id_cedula_residencia", "AB1234567"}}, {}},
      {"residencia corta", PERSONA_NATURAL,
       {{"id_tipo_documento", "3"}, {"id_persona", "AB12345"}, {"id_cedula_residencia", "AB12345"}},
       {"01.003.018"}},
      {"residencia repetida en minusculas", PERSONA_NATURAL,
       {{"id_tipo_documento", "3"}, {"id_persona", "AB1234567"}, {"id_cedula_residencia", "ab1234567"}},
       {"01.003.025"}},
      {"pasaporte de cinco caracteres", PERSONA_NATURAL,
       {{"id_tipo_documento", "4"}, {"id_persona", "A1234"}, {"id_cedula_residencia", "A1234"}},
       {"01.003.017", "01.003.025"}},
      {"pasaporte sin identificacion de residencia", PERSONA_NATURAL,
       {{"id_tipo_documento", "5"}, {"id_persona", "P1234567"}, {"id_cedula_residencia", ""}}, {"01.003.025"}},
      {"pasaporte con Ñ", PERSONA_NATURAL,
       {{"id_tipo_documento", "5"}, {"id_persona", "PÑ12345"}, {"id_cedula_residencia", "PÑ12345"}},
       {"01.003.017", "01.003.025"}},
      {"identificacion especial valida", PERSONA_NATURAL,
       {{"id_tipo_documento", "6"}, {"id_persona", "AB/12-3"}, {"id_cedula_residencia", "DEC-01/2020"}}, {}},
      {"identificacion especial corta sin complemento", PERSONA_NATURAL,
       {{"id_tipo_documento", "6"}, {"id_persona", "AB"}, {"id_cedula_residencia", ""}},
       {"01.003.010", "01.003.025"}},
      {"RUC valido", PERSONA_JURIDICA, {{"id_persona", "J0310000000001"}}, {}},
      {"RUC con guiones", PERSONA_JURIDICA, {{"id_persona", "J-0310-000000001"}}, {}},
      {"RUC de doce caracteres", PERSONA_JURIDICA, {{"id_persona", "J03100000000"}}, {"01.003.016"}},
      {"juridica con identificacion 7", PERSONA_JURIDICA,
       {{"id_tipo_documento", "7"}, {"id_persona", "AB/12-3"}, {"id_cedula_residencia", "X1/2"}}, {}},
      {"juridica con identificacion 9 y Ñ", PERSONA_JURIDICA, {{"id_tipo_documento", "9"}, {"id_persona", "Ñ123"}},
       {"01.003.010"}},
      {"juridica con cedula", PERSONA_JURIDICA, {{"id_tipo_documento", "1"}, {"id_persona", "001-010190-0001N"}},
       {"01.003.015"}},
      {"natural con RUC", PERSONA_NATURAL, {{"id_tipo_documento", "2"}, {"id_persona", "J0310000000001"}},
       {"01.003.014"}},
      {"documento 8", PERSONA_NATURAL, {{"id_tipo_documento", "8"}}, {"01.003.002", "01.003.014"}},
      {"sin tipo de persona", PERSONA_NATURAL, {{"id_tipo_persona", ""}, {"id_tipo_documento", "7"}},
       {"01.003.025", "01.003.001"}},
  };
  // The inputs are shared by all cases here because none of them changes dates, labels or
  // catalogues.
  prueba::EntradasPrueba p;
  for (const auto& caso : casos) {
    // Each case runs on its own one-row table, so findings of one case never mix with another's.
    const auto f = _personas(p, {con(caso.base, caso.cambios)});
    EXPECT_EQ(reglas_de(f), caso.reglas) << caso.nombre;
  }

  // Runs the lowercase residence case again to check the finding's fields: the comparison is
  // case-sensitive, the finding sits on id_cedula_residencia, and the expected value is id_persona
  // as written.
  const auto residencia = _personas(p, {con(PERSONA_NATURAL, {{"id_tipo_documento", "3"},
                                                              {"id_persona", "AB1234567"},
                                                              {"id_cedula_residencia", "ab1234567"}})});
  ASSERT_EQ(residencia.size(), 1u);
  EXPECT_EQ(residencia[0].campo, "id_cedula_residencia");
  EXPECT_EQ(residencia[0].valor, "ab1234567");
  EXPECT_EQ(residencia[0].valor_esperado, "AB1234567");
  EXPECT_EQ(residencia[0].detalle,
            "Para los documentos 3, 4 y 5, el identificador de residencia o pasaporte debe repetirse en ambos "
            "campos.");

  // Labels are set only after the loop, so they change the expected-value text of this run alone;
  // the legal person with document type 1 first fails the identifier check (012) and then lists
  // the allowed types 2, 7 and 9 with their labels.
  p.etiquetas["id_tipo_documento"] = {{"2", "RUC"}, {"7", "Especial"}, {"9", "Otra"}};
  const auto juridica = _personas(p, {con(PERSONA_JURIDICA, {{"id_tipo_documento", "1"}})});
  ASSERT_EQ(juridica.size(), 2u);
  EXPECT_EQ(juridica[0].regla, "01.003.012");
  EXPECT_EQ(juridica[1].valor, "1");
  EXPECT_EQ(juridica[1].valor_esperado, "2 (RUC), 7 (Especial), 9 (Otra)");
  EXPECT_EQ(juridica[1].detalle, "El tipo de documento no es aplicable a persona jurídica.");
}

// Birth dates: the minimum age counts back from the day of the run, the 100
// years from the cut-off date; only natural persons are checked.
TEST(Personas, BirthDateBounds) {
  // base is a reference to the static PERSONA_ records; esperado is compared only when a case
  // expects at least one finding.
  static const struct {
    const char* nombre;
    Fecha corte, ejecucion;
    int64_t edad;
    const prueba::Campos& base;
    const char* nacimiento;
    V reglas;
    const char* esperado;  // of the last finding
  } casos[] = {
      {"cien anios justos", _fecha(2025, 3, 31), _fecha(2025, 6, 10), 18, PERSONA_NATURAL, "19250331", {}, ""},
      {"cien anios y un dia", _fecha(2025, 3, 31), _fecha(2025, 6, 10), 18, PERSONA_NATURAL, "19250330",
       {"01.003.023"}, ">= 19250331"},
      {"juridica de 1900", _fecha(2025, 3, 31), _fecha(2025, 6, 10), 18, PERSONA_JURIDICA, "19000101", {}, ""},
      {"dieciocho anios y un dia", _fecha(2025, 3, 31), _fecha(2025, 6, 10), 18, PERSONA_NATURAL, "20070609", {},
       ""},
      {"dieciocho anios el dia de la ejecucion", _fecha(2025, 3, 31), _fecha(2025, 6, 10), 18, PERSONA_NATURAL,
       "20070610", {"FECHA_NACIMIENTO_EDAD_MINIMA"}, "<= 20070609"},
      {"la edad no se cuenta desde el corte", _fecha(2026, 11, 30), _fecha(2025, 6, 10), 18, PERSONA_NATURAL,
       "20070610", {"FECHA_NACIMIENTO_EDAD_MINIMA"}, "<= 20070609"},
      {"edad 0 nacido el dia anterior", _fecha(2025, 6, 30), _fecha(2025, 6, 10), 0, PERSONA_NATURAL, "20250609",
       {}, ""},
      {"edad 0 nacido el dia de la ejecucion", _fecha(2025, 6, 30), _fecha(2025, 6, 10), 0, PERSONA_NATURAL,
       "20250610", {"FECHA_NACIMIENTO_EDAD_MINIMA"}, "<= 20250609"},
      {"edad negativa cuenta como 0", _fecha(2025, 6, 30), _fecha(2025, 6, 10), -5, PERSONA_NATURAL, "20250610",
       {"FECHA_NACIMIENTO_EDAD_MINIMA"}, "<= 20250609"},
      {"nacido el 29 de febrero, ejecucion el 1 de marzo", _fecha(2026, 2, 28), _fecha(2026, 3, 1), 18,
       PERSONA_NATURAL, "20080229", {}, ""},
      {"nacido el 29 de febrero, ejecucion el 28 de febrero", _fecha(2026, 1, 31), _fecha(2026, 2, 28), 18,
       PERSONA_NATURAL, "20080229", {"FECHA_NACIMIENTO_EDAD_MINIMA"}, "<= 20080227"},
      {"corte el 29 de febrero: cien anios justos", _fecha(2024, 2, 29), _fecha(2024, 3, 10), 18, PERSONA_NATURAL,
       "19240229", {}, ""},
      {"corte el 29 de febrero: un dia mas", _fecha(2024, 2, 29), _fecha(2024, 3, 10), 18, PERSONA_NATURAL,
       "19240228", {"01.003.023"}, ">= 19240229"},
      {"posterior al corte", _fecha(2025, 3, 31), _fecha(2025, 6, 10), 18, PERSONA_JURIDICA, "20250401",
       {"01.003.024"}, "<= 20250331"},
      {"posterior al corte y menor de edad", _fecha(2025, 3, 31), _fecha(2025, 6, 10), 18, PERSONA_NATURAL,
       "20250401", {"01.003.024", "FECHA_NACIMIENTO_EDAD_MINIMA"}, "<= 20070609"},
      {"vacia", _fecha(2025, 3, 31), _fecha(2025, 6, 10), 18, PERSONA_NATURAL, "", {"01.003.019"},
       "Fecha yyyymmdd no vacía"},
      {"29 de febrero de 1900", _fecha(2025, 3, 31), _fecha(2025, 6, 10), 18, PERSONA_NATURAL, "19000229",
       {"01.003.019"}, "Fecha yyyymmdd válida"},
  };
  // Worked bounds: with cut-off 2025-03-31 the earliest allowed birth is 19250331, so 19250330
  // gives 01.003.023; with run date 2025-06-10 and age 18 the latest allowed is 20070609, so
  // 20070610 fails. A birth on 2008-02-29 passes on 2026-03-01 but not on 2026-02-28, whose bound
  // is 20080227.
  for (const auto& caso : casos) {
    // A fresh input set per case, because each case sets its own cut-off, run date and minimum
    // age.
    prueba::EntradasPrueba p;
    p.entradas.fecha_corte = caso.corte;
    p.entradas.fecha_ejecucion = caso.ejecucion;
    p.entradas.edad_minima_nacimiento_anios = caso.edad;
    // Births after the cut-off give 01.003.024 for both person types; for a natural person the
    // minimum-age finding follows it, so the last finding's expected value is the age bound.
    const auto f = _personas(p, {con(caso.base, {{"fecha_nacimiento", caso.nacimiento}})});
    ASSERT_EQ(reglas_de(f), caso.reglas) << caso.nombre;
    // Cases without findings have nothing left to check.
    if (f.empty()) continue;
    EXPECT_EQ(f.back().campo, "fecha_nacimiento") << caso.nombre;
    EXPECT_EQ(f.back().valor, caso.nacimiento) << caso.nombre;
    EXPECT_EQ(f.back().valor_esperado, caso.esperado) << caso.nombre;
  }

  // Only the run date is set, so the minimum age is the default; the message below reports 18 for
  // it.
  prueba::EntradasPrueba p;
  p.entradas.fecha_ejecucion = _fecha(2025, 6, 10);
  const auto joven = _personas(p, {con(PERSONA_NATURAL, {{"fecha_nacimiento", "20070610"}})});
  ASSERT_EQ(joven.size(), 1u);
  EXPECT_EQ(joven[0].detalle, "La persona natural debe tener más de 18 años.");
  const auto vacia = _personas(p, {con(PERSONA_NATURAL, {{"fecha_nacimiento", ""}})});
  EXPECT_EQ(vacia[0].detalle, "La fecha de nacimiento o creación no puede estar vacía.");
  // The message carries the configured age, so with 0 a birth on the run day itself is still
  // reported.
  p.entradas.edad_minima_nacimiento_anios = 0;
  const auto recien = _personas(p, {con(PERSONA_NATURAL, {{"fecha_nacimiento", "20250610"}})});
  ASSERT_EQ(recien.size(), 1u);
  EXPECT_EQ(recien[0].detalle, "La persona natural debe tener más de 0 años.");
}

// Activity, municipality and name (steps 6 to 8).
TEST(Personas, ActivityMunicipalityAndName) {
  // Each case changes one field and expects either no finding or exactly one; con_catalogos
  // decides whether activity and municipality catalogues exist for the run.
  static const struct {
    const char* nombre;
    prueba::Campos cambios;
    bool con_catalogos;
    const char* regla;  // the only finding, or "" for none
    const char* detalle;
  } casos[] = {
      {"actividad vacia", {{"id_actividad_economica", ""}}, true, "01.003.003", "Actividad económica vacía"},
      {"actividad N/D", {{"id_actividad_economica", "N/D"}}, true, "01.003.003", "Actividad económica vacía"},
      {"actividad n/d", {{"id_actividad_economica", "n/d"}}, true, "01.003.003",
       "Actividad económica con formato inválido"},
      {"actividad de seis cifras", {{"id_actividad_economica", "123456"}}, true, "01.003.003",
       "Actividad económica con formato inválido"},
      {"actividad de siete cifras en el catalogo", {{"id_actividad_economica", "1234567"}}, true, "", ""},
      {"actividad fuera del catalogo", {{"id_actividad_economica", "7654321"}}, true, "01.003.003",
       "Actividad económica no existe en catálogo"},
      {"actividad sin catalogo", {{"id_actividad_economica", "7654321"}}, false, "", ""},
      {"actividad de nivel superior", {{"id_actividad_economica", "1234500"}}, true, "01.003.033",
       "Actividad económica no es de último nivel"},
      {"actividad de nivel superior sin catalogo", {{"id_actividad_economica", "12345600"}}, false, "01.003.033",
       "Actividad económica no es de último nivel"},
      {"municipio de siete cifras", {{"id_municipio", "5500001"}}, true, "01.003.004",
       "Municipio con formato inválido"},
      {"municipio vacio", {{"id_municipio", ""}}, false, "01.003.004", "Municipio con formato inválido"},
      {"municipio fuera del catalogo", {{"id_municipio", "55000009"}}, true, "01.003.004",
       "Municipio no existe en catálogo"},
      {"municipio sin catalogo", {{"id_municipio", "55000009"}}, false, "", ""},
      {"nombre con acentos, ñ y signos", {{"nombre", "José Ñúñez O'Brien-Pérez, Jr."}}, true, "", ""},
      {"nombre con un digito", {{"nombre", "Denis Antonio Rivera Castro 2"}}, true, "01.003.009",
       "El Nombre del deudor registrado en Persona contiene caracteres no válidos."},
      {"nombre vacio", {{"nombre", ""}}, true, "01.003.009",
       "El Nombre del deudor registrado en Persona contiene caracteres no válidos."},
  };
  // Without catalogues the membership checks are skipped: 7654321 and 55000009 pass there but fail
  // against the catalogues. The format and last-level checks still run, as 12345600 and the empty
  // municipality show.
  for (const auto& caso : casos) {
    prueba::EntradasPrueba p;
    // A seven-digit activity such as 1234567 matches the eight-digit entry 01234567, while a
    // seven-digit municipality such as 5500001 is a format error.
    if (caso.con_catalogos) {
      p.actividades = {"01110101", "01234567", "01234500"};
      p.municipios = {"55000001"};
    }
    const auto f = _personas(p, {con(PERSONA_NATURAL, caso.cambios)});
    // An empty rule code means the record must pass; the stream prints the first reported code
    // when one appears anyway.
    if (!*caso.regla) {
      EXPECT_TRUE(f.empty()) << caso.nombre << ": " << (f.empty() ? "" : f[0].regla);
      continue;
    }
    ASSERT_EQ(f.size(), 1u) << caso.nombre;
    EXPECT_EQ(f[0].regla, caso.regla) << caso.nombre;
    EXPECT_EQ(f[0].detalle, caso.detalle) << caso.nombre;
    // Each case changes exactly one field, so the finding's value must be that field's value.
    EXPECT_EQ(f[0].valor, caso.cambios.begin()->second) << caso.nombre;
  }
}

// Coded fields (steps 11 to 15): the catalogue check and the codes of natural
// and legal persons, with their described values.
TEST(Personas, CodedFieldsOfNaturalAndLegalPersons) {
  // Some changes give two findings for one field, the generic catalogue check first and then the
  // rule for the person type; an unknown person type (5) reports only 01.003.001 and skips the
  // legal-person gender check.
  static const struct {
    const char* nombre;
    const prueba::Campos& base;
    prueba::Campos cambios;
    V reglas;
  } casos[] = {
      {"genero 5", PERSONA_NATURAL, {{"id_genero", "5"}}, {"01.003.022", "01.003.005"}},
      {"estado civil N/A", PERSONA_NATURAL, {{"id_estado_civil", "N/A"}}, {"01.003.021", "01.003.006"}},
      {"pais 243, grupo 3 y pep 2", PERSONA_NATURAL, {{"id_pais", "243"}, {"id_tipo_grupo", "3"}, {"pep", "2"}},
       {"01.003.007", "01.003.020", "01.003.032"}},
      {"natural sin tipo juridico", PERSONA_NATURAL, {{"id_tipo_persona_juridica", ""}},
       {"01.003.031", "01.003.031"}},
      {"natural con genero y estado civil No Aplica", PERSONA_NATURAL,
       {{"id_genero", "0"}, {"id_estado_civil", "0"}}, {"01.003.028", "01.003.026"}},
      {"natural de tipo 2 con tipo juridico 1", PERSONA_NATURAL,
       {{"id_tipo_persona", "2"}, {"id_tipo_persona_juridica", "1"}}, {"01.003.031"}},
      {"juridica con genero 1", PERSONA_JURIDICA, {{"id_genero", "1"}}, {"01.003.013", "01.003.029"}},
      {"juridica sin estado civil", PERSONA_JURIDICA, {{"id_estado_civil", ""}},
       {"01.003.021", "01.003.006", "01.003.027"}},
      {"juridica de tipo 4 con tipo juridico 0", PERSONA_JURIDICA,
       {{"id_tipo_persona", "4"}, {"id_tipo_persona_juridica", "0"}}, {"01.003.031"}},
      {"tipo de persona 5", PERSONA_JURIDICA, {{"id_tipo_persona", "5"}, {"id_genero", "1"}}, {"01.003.001"}},
      {"codigos con decimales se truncan", PERSONA_NATURAL, {{"id_genero", "2.7"}, {"id_pais", "1.0"}}, {}},
  };
  // The last case shows that codes with decimals are cut to their integer part: "2.7" is read as 2
  // and "1.0" as 1, both valid.
  prueba::EntradasPrueba p;
  for (const auto& caso : casos) {
    const auto f = _personas(p, {con(caso.base, caso.cambios)});
    EXPECT_EQ(reglas_de(f), caso.reglas) << caso.nombre;
  }

  // With gender labels set, the catalogue finding lists bare codes while the natural-person rule
  // lists codes with labels, and its expected list leaves out 0.
  p.etiquetas["id_genero"] = {{"0", "No Aplica"}, {"1", "Femenino"}, {"2", "Masculino"}};
  const auto genero = _personas(p, {con(PERSONA_NATURAL, {{"id_genero", "5"}})});
  ASSERT_EQ(genero.size(), 2u);
  EXPECT_EQ(genero[0].campo, "id_genero");
  EXPECT_EQ(genero[0].valor, "5");
  EXPECT_EQ(genero[0].valor_esperado, "Uno de [0, 1, 2]");
  EXPECT_EQ(genero[0].detalle, "Valor fuera de catálogo para id_genero");
  EXPECT_EQ(genero[1].valor, "5");
  EXPECT_EQ(genero[1].valor_esperado, "0 (No Aplica), 1 (Femenino), 2 (Masculino)");
  EXPECT_EQ(genero[1].detalle, "El género de la persona natural debe existir en catálogo.");

  // For a legal person both gender findings show the value and the expectation with their labels.
  const auto juridica = _personas(p, {con(PERSONA_JURIDICA, {{"id_genero", "1"}})});
  ASSERT_EQ(juridica.size(), 2u);
  for (const auto& f : juridica) {
    EXPECT_EQ(f.valor, "1 (Femenino)");
    EXPECT_EQ(f.valor_esperado, "0 (No Aplica)");
  }
  EXPECT_EQ(juridica[0].detalle, "Persona jurídica debe tener género = 0 (No Aplica)");
  EXPECT_EQ(juridica[1].detalle, "El género de persona jurídica debe ser No Aplica");

  // An empty legal-person type on a natural record gives a catalogue finding and a rule finding
  // expecting "0", both before the gender finding 01.003.028.
  const auto natural = _personas(p, {con(PERSONA_NATURAL, {{"id_genero", "0"}, {"id_tipo_persona_juridica", ""}})});
  ASSERT_EQ(reglas_de(natural), (V{"01.003.031", "01.003.031", "01.003.028"}));
  EXPECT_EQ(natural[0].detalle, "Valor fuera de catálogo para id_tipo_persona_juridica");
  EXPECT_EQ(natural[1].valor, "");
  EXPECT_EQ(natural[1].valor_esperado, "0");
  EXPECT_EQ(natural[1].detalle, "Persona natural debe tener id_tipo_persona_juridica = 0");
  EXPECT_EQ(natural[2].valor_esperado, "1 (Femenino), 2 (Masculino)");

  // A code catalogue replaces the built-in set.
  p.catalogos_locales["id_tipo_documento"] = {"1", "2", "x"};
  // The local catalogue {"1", "2", "x"} makes type 3 unknown, so only 01.003.002 is reported; the
  // expected list shows 1 and 2 but not x.
  const auto documento = _personas(p, {con(PERSONA_NATURAL, {{"id_tipo_documento", "3"},
                                                             {"id_persona", "AB1234567"},
                                                             {"id_cedula_residencia", "AB1234567"}})});
  ASSERT_EQ(reglas_de(documento), V{"01.003.002"});
  EXPECT_EQ(documento[0].valor_esperado, "Uno de [1, 2]");
}

TEST(Personas, RecordWithoutIdentifierAndTableWithoutAColumn) {
  prueba::EntradasPrueba p;
  // The third record has an empty identifier; the two valid records give nothing, so both findings
  // belong to it.
  const auto f = _personas(p, {PERSONA_NATURAL, PERSONA_JURIDICA, con(PERSONA_NATURAL, {{"id_persona", ""}})});
  ASSERT_EQ(reglas_de(f), (V{"01.003.010", "01.003.012"}));
  // The record is named by its 1-based row number on the first finding, but the second finding's
  // record is empty.
  EXPECT_EQ(f[0].registro, "3");
  EXPECT_EQ(f[0].valor, "");
  EXPECT_EQ(f[0].valor_esperado, "Identificación no vacía");
  EXPECT_EQ(f[0].detalle, "El deudor debe poseer identificación.");
  EXPECT_EQ(f[1].registro, "");

  // Without the pep column every record fails its catalogue check.
  std::vector<std::string> columnas(NOMBRES_COLUMNAS_PERSONA.begin(), NOMBRES_COLUMNAS_PERSONA.end());
  // The table is built without the pep column; each of the two valid records then yields a single
  // 01.003.032 finding with an empty value and nothing else, hence the total of two.
  std::erase(columnas, "pep");
  const Tabla sin_pep = prueba::tabla_persona({PERSONA_NATURAL, PERSONA_JURIDICA}, columnas);
  const auto g = _pasada(p, sin_pep).persona;
  ASSERT_EQ(prueba::solo(g, {"01.003.032"}), (V{"01.003.032 001-010190-0001N", "01.003.032 J0310000000001"}));
  EXPECT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0].valor, "");
}

// P1 is a natural person whose identifier fails 01.003.012; the relation links credit C1 only to
// the legal person, so P1 has no relation.
TEST(Personas, PersonWithoutRelationIsReportedLastAmongTheCrossFindings) {
  prueba::EntradasPrueba p;
  const Tabla personas = prueba::tabla_persona({con(PERSONA_NATURAL, {{"id_persona", "P1"}}), PERSONA_JURIDICA});
  const Tabla relacion = prueba::tabla_relacion({{"C1", "J0310000000001", "2", "1"}});
  EntradasReglas entradas = p.listas();
  entradas.persona = &personas;
  entradas.credito_persona = &relacion;
  entradas.hay_persona = true;
  {
    const EntornoReglas e(entradas);
    Hallazgos h(prueba::SIN_FILTRO);
    pasada_persona(e, h);
    EXPECT_TRUE(h.cruces.empty()) << "sin archivo de relación no se compara";
  }
  // With the flag set, P1 gets one cross finding and the legal person none, while the person list
  // still holds only P1's identifier finding.
  entradas.hay_credito_persona = true;
  const EntornoReglas e(entradas);
  Hallazgos h(prueba::SIN_FILTRO);
  pasada_persona(e, h);
  EXPECT_EQ(reglas_de(h.persona), V{"01.003.012"});
  ASSERT_EQ(h.cruces.size(), 1u);
  const FilaInconsistencia& f = h.cruces[0];
  EXPECT_EQ(f.archivo, "ICC_Persona vs ICC_Credito_Persona");
  // The cross finding names the record by its identifier rather than by its row number.
  EXPECT_EQ(f.registro, "P1");
  EXPECT_EQ(f.regla, "CREDITO_PERSONA");
  EXPECT_EQ(f.campo, "id_persona");
  EXPECT_EQ(f.valor, "P1");
  EXPECT_EQ(f.valor_esperado, "Debe existir en ICC_Credito_Persona");
  EXPECT_EQ(f.detalle, "Persona no tiene relación en crédito-persona");
}

// Codes 01.003.001 to 01.003.033 without 008 make 32, and the minimum-age code makes 33, so the
// size check also proves that no other code is declared.
TEST(Personas, EveryOfficialPersonCodeIsDeclared) {
  std::set<std::string> codigos;
  ReglasDeclaradas reglas;
  declarar_reglas_personas(reglas);
  for (const Regla* r : reglas) codigos.insert(std::string(r->codigo));
  for (int n = 1; n <= 33; ++n) {
    if (n == 8) continue;
    EXPECT_TRUE(codigos.count(fmt::format("01.003.{:03d}", n))) << n;
  }
  EXPECT_TRUE(codigos.count("FECHA_NACIMIENTO_EDAD_MINIMA"));
  EXPECT_EQ(codigos.size(), 33u);
}

}  // namespace
}  // namespace zema
