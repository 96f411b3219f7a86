/*
 * Tests the ICC rule catalogue loader and the coverage tracker built on it. cargar_reglas_icc
 * reads reglas_icc.json from the test environment into an ordered MapaReglasICC. It stops with a
 * message when the file is missing or malformed, when a rule lacks a field, or when the file does
 * not hold exactly 272 rules. SeguimientoCobertura takes such a map, or loads one itself when
 * given none, and keeps one EntradaCobertura per code. Its marcar_* calls overwrite those entries,
 * and a_dataframe renders them as a table. Each test builds its own environment or map, so no
 * state carries over between tests.
 */
#include "coverage/cobertura.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "comun/entorno_prueba.h"
#include "nucleo/error.h"
#include "reglas_prueba.h"

namespace zema {
namespace {

using prueba::mensaje_error;

using prueba::EntornoReferenciaPrueba;
using prueba::documento_reglas_icc;
using prueba::mapa_reglas_icc_de_prueba;
using prueba::reglas_icc_de_prueba;

// Reversing the test rules before writing them shows that the map keeps file order instead of
// sorting by code: the first map entry must be the last rule of reglas_icc_de_prueba().
TEST(CargarReglasICC, ReadsTheCatalogueInDocumentOrder) {
  EntornoReferenciaPrueba entorno;
  std::vector<ReglaICC> reglas = reglas_icc_de_prueba();
  std::reverse(reglas.begin(), reglas.end());
  // The JSON is written behind a fixed three-byte prefix, so loading must get past those bytes
  // before the rules can be read.
  entorno.escribir_recurso("reglas_icc.json", "\xEF\xBB\xBF" + documento_reglas_icc(reglas).dump());

  const MapaReglasICC mapa = cargar_reglas_icc();
  ASSERT_EQ(mapa.size(), 272u);
  size_t i = 0;
  for (const auto& [codigo, regla] : mapa) {
    // Both the key and the whole rule must equal the reversed list at the same position.
    EXPECT_EQ(codigo, reglas[i].codigo);
    EXPECT_EQ(regla, reglas[i]);
    ++i;
  }
}

// Appending a second 01.002.003 with new wording leaves the count at 272, so the duplicate
// overwrites the earlier entry instead of adding one.
TEST(CargarReglasICC, RepeatedCodeKeepsFirstPlaceAndLastWording) {
  EntornoReferenciaPrueba entorno;
  std::vector<ReglaICC> reglas = reglas_icc_de_prueba();
  reglas.push_back(ReglaICC{"01.002.003", "ICC_Linea_Credito", "Texto corregido"});
  entorno.escribir_recurso("reglas_icc.json", documento_reglas_icc(reglas).dump());

  const MapaReglasICC mapa = cargar_reglas_icc();
  ASSERT_EQ(mapa.size(), 272u);
  const auto posicion = std::find_if(mapa.begin(), mapa.end(), [](const auto& e) { return e.first == "01.002.003"; });
  // The code stays at index 136 (134 + 2), where its first occurrence sits, not at the end where
  // the duplicate was appended, yet it carries the appended description.
  EXPECT_EQ(posicion - mapa.begin(), 134 + 2);
  EXPECT_EQ(posicion->second.descripcion, "Texto corregido");
}

// A resource copy and an executable-side copy both exist; the executable one, whose first
// description was changed, is the one that must be read.
TEST(CargarReglasICC, ExecutableCopyOverridesTheShippedOne) {
  EntornoReferenciaPrueba entorno;
  std::vector<ReglaICC> reglas = reglas_icc_de_prueba();
  entorno.escribir_recurso("reglas_icc.json", documento_reglas_icc(reglas).dump());
  reglas[0].descripcion = "Versión local";
  entorno.escribir_ejecutable("reglas_icc.json", documento_reglas_icc(reglas).dump());

  EXPECT_EQ(cargar_reglas_icc().buscar("01.001.001")->descripcion, "Versión local");
}

TEST(CargarReglasICC, UnusableCataloguesStopWithAMessage) {
  std::vector<ReglaICC> faltan = reglas_icc_de_prueba();
  faltan.pop_back();
  nlohmann::ordered_json sin_descripcion = documento_reglas_icc(reglas_icc_de_prueba());
  // Removing descripcion from index 5 gives a message that counts rules from 1, hence 'La regla
  // 6'.
  sin_descripcion["reglas"][5].erase("descripcion");

  const struct {
    const char* nombre;
    std::optional<std::string> contenido;
    const char* mensaje;
  } casos[] = {
      {"sin archivo", std::nullopt, "No se encontró ValidadorZEMA/reglas_icc.json."},
      {"271 reglas", documento_reglas_icc(faltan).dump(),
       "El catálogo debe contener 272 reglas oficiales; contiene 271."},
      {"sin lista", std::string("{}"), "El catálogo debe contener 272 reglas oficiales; contiene 0."},
      {"regla sin descripción", sin_descripcion.dump(),
       "La regla 6 de ValidadorZEMA/reglas_icc.json no tiene el campo descripcion."},
  };
  // Each case gets a fresh environment; the nullopt case writes nothing, so the file is absent.
  for (const auto& caso : casos) {
    EntornoReferenciaPrueba entorno;
    if (caso.contenido) entorno.escribir_recurso("reglas_icc.json", *caso.contenido);
    // The error text is compared exactly, and the case name is printed on failure.
    EXPECT_EQ(mensaje_error([] { cargar_reglas_icc(); }), caso.mensaje) << caso.nombre;
  }
  EntornoReferenciaPrueba entorno;
  // A truncated document is a parse failure; only the exception type is checked.
  entorno.escribir_recurso("reglas_icc.json", "{\"reglas\": [");
  EXPECT_THROW(cargar_reglas_icc(), ErrorZema) << "JSON inválido";
}

// The default constructor loads the catalogue itself, so the resource must be written before
// construction; every code then starts as 'No evaluada' with 0 records and the not-yet-run motive.
TEST(SeguimientoCobertura, StartsEveryRuleNotEvaluatedAndLoadsTheCatalogueWhenGivenNone) {
  EntornoReferenciaPrueba entorno;
  entorno.escribir_recurso("reglas_icc.json", documento_reglas_icc(reglas_icc_de_prueba()).dump());
  const SeguimientoCobertura seguimiento;
  ASSERT_EQ(seguimiento.reglas().size(), 272u);
  for (const auto& [codigo, regla] : seguimiento.reglas())
    EXPECT_EQ(seguimiento.entrada(codigo), (EntradaCobertura{"No evaluada", 0, "La regla todavía no fue ejecutada."}))
        << codigo;
}

TEST(SeguimientoCobertura, EachMarkReplacesTheWholeEntry) {
  // The count is truncated and clamped at zero: 5.9 is stored as 5 and -3 as 0. Marking a rule
  // excluded sets the count to 0 and uses the fixed config.json motive.
  static const struct {
    const char* nombre;
    std::function<void(SeguimientoCobertura&)> marcar;
    EntradaCobertura esperado;
  } casos[] = {
      {"evaluada sin motivo", [](auto& s) { s.marcar_evaluada("01.001.017", 12); }, {"Validada", 12, ""}},
      {"evaluada con fracción", [](auto& s) { s.marcar_evaluada("01.001.017", 5.9, "m"); }, {"Validada", 5, "m"}},
      {"evaluada negativa", [](auto& s) { s.marcar_evaluada("01.001.017", -3); }, {"Validada", 0, ""}},
      {"parcial", [](auto& s) { s.marcar_parcial("01.001.017", 7, "Solo créditos vigentes."); },
       {"Parcial", 7, "Solo créditos vigentes."}},
      {"no evaluable", [](auto& s) { s.marcar_no_evaluable("01.001.017", "Falta el período anterior."); },
       {"No evaluada", 0, "Falta el período anterior."}},
      {"excluida", [](auto& s) { s.marcar_excluida("01.001.017"); },
       {"Excluida", 0, "Validación desactivada en config.json."}},
      {"la última marca gana",
       [](auto& s) {
         // The later partial mark discards the earlier count of 40 entirely.
         s.marcar_evaluada("01.001.017", 40);
         s.marcar_parcial("01.001.017", 3, "Parcial al final.");
       },
       {"Parcial", 3, "Parcial al final."}},
      {"excluida después de evaluada",
       [](auto& s) {
         // Excluding after an evaluation with motive 'x' drops both the count and that motive.
         s.marcar_evaluada("01.001.017", 40, "x");
         s.marcar_excluida("01.001.017");
       },
       {"Excluida", 0, "Validación desactivada en config.json."}},
  };
  // A new tracker per case keeps marks from leaking between cases, and 01.001.018 must stay
  // untouched each time.
  for (const auto& caso : casos) {
    SeguimientoCobertura seguimiento(mapa_reglas_icc_de_prueba());
    caso.marcar(seguimiento);
    EXPECT_EQ(seguimiento.entrada("01.001.017"), caso.esperado) << caso.nombre;
    EXPECT_EQ(seguimiento.entrada("01.001.018").estado, "No evaluada") << caso.nombre;
  }
}

// 01.001.035 is not in the test map, so every marcar_* variant must raise the same message naming
// that code.
TEST(SeguimientoCobertura, MarkOnAnUnknownCodeStops) {
  static const struct {
    const char* nombre;
    std::function<void(SeguimientoCobertura&)> marcar;
  } casos[] = {
      {"evaluada", [](auto& s) { s.marcar_evaluada("01.001.035", 1); }},
      {"parcial", [](auto& s) { s.marcar_parcial("01.001.035", 1, "m"); }},
      {"no evaluable", [](auto& s) { s.marcar_no_evaluable("01.001.035", "m"); }},
      {"excluida", [](auto& s) { s.marcar_excluida("01.001.035"); }},
  };
  SeguimientoCobertura seguimiento(mapa_reglas_icc_de_prueba());
  for (const auto& caso : casos)
    EXPECT_EQ(mensaje_error([&] { caso.marcar(seguimiento); }), "La regla 01.001.035 no existe en el Manual ICC V1.9.")
        << caso.nombre;
  // An unknown file label is not an error: it simply matches no rule.
  seguimiento.marcar_archivo_no_seleccionado("ICC_Otro");
  // The unknown label changes nothing visible: the table still has one row per catalogue rule.
  EXPECT_EQ(seguimiento.a_dataframe().filas.size(), 272u);
}

// Marking a file as not selected rewrites only the rules of that file that still hold the initial
// entry. Rules already evaluated, marked not evaluable or excluded keep their own entries.
TEST(SeguimientoCobertura, FileNotSelectedOnlyTouchesUnmarkedRulesOfThatFile) {
  SeguimientoCobertura seguimiento(mapa_reglas_icc_de_prueba());
  seguimiento.marcar_evaluada("01.002.001", 10);
  seguimiento.marcar_no_evaluable("01.002.002", "Motivo propio.");
  seguimiento.marcar_excluida("01.002.003");
  seguimiento.marcar_archivo_no_seleccionado("ICC_Linea_Credito");

  EXPECT_EQ(seguimiento.entrada("01.002.001"), (EntradaCobertura{"Validada", 10, ""}));
  EXPECT_EQ(seguimiento.entrada("01.002.002"), (EntradaCobertura{"No evaluada", 0, "Motivo propio."}));
  EXPECT_EQ(seguimiento.entrada("01.002.003").estado, "Excluida");
  // Unmarked rules of ICC_Linea_Credito get the file-specific motive and a count of 0.
  for (const char* codigo : {"01.002.004", "01.002.015"})
    EXPECT_EQ(seguimiento.entrada(codigo),
              (EntradaCobertura{"No evaluada", 0, "No se seleccionó el archivo ICC_Linea_Credito."}))
        << codigo;
  // Rules of other files keep the initial motive.
  EXPECT_EQ(seguimiento.entrada("01.003.001").motivo, "La regla todavía no fue ejecutada.");
  EXPECT_EQ(seguimiento.entrada("01.001.001").motivo, "La regla todavía no fue ejecutada.");
}

// The map is filled with fijar from a list rotated by 200, so catalogue order differs from code
// order; table rows must follow the map's insertion order.
TEST(SeguimientoCobertura, TableListsRulesInCatalogueOrderWithTheirEntries) {
  std::vector<ReglaICC> reglas = reglas_icc_de_prueba();
  std::rotate(reglas.begin(), reglas.begin() + 200, reglas.end());
  MapaReglasICC mapa;
  for (const ReglaICC& r : reglas) mapa.fijar(r.codigo, r);
  SeguimientoCobertura seguimiento(mapa);
  // The count 8.5 appears in the table as int64 8.
  seguimiento.marcar_parcial("01.004.002", 8.5, "Solo personas naturales.");

  const TablaValores tabla = seguimiento.a_dataframe();
  EXPECT_EQ(tabla.columnas, (std::vector<std::string>{"Archivo", "Regla", "Descripción", "Estado",
                                                      "Registros evaluados", "Motivo"}));
  ASSERT_EQ(tabla.filas.size(), reglas.size());
  // Column 1 holds the code, so row 0 must be the rule that sat at index 200 before the rotation.
  for (size_t i = 0; i < reglas.size(); ++i) EXPECT_EQ(tabla.filas[i][1], Valor{reglas[i].codigo}) << i;
  const auto fila = std::find_if(tabla.filas.begin(), tabla.filas.end(),
                                 [](const auto& f) { return f[1] == Valor{std::string("01.004.002")}; });
  ASSERT_NE(fila, tabla.filas.end());
  EXPECT_EQ(*fila, (std::vector<Valor>{std::string("ICC_Credito_Persona"), std::string("01.004.002"),
                                       std::string("Descripción 01.004.002"), std::string("Parcial"), int64_t{8},
                                       std::string("Solo personas naturales.")}));
  // Row 0 was never marked, so it shows the initial motive and a count of 0.
  EXPECT_EQ(tabla.filas[0][5], Valor{std::string("La regla todavía no fue ejecutada.")});
  EXPECT_EQ(tabla.filas[0][4], Valor{int64_t{0}});
}

}  // namespace
}  // namespace zema
