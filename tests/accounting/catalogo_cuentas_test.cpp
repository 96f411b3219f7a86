/*
 * Checks the account-chart loader against a JSON resource with two lists, cuentas for last-level
 * portfolio accounts and cuentas_isc for the hierarchy used in balance checks. cargar_cuentas_muc
 * and cargar_cuentas_isc build their maps once and keep them, and the existence checks,
 * expected-account lookups and chart sheet read those kept maps. Tests that write a chart
 * therefore clear the cache first and clear it again when done. Helpers that need no chart, for
 * year accounts, account nature and dashed display, are tested on their own. The cases pin
 * trimming, first-wins duplicates, derived level-5 children, rejection of unusable files and one
 * shared map across threads.
 */
#include "accounting/catalogo_cuentas.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include <fmt/format.h>

#include "comun/entorno_prueba.h"
#include "nucleo/error.h"

namespace zema {
namespace {

using prueba::mensaje_error;

using namespace std::chrono;
using prueba::EntornoReferenciaPrueba;

// A small chart: last-level accounts (one repeated, one given as a number, one
// contingent), and a hierarchy with a childless level 4, an account with a
// leading blank, written-off year accounts and a year account beyond 2025.
constexpr const char* CATALOGO = R"({
  "cuentas": [
    {"cuenta": "14010101", "denominacion": "Microcréditos vigentes", "nivel": 5, "cuenta_padre": "140101",
     "nivel_1": {"codigo": "1"}},
    {"cuenta": "14010201", "denominacion": "Personales vigentes", "nivel": 5, "cuenta_padre": "140102"},
    {"cuenta": "14010202", "denominacion": "Personales vigentes con garantía", "nivel": 5},
    {"cuenta": "14040201", "denominacion": "Personales vencidos", "nivel": 5},
    {"cuenta": "14010101", "denominacion": "Repetida"},
    {"cuenta": 71010101, "denominacion": "Líneas contingentes", "nivel": 5, "nivel_1": {"codigo": " 7 "}},
    {"cuenta": "1401010", "denominacion": "Siete dígitos"}
  ],
  "cuentas_isc": [
    {"cuenta": "1", "denominacion": "Activo", "nivel": 1},
    {"cuenta": "14", "denominacion": "Cartera de créditos", "nivel": 2, "cuenta_padre": "1"},
    {"cuenta": "1401", "denominacion": "Créditos vigentes", "nivel": "3", "cuenta_padre": "14"},
    {"cuenta": "140101", "denominacion": "Microcréditos", "nivel": 4, "cuenta_padre": "1401"},
    {"cuenta": "14010101", "denominacion": " Microcréditos vigentes ", "nivel": 5, "cuenta_padre": " 140101 "},
    {"cuenta": "140102", "denominacion": "Créditos personales", "nivel": 4, "cuenta_padre": "1401"},
    {"cuenta": "14010301", "denominacion": "Hipotecarios vigentes", "nivel": 5, "cuenta_padre": "140103"},
    {"cuenta": " 14010401", "denominacion": "Empresariales vigentes", "nivel": 5, "cuenta_padre": "140104"},
    {"cuenta": "1408", "denominacion": "Provisiones", "nivel": 3, "cuenta_padre": "14"},
    {"cuenta": "2", "denominacion": "Pasivo", "nivel": 1},
    {"cuenta": "630101", "denominacion": "Diferencial cambiario", "nivel": 4},
    {"cuenta": "8", "denominacion": "Cuentas de orden", "nivel": 1},
    {"cuenta": "82", "denominacion": "Deudoras", "nivel": 2, "cuenta_padre": "8"},
    {"cuenta": "8204", "denominacion": "Saneamientos", "nivel": 3, "cuenta_padre": "82"},
    {"cuenta": "820402", "denominacion": "Cartera saneada", "nivel": 4, "cuenta_padre": "8204"},
    {"cuenta": "82040201", "denominacion": "Saneados antiguos", "nivel": 5, "cuenta_padre": "820402"},
    {"cuenta": "82040230", "denominacion": "Año 2038", "nivel": 5, "cuenta_padre": "820402"},
    {"cuenta": "9", "denominacion": "Sin naturaleza"}
  ]
})";

