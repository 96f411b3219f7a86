/*
 * Pins the text conversions used on read cells: decimal text for doubles, cleaning of cell text,
 * integer and decimal reading with defaults, exact reading of plain decimals, money formatting,
 * and column-name normalisation. Each test is table-driven where it can be, streaming the input on
 * failure so the failing case is named.
 */
#include "nucleo/conversiones.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace zema {
namespace {

// The cases fix the switch to exponent form: 0.0001 and 9999999999999998.0 stay plain, while
// 0.00001 and 1e16 do not; whole values keep a trailing ".0".
TEST(TextoDecimal, RoundTripsAndUsesExponentAtTheLimits) {
  static const struct {
    double valor;
    const char* texto;
  } casos[] = {
      {2.0, "2.0"},          {1234.5, "1234.5"},      {0.1, "0.1"},          {-3.25, "-3.25"},
      {0.0001, "0.0001"},    {0.00001, "1e-05"},      {1e16, "1e+16"},       {9999999999999998.0, "9999999999999998.0"},
      {1.5e17, "1.5e+17"},   {123456789.0, "123456789.0"}, {0.0, "0.0"},    {1e100, "1e+100"},
      {2.675, "2.675"},      {-0.5e-7, "-5e-08"},
  };
  for (const auto& caso : casos) EXPECT_EQ(texto_decimal(caso.valor), caso.texto) << caso.texto;
}

// Only the outer quote pair goes, so "\"\"x\"\"" keeps its inner quotes. A ".0" is dropped from
// "12.0" but kept in "-12.0", in quoted "12.0" and in ".0".
TEST(LimpiarTexto, TrimsDropsWholeDotZeroAndOneQuotePair) {
  static const struct {
    const char* entrada;
    const char* salida;
  } casos[] = {
      {"  abc  ", "abc"}, {"12.0", "12"}, {"\"12.0\"", "12.0"}, {"-12.0", "-12.0"}, {"12.50", "12.50"},
      {"\"\"", ""},       {"\"", ""},     {"\" a \"", "a"},     {"\"a", "\"a"},     {"\t\xC2\xA0x\xE3\x80\x80", "x"},
      {".0", ".0"},       {"", ""},       {"\"\"x\"\"", "\"x\""},
  };
  for (const auto& caso : casos) EXPECT_EQ(limpiar_texto(caso.entrada), caso.salida) << caso.entrada;
  EXPECT_EQ(limpiar_texto(2.0), "2");
  EXPECT_EQ(limpiar_texto(1234.5), "1234.5");
  EXPECT_EQ(limpiar_texto(int64_t{-7}), "-7");
  EXPECT_EQ(limpiar_texto(std::optional<double>()), "");
}

// Fractions truncate toward zero ("-3.7" gives -3, ".5" gives 0). The text of the largest int64 is
// refused, while eighteen nines read.
TEST(AEntero, ReadsTruncatesOrGivesDefault) {
  static const struct {
    const char* entrada;
    std::optional<int64_t> esperado;
  } casos[] = {
      {"12", 12},   {"12.9", 12},      {"-3.7", -3},        {"1e3", 1000},      {"N/D", std::nullopt},
      {"nan", std::nullopt}, {"inf", std::nullopt}, {"1,000", std::nullopt}, {"", std::nullopt}, {"NA", std::nullopt},
      {"0012", 12}, {"1_000", 1000},   {"1__000", std::nullopt}, {"+5", 5},      {".5", 0},
      {"5.", 5},    {"abc", std::nullopt}, {"\"7\"", 7},    {"1e400", std::nullopt},
      {"999999999999999999", 999999999999999999}, {"9223372036854775807", std::nullopt}, {"12.0", 12},
  };
  for (const auto& caso : casos) EXPECT_EQ(a_entero(caso.entrada), caso.esperado) << caso.entrada;
  EXPECT_EQ(a_entero("N/A", 9), 9);
}

TEST(ADecimal, RemovesCommasAndDefaultsToZero) {
  EXPECT_DOUBLE_EQ(a_decimal("1,234.50"), 1234.5);
  EXPECT_DOUBLE_EQ(a_decimal("abc"), 0.0);
  EXPECT_DOUBLE_EQ(a_decimal("abc", -1.0), -1.0);
  EXPECT_DOUBLE_EQ(a_decimal("N/D", 3.0), 3.0);
  EXPECT_DOUBLE_EQ(a_decimal(" -2.5e1 "), -25.0);
  EXPECT_DOUBLE_EQ(a_decimal("Infinity"), 0.0);
  EXPECT_DOUBLE_EQ(a_decimal("1e-400"), 0.0);
  EXPECT_DOUBLE_EQ(a_decimal("12.0"), 12.0);
  EXPECT_DOUBLE_EQ(a_decimal(" 12.50 "), 12.5);
  // EXPECT_DOUBLE_EQ treats -0.0 and 0.0 as equal, so the sign of zero is checked on its own.
  EXPECT_TRUE(std::signbit(a_decimal("-0.00")));
}

// Plain decimals read to the very double the general reading (std::from_chars) gives,
// bit for bit: amounts on rounding edges, fifteen digits, signs, zeros, and a sweep
// of generated ones; the forms around them still read through the general path.
TEST(LeerDecimal, PlainDecimalsReadExactlyAsTheGeneralReading) {
  // std::from_chars refuses a leading '+', so it is stripped before the reference reading.
  const auto general = [](std::string_view t) {
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    double v = 0;
    std::from_chars(t.data(), t.data() + t.size(), v);
    return v;
  };
  std::vector<std::string> textos = {"0.1",      "0.3",   "2.675",  "1.005", "123456789012.345", "999999999999999",
                                     "-0",       "-0.00", "+12.50", "00012.50", "0.000000000000001", "9007199254740.993",
                                     "4503599627370.4965"};
  // A fixed xorshift seed makes the 20000 generated texts the same on every run.
  uint64_t x = 88172645463325252ull;
  for (int i = 0; i < 20000; ++i) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    const int enteros = 1 + static_cast<int>(x % 9), decimales = static_cast<int>((x >> 8) % 7);
    std::string t = (x >> 20) % 2 ? "-" : "";
    // Takes the first 1 to 9 digits of a number below a billion; a shorter number gives fewer,
    // e.g. 57 with five wanted gives "57".
    t += std::to_string((x >> 24) % 1'000'000'000).substr(0, static_cast<size_t>(enteros));
    // Adding 1'000'000 keeps leading zeros: 42 gives "1000042", and three decimals give ".000".
    if (decimales) t += "." + std::to_string(1'000'000 + (x >> 40) % 1'000'000).substr(1, static_cast<size_t>(decimales));
    textos.push_back(t);
  }
  for (const std::string& t : textos) {
    const std::optional<double> v = leer_decimal(t);
    ASSERT_TRUE(v.has_value()) << t;
    const double g = general(t);
    // Bytes are compared, not values, so a reading that returns 0.0 for "-0" fails here.
    EXPECT_EQ(std::memcmp(&*v, &g, sizeof g), 0) << t << " " << *v << " " << g;
  }
  static const struct {
    const char* texto;
    std::optional<double> valor;
  } otras[] = {{"12.", 12.0}, {".5", 0.5}, {"1_000.5", 1000.5}, {"1e3", 1000.0}, {"1234567890123456.5", 1234567890123456.5},
               {"-", std::nullopt}, {"1.2.3", std::nullopt}, {"", std::nullopt}, {"1,5", std::nullopt}};
  for (const auto& caso : otras) EXPECT_EQ(leer_decimal(caso.texto), caso.valor) << caso.texto;
}

TEST(FormatoMonto, RoundsHalfToEvenOnTheStoredValue) {
  EXPECT_EQ(formato_monto(0.125), "0.12");
  EXPECT_EQ(formato_monto(2.675), "2.67");
  EXPECT_EQ(formato_monto(1234.5), "1234.50");
  EXPECT_EQ(formato_monto(-1234567.891), "-1234567.89");
  EXPECT_EQ(formato_monto(0.375), "0.38");
}

TEST(NombresDeColumnas, CanonicalNameAndNormalisation) {
  EXPECT_EQ(nombre_canonico("  Saldo "), "saldo");
  // Trimming lowercases nothing; the lowercase in the first case is already in the input.
  EXPECT_EQ(nombre_canonico("SALDO"), "SALDO");
  Tabla t({" Id_moneda", "FechaNacimiento ", "x"});
  const MapaAlias alias = {{"FechaNacimiento", "fecha_nacimiento"}};
  normalizar_columnas(t, &alias);
  EXPECT_EQ(t.columnas(), (std::vector<std::string>{"Id_moneda", "fecha_nacimiento", "x"}));
  // A second pass with ALIAS_CAMPOS rewrites the already trimmed "Id_moneda".
  normalizar_columnas(t, &ALIAS_CAMPOS);
  EXPECT_EQ(t.columnas()[0], "id_moneda");
}

}  // namespace
}  // namespace zema
