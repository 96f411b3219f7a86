/*
 * Exercises validar_isc_saldos and validar_archivos_isc against a small account catalog and a
 * rules file whose wordings are "Regla {codigo}". The fixture writes both files into the test
 * resource environment after clearing the account and rule caches. Each test builds tables from
 * pipe-separated lines with _tabla and runs the validator with an optional previous-month table,
 * an exchange rate, structure findings and excluded codes. It then compares the findings of one
 * rule as formatted strings. Coverage checks register the rules with agregar_reglas_isc before
 * validating and read them back through tabla_isc, while the summary test reads resumen.
 */
#include "accounting/validacion_isc.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "accounting/catalogo_cuentas.h"
#include "comun/entorno_prueba.h"
#include "coverage/reglas_isc.h"
#include "nucleo/texto.h"

namespace zema {
namespace {

using prueba::EntornoReferenciaPrueba;
using prueba::mensaje_error;

// A small hierarchy: cash and current credits down to level 5, a childless level 4
// (its derived child 14010201 exists), an allowance on the credit side, a liability,
// a variable-nature account and an account of class 9 without a nature.
constexpr const char* CATALOGO = R"({
  "cuentas_isc": [
    {"cuenta": "1", "denominacion": "Activo", "nivel": 1},
    {"cuenta": "11", "denominacion": "Disponibilidades", "nivel": 2, "cuenta_padre": "1"},
    {"cuenta": "1101", "denominacion": "Caja", "nivel": 3, "cuenta_padre": "11"},
    {"cuenta": "110101", "denominacion": "Caja general", "nivel": 4, "cuenta_padre": "1101"},
    {"cuenta": "11010101", "denominacion": "Caja en córdobas", "nivel": 5, "cuenta_padre": "110101"},
    {"cuenta": "14", "denominacion": "Cartera", "nivel": 2, "cuenta_padre": "1"},
    {"cuenta": "1401", "denominacion": "Vigentes", "nivel": 3, "cuenta_padre": "14"},
    {"cuenta": "140101", "denominacion": "Microcréditos", "nivel": 4, "cuenta_padre": "1401"},
    {"cuenta": "14010101", "denominacion": "Microcréditos vigentes", "nivel": 5, "cuenta_padre": "140101"},
    {"cuenta": "14010102", "denominacion": "Microcréditos vigentes 2", "nivel": 5, "cuenta_padre": "140101"},
    {"cuenta": "140102", "denominacion": "Personales", "nivel": 4, "cuenta_padre": "1401"},
    {"cuenta": "1408", "denominacion": "Provisiones", "nivel": 3, "cuenta_padre": "14"},
    {"cuenta": "2", "denominacion": "Pasivo", "nivel": 1},
    {"cuenta": "2101", "denominacion": "Obligaciones", "nivel": 3, "cuenta_padre": "21"},
    {"cuenta": "630101", "denominacion": "Diferencial cambiario", "nivel": 4, "cuenta_padre": "6301"},
    {"cuenta": "91", "denominacion": "Sin naturaleza", "nivel": 2}
  ]
})";

// reglas_isc.json whose wordings are "Regla {codigo}".
std::string _reglas() {
  // An ordered document keeps codigo, archivo and descripcion in insertion order, so the dumped
  // text is stable; AMissingOfficialCodeStopsWhenItsCheckFires parses it back and edits one entry
  // by index.
  nlohmann::ordered_json lista = nlohmann::ordered_json::array();
  for (int n = 1; n <= 9; ++n) {
    // Width-3 zero padding yields the nine official codes 02.001.001 to 02.001.009; for example n
    // = 7 gives 02.001.007, so index 6 of the list is rule 007.
    const std::string codigo = fmt::format("02.001.{:03d}", n);
    lista.push_back({{"codigo", codigo}, {"archivo", "ISC_Saldos"}, {"descripcion", "Regla " + codigo}});
  }
  return nlohmann::ordered_json{{"reglas", lista}}.dump();
}

// The description declared for an own code of the ledger.
std::string _descripcion(std::string_view codigo) {
  // Looks the code up among the declared own rules; an unknown code yields an empty string, so an
  // expectation built from it would hold no wording.
  for (const Regla* r : reglas_isc_declaradas())
    if (r->codigo == codigo) return std::string(r->descripcion);
  return {};
}
// The expected details of the equation and continuity findings come from the declared rules,
// because reglas_isc.json only words the nine official codes.
const std::string ECUACION = _descripcion("ISC_ECUACION_SALDO");
const std::string CONTINUIDAD = _descripcion("ISC_SALDO_INICIAL_ANTERIOR");