// Fixture for tests that need the chart: each test starts from an empty cache and the CATALOGO
// resource, and the cache is emptied again on exit so later tests do not see this chart.
class CatalogoCuentas : public ::testing::Test {
protected:
  void SetUp() override {
    // Must run before any lookup, or a map cached by an earlier test would be served instead of
    // this file.
    reiniciar_cache_cuentas_para_pruebas();
    entorno.escribir_recurso("cuentas_muc.json", CATALOGO);
  }
  void TearDown() override { reiniciar_cache_cuentas_para_pruebas(); }
  EntornoReferenciaPrueba entorno;
};

// Years up to 2009 share 82040201. From 2010 the last two digits are the year minus 2008, so 2016
// gives 08 and 2107 gives 99. 2108 would need 100 and gets nothing, as does a missing year.
TEST(CuentaSaneadoPorAnio, GivesTheWrittenOffAccountOfTheYear) {
  static const struct {
    const char* nombre;
    std::optional<int64_t> anio;
    std::optional<std::string> cuenta;
  } casos[] = {
      {"1995", 1995, "82040201"},   {"2009", 2009, "82040201"},   {"2010", 2010, "82040202"},
      {"2016", 2016, "82040208"},   {"2107", 2107, "82040299"},   {"2108", 2108, std::nullopt},
      {"ausente", std::nullopt, std::nullopt},
  };
  for (const auto& caso : casos) EXPECT_EQ(cuenta_saneado_por_anio(caso.anio), caso.cuenta) << caso.nombre;
}

// In this chart a group and situation match accounts whose code is 14, then 0 and the situation,
// then 0 and the group: group 2 with situation 1 finds 14010201 and 14010202 under 140102.
// Situation 6 instead takes the written-off account of the year whether or not a group is given,
// and needs a year no later than 2107.
TEST_F(CatalogoCuentas, ExpectedCreditAccountsByGroupSituationAndYear) {
  using Conjunto = std::set<std::string>;
  static const struct {
    const char* nombre;
    std::optional<int64_t> agrupacion, situacion, anio;
    Conjunto cuentas;
  } casos[] = {
      {"personal vigente", 2, 1, std::nullopt, {"14010201", "14010202"}},
      {"personal vencido", 2, 4, std::nullopt, {"14040201"}},
      {"hipotecario solo en cuentas_isc", 3, 1, std::nullopt, {"14010301"}},
      {"empresarial con blanco inicial", 4, 1, std::nullopt, {"14010401"}},
      {"grupo 5", 5, 1, std::nullopt, {}},
      {"situación 7", 1, 7, std::nullopt, {}},
      {"sin grupo", std::nullopt, 1, std::nullopt, {}},
      {"sin situación", 1, std::nullopt, std::nullopt, {}},
      {"saneado grupo 1", 1, 6, 2016, {"82040208"}},
      {"saneado grupo 4", 4, 6, 2016, {"82040208"}},
      {"saneado sin grupo", std::nullopt, 6, 2003, {"82040201"}},
      {"saneado sin año", 1, 6, std::nullopt, {}},
      {"saneado después de 2107", 1, 6, 2200, {}},
  };
  for (const auto& caso : casos)
    EXPECT_EQ(cuentas_credito_esperadas(caso.agrupacion, caso.situacion, caso.anio), caso.cuentas) << caso.nombre;
}

