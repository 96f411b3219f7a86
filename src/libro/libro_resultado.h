#pragma once
// The result workbook: its file name and the writer that turns the result
// tables into one formatted xlsx file.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "libro/formato_libro.h"
#include "nucleo/tabla.h"

namespace zema {

// Rows of one worksheet (header and notes included) that a workbook can hold.
inline constexpr size_t FILAS_MAXIMAS_HOJA = 1048576;
// Columns of one worksheet that a workbook can hold.
inline constexpr size_t COLUMNAS_MAXIMAS_HOJA = 16384;
// Characters a text cell can hold; a longer text is cut to this length.
inline constexpr size_t CARACTERES_MAXIMOS_CELDA = 32767;
// Characters of a sheet name.
inline constexpr size_t CARACTERES_MAXIMOS_NOMBRE_HOJA = 31;

// Version of the program, as the build states it.
inline constexpr const char* VERSION_PROGRAMA = ZEMA_VERSION;

// "Resultado_Validacion_ICC_YYYYMMDD.xlsx" for the cut-off date.
std::string crear_nombre_archivo_resultado(std::chrono::year_month_day fecha_corte);

// One input file of a run, as the workbook records it.
struct ArchivoEntrada {
  std::string etiqueta;  // what the file is ("ICC_Credito", "Manual ICC (PDF)", ...)
  std::string nombre;    // file name, without its folder
  uint64_t tamano = 0;   // bytes
  std::string sha256;    // hexadecimal; empty when the file could not be read
  std::string error;     // why it could not be read
};

// Reads `ruta` to record its name, size and SHA-256; a file that cannot be read
// (or anything but a regular file) is recorded with the reason instead. Throws
// HuellaInterrumpida as soon as `parar` (when given) is true.
ArchivoEntrada describir_archivo_entrada(std::string etiqueta, const std::filesystem::path& ruta,
                                         const std::atomic<bool>* parar = nullptr);

// What produced a workbook: written into its document properties and under the
// "Resumen" table.
struct ProcedenciaLibro {
  std::chrono::system_clock::time_point ejecucion = std::chrono::system_clock::now();
  std::optional<std::chrono::year_month_day> fecha_corte;
  std::optional<double> tipo_cambio;
  std::optional<int> edad_minima;
  std::vector<std::string> validaciones_desactivadas;
  std::vector<ArchivoEntrada> archivos;
};

struct OpcionesLibro {
  // Rows per sheet; a table that does not fit continues on sheets "{name} (2)", ...
  size_t filas_maximas_hoja = FILAS_MAXIMAS_HOJA;
  std::optional<ProcedenciaLibro> procedencia;
  unsigned hilos = 0;  // threads that build and compress the sheets; 0: one per core
};

// One sheet to write: its table, its declared look and where its header goes.
struct HojaLibro {
  std::string nombre;
  VistaTabla tabla;
  const DisenoHoja* diseno = nullptr;  // null: the look from the content alone
  size_t fila_encabezado = 0;          // 0-based; a note goes above a header in row 3 or lower
  bool con_procedencia = false;        // the record of what produced the workbook goes under this table
};

// Writes each sheet of `hojas`, in order, with the look formato_hoja gives it.
// A table with more rows than a sheet holds continues on sheets placed right after
// it, with the same header and look, and the first one's note says so.
// Sheets are built and compressed in pieces on every core, so memory stays bounded
// whatever the table size. The workbook is built in a hidden temporary file beside
// `ruta_salida` and renamed over it only when complete; on any failure, and when
// SIGINT, SIGTERM or SIGHUP stop the process meanwhile, the temporary file is
// removed and a previous file at `ruta_salida` is left as it was. Errors are
// ErrorZema naming the path and the reason.
void escribir_libro_resultado(const std::filesystem::path& ruta_salida, const std::vector<HojaLibro>& hojas,
                              const OpcionesLibro& opciones = {});

}  // namespace zema