// The coverage table of the ledger's rules that a check of `actual` leaves.
TablaValores _cobertura(const Tabla* actual, const Tabla* anterior, const std::set<std::string>& excluidas = {}) {
  // Registers the ISC rule rows before validation, so the run can mark each one as validated,
  // excluded or not evaluated; the run uses rate 1.0 and no structure findings.
  SeguimientoCobertura cobertura{SeguimientoCobertura::SoloIsc{}};
  agregar_reglas_isc(cobertura);
  validar_isc_saldos(actual, anterior, 1.0, {}, excluidas, &cobertura);
  return cobertura.tabla_isc();
}

// A table with the six columns from lines "cuenta|moneda|inicial|creditos|debitos|saldo".
Tabla _tabla(const std::vector<std::string>& lineas,
             std::vector<std::string> columnas = {"cta_contable", "id_moneda", "saldo_inicial", "creditos_mes",
                                                  "debitos_mes", "saldo"}) {
  Tabla t(std::move(columnas));
  for (const auto& linea : lineas) {
    std::vector<std::string> campos;
    size_t inicio = 0;
    for (;;) {
      // On the last field find returns npos and substr takes the rest of the line, and the loop
      // breaks only after pushing it. So "1101|0||0|0|0" yields six fields with an empty third,
      // and a line ending in '|' yields an empty last field.
      const size_t fin = linea.find('|', inicio);
      campos.push_back(linea.substr(inicio, fin - inicio));
      if (fin == std::string::npos) break;
      inicio = fin + 1;
    }
    // The views point into campos, which stays alive through the agregar_fila call; fields are not
    // trimmed, so " " reaches the validator as a blank account.
    std::vector<std::string_view> vistas(campos.begin(), campos.end());
    t.agregar_fila(vistas);
  }
  return t;
}

// The findings of one rule as "registro / campo / valor / esperado / detalle".
std::vector<std::string> _hallazgos(const ResultadoISC& r, const std::string& regla) {
  std::vector<std::string> textos;
  // Keeps the validator's order of findings and matches the rule code exactly, so official codes
  // and own codes such as ISC_ECUACION_SALDO are selected the same way.
  for (const auto& f : r.inconsistencias) {
    if (f.regla != regla) continue;
    textos.push_back(fmt::format("{} / {} / {} / {} / {}", f.registro, f.campo, f.valor, f.valor_esperado, f.detalle));
  }
  return textos;
}

class ValidacionISC : public ::testing::Test {
protected:
  // Both caches are cleared before the resources are written, so catalog and rules cached by an
  // earlier test are not reused and a later read picks up these files.
  void SetUp() override {
    reiniciar_cache_cuentas_para_pruebas();
    reiniciar_cache_reglas_isc_para_pruebas();
    entorno.escribir_recurso("cuentas_muc.json", CATALOGO);
    entorno.escribir_recurso("reglas_isc.json", _reglas());
  }
  // Clearing again after the test keeps this test's catalog and rules out of any later test that
  // would otherwise read them from cache.
  void TearDown() override {
    reiniciar_cache_cuentas_para_pruebas();
    reiniciar_cache_reglas_isc_para_pruebas();
  }
  EntornoReferenciaPrueba entorno;
};