// MUC existence covers the portfolio list, eight-digit codes of cuentas_isc and the written-off
// year accounts 01 to 99. ISC existence covers trimmed hierarchy codes at any level, including
// derived children. A code stored with a leading blank counts for the portfolio only, while
// seven-digit codes and 82040200 count for neither.
TEST_F(CatalogoCuentas, AccountExistsForPortfolioAndForBalanceChecks) {
  static const struct {
    const char* cuenta;
    bool muc;
    bool isc;
  } casos[] = {
      {" 14010101 ", true, true},  // trimmed before the lookup
      {"14010201", true, true},    // the derived child of 140102 in the hierarchy
      {"14010301", true, true},    // 8 digits listed only in cuentas_isc
      {"14010401", true, false},   // listed with a leading blank: portfolio only
      {"71010101", true, false},   // given as a JSON number
      {"14020101", false, false},  // nothing derives it
      {"63010101", false, true},   // derived child of a childless level 4
      {"140101", false, true},     // not last level
      {"1", false, true},
      {"1401010", false, false},
      {"82040250", true, true},  // every written-off year account exists
      {"82040299", true, true},
      {"82040200", false, false},
      {"8204025", false, false},
      {"", false, false},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(cuenta_existe_muc(caso.cuenta), caso.muc) << "muc " << caso.cuenta;
    EXPECT_EQ(cuenta_existe_isc(caso.cuenta), caso.isc) << "isc " << caso.cuenta;
  }
}

// Contingency comes from the entry's nivel_1 code, " 7 " here, compared after trimming. The
// account asked for is also trimmed, and an entry without nivel_1 or a code missing from the chart
// is not contingent.
TEST_F(CatalogoCuentas, ContingentAccountsAreThoseOfClassSeven) {
  EXPECT_TRUE(cuenta_es_contingente(" 71010101"));
  EXPECT_FALSE(cuenta_es_contingente("14010101"));
  EXPECT_FALSE(cuenta_es_contingente("14010202"));  // no nivel_1
  EXPECT_FALSE(cuenta_es_contingente("71010102"));  // not in the chart
}

// The duplicate 14010101 keeps its first denomination rather than Repetida, and the seven-digit
// code is dropped. A second call returns the same cached map object.
TEST_F(CatalogoCuentas, PortfolioMapKeepsTheFirstEntryOfACode) {
  const MapaCuentas& mapa = cargar_cuentas_muc();
  EXPECT_EQ(mapa.at("14010101").denominacion, "Microcréditos vigentes");
  EXPECT_FALSE(mapa.contains("1401010"));
  EXPECT_EQ(&mapa, &cargar_cuentas_muc());
}

// 140101 already has a level-5 child, so nothing is derived for it. 140102 has none, so 14010201
// is made with the parent's name, level 5, the parent code and heredada_nivel_4 set. The level
// given as the string "3" is read as 3.
TEST_F(CatalogoCuentas, HierarchyDerivesAChildForEachChildlessLevelFour) {
  const MapaCuentas& mapa = cargar_cuentas_isc();
  EXPECT_FALSE(mapa.contains("14010101") && mapa.at("14010101").heredada_nivel_4) << "140101 has its own child";
  ASSERT_TRUE(mapa.contains("14010201"));
  const CuentaMUC& hija = mapa.at("14010201");
  EXPECT_EQ(hija.denominacion, "Créditos personales");
  EXPECT_EQ(hija.nivel, 5);
  EXPECT_EQ(hija.cuenta_padre, "140102");
  EXPECT_TRUE(hija.heredada_nivel_4);
  EXPECT_EQ(mapa.at("1401").nivel, 3);
  EXPECT_FALSE(mapa.contains("82040201") && mapa.at("82040201").heredada_nivel_4);
}

// Some longer prefixes override shorter ones: 190609 is Acreedora while 1906 is Deudora, and
// 34010301 and 3902 are Deudora while 3101 is Acreedora. Codes are trimmed, and codes matching no
// prefix, such as 6401, 9 or the empty code, give no nature.
TEST(NaturalezaCuenta, FirstMatchingPrefixDecides) {
  static const struct {
    const char* cuenta;
    std::optional<std::string_view> naturaleza;
  } casos[] = {
      {"34010301", "Deudora"},   {"380201", "Deudora"},   {"3902", "Deudora"},     {"140801", "Acreedora"},
      {"190609", "Acreedora"},   {"1906", "Deudora"},     {"630101", "Variable"},  {"6301", "Variable"},
      {"1401", "Deudora"},       {"5101", "Deudora"},     {"6201", "Deudora"},     {"7101", "Deudora"},
      {"8201", "Deudora"},       {"2101", "Acreedora"},   {"3101", "Acreedora"},   {"4101", "Acreedora"},
      {"6101", "Acreedora"},     {"6302", "Acreedora"},   {"7501", "Acreedora"},   {"8501", "Acreedora"},
      {"8601", "Acreedora"},     {"6401", std::nullopt},  {"7201", std::nullopt},  {"8301", std::nullopt},
      {"9", std::nullopt},       {"0", std::nullopt},     {"", std::nullopt},      {" 140801 ", "Acreedora"},
  };
  for (const auto& caso : casos) EXPECT_EQ(naturaleza_cuenta(caso.cuenta), caso.naturaleza) << caso.cuenta;
}

