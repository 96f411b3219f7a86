/*
 * Tests the pieces that build the validation summary and compare values. They cover merging field
 * lists, grouping and ordering summary rows, exact decimal equality, and period comparison keyed
 * on the field's declared type. They also cover how contractual values and catalogue codes are
 * written for display. ContextoValidacion is filled by hand with specifications or catalogue
 * labels, so each behaviour is checked without reading any files.
 */
#include "app/validacion_icc.h"

#include <gtest/gtest.h>

#include "app/contexto_validacion.h"

namespace zema {
namespace {

// Only file, rule, field and detail vary between findings. Record, value and expected value are
// fixed, so grouping in the summary depends on these four alone.
FilaInconsistencia _fila(const std::string& archivo, const std::string& regla, const std::string& campo,
                         const std::string& detalle = "detalle") {
  return fila_inconsistencia(archivo, "1", regla, campo, "v", "e", detalle);
}

TEST(CombinarCamposResumen, DistinctPiecesInOrderOfFirstAppearance) {
  EXPECT_EQ(combinar_campos_resumen({"saldo", "saldo, provision", "interes_corriente/interes_vencidos"}),
            "saldo, provision, interes_corriente/interes_vencidos");
  // Pieces are split on commas, trimmed of spaces and quotes, and empty pieces are dropped. A
  // piece already seen is not repeated, so "b" and "\"b\"" give one b.
  EXPECT_EQ(combinar_campos_resumen({" , a,,b ", "\"b\"", ""}), "a, b");
  EXPECT_EQ(combinar_campos_resumen({}), "");
}

// The four-finding group leads. The three groups of three tie and come in code-point order, which
// puts uppercase "ICC_" before lowercase "icc_". An official description replaces the detail;
// otherwise the first finding's detail ("primero") is used. The field column merges "saldo" with
// "saldo, provision".
TEST(ConstruirResumen, SortsByCountThenCodePointAndUsesOfficialWording) {
  std::vector<FilaInconsistencia> credito, persona, cruces, otras;
  for (int i = 0; i < 3; ++i) persona.push_back(_fila("ICC_Persona", "01.003.002", "nombre", "primero"));
  for (int i = 0; i < 3; ++i) credito.push_back(_fila("ICC_Credito", "01.001.005", i ? "saldo, provision" : "saldo"));
  for (int i = 0; i < 4; ++i) cruces.push_back(_fila("ICC_Analista", "ESTRUCTURA_TIPO_DATO", "nombre", "propio"));
  for (int i = 0; i < 3; ++i) otras.push_back(_fila("icc_linea_credito", "ESTRUCTURA_CONFIG", "archivo"));
  const std::map<std::string, std::string> oficiales = {{"01.001.005", "Descripción oficial"}};
  const TablaValores r = construir_resumen({&credito, &persona, &cruces, &otras}, oficiales);
  ASSERT_EQ(r.columnas, (std::vector<std::string>{"Archivo", "Regla", "Descripción", "Campo", "Cantidad"}));
  ASSERT_EQ(r.filas.size(), 4u);
  EXPECT_EQ(std::get<std::string>(r.filas[0][0]), "ICC_Analista");
  EXPECT_EQ(std::get<std::string>(r.filas[0][2]), "propio");
  EXPECT_EQ(std::get<int64_t>(r.filas[0][4]), 4);
  EXPECT_EQ(std::get<std::string>(r.filas[1][0]), "ICC_Credito");
  EXPECT_EQ(std::get<std::string>(r.filas[1][2]), "Descripción oficial");
  EXPECT_EQ(std::get<std::string>(r.filas[1][3]), "saldo, provision");
  EXPECT_EQ(std::get<std::string>(r.filas[2][0]), "ICC_Persona");
  EXPECT_EQ(std::get<std::string>(r.filas[2][2]), "primero");
  EXPECT_EQ(std::get<std::string>(r.filas[3][0]), "icc_linea_credito");
}

TEST(ConstruirResumen, NoFindingsGivesColumnsOnly) {
  std::vector<FilaInconsistencia> vacia;
  // The same empty vector fills all four slots. The header columns are still produced, so the
  // sheet keeps its layout with no findings.
  const TablaValores r = construir_resumen({&vacia, &vacia, &vacia, &vacia}, {});
  EXPECT_EQ(r.columnas.size(), 5u);
  EXPECT_TRUE(r.filas.empty());
}

TEST(DecimalExacto, EqualNumbersShareOneText) {
  static const struct {
    const char* a;
    const char* b;
    bool iguales;
  } casos[] = {
      {"1.50", "1.5", true},  {"12.50", "12.5", true}, {"1,000", "1000", true}, {"-0.0", "0", true},
      {"1e2", "100", true},   {"0.1", "0.10", true},   {"1.5", "1.51", false},  {"100", "10", false},
      {"-1", "1", false},     {"007", "7", true},
  };
  // Trailing zeros, thousands commas, negative zero, exponents and leading zeros do not change the
  // value. For example, "1e2" and "100" compare equal.
  for (const auto& caso : casos) {
    auto a = decimal_exacto(caso.a), b = decimal_exacto(caso.b);
    ASSERT_TRUE(a && b) << caso.a << " " << caso.b;
    EXPECT_EQ(*a == *b, caso.iguales) << caso.a << " " << caso.b;
  }
  // Text that is not a number, including the empty string, gives an empty result rather than a
  // value.
  EXPECT_FALSE(decimal_exacto("abc"));
  EXPECT_FALSE(decimal_exacto(""));
}

// "saldo" is declared numeric, so 12.50 and 12.5 match. "observaciones" is varchar, so the same
// texts differ. An empty numeric value is not zero. "abc" in a numeric field compares as plain
// text.
TEST(ValorComparablePeriodo, NumbersOnlyForNumericFieldsAndNeverEqualToText) {
  ContextoValidacion ctx;
  ctx.especificaciones_icc["icc_credito"] = {{"saldo", "numeric", 18, 2, 0}, {"observaciones", "varchar", 50, 0, 1}};
  EXPECT_EQ(ctx.valor_comparable_periodo("saldo", "12.50"), ctx.valor_comparable_periodo("saldo", "12.5"));
  EXPECT_NE(ctx.valor_comparable_periodo("observaciones", "12.50"),
            ctx.valor_comparable_periodo("observaciones", "12.5"));
  EXPECT_NE(ctx.valor_comparable_periodo("saldo", ""), ctx.valor_comparable_periodo("saldo", "0"));
  EXPECT_EQ(ctx.valor_comparable_periodo("saldo", "abc"), ctx.valor_comparable_periodo("observaciones", "abc"));
}

TEST(DescribirValoresContractuales, EmptyValuesAsTwoQuotes) {
  Tabla t({"mto_original", "tasa", "id_moneda"});
  t.agregar_fila({" 1000.0 ", "", "\"1\""});
  // Values are trimmed, "1000.0" loses its ".0" and quotes are removed. Both an empty cell and the
  // absent column "falta" are written as "".
  EXPECT_EQ(describir_valores_contractuales("Anterior", t, 0, {"mto_original", "tasa", "id_moneda", "falta"}),
            "Anterior: mto_original=1000; tasa=\"\"; id_moneda=1; falta=\"\"");
}

TEST(ValorCatalogoDescrito, LabelWhenTheCatalogueHasOne) {
  ContextoValidacion ctx;
  ctx.etiquetas_catalogos_locales["id_moneda"] = {{"1", "Córdoba"}, {"2", ""}};
  // "1.0" is normalised to "1" before the label is looked up. An empty label, an unknown catalogue
  // or a missing value give the bare code or nothing. A list keeps its given order.
  EXPECT_EQ(ctx.valor_catalogo_descrito("id_moneda", "1.0"), "1 (Córdoba)");
  EXPECT_EQ(ctx.valor_catalogo_descrito("id_moneda", "2"), "2");
  EXPECT_EQ(ctx.valor_catalogo_descrito("id_genero", "1"), "1");
  EXPECT_EQ(ctx.valor_catalogo_descrito("id_moneda", std::optional<int64_t>()), "");
  EXPECT_EQ(ctx.lista_catalogo_descrita("id_moneda", {"2", "1"}), "2, 1 (Córdoba)");
}

}  // namespace
}  // namespace zema
