/*
 * Tests the result workbook writer by saving .xlsx files to temporary folders and reading them
 * back through the Python script tests/app/leer_libro.py, which prints the workbook as JSON:
 * sheets, cells with value, type and style, columns, merges, conditional formats and properties.
 * _escribir turns (name, table) pairs into HojaLibro records, finding each sheet's layout by name
 * and its start row in a map. Two fixtures write one workbook in SetUpTestSuite and share the
 * parsed JSON across their tests; one of them lowers the row limit to 8 so tables spill onto
 * continuation sheets. The standalone tests cover replacing or keeping a previous file, deferred
 * rows matching stored rows, shared strings, and provenance properties.
 */
#include "libro/libro_resultado.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ejecucion/diseno_libro.h"
#include "libro/formato_libro.h"
#include "libro/hoja_xml.h"
#include "nucleo/error.h"
#include "nucleo/inconsistencia.h"

namespace zema {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono;

// Short builders for Valor holding text, whole numbers, decimals and booleans.
Valor T(const char* s) { return Valor{std::string(s)}; }
Valor T(std::string s) { return Valor{std::move(s)}; }
Valor E(int64_t v) { return Valor{v}; }
Valor D(double v) { return Valor{v}; }
Valor B(bool v) { return Valor{v}; }
// The empty value. The tests below expect it to leave no cell, except in number columns that carry
// a format.
const Valor V{};

// Tables by sheet name, each with the look the workbook's layout declares for that name.
template <typename Tabla = TablaValores>
using Hojas = std::vector<std::pair<std::string, Tabla>>;

// A sheet whose name has no layout gets a null layout. A sheet missing from filas_inicio starts at
// row 0. The provenance flag comes from the layout and is false when there is none.
template <typename Tabla>
void _escribir(const fs::path& ruta, const Hojas<Tabla>& tablas, const std::map<std::string, int>& filas_inicio,
               const OpcionesLibro& opciones = {}) {
  std::vector<HojaLibro> hojas;
  for (const auto& [nombre, tabla] : tablas) {
    const HojaDiseno* diseno = buscar_hoja_diseno(nombre);
    const auto fila = filas_inicio.find(nombre);
    hojas.push_back(HojaLibro{nombre, VistaTabla(tabla), diseno ? &diseno->diseno : nullptr,
                              fila == filas_inicio.end() ? 0 : static_cast<size_t>(fila->second),
                              diseno && diseno->con_procedencia});
  }
  escribir_libro_resultado(ruta, hojas, opciones);
}
// A template parameter cannot be deduced from a braced list, so this non-template overload lets
// callers pass tables written inline as braces.
void _escribir(const fs::path& ruta, const Hojas<>& tablas, const std::map<std::string, int>& filas_inicio,
               const OpcionesLibro& opciones = {}) {
  _escribir<TablaValores>(ruta, tablas, filas_inicio, opciones);
}

// Removes anything left from an earlier run with the same process id, so each test starts from an
// empty folder.
fs::path _carpeta_temporal(const std::string& nombre) {
  fs::path p = fs::temp_directory_path() / fmt::format("zema_libro_{}_{}", nombre, ::getpid());
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

// The workbook as the independent reader sees it.
json _leer_libro(const fs::path& libro) {
  // ZEMA_DIR_FUENTES locates the script in the source tree. The single quotes keep paths with
  // spaces as one shell argument.
  const std::string orden = fmt::format("/usr/bin/python3 '{}/tests/app/leer_libro.py' '{}'",
                                        ZEMA_DIR_FUENTES, libro.string());
  FILE* salida = ::popen(orden.c_str(), "r");
  // A null JSON result makes the later contains("hojas") checks fail with a clear message.
  if (!salida) return json();
  std::string texto;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, salida)) > 0;) texto.append(buf, n);
  // A non-zero exit status from the reader is treated the same way as a failed popen.
  if (::pclose(salida) != 0) return json();
  // Malformed reader output makes json::parse throw, which fails the test.
  return json::parse(texto);
}