// Each case checks only its own rule. The registro is the account, or the 1-based row number when
// the account is blank (rows 2 and 6 below). Currencies 1.0 and 01 read as 1 and 00 reads as 0, so
// "1401|00" repeats "1401|0". A non-numeric balance such as abc does not count as empty for rule
// 003.
TEST_F(ValidacionISC, NineOfficialRules) {
  static const struct {
    const char* nombre;
    std::vector<std::string> filas;
    const char* regla;
    std::vector<std::string> esperados;
  } casos[] = {
      {"cuenta vacía: el registro es la fila",
       {"1101|0|0|0|0|5", " |0|0|0|0|5"},
       "02.001.001",
       {"2 / cta_contable /  / Código de cuenta no vacío / Regla 02.001.001"}},
      {"moneda fuera de 0 a 3, decimal o vacía; 1.0 y 01 son 1",
       {"1101|1.0|0|0|0|5", "1101|01|0|0|0|5", "1401|7|0|0|0|5", "1401|1.5|0|0|0|5", "1401||0|0|0|5", "|x|0|0|0|5"},
       "02.001.002",
       {"1401 / id_moneda / 7 / 0, 1, 2 o 3 / Regla 02.001.002",
        "1401 / id_moneda / 1.5 / 0, 1, 2 o 3 / Regla 02.001.002",
        "1401 / id_moneda /  / 0, 1, 2 o 3 / Regla 02.001.002", "6 / id_moneda / x / 0, 1, 2 o 3 / Regla 02.001.002"}},
      {"saldo vacío",
       {"1101|0|0|0|0|", "1401|0|0|0|0|abc"},
       "02.001.003",
       {"1101 / saldo /  / Saldo no vacío / Regla 02.001.003"}},
      {"par de cuenta y moneda repetido: cada fila, la primera incluida",
       {"1401|0|0|0|0|5", "1101|0|0|0|0|5", "1401|00|0|0|0|6", "1401|1|0|0|0|5"},
       "02.001.004",
       {"1401 / cta_contable, id_moneda / 1401 | 0 / Combinación única / Regla 02.001.004",
        "1401 / cta_contable, id_moneda / 1401 | 0 / Combinación única / Regla 02.001.004"}},
      {"cuenta fuera del MUC; la hija derivada y los años de saneados existen",
       {"9999|0|0|0|0|5", "14010201|0|0|0|0|5", "82040250|0|0|0|0|5", "140101|0|0|0|0|5"},
       "02.001.005",
       {"9999 / cta_contable / 9999 / Cuenta existente en el MUC para IMF / Regla 02.001.005"}},
      {"cuentas sin moneda integradora, en orden de cuenta; una moneda 7 también cuenta",
       {"1401|3|0|0|0|5", "1401|1|0|0|0|5", "1101|7|0|0|0|5", "1101|1|0|0|0|5", "2101|0|0|0|0|5"},
       "02.001.007",
       {"1101 / id_moneda / 1, 7 / 0 / Regla 02.001.007", "1401 / id_moneda / 1, 3 / 0 / Regla 02.001.007"}},
      {"moneda 0 contra la suma de las monedas, sin conversión",
       {"1101|0|0|0|0|100.00", "1101|1|0|0|0|60.00", "1101|3|0|0|0|40.004",  // coincide a medio centavo
        "1401|0|0|0|0|100.00", "1401|1|0|0|0|60.00", "1401|2|0|0|0|40.01",
        "2101|0|0|0|0|50", "2101|1|0|0|0|",                                  // saldo ausente cuenta como cero
        "1408|0|0|0|0|", "1408|1|0|0|0|9"},                                  // sin saldo en moneda 0: nada
       "02.001.008",
       {"1401 / saldo / 100.00 / 100.01 / Regla 02.001.008", "2101 / saldo / 50.00 / 0.00 / Regla 02.001.008"}},
      {"deudoras contra acreedoras; el padre reportado no suma y una variable se resuelve",
       {"1401|0|0|0|0|1000", "140101|0|0|0|0|1000",                // 1401 es padre reportado
        "1408|0|0|0|0|100", "2101|0|0|0|0|700",                    // acreedoras: 800
        "630101|0|0|0|50|50", "91|0|0|0|0|999"},                   // variable deudora (50); clase 9 sin naturaleza
       "02.001.006",
       {"archivo / saldo / Deudoras: 1050.00; Acreedoras: 800.00 / Σ Deudoras = Σ Acreedoras / Regla 02.001.006"}},
      {"padre contra sus hijas reportadas, en cada nivel",
       {"1401|0|0|0|0|1000", "140101|0|0|0|0|600", "14010101|0|0|0|0|100", "14010102|0|0|0|0|500",
        "1101|0|0|0|0|10", "110101|0|0|0|0|10"},
       "02.001.009",
       {"1401 / saldo / 1000.00 / 600.00 / Regla 02.001.009"}},
      {"la primera fila de un par repetido es la que suma",
       {"1401|0|0|0|0|1000", "1401|0|0|0|0|5", "140101|0|0|0|0|1000"},
       "02.001.009",
       {}},
  };
  // Runs with no previous month and rate 36.6243. Rule 008 compares currency 0 with the plain sum
  // of the other currencies, for example 60.00 + 40.01 = 100.01 for 1401, so the rate does not
  // enter it.
  for (const auto& caso : casos) {
    const Tabla t = _tabla(caso.filas);
    const ResultadoISC r = validar_isc_saldos(&t, nullptr, 36.6243);
    EXPECT_EQ(_hallazgos(r, caso.regla), caso.esperados) << caso.nombre;
  }
}

