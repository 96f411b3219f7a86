#pragma once
// The result workbook: its file name and the writer that turns the result
// tables into one formatted xlsx file.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "intake/tabla.h"

namespace zema {

// Rows of one worksheet (header and notes included) that a workbook can hold.
inline constexpr size_t FILAS_MAXIMAS_HOJA = 1048576;
// Columns of one worksheet that a workbook can hold.
inline constexpr size_t COLUMNAS_MAXIMAS_HOJA = 16384;
// Characters a text cell can hold; a longer text is cut to this length.
inline constexpr size_t CARACTERES_MAXIMOS_CELDA = 32767;

// "Resultado_Validacion_ICC_YYYYMMDD.xlsx" for the cut-off date.
std::string crear_nombre_archivo_resultado(std::chrono::year_month_day fecha_corte);

// Writes each table of `dfs_hojas`, in order, as one sheet with its header in the row
// `filas_inicio` gives (0 when not listed) and the look of `aplicar_formatos_excel`.
// Sheets are streamed row by row, so memory stays bounded whatever the table size.
// The workbook is built in a temporary file beside `ruta_salida` and renamed over it
// only when complete; on any failure the temporary file is removed, a previous file
// at `ruta_salida` is left as it was, and ErrorZema names the path and the reason.
void escribir_libro_resultado(const std::filesystem::path& ruta_salida,
                              const std::vector<std::pair<std::string, TablaValores>>& dfs_hojas,
                              const std::map<std::string, int>& filas_inicio);

}  // namespace zema
