/*
 * Tests the delimited-text reader: delimiter detection, raw splitting, header recognition,
 * encoding detection and conversion to UTF-8, record numbering, value cleaning, varchar quote
 * findings and the errors that stop a reading. Most cases go through _leer, which reads text held
 * in memory against four expected columns; _fila and _reglas turn a table row and a list of
 * findings into vectors that are easy to compare. The fast and reference splits of
 * partir_registros are checked against each other, and leer_texto_delimitado_por reads through
 * either one, so both must give the same records, table and findings. Reading from disk is checked
 * against the memory the environment gives as available and against paths that are not regular
 * files.
 */
#include "intake/lector_texto.h"
#include "intake/lector_texto_interno.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "nucleo/error.h"
#include "plataforma/memoria.h"

namespace zema {
namespace {

// Four expected columns shared by the cases; header detection, cutting and padding are measured
// against them.
const std::vector<std::string> kCuatro = {"id_credito", "id_persona", "id_tipo_documento", "id_moneda"};

// Field definitions in which id_credito is varchar and the rest numbers.
const EspecificacionesArchivo kDefiniciones = {
    {"id_credito", " VarChar ", 20, 0, 0},
    {"id_persona", "int", 10, 0, 0},
    {"id_tipo_documento", "int", 2, 0, 0},
    {"id_moneda", "int", 2, 0, 0},
};

std::vector<std::string> _fila(const Tabla& t, size_t f) {
  std::vector<std::string> r;
  // Reads cells by position, so the row shows exactly what each column holds, empty cells
  // included.
  for (size_t c = 0; c < t.num_columnas(); ++c) r.emplace_back(t.celda(f, c));
  return r;
}

std::vector<std::string> _reglas(const std::vector<FilaInconsistencia>& h) {
  std::vector<std::string> r;
  // Record and rule only, e.g. "4 ESTRUCTURA_CANTIDAD_CAMPOS", for cases where value and text do
  // not matter.
  for (const auto& f : h) r.push_back(f.registro + " " + f.regla);
  return r;
}

ResultadoCarga _leer(const std::string& texto, const EspecificacionesArchivo* defs = nullptr,
                     bool allow_empty = false) {
  // No definitions by default, so there are no varchar quote findings unless a case passes
  // kDefiniciones; an empty text is a finding unless allow_empty is set.
  return leer_texto_delimitado(texto, kCuatro, "ICC_Credito_Persona", allow_empty, defs);
}

TEST(DetectarDelimitador, CountsOutsideQuotesAndBreaksTiesInFixedOrder) {
  static const struct {
    const char* nombre;
    std::string linea;
    char esperado;
  } casos[] = {
      {"empate va a la barra", "a;b|c", '|'},
      {"mayoria de punto y coma", "a;b;c|d", ';'},
      {"coma entre comillas", "\"Perez, Juan\"|\"x\"", '|'},
      {"sin delimitadores", "abc", '|'},
      {"tabulador", "a\tb\tc;d", '\t'},
      {"comas", "a,b,c", ','},
      {"comilla escapada no cambia", "\"a\"\"|b\";c", ';'},
      {"empate tab y punto y coma", "a\tb;c", '\t'},
  };
  // Worked ties: "a;b|c" has one ';' and one '|' and gives '|', and "a\tb;c" gives the tab over
  // ';'. Delimiters inside quotes are not counted, even after a doubled quote, and a line with no
  // delimiter gives '|'.
  for (const auto& caso : casos) EXPECT_EQ(detectar_delimitador(caso.linea), caso.esperado) << caso.nombre;
}

TEST(SepararCamposCrudos, KeepsQuotesAndSpacesAndSplitsOutsideQuotes) {
  static const struct {
    const char* nombre;
    std::string linea;
    std::vector<std::string> esperado;
  } casos[] = {
      {"vacia", "", {""}},
      {"delimitador final", "a|b|", {"a", "b", ""}},
      {"delimitador entre comillas", "\"a|b\"|c", {"\"a|b\"", "c"}},
      {"comilla doble dentro", "\"a\"\"|b\"|c", {"\"a\"\"|b\"", "c"}},
      {"espacios", " \"x\" | y", {" \"x\" ", " y"}},
      {"comilla a mitad cambia", "ab\"c|d\"|e", {"ab\"c|d\"", "e"}},
  };
  for (const auto& caso : casos)
    EXPECT_EQ(separar_campos_crudos(caso.linea, '|'), caso.esperado) << caso.nombre;
}

TEST(PareceEncabezado, NeedsAtLeastOneMatchAndMinOfFiveAndTheValueCount) {
  const std::vector<std::string> ocho = {"a", "b", "c", "d", "e", "f", "g", "h"};
  static const struct {
    const char* nombre;
    std::vector<std::string> valores;
    bool esperados_ocho;  // compare against `ocho` instead of the four names
    bool esperado;
  } casos[] = {
      {"4 de 4", {"id_credito", "id_persona", "id_tipo_documento", "id_moneda"}, false, true},
      {"3 de 4", {"id_credito", "id_persona", "id_tipo_documento", "x"}, false, false},
      {"3 de 3", {"id_credito", "id_persona", "id_moneda"}, false, true},
      {"mayusculas y comillas", {"\"ID_CREDITO\"", " Id_Persona ", "ID_MONEDA"}, false, true},
      {"repetido cuenta cada vez", {"id_credito", "id_credito"}, false, true},
      {"ninguno", {"1", "2"}, false, false},
      {"sin valores", {}, false, false},
      {"4 de 6", {"a", "b", "c", "d", "x", "y"}, true, false},
      {"5 de 8", {"a", "b", "c", "d", "e", "x", "y", "z"}, true, true},
  };
  // Worked thresholds: four values need all four to match, and three values need three. Against
  // eight names, five matches pass, while four matches among six values fail. Values are compared
  // without quotes, blanks or case, a repeated name counts each time, and an empty list is never a
  // header.
  for (const auto& caso : casos)
    EXPECT_EQ(parece_encabezado(caso.valores, caso.esperados_ocho ? ocho : kCuatro), caso.esperado)
        << caso.nombre;
}

TEST(LeerTablaTexto, HeaderDataAndCleaning) {
  // Cleaning of values: outer blanks go, an unquoted "12.0" becomes "12" while a quoted "12.0"
  // stays, and a doubled quote inside quotes reads as one. Delimiters and commas inside quotes
  // stay in the value, and a correct header draws no finding.
  const auto r = _leer("id_credito|id_persona|id_tipo_documento|id_moneda\n"
                       "\"C1\"| 7 |\"12.0\"|12.0\n"
                       "\"Perez, Juan\"|\"a\"\"b\"|\"x|y\"|\n");
  ASSERT_EQ(r.tabla.columnas(), kCuatro);
  ASSERT_EQ(r.tabla.num_filas(), 2u);
  EXPECT_EQ(_fila(r.tabla, 0), (std::vector<std::string>{"C1", "7", "12.0", "12"}));
  EXPECT_EQ(_fila(r.tabla, 1), (std::vector<std::string>{"Perez, Juan", "a\"b", "x|y", ""}));
  EXPECT_TRUE(r.inconsistencias.empty());
}

TEST(LeerTablaTexto, NoHeaderUsesExpectedNamesAndNumbersFromOne) {
  // Without a header row the columns take the expected names and the first line is record 1. The
  // short second line is record 2: its finding holds 3 fields found against 4 expected, and its
  // missing cell is empty.
  const auto r = _leer("1;2;3;4\n5;6;7\n");
  ASSERT_EQ(r.tabla.columnas(), kCuatro);
  ASSERT_EQ(r.tabla.num_filas(), 2u);
  EXPECT_EQ(_fila(r.tabla, 0), (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(_fila(r.tabla, 1), (std::vector<std::string>{"5", "6", "7", ""}));
  ASSERT_EQ(r.inconsistencias.size(), 1u);
  EXPECT_EQ(r.inconsistencias[0],
            fila_inconsistencia("ICC_Credito_Persona", "2", "ESTRUCTURA_CANTIDAD_CAMPOS", "registro", "3", "4",
                                "La cantidad de campos del registro TXT/CSV no coincide con la estructura esperada."));
}

TEST(LeerTablaTexto, RecordsAreNumberedByKeptLinesAndCutOrPadded) {
  // Physical lines: header, r1, r2, blank, r3 (fifth line, number 4), r4.
  const auto r = _leer("id_credito|id_persona|id_tipo_documento|id_moneda\r\n"
                       "a|1|2|3\r\n"
                       "b|1|2|3\r\n"
                       "  \t \r\n"
                       "c|1|2|3|9|9\r\n"
                       "d|1\r\n");
  // Records are numbered by non-blank lines with the header counted: header 1, a 2, b 3, c 4, d 5,
  // and the blank line gets no number. The long record is cut to four values and the short one is
  // padded with empty ones. Each draws a count finding whose value is the number of fields read, 6
  // and 2.
  ASSERT_EQ(r.tabla.num_filas(), 4u);
  EXPECT_EQ(_reglas(r.inconsistencias),
            (std::vector<std::string>{"4 ESTRUCTURA_CANTIDAD_CAMPOS", "5 ESTRUCTURA_CANTIDAD_CAMPOS"}));
  EXPECT_EQ(r.inconsistencias[0].valor, "6");
  EXPECT_EQ(r.inconsistencias[1].valor, "2");
  EXPECT_EQ(_fila(r.tabla, 2), (std::vector<std::string>{"c", "1", "2", "3"}));
  EXPECT_EQ(_fila(r.tabla, 3), (std::vector<std::string>{"d", "1", "", ""}));
}

TEST(LeerTablaTexto, EveryLineBreakKindSplits) {
  static const struct {
    const char* nombre;
    std::string salto;
  } casos[] = {
      {"LF", "\n"},          {"CR", "\r"},          {"CRLF", "\r\n"},      {"VT", "\x0b"},
      {"FF", "\x0c"},        {"FS", "\x1c"},        {"GS", "\x1d"},        {"RS", "\x1e"},
      {"NEL", "\xC2\x85"},   {"LS", "\xE2\x80\xA8"}, {"PS", "\xE2\x80\xA9"},
  };
  for (const auto& caso : casos) {
    // Each text ends with two breaks, so the empty line at the end must vanish too. Two records
    // and no finding show that every kind of break splits lines the same way.
    const auto r = _leer("1|2|3|4" + caso.salto + "5|6|7|8" + caso.salto + caso.salto);
    ASSERT_EQ(r.tabla.num_filas(), 2u) << caso.nombre;
    EXPECT_EQ(r.tabla.celda(1, 0), "5") << caso.nombre;
    EXPECT_TRUE(r.inconsistencias.empty()) << caso.nombre;
  }
}

TEST(LeerTablaTexto, ByteOrderMarkAndInvalidBytesAreDropped) {
  // The leading byte-order mark is dropped, so the header still matches the expected names.
  const auto r = _leer("\xEF\xBB\xBFid_credito|id_persona|id_tipo_documento|id_moneda\n"
                       "Jos\xE9|\xFF\xC3\xA9|\xE2\x80" "7|\xED\xA0\x80x\n");
  ASSERT_EQ(r.tabla.columnas(), kCuatro);
  ASSERT_EQ(r.tabla.num_filas(), 1u);
  // Each field loses only its invalid bytes. The rest of the field stays, valid multi-byte
  // sequences included.
  EXPECT_EQ(_fila(r.tabla, 0), (std::vector<std::string>{"Jos", "\xC3\xA9", "7", "x"}));
  // The loss is said: seven bytes formed no character.
  ASSERT_EQ(r.inconsistencias.size(), 1u);
  EXPECT_EQ(r.inconsistencias[0].valor, "UTF-8 con 7 bytes no válidos");
}

// The code points of a valid UTF-8 text.
std::vector<uint32_t> _puntos(std::string_view utf8) {
  std::vector<uint32_t> r;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    // The sequence length comes from the lead byte: below 0x80 one byte, below 0xE0 two, below
    // 0xF0 three, otherwise four. Only valid UTF-8 is given, so nothing is checked.
    const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // The lead byte keeps its low bits through 0xFF >> (n + 1), e.g. 0x1F for a two-byte sequence,
    // and each following byte adds six bits.
    uint32_t cp = n == 1 ? c : c & (0xFF >> (n + 1));
    for (size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += n;
    r.push_back(cp);
  }
  return r;
}

// UTF-16 bytes of a UTF-8 text, with its byte-order mark.
std::string _utf16(std::string_view utf8, bool grande) {
  // The byte-order mark comes first, in the chosen byte order.
  std::string r = grande ? "\xFE\xFF" : "\xFF\xFE";
  auto unidad = [&](uint32_t u) {
    const char alto = static_cast<char>(u >> 8), bajo = static_cast<char>(u & 0xFF);
    r += grande ? std::string{alto, bajo} : std::string{bajo, alto};
  };
  for (const uint32_t cp : _puntos(utf8)) {
    // Code points above 0xFFFF become a surrogate pair: the amount over 0x10000 is split into a
    // high ten bits added to 0xD800 and a low ten added to 0xDC00, so 0x10000 itself gives 0xD800
    // then 0xDC00.
    if (cp >= 0x10000) {
      unidad(0xD800 + ((cp - 0x10000) >> 10));
      unidad(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unidad(cp);
    }
  }
  return r;
}

// UTF-32 bytes of a UTF-8 text, with its byte-order mark.
std::string _utf32(std::string_view utf8, bool grande) {
  // The constructor that takes a length keeps the NUL bytes, which would end a plain literal.
  std::string r = grande ? std::string("\0\0\xFE\xFF", 4) : std::string("\xFF\xFE\0\0", 4);
  for (const uint32_t cp : _puntos(utf8))
    for (int k = 0; k < 4; ++k) r += static_cast<char>(cp >> (grande ? 24 - 8 * k : 8 * k));
  return r;
}

TEST(LeerTablaTexto, EncodingsThatSpreadsheetsSave) {
  // Accented letters, symbols and a character outside the basic plane, so every encoding must
  // carry multi-byte sequences, and UTF-16 must carry a surrogate pair.
  const std::string texto = "\"Peña Muñoz\"|€ 5|“ok” …|𝄞\n";
  const std::vector<std::string> fila = {"Peña Muñoz", "€ 5", "“ok” …", "𝄞"};
  static const struct {
    const char* nombre;
    std::string bytes;
    std::vector<std::string> fila;
    const char* codificacion;  // Valor of the finding; null: none
  } casos[] = {
      {"UTF-8", texto, fila, nullptr},
      {"UTF-8 con BOM", "\xEF\xBB\xBF" + texto, fila, nullptr},
      {"UTF-16 LE", _utf16(texto, false), fila, "UTF-16 LE"},
      {"UTF-16 BE", _utf16(texto, true), fila, "UTF-16 BE"},
      // Mostly characters of three bytes: the text does not fit over its own bytes.
      {"UTF-16 que crece", _utf16("€€€€€€|…|a|b\n", false), {"€€€€€€", "…", "a", "b"}, "UTF-16 LE"},
      // The last character (from the odd byte) is the one that no longer fits.
      {"UTF-16 que crece con un byte impar", _utf16("a|b|c|€€€€€€€", false) + "z",
       {"a", "b", "c", "€€€€€€€\xEF\xBF\xBD"}, "UTF-16 LE"},
      {"UTF-16 con sustitutos sueltos y un byte impar",
       _utf16("a|b|c|", false) + std::string("\x00\xD8" "x\x00" "\x00\xDC" "z", 7),
       {"a", "b", "c", "\xEF\xBF\xBDx\xEF\xBF\xBD\xEF\xBF\xBD"}, "UTF-16 LE"},
      {"Windows-1252", "\"Pe\xF1" "a Mu\xF1oz\"|\x80 5|\x93ok\x94 \x85|\x81\x8D\n",
       {"Peña Muñoz", "€ 5", "“ok” …", "\xC2\x81\xC2\x8D"}, "Windows-1252"},
      {"Windows-1252 sin letras fuera de ASCII", "a|b|c|\xFF\n", {"a", "b", "c", "ÿ"}, "Windows-1252"},
      {"UTF-8 con un byte roto", "Peña|Mu\xF1oz|c|d\n", {"Peña", "Muoz", "c", "d"}, "UTF-8 con 1 byte no válido"},
      // A capital with an accent before a byte 0x80-0xBF is valid UTF-8 by chance (É” is U+0254).
      {"Windows-1252 con comillas tras una mayúscula acentuada", "\x93SAN JOS\xC9\x94|Mar\xED" "a Jos\xE9 L\xF3pez|c|d\n",
       {"“SAN JOSÉ”", "María José López", "c", "d"}, "Windows-1252"},
      {"Windows-1252 con espacio duro tras una mayúscula acentuada", "JOS\xC9\xA0PEREZ|Mar\xED" "a Jos\xE9 L\xF3pez|c|d\n",
       {"JOSÉ\xC2\xA0PEREZ", "María José López", "c", "d"}, "Windows-1252"},
      {"Windows-1252 tras una marca UTF-8", "\xEF\xBB\xBFMar\xED" "a Jos\xE9 L\xF3pez|b|c|d\n",
       {"María José López", "b", "c", "d"}, "Windows-1252"},
      // More letters in UTF-8 than stray bytes: a UTF-8 file with a broken byte.
      {"UTF-8 con tildes y un byte roto", "María José|Muñoz|L\xF3pez|d\n", {"María José", "Muñoz", "Lpez", "d"},
       "UTF-8 con 1 byte no válido"},
      {"UTF-32 LE", _utf32(texto, false), fila, "UTF-32 LE"},
      {"UTF-32 BE", _utf32(texto, true), fila, "UTF-32 BE"},
      {"UTF-32 con valores que no son caracteres y una unidad cortada",
       _utf32("a|b|c|", false) + std::string("\x00\xD8\x00\x00" "\x00\x00\x11\x00" "x\x00\x00\x00" "z\x00", 14),
       {"a", "b", "c", "\xEF\xBF\xBD\xEF\xBF\xBDx\xEF\xBF\xBD"}, "UTF-32 LE"},
  };
  // Every case must give exactly one row. A UTF-8 input, with or without its mark, gives no
  // finding, and any other input gives exactly one finding naming what was found. Worth noting: a
  // file of valid UTF-8 letters with one stray byte stays UTF-8 and loses the byte ("Muoz"), while
  // a file whose only letters beyond ASCII are single bytes is read as Windows-1252.
  for (const auto& caso : casos) {
    const auto r = _leer(caso.bytes);
    ASSERT_EQ(r.tabla.num_filas(), 1u) << caso.nombre;
    EXPECT_EQ(_fila(r.tabla, 0), caso.fila) << caso.nombre;
    if (!caso.codificacion) {
      EXPECT_TRUE(r.inconsistencias.empty()) << caso.nombre;
      continue;
    }
    ASSERT_EQ(r.inconsistencias.size(), 1u) << caso.nombre;
    const FilaInconsistencia& h = r.inconsistencias[0];
    // The finding concerns the file as a whole: record and field are "archivo", the value is the
    // encoding found, and the expected value is "UTF-8".
    EXPECT_EQ(h.archivo + "|" + h.registro + "|" + h.regla + "|" + h.campo + "|" + h.valor + "|" + h.valor_esperado,
              std::string("ICC_Credito_Persona|archivo|CODIFICACION_ARCHIVO|archivo|") + caso.codificacion + "|UTF-8")
        << caso.nombre;
    // The text of the finding must name the encoding, and its first five characters are enough to
    // tell "UTF-8", "UTF-1", "UTF-3" and "Windo" apart.
    EXPECT_NE(h.detalle.find(std::string(caso.codificacion).substr(0, 5)), std::string::npos) << h.detalle;
  }
}

TEST(LeerTablaTexto, EncodingFindingComesBeforeTheOthers) {
  // Conversion comes before anything else. In this UTF-16 file with a wrong column order and a
  // short record, the encoding finding is first, then the header finding, then record 2's count.
  const auto r = _leer(_utf16("id_persona|id_credito|id_tipo_documento|id_moneda\n1|2|3\n", false));
  EXPECT_EQ(_reglas(r.inconsistencias),
            (std::vector<std::string>{"archivo CODIFICACION_ARCHIVO", "encabezado ESTRUCTURA_COLUMNAS",
                                      "2 ESTRUCTURA_CANTIDAD_CAMPOS"}));
  // A text holding only the UTF-16 little-endian mark is reported as converted and as empty, in
  // that order.
  EXPECT_EQ(_reglas(_leer("\xFF\xFE").inconsistencias),
            (std::vector<std::string>{"archivo CODIFICACION_ARCHIVO", "archivo ESTRUCTURA_ARCHIVO"}));
}

TEST(LeerTablaTexto, ControlBytesNeverCutSplitOrRenumber) {
  // Record 3 has a field too many, so its number shows in a finding.
  const std::string limpio = "\"MC-2026-01114\"|1|2|3\r\nb|1|2|3\r\nc|1|2|3|4\r\n";
  static const struct {
    const char* nombre;
    std::string texto;
    std::string id;
  } casos[] = {
      {"NUL dentro de un campo entre comillas", "\"MC-2026" + std::string(1, '\0') + "-01114\"|1|2|3\r\nb|1|2|3\r\nc|1|2|3|4\r\n",
       "MC-2026" + std::string(1, '\0') + "-01114"},
      {"NUL tras el retorno de carro", "\"MC-2026-01114\"|1|2|3\r" + std::string(1, '\0') + "\nb|1|2|3\r\nc|1|2|3|4\r\n",
       "MC-2026-01114"},
      {"línea de bytes de control", "\"MC-2026-01114\"|1|2|3\r\n\x01\x7F" + std::string(1, '\0') + "\xC2\x80\r\nb|1|2|3\r\nc|1|2|3|4\r\n",
       "MC-2026-01114"},
      {"NUL al final de la última línea", limpio + std::string(1, '\0'), "MC-2026-01114"},
      {"bytes de control en un campo sin comillas", "\"MC-2026-01114\"|1\x01\x02|2|3\r\nb|1|2|3\r\nc|1|2|3|4\r\n",
       "MC-2026-01114"},
  };
  // The clean text is the reference. Each variant adds NUL or other control bytes and must give
  // the same three records and the same findings.
  const auto base = _leer(limpio);
  for (const auto& caso : casos) {
    const auto r = _leer(caso.texto);
    // Control bytes split no record and shift no number. A NUL inside quotes stays in the value,
    // one after a carriage return or at the end of the text makes no record, and a line of control
    // bytes alone gets no number.
    ASSERT_EQ(r.tabla.num_filas(), 3u) << caso.nombre;
    EXPECT_EQ(r.tabla.celda(0, 0), caso.id) << caso.nombre;
    EXPECT_EQ(_reglas(r.inconsistencias), _reglas(base.inconsistencias)) << caso.nombre;
  }
  // The reference itself: only the third record, with five fields, draws a count finding.
  EXPECT_EQ(_reglas(base.inconsistencias), (std::vector<std::string>{"3 ESTRUCTURA_CANTIDAD_CAMPOS"}));
  // In an unquoted field the control bytes stay in the value as well.
  EXPECT_EQ(_leer(casos[4].texto).tabla.celda(0, 1), "1\x01\x02");
}

TEST(ComprobarTextoDelimitado, StopsOnFilesThatAreNotText) {
  std::string azar;
  // Pseudo-random bytes from a fixed seed, the same on every run; each step gives one byte from
  // bits 16 to 23.
  for (uint32_t x = 12345; azar.size() < 4096;) {
    x = x * 1103515245 + 12345;
    azar.push_back(static_cast<char>(x >> 16));
  }
  std::string pocos_nul = "a|b|c|d\n";
  // Forty records, each with one NUL inside a quoted name, so the NUL bytes are a small part of
  // real text.
  for (int i = 0; i < 40; ++i) pocos_nul += "\"Nombre de la persona" + std::string(1, '\0') + "\"|1|2|3\n";
  static const struct {
    const char* nombre;
    std::string bytes;
    const char* motivo;  // null: accepted
  } casos[] = {
      {"libro xlsx", std::string("PK\x03\x04\x14\x00", 6) + "xl/workbook.xml", "xlsx"},
      {"libro xls", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), ".xls"},
      {"PDF", "%PDF-1.7\n", "PDF"},
      {"bytes al azar", azar, "bytes de control"},
      {"UTF-16", _utf16(std::string(200, 'a'), false), nullptr},
      {"texto con algunos NUL", pocos_nul, nullptr},
      {"texto corto con NUL", std::string("a\0b|1\n", 6), nullptr},
  };
  // Workbooks, PDFs and random bytes must throw with the common opening and a reason naming what
  // was seen. UTF-16 text and text with scattered NULs must pass, although both hold NUL bytes.
  for (const auto& caso : casos) {
    std::string mensaje = "(sin error)";
    try {
      comprobar_texto_delimitado(caso.bytes, "ICC_Credito", "/datos/ICC_Credito.txt");
    } catch (const ErrorZema& e) {
      mensaje = e.what();
    }
    if (!caso.motivo) {
      EXPECT_EQ(mensaje, "(sin error)") << caso.nombre;
      continue;
    }
    // rfind from position 0 returning 0 means the message starts with that text.
    EXPECT_EQ(mensaje.rfind("El archivo ICC_Credito (/datos/ICC_Credito.txt) no es un archivo de texto delimitado: ", 0),
              0u)
        << caso.nombre << ": " << mensaje;
    EXPECT_NE(mensaje.find(caso.motivo), std::string::npos) << caso.nombre << ": " << mensaje;
  }
}

TEST(LeerTablaTexto, FileLargerThanTheMemoryLeftStopsNamingIt) {
  const auto ruta = std::filesystem::path(testing::TempDir()) /
                    ("zema_memoria_" + std::to_string(::getpid()) + ".txt");
  std::string texto;
  while (texto.size() < (3u << 20)) texto += "1|2|3|4\n";
  // Binary mode keeps the size exact.
  std::ofstream(ruta, std::ios::binary) << texto;
  ::setenv(VARIABLE_MEMORIA_DISPONIBLE, "2", 1);
  std::string mensaje;
  try {
    leer_tabla_texto(ruta.string(), kCuatro, "ICC_Credito_Persona");
  } catch (const ErrorZema& e) {
    mensaje = e.what();
  }
  // A smaller file passes the first check but its rows do not fit.
  std::ofstream(ruta, std::ios::binary | std::ios::trunc) << texto.substr(0, 1u << 20);
  std::string mensaje_filas;
  try {
    leer_tabla_texto(ruta.string(), kCuatro, "ICC_Credito_Persona");
  } catch (const ErrorZema& e) {
    mensaje_filas = e.what();
  }
  ::unsetenv(VARIABLE_MEMORIA_DISPONIBLE);
  std::filesystem::remove(ruta);
  EXPECT_EQ(mensaje, "El archivo ICC_Credito_Persona (" + ruta.string() +
                         ") necesita unos 3 MB de memoria para leerse y el equipo solo tiene 2 MB disponibles. "
                         "Cierre otros programas o divida el archivo.");
  EXPECT_NE(mensaje_filas.find("ICC_Credito_Persona (" + ruta.string() + ") necesita unos"), std::string::npos)
      << mensaje_filas;
}

TEST(LeerTablaTexto, QuoteCheckOfVarcharFields) {
  // Record numbers count the header. The quoted empty value (2) passes, the unquoted empty one (3)
  // and "ABC" (4) fail, and " \"D\" " (5) passes because blanks around the quotes do not count.
  const auto r = _leer("id_credito|id_persona|id_tipo_documento|id_moneda\n"
                       "\"\"|1|2|3\n"
                       "|1|2|3\n"
                       "ABC|1|2|3\n"
                       " \"D\" |1|2|3\n"
                       "\"E|1|2|3\n",
                       &kDefiniciones);
  std::vector<std::string> vistos;
  for (const auto& f : r.inconsistencias) vistos.push_back(f.registro + " " + f.regla + " " + f.campo + " [" + f.valor + "]");
  // The last record's open quote takes the whole line into one field. It draws a count finding
  // with 1 field and a quote finding, the count finding first.
  EXPECT_EQ(vistos, (std::vector<std::string>{
                        "3 ESTRUCTURA_VARCHAR_COMILLAS id_credito []",
                        "4 ESTRUCTURA_VARCHAR_COMILLAS id_credito [ABC]",
                        "6 ESTRUCTURA_CANTIDAD_CAMPOS registro [1]",
                        "6 ESTRUCTURA_VARCHAR_COMILLAS id_credito [E|1|2|3]",
                    }));
  ASSERT_FALSE(r.inconsistencias.empty());
  EXPECT_EQ(r.inconsistencias[0].valor_esperado, "Valor varchar entre comillas dobles");
  EXPECT_EQ(r.inconsistencias[0].detalle, "Campo varchar en TXT/CSV debe venir entre comillas dobles.");
  // The quoted empty value reads as empty, and " \"D\" " loses its blanks and quotes.
  EXPECT_EQ(r.tabla.celda(0, 0), "");
  EXPECT_EQ(r.tabla.celda(3, 0), "D");
  // The open quote of the last record runs to the end: its one value is the rest of the line.
  EXPECT_EQ(r.tabla.celda(4, 0), "E|1|2|3");
}

TEST(LeerTablaTexto, QuotedFieldAcrossLinesIsJoinedWithNothing) {
  // After the two-line record, record k still pairs with kept line k for the quote check.
  const auto r = _leer("\"a\n\n  \nb\"|1|2|3\n"
                       "x|\"q\"\"r\"s|2|3\n"
                       "y|\"t\"\"u\"|2|3\n"
                       "z|v|2|3\n",
                       &kDefiniciones);
  ASSERT_EQ(r.tabla.num_filas(), 4u);
  // The blank lines inside the quoted field are dropped and the breaks vanish, so the value is
  // "ab". Text after a closing quote is added to the value, so "q\"\"r\"s" gives "q\"rs".
  EXPECT_EQ(_fila(r.tabla, 0), (std::vector<std::string>{"ab", "1", "2", "3"}));
  EXPECT_EQ(_fila(r.tabla, 1), (std::vector<std::string>{"x", "q\"rs", "2", "3"}));
  EXPECT_EQ(_fila(r.tabla, 2), (std::vector<std::string>{"y", "t\"u", "2", "3"}));
  EXPECT_EQ(_fila(r.tabla, 3), (std::vector<std::string>{"z", "v", "2", "3"}));
  std::vector<std::string> vistos;
  for (const auto& f : r.inconsistencias) vistos.push_back(f.registro + " " + f.regla + " [" + f.valor + "]");
  // Every record draws a quote finding with its cleaned value, the quoted first record included.
  EXPECT_EQ(vistos, (std::vector<std::string>{
                        "1 ESTRUCTURA_VARCHAR_COMILLAS [ab]",
                        "2 ESTRUCTURA_VARCHAR_COMILLAS [x]",
                        "3 ESTRUCTURA_VARCHAR_COMILLAS [y]",
                        "4 ESTRUCTURA_VARCHAR_COMILLAS [z]",
                    }));
}

// The reader moves each row's values together behind the reading position;
// rows of every shape read back as written, before and after each other.
TEST(LeerTablaTexto, RowsMovedTogetherReadBackWhateverTheirShape) {
  // 70,000 bytes is more than 64 KiB (65,536), and the case with that row expects the cells not to
  // be contiguous.
  const std::string largo(70'000, 'x');
  static const struct Caso {
    const char* nombre;
    std::string texto;
    std::vector<std::vector<std::string>> filas;
    bool contigua;
  } casos[] = {
      {"comillas, espacios y vacíos",
       "id_credito|id_persona|id_tipo_documento|id_moneda\n"
       "\"A-1\"| 7 ||1\n\" b \"\"c\"\" \"|8|2|\n|||\nz|1.0|\"2.0\"|x y\n",
       {{"A-1", "7", "", "1"}, {"b \"c\"", "8", "2", ""}, {"", "", "", ""}, {"z", "1", "2", "x y"}},
       true},
      {"registros de varias líneas",
       "\"uno\ndos\ntres\"|1|2|3\nb|\"q\"\"\nr\"|5|6\nc|7|8|9\n",
       {{"unodostres", "1", "2", "3"}, {"b", "q\"r", "5", "6"}, {"c", "7", "8", "9"}},
       true},
      {"una fila de más de 64 KiB entre otras",
       "a|1|2|3\n" + largo + "|4|5|6\n\"c\"|7|8|9\n",
       {{"a", "1", "2", "3"}, {largo, "4", "5", "6"}, {"c", "7", "8", "9"}},
       false},
  };
  for (const Caso& caso : casos) {
    // The last argument turns on the second cleaning. With the definitions, it turns the quoted
    // "2.0" in an int column into "2" and trims blanks inside quotes, e.g. "\" b \"\"c\"\" \"" to
    // "b \"c\"".
    const auto r = leer_texto_delimitado(caso.texto, kCuatro, "ICC_Credito_Persona", false, &kDefiniciones, "", true);
    ASSERT_EQ(r.tabla.num_filas(), caso.filas.size()) << caso.nombre;
    for (size_t f = 0; f < caso.filas.size(); ++f) EXPECT_EQ(_fila(r.tabla, f), caso.filas[f]) << caso.nombre << " " << f;
    // The first two cases expect contiguous cells, and the one with the long row does not.
    EXPECT_EQ(r.tabla.celdas_contiguas(), caso.contigua) << caso.nombre;
  }
}

// A line's length does not change its split: the same fields with a long fifth
// one appended (lines of more than 4 KiB, many words of delimiter and quote
// masks) must read the same four values and give the same quote findings,
// whatever the quoting (doubled quotes, delimiters inside quotes, stray quotes).
TEST(LeerTablaTexto, ShortAndLongLinesSplitAlike) {
  static const char* const kCampos[] = {
      "abc", "", " a b ", "\"q\"", "\"\"", "\"a|b\"", "\"a\"\"b\"", "a\"b", "\"ab\"cd", " \"x\" ", "12.0", "\"12.0\"",
      "\"a\"\"|b\"", "\"\"\"\"", "\"x\"\"\"", "\"\"\"y\"", "a\"\"b", "\" 7.0 \"\"\"",
  };
  // A fixed xorshift seed, so the same random lines are built on every run.
  uint64_t x = 0x2545F4914F6CDD1Dull;
  const auto azar = [&x](size_t n) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    return static_cast<size_t>(x % n);
  };
  std::string cortas, largas;
  // The 5000-byte fifth field makes each long line longer than 4 KiB. It is cut off as an extra
  // field, so the rows must equal those of the short lines.
  const std::string relleno = "|" + std::string(5000, 'z');
  for (int linea = 0; linea < 3000; ++linea) {
    std::string texto;
    for (int c = 0; c < 4; ++c) texto += (c ? "|" : "") + std::string(kCampos[azar(std::size(kCampos))]);
    cortas += texto + "\n";
    largas += texto + relleno + "\n";
  }
  // The long lines have five fields and draw count findings that the short lines lack, so only the
  // other findings are compared.
  const auto sin_cantidad = [](const std::vector<FilaInconsistencia>& h) {
    std::vector<std::string> r;
    for (const auto& f : h)
      if (f.regla != "ESTRUCTURA_CANTIDAD_CAMPOS") r.push_back(f.registro + " " + f.regla + " " + f.valor);
    return r;
  };
  // Also with the run's second cleaning, which short lines skip for values seen to need none.
  for (const bool limpiar : {false, true}) {
    const auto leer = [&](const std::string& texto) {
      return leer_texto_delimitado(texto, kCuatro, "ICC_Credito_Persona", false, &kDefiniciones, "", limpiar);
    };
    const auto cortas_r = leer(cortas), largas_r = leer(largas);
    ASSERT_EQ(cortas_r.tabla.num_filas(), largas_r.tabla.num_filas());
    for (size_t f = 0; f < cortas_r.tabla.num_filas(); ++f)
      ASSERT_EQ(_fila(cortas_r.tabla, f), _fila(largas_r.tabla, f)) << f << " limpiar " << limpiar;
    EXPECT_EQ(sin_cantidad(cortas_r.inconsistencias), sin_cantidad(largas_r.inconsistencias)) << limpiar;
  }
}

// The reader's fast path takes the lines it can and leaves the rest to the
// reference split; on lines of every shape, before and after a record that
// runs over several lines (whose lines are then read ahead of their records),
// the records, raw fields, table and findings are those of the reference
// split alone.
TEST(LeerTablaTexto, FastPathSplitsAsTheReferenceSplit) {
  // Quoted fields of 62 to 66 bytes put their quotes, and doubled quotes, on
  // both sides of the 64-byte words of the fast path's masks.
  const std::string largo(61, 'q');
  // The shapes include doubled quotes, quotes inside unquoted fields, open quotes, and line breaks
  // and delimiters inside quotes. They also include quoted fields built on the 61-byte run.
  const std::string kCampos[] = {
      "abc", "", " a b ", "\"q\"", "\"\"", "\"a|b\"", "\"a\"\"b\"", "a\"b", "\"ab\"cd", " \"x\" ", "12.0", "\"12.0\"",
      "\"a\"\"|b\"", "\"\"\"\"", "\"x\"\"\"", "\"\"\"y\"", "a\"\"b", "\" 7.0 \"\"\"", "\"\xC3\xB1\"", "\"p\nq\"",
      "\"\"\"\"\"\"", "\"a\"\"\"\"b\"", "\"x\"\"", "\"|\"", "\"\r\n\"", "\"\"a", "\"a\" ", "\"", "a\"", "\"\"\"",
      "\"" + largo + "\"", "\"" + largo + "q\"", "\"" + largo + "\"\"\"", "\"" + largo + "\"\"q\"", "\"" + largo + "|\"\"\"",
      largo + "\"\"", "\"" + largo + "\"x",
  };
  uint64_t x = 0x9E3779B97F4A7C15ull;
  const auto azar = [&x](size_t n) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    return static_cast<size_t>(x % n);
  };
  std::string texto;
  for (int linea = 0; linea < 2000; ++linea) {
    // One to six fields per line, so records come exact, padded and cut.
    const int campos = 1 + static_cast<int>(azar(6));
    for (int c = 0; c < campos; ++c) texto += (c ? "|" : "") + kCampos[azar(std::size(kCampos))];
    // About one line in fifty gets a 4100-byte field, and about one in ten ends with a bare
    // carriage return.
    if (azar(50) == 0) texto += "|" + std::string(4100, 'z');
    texto += azar(10) == 0 ? "\r" : "\n";
  }
  // partir_registros gives the split records before any table is built. Each record's values, raw
  // quoted fields and leftover raw text must match between the two paths.
  const auto rapida = partir_registros(texto, ViaParticion::rapida);
  const auto referencia = partir_registros(texto, ViaParticion::referencia);
  ASSERT_EQ(rapida.size(), referencia.size());
  for (size_t k = 0; k < rapida.size(); ++k) {
    EXPECT_EQ(rapida[k].valores, referencia[k].valores) << k;
    EXPECT_EQ(rapida[k].crudo_entre_comillas, referencia[k].crudo_entre_comillas) << k;
    EXPECT_EQ(rapida[k].crudo_sobrante, referencia[k].crudo_sobrante) << k;
  }
  // Then the whole reading through each path, with and without the second cleaning, must give the
  // same rows and equal findings.
  for (const bool limpiar : {false, true}) {
    const auto leer = [&](ViaParticion via) {
      return leer_texto_delimitado_por(via, texto, kCuatro, "ICC_Credito_Persona", false, &kDefiniciones, "", limpiar);
    };
    const auto a = leer(ViaParticion::rapida), b = leer(ViaParticion::referencia);
    ASSERT_EQ(a.tabla.num_filas(), b.tabla.num_filas());
    for (size_t f = 0; f < a.tabla.num_filas(); ++f) ASSERT_EQ(_fila(a.tabla, f), _fila(b.tabla, f)) << f;
    EXPECT_EQ(a.inconsistencias, b.inconsistencias);
  }
}

// Files quoted throughout, as export tools write them, and the odd quotes
// such files hold: each read by both paths gives the rows below, and both give
// the same findings.
TEST(LeerTablaTexto, QuotedShapesReadAlikeOnBothPaths) {
  using Filas = std::vector<std::vector<std::string>>;
  static const struct Caso {
    const char* nombre;
    std::string texto;
    Filas filas;
  } casos[] = {
      {"todo entre comillas, encabezado incluido",
       "\"id_credito\"|\"id_persona\"|\"id_tipo_documento\"|\"id_moneda\"\n\"A-1\"|\"7\"|\"1\"|\"2.0\"\n\"B\"|\"8\"|\"\"|\" x \"\n",
       {{"A-1", "7", "1", "2"}, {"B", "8", "", "x"}}},
      {"comilla al final del archivo", "\"a\"|\"1\"|\"2\"|\"3\"", {{"a", "1", "2", "3"}}},
      {"comilla abierta al final del archivo", "\"a\"|\"1\"|\"2\"|\"3", {{"a", "1", "2", "3"}}},
      {"comillas dobladas",
       "\"a\"\"b\"|\"\"\"x\"\"\"|\"\"\"\"|\"y\"\"\"\n\"\"\"\"\"\"|\"p\"\"\"\"q\"|\"\"\"r\"|\"s\"\" \"\n",
       {{"a\"b", "x", "", "y\""}, {"", "p\"\"q", "\"r", "s\""}}},
      {"delimitador y salto de línea entre comillas", "\"a|b\"|\"c\nd\"|\"2\"|\"3\"\n\"e\"|\"f\"|\"g\"|\"h\"\n",
       {{"a|b", "cd", "2", "3"}, {"e", "f", "g", "h"}}},
      {"CRLF, también entre comillas", "\"a\"|\"b\"|\"c\"|\"d\"\r\n\"x\r\ny\"|\"1\"|\"2\"|\"3\"\r\n",
       {{"a", "b", "c", "d"}, {"xy", "1", "2", "3"}}},
      {"comilla sin cerrar a mitad del archivo", "\"a|1|2|3\nb|4|5|6\n", {{"a|1|2|3b|4|5|6", "", "", ""}}},
      {"campos vacíos entre comillas", "\"\"|\"\"|\"\"|\"\"\n\"\"|x||\"\"\n", {{"", "", "", ""}, {"", "x", "", ""}}},
      {"comilla a mitad de un campo sin comillas", "a\"b|c\"\"d|1\"|2\n", {{"a\"b", "c\"\"d", "1\"", "2"}}},
      {"texto tras la comilla de cierre", "\"a\"b|\"c\" |\"d\"\"|\" \"e\"\n", {{"ab", "c", "d\"| \"e\"", ""}}},
  };
  // Notable expectations: a quote left open mid-file takes the rest of the file into one value,
  // with the lines joined, as in "a|1|2|3b|4|5|6". Text after a closing quote stays in the value,
  // and a quote inside an unquoted field is kept as a plain character.
  for (const Caso& caso : casos) {
    // Index 0 holds the fast path's findings and index 1 the reference's.
    std::vector<FilaInconsistencia> hallazgos[2];
    for (const ViaParticion via : {ViaParticion::rapida, ViaParticion::referencia}) {
      // Read with the definitions and the second cleaning, so quoted "2.0" in an int column reads
      // as "2" and blanks inside quotes are trimmed.
      const auto r =
          leer_texto_delimitado_por(via, caso.texto, kCuatro, "ICC_Credito_Persona", false, &kDefiniciones, "", true);
      const bool rapida = via == ViaParticion::rapida;
      ASSERT_EQ(r.tabla.num_filas(), caso.filas.size()) << caso.nombre << " rápida " << rapida;
      for (size_t f = 0; f < caso.filas.size(); ++f)
        EXPECT_EQ(_fila(r.tabla, f), caso.filas[f]) << caso.nombre << " rápida " << rapida << " fila " << f;
      hallazgos[rapida ? 0 : 1] = r.inconsistencias;
    }
    // The rows are checked against the fixed table above, and the findings and split records must
    // be equal between the two paths.
    EXPECT_EQ(hallazgos[0], hallazgos[1]) << caso.nombre;
    EXPECT_EQ(partir_registros(caso.texto, ViaParticion::rapida), partir_registros(caso.texto, ViaParticion::referencia))
        << caso.nombre;
  }
}

TEST(LeerTablaTexto, OddContentNeverStops) {
  static const struct {
    const char* nombre;
    std::string texto;
    size_t filas;
    std::string primera_celda;
  } casos[] = {
      {"byte nulo", std::string("a\0b|1|2|3\n", 10), 1, std::string("a\0b", 3)},
      {"comilla suelta a mitad", "ab\"c|1|2|3\n", 1, "ab\"c"},
      {"texto tras comilla de cierre", "\"ab\"cd|1|2|3\n", 1, "abcd"},
      {"solo comilla", "\"\n", 1, ""},
      {"linea larga", std::string(1'000'000, 'x') + "|1|2|3\n", 1, std::string(1'000'000, 'x')},
  };
  for (const auto& caso : casos) {
    // Definitions are passed so that the quote check runs too. None of these contents may throw,
    // and the odd bytes stay in the first value.
    const auto r = _leer(caso.texto, &kDefiniciones);
    ASSERT_EQ(r.tabla.num_filas(), caso.filas) << caso.nombre;
    // The million-byte field comes back whole.
    EXPECT_EQ(r.tabla.celda(0, 0), caso.primera_celda) << caso.nombre;
  }
}

TEST(LeerTablaTexto, UnterminatedQuoteRunsToTheEndInLinearTime) {
  // The quote opened in the second record is never closed, so the 200,000 lines after it all
  // belong to its first value.
  std::string texto = "1|2|3|4\n\"abierto|x\n";
  const size_t lineas = 200'000;
  for (size_t i = 0; i < lineas; ++i) texto += "\"\"|y|z|w\n";
  const auto r = _leer(texto, &kDefiniciones);
  // Only the first record and the open one exist. Worked size: "abierto|x" is 9 bytes, and each
  // later line adds 7 ("\"\"" read as one quote, then "|y|z|w", without the break), so 9 +
  // 1,400,000 bytes.
  ASSERT_EQ(r.tabla.num_filas(), 2u);
  // Doubled quotes inside the open field read as one each.
  EXPECT_EQ(r.tabla.celda(1, 0).size(), std::string("abierto|x").size() + lineas * std::string("\"|y|z|w").size());
}

TEST(LeerTablaTexto, EmptyFileAndHeaderOnlyFile) {
  static const struct {
    const char* nombre;
    std::string texto;
    bool allow_empty;
    size_t hallazgos;
  } casos[] = {
      {"vacio", "", false, 1},
      {"solo blancos", " \n\r\n\t\xC2\xA0\n", false, 1},
      {"vacio permitido", "", true, 0},
      {"solo encabezado", "id_credito|id_persona|id_tipo_documento|id_moneda\n", false, 0},
  };
  for (const auto& caso : casos) {
    // Empty and blank-only texts give one finding unless empty is allowed. A header alone gives
    // the expected columns, no rows and no finding.
    const auto r = _leer(caso.texto, nullptr, caso.allow_empty);
    EXPECT_EQ(r.tabla.columnas(), kCuatro) << caso.nombre;
    EXPECT_EQ(r.tabla.num_filas(), 0u) << caso.nombre;
    ASSERT_EQ(r.inconsistencias.size(), caso.hallazgos) << caso.nombre;
    if (caso.hallazgos) {
      // The empty-file finding has record and field "archivo", value "vacío" and the expected
      // value "Archivo con registros".
      EXPECT_EQ(r.inconsistencias[0],
                fila_inconsistencia("ICC_Credito_Persona", "archivo", "ESTRUCTURA_ARCHIVO", "archivo", "vacío",
                                    "Archivo con registros", "El archivo no contiene registros."))
          << caso.nombre;
    }
  }
}

TEST(LeerTablaTexto, HeaderFindingsCompareInLowerCase) {
  const std::vector<std::string> esperadas = {"a", "b", "c", "d", "e", "f"};
  // Six expected names against a seven-name header that has other capitals, an extra x and Y, and
  // no f.
  const auto r = leer_texto_delimitado("B|a|c|x|d|e|Y\n1|2|3|4|5|6|7\n", esperadas, "ICC_Persona");
  // The columns keep the file's spelling.
  EXPECT_EQ(r.tabla.columnas(), (std::vector<std::string>{"B", "a", "c", "x", "d", "e", "Y"}));
  ASSERT_EQ(r.inconsistencias.size(), 3u);
  // The findings come in this order: the header as written against the expected names, then the
  // missing names, then the extras as the file spells them ("x, Y"). "B" counts as "b", so only
  // "f" is missing.
  EXPECT_EQ(r.inconsistencias[0],
            fila_inconsistencia("ICC_Persona", "encabezado", "ESTRUCTURA_COLUMNAS", "columnas", "B|a|c|x|d|e|Y",
                                "a|b|c|d|e|f", "El encabezado no coincide exactamente con la estructura del manual."));
  EXPECT_EQ(r.inconsistencias[1],
            fila_inconsistencia("ICC_Persona", "encabezado", "ESTRUCTURA_FALTANTES", "columnas", "f",
                                "Sin columnas faltantes", "Faltan columnas requeridas por el manual."));
  EXPECT_EQ(r.inconsistencias[2],
            fila_inconsistencia("ICC_Persona", "encabezado", "ESTRUCTURA_EXTRAS", "columnas", "x, Y",
                                "Sin columnas extra", "El archivo contiene columnas no definidas en el manual."));
  // Same names in another letter case only: no finding from the reader.
  EXPECT_TRUE(_leer("ID_CREDITO|Id_Persona|id_tipo_documento|ID_MONEDA\n").inconsistencias.empty());
}

TEST(LeerTablaTexto, ReadsFromDiskAndNamesAMissingFile) {
  const auto ruta = std::filesystem::path(testing::TempDir()) /
                    ("zema_lector_" + std::to_string(::getpid()) + ".txt");
  std::ofstream(ruta, std::ios::binary) << "a,b,c,d\n";
  // Comma-delimited with no header: the delimiter is detected and the four expected names are
  // used.
  const auto r = leer_tabla_texto(ruta.string(), kCuatro, "ICC_Credito_Persona");
  EXPECT_EQ(_fila(r.tabla, 0), (std::vector<std::string>{"a", "b", "c", "d"}));
  // Removed before the second read, so that read finds no file.
  std::filesystem::remove(ruta);
  try {
    leer_tabla_texto(ruta.string(), kCuatro, "ICC_Credito_Persona");
    FAIL() << "se esperaba ErrorZema";
  } catch (const ErrorZema& e) {
    // The message must name both the path and the file's name.
    EXPECT_NE(std::string(e.what()).find(ruta.string()), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("ICC_Credito_Persona"), std::string::npos) << e.what();
  }
}

// A line of tens of thousands of delimiters is no record: it would hold a
// value and a raw field for each. Delimiters inside quotes are no fields.
TEST(LeerTablaTexto, RecordsOfTooManyFieldsStopTheReading) {
  for (const ViaParticion via : {ViaParticion::rapida, ViaParticion::referencia}) {
    std::string mensaje;
    try {
      // The third line has 20,000 bars, which make 20,001 fields, over the 16384 allowed. None of
      // the first line's names match, so it is not a header, and the long line is record 3.
      leer_texto_delimitado_por(via, "a|b|c|d\n1|2|3|4\n" + std::string(20'000, '|') + "\n", kCuatro, "ICC_Credito",
                                false, nullptr, "ICC_Credito.txt");
    } catch (const ErrorZema& e) {
      mensaje = e.what();
    }
    EXPECT_EQ(mensaje, "El archivo ICC_Credito (ICC_Credito.txt) tiene un registro (el 3) de 20001 campos; un registro "
                       "admite como máximo 16384 campos. Revise el delimitador del archivo.");
    // The same bars inside quotes make one 20,000-byte value, and the reading goes on.
    const auto r = leer_texto_delimitado_por(via, "1|\"" + std::string(20'000, '|') + "\"|3|4\n", kCuatro,
                                             "ICC_Credito", false, nullptr, "");
    ASSERT_EQ(r.tabla.num_filas(), 1u);
    EXPECT_EQ(r.tabla.celda(0, 1).size(), 20'000u);
  }
}

TEST(LeerTablaTexto, PathsThatAreNotRegularFilesAreRefusedAtOnce) {
  // The process id keeps runs apart, so two runs do not share the folder.
  const auto base = std::filesystem::path(testing::TempDir()) / ("zema_no_regular_" + std::to_string(::getpid()));
  std::filesystem::create_directories(base);
  // A folder named like a report file, to show that a supported extension does not make a folder
  // readable.
  const auto carpeta = base / "ICC_Credito.txt";
  std::filesystem::create_directory(carpeta);
  struct Caso {
    std::string ruta;
    const char* motivo;
  };
  std::vector<Caso> casos = {
      {(base / "falta.txt").string(), "el archivo no existe"},
      {carpeta.string(), "la ruta es una carpeta, no un archivo"},
  };
#ifndef ZEMA_WINDOWS
  const auto fifo = base / "fifo.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a named pipe would wait for a writer forever.
  casos.push_back({fifo.string(), "la ruta es una tubería con nombre (FIFO), no un archivo"});
  // A device would be read without end.
  casos.push_back({"/dev/zero", "la ruta es un dispositivo, no un archivo"});
#endif
  // Each path must throw before any reading, with the path and the reason in one message.
  for (const auto& caso : casos) {
    try {
      leer_tabla_texto(caso.ruta, kCuatro, "ICC_Credito");
      ADD_FAILURE() << "se esperaba ErrorZema: " << caso.ruta;
    } catch (const ErrorZema& e) {
      EXPECT_EQ(std::string(e.what()), "No se pudo leer el archivo ICC_Credito (" + caso.ruta + "): " + caso.motivo + ".");
    }
  }
  // Removes the folder named like a file and, where it was made, the FIFO.
  std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace zema
