/*
 * Tests the loader that turns a report file into a table plus findings. It covers cargar_tabla on
 * text files on disk, and tabla_desde_cuadricula_xlsx followed by revisar_columnas on grids as the
 * workbook reader hands them over. Findings are compared as one line each, built by _resumen as
 * "registro regla [valor] detalle", so a case lists exactly the findings it expects, in order.
 * Header findings from the text reader carry the record "encabezado", and those of the column
 * check that follows carry "archivo". For a file it cannot take, the loader throws ErrorZema
 * instead of returning a result.
 */
#include "intake/carga.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "nucleo/error.h"

namespace zema {
namespace {

namespace fs = std::filesystem;

// The expected column names, in manual order, shared by every case.
const std::vector<std::string> kCuatro = {"id_credito", "id_persona", "id_tipo_documento", "id_moneda"};
const char* const kArchivo = "ICC_Credito_Persona";

// Writes `texto` to a fresh file with the given name and removes it at the end.
class ArchivoTemporal {
public:
  ArchivoTemporal(const std::string& nombre, const std::string& texto) {
    // A counter plus the process id give each instance its own folder, so every case can use the
    // same file name.
    static std::atomic<int> contador{0};
    carpeta_ = fs::path(testing::TempDir()) /
               ("zema_carga_" + std::to_string(::getpid()) + "_" + std::to_string(contador++));
    fs::create_directories(carpeta_);
    ruta_ = (carpeta_ / nombre).string();
    // Binary mode writes the bytes exactly as given, with no line-end translation.
    std::ofstream(ruta_, std::ios::binary) << texto;
  }
  ~ArchivoTemporal() {
    std::error_code ec;
    // Removing the whole folder removes the file too; the error_code overload keeps the destructor
    // from throwing.
    fs::remove_all(carpeta_, ec);
  }
  const std::string& ruta() const { return ruta_; }

private:
  fs::path carpeta_;
  std::string ruta_;
};

std::vector<std::string> _resumen(const std::vector<FilaInconsistencia>& h) {
  std::vector<std::string> r;
  // One text per finding, e.g. "encabezado ESTRUCTURA_FALTANTES [id_moneda] Faltan columnas
  // requeridas por el manual.".
  for (const auto& f : h) r.push_back(f.registro + " " + f.regla + " [" + f.valor + "] " + f.detalle);
  return r;
}

// A grid as the xlsx reader hands it: unnamed columns, cells as texts.
Tabla _cuadricula(const std::vector<std::vector<std::string>>& filas) {
  // The width comes from the first row, and an empty grid gives a table with no columns.
  const size_t ancho = filas.empty() ? 0 : filas[0].size();
  // Every column name is empty, as in a grid whose header has not been read.
  Tabla t{std::vector<std::string>(ancho)};
  for (const auto& f : filas) t.agregar_fila(std::vector<std::string_view>(f.begin(), f.end()));
  return t;
}

TEST(CargarTabla, HeaderDifferencesAreReportedByReaderAndLoader) {
  static const struct {
    const char* nombre;
    std::string encabezado;
    std::vector<std::string> hallazgos;
    std::vector<std::string> columnas;
  } casos[] = {
      {"otro orden",
       "id_persona|id_credito|id_tipo_documento|id_moneda",
       {"encabezado ESTRUCTURA_COLUMNAS [id_persona|id_credito|id_tipo_documento|id_moneda] "
        "El encabezado no coincide exactamente con la estructura del manual.",
        "encabezado ESTRUCTURA_COLUMNAS [id_persona|id_credito|id_tipo_documento|id_moneda] "
        "El orden de columnas no coincide exactamente con la estructura del manual."},
       {"id_persona", "id_credito", "id_tipo_documento", "id_moneda"}},
      {"falta una columna",
       "id_credito|id_persona|id_tipo_documento",
       {"encabezado ESTRUCTURA_COLUMNAS [id_credito|id_persona|id_tipo_documento] "
        "El encabezado no coincide exactamente con la estructura del manual.",
        "encabezado ESTRUCTURA_FALTANTES [id_moneda] Faltan columnas requeridas por el manual.",
        "archivo ESTRUCTURA_FALTANTES [id_moneda] Faltan columnas requeridas por el manual."},
       {"id_credito", "id_persona", "id_tipo_documento", "id_moneda"}},
      {"solo mayusculas distintas",
       "ID_CREDITO|id_persona|id_tipo_documento|id_moneda",
       {"archivo ESTRUCTURA_FALTANTES [id_credito] Faltan columnas requeridas por el manual.",
        "archivo ESTRUCTURA_EXTRAS [ID_CREDITO] El archivo contiene columnas no definidas en el manual."},
       {"ID_CREDITO", "id_persona", "id_tipo_documento", "id_moneda", "id_credito"}},
      {"alias y espacios",
       " id_credito |id_persona|id_tipo_documento|Id_moneda",
       {},
       {"id_credito", "id_persona", "id_tipo_documento", "id_moneda"}},
  };
  for (const auto& caso : casos) {
    // Builds one data row with as many fields as the header: for
    // "id_credito|id_persona|id_tipo_documento" the two bars give "\"C1\"|1|1".
    std::string datos = "\"C1\"";
    for (const char c : caso.encabezado)
      if (c == '|') datos += "|1";
    ArchivoTemporal archivo("ICC_Credito_Persona.txt", caso.encabezado + "\n" + datos + "\n");
    // ALIAS_CAMPOS is passed in every case, and with it " id_credito " and "Id_moneda" end as the
    // expected names with no finding, while "ID_CREDITO" is kept as written.
    const auto r = cargar_tabla(archivo.ruta(), kCuatro, kArchivo, &ALIAS_CAMPOS);
    // The columns show what the loader adds: a missing column is appended empty, and a name that
    // differs only in case stays as written, with the lowercase name appended after the others.
    EXPECT_EQ(_resumen(r.inconsistencias), caso.hallazgos) << caso.nombre;
    EXPECT_EQ(r.tabla.columnas(), caso.columnas) << caso.nombre;
    // Every finding, whichever step made it, carries the file name passed in.
    for (const auto& f : r.inconsistencias) EXPECT_EQ(f.archivo, kArchivo) << caso.nombre;
  }
}

TEST(CargarTabla, DefinedColumnDiffersOnlyInCaseLosesItsData) {
  ArchivoTemporal archivo("x.CSV", "ID_CREDITO,id_persona,id_tipo_documento,id_moneda\nC1,1,2,3\n");
  // The extension is in capitals here, and the file still loads, with the comma taken as
  // delimiter.
  const auto r = cargar_tabla(archivo.ruta(), kCuatro, kArchivo);
  ASSERT_EQ(r.tabla.num_filas(), 1u);
  // The data stays under the column as the file spells it, and the appended id_credito column is
  // empty.
  EXPECT_EQ(r.tabla.celda(0, "ID_CREDITO"), "C1");
  EXPECT_EQ(r.tabla.celda(0, "id_credito"), "");
}

TEST(CargarTabla, EmptyTextFileIsAFindingUnlessAllowed) {
  ArchivoTemporal archivo("ICC_Credito_Persona.tsv", "\n\n");
  // Two empty lines make an empty file: one finding with the record "archivo", and the table still
  // gets the expected columns.
  const auto r = cargar_tabla(archivo.ruta(), kCuatro, kArchivo);
  EXPECT_EQ(_resumen(r.inconsistencias),
            (std::vector<std::string>{"archivo ESTRUCTURA_ARCHIVO [vacío] El archivo no contiene registros."}));
  EXPECT_EQ(r.tabla.columnas(), kCuatro);
  // The fifth argument allows an empty file, and then no finding is made.
  EXPECT_TRUE(cargar_tabla(archivo.ruta(), kCuatro, kArchivo, nullptr, true).inconsistencias.empty());
}

TEST(CargarTabla, QuoteCheckUsesTheDefinitions) {
  // Only id_credito is varchar, and the second entry has no name and matches no column.
  const EspecificacionesArchivo defs = {{"id_credito", "varchar", 20, 0, 0}, {"", "varchar", 0, 0, 0}};
  ArchivoTemporal archivo("ICC_Credito_Persona.txt", "C1|1|2|3\n\"C2\"|1|2|3\n");
  // The first record is unquoted and draws the finding with its value; the second is quoted and
  // draws none.
  const auto r = cargar_tabla(archivo.ruta(), kCuatro, kArchivo, nullptr, false, &defs);
  EXPECT_EQ(_resumen(r.inconsistencias),
            (std::vector<std::string>{"1 ESTRUCTURA_VARCHAR_COMILLAS [C1] "
                                      "Campo varchar en TXT/CSV debe venir entre comillas dobles."}));
}

TEST(CargarTabla, UnsupportedExtensionAndUnreadableFileStop) {
  static const struct {
    const char* nombre;
    std::string ruta;
    std::string mensaje;
  } casos[] = {
      {"xls", "/tmp/ICC_Credito.XLS", "Formato no soportado para ICC_Credito: .xls. Use .txt, .csv, .tsv o .xlsx."},
      {"sin extension", "/tmp/ICC_Credito", "Formato no soportado para ICC_Credito: . Use .txt, .csv, .tsv o .xlsx."},
      {"punto en la carpeta", "/tmp/a.txt/ICC_Credito",
       "Formato no soportado para ICC_Credito: . Use .txt, .csv, .tsv o .xlsx."},
  };
  for (const auto& caso : casos) {
    try {
      // Each path is refused by its extension before anything is read, so none of them needs to
      // exist.
      cargar_tabla(caso.ruta, kCuatro, "ICC_Credito");
      ADD_FAILURE() << caso.nombre;
    } catch (const ErrorZema& e) {
      // The message shows the extension in lowercase. With no extension it is empty, even when a
      // folder on the path has a dot in its name.
      EXPECT_EQ(std::string(e.what()), caso.mensaje) << caso.nombre;
    }
  }
  // A supported extension on a file that does not exist still throws.
  EXPECT_THROW(cargar_tabla("/no/existe/ICC_Credito.txt", kCuatro, "ICC_Credito"), ErrorZema);
}

TEST(TablaDesdeCuadriculaXlsx, ColumnsFromHeaderOrExpectedNames) {
  static const struct {
    const char* nombre;
    std::vector<std::vector<std::string>> filas;
    std::vector<std::string> columnas;
    size_t num_filas;
    std::vector<std::string> hallazgos;
  } casos[] = {
      {"sin encabezado, ancho exacto", {{"C1", "1", "2", "3"}, {"C2", "4", "5", "6"}}, kCuatro, 2, {}},
      {"dos columnas de mas",
       {{"C1", "1", "2", "3", "x", "y"}},
       {"id_credito", "id_persona", "id_tipo_documento", "id_moneda", "columna_extra_1", "columna_extra_2"},
       1,
       {"archivo ESTRUCTURA_EXTRAS [columna_extra_1, columna_extra_2] "
        "El archivo contiene columnas no definidas en el manual."}},
      {"dos columnas de menos",
       {{"C1", "1"}},
       kCuatro,
       1,
       {"archivo ESTRUCTURA_FALTANTES [id_tipo_documento, id_moneda] Faltan columnas requeridas por el manual."}},
      {"cuadricula vacia", {}, kCuatro, 0, {}},
      {"con encabezado", {{"id_credito", "\"id_persona\"", "id_tipo_documento", "id_moneda"}, {"C1", "1", "2", "3"}},
       kCuatro, 1, {}},
  };
  for (const auto& caso : casos) {
    ResultadoCarga carga;
    // The column check runs after the grid conversion, so extra and missing columns show up as
    // findings with the record "archivo".
    carga.tabla = tabla_desde_cuadricula_xlsx(_cuadricula(caso.filas), kCuatro);
    revisar_columnas(carga, kCuatro, kArchivo, nullptr);
    // Worked cases: six cells against four names give two more columns, columna_extra_1 and
    // columna_extra_2. Two cells give the four names, with the last two empty. A first row made of
    // the names, one of them quoted, is read as a header and not as data.
    EXPECT_EQ(carga.tabla.columnas(), caso.columnas) << caso.nombre;
    EXPECT_EQ(carga.tabla.num_filas(), caso.num_filas) << caso.nombre;
    EXPECT_EQ(_resumen(carga.inconsistencias), caso.hallazgos) << caso.nombre;
    if (caso.num_filas) {
      EXPECT_EQ(carga.tabla.celda(0, "id_credito"), "C1") << caso.nombre;
    }
  }
}

TEST(TablaDesdeCuadriculaXlsx, CellsStayAsTheWorkbookGivesThem) {
  // Unlike the text reader, the grid leaves cells untouched: the blanks and quotes around "0012"
  // stay, "12.0" is not shortened, and the header keeps its capitals.
  const Tabla t = tabla_desde_cuadricula_xlsx(
      _cuadricula({{"ID_CREDITO", "id_persona", "id_tipo_documento", "id_moneda"}, {" \"0012\" ", "12.0", "", "x"}}),
      kCuatro);
  ASSERT_EQ(t.num_filas(), 1u);
  EXPECT_EQ(t.columnas()[0], "ID_CREDITO");
  EXPECT_EQ(t.celda(0, 0), " \"0012\" ");
  EXPECT_EQ(t.celda(0, 1), "12.0");
  EXPECT_EQ(t.celda(0, 2), "");
}

}  // namespace
}  // namespace zema