// Debit-nature accounts expect inicial + debitos - creditos and credit-nature ones inicial +
// creditos - debitos: the failing debit row gives 100 + 1550 - 30 = 1620.00, the failing credit
// row 100 + 30 - 50 = 80.00. 1408 balances as a credit account although it sits under assets. A
// variable account passes with either result and is reported against the credit one. A half-cent
// difference, a blank opening balance or an account without nature raises nothing.
TEST_F(ValidacionISC, BalanceEquationByAccountNature) {
  static const struct {
    const char* nombre;
    std::string fila;
    std::vector<std::string> esperados;
  } casos[] = {
      {"deudora que cuadra", "1101|2|100|30|50|120", {}},
      {"deudora que no cuadra", "1101|2|100|30|1550|120", {"1101 / saldo / 120.00 / 1620.00 / " + ECUACION}},
      {"acreedora que cuadra", "2101|0|100|30|50|80", {}},
      {"acreedora que no cuadra", "2101|0|100|30|50|120", {"2101 / saldo / 120.00 / 80.00 / " + ECUACION}},
      {"activo de saldo acreedor", "1408|0|100|30|50|80", {}},
      {"variable por la ecuación deudora", "630101|0|100|30|50|120", {}},
      {"variable por la ecuación acreedora", "630101|0|100|30|50|80", {}},
      {"variable que no cuadra: se espera la acreedora", "630101|0|100|30|50|0",
       {"630101 / saldo / 0.00 / 80.00 / " + ECUACION}},
      {"diferencia de medio centavo", "1101|0|100|30|50|120.004", {}},
      {"saldo inicial vacío", "1101|0|  |30|50|0", {}},
      {"sin naturaleza", "91|0|100|30|50|0", {}},
  };
  for (const auto& caso : casos) {
    const Tabla t = _tabla({caso.fila});
    // Only ISC_ECUACION_SALDO findings are compared, so official findings on the same row, such as
    // the missing currency 0 for 1101|2, are ignored.
    EXPECT_EQ(_hallazgos(validar_isc_saldos(&t, nullptr, 1.0), "ISC_ECUACION_SALDO"), caso.esperados) << caso.nombre;
  }
}

// The opening balance of each account and currency pair is compared with the previous month's
// saldo. With two previous rows for 1101|0 the first (500) is the reference, 10.004 against 10
// passes within half a cent, and 75 against 70 fails. Pairs without a previous row, a new account
// and a blank opening balance raise nothing.
TEST_F(ValidacionISC, ContinuityWithThePreviousMonthByAccountAndCurrency) {
  const Tabla anterior = _tabla({"1101|0|0|0|0|500", "1101|0|0|0|0|999", "1101|3|0|0|0|10", "2101|0|0|0|0|70",
                                 "|0|0|0|0|70", "1401|x|0|0|0|70"});
  const Tabla actual = _tabla({
      "1101|0|500|0|0|500",      // the first previous row of the pair is the reference
      "1101|3|10.004|0|0|10.004",
      "2101|0|75|0|5|70",        // does not continue
      "2101|1||0|0|0",           // no previous balance for the pair
      "1408|0|1|0|0|1",          // new account
      "2101|0||0|0|0",           // no opening balance
  });
  const ResultadoISC r = validar_isc_saldos(&actual, &anterior, 1.0);
  EXPECT_EQ(_hallazgos(r, "ISC_SALDO_INICIAL_ANTERIOR"),
            std::vector<std::string>{"2101 / saldo_inicial / 75.00 / 70.00 / " + CONTINUIDAD});
  // Without a previous table the continuity control produces no finding at all.
  EXPECT_TRUE(_hallazgos(validar_isc_saldos(&actual, nullptr, 1.0), "ISC_SALDO_INICIAL_ANTERIOR").empty());
}

