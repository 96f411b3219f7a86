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

// Groups of search tokens: each group names the first column whose plain name
// (no accents, lower case) holds every token of the group.
using GruposColumnas = std::vector<std::vector<std::string>>;

// A column of fixed width and format, by position or by name.
struct ColumnaFija {
  size_t columna = 0;
  double ancho = 0;
  EstiloCelda estilo = EstiloCelda::texto;
};
struct ColumnaNombrada {
  std::string nombre;
  double ancho = 0;
  EstiloCelda estilo = EstiloCelda::texto;
};

// The declared look of one sheet, which formato_hoja turns into its final look
// once the table is known. Every sheet also gets, from its content alone, the
// header style, widths from its values, the filter, frozen header and the
// format of every number column.
struct DisenoHoja {
  std::string nota;            // above a header in the fourth row or lower; empty: none
  std::string nota_sin_filas;  // the note instead when the table has no rows (empty: `nota`)
  GruposColumnas montos;       // money columns, 16 wide
  GruposColumnas porcentajes;  // percentage columns, 12 wide
  GruposColumnas centradas;    // centred columns of a table with rows, formatted by their kind
  std::vector<ColumnaFija> fijas;          // fixed layout by position (a table with columns)
  std::vector<ColumnaNombrada> nombradas;  // fixed layout by column name
  std::optional<size_t> columna_diferencias;  // green when zero, red otherwise (a table with rows)
};

// A column name or search token without accents and in lower case ("Provisión Mínima" -> "provision minima").
std::string texto_plano(std::string_view texto);

// For each token group, the first column (in column order) whose plain name contains every token;
// groups that match nothing give nothing. Positions in group order.
std::vector<size_t> buscar_columnas(const std::vector<std::string>& columnas, const GruposColumnas& grupos);

// The final look of a sheet of `diseno` holding `tabla` with its header at `fila_encabezado`.
FormatoHoja formato_hoja(const DisenoHoja& diseno, VistaTabla tabla, size_t fila_encabezado);

}  // namespace zema
