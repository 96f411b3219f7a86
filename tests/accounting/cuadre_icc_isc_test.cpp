/*
 * Exercises cuadre_saldos_icc_isc, which compares per-concept totals from a credit table and an
 * optional obligation table with currency-0 ledger balances, and crear_cuadre_saldos_icc_isc,
 * which first reads those tables from files. Small builders turn string maps into Tabla rows, so
 * each case names only the cells that matter, and _fila renders one concept row as portfolio,
 * ledger and difference. Concepts 1 to 7 come from credits and 8 to 14 from obligations. A concept
 * whose two sides differ beyond half a cent becomes a finding.
 */
#include "accounting/cuadre_icc_isc.h"

#include <gtest/gtest.h>

#include <map>

#include <fmt/format.h>

#include "comun/entorno_prueba.h"

namespace zema {
namespace {

using Celdas = std::map<std::string, std::string>;

// A table with the given columns and one row per map (missing cells empty).
Tabla _tabla(const std::vector<std::string>& columnas, const std::vector<Celdas>& filas) {
  Tabla t(columnas);
  for (const auto& fila : filas) {
    std::vector<std::string> valores;
    // A column missing from the map becomes an empty cell, which later cases use to leave a
    // concept without data.
    for (const auto& c : columnas) valores.push_back(fila.count(c) ? fila.at(c) : std::string());
    t.agregar_fila(std::vector<std::string_view>(valores.begin(), valores.end()));
  }
  return t;
}

const std::vector<std::string> COLUMNAS_CREDITO = {"id_credito", "id_situacion_credito", "id_moneda",
                                                   "tipo_cambio_oficial", "saldo", "interes_corriente",
                                                   "interes_vencidos", "comision_acumulada_por_cobrar", "provision"};

// Eight fixed columns plus twelve maturity buckets, mto_por_vencer_030 to mto_por_vencer_360, in
// steps of 30 days.
std::vector<std::string> _columnas_obligacion() {
  std::vector<std::string> c = {"id_obligacion", "cta_contable", "id_moneda", "saldo", "interes_corriente",
                                "interes_vencidos", "mto_principal_vencido", "mto_por_vencer_mas_360"};
  for (int d = 30; d <= 360; d += 30) c.push_back(fmt::format("mto_por_vencer_{:03d}", d));
  return c;
}

// A credit in córdobas (currency 2) of situation `situacion` with every amount filled.
Celdas _credito(const std::string& situacion, const std::string& saldo, Celdas otros = {}) {
  // Interests 1 and 2 and commission 3 add 6 per counted credit to concept 6, and provision 4 adds
  // 4 to concept 7. The rate 0 does not matter for córdoba credits, as the first case shows.
  Celdas c = {{"id_situacion_credito", situacion}, {"id_moneda", "2"},       {"tipo_cambio_oficial", "0"},
              {"saldo", saldo},                    {"interes_corriente", "1"}, {"interes_vencidos", "2"},
              {"comision_acumulada_por_cobrar", "3"}, {"provision", "4"}};
  for (auto& [k, v] : otros) c[k] = v;
  return c;
}

// An obligation in córdobas booked in `cuenta`, every amount 0 except the given ones.
Celdas _obligacion(const std::string& cuenta, Celdas montos) {
  Celdas o;
  for (const auto& c : _columnas_obligacion()) o[c] = "0";
  // The account is wrapped in double quotes, as cta_contable appears in the ISC_Saldos file
  // written later.
  o["cta_contable"] = "\"" + cuenta + "\"";
  o["id_moneda"] = "2";
  for (auto& [k, v] : montos) o[k] = v;
  return o;
}

// Each line is "cuenta|moneda|saldo". The opening, credit and debit columns are set to 0.
Tabla _mayor(const std::vector<std::string>& lineas) {
  Tabla t({"cta_contable", "id_moneda", "saldo_inicial", "creditos_mes", "debitos_mes", "saldo"});
  for (const auto& l : lineas) {
    const size_t a = l.find('|'), b = l.find('|', a + 1);
    t.agregar_fila({l.substr(0, a), l.substr(a + 1, b - a - 1), "0", "0", "0", l.substr(b + 1)});
  }
  return t;
}

// A row of the table as "cartera | contable | diferencia" ("-" for an empty cell).
std::string _fila(const ResultadoCuadre& r, int numero) {
  // Cells 2, 3 and 4 hold the portfolio amount, the ledger amount and their difference. A cell
  // that is not a double prints as "-".
  const auto& f = r.tabla.filas.at(static_cast<size_t>(numero - 1));
  const auto texto = [](const Valor& v) {
    return std::holds_alternative<double>(v) ? fmt::format("{:.2f}", std::get<double>(v)) : std::string("-");
  };
  return texto(f[2]) + " | " + texto(f[3]) + " | " + texto(f[4]);
}

// In the first case the two situation-1 credits give 150.5 and the situation-4 credit gives 7,
// while the situation-6 and empty-situation credits are skipped. So concept 6 is 3 × 6 = 18 and
// concept 7 is 3 × 4 = 12, against a zero ledger. A foreign credit uses its own rate: 100 ×
// 36.6243 = 3662.43.
TEST(CuadreICCISC, PortfolioConceptsFromTheCredits) {
  const Tabla sin_obligaciones;
  static const struct {
    const char* nombre;
    std::vector<Celdas> creditos;
    std::vector<std::string> mayor;
    std::map<int, std::string> filas;  // concept -> "cartera | contable | diferencia"
  } casos[] = {
      {"córdobas por situación; saneados y situación vacía no cuentan",
       {_credito("1", "100"), _credito("1", "50.5"), _credito("4", "7"), _credito("6", "999"), _credito("", "999")},
       {"1401|0|150.5", "1404|0|7"},
       {{1, "150.50 | 150.50 | 0.00"}, {4, "7.00 | 7.00 | 0.00"}, {2, "0.00 | 0.00 | 0.00"},
        {6, "18.00 | 0.00 | 18.00"}, {7, "12.00 | 0.00 | 12.00"}}},
      {"moneda extranjera o con mantenimiento de valor: por su propio tipo de cambio",
       {_credito("1", "100", {{"id_moneda", "3"}, {"tipo_cambio_oficial", "36.6243"}}),
        _credito("2", "10", {{"id_moneda", "1"}, {"tipo_cambio_oficial", "2"}})},
       {"1401|0|3662.43", "1402|0|20"},
       {{1, "3662.43 | 3662.43 | 0.00"}, {2, "20.00 | 20.00 | 0.00"}}},
      {"tipo de cambio cero o vacío: el concepto queda sin dato",
       {_credito("1", "100", {{"id_moneda", "3"}, {"tipo_cambio_oficial", "0"}}),
        _credito("2", "100", {{"id_moneda", "1"}, {"tipo_cambio_oficial", ""}}), _credito("3", "5")},
       {"1401|0|5"},
       {{1, "- | 5.00 | -"}, {2, "- | 0.00 | -"}, {3, "5.00 | 0.00 | 5.00"}, {6, "- | 0.00 | -"}}},
      {"moneda fuera de 1 a 3: sin dato",
       {_credito("1", "100", {{"id_moneda", "4"}})}, {}, {{1, "- | 0.00 | -"}, {5, "0.00 | 0.00 | 0.00"}}},
      {"una comisión vacía deja sin dato solo el concepto 6",
       {_credito("1", "100", {{"comision_acumulada_por_cobrar", ""}})},
       {"1401|0|100", "1406|0|3"},
       {{1, "100.00 | 100.00 | 0.00"}, {6, "- | 3.00 | -"}, {7, "4.00 | 0.00 | 4.00"}}},
      {"cuentas terminales del mayor, filas de moneda 0 sumadas, otras monedas ignoradas",
       {_credito("1", "1000")},
       {"1401|0|1000", "140101|0|600", "140102|0|400", "140102|1|400", "1402|0|3", "1402|0|4", "14|0|9"},
       {{1, "1000.00 | 1000.00 | 0.00"}, {2, "0.00 | 7.00 | -7.00"}}},
      {"medio centavo de diferencia no cuenta",
       {_credito("1", "1000.004")}, {"1401|0|1000"}, {{1, "1000.00 | 1000.00 | 0.00"}}},
  };
  // In the ledger case 1401 has children 140101 and 140102, so only those currency-0 rows count,
  // 600 + 400 = 1000. The two 1402 rows add to 7, and the parent 14 and the currency-1 row are
  // ignored. In the last case the 0.004 difference rounds to 0.00.
  for (const auto& caso : casos) {
    const Tabla credito = _tabla(COLUMNAS_CREDITO, caso.creditos);
    const Tabla mayor = _mayor(caso.mayor);
    // 36.6243 is the run's exchange rate. Credits whose own rate is zero or empty get no data
    // rather than falling back to it.
    const ResultadoCuadre r = cuadre_saldos_icc_isc(credito, &sin_obligaciones, mayor, 36.6243);
    // All 14 concept rows are expected, even when a concept has no data.
    ASSERT_EQ(r.tabla.filas.size(), 14u) << caso.nombre;
    for (const auto& [concepto, esperado] : caso.filas)
      EXPECT_EQ(_fila(r, concepto), esperado) << caso.nombre << " " << concepto;
  }
}

// The 2801 obligation counts only in concept 11, so its 300 due beyond a year reaches neither
// concept 10 nor 14. The local-institution obligation splits into concept 9 for up to a year (500)
// and concept 10 for beyond (1500). The currency-3 obligation converts at the run's rate: 10 ×
// 36.6243 + 5 = 371.243 for concept 8 and 2 × 36.6243 = 73.2486 for concept 12, shown rounded.
TEST(CuadreICCISC, LiabilityConceptsFromTheObligations) {
  const Tabla credito = _tabla(COLUMNAS_CREDITO, {});
  static const struct {
    const char* nombre;
    std::vector<Celdas> obligaciones;
    std::vector<std::string> mayor;
    std::map<int, std::string> filas;
  } casos[] = {
      {"todas en 2801: los plazos quedan en cero, con dato",
       {_obligacion("28010101", {{"saldo", "300"}, {"mto_por_vencer_mas_360", "300"}})},
       {"220101|0|50"},
       {{8, "0.00 | 0.00 | 0.00"},
        {9, "0.00 | 50.00 | -50.00"},
        {10, "0.00 | 0.00 | 0.00"},
        {11, "300.00 | 0.00 | 300.00"},
        {13, "0.00 | 0.00 | 0.00"},
        {14, "0.00 | 0.00 | 0.00"}}},
      {"institución local: hasta un año y más de un año por separado",
       {_obligacion("22020101",
                    {{"saldo", "2000"}, {"mto_por_vencer_360", "500"}, {"mto_por_vencer_mas_360", "1500"}})},
       {"220201|0|1500"},
       {{8, "0.00 | 0.00 | 0.00"}, {9, "500.00 | 0.00 | 500.00"}, {10, "1500.00 | 1500.00 | 0.00"}}},
      {"obligaciones financieras e intereses; dólares al tipo de cambio de la corrida",
       {_obligacion("21010101", {{"saldo", "10"}, {"interes_corriente", "1"}, {"interes_vencidos", "1"},
                                 {"id_moneda", "3"}}),
        _obligacion("21020101", {{"saldo", "5"}})},
       {"2101|0|366.243", "2102|0|5", "2103|0|73.2486"},
       {{8, "371.24 | 371.24 | 0.00"}, {12, "73.25 | 73.25 | 0.00"}}},
      {"institución del exterior con un tramo vacío: sin dato",
       {_obligacion("22010201", {{"mto_por_vencer_090", ""}, {"mto_por_vencer_mas_360", "8"}})},
       {},
       {{13, "- | 0.00 | -"}, {14, "8.00 | 0.00 | 8.00"}}},
  };
  for (const auto& caso : casos) {
    const Tabla obligacion = _tabla(_columnas_obligacion(), caso.obligaciones);
    const ResultadoCuadre r = cuadre_saldos_icc_isc(credito, &obligacion, _mayor(caso.mayor), 36.6243);
    // In the exterior case an empty 90-day bucket leaves concept 13 without data, while concept 14
    // still gets its 8.
    for (const auto& [concepto, esperado] : caso.filas)
      EXPECT_EQ(_fila(r, concepto), esperado) << caso.nombre << " " << concepto;
  }
}

// 749.5 against a ledger of 1000 gives −250.5, portfolio minus ledger. Only concepts 1, 6 and 7
// differ, so only they become findings, with the concept number as key and both amounts as
// two-decimal text. Concepts 2 to 5 match at zero.
TEST(CuadreICCISC, TableAndFindings) {
  const Tabla credito = _tabla(COLUMNAS_CREDITO, {_credito("1", "749.5")});
  const ResultadoCuadre r = cuadre_saldos_icc_isc(credito, nullptr, _mayor({"1401|0|1000"}), 36.6243);
  EXPECT_EQ(r.tabla.columnas, COLUMNAS_CUADRE_ICC_ISC);
  ASSERT_EQ(r.tabla.filas.size(), 14u);
  const auto& primera = r.tabla.filas[0];
  EXPECT_EQ(std::get<int64_t>(primera[0]), 1);
  EXPECT_EQ(std::get<std::string>(primera[1]), "CREDITOS VIGENTES");
  EXPECT_EQ(std::get<double>(primera[4]), -250.5);
  EXPECT_EQ(std::get<std::string>(r.tabla.filas[13][1]),
            "SALDO PRINCIPAL DE OBLIGACIONES CON INST. DEL EXTERIOR A PLAZO MÁS DE UN AÑO");
  // Without obligations, concepts 8 to 14 have no portfolio side and make no finding.
  for (int concepto = 8; concepto <= 14; ++concepto) EXPECT_EQ(_fila(r, concepto), "- | 0.00 | -") << concepto;

  const std::string descripcion =
      "Los saldos regulatorios calculados con ICC_Credito e ICC_Obligacion deben coincidir por concepto con "
      "ISC_Saldos en moneda integradora (0).";
  EXPECT_EQ(r.inconsistencias,
            (std::vector<FilaInconsistencia>{
                {"ICC / ISC_Saldos", "1", "CUADRE_ICC_ISC", "saldo", "749.50", "1000.00",
                 "CREDITOS VIGENTES: " + descripcion},
                {"ICC / ISC_Saldos", "6", "CUADRE_ICC_ISC", "saldo", "6.00", "0.00",
                 "INTERESES Y COMISIONES POR COBRAR: " + descripcion},
                {"ICC / ISC_Saldos", "7", "CUADRE_ICC_ISC", "saldo", "4.00", "0.00",
                 "PROVISIONES PARA INCOBRABILIDAD: " + descripcion}}));

  // The rule pattern CUADRE_* switches the whole comparison off: the columns remain, but no rows
  // or findings are made.
  const ResultadoCuadre desactivado =
      cuadre_saldos_icc_isc(credito, nullptr, _mayor({"1401|0|1000"}), 36.6243, {"CUADRE_*"});
  EXPECT_EQ(desactivado.tabla.columnas, COLUMNAS_CUADRE_ICC_ISC);
  EXPECT_TRUE(desactivado.tabla.filas.empty());
  EXPECT_TRUE(desactivado.inconsistencias.empty());
}

// The rule name with surrounding blanks still disables the comparison. When it is enabled, the
// quoted 1401 in ISC_Saldos and the currency-3 credit at its own rate give 3662.43 on both sides,
// and the absent obligation path leaves concepts 8 to 14 without data.
TEST(CuadreICCISC, ReadsTheFilesOnlyWhenEnabled) {
  prueba::EntornoReferenciaPrueba entorno;
  // The test resources get the project's real estructura.json, copied from the source tree.
  entorno.escribir_recurso("estructura.json",
                           prueba::leer(std::filesystem::path(ZEMA_DIR_FUENTES) / "ValidadorZEMA" / "estructura.json"));
  const auto carpeta = entorno.recursos() / "periodo";
  // Nothing is read when the comparison is disabled, not even missing files.
  const ResultadoCuadre desactivado = crear_cuadre_saldos_icc_isc(
      (carpeta / "no existe.txt").string(), std::nullopt, (carpeta / "tampoco.txt").string(), 36.6243,
      std::set<std::string>{" CUADRE_ICC_ISC "});
  EXPECT_TRUE(desactivado.tabla.filas.empty());

  prueba::escribir(carpeta / "ICC_Credito.csv",
                   "id_credito,id_situacion_credito,id_moneda,tipo_cambio_oficial,saldo,interes_corriente,"
                   "interes_vencidos,comision_acumulada_por_cobrar,provision\n"
                   "\"C1\",1,3,36.6243,100.0,0,0,0,0\n");
  prueba::escribir(carpeta / "ISC_Saldos.txt",
                   "cta_contable|id_moneda|saldo_inicial|creditos_mes|debitos_mes|saldo\n\"1401\"|0|0|0|0|3662.43\n");
  const ResultadoCuadre r = crear_cuadre_saldos_icc_isc((carpeta / "ICC_Credito.csv").string(), std::nullopt,
                                                        (carpeta / "ISC_Saldos.txt").string(), 36.6243);
  EXPECT_EQ(_fila(r, 1), "3662.43 | 3662.43 | 0.00");
  EXPECT_EQ(_fila(r, 8), "- | 0.00 | -");
  EXPECT_TRUE(r.inconsistencias.empty());
}

}  // namespace
}  // namespace zema