std::string _contenido(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<std::string> _archivos(const fs::path& carpeta) {
  std::vector<std::string> nombres;
  for (const auto& e : fs::directory_iterator(carpeta)) nombres.push_back(e.path().filename().string());
  // Sorted, so the comparisons do not depend on the order in which the directory is listed.
  std::sort(nombres.begin(), nombres.end());
  return nombres;
}

TEST(CrearNombreArchivoResultado, EightDigitCutOffDate) {
  static const struct {
    year_month_day fecha;
    const char* esperado;
  } casos[] = {
      {2024y / January / 31d, "Resultado_Validacion_ICC_20240131.xlsx"},
      {2025y / March / 5d, "Resultado_Validacion_ICC_20250305.xlsx"},
      {999y / December / 1d, "Resultado_Validacion_ICC_09991201.xlsx"},
  };
  // The cut-off date is written as eight zero-padded digits: year 999 becomes 0999.
  for (const auto& caso : casos) EXPECT_EQ(crear_nombre_archivo_resultado(caso.fecha), caso.esperado);
}

TEST(BuscarColumnas, FirstColumnWithEveryTokenInGroupOrder) {
  // texto_plano lowercases and removes accents, but keeps other characters such as %.
  EXPECT_EQ(texto_plano("Provisión Mínima"), "provision minima");
  EXPECT_EQ(texto_plano("% PROVISIÓN"), "% provision");
  // For each token group, the result holds the index of the first column whose plain text contains
  // every token. {"clas","reportada"} picks column 0 before column 1, and "provisi" matches part
  // of a word. A group that matches nothing adds no entry, so {"intereses"},{"saldo"} gives only
  // {4}.
  const std::vector<std::string> columnas = {"Clas Reportada Texto", "Clas Reportada", "Provisión OK",
                                             "% Provisión", "Saldo"};
  static const struct {
    const char* nombre;
    std::vector<std::vector<std::string>> grupos;
    std::vector<size_t> esperado;
  } casos[] = {
      {"first in column order", {{"clas", "reportada"}}, {0}},
      {"every token needed", {{"clas", "reportada", "texto"}, {"provisi", "ok"}}, {0, 2}},
      {"accents and case ignored", {{"PROVISIÓN", "%"}}, {3}},
      {"unmatched group gives nothing", {{"intereses"}, {"saldo"}}, {4}},
      {"group order kept", {{"saldo"}, {"%"}}, {4, 3}},
  };
  for (const auto& caso : casos) EXPECT_EQ(buscar_columnas(columnas, caso.grupos), caso.esperado) << caso.nombre;
}

// Values at the edges of what a cell holds, and what a reader must see of them
// (null: no cell at all).
struct CasoBorde {
  const char* nombre;
  Valor texto;
  // What the reader reports for the text; null means no cell was written.
  json texto_leido;
  Valor numero;
  json numero_leido;
};
// A two-byte é followed by 40000 'y' goes past the cell limit. The cut keeps é plus 32766 'y',
// which is 32767 characters when é counts as one.
const std::string MUY_LARGO = "\xc3\xa9" + std::string(40000, 'y');
// One row of the Bordes sheet per case, in array order. NaN and both infinities leave no cell.
// 2^53+1 reads back as 2^53, the nearest double. -0.0 reads back as 0.
const CasoBorde CASOS_BORDES[] = {
    {"control characters escaped", T("ctl\x01" "a\x1f" "b"), "ctl\x01" "a\x1f" "b", D(0.1 + 0.2), 0.30000000000000004},
    {"tab, line feed and carriage return kept", T("tab\tnl\nret\r"), "tab\tnl\nret\r", D(1e20), 1e20},
    {"markup characters", T("<&>\"'"), "<&>\"'", D(1e-7), 1e-7},
    {"blanks at both ends", T("  dos  "), "  dos  ", D(-0.0), 0},
    {"invalid UTF-8 dropped", T("malo\xff\xfex"), "malox", D(std::nan("")), nullptr},
    {"four-byte character", T("emoji \xf0\x9f\x98\x80"), "emoji \xf0\x9f\x98\x80", D(INFINITY), nullptr},
    {"cut to 32767 characters", T(MUY_LARGO.c_str()), "\xc3\xa9" + std::string(32766, 'y'), E(9007199254740993LL),
     9007199254740992LL},
    {"non-characters escaped", T("\xef\xbf\xbe fffe \xef\xbf\xbf"), "\xef\xbf\xbe fffe \xef\xbf\xbf", D(-INFINITY), nullptr},
    {"only control characters", T(std::string("\0\x02", 2)), std::string("\0\x02", 2), E(-5), -5},
    {"cédula followed by NUL", T(std::string("0010210705445A\0", 15)), std::string("0010210705445A\0", 15), E(0), 0},
    {"literal escape text kept", T("_x0041_ y _x00e9_ y _xZZ_ y _x"), "_x0041_ y _x00e9_ y _xZZ_ y _x", E(1), 1},
    {"plain text", T("x\x7f" "del"), "x\x7f" "del", D(5e-324), 5e-324},
};

// One workbook holding every kind of sheet, written once and read back by openpyxl.
class LibroResultado : public ::testing::Test {
protected:
  // Runs once for the suite. The workbook is written a single time and its JSON is kept for every
  // test in the fixture.
  static void SetUpTestSuite() {
    carpeta_ = new fs::path(_carpeta_temporal("lectura"));
    const std::string largo(60, 'x');
    std::vector<std::pair<std::string, TablaValores>> hojas;
    hojas.push_back({"Resumen",
                     {{"Archivo", "Regla", "Cantidad"},
                      {{T("ICC_Credito"), T("01.001.017"), E(3)}, {T("ICC_Persona"), T("01.003.001"), E(1200)}}}});
    // One finding whose second, fourth, fifth and sixth arguments are read back below at B2, D2,
    // E2 and F2: leading zeros, an empty text, formula-like text and text with blanks.
    TablaValores hallazgos = tabla_inconsistencias(std::vector<FilaInconsistencia>{
        fila_inconsistencia("ICC_Credito", "00123", "01.001.017", "", "=1+1", " x ", largo)});
    hojas.push_back({"Credito_Inconsistencias", hallazgos});
    // Mixta mixes text, whole, decimal, boolean, empty and empty-text values in one column. Only
    // the first row of Corta has a value.
    hojas.push_back({"Tipos",
                     {{"Mixta", "Decimal", "Logica", "Corta"},
                      {{T("=1+1"), D(1234.5), B(true), T("a")},
                       {T("00123"), D(0.25), B(false), V},
                       {E(7), E(2), B(true), V},
                       {D(2.5), V, B(false), V},
                       {B(true), D(-1), B(true), V},
                       {V, D(3), B(true), V},
                       {T(""), D(4), B(true), V}}}});
    // Created with no rows and then filled from CASOS_BORDES, so case i lands in row i+2.
    hojas.push_back({"Bordes", {{"Texto", "Numero"}, {}}});
    for (const auto& caso : CASOS_BORDES) hojas.back().second.filas.push_back({caso.texto, caso.numero});
    hojas.push_back({"Clasif_Provision",
                     {{"Id Credito", "Saldo", "Intereses", "Provisión Mínima", "% Provisión", "Clas Contagio",
                       "Clas Reportada", "Clas Reportada Texto", "Clasificacion OK", "Provisión OK"},
                      {{T("C1"), D(1500.5), D(10), E(75), D(0.05), E(1), E(1), T("A"), B(true), B(true)},
                       {T("C2"), D(20), V, E(1), D(0.2), V, E(2), T("B"), V, B(false)}}}});
    // A sheet with no columns and no rows. The test below expects only its note, with the filter
    // at A4 and panes at A5.
    hojas.push_back({"Situacion_Estado", {}});
    hojas.push_back({"Cuadre_ICC_ISC",
                     {{"#", "Concepto", "Datos Cartera", "Datos Contables", "Diferencia"},
                      {{E(1), T("Cartera bruta"), D(100), D(100), D(0.0)},
                       {E(2), T("Intereses"), D(5.01), D(5), D(0.01)}}}});
    hojas.push_back({"Cobertura",
                     {{"Regla", "Descripción", "Estado", "Registros evaluados", "Otro"},
                      {{T("01.001.001"), T("Texto"), T("Evaluada"), E(10), T("o")}}}});
    hojas.push_back({"Validaciones_Excluidas", {{"Regla", "Motivo", "Archivo faltante"}, {}}});
    hojas.push_back({"Catalogo_Cuentas",
                     {{"Cuenta", "Nombre", "Nivel", "Vigencia"}, {{T("1101"), T("Caja"), E(4), T("Vigente")}}}});
    // Start row 3 puts the note in rows 1 and 2, leaves row 3 blank and puts the header in row 4,
    // as the tests below expect.
    const std::map<std::string, int> filas_inicio = {
        {"Clasif_Provision", 3}, {"Situacion_Estado", 3},       {"Cuadre_ICC_ISC", 3},
        {"Cobertura", 3},        {"Validaciones_Excluidas", 3}, {"Catalogo_Cuentas", 3}};
    // The file name is built from the cut-off date.
    const fs::path ruta = *carpeta_ / crear_nombre_archivo_resultado(2024y / January / 31d);
    _escribir(ruta, hojas, filas_inicio);
    libro_ = new json(_leer_libro(ruta));
  }
  static void TearDownTestSuite() {
    fs::remove_all(*carpeta_);
    delete carpeta_;
    delete libro_;
  }

  // A missing sheet records a failure and returns a static empty object, so the caller keeps going
  // instead of stopping at the first absent sheet.
  static const json& hoja(const std::string& nombre) {
    for (const auto& h : (*libro_)["hojas"])
      if (h["nombre"] == nombre) return h;
    static const json nada = json::object();
    ADD_FAILURE() << "no sheet " << nombre;
    return nada;
  }
  // A null result means the workbook has no cell at that reference.
  static json celda(const std::string& h, const std::string& ref) {
    const json& c = hoja(h)["celdas"];
    return c.contains(ref) ? c[ref] : json();
  }
  static json columna(const std::string& h, const std::string& letra) {
    const json& c = hoja(h)["columnas"];
    return c.contains(letra) ? c[letra] : json();
  }

  // Raw pointers, because the suite's data is built in SetUpTestSuite and freed in
  // TearDownTestSuite.
  static fs::path* carpeta_;
  static json* libro_;
};
fs::path* LibroResultado::carpeta_ = nullptr;
json* LibroResultado::libro_ = nullptr;

TEST_F(LibroResultado, SheetsInOrderWithHeaderRowPanesFilterAndZoom) {
  // Stops this test when the reader produced no sheets, since every check below depends on them.
  ASSERT_TRUE(libro_->contains("hojas")) << "the reader failed";
  std::vector<std::string> nombres;
  for (const auto& h : (*libro_)["hojas"]) nombres.push_back(h["nombre"]);
  EXPECT_EQ(nombres, (std::vector<std::string>{"Resumen", "Credito_Inconsistencias", "Tipos", "Bordes", "Clasif_Provision",
                                               "Situacion_Estado", "Cuadre_ICC_ISC", "Cobertura",
                                               "Validaciones_Excluidas", "Catalogo_Cuentas"}));
  // paneles is the first cell below the frozen header, and filtro is the autofilter range. For
  // Resumen, 3 columns and 2 data rows under a header in row 1 give A1:C3.
  static const struct {
    const char* hoja;
    const char* encabezado;  // first header cell
    const char* paneles;
    const char* filtro;
  } casos[] = {
      {"Resumen", "A1", "A2", "A1:C3"},
      {"Credito_Inconsistencias", "A1", "A2", "A1:G2"},
      {"Clasif_Provision", "A4", "A5", "A4:J6"},
      {"Situacion_Estado", nullptr, "A5", "A4"},
      {"Validaciones_Excluidas", "A4", "A5", "A4:C4"},
      {"Catalogo_Cuentas", "A4", "A5", "A4:D5"},
  };
  for (const auto& caso : casos) {
    const json& h = hoja(caso.hoja);
    EXPECT_EQ(h["paneles"], caso.paneles) << caso.hoja;
    EXPECT_EQ(h["filtro"], caso.filtro) << caso.hoja;
    EXPECT_EQ(h["zoom"], 90) << caso.hoja;
    if (!caso.encabezado) continue;
    const json c = celda(caso.hoja, caso.encabezado);
    EXPECT_EQ(c["t"], "s") << caso.hoja;
    EXPECT_EQ(c["bold"], true) << caso.hoja;
    EXPECT_EQ(c["fuente"], "FFFFFF") << caso.hoja;
    EXPECT_EQ(c["relleno"], "1F4E78") << caso.hoja;
    EXPECT_EQ(c["h"], "center") << caso.hoja;
    EXPECT_EQ(c["v"], "center") << caso.hoja;
    EXPECT_EQ(c["wrap"], true) << caso.hoja;
    EXPECT_EQ(c["borde"], "thin") << caso.hoja;
  }
  // Clasif_Provision starts at row 3: its header is in row 4, its data starts in row 5, and row 3
  // stays empty.
  EXPECT_EQ(celda("Clasif_Provision", "J4")["valor"], "Provisión OK");
  EXPECT_EQ(celda("Clasif_Provision", "A5")["valor"], "C1");
  EXPECT_TRUE(celda("Clasif_Provision", "A3").is_null());
}

// A note is merged across the width of the table over rows 1 and 2. Sheets without a note have no
// merges at all.
TEST_F(LibroResultado, NotesMergedOverTheFirstTwoRows) {
  static const struct {
    const char* hoja;
    const char* fusion;  // nullptr: no note
    const char* inicio_nota;
  } casos[] = {
      {"Resumen", nullptr, nullptr},
      {"Clasif_Provision", "A1:J2", "Tabla de validación de clasificación, intereses por cobrar"},
      {"Situacion_Estado", "A1:A2", "Resumen operativo del archivo."},
      {"Cuadre_ICC_ISC", "A1:E2", "Comparativo regulatorio entre ICC_Credito, ICC_Obligacion e ISC_Saldos"},
      {"Cobertura", "A1:E2", "Estado de cobertura de las reglas ICC"},
      {"Validaciones_Excluidas", "A1:C2",
       "No se excluyeron comparaciones mensuales por falta de archivos del período anterior."},
      {"Catalogo_Cuentas", "A1:D2", "Catálogo de cuentas MUC a modo informativo."},
  };
  for (const auto& caso : casos) {
    const json& h = hoja(caso.hoja);
    if (!caso.fusion) {
      EXPECT_TRUE(h["fusiones"].empty()) << caso.hoja;
      continue;
    }
    EXPECT_EQ(h["fusiones"], json::array({caso.fusion})) << caso.hoja;
    const json nota = celda(caso.hoja, "A1");
    // rfind with position 0 returns 0 only when the note begins with the expected text.
    EXPECT_EQ(nota["valor"].get<std::string>().rfind(caso.inicio_nota, 0), 0u) << caso.hoja;
    EXPECT_EQ(nota["bold"], true) << caso.hoja;
    EXPECT_EQ(nota["fuente"], "1F4E78") << caso.hoja;
    EXPECT_EQ(nota["relleno"], "D9EAF7") << caso.hoja;
    EXPECT_EQ(nota["h"], "left") << caso.hoja;
    // Both rows under the note get the same height.
    EXPECT_EQ(h["alturas"]["1"], 24.0) << caso.hoja;
    EXPECT_EQ(h["alturas"]["2"], 24.0) << caso.hoja;
  }
  // The full note, so that its text matches word for word, not just its start.
  EXPECT_EQ(celda("Cuadre_ICC_ISC", "A1")["valor"],
            "Comparativo regulatorio entre ICC_Credito, ICC_Obligacion e ISC_Saldos en moneda integradora (0). "
            "Cartera y obligaciones ICC se convierten a córdobas; el saldo ISC moneda 0 se toma directamente "
            "como fue reportado, sin conversión. La diferencia es Datos Cartera menos Datos Contables.");
}

// Text that looks like a formula or has leading zeros stays text. Numbers and booleans in a mixed
// column keep their own types.
TEST_F(LibroResultado, CellsKeepTheirTypes) {
  static const struct {
    const char* nombre;
    const char* hoja;
    const char* ref;
    json tipo;
    json valor;
  } casos[] = {
      {"formula-like text", "Tipos", "A2", "s", "=1+1"},
      {"leading zeros", "Tipos", "A3", "s", "00123"},
      {"whole number in a text column", "Tipos", "A4", "n", 7},
      {"decimal in a text column", "Tipos", "A5", "n", 2.5},
      {"boolean in a text column", "Tipos", "A6", "b", true},
      {"boolean column", "Tipos", "C3", "b", false},
      {"decimal column", "Tipos", "B2", "n", 1234.5},
      {"finding text with blanks", "Credito_Inconsistencias", "F2", "s", " x "},
      {"finding record", "Credito_Inconsistencias", "B2", "s", "00123"},
      {"finding formula-like value", "Credito_Inconsistencias", "E2", "s", "=1+1"},
  };
  for (const auto& caso : casos) {
    const json c = celda(caso.hoja, caso.ref);
    EXPECT_EQ(c["t"], caso.tipo) << caso.nombre;
    EXPECT_EQ(c["valor"], caso.valor) << caso.nombre;
  }
  // Empty values and empty texts of text columns leave no cell; a formatted number column gets blanks.
  for (const char* ref : {"A7", "A8", "D3", "D8"}) EXPECT_TRUE(celda("Tipos", ref).is_null()) << ref;
  EXPECT_TRUE(celda("Credito_Inconsistencias", "D2").is_null());
  // B5 is an empty value in the Decimal column. It still gets a blank cell carrying the column's
  // number format.
  EXPECT_EQ(celda("Tipos", "B5")["t"], "vacia");
  EXPECT_EQ(celda("Tipos", "B5")["nf"], "#,##0.00");
}

TEST_F(LibroResultado, TextsAndNumbersAtTheEdges) {
  // Case i is in row i+2 because the header is in row 1.
  for (size_t i = 0; i < std::size(CASOS_BORDES); ++i) {
    const CasoBorde& caso = CASOS_BORDES[i];
    const json texto = celda("Bordes", fmt::format("A{}", i + 2));
    const json numero = celda("Bordes", fmt::format("B{}", i + 2));
    EXPECT_EQ(texto.is_null() ? json() : texto["valor"], caso.texto_leido) << caso.nombre;
    EXPECT_EQ(numero.is_null() ? json() : numero["valor"], caso.numero_leido) << caso.nombre;
    // A value that reads back as a string must be stored with the string type, not converted to a
    // number.
    if (caso.texto_leido.is_string()) {
      EXPECT_EQ(texto["t"], "s") << caso.nombre;
    }
  }
}

// Each case gives a column's width, number format and horizontal alignment, and optionally checks
// that one data cell carries the same format and alignment.
TEST_F(LibroResultado, ColumnWidthsAndFormats) {
  static const struct {
    const char* hoja;
    const char* letra;
    double ancho;
    const char* nf;        // column format
    const char* h;         // column horizontal alignment, nullptr for none
    const char* celda;     // a data cell, nullptr to skip
    const char* nf_celda;
    const char* h_celda;
  } casos[] = {
      {"Resumen", "A", 13, "General", nullptr, "A2", "General", nullptr},
      {"Resumen", "C", 16, "#,##0", nullptr, "C3", "#,##0", nullptr},
      {"Credito_Inconsistencias", "G", 45, "General", nullptr, "G2", "General", nullptr},
      {"Credito_Inconsistencias", "D", 10, "General", nullptr, nullptr, nullptr, nullptr},
      {"Tipos", "B", 16, "#,##0.00", nullptr, "B2", "#,##0.00", nullptr},
      {"Tipos", "C", 10, "General", nullptr, "C2", "General", nullptr},
      {"Clasif_Provision", "B", 16, "#,##0.00", nullptr, "B5", "#,##0.00", nullptr},
      {"Clasif_Provision", "C", 16, "#,##0.00", nullptr, "C6", "#,##0.00", nullptr},
      {"Clasif_Provision", "D", 16, "#,##0", nullptr, "D5", "#,##0", nullptr},
      {"Clasif_Provision", "E", 12, "0.00%", "center", "E5", "0.00%", "center"},
      {"Clasif_Provision", "F", 16, "#,##0.00", "center", "F6", "#,##0.00", "center"},
      {"Clasif_Provision", "G", 12, "#,##0", "center", "G5", "#,##0", "center"},
      {"Clasif_Provision", "H", 22, "General", "center", "H5", "General", "center"},
      {"Clasif_Provision", "I", 18, "General", "center", "I6", "General", "center"},
      {"Clasif_Provision", "J", 14, "General", "center", "J5", "General", "center"},
      {"Cuadre_ICC_ISC", "A", 6, "#,##0", "center", "A5", "#,##0", nullptr},
      {"Cuadre_ICC_ISC", "B", 72, "General", nullptr, "B5", "General", nullptr},
      {"Cuadre_ICC_ISC", "E", 18, "#,##0.00", nullptr, "E6", "#,##0.00", nullptr},
      {"Cobertura", "A", 30, "General", nullptr, nullptr, nullptr, nullptr},
      {"Cobertura", "B", 68, "General", nullptr, nullptr, nullptr, nullptr},
      {"Cobertura", "C", 16, "General", nullptr, nullptr, nullptr, nullptr},
      {"Cobertura", "D", 20, "#,##0", "center", "D5", "#,##0", nullptr},
      {"Cobertura", "E", 10, "General", nullptr, nullptr, nullptr, nullptr},
      {"Validaciones_Excluidas", "C", 18, "General", nullptr, nullptr, nullptr, nullptr},
      {"Catalogo_Cuentas", "A", 28, "General", nullptr, "A5", "General", nullptr},
      {"Catalogo_Cuentas", "B", 72, "General", nullptr, nullptr, nullptr, nullptr},
      {"Catalogo_Cuentas", "C", 10, "#,##0", "center", "C5", "#,##0", nullptr},
      {"Catalogo_Cuentas", "D", 18, "General", "center", "D5", "General", "center"},
  };
  for (const auto& caso : casos) {
    const std::string nombre = fmt::format("{} {}", caso.hoja, caso.letra);
    const json col = columna(caso.hoja, caso.letra);
    EXPECT_EQ(col["ancho"], caso.ancho) << nombre;
    EXPECT_EQ(col["nf"], caso.nf) << nombre;
    EXPECT_EQ(col["h"], caso.h ? json(caso.h) : json()) << nombre;
    // Columns with General format and no horizontal alignment are expected to wrap and align to
    // the top.
    if (std::string(caso.nf) == "General" && !caso.h) {
      EXPECT_EQ(col["wrap"], true) << nombre;
      EXPECT_EQ(col["v"], "top") << nombre;
    }
    if (!caso.celda) continue;
    const json c = celda(caso.hoja, caso.celda);
    EXPECT_EQ(c["nf"], caso.nf_celda) << nombre;
    EXPECT_EQ(c["h"], caso.h_celda ? json(caso.h_celda) : json()) << nombre;
  }
  // Cells of text columns are wrapped and top-aligned.
  EXPECT_EQ(celda("Credito_Inconsistencias", "G2")["wrap"], true);
  EXPECT_EQ(celda("Credito_Inconsistencias", "G2")["v"], "top");
}

// Cuadre_ICC_ISC has two rules over its Diferencia data rows, equal to 0 and not equal to 0, each
// with its own fill and font. Resumen has no rules.
TEST_F(LibroResultado, DifferenceGreenWhenZeroRedOtherwise) {
  const json& cf = hoja("Cuadre_ICC_ISC")["condicionales"];
  ASSERT_EQ(cf.size(), 2u);
  EXPECT_EQ(cf[0]["rango"], "E5:E6");
  EXPECT_EQ(cf[0]["operador"], "equal");
  EXPECT_EQ(cf[0]["formula"], json::array({"0"}));
  EXPECT_EQ(cf[0]["relleno"], "E2F0D9");
  EXPECT_EQ(cf[0]["fuente"], "375623");
  EXPECT_EQ(cf[1]["rango"], "E5:E6");
  EXPECT_EQ(cf[1]["operador"], "notEqual");
  EXPECT_EQ(cf[1]["formula"], json::array({"0"}));
  EXPECT_EQ(cf[1]["relleno"], "FCE4D6");
  EXPECT_EQ(cf[1]["fuente"], "9C0006");
  EXPECT_TRUE(hoja("Resumen")["condicionales"].empty());
}

// Overwrites a file holding "previo". "PK" is how a zip file begins, and a folder holding only
// libro.xlsx means no temporary file was left behind.
TEST(EscribirLibroResultado, ReplacesAPreviousWorkbookAndLeavesNoTemporaryFile) {
  const fs::path carpeta = _carpeta_temporal("reemplazo");
  const fs::path ruta = carpeta / "libro.xlsx";
  std::ofstream(ruta) << "previo";
  _escribir(ruta, {{"Resumen", {{"A"}, {{T("x")}}}}}, {});
  EXPECT_EQ(_contenido(ruta).substr(0, 2), "PK");
  EXPECT_EQ(_archivos(carpeta), std::vector<std::string>{"libro.xlsx"});
  const json libro = _leer_libro(ruta);
  EXPECT_EQ(libro["hojas"][0]["celdas"]["A2"]["valor"], "x");
  fs::remove_all(carpeta);
}

// carpeta.xlsx is a folder where the workbook should go. sin_permiso can be read and entered but
// not written to.
TEST(EscribirLibroResultado, FailureKeepsThePreviousWorkbookAndRemovesTheTemporaryFile) {
  const fs::path carpeta = _carpeta_temporal("fallo");
  fs::create_directories(carpeta / "carpeta.xlsx");
  fs::create_directories(carpeta / "sin_permiso");
  fs::permissions(carpeta / "sin_permiso", fs::perms::owner_read | fs::perms::owner_exec);
  const bool permisos_efectivos = ::geteuid() != 0;  // root writes anywhere
  const std::vector<std::pair<std::string, TablaValores>> buenas = {{"Resumen", {{"A"}, {{T("x")}}}}};
  static const struct {
    const char* nombre;
    fs::path ruta;
    std::vector<std::pair<std::string, TablaValores>> hojas;
    const char* motivo;
    bool aplica;
  } casos[] = {
      {"folder missing", carpeta / "no_existe" / "libro.xlsx", buenas, "la carpeta no existe", true},
      {"target is a folder", carpeta / "carpeta.xlsx", buenas, "ya existe una carpeta con ese nombre", true},
      {"folder not writable", carpeta / "sin_permiso" / "libro.xlsx", buenas,
       "no hay permiso de escritura en la carpeta", permisos_efectivos},
      {"invalid sheet name", carpeta / "libro.xlsx", {{"Resumen", {}}, {"Mala[1]", {}}},
       "el nombre de hoja \"Mala[1]\" no es válido o está repetido", true},
      {"repeated sheet name", carpeta / "libro.xlsx", {{"Resumen", {}}, {"Resumen", {}}},
       "el nombre de hoja \"Resumen\" no es válido o está repetido", true},
      {"sheet name too long", carpeta / "libro.xlsx", {{"Hoja_de_treinta_y_dos_caracteres", {}}},
       "el nombre de hoja \"Hoja_de_treinta_y_dos_caracteres\" no es válido o está repetido", true},
      {"same name but for case", carpeta / "libro.xlsx", {{"Resumen", {}}, {"RESUMEN", {}}},
       "el nombre de hoja \"RESUMEN\" no es válido o está repetido", true},
      {"continuation name taken", carpeta / "libro.xlsx",
       {{"Grande", {{"A"}, std::vector<std::vector<Valor>>(FILAS_MAXIMAS_HOJA)}}, {"Grande (2)", {}}},
       "el nombre de hoja \"Grande (2)\" para continuar Grande ya está en uso", true},
  };
  // Created after the case table, so every failing case must leave this file as it is.
  std::ofstream(carpeta / "libro.xlsx") << "previo";
  for (const auto& caso : casos) {
    if (!caso.aplica) continue;
    // In the continuation case, Grande has FILAS_MAXIMAS_HOJA rows and a header in row 4, so it
    // overflows and needs "Grande (2)", which is already in use.
    try {
      _escribir(caso.ruta, caso.hojas, {{"Grande", 3}});
      ADD_FAILURE() << caso.nombre << ": no error";
    } catch (const ErrorZema& e) {
      // Every failure reaches the caller as ErrorZema, with the path and a reason in one fixed
      // sentence.
      EXPECT_EQ(std::string(e.what()), fmt::format("No se pudo guardar el libro de resultados en {}: {}.",
                                                   caso.ruta.string(), caso.motivo))
          << caso.nombre;
    }
    // After each failure the previous workbook is unchanged, the folder gains no file, and the
    // folder named like the workbook stays empty.
    EXPECT_EQ(_contenido(carpeta / "libro.xlsx"), "previo") << caso.nombre;
    EXPECT_EQ(_archivos(carpeta), (std::vector<std::string>{"carpeta.xlsx", "libro.xlsx", "sin_permiso"}))
        << caso.nombre;
    EXPECT_TRUE(fs::is_empty(carpeta / "carpeta.xlsx")) << caso.nombre;
  }
  // Write permission is restored so that remove_all can delete the folder.
  fs::permissions(carpeta / "sin_permiso", fs::perms::owner_all);
  fs::remove_all(carpeta);
}

// Finds a sheet by name in any parsed workbook; the fixture's hoja does the same only for its own
// workbook.
const json& _hoja_de(const json& libro, const std::string& nombre) {
  for (const auto& h : libro["hojas"])
    if (h["nombre"] == nombre) return h;
  static const json nada = json::object();
  ADD_FAILURE() << "no sheet " << nombre;
  return nada;
}

json _celda_de(const json& hoja, const std::string& ref) {
  const json& c = hoja["celdas"];
  return c.contains(ref) ? c[ref] : json();
}

// Tables longer than a sheet, with a limit of 8 rows per sheet: they continue on
// sheets named after them, each with the header, look, filter and panes of the first.
class LibroPasadoElLimite : public ::testing::Test {
protected:
  static constexpr size_t LIMITE = 8;  // so 4 data rows per sheet below a note and a header in row 4

  static void SetUpTestSuite() {
    carpeta_ = new fs::path(_carpeta_temporal("limite"));
    std::vector<FilaInconsistencia> filas;
    // 13 findings with 4 data rows per sheet give sheets of 4, 4, 4 and 1 rows.
    for (int i = 0; i < 13; ++i)
      filas.push_back(fila_inconsistencia("ICC_Credito", fmt::format("{:05}", i), "01.001.017", "saldo", "-1", ">= 0",
                                          "Saldo negativo"));
    std::vector<std::pair<std::string, TablaValores>> hojas;
    hojas.push_back({"Resumen", {{"Archivo", "Cantidad"}, {{T("ICC_Credito"), E(13)}}}});
    hojas.push_back({"Credito_Inconsistencias", tabla_inconsistencias(filas)});
    hojas.push_back({"Cuadre_ICC_ISC", {{"#", "Concepto", "Datos Cartera", "Datos Contables", "Diferencia"}, {}}});
    // 6 rows split 4 and 2. The difference alternates between 0 and 0.01, so both highlight rules
    // apply.
    for (int i = 0; i < 6; ++i)
      hojas.back().second.filas.push_back({E(i + 1), T("Concepto"), D(100), D(100), D(i % 2 ? 0.01 : 0.0)});
    // A 31-character name. Its continuation is cut to "Revisión_de_créditos_de_con" so that " (2)"
    // still fits within the 31-character sheet name limit; 8 rows split 4 and 4. This sheet, like
    // Credito_Inconsistencias, has no start row here, yet the tests expect its header in row 4
    // once it overflows.
    hojas.push_back({"Revisión_de_créditos_de_consumo", {{"Valor"}, {}}});
    for (int i = 0; i < 8; ++i) hojas.back().second.filas.push_back({E(i)});
    // Exactly as many rows as fit below its note and header.
    hojas.push_back({"Catalogo_Cuentas", {{"Cuenta", "Nombre", "Nivel", "Vigencia"}, {}}});
    // Exactly 4 rows fit on one sheet, so there is no continuation and the filter ends at D8.
    for (int i = 0; i < 4; ++i) hojas.back().second.filas.push_back({T("1101"), T("Caja"), E(4), T("Vigente")});
    OpcionesLibro opciones;
    opciones.filas_maximas_hoja = LIMITE;
    const fs::path ruta = *carpeta_ / "libro.xlsx";
    _escribir(ruta, hojas, {{"Cuadre_ICC_ISC", 3}, {"Catalogo_Cuentas", 3}}, opciones);
    libro_ = new json(_leer_libro(ruta));
  }
  static void TearDownTestSuite() {
    fs::remove_all(*carpeta_);
    delete carpeta_;
    delete libro_;
  }

  static fs::path* carpeta_;
  static json* libro_;
};
fs::path* LibroPasadoElLimite::carpeta_ = nullptr;
json* LibroPasadoElLimite::libro_ = nullptr;

TEST_F(LibroPasadoElLimite, SheetsOfEachTableRightAfterIt) {
  ASSERT_TRUE(libro_->contains("hojas")) << "the reader failed";
  std::vector<std::string> nombres;
  for (const auto& h : (*libro_)["hojas"]) nombres.push_back(h["nombre"]);
  // Continuation sheets come right after their table, before the next table.
  EXPECT_EQ(nombres, (std::vector<std::string>{"Resumen", "Credito_Inconsistencias", "Credito_Inconsistencias (2)",
                                               "Credito_Inconsistencias (3)", "Credito_Inconsistencias (4)",
                                               "Cuadre_ICC_ISC", "Cuadre_ICC_ISC (2)", "Revisión_de_créditos_de_consumo",
                                               "Revisión_de_créditos_de_con (2)", "Catalogo_Cuentas"}));
  // Tables that fit keep their layout.
  EXPECT_EQ(_hoja_de(*libro_, "Resumen")["paneles"], "A2");
  EXPECT_TRUE(_hoja_de(*libro_, "Resumen")["fusiones"].empty());
  EXPECT_EQ(_hoja_de(*libro_, "Catalogo_Cuentas")["filtro"], "A4:D8");
}

TEST_F(LibroPasadoElLimite, EveryRowOnceInOrderUnderTheSameHeaderAndLook) {
  static const struct {
    const char* tabla;
    std::vector<const char*> hojas;
    std::vector<size_t> filas;  // data rows of each sheet
    const char* primera_columna;
  } casos[] = {
      {"Credito_Inconsistencias",
       {"Credito_Inconsistencias", "Credito_Inconsistencias (2)", "Credito_Inconsistencias (3)",
        "Credito_Inconsistencias (4)"},
       {4, 4, 4, 1},
       "Archivo"},
      {"Cuadre_ICC_ISC", {"Cuadre_ICC_ISC", "Cuadre_ICC_ISC (2)"}, {4, 2}, "#"},
      {"Revisión_de_créditos_de_consumo", {"Revisión_de_créditos_de_consumo", "Revisión_de_créditos_de_con (2)"}, {4, 4},
       "Valor"},
  };
  for (const auto& caso : casos) {
    const json& primera = _hoja_de(*libro_, caso.hojas[0]);
    std::vector<json> valores;  // column B (or A) of every data row, in sheet order
    for (size_t p = 0; p < caso.hojas.size(); ++p) {
      const std::string nombre = caso.hojas[p];
      const json& h = _hoja_de(*libro_, nombre);
      const size_t filas = caso.filas[p];
      EXPECT_EQ(_celda_de(h, "A4")["valor"], caso.primera_columna) << nombre;
      EXPECT_EQ(_celda_de(h, "A4")["relleno"], "1F4E78") << nombre;
      EXPECT_EQ(h["paneles"], "A5") << nombre;
      EXPECT_EQ(h["zoom"], 90) << nombre;
      // The column count of the first sheet gives the last column letter; letras_columna takes a
      // 0-based index, so 7 columns give G.
      const std::string ultima = letras_columna(primera["columnas"].size() - 1);
      EXPECT_EQ(h["filtro"], fmt::format("A4:{}{}", ultima, 4 + filas)) << nombre;
      EXPECT_EQ(h["fusiones"], json::array({fmt::format("A1:{}2", ultima)})) << nombre;
      EXPECT_EQ(h["columnas"], primera["columnas"]) << nombre;
      EXPECT_EQ(_celda_de(h, "A1")["relleno"], "D9EAF7") << nombre;
      // Data rows run from 5 to 4+filas. Findings are compared on column B, their record number;
      // the other tables on column A.
      for (size_t f = 5; f < 5 + filas; ++f)
        valores.push_back(_celda_de(h, fmt::format("{}{}", std::string(caso.tabla) == "Credito_Inconsistencias" ? "B" : "A", f))["valor"]);
      // The row just after a sheet's share must be empty, so no row appears twice.
      EXPECT_TRUE(_celda_de(h, fmt::format("A{}", 5 + filas)).is_null()) << nombre << ": rows past its share";
    }
    std::vector<json> esperados;
    // Expected values across all sheets: findings number from 00000, Cuadre rows from 1, and the
    // consumer sheet from 0.
    for (size_t i = 0; i < valores.size(); ++i)
      esperados.push_back(std::string(caso.tabla) == "Credito_Inconsistencias" ? json(fmt::format("{:05}", i))
                          : std::string(caso.tabla) == "Cuadre_ICC_ISC"        ? json(i + 1)
                                                                               : json(i));
    EXPECT_EQ(valores, esperados) << caso.tabla;
  }
}

// The first sheet's note gives the total rows and the range of continuation sheets. A continuation
// sheet's note gives its own rows; for example, sheet (3) holds rows 9 to 12 of 13. Cuadre_ICC_ISC
// (2) keeps its layout's note and adds the continuation sentence after it.
TEST_F(LibroPasadoElLimite, NotesSayWhereTheRowsContinue) {
  static const struct {
    const char* hoja;
    const char* nota;
  } casos[] = {
      {"Credito_Inconsistencias",
       "Las 13 filas de esta tabla no caben en una hoja: aquí están las filas 1 a 4 y las demás continúan en las hojas "
       "\"Credito_Inconsistencias (2)\" a \"Credito_Inconsistencias (4)\"."},
      {"Credito_Inconsistencias (3)", "Continuación de la hoja \"Credito_Inconsistencias\": filas 9 a 12 de 13."},
      {"Cuadre_ICC_ISC (2)",
       "Comparativo regulatorio entre ICC_Credito, ICC_Obligacion e ISC_Saldos en moneda integradora (0). Cartera y "
       "obligaciones ICC se convierten a córdobas; el saldo ISC moneda 0 se toma directamente como fue reportado, sin "
       "conversión. La diferencia es Datos Cartera menos Datos Contables. Continuación de la hoja \"Cuadre_ICC_ISC\": "
       "filas 5 a 6 de 6."},
      {"Revisión_de_créditos_de_consumo",
       "Las 8 filas de esta tabla no caben en una hoja: aquí están las filas 1 a 4 y las demás continúan en la hoja "
       "\"Revisión_de_créditos_de_con (2)\"."},
  };
  for (const auto& caso : casos) EXPECT_EQ(_celda_de(_hoja_de(*libro_, caso.hoja), "A1")["valor"], caso.nota) << caso.hoja;
}

TEST_F(LibroPasadoElLimite, HighlightsCoverTheRowsOfEachSheet) {
  // Each sheet's highlight range covers only its own data rows: E5:E8 for 4 rows and E5:E6 for 2.
  for (const auto& [hoja, rango] : {std::pair{"Cuadre_ICC_ISC", "E5:E8"}, std::pair{"Cuadre_ICC_ISC (2)", "E5:E6"}}) {
    const json& cf = _hoja_de(*libro_, hoja)["condicionales"];
    ASSERT_EQ(cf.size(), 2u) << hoja;
    EXPECT_EQ(cf[0]["rango"], rango) << hoja;
    EXPECT_EQ(cf[0]["relleno"], "E2F0D9") << hoja;
    EXPECT_EQ(cf[1]["rango"], rango) << hoja;
    EXPECT_EQ(cf[1]["operador"], "notEqual") << hoja;
  }
}

// Rows made when the sheet is written give the same workbook as the same rows
// stored, also when they continue on more sheets.
TEST(EscribirLibroResultado, RowsMadeWhenWrittenGiveTheWorkbookOfStoredRows) {
  // Rows produced on demand. llenar fills a row already sized to the column count and pads missing
  // values with empty ones.
  class Hechas final : public FilasDiferidas {
  public:
    explicit Hechas(std::vector<std::vector<Valor>> filas) : filas_(std::move(filas)) {}
    size_t num_filas() const override { return filas_.size(); }
    void llenar(size_t i, std::vector<Valor>& fila) const override {
      for (size_t c = 0; c < fila.size(); ++c) fila[c] = c < filas_[i].size() ? filas_[i][c] : Valor{};
    }

  private:
    std::vector<std::vector<Valor>> filas_;
  };
  const std::vector<std::string> columnas = {"id_credito", "Grupo", "Saldo", "% Provisión", "Provisión OK"};
  std::vector<std::vector<Valor>> filas;
  // 11 rows with an empty Grupo every fourth row, a whole 0 every third, markup characters in the
  // text and one empty boolean at index 5.
  for (int i = 0; i < 11; ++i)
    filas.push_back({Valor{fmt::format("C{:03}", i)}, i % 4 ? T("Crédito de consumo <&>") : V,
                     i % 3 ? D(i * 1.25) : E(0), D(0.05), i == 5 ? V : B(i % 2 == 0)});
  const fs::path carpeta = _carpeta_temporal("diferidas");
  // With a limit of 1'048'576 everything fits on one sheet. With 8, there are 4 rows per sheet
  // below the note and header, so 11 rows need 3 sheets.
  for (const size_t limite : {size_t{1'048'576}, size_t{8}}) {
    TablaValores guardada{columnas, filas};
    TablaDiferida hecha{columnas, std::make_shared<Hechas>(filas)};
    ASSERT_EQ(hecha.num_filas(), filas.size());
    // filas_de turns the deferred rows into stored rows, which must equal the originals.
    EXPECT_EQ(filas_de(hecha), filas);
    OpcionesLibro opciones;
    opciones.filas_maximas_hoja = limite;
    _escribir(carpeta / "guardadas.xlsx", Hojas<>{{"Clasif_Provision", guardada}}, {}, opciones);
    _escribir(carpeta / "hechas.xlsx", Hojas<TablaDiferida>{{"Clasif_Provision", hecha}}, {}, opciones);
    // The sheets, without the properties that record when each workbook was written.
    json esperado = _leer_libro(carpeta / "guardadas.xlsx"), hecho = _leer_libro(carpeta / "hechas.xlsx");
    ASSERT_TRUE(esperado.contains("hojas")) << "the reader failed";
    EXPECT_EQ(esperado["hojas"].size(), limite == 8 ? 3u : 1u);
    // The properties record the write time, so they are removed before the two workbooks are
    // compared.
    esperado.erase("propiedades");
    hecho.erase("propiedades");
    EXPECT_EQ(hecho, esperado) << limite;
  }
  fs::remove_all(carpeta);
}

// A findings sheet writes the texts its findings share once, in the table of
// shared strings, and reads back cell for cell as the same rows stored, also
// when the texts need cleaning and the rows continue on more sheets.
TEST(EscribirLibroResultado, FindingsWithSharedTextsReadBackAsTheStoredRows) {
  // Texts with blanks, markup characters, control characters, a literal escape, invalid UTF-8 and
  // a four-byte character.
  const std::vector<std::string> raros = {"  espacios  ", "<&>\"'", "ctl\x01" "x", "\x01\x02", "ret\r",
                                          "_x000D_ literal", "malo\xff" "x", "emoji \xf0\x9f\x98\x80"};
  std::vector<FilaInconsistencia> filas;
  // 40 findings cycle through the 8 texts, so each text repeats and can be shared.
  for (size_t i = 0; i < 40; ++i)
    filas.push_back({"ICC_Credito", fmt::format("C{:03}", i), "ICC-014", raros[i % raros.size()],
                     fmt::format("v{}", i % 4), raros[(i + 3) % raros.size()],
                     i % 2 ? "Fecha con formato distinto" : raros[i % raros.size()]});
  const ListaHallazgos lista(filas);
  // More than 5 distinct texts, so the shared-string path handles several entries.
  ASSERT_GT(lista.textos()->size(), 5u);
  const TablaValores guardada = tabla_inconsistencias(filas);
  const TablaDiferida hecha = vista_inconsistencias(lista);
  const fs::path carpeta = _carpeta_temporal("compartidos");
  // With a limit of 16, each sheet holds 12 data rows below the note and header, so 40 rows need 4
  // sheets.
  for (const size_t limite : {size_t{1'048'576}, size_t{16}}) {
    OpcionesLibro opciones;
    opciones.filas_maximas_hoja = limite;
    _escribir(carpeta / "guardadas.xlsx", Hojas<>{{"ICC_Credito", guardada}}, {}, opciones);
    _escribir(carpeta / "hechas.xlsx", Hojas<TablaDiferida>{{"ICC_Credito", hecha}}, {}, opciones);
    // The entry name is searched in the raw zip bytes. The stored table writes no shared-string
    // part, while the findings view does.
    EXPECT_EQ(_contenido(carpeta / "guardadas.xlsx").find("xl/sharedStrings.xml"), std::string::npos);
    EXPECT_NE(_contenido(carpeta / "hechas.xlsx").find("xl/sharedStrings.xml"), std::string::npos);
    json esperado = _leer_libro(carpeta / "guardadas.xlsx"), hecho = _leer_libro(carpeta / "hechas.xlsx");
    ASSERT_TRUE(esperado.contains("hojas")) << "the reader failed";
    EXPECT_EQ(esperado["hojas"].size(), limite == 16 ? 4u : 1u);
    esperado.erase("propiedades");
    hecho.erase("propiedades");
    EXPECT_EQ(hecho, esperado) << limite;
  }
  fs::remove_all(carpeta);
}

// What produced the workbook, in its properties and under the summary table.
TEST(EscribirLibroResultado, RecordsWhatProducedIt) {
  const fs::path carpeta = _carpeta_temporal("procedencia");
  // A 3-byte input file. ICC_Persona.txt is never created, so its description records an error.
  std::ofstream(carpeta / "ICC_Credito.txt", std::ios::binary) << "abc";
  ProcedenciaLibro p;
  p.fecha_corte = 2024y / January / 31d;
  p.tipo_cambio = 36.6243;
  p.edad_minima = 18;
  p.validaciones_desactivadas = {"01.001.017", "SANEADO_*"};
  p.archivos.push_back(describir_archivo_entrada("ICC_Credito", carpeta / "ICC_Credito.txt"));
  p.archivos.push_back(describir_archivo_entrada("ICC_Persona", carpeta / "ICC_Persona.txt"));
  OpcionesLibro opciones;
  opciones.procedencia = p;
  const fs::path ruta = carpeta / "libro.xlsx";
  _escribir(ruta,
                           {{"Resumen", {{"Archivo", "Regla", "Cantidad"}, {{T("ICC_Credito"), T("X"), E(3)}}}},
                            {"Credito_Inconsistencias", tabla_inconsistencias(std::vector<FilaInconsistencia>{})}},
                           {}, opciones);
  const json libro = _leer_libro(ruta);
  ASSERT_TRUE(libro.contains("hojas")) << "the reader failed";

  const std::string programa = fmt::format("Validador ZEMA {}", VERSION_PROGRAMA);
  // The standard SHA-256 of "abc".
  const std::string sha_abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  const json& props = libro["personalizadas"];
  static const struct {
    const char* nombre;
    std::string valor;
  } casos[] = {
      {"Programa", "Validador ZEMA"},
      {"Versión del programa", VERSION_PROGRAMA},
      {"Fecha de corte", "20240131"},
      {"Tipo de cambio oficial", "36.6243"},
      {"Edad mínima", "18 años"},
      {"Validaciones desactivadas", "01.001.017, SANEADO_*"},
      {"ICC_Credito: archivo", "ICC_Credito.txt"},
      {"ICC_Credito: bytes", "3"},
      {"ICC_Credito: SHA-256", sha_abc},
      {"ICC_Persona: archivo", "ICC_Persona.txt"},
      {"ICC_Persona: error", "el archivo no existe"},
  };
  // The default "<ninguna>" makes a missing property fail the comparison and name itself.
  for (const auto& caso : casos) EXPECT_EQ(props.value(caso.nombre, "<ninguna>"), caso.valor) << caso.nombre;
  const std::string ejecucion = props.value("Ejecución", "");
  // The run time depends on when the test runs, so only its shape is checked: date, time and UTC
  // offset.
  EXPECT_TRUE(std::regex_match(ejecucion, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d [+-]\d\d:\d\d)"))) << ejecucion;

  const json& core = libro["propiedades"];
  EXPECT_EQ(core["autor"], programa);
  EXPECT_EQ(core["asunto"], "Fecha de corte 20240131");
  const std::string descripcion = core["descripcion"];
  EXPECT_NE(descripcion.find("ICC_Credito: ICC_Credito.txt, 3 bytes, SHA-256 " + sha_abc), std::string::npos);

  // The same lines under the table, one blank row below it; the table itself is unchanged.
  const json& resumen = _hoja_de(libro, "Resumen");
  // The filter still ends at row 2, so the provenance lines are not part of the table.
  EXPECT_EQ(resumen["filtro"], "A1:C2");
  EXPECT_TRUE(_celda_de(resumen, "A3").is_null());
  EXPECT_EQ(_celda_de(resumen, "A4")["valor"], "Procedencia de este libro");
  EXPECT_EQ(_celda_de(resumen, "A4")["bold"], true);
  EXPECT_TRUE(resumen["fusiones"].empty());
  // The expected lines start at A5, below the blank row 3 and the heading in row 4.
  const std::vector<std::string> lineas = {
      "Programa: " + programa,
      "Ejecución: " + ejecucion,
      "Fecha de corte: 20240131",
      "Tipo de cambio oficial: 36.6243",
      "Edad mínima: 18 años",
      "Validaciones desactivadas: 01.001.017, SANEADO_*",
      "ICC_Credito: ICC_Credito.txt, 3 bytes, SHA-256 " + sha_abc,
      "ICC_Persona: ICC_Persona.txt, no se pudo leer: el archivo no existe",
  };
  for (size_t i = 0; i < lineas.size(); ++i) {
    const json c = _celda_de(resumen, fmt::format("A{}", 5 + i));
    EXPECT_EQ(c["valor"], lineas[i]) << i;
    EXPECT_EQ(c["wrap"], false) << i;
  }
  // Nothing follows the last line.
  EXPECT_TRUE(_celda_de(resumen, fmt::format("A{}", 5 + lineas.size())).is_null());
  EXPECT_TRUE(_hoja_de(libro, "Credito_Inconsistencias")["fusiones"].empty());
  fs::remove_all(carpeta);
}

// A custom property holds 255 characters; a longer list goes on in numbered ones.
TEST(EscribirLibroResultado, LongPropertiesContinueInNumberedOnes) {
  const fs::path carpeta = _carpeta_temporal("propiedades_largas");
  ProcedenciaLibro p;
  std::string todas;
  // Each code is 10 characters. Joined with ", ", 40 codes make 478 characters, more than 255, so
  // the list must be split across at least two numbered properties.
  for (int i = 0; i < 40; ++i) {
    p.validaciones_desactivadas.push_back(fmt::format("01.001.{:03}", i));
    todas += (i ? ", " : "") + p.validaciones_desactivadas.back();
  }
  OpcionesLibro opciones;
  opciones.procedencia = p;
  _escribir(carpeta / "libro.xlsx", {{"Resumen", {{"A"}, {}}}}, {}, opciones);
  const json props = _leer_libro(carpeta / "libro.xlsx")["personalizadas"];
  std::string unidas;
  // Parts are numbered from 1 and joined with no added separator, so the split must not lose or
  // repeat any character.
  for (int parte = 1; props.contains(fmt::format("Validaciones desactivadas ({})", parte)); ++parte) {
    const std::string v = props[fmt::format("Validaciones desactivadas ({})", parte)];
    EXPECT_LE(v.size(), 255u) << parte;
    unidas += v;
  }
  EXPECT_EQ(unidas, todas);
  // Once the list is split, the unnumbered name is not written.
  EXPECT_FALSE(props.contains("Validaciones desactivadas"));
  fs::remove_all(carpeta);
}

}  // namespace
}  // namespace zema