TEST_F(ValidacionISC, ColumnsAreFoundWhateverTheirOrderCaseAndBlanks) {
  const Tabla t = _tabla({"5|1|0|0|0|1101", "7|0|0|0|0|1101"},
                         {"saldo", "ID_MONEDA", "saldo_inicial", "creditos_mes", "debitos_mes", " Cta_Contable "});
  EXPECT_EQ(_hallazgos(validar_isc_saldos(&t, nullptr, 1.0), "02.001.008"),
            std::vector<std::string>{"1101 / saldo / 7.00 / 5.00 / Regla 02.001.008"});
  // The loader's empty "saldo" beside the file's own "SALDO": the one with values counts.
  Tabla con_vacia = _tabla({"1101|0|0|0|0|5", "1101|1|0|0|0|"},
                           {"cta_contable", "id_moneda", "saldo_inicial", "creditos_mes", "debitos_mes", "SALDO"});
  // An empty saldo column is appended beside SALDO. Only row 2, whose SALDO is empty, is reported,
  // which shows the filled SALDO column was read; reading the empty one would flag both rows.
  con_vacia.agregar_columna("saldo");
  EXPECT_EQ(_hallazgos(validar_isc_saldos(&con_vacia, nullptr, 1.0), "02.001.003"),
            std::vector<std::string>{"1101 / saldo /  / Saldo no vacío / Regla 02.001.003"});
  // No table at all reads as an empty file: no finding, every rule validated over 0 rows.
  const ResultadoISC vacio = validar_isc_saldos(nullptr, nullptr, 1.0);
  EXPECT_TRUE(vacio.inconsistencias.empty());
  const TablaValores cobertura = _cobertura(nullptr, nullptr);
  // Row 0 of the coverage is 02.001.001; column 3 holds the state and column 4 the row count.
  EXPECT_EQ(texto_valor(cobertura.filas[0][3]), "Validada");
  EXPECT_EQ(std::get<int64_t>(cobertura.filas[0][4]), 0);
}

// Findings come in a fixed order: structure findings first, then the official rules as 005, 004,
// 007, 008, 006, then the equation and continuity controls. A code ending in * excludes every code
// with that prefix, and an exact code excludes only itself. ESTRUCTURA_TIPO_DATO passes through
// every exclusion set used here.
TEST_F(ValidacionISC, DisabledCodesAndPatterns) {
  const Tabla t = _tabla({"9999|1|0|0|5|0", "1101|0|0|0|0|5", "1101|0|0|0|0|5"});
  const Tabla anterior = _tabla({"1101|0|0|0|0|9"});
  const std::vector<FilaInconsistencia> estructura = {
      fila_inconsistencia("ISC_Saldos", "2", "ESTRUCTURA_TIPO_DATO", "saldo", "x", "numeric", "Tipo")};
  static const struct {
    const char* nombre;
    std::set<std::string> excluidas;
    std::vector<std::string> reglas;  // codes of the findings, in order
  } casos[] = {
      {"nada desactivado", {},
       {"ESTRUCTURA_TIPO_DATO", "02.001.005", "02.001.004", "02.001.004", "02.001.007", "02.001.008", "02.001.006",
        "ISC_ECUACION_SALDO", "ISC_ECUACION_SALDO", "ISC_SALDO_INICIAL_ANTERIOR", "ISC_SALDO_INICIAL_ANTERIOR"}},
      {"reglas oficiales por patrón", {"02.001.*"},
       {"ESTRUCTURA_TIPO_DATO", "ISC_ECUACION_SALDO", "ISC_ECUACION_SALDO", "ISC_SALDO_INICIAL_ANTERIOR",
        "ISC_SALDO_INICIAL_ANTERIOR"}},
      {"controles propios por patrón", {"ISC_*"},
       {"ESTRUCTURA_TIPO_DATO", "02.001.005", "02.001.004", "02.001.004", "02.001.007", "02.001.008",
        "02.001.006"}},
      {"un código exacto", {"02.001.004"},
       {"ESTRUCTURA_TIPO_DATO", "02.001.005", "02.001.007", "02.001.008", "02.001.006", "ISC_ECUACION_SALDO",
        "ISC_ECUACION_SALDO", "ISC_SALDO_INICIAL_ANTERIOR", "ISC_SALDO_INICIAL_ANTERIOR"}},
  };
  for (const auto& caso : casos) {
    // Both months are given, so continuity fires twice: each 1101|0 row opens at 0 against a
    // previous saldo of 9, and each also fails the equation with 0 against 5.
    const ResultadoISC r = validar_isc_saldos(&t, &anterior, 1.0, estructura, caso.excluidas);
    std::vector<std::string> reglas;
    for (const auto& f : r.inconsistencias) reglas.emplace_back(f.regla);
    EXPECT_EQ(reglas, caso.reglas) << caso.nombre;
  }
  const TablaValores cobertura = _cobertura(&t, &anterior, {"02.001.*", "ISC_*"});
  // The twelve rows are the nine official codes plus continuity, equation and CUADRE_ICC_ISC. With
  // both patterns every row except CUADRE_ICC_ISC reads Excluida, and that one stays No evaluada
  // because no ICC_Credito table takes part.
  ASSERT_EQ(cobertura.filas.size(), 12u);
  for (const auto& fila : cobertura.filas) {
    const std::string regla = texto_valor(fila[1]);
    const bool excluida = regla != "CUADRE_ICC_ISC";
    EXPECT_EQ(texto_valor(fila[3]), excluida ? "Excluida" : "No evaluada") << regla;
  }
}