// The first two digits form one part each and later digits form pairs, up to five parts. "140"
// ends at "1-4" because the lone 0 is dropped, and "1401010199" stops after "01-01-01".
TEST(CuentaConNiveles, JoinsTheOwnPartOfEachLevel) {
  static const struct {
    const char* cuenta;
    const char* mostrada;
  } casos[] = {
      {"14010101", "1-4-01-01-01"}, {"1406", "1-4-06"}, {"14", "1-4"},     {"140", "1-4"},
      {"1", "1"},                   {"", ""},           {"14010", "1-4-01"}, {"1401010199", "1-4-01-01-01"},
      {" 1406 ", "1-4-06"},
  };
  for (const auto& caso : casos) EXPECT_EQ(cuenta_con_niveles(caso.cuenta), caso.mostrada) << caso.cuenta;
}

// Rows of the sheet as (Cuenta, Nombre, Nivel, Naturaleza) texts for comparison.
std::vector<std::vector<Valor>> filas_con_prefijo(const TablaValores& tabla, const std::string& prefijo) {
  std::vector<std::vector<Valor>> filas;
  // Column 0 holds the dashed code. A prefix such as "2" also matches longer codes starting with
  // 2, so callers use front() for the exact row.
  for (const auto& fila : tabla.filas)
    if (std::get<std::string>(fila[0]).starts_with(prefijo)) filas.push_back(fila);
  return filas;
}

TEST_F(CatalogoCuentas, ChartInForceAtCutOffIn2025) {
  const TablaValores tabla = crear_dataframe_catalogo_cuentas(year{2025} / June / 30);
  EXPECT_EQ(tabla.columnas, (std::vector<std::string>{"Cuenta", "Nombre de cuenta", "Nivel", "Naturaleza (D/C)"}));

  std::vector<std::string> cuentas;
  for (const auto& fila : tabla.filas) cuentas.push_back(std::get<std::string>(fila[0]));
  // 14010401 is absent because its code was listed with a leading blank. 1-4-01-03-01 appears
  // although its parent 140103 is not in the chart, and 6-3-01-01-01 is the child derived for the
  // childless 630101.
  const std::vector<std::string> inicio = {"1",        "1-4",         "1-4-01",      "1-4-01-01",
                                           "1-4-01-01-01", "1-4-01-02", "1-4-01-02-01", "1-4-01-03-01",
                                           "1-4-08",   "2",           "6-3-01-01",   "6-3-01-01-01",
                                           "8",        "8-2",         "8-2-04",      "8-2-04-02"};
  ASSERT_GE(cuentas.size(), inicio.size());
  EXPECT_EQ(std::vector<std::string>(cuentas.begin(), cuentas.begin() + inicio.size()), inicio);

  // At a 2025 cut-off the year accounts are 01 for 2009 and before, plus 02 to 17 for 2010 to
  // 2025, so 17 rows. The chart's own 82040230 for 2038 lies past the cut-off and is left out, and
  // 01 gets the sheet's name, not the chart's.
  const auto anios = filas_con_prefijo(tabla, "8-2-04-02-");
  ASSERT_EQ(anios.size(), 17u);
  EXPECT_EQ(anios.front(), (std::vector<Valor>{std::string("8-2-04-02-01"), std::string("Año 2009 y anteriores"),
                                               int64_t{5}, std::string("D")}));
  for (int k = 2; k <= 17; ++k) {
    EXPECT_EQ(anios[k - 1][0], Valor{fmt::format("8-2-04-02-{:02d}", k)}) << k;
    EXPECT_EQ(anios[k - 1][1], Valor{fmt::format("Año {}", 2008 + k)}) << k;
  }
  // Account 9 matches no nature prefix, so its nature cell is an empty string.
  EXPECT_EQ(tabla.filas.back()[0], Valor{std::string("9")});
  EXPECT_EQ(tabla.filas.back()[3], Valor{std::string("")});

  EXPECT_EQ(filas_con_prefijo(tabla, "1-4-01-02-01").front(),
            (std::vector<Valor>{std::string("1-4-01-02-01"), std::string("Créditos personales"), int64_t{5},
                                std::string("D")}));
  EXPECT_EQ(filas_con_prefijo(tabla, "1-4-01-01-01").front()[1], Valor{std::string("Microcréditos vigentes")});
  EXPECT_EQ(filas_con_prefijo(tabla, "1-4-08").front()[3], Valor{std::string("C")});
  // A Variable nature is shown as D/C.
  EXPECT_EQ(filas_con_prefijo(tabla, "6-3-01-01").front()[3], Valor{std::string("D/C")});
  EXPECT_EQ(filas_con_prefijo(tabla, "2").front()[2], Valor{int64_t{1}});

  // The kept hierarchy is not changed by the sheet.
  EXPECT_EQ(cargar_cuentas_isc().at("82040201").denominacion, "Saneados antiguos");
  EXPECT_TRUE(cargar_cuentas_isc().contains("82040230"));
}

