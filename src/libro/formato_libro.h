#pragma once
// Look of the result workbook: which format, width, note, filter and highlight
// every sheet ends with. Computed from the tables alone, before any cell is
// written, so the writer can stream each sheet row by row.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/tabla.h"

namespace zema {

// The cell formats of the workbook (`ninguno`: no format of its own).
enum class EstiloCelda {
  ninguno,
  encabezado,
  nota,
  texto,
  numero,
  dinero,
  porcentaje,
  centrado,
  numero_centrado,
  dinero_centrado,
  porcentaje_centrado,
  ok,
  diferencia,
};

// Final look of one spreadsheet column.
struct FormatoColumna {
  double ancho = 0;                                  // width in characters; 0 = default width
  EstiloCelda estilo = EstiloCelda::ninguno;         // column format, also of its cells written without one
  std::optional<EstiloCelda> estilo_celdas;          // format every data cell was rewritten with; empty cells then become formatted blanks
};

// Highlight of one column range by comparing each cell with a number.
struct FormatoCondicional {
  size_t primera_fila = 0;
  size_t ultima_fila = 0;
  size_t columna = 0;
  bool igual = true;        // true: cell equal to `valor`; false: cell different from it
  double valor = 0;
  EstiloCelda estilo = EstiloCelda::ninguno;
};

// Final look of one sheet. Rows and columns count from 0.
struct FormatoHoja {
  size_t fila_encabezado = 0;
  std::optional<std::string> nota;   // merged over rows 0 and 1, columns 0 to `ultima_columna_nota`
  size_t ultima_columna_nota = 0;
  double alto_filas_nota = 24;       // height in points of rows 0 and 1 when there is a note
  size_t filas_congeladas = 0;       // rows kept in view above the scrolling area
  int zoom = 90;
  size_t filtro_ultima_fila = 0;     // the filter spans rows fila_encabezado..this
  size_t filtro_ultima_columna = 0;  // and columns 0..this
  std::vector<FormatoColumna> columnas;  // may extend past the table's columns (fixed layouts)
  std::vector<FormatoCondicional> condicionales;
};

// A column name or search token without accents and in lower case ("Provisión Mínima" -> "provision minima").
std::string texto_plano(std::string_view texto);

// For each token group, the first column (in column order) whose plain name contains every token;
// groups that match nothing give nothing. Positions in group order.
std::vector<size_t> buscar_columnas(const std::vector<std::string>& columnas,
                                    const std::vector<std::vector<std::string>>& grupos);

// The look the formatting passes leave on sheet `hoja` holding `tabla` with its header at `fila_encabezado`.
FormatoHoja formato_hoja(const std::string& hoja, const TablaValores& tabla, size_t fila_encabezado);

// The look of every sheet of `dfs_hojas`, in order; a sheet missing from `filas_inicio` has its header in row 0.
std::vector<FormatoHoja> aplicar_formatos_excel(
    const std::vector<std::pair<std::string, TablaValores>>& dfs_hojas,
    const std::map<std::string, int>& filas_inicio);

// Header row of `hoja` by `filas_inicio` (0 when not listed or negative).
size_t fila_inicio_hoja(const std::map<std::string, int>& filas_inicio, const std::string& hoja);

}  // namespace zema