// The summary groups findings by file and rule, sorted by file then code, and counts them; both
// repeated 1401|1 rows count for 004. Field names are trimmed, blanks are dropped and duplicates
// merged into a sorted list. So " id_moneda ", "" and cta_contable become "cta_contable,
// id_moneda" over three findings.
TEST_F(ValidacionISC, SummaryPerFileAndRule) {
  const Tabla t = _tabla({"1401|1|0|0|0|0", "1401|1|0|0|0|0", "9999|0|0|0|0|0", "2101|0|10|0|0|5"});
  const std::vector<FilaInconsistencia> estructura = {
      fila_inconsistencia("ISC_Saldos_Anterior", "3", "ESTRUCTURA_TIPO_DATO", "saldo", "x", "numeric", "Anterior"),
      fila_inconsistencia("ISC_Saldos", "2", "ESTRUCTURA_TIPO_DATO", " id_moneda ", "x", "int", "Actual"),
      fila_inconsistencia("ISC_Saldos", "4", "ESTRUCTURA_TIPO_DATO", "", "x", "int", "Otra"),
      fila_inconsistencia("ISC_Saldos", "5", "ESTRUCTURA_TIPO_DATO", "cta_contable", "x", "int", "Otra")};
  const ResultadoISC r = validar_isc_saldos(&t, nullptr, 1.0, estructura);
  EXPECT_EQ(r.resumen.columnas, COLUMNAS_RESUMEN);
  std::vector<std::string> filas;
  for (const auto& f : r.resumen.filas)
    filas.push_back(fmt::format("{} | {} | {} | {} | {}", texto_valor(f[0]), texto_valor(f[1]), texto_valor(f[2]),
                                texto_valor(f[3]), texto_valor(f[4])));
  const std::vector<std::string> esperadas = {
      "ISC_Saldos | 02.001.004 | Regla 02.001.004 | cta_contable, id_moneda | 2",
      "ISC_Saldos | 02.001.005 | Regla 02.001.005 | cta_contable | 1",
      "ISC_Saldos | 02.001.006 | Regla 02.001.006 | saldo | 1",
      "ISC_Saldos | 02.001.007 | Regla 02.001.007 | id_moneda | 1",
      "ISC_Saldos | 02.001.008 | Regla 02.001.008 | saldo | 1",
      "ISC_Saldos | ESTRUCTURA_TIPO_DATO | Anterior | cta_contable, id_moneda | 3",
      "ISC_Saldos | ISC_ECUACION_SALDO | " + ECUACION + " | saldo | 1",
      "ISC_Saldos_Anterior | ESTRUCTURA_TIPO_DATO | Anterior | saldo | 1",
  };
  EXPECT_EQ(filas, esperadas);
  // A null table produces no summary rows.
  EXPECT_TRUE(validar_isc_saldos(nullptr, nullptr, 1.0).resumen.filas.empty());
}

