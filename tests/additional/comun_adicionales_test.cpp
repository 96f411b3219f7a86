/*
 * Unit tests for the cell helpers in adicionales that the ICC validators share. They cover
 * trimming and quote removal, decimal, integer and date parsing, number formatting,
 * identity-document and name checks, catalogue lookup through aliases, duplicate detection and
 * record labels. The table-driven tests stream the input cell on failure, so a broken case names
 * itself.
 */
#include "additional/comun_adicionales.h"

#include <gtest/gtest.h>

#include <cmath>

#include "comun/adicionales_prueba.h"

namespace zema {
namespace {

using namespace adicionales;
using prueba::tabla_celdas;

// Only one enclosing pair of quotes is dropped, so "\"\"x\"\"" keeps its inner pair. A lone quote,
// or a quote without its partner, is returned untouched.
TEST(TextoCelda, TrimsAndDropsOneEnclosingPairOfQuotes) {
  static const struct {
    const char* celda;
    const char* texto;
  } casos[] = {
      {"  abc ", "abc"}, {"\" abc \"", "abc"}, {"\"\"", ""}, {"\"", "\""}, {"\"a", "\"a"}, {"12.0", "12.0"},
      {"\"\"x\"\"", "\"x\""},
  };
  for (const auto& c : casos) EXPECT_EQ(texto_celda(c.celda), c.texto) << c.celda;
}

TEST(DecimalCelda, ReadsCommasSignsExponentsAndNumberWords) {
  static const struct {
    const char* celda;
    double valor;  // NaN: not a number expected
  } casos[] = {
      {"1,234.50", 1234.5}, {"-5", -5.0},  {"+.5", 0.5},  {"1e3", 1000.0},     {"1_000", 1000.0},
      {"", -7.0},           {"abc", -7.0}, {"N/D", -7.0}, {"5 5", -7.0},       {"\"3.25\"", 3.25},
      {"Infinity", INFINITY}, {"-inf", -INFINITY},        {"NaN", NAN},
  };
  // -7.0 is the fallback passed in, and every unreadable cell returns it, including empty text,
  // N/D and "5 5". Infinities and NaN are parsed as numbers, not rejected.
  for (const auto& c : casos) {
    const double v = decimal_celda(c.celda, -7.0);
    // NaN never compares equal, even to itself, so that case is checked with isnan.
    if (std::isnan(c.valor)) EXPECT_TRUE(std::isnan(v)) << c.celda;
    else EXPECT_EQ(v, c.valor) << c.celda;
  }
  // Without a fallback, an unreadable cell gives 0.0.
  EXPECT_EQ(decimal_celda("x"), 0.0);
}

TEST(EnteroCelda, CutsTowardZeroAndRejectsWhatIsNotAFiniteNumber) {
  static const struct {
    const char* celda;
    std::optional<int64_t> valor;
  } casos[] = {
      {"3.9", 3}, {"-1.5", -1}, {"01", 1}, {"1e3", 1000}, {"1.0", 1}, {"", std::nullopt}, {"1,000", std::nullopt},
      {"nan", std::nullopt}, {"inf", std::nullopt}, {"NA", std::nullopt}, {"1e30", std::nullopt},
  };
  // Fractions are cut toward zero, so -1.5 gives -1. NaN, infinity, text and 1e30 give nullopt;
  // 1e30 is beyond the int64_t range. Unlike decimal_celda, a thousands comma is rejected.
  for (const auto& c : casos) EXPECT_EQ(entero_celda(c.celda), c.valor) << c.celda;
}

TEST(FechaCelda, OnlyEightDigitsOfARealDate) {
  static const struct {
    const char* celda;
    bool valida;
  } casos[] = {
      {"20241231", true}, {"20240229", true},  {"20230229", false}, {"2024131", false}, {"2024-01-31", false},
      {"00000101", false}, {"20241301", false}, {"", false},        {"202412310", false}, {"\"20241231\"", true},
  };
  // A valid cell has exactly eight yyyymmdd digits naming a real day. 2024 is a leap year but 2023
  // is not, and year 0000 and month 13 fail. Surrounding quotes are ignored.
  for (const auto& c : casos) EXPECT_EQ(fecha_celda(c.celda).has_value(), c.valida) << c.celda;
}

TEST(TextoNumero, ShortestFormWithDecimalPartAndEmptyForNotANumber) {
  // Whole values keep a .0, and very large or very small magnitudes switch to exponent form, as
  // 1e16 and 0.00001 show.
  EXPECT_EQ(texto_numero(-5.0), "-5.0");
  EXPECT_EQ(texto_numero(12.5), "12.5");
  EXPECT_EQ(texto_numero(1e16), "1e+16");
  EXPECT_EQ(texto_numero(0.00001), "1e-05");
  EXPECT_EQ(texto_numero(NAN), "");
}

TEST(Identificaciones, EachDocumentTypeHasItsTest) {
  static const struct {
    const char* valor;
    std::optional<int64_t> tipo;
    bool valida;
  } casos[] = {
      {"001-010190-0001N", 1, true},     // check letter of 0010101900001 is N
      {"0010101900001A", 1, false},      // wrong check letter
      {"0012902000000T", 1, true},       // 29 February exists in 2000
      {"001-010190-0001n", 1, true},     // case ignored
      {"J0310000000001", 2, true},       {"J-0310000000001", 2, true}, {"J031000000000", 2, false},
      {"CR01452877", 3, true},           {"CR0145287733", 3, true},    // 12 characters: valid for an analyst
      {"CR0145287", 3, true},            {"CR014528", 3, false},       {"CR01452877331", 3, false},
      {"A12345", 4, true},               {"A1234", 5, false},          {"AÑ12345", 4, false},
      {"AB/12-3", 6, true},              {"AB", 7, false},             {"AB/12-3", 9, true},
      {"AB/12-3", 8, false},             {"AB/12-3", std::nullopt, false},
  };
  // Validity depends on the type. Type 1 takes a cédula whose embedded date and check letter must
  // hold, ignoring case and hyphens. Type 2 takes a 14-character RUC with an optional hyphen. Type
  // 3 accepts 9 to 12 characters. Type 4 rejects Ñ. "AB/12-3" passes types 6 and 9 but fails type
  // 8 and a missing type.
  for (const auto& c : casos)
    EXPECT_EQ(identificacion_valida(c.valor, c.tipo), c.valida) << c.valor << " tipo " << c.tipo.value_or(-1);
}

TEST(NombreValido, LettersOfAnyAlphabetAndFourSeparatorsButNoComma) {
  // Letters of any alphabet are accepted along with space, apostrophe, hyphen and period. A comma
  // or a digit fails, as does an empty name or one made only of quoted blanks.
  EXPECT_TRUE(nombre_valido("María José O'Neill-Úbeda Jr."));
  EXPECT_FALSE(nombre_valido("Pérez, Juan"));
  EXPECT_FALSE(nombre_valido("Castro 2"));
  EXPECT_FALSE(nombre_valido(""));
  EXPECT_FALSE(nombre_valido("\"  \""));
}

TEST(EnCatalogo, LooksUpThroughTheAliasesAndComparesTextsExactly) {
  const CatalogosLocales catalogos = {{"id_forma_pago", {"1", "3"}}, {"id_tipo_trx_obligacion", {"1"}}};
  // id_forma_entrega and id_tipo_movimiento are looked up in id_forma_pago and
  // id_tipo_trx_obligacion. The cell is trimmed and unquoted first, then compared as exact text.
  EXPECT_TRUE(en_catalogo("3", "id_forma_entrega", catalogos));
  EXPECT_TRUE(en_catalogo(" \"1\" ", "id_tipo_movimiento", catalogos));
  EXPECT_FALSE(en_catalogo("03", "id_forma_pago", catalogos));  // no zero-filling
  EXPECT_FALSE(en_catalogo("1", "id_tipo_lugar", catalogos));   // missing catalogue: empty
}

TEST(FilasDuplicadas, EveryRowOfARepeatedCombinationInTableOrder) {
  const Tabla t = tabla_celdas({"a", "b"}, {},
                               {{{"a", "1"}, {"b", "x"}},
                                {{"a", "1"}, {"b", "y"}},
                                {{"a", "1"}, {"b", "x"}},
                                {{"a", ""}},
                                {{"a", ""}},
                                {{"a", "1x"}, {"b", ""}},
                                {{"a", "1"}, {"b", "x"}}});
  // On the key a,b, rows 0, 2 and 6 share 1/x, and rows 3 and 4 both read ""/"" because they have
  // no b cell. Row 1 (1/y) and row 5 (1x/"") are unique.
  EXPECT_EQ(filas_duplicadas(t, {Columna(t, "a"), Columna(t, "b")}), (std::vector<size_t>{0, 2, 3, 4, 6}));
  // On a alone, row 1 joins the "1" group, while "1x" stays distinct from "1".
  EXPECT_EQ(filas_duplicadas(t, {Columna(t, "a")}), (std::vector<size_t>{0, 1, 2, 3, 4, 6}));
  // A missing column reads as empty in every row.
  EXPECT_EQ(filas_duplicadas(t, {Columna(t, "b"), Columna(t, "c")}), (std::vector<size_t>{0, 2, 3, 4, 5, 6}));
}

TEST(RegistroFila, TheCellOrTheRowNumber) {
  const Tabla t = tabla_celdas({"id"}, {}, {{{"id", " L-1 "}}, {{"id", ""}}});
  const Columna id(t, "id");
  // The label is the trimmed cell. An empty cell or a missing column falls back to the one-based
  // row number, so row index 1 gives "2".
  EXPECT_EQ(registro_fila(id, 0), "L-1");
  EXPECT_EQ(registro_fila(id, 1), "2");
  EXPECT_EQ(registro_fila(Columna(t, "otra"), 0), "1");
}

}  // namespace
}  // namespace zema
