/*
 * Checks that leer_hoja_xlsx turns the first worksheet of an xlsx package into a Tabla of text
 * cells, both for fixture files and for packages assembled here. The helpers build each part as an
 * XML string (_relaciones, _libro, _hoja, _paquete), _escribir_zip stores the parts in a zip with
 * libzip, and _rejilla copies the result into a grid of strings so whole tables compare at once.
 * The fixture gives every test its own temporary directory. The rejection cases shape or damage a
 * file, sometimes lower the memory budget through VARIABLE_MEMORIA_DISPONIBLE, and check that the
 * error names the file, gives the reason and ends with a period.
 */
#include "intake/lector_xlsx.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "nucleo/error.h"
#include "plataforma/memoria.h"

namespace zema {
namespace {

namespace fs = std::filesystem;
using Rejilla = std::vector<std::vector<std::string>>;
using Partes = std::vector<std::pair<std::string, std::string>>;

const std::string MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const std::string PKG = "http://schemas.openxmlformats.org/package/2006/relationships";

// Copies each cell into an owned string in a num_filas by num_columnas grid, so a whole Tabla
// compares with EXPECT_EQ and prints in full on failure; an empty table gives an empty grid.
Rejilla _rejilla(const Tabla& t) {
  Rejilla r(t.num_filas(), std::vector<std::string>(t.num_columnas()));
  for (size_t f = 0; f < t.num_filas(); ++f)
    for (size_t c = 0; c < t.num_columnas(); ++c) r[f][c] = std::string(t.celda(f, c));
  return r;
}

// Each entry must hold three strings: Id, type and Target. The type is appended to REL, so
// {"rId1", "worksheet", "worksheets/sheet1.xml"} yields Type REL + "/worksheet".
std::string _relaciones(const std::vector<std::vector<std::string>>& rels) {
  std::string x = "<Relationships xmlns=\"" + PKG + "\">";
  for (const auto& r : rels)
    x += "<Relationship Id=\"" + r[0] + "\" Type=\"" + REL + "/" + r[1] + "\" Target=\"" + r[2] + "\"/>";
  return x + "</Relationships>";
}

// Splits ids on commas and writes one sheet per id in that order, named H1, H2 and so on, with
// sheetId 1, 2 and so on; for "rId9,rId1" the first sheet points to rId9. An empty ids gives an
// empty sheets list. propiedades goes before sheets, which is where the 1904 case puts its
// workbookPr.
std::string _libro(const std::string& ids, const std::string& propiedades = "") {
  std::string x = "<workbook xmlns=\"" + MAIN + "\" xmlns:r=\"" + REL + "\">" + propiedades + "<sheets>";
  int n = 0;
  size_t i = 0;
  while (i < ids.size()) {
    size_t fin = ids.find(',', i);
    if (fin == std::string::npos) fin = ids.size();
    ++n;
    x += "<sheet name=\"H" + std::to_string(n) + "\" sheetId=\"" + std::to_string(n) + "\" r:id=\"" +
         ids.substr(i, fin - i) + "\"/>";
    // At the last id, fin equals the size, so i passes the end and the loop stops.
    i = fin + 1;
  }
  return x + "</sheets></workbook>";
}

// Wraps the given row elements in a worksheet in the MAIN namespace; an empty string gives a sheet
// with no rows.
std::string _hoja(const std::string& filas) { return "<worksheet xmlns=\"" + MAIN + "\"><sheetData>" + filas + "</sheetData></worksheet>"; }

// A minimal package in the usual layout: one worksheet, optional shared strings and styles.
Partes _paquete(const std::string& filas, const std::string& cadenas = "", const std::string& estilos = "",
                const std::string& propiedades = "") {
  // The worksheet is always the fourth part, index 3, which the rejection cases remove or replace
  // by position. The workbook relationships always name sharedStrings.xml and styles.xml, even
  // when those parts are not added below.
  Partes p = {
      {"_rels/.rels", _relaciones({{"rId1", "officeDocument", "xl/workbook.xml"}})},
      {"xl/workbook.xml", _libro("rId1", propiedades)},
      {"xl/_rels/workbook.xml.rels", _relaciones({{"rId1", "worksheet", "worksheets/sheet1.xml"},
                                                  {"rId2", "sharedStrings", "sharedStrings.xml"},
                                                  {"rId3", "styles", "styles.xml"}})},
      {"xl/worksheets/sheet1.xml", _hoja(filas)},
  };
  // Shared strings and styles are added only when given, so most packages carry relationships to
  // parts that are absent.
  if (!cadenas.empty()) p.push_back({"xl/sharedStrings.xml", "<sst xmlns=\"" + MAIN + "\">" + cadenas + "</sst>"});
  if (!estilos.empty()) p.push_back({"xl/styles.xml", "<styleSheet xmlns=\"" + MAIN + "\">" + estilos + "</styleSheet>"});
  return p;
}

// ZIP_TRUNCATE replaces any earlier file at ruta, which lets one path serve many cases. libzip
// reads each buffer source only when zip_close writes the archive, so the strings in partes must
// outlive that call. sin_comprimir stores entries uncompressed, so their text appears verbatim in
// the file bytes for the tests that patch them.
void _escribir_zip(const std::string& ruta, const Partes& partes, bool sin_comprimir = false) {
  int error = 0;
  zip_t* z = zip_open(ruta.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  // A failed ASSERT in this void helper returns only from the helper; it marks the test failed
  // while the caller goes on.
  ASSERT_NE(z, nullptr);
  for (const auto& [nombre, contenido] : partes) {
    zip_source_t* s = zip_source_buffer(z, contenido.data(), contenido.size(), 0);
    const zip_int64_t i = zip_file_add(z, nombre.c_str(), s, ZIP_FL_OVERWRITE);
    ASSERT_GE(i, 0);
    if (sin_comprimir) zip_set_file_compression(z, static_cast<zip_uint64_t>(i), ZIP_CM_STORE, 0);
  }
  ASSERT_EQ(zip_close(z), 0);
}

// Reads the whole file as raw bytes, so a case can damage an archive in place.
std::string _leer_bytes(const std::string& ruta) {
  std::ifstream f(ruta, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Replaces the file with exactly these bytes; binary mode avoids newline translation, and an empty
// string leaves an empty file.
void _escribir_bytes(const std::string& ruta, const std::string& bytes) {
  std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
  f << bytes;
}

class LectorXlsx : public ::testing::Test {
protected:
  // Each test works in a directory named after the process id and the test name, so parallel runs
  // and different tests do not share files; remove_all first clears any leftover from an earlier
  // run.
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) /
           ("lector_xlsx_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  // Removes the directory with everything the cases created in it, including the folder and FIFO
  // of the rejection cases.
  void TearDown() override { fs::remove_all(dir_); }
  // Path of a file inside this test's own directory.
  std::string ruta(const std::string& nombre) const { return (dir_ / nombre).string(); }

  fs::path dir_;
};

// The same sheet as written by libxlsxwriter with shared strings and, in its
// constant-memory mode, with inline strings: rich text, dates and times with
// their formats, formulas with cached values, formatted blanks, a second sheet.
TEST_F(LectorXlsx, ReadsCellsWrittenByAnIndependentWriter) {
  // The same fixture written in two ways; both must give the same grid.
  static const struct {
    const char* nombre;
    const char* archivo;
  } casos[] = {{"cadenas compartidas", "xlsxwriter_compartidas.xlsx"},
               {"cadenas en linea", "xlsxwriter_en_linea.xlsx"}};

  // The grid as the reader renders it: dates and date-times as yyyy-mm-dd hh:mm:ss, a pure time as
  // hh:mm:ss, booleans as True and False, a large whole number with all its digits, and empty
  // strings for empty cells.
  const Rejilla esperado = {
      {"00123", "Peña José", "12", "1234.5", "-0.001", "100000000000000000000", ""},
      {"2024-01-31 00:00:00", "2023-12-05 14:30:15", "2023-12-05 06:00:00", "06:00:00", "5", "True", "False"},
      {"24", "hola", "", "", "fin", "", ""},
  };
  for (const auto& caso : casos) {
    // ZEMA_DIR_DATOS_PRUEBA is the test data directory given to the build.
    const std::string archivo = std::string(ZEMA_DIR_DATOS_PRUEBA) + "/xlsx/" + caso.archivo;
    const Tabla t = leer_hoja_xlsx(archivo);
    EXPECT_EQ(_rejilla(t), esperado) << caso.nombre;
    // The column names come back as seven empty strings: the first row stays in the grid as data
    // and is not used as a header.
    EXPECT_EQ(t.columnas(), std::vector<std::string>(7)) << caso.nombre;
  }
}

// Parts written by hand cover what the writer above never produces.
TEST_F(LectorXlsx, ReadsEveryKindOfCellAndPackageLayout) {
  // A cell's style index s picks an entry of cellXfs by position, and that entry's numFmtId picks
  // a built-in format (0, 14, 21, 22) or one of the custom formats 164 to 170. The expected row
  // below shows which count as dates: 164, 167 and 169 do. 165 (a quoted literal), 166 (colour
  // sections), 168 (an escaped d) and 170 (a locale tag) leave the number as it is. The
  // cellStyleXfs entry with format 14 is not applied to cells.
  const std::string estilos =
      "<numFmts count=\"7\">"
      "<numFmt numFmtId=\"164\" formatCode=\"yyyy\\-mm\\-dd\\ hh:mm\"/>"
      "<numFmt numFmtId=\"165\" formatCode=\"&quot;Día &quot;0\"/>"
      "<numFmt numFmtId=\"166\" formatCode=\"[Red]0.00;[Blue]\\-0.00\"/>"
      "<numFmt numFmtId=\"167\" formatCode=\"[h]:mm:ss\"/>"
      "<numFmt numFmtId=\"168\" formatCode=\"0.0\\d_s* \"/>"
      "<numFmt numFmtId=\"169\" formatCode=\"mmm\"/>"
      "<numFmt numFmtId=\"170\" formatCode=\"[$-409]#,##0.00\"/>"
      "</numFmts>"
      "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs>"
      "<cellXfs count=\"11\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"165\"/>"
      "<xf numFmtId=\"166\"/><xf numFmtId=\"167\"/><xf numFmtId=\"168\"/><xf numFmtId=\"21\"/>"
      "<xf numFmtId=\"22\"/><xf numFmtId=\"169\"/><xf numFmtId=\"170\"/></cellXfs>";
  // Builds a numeric cell with a style index. Under the 1900 system, serial 45322 reads
  // 2024-01-31, and 59 and 61 read 1900-02-28 and 1900-03-01, because serial 60 stands for the
  // nonexistent 1900-02-29. 45322.999999999, less than a second short of the next day, rounds to
  // 2024-02-01. -1, and style 99 outside cellXfs, stay numbers. Under date1904 the same 45322
  // lands 1462 days later, on 2028-02-01.
  auto fecha = [](const char* ref, int estilo, const char* v) {
    return std::string("<c r=\"") + ref + "\" s=\"" + std::to_string(estilo) + "\"><v>" + v + "</v></c>";
  };

  // Each case is a full set of parts and the grid expected from its first worksheet. In shared
  // strings, rich-text runs join, phonetic runs are dropped, and _xHHHH_ escapes decode, with
  // _x005F_ standing for a literal underscore, so _x005F_x0041_ stays _x0041_. A str formula with
  // no cached value reads empty. Numbers print in their shortest form: 12.0 as 12, -0 as 0, 1E+020
  // in full, and 123456789012345678, beyond double precision, as 123456789012345680.
  const struct {
    const char* nombre;
    Partes partes;
    Rejilla esperado;
  } casos[] = {
      {"cadenas compartidas con texto enriquecido, fonética y escapes",
       _paquete("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                "<c r=\"C1\" t=\"s\"><v>2</v></c><c r=\"D1\" t=\"s\"><v>0</v></c></row>",
                "<si><t>00123</t></si>"
                "<si><r><rPr><b/></rPr><t xml:space=\"preserve\">Peña </t></r><r><t>José</t></r>"
                "<rPh sb=\"0\" eb=\"1\"><t>ペ</t></rPh><phoneticPr fontId=\"1\"/></si>"
                "<si><t>a_x000A_b_x005F_x0041_</t></si>"),
       {{"00123", "Peña José", "a\nb_x0041_", "00123"}}},
      {"en línea, error, booleanos y fórmulas",
       _paquete("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><r><t>ab</t></r><r><t>c</t></r><rPh><t>x</t></rPh></is></c>"
                "<c r=\"B1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c><c r=\"C1\" t=\"e\"><v>#N/A</v></c>"
                "<c r=\"D1\" t=\"b\"><v>1</v></c><c r=\"E1\" t=\"b\"><v>0</v></c>"
                "<c r=\"F1\" t=\"str\"><f>A1</f></c><c r=\"G1\"><f>1+1</f><v>2</v></c>"
                "<c r=\"H1\" t=\"str\"><f>A1</f><v>abc</v></c></row>"),
       {{"abc", "#DIV/0!", "#N/A", "True", "False", "", "2", "abc"}}},
      {"números enteros y decimales",
       _paquete("<row r=\"1\"><c r=\"A1\"><v>12.0</v></c><c r=\"B1\" t=\"n\"><v>1234.5</v></c><c r=\"C1\"><v>-0</v></c>"
                "<c r=\"D1\"><v>1E+020</v></c><c r=\"E1\"><v>123456789012345678</v></c>"
                "<c r=\"F1\"><v>0.30000000000000004</v></c><c r=\"G1\"><v>1e-7</v></c><c r=\"H1\"><v>-3</v></c></row>"),
       {{"12", "1234.5", "0", "100000000000000000000", "123456789012345680", "0.30000000000000004", "1e-07", "-3"}}},
      {"filas y celdas sin referencia",
       _paquete("<row><c><v>1</v></c><c><v>2</v></c></row><row><c r=\"C2\"><v>3</v></c><c><v>4</v></c></row>"
                "<row r=\"4\"><c><v>5</v></c></row>"),
       {{"1", "2", "", ""}, {"", "", "3", "4"}, {"5", "", "", ""}}},
      {"filas repetidas o desordenadas se juntan",
       _paquete("<row r=\"2\"><c r=\"A2\"><v>2</v></c></row><row r=\"1\"><c r=\"B1\"><v>1</v></c></row>"
                "<row r=\"2\"><c r=\"C2\"><v>3</v></c><c r=\"A2\"><v>4</v></c></row>"
                "<row r=\"9\"><c r=\"A9\"><v>9</v></c></row><row r=\"5\"><c r=\"B5\"><v>5</v></c></row>"),
       {{"", "1", ""}, {"4", "", "3"}, {"", "5", ""}, {"9", "", ""}}},
      {"filas sin valores no son registros",
       _paquete("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t></t></is>"
                "</c></row><row r=\"1048576\"><c r=\"B1048576\"><v>2</v></c></row>"),
       {{"1", ""}, {"", "2"}}},
      {"celdas vacías no extienden la rejilla",
       _paquete("<row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>x</t></is></c><c r=\"D2\" s=\"0\"/>"
                "<c r=\"E2\" t=\"inlineStr\"><is><t></t></is></c></row><row r=\"4\"><c r=\"A4\"><v></v></c></row>"
                "<row r=\"5\"><c r=\"C5\" t=\"str\"><f>\"\"</f><v></v></c></row><row r=\"6\"/>"),
       {{"", "x"}}},
      {"sin celdas", _paquete(""), {}},
      {"fechas por formato integrado y propio",
       _paquete("<row r=\"1\">" + fecha("A1", 1, "45322") + fecha("B1", 2, "45322.5") + fecha("C1", 3, "5") +
                    fecha("D1", 4, "2.5") + fecha("E1", 5, "0.5") + fecha("F1", 5, "1.5") + fecha("G1", 6, "7") +
                    fecha("H1", 7, "0.75") + fecha("I1", 8, "45322.999999999") + fecha("J1", 1, "59") +
                    fecha("K1", 1, "61") + fecha("L1", 1, "-1") + fecha("M1", 99, "3") + fecha("N1", 9, "45322") +
                    fecha("O1", 10, "1.25") + "</row>",
                "", estilos),
       {{"2024-01-31 00:00:00", "2024-01-31 12:00:00", "5", "2.5", "12:00:00", "1900-01-01 12:00:00", "7",
         "18:00:00", "2024-02-01 00:00:00", "1900-02-28 00:00:00", "1900-03-01 00:00:00", "-1", "3",
         "2024-01-31 00:00:00", "1.25"}}},
      {"sistema de fechas 1904",
       _paquete("<row r=\"1\">" + fecha("A1", 1, "0") + fecha("B1", 1, "45322") + "</row>", "", estilos,
                "<workbookPr date1904=\"1\"/>"),
       {{"1904-01-01 00:00:00", "2028-02-01 00:00:00"}}},
      {"elementos con prefijo de espacio de nombres",
       {{"xl/workbook.xml", "<x:workbook xmlns:x=\"" + MAIN + "\" xmlns:r=\"" + REL +
                                "\"><x:sheets><x:sheet name=\"A\" sheetId=\"1\" r:id=\"rId1\"/></x:sheets></x:workbook>"},
        {"xl/_rels/workbook.xml.rels", _relaciones({{"rId1", "worksheet", "worksheets/sheet1.xml"}})},
        {"xl/worksheets/sheet1.xml", "<x:worksheet xmlns:x=\"" + MAIN +
                                         "\"><x:sheetData><x:row r=\"1\"><x:c r=\"B1\" t=\"inlineStr\"><x:is><x:t>p</x:t>"
                                         "</x:is></x:c></x:row></x:sheetData></x:worksheet>"}},
       {{"", "p"}}},
      {"primera hoja en orden del libro, destino absoluto",
       {{"xl/workbook.xml", _libro("rId9,rId1")},
        {"xl/_rels/workbook.xml.rels", _relaciones({{"rId1", "worksheet", "worksheets/sheet1.xml"},
                                                    {"rId9", "worksheet", "/xl/worksheets/zeta.xml"}})},
        {"xl/worksheets/sheet1.xml", _hoja("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>")},
        {"xl/worksheets/zeta.xml", _hoja("<row r=\"1\"><c r=\"A1\"><v>9</v></c></row>")}},
       {{"9"}}},
      {"hoja de gráfico omitida, rutas no habituales",
       {{"_rels/.rels", _relaciones({{"rId1", "officeDocument", "/libro/principal.xml"}})},
        {"libro/principal.xml", _libro("rId1,rId2")},
        {"libro/_rels/principal.xml.rels", _relaciones({{"rId1", "chartsheet", "graficos/g1.xml"},
                                                        {"rId2", "worksheet", "./tmp/../hojas/h%201.xml"},
                                                        {"rId3", "sharedStrings", "../textos/sst.xml"}})},
        {"libro/hojas/h 1.xml", _hoja("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>")},
        {"textos/sst.xml", "<sst xmlns=\"" + MAIN + "\"><si><t>desde otra ruta</t></si></sst>"}},
       {{"desde otra ruta"}}},
  };
  // Cells without r follow the previous cell or row. Repeated rows merge, with the later cell
  // winning, so A2 ends as 4. Rows are sorted, rows with no value vanish, and the last sheet row,
  // 1048576, is still accepted. Empty, styled or empty-formula cells do not widen the grid. For
  // layout, the first sheet in workbook order is read even when its relationship comes later. A
  // chartsheet is skipped, and targets resolve whether absolute, relative with . and .., or
  // percent-escaped, so h%201.xml finds h 1.xml.
  for (const auto& caso : casos) {
    const std::string archivo = ruta("caso.xlsx");
    // Every case rewrites the same path. In the prefixed case the workbook has no _rels/.rels part
    // and its elements use an x: prefix bound to MAIN, and it is still read.
    _escribir_zip(archivo, caso.partes);
    try {
      // Catching ErrorZema reports a throwing case under its name and lets the remaining cases
      // run.
      const Tabla t = leer_hoja_xlsx(archivo);
      EXPECT_EQ(_rejilla(t), caso.esperado) << caso.nombre;
    } catch (const ErrorZema& e) {
      ADD_FAILURE() << caso.nombre << ": " << e.what();
    }
  }
}

// Workbooks saved by a spreadsheet program, one of them converted from CSV. Leading zeros and
// commas inside text come back as the cells hold them.
TEST_F(LectorXlsx, ReadsWorkbooksSavedBySpreadsheetProgram) {
  static const struct {
    const char* archivo;
    Rejilla esperado;
  } casos[] = {
      {"calc_tipos.xlsx",
       {{"id_credito", "monto", "fecha", "activo", "total"},
        {"000123", "1234.5", "2024-01-31 00:00:00", "1", "2469"},
        {"Peña, José", "12", "2023-12-05 14:30:00", "0", "Peña, José!"},
        {"", "-0.125", "", "", "fin"}}},
      {"calc_desde_csv.xlsx", {{"codigo", "valor", "nota"}, {"7", "3.75", ""}, {"8", "100000000000000000000", "dos, tres"}}},
  };
  for (const auto& caso : casos) {
    const std::string archivo = std::string(ZEMA_DIR_DATOS_PRUEBA) + "/xlsx/" + caso.archivo;
    EXPECT_EQ(_rejilla(leer_hoja_xlsx(archivo)), caso.esperado) << caso.archivo;
  }
}

// One shared string of 8 MB used by a hundred cells is held once: the cells
// point into it, whatever the budget of the reading.
TEST_F(LectorXlsx, ASharedStringUsedByManyCellsIsHeldOnce) {
  // 8 << 20 is 8 MiB of the digit 9. The fifty rows below reference shared string 0 twice each: a
  // hundred cells, which would take 800 MiB if each held its own copy.
  const std::string grande(8 << 20, '9');
  std::string filas;
  for (int f = 1; f <= 50; ++f)
    filas += "<row r=\"" + std::to_string(f) + "\"><c r=\"A" + std::to_string(f) + "\" t=\"s\"><v>0</v></c><c r=\"B" +
             std::to_string(f) + "\" t=\"s\"><v>0</v></c></row>";
  // The budget set next, 40 MB, leaves room for one copy of the string but not for a hundred.
  _escribir_zip(ruta("grande.xlsx"), _paquete(filas, "<si><t>" + grande + "</t></si>"));
  ::setenv(VARIABLE_MEMORIA_DISPONIBLE, "40", 1);
  const Tabla t = leer_hoja_xlsx(ruta("grande.xlsx"));
  ::unsetenv(VARIABLE_MEMORIA_DISPONIBLE);
  ASSERT_EQ(t.num_filas(), 50u);
  ASSERT_EQ(t.num_columnas(), 2u);
  for (size_t f = 0; f < 50; ++f)
    for (size_t c = 0; c < 2; ++c) {
      ASSERT_EQ(t.celda(f, c).size(), grande.size());
      // Every cell's data pointer equals that of cell (0, 0), so all hundred cells read the one
      // buffer.
      EXPECT_EQ(t.celda(f, c).data(), t.celda(0, 0).data());
    }
  // The last cell is compared in full, so the shared text also reads back whole.
  EXPECT_EQ(t.celda(49, 1), grande);
}

TEST_F(LectorXlsx, RejectsUnusableFilesWithAMessageNamingThem) {
  // The XML comment <!--MARCA--> gives the sheet a known marker to find in the raw bytes once it
  // is stored uncompressed.
  const Partes valido = _paquete("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><!--MARCA-->");
  // Returns a preparer that writes a standard package whose sheet holds the given rows.
  auto con_hoja = [](const std::string& filas) {
    return [filas](const std::string& r) { _escribir_zip(r, _paquete(filas)); };
  };
  // Three levels of nested entities, each repeating the level below eight times; the expected
  // message shows the part is refused for declaring a DOCTYPE rather than expanded.
  const std::string risas =
      "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY a \"jajajajaja\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]><sst xmlns=\"" +
      MAIN + "\"><si><t>&c;</t></si></sst>";

  // preparar creates or damages the file at the given path; motivo is a fragment the error message
  // must contain.
  const struct {
    const char* nombre;
    std::function<void(const std::string&)> preparar;
    const char* motivo;
  } casos[] = {
      {"no existe", [](const std::string&) {}, "el archivo no existe"},
      {"carpeta", [](const std::string& r) { fs::create_directory(r); }, "la ruta es una carpeta"},
#ifndef ZEMA_WINDOWS
      {"tubería con nombre", [](const std::string& r) { ::mkfifo(r.c_str(), 0600); }, "tubería con nombre (FIFO)"},
#endif
      {"texto plano", [](const std::string& r) { _escribir_bytes(r, "id|monto\n1|2\n"); }, "no tiene formato zip"},
      {"archivo vacío", [](const std::string& r) { _escribir_bytes(r, ""); }, "no tiene formato zip"},
      {"documento OLE", [](const std::string& r) { _escribir_bytes(r, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(504, '\0')); },
       "protegido con contraseña"},
      {"zip truncado",
       [&](const std::string& r) {
         // Halving the archive cuts off the central directory, which a zip keeps at its end, so
         // the file no longer reads as a zip.
         _escribir_zip(r, valido);
         const std::string b = _leer_bytes(r);
         _escribir_bytes(r, b.substr(0, b.size() / 2));
       },
       "no tiene formato zip"},
      {"suma de comprobación",
       [&](const std::string& r) {
         // The entry is stored uncompressed, so the marker lies in the file as plain text;
         // changing one of its bytes leaves the entry's recorded CRC-32 wrong.
         _escribir_zip(r, valido, true);
         std::string b = _leer_bytes(r);
         b[b.find("MARCA")] = 'N';
         _escribir_bytes(r, b);
       },
       "suma de comprobación"},
      {"tamaño declarado absurdo",
       [&](const std::string& r) {
         // Uncompressed storage keeps every header at a fixed offset from its signature, so the
         // size fields can be overwritten in place.
         _escribir_zip(r, valido, true);
         std::string b = _leer_bytes(r);
         // Declared uncompressed size of every entry, in the local and central headers.
         for (size_t p = b.find("PK\x03\x04"); p != std::string::npos; p = b.find("PK\x03\x04", p + 1))
           b.replace(p + 22, 4, "\xF0\xFF\xFF\x7F");
         // Searching again from just past each hit patches every entry's header, not only the
         // first.
         for (size_t p = b.find("PK\x01\x02"); p != std::string::npos; p = b.find("PK\x01\x02", p + 1))
           b.replace(p + 24, 4, "\xF0\xFF\xFF\x7F");
         _escribir_bytes(r, b);
       },
       "dañado"},
      {"sin libro", [](const std::string& r) { _escribir_zip(r, {{"hola.txt", "hola"}}); }, "no contiene el libro de trabajo (xl/workbook.xml)"},
      {"libro sin hojas",
       [](const std::string& r) { _escribir_zip(r, {{"xl/workbook.xml", _libro("")}}); }, "el libro no tiene hojas"},
      {"falta la hoja",
       [&](const std::string& r) {
         // Index 3 is the worksheet part, so the workbook and its relationship still name a sheet
         // whose part is gone.
         Partes p = valido;
         p.erase(p.begin() + 3);
         _escribir_zip(r, p);
       },
       "falta la parte de la primera hoja (xl/worksheets/sheet1.xml)"},
      {"XML mal formado", con_hoja("<row r=\"1\"><c r=\"A1\"><v>1</v></row>"), "la parte xl/worksheets/sheet1.xml no es XML válido"},
      {"entidades anidadas",
       [&](const std::string& r) {
         // The sheet never refers to a shared string, yet this part is still parsed and refused
         // for its DOCTYPE.
         Partes p = valido;
         p.push_back({"xl/sharedStrings.xml", risas});
         _escribir_zip(r, p);
       },
       "la parte xl/sharedStrings.xml declara un DOCTYPE"},
      {"columna más allá de XFD", con_hoja("<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"), "más allá de XFD"},
      {"fila más allá del límite", con_hoja("<row r=\"1048577\"><c><v>1</v></c></row>"), "fuera de la hoja"},
      {"referencia sin letras", con_hoja("<row r=\"1\"><c r=\"12\"><v>1</v></c></row>"), "la referencia de celda 12 no es válida"},
      {"rejilla demasiado grande",
       [](const std::string& r) {
         // A stray cell in column XFD below 6199 rows: more than 100 million cells.
         std::string filas;
         // Rows 1 to 6199 each hold one value in column A. Row 6200 reaches XFD, the 16384th
         // column, so the grid would be 6200 × 16384 = 101 580 800 cells, over the 100 000 000
         // limit.
         for (int f = 1; f < 6200; ++f) filas += "<row r=\"" + std::to_string(f) + "\"><c><v>1</v></c></row>";
         _escribir_zip(r, _paquete(filas + "<row r=\"6200\"><c r=\"XFD6200\"><v>1</v></c></row>"));
       },
       "la hoja es demasiado grande: 6200 filas con valores por 16384 columnas superan el máximo de 100000000 celdas "
       "(la fila 6200 tiene un valor en la columna XFD)"},
      {"columna suelta sin memoria para ella",
       [](const std::string& r) {
         std::string filas;
         // 3000 × 16384 = 49 152 000 cells stays under the cell limit, so this case reaches the
         // memory check instead, with the budget set to 100 MB next.
         for (int f = 1; f < 3000; ++f) filas += "<row r=\"" + std::to_string(f) + "\"><c><v>1</v></c></row>";
         _escribir_zip(r, _paquete(filas + "<row r=\"3000\"><c r=\"XFD3000\"><v>1</v></c></row>"));
         ::setenv(VARIABLE_MEMORIA_DISPONIBLE, "100", 1);
       },
       "la fila 3000 tiene un valor en la columna XFD y la hoja necesitaría unos 234 MB de memoria"},
      {"cadenas compartidas sin memoria para ellas",
       [](const std::string& r) {
         std::string cadenas;
         // Forty thousand strings of 100 letters make about 4 MB of text against a budget of 1 MB.
         for (int i = 0; i < 40000; ++i) cadenas += "<si><t>" + std::string(100, 'a' + i % 26) + "</t></si>";
         _escribir_zip(r, _paquete("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>", cadenas));
         ::setenv(VARIABLE_MEMORIA_DISPONIBLE, "1", 1);
       },
       "se necesitan más de"},
      {"cadena compartida inexistente", con_hoja("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>5</v></c></row>"),
       "la cadena compartida 5, que no existe"},
      // The parser keeps every open element: a part nested millions deep stops at once.
      {"elementos anidados sin fin",
       [](const std::string& r) {
         // The value element opens 200 000 nested <a> elements that never close; the read stops at
         // the 256 nesting limit, not at the end of the part.
         std::string hoja = "<worksheet xmlns=\"" + MAIN + "\"><sheetData><row r=\"1\"><c r=\"A1\"><v>";
         for (int i = 0; i < 200'000; ++i) hoja += "<a>";
         Partes p = _paquete("");
         // Replaces the worksheet part, index 3, with the deeply nested one.
         p[3].second = hoja;
         _escribir_zip(r, p);
       },
       "la parte xl/worksheets/sheet1.xml anida más de 256 elementos uno dentro de otro"},
      // Five bytes in the part, sixteen each in the reader: charged before the list grows.
      {"millones de cadenas vacías",
       [](const std::string& r) {
         std::string cadenas;
         // Three million <si/> entries take 15 MB in the part but about 48 MB in the reader at
         // sixteen bytes each, over the 32 MB budget.
         for (int i = 0; i < 3'000'000; ++i) cadenas += "<si/>";
         _escribir_zip(r, _paquete("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>", cadenas));
         ::setenv(VARIABLE_MEMORIA_DISPONIBLE, "32", 1);
       },
       "de memoria para guardar más de 1048576 cadenas compartidas y el equipo solo tiene 32 MB disponibles"},
  };
  for (const auto& caso : casos) {
    // Each case gets its own file, named after its index, so a folder or FIFO left by one case
    // does not get in the way of the next.
    const std::string archivo = ruta(std::string("malo_") + std::to_string(&caso - casos) + ".xlsx");
    // Cases that lower the memory budget set it here; the catch below clears it once the read has
    // failed.
    caso.preparar(archivo);
    try {
      leer_hoja_xlsx(archivo);
      ADD_FAILURE() << caso.nombre << ": no falló";
    } catch (const ErrorZema& e) {
      const std::string m = e.what();
      // rfind from position 0 returns zero only when the message starts with this prefix naming
      // the file.
      EXPECT_EQ(m.rfind("No se pudo leer el archivo xlsx " + archivo + ": ", 0), 0u) << caso.nombre << ": " << m;
      EXPECT_NE(m.find(caso.motivo), std::string::npos) << caso.nombre << ": " << m;
      // Each message must end with a period.
      EXPECT_EQ(m.back(), '.') << caso.nombre;
      ::unsetenv(VARIABLE_MEMORIA_DISPONIBLE);

    }
  }
}

}  // namespace
}  // namespace zema