// Rows come in a fixed order: the nine official codes, then ISC_SALDO_INICIAL_ANTERIOR,
// ISC_ECUACION_SALDO and CUADRE_ICC_ISC. Each validated rule counts both current rows, including
// the all-blank second row.
TEST_F(ValidacionISC, CoverageOfTheOfficialRulesThenTheOwnCodes) {
  const Tabla t = _tabla({"1101|0|0|0|0|5", "|x||||"});
  const Tabla anterior = _tabla({});
  // Column 2 is left out of the compared text; columns 0, 1, 3, 4 and 5 are file, code, state,
  // rows and reason.
  const auto filas = [](const TablaValores& cobertura) {
    std::vector<std::string> textos;
    for (const auto& f : cobertura.filas)
      textos.push_back(fmt::format("{} | {} | {} | {} | {}", texto_valor(f[0]), texto_valor(f[1]), texto_valor(f[3]),
                                   texto_valor(f[4]), texto_valor(f[5])));
    return textos;
  };
  std::vector<std::string> esperadas;
  for (int n = 1; n <= 9; ++n)
    esperadas.push_back(fmt::format("ISC_Saldos | 02.001.{:03d} | Validada | 2 | Regla oficial ISC ejecutada.", n));
  esperadas.push_back(
      "ISC_Saldos | ISC_SALDO_INICIAL_ANTERIOR | No evaluada | 0 | "
      "No se seleccionó ISC_Saldos del período anterior.");
  esperadas.push_back("ISC_Saldos | ISC_ECUACION_SALDO | Validada | 2 | Control complementario ejecutado.");
  esperadas.push_back(
      "ICC / ISC_Saldos | CUADRE_ICC_ISC | No evaluada | 0 | Se requiere ICC_Credito actual para ejecutar el cuadre.");
  const TablaValores cobertura = _cobertura(&t, nullptr);
  EXPECT_EQ(cobertura.columnas, COLUMNAS_COBERTURA);
  EXPECT_EQ(filas(cobertura), esperadas);

  // An empty previous table still counts as selected, so continuity is validated. Indexes 3 and 11
  // are 02.001.004 and CUADRE_ICC_ISC, excluded with zero rows.
  esperadas[9] = "ISC_Saldos | ISC_SALDO_INICIAL_ANTERIOR | Validada | 2 | Control complementario ejecutado.";
  esperadas[3] = "ISC_Saldos | 02.001.004 | Excluida | 0 | Validación desactivada en config.json.";
  esperadas[11] = "ICC / ISC_Saldos | CUADRE_ICC_ISC | Excluida | 0 | Validación desactivada en config.json.";
  EXPECT_EQ(filas(_cobertura(&t, &anterior, {"02.001.004", "CUADRE_ICC_ISC"})), esperadas);
}

TEST_F(ValidacionISC, AMissingOfficialCodeStopsWhenItsCheckFires) {
  // Renaming the seventh entry leaves 02.001.007 without a wording in reglas_isc.json; the cache
  // is cleared so the edited file is the one read.
  nlohmann::ordered_json documento = nlohmann::ordered_json::parse(_reglas());
  documento["reglas"][6]["codigo"] = "02.001.010";
  reiniciar_cache_reglas_isc_para_pruebas();
  entorno.escribir_recurso("reglas_isc.json", documento.dump());
  const Tabla sin_hallazgo = _tabla({"1101|0|0|0|0|0"});
  // A currency 0 row does not fire rule 007, so the missing wording goes unnoticed and the call
  // must end without error.
  EXPECT_EQ(mensaje_error([&] { validar_isc_saldos(&sin_hallazgo, nullptr, 1.0); }), "(sin error)");
  const Tabla sin_moneda_0 = _tabla({"1101|1|0|0|0|0"});
  // A lone currency 1 row fires rule 007, and the call must fail with a message that names
  // 02.001.007.
  EXPECT_NE(mensaje_error([&] { validar_isc_saldos(&sin_moneda_0, nullptr, 1.0, {}, {"02.001.007"}); })
                .find("02.001.007"),
            std::string::npos);
}

// Reading the files: layouts from the shipped estructura.json.
class ArchivosISC : public ValidacionISC {
protected:
  void SetUp() override {
    ValidacionISC::SetUp();
    // Copies the layout from the source tree's ValidadorZEMA/estructura.json into the resource
    // environment, after the base SetUp has written the catalog and rules.
    const auto estructura = std::filesystem::path(ZEMA_DIR_FUENTES) / "ValidadorZEMA" / "estructura.json";
    entorno.escribir_recurso("estructura.json", prueba::leer(estructura));
  }
  std::string archivo(const std::string& nombre, const std::string& contenido) const {
    // Data files go under the resources' datos folder, and the full path is returned for the
    // loader.
    const auto ruta = entorno.recursos() / "datos" / nombre;
    prueba::escribir(ruta, contenido);
    return ruta.string();
  }
};