TEST_F(CatalogoCuentas, ChartInForceBefore2010ListsOnlyTheFirstYearAccount) {
  // Before 2010 only 01 is listed. At a 2040 cut-off the count is 2040 minus 2008, which is 32.
  for (const year_month_day fecha : {year{2008} / December / 31, year{1990} / January / 31}) {
    const auto anios = filas_con_prefijo(crear_dataframe_catalogo_cuentas(fecha), "8-2-04-02-");
    ASSERT_EQ(anios.size(), 1u) << static_cast<int>(fecha.year());
    EXPECT_EQ(anios[0][1], Valor{std::string("Año 2009 y anteriores")});
  }
  EXPECT_EQ(filas_con_prefijo(crear_dataframe_catalogo_cuentas(year{2040} / March / 31), "8-2-04-02-").size(), 32u);
}

// A failed load must leave nothing cached, so after the file is rewritten the next lookup loads
// it. The rewritten file starts with a UTF-8 byte-order mark, which the loader is expected to
// accept.
TEST(CargaCatalogoCuentas, UnusableChartsStopWithAMessageAndKeepNothing) {
  const struct {
    const char* nombre;
    std::optional<std::string> contenido;
    const char* muc;
    const char* isc;
  } casos[] = {
      {"sin archivo", std::nullopt, "No se encontró ValidadorZEMA/cuentas_muc.json.",
       "No se encontró ValidadorZEMA/cuentas_muc.json."},
      {"listas ausentes", std::string("{}"), "El catálogo del MUC no contiene cuentas de último nivel.",
       "El catálogo MUC no contiene la jerarquía requerida para ISC."},
      {"sin códigos útiles",
       std::string(R"({"cuentas": [{"cuenta": "1401"}], "cuentas_isc": [{"cuenta": " 14"}, {"cuenta": "A1"}]})"),
       "El catálogo del MUC no contiene cuentas de último nivel.",
       "El catálogo MUC no contiene la jerarquía requerida para ISC."},
  };
  for (const auto& caso : casos) {
    reiniciar_cache_cuentas_para_pruebas();
    EntornoReferenciaPrueba entorno;
    // Without contenido the resource is never written, so both loaders give the missing-file
    // message.
    if (caso.contenido) entorno.escribir_recurso("cuentas_muc.json", *caso.contenido);
    EXPECT_EQ(mensaje_error([] { cargar_cuentas_muc(); }), caso.muc) << caso.nombre;
    EXPECT_EQ(mensaje_error([] { cargar_cuentas_isc(); }), caso.isc) << caso.nombre;
    // The next call reads the file again.
    entorno.escribir_recurso("cuentas_muc.json", "\xEF\xBB\xBF" + std::string(CATALOGO));
    EXPECT_TRUE(cuenta_existe_muc("14010101")) << caso.nombre;
    EXPECT_TRUE(cuenta_existe_isc("140101")) << caso.nombre;
  }
  reiniciar_cache_cuentas_para_pruebas();
}

