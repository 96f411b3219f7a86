/*
 * Tests helpers of the rule environment: exact decimal parsing and equality, how a field's layout
 * type decides whether period comparison treats a value as a number, how contractual values are
 * printed, and how coded values take catalogue labels.
 */
#include "rules/entorno.h"

#include <gtest/gtest.h>

#include "rules/periodo_anterior.h"

namespace zema {
namespace {

// Equal numbers give equal results despite trailing zeros, a thousands comma, exponents, leading
// zeros or -0.0. Non-numeric and empty text give an empty result.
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
  for (const auto& caso : casos) {
    auto a = decimal_exacto(caso.a), b = decimal_exacto(caso.b);
    ASSERT_TRUE(a && b) << caso.a << " " << caso.b;
    EXPECT_EQ(*a == *b, caso.iguales) << caso.a << " " << caso.b;
  }
  EXPECT_FALSE(decimal_exacto("abc"));
  EXPECT_FALSE(decimal_exacto(""));
}

// The index is built from an empty current table with no previous table, so only the layout
// matters. Text fields and unparsable numbers keep their raw text.
TEST(ValorComparablePeriodo, NumbersOnlyForNumericFieldsAndNeverEqualToText) {
  const EspecificacionesArchivo espec = {{"saldo", "numeric", 18, 2, 0}, {"observaciones", "varchar", 50, 0, 1}};
  const Tabla vacia(std::vector<std::string>{"saldo"});
  const VistaCredito vista(vacia);
  const IndicePeriodoAnterior indice = construir_indice_periodo_anterior(vista, nullptr, &espec);
  using C = ColCredito;
  EXPECT_EQ(valor_comparable_periodo(indice, C::saldo, "12.50"), valor_comparable_periodo(indice, C::saldo, "12.5"));
  EXPECT_NE(valor_comparable_periodo(indice, C::observaciones, "12.50"),
            valor_comparable_periodo(indice, C::observaciones, "12.5"));
  // An empty value stays distinct from zero.
  EXPECT_NE(valor_comparable_periodo(indice, C::saldo, ""), valor_comparable_periodo(indice, C::saldo, "0"));
  EXPECT_EQ(valor_comparable_periodo(indice, C::saldo, "abc"),
            valor_comparable_periodo(indice, C::observaciones, "abc"));
}

TEST(DescribirValoresContractuales, EmptyValuesAsTwoQuotes) {
  Tabla t({"mto_original", "tasa", "id_moneda"});
  t.agregar_fila({"1000", "", "1"});
  const VistaCredito vista(t);
  using C = ColCredito;
  // An empty value and a column absent from the table (id_linea) both print as two quotes.
  EXPECT_EQ(describir_valores_contractuales("Anterior", vista, 0, {C::mto_original, C::tasa, C::id_moneda, C::id_linea}),
            "Anterior: mto_original=1000; tasa=\"\"; id_moneda=1; id_linea=\"\"");
}

TEST(EntornoReglas, DescribedCodesTakeTheCatalogueLabel) {
  EtiquetasCatalogos etiquetas;
  etiquetas["id_moneda"] = {{"1", "Córdoba"}, {"2", ""}};
  EntradasReglas entradas;
  entradas.etiquetas = &etiquetas;
  const EntornoReglas e(entradas);
  // "1.0" reads as code 1. An empty label, an unknown catalogue and an empty Codigo give the bare
  // code or an empty string. The list keeps the order it is given.
  EXPECT_EQ(e.descrito("id_moneda", "1.0"), "1 (Córdoba)");
  EXPECT_EQ(e.descrito("id_moneda", "2"), "2");
  EXPECT_EQ(e.descrito("id_genero", "1"), "1");
  EXPECT_EQ(e.descrito("id_moneda", Codigo()), "");
  EXPECT_EQ(e.descrito("id_moneda", Codigo(1)), "1 (Córdoba)");
  EXPECT_EQ(e.lista_descrita("id_moneda", {2, 1}), "2, 1 (Córdoba)");
}

}  // namespace
}  // namespace zema