// The current month is pipe-separated .txt and the previous one semicolon-separated .csv, both
// with quoted accounts that read as 1101. Each type finding carries its own file name,
// ISC_Saldos_Anterior for the abc balance, and the current row that opens at 9 and closes at 5
// fails the equation.
TEST_F(ArchivosISC, LoadsBothMonthsWithTheirStructureFindings) {
  const std::string actual = archivo("ISC_Saldos.txt",
                                     "cta_contable|id_moneda|saldo_inicial|creditos_mes|debitos_mes|saldo\n"
                                     "\"1101\"|0|9|0|0|5\n"
                                     "\"1101\"|0.5|5|0|0|5\n");
  const std::string anterior = archivo("ISC_Saldos_octubre.csv",
                                       "cta_contable;id_moneda;saldo_inicial;creditos_mes;debitos_mes;saldo\n"
                                       "\"1101\";0;0;0;0;abc\n"
                                       "\"1101\";0;0;0;0;9\n");
  SeguimientoCobertura cobertura{SeguimientoCobertura::SoloIsc{}};
  agregar_reglas_isc(cobertura);
  // The pattern " 02.001.00* " is trimmed before matching, so every official finding is dropped,
  // while the empty entry leaves the own controls running.
  const ResultadoISC r =
      validar_archivos_isc(actual, anterior, 36.6243, std::set<std::string>{" 02.001.00* ", ""}, &cobertura);
  std::vector<std::string> hallazgos;
  for (const auto& f : r.inconsistencias)
    hallazgos.push_back(fmt::format("{} {} {} {}", f.archivo, f.registro, f.regla, f.campo));
  EXPECT_EQ(hallazgos, (std::vector<std::string>{"ISC_Saldos 1101 ESTRUCTURA_TIPO_DATO id_moneda",
                                                 "ISC_Saldos_Anterior 1101 ESTRUCTURA_TIPO_DATO saldo",
                                                 "ISC_Saldos 1101 ISC_ECUACION_SALDO saldo"}));
  // The disabled pattern was trimmed before use: every official rule is excluded.
  const TablaValores tabla = cobertura.tabla_isc();
  // Row 0 (02.001.001) is excluded while row 9, continuity, is validated.
  EXPECT_EQ(texto_valor(tabla.filas[0][3]), "Excluida");
  EXPECT_EQ(texto_valor(tabla.filas[9][3]), "Validada");
}

TEST_F(ArchivosISC, StopsWithoutTheLayoutOrWithAnUnsupportedFile) {
  const std::string actual = archivo("ISC_Saldos.pdf", "x");
  // With the shipped layout, a .pdf is refused by its extension.
  EXPECT_EQ(mensaje_error([&] { validar_archivos_isc(actual, std::nullopt, 1.0); }),
            "Formato no soportado para ISC_Saldos: .pdf. Use .txt, .csv, .tsv o .xlsx.");
  // A layout without isc_saldos is reported before the extension is checked, since the same .pdf
  // now gives the layout message.
  entorno.escribir_recurso("estructura.json", R"({"tipos_envio": [{"codigo": "01", "archivos": []}]})");
  EXPECT_EQ(mensaje_error([&] { validar_archivos_isc(actual, std::nullopt, 1.0); }),
            "Falta la definición de isc_saldos en ValidadorZEMA/estructura.json.");
}

TEST_F(ValidacionISC, CoverageWithoutACurrentFileListsTheNineOfficialRules) {
  SeguimientoCobertura cobertura{SeguimientoCobertura::SoloIsc{}};
  agregar_reglas_isc(cobertura);
  // Marking the current file as not selected leaves only the nine official rows, each not
  // evaluated over zero rows with the same reason.
  cobertura.marcar_isc_no_seleccionado();
  const TablaValores t = cobertura.tabla_isc();
  ASSERT_EQ(t.filas.size(), 9u);
  for (const auto& f : t.filas) {
    EXPECT_EQ(texto_valor(f[3]), "No evaluada");
    EXPECT_EQ(std::get<int64_t>(f[4]), 0);
    EXPECT_EQ(texto_valor(f[5]), "No se seleccionó el archivo ISC_Saldos actual.");
  }
}

}  // namespace
}  // namespace zema