// A syntax error, a non-object entry, a non-object nivel_1, a non-numeric level and a list given
// as an object each make the hierarchy loader throw ErrorZema.
TEST(CargaCatalogoCuentas, MalformedEntriesStop) {
  static const struct {
    const char* nombre;
    const char* contenido;
  } casos[] = {
      {"JSON inválido", R"({"cuentas": [)"},
      {"cuenta que no es objeto", R"({"cuentas_isc": [{"cuenta": "1", "nivel": 1}, "14"]})"},
      {"nivel_1 que no es objeto", R"({"cuentas_isc": [{"cuenta": "14010101", "nivel": 5, "nivel_1": "1"}]})"},
      {"nivel que no es número", R"({"cuentas_isc": [{"cuenta": "14010101", "nivel": "cinco"}]})"},
      {"lista que no es lista", R"({"cuentas_isc": {"cuenta": "1"}})"},
  };
  for (const auto& caso : casos) {
    reiniciar_cache_cuentas_para_pruebas();
    EntornoReferenciaPrueba entorno;
    entorno.escribir_recurso("cuentas_muc.json", caso.contenido);
    EXPECT_THROW(cargar_cuentas_isc(), ErrorZema) << caso.nombre;
  }
  reiniciar_cache_cuentas_para_pruebas();
}

// A copy beside the executable replaces the resource entirely, so 14010101 vanishes. Once loaded,
// the maps are kept, so rewriting that copy changes nothing until the cache is reset.
TEST_F(CatalogoCuentas, ExecutableCopyOverridesAndLaterChangesAreNotSeen) {
  entorno.escribir_ejecutable("cuentas_muc.json", R"({"cuentas": [{"cuenta": "14050101"}],
                                                      "cuentas_isc": [{"cuenta": "1405"}]})");
  EXPECT_TRUE(cuenta_existe_muc("14050101"));
  EXPECT_FALSE(cuenta_existe_muc("14010101"));
  EXPECT_TRUE(cuenta_existe_isc("1405"));
  entorno.escribir_ejecutable("cuentas_muc.json", CATALOGO);
  EXPECT_TRUE(cuenta_existe_muc("14050101"));
  EXPECT_FALSE(cuenta_existe_isc("1401"));
}

// The threads ask for the two maps in opposite orders so that their first loads overlap. Both must
// get the same map objects, fully built, with the derived 14010201 and the hierarchy node 820402.
TEST_F(CatalogoCuentas, TwoThreadsRacingOnTheFirstLoadShareOneMap) {
  const MapaCuentas* muc[2] = {nullptr, nullptr};
  const MapaCuentas* isc[2] = {nullptr, nullptr};
  std::thread a([&] {
    muc[0] = &cargar_cuentas_muc();
    isc[0] = &cargar_cuentas_isc();
  });
  std::thread b([&] {
    isc[1] = &cargar_cuentas_isc();
    muc[1] = &cargar_cuentas_muc();
  });
  a.join();
  b.join();
  ASSERT_NE(muc[0], nullptr);
  ASSERT_NE(isc[0], nullptr);
  EXPECT_EQ(muc[0], muc[1]);
  EXPECT_EQ(isc[0], isc[1]);
  EXPECT_TRUE(muc[0]->contains("14010201"));
  EXPECT_TRUE(isc[0]->contains("820402"));
}

}  // namespace
}  // namespace zema
