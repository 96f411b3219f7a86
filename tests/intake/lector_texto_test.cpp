#include "intake/lector_texto.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "intake/error.h"

namespace zema {
namespace {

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
  for (size_t c = 0; c < t.num_columnas(); ++c) r.emplace_back(t.celda(f, c));
  return r;
}

std::vector<std::string> _reglas(const std::vector<FilaInconsistencia>& h) {
  std::vector<std::string> r;
  for (const auto& f : h) r.push_back(f.registro + " " + f.regla);
  return r;
}

ResultadoCarga _leer(const std::string& texto, const EspecificacionesArchivo* defs = nullptr,
                     bool allow_empty = false) {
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
  for (const auto& caso : casos)
    EXPECT_EQ(parece_encabezado(caso.valores, caso.esperados_ocho ? ocho : kCuatro), caso.esperado)
        << caso.nombre;
}

TEST(LeerTablaTexto, HeaderDataAndCleaning) {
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
    const auto r = _leer("1|2|3|4" + caso.salto + "5|6|7|8" + caso.salto + caso.salto);
    ASSERT_EQ(r.tabla.num_filas(), 2u) << caso.nombre;
    EXPECT_EQ(r.tabla.celda(1, 0), "5") << caso.nombre;
    EXPECT_TRUE(r.inconsistencias.empty()) << caso.nombre;
  }
}

TEST(LeerTablaTexto, ByteOrderMarkAndInvalidBytesAreDropped) {
  const auto r = _leer("\xEF\xBB\xBFid_credito|id_persona|id_tipo_documento|id_moneda\n"
                       "Jos\xE9|\xFF\xC3\xA9|\xE2\x80" "7|\xED\xA0\x80x\n");
  ASSERT_EQ(r.tabla.columnas(), kCuatro);
  ASSERT_EQ(r.tabla.num_filas(), 1u);
  EXPECT_EQ(_fila(r.tabla, 0), (std::vector<std::string>{"Jos", "\xC3\xA9", "7", "x"}));
}

TEST(LeerTablaTexto, QuoteCheckOfVarcharFields) {
  const auto r = _leer("id_credito|id_persona|id_tipo_documento|id_moneda\n"
                       "\"\"|1|2|3\n"
                       "|1|2|3\n"
                       "ABC|1|2|3\n"
                       " \"D\" |1|2|3\n"
                       "\"E|1|2|3\n",
                       &kDefiniciones);
  std::vector<std::string> vistos;
  for (const auto& f : r.inconsistencias) vistos.push_back(f.registro + " " + f.regla + " " + f.campo + " [" + f.valor + "]");
  EXPECT_EQ(vistos, (std::vector<std::string>{
                        "3 ESTRUCTURA_VARCHAR_COMILLAS id_credito []",
                        "4 ESTRUCTURA_VARCHAR_COMILLAS id_credito [ABC]",
                        "6 ESTRUCTURA_CANTIDAD_CAMPOS registro [1]",
                        "6 ESTRUCTURA_VARCHAR_COMILLAS id_credito [E|1|2|3]",
                    }));
  ASSERT_FALSE(r.inconsistencias.empty());
  EXPECT_EQ(r.inconsistencias[0].valor_esperado, "Valor varchar entre comillas dobles");
  EXPECT_EQ(r.inconsistencias[0].detalle, "Campo varchar en TXT/CSV debe venir entre comillas dobles.");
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
  EXPECT_EQ(_fila(r.tabla, 0), (std::vector<std::string>{"ab", "1", "2", "3"}));
  EXPECT_EQ(_fila(r.tabla, 1), (std::vector<std::string>{"x", "q\"rs", "2", "3"}));
  EXPECT_EQ(_fila(r.tabla, 2), (std::vector<std::string>{"y", "t\"u", "2", "3"}));
  EXPECT_EQ(_fila(r.tabla, 3), (std::vector<std::string>{"z", "v", "2", "3"}));
  std::vector<std::string> vistos;
  for (const auto& f : r.inconsistencias) vistos.push_back(f.registro + " " + f.regla + " [" + f.valor + "]");
  EXPECT_EQ(vistos, (std::vector<std::string>{
                        "1 ESTRUCTURA_VARCHAR_COMILLAS [ab]",
                        "2 ESTRUCTURA_VARCHAR_COMILLAS [x]",
                        "3 ESTRUCTURA_VARCHAR_COMILLAS [y]",
                        "4 ESTRUCTURA_VARCHAR_COMILLAS [z]",
                    }));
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
    const auto r = _leer(caso.texto, &kDefiniciones);
    ASSERT_EQ(r.tabla.num_filas(), caso.filas) << caso.nombre;
    EXPECT_EQ(r.tabla.celda(0, 0), caso.primera_celda) << caso.nombre;
  }
}

TEST(LeerTablaTexto, UnterminatedQuoteRunsToTheEndInLinearTime) {
  std::string texto = "1|2|3|4\n\"abierto|x\n";
  const size_t lineas = 200'000;
  for (size_t i = 0; i < lineas; ++i) texto += "\"\"|y|z|w\n";
  const auto r = _leer(texto, &kDefiniciones);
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
    const auto r = _leer(caso.texto, nullptr, caso.allow_empty);
    EXPECT_EQ(r.tabla.columnas(), kCuatro) << caso.nombre;
    EXPECT_EQ(r.tabla.num_filas(), 0u) << caso.nombre;
    ASSERT_EQ(r.inconsistencias.size(), caso.hallazgos) << caso.nombre;
    if (caso.hallazgos) {
      EXPECT_EQ(r.inconsistencias[0],
                fila_inconsistencia("ICC_Credito_Persona", "archivo", "ESTRUCTURA_ARCHIVO", "archivo", "vacío",
                                    "Archivo con registros", "El archivo no contiene registros."))
          << caso.nombre;
    }
  }
}

TEST(LeerTablaTexto, HeaderFindingsCompareInLowerCase) {
  const std::vector<std::string> esperadas = {"a", "b", "c", "d", "e", "f"};
  const auto r = leer_texto_delimitado("B|a|c|x|d|e|Y\n1|2|3|4|5|6|7\n", esperadas, "ICC_Persona");
  EXPECT_EQ(r.tabla.columnas(), (std::vector<std::string>{"B", "a", "c", "x", "d", "e", "Y"}));
  ASSERT_EQ(r.inconsistencias.size(), 3u);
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
  const auto r = leer_tabla_texto(ruta.string(), kCuatro, "ICC_Credito_Persona");
  EXPECT_EQ(_fila(r.tabla, 0), (std::vector<std::string>{"a", "b", "c", "d"}));
  std::filesystem::remove(ruta);
  try {
    leer_tabla_texto(ruta.string(), kCuatro, "ICC_Credito_Persona");
    FAIL() << "se esperaba ErrorZema";
  } catch (const ErrorZema& e) {
    EXPECT_NE(std::string(e.what()).find(ruta.string()), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("ICC_Credito_Persona"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace zema
