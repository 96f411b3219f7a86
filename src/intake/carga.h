#pragma once
// Loading of one report file into a table of texts with its structure
// findings: chooses the reader by extension, normalises the column names and
// checks them against the expected ones.
#include <string>
#include <vector>

#include "nucleo/conversiones.h"
#include "intake/especificacion.h"
#include "intake/lector_texto.h"

namespace zema {

// Loads `ruta` (.txt, .csv, .tsv or .xlsx in any letter case) into a table
// whose every expected column exists, plus its findings labelled `archivo`.
// Column names are trimmed and mapped through `aliases` (may be null). Throws
// ErrorZema for an unsupported extension or a file that cannot be read.
// With `limpiar` every cell of the table is passed through limpiar_texto once
// more, as the run cleans the tables it validates (the findings of the reading
// keep the values as read).
ResultadoCarga cargar_tabla(const std::string& ruta, const std::vector<std::string>& columnas_esperadas,
                            const std::string& archivo, const MapaAlias* aliases = nullptr,
                            bool allow_empty = false, const EspecificacionesArchivo* especificaciones = nullptr,
                            bool limpiar = false);

// Passes every cell through limpiar_texto; a large table is cleaned on two threads.
void limpiar_celdas(Tabla& tabla);

// The table of an xlsx grid (as leer_hoja_xlsx gives it): an empty grid gives
// the expected columns and no rows; a first row that looks like a header names
// the columns; otherwise the columns take the expected names in order and
// "columna_extra_{n}" beyond them. Cells are left as the workbook gives them.
Tabla tabla_desde_cuadricula_xlsx(Tabla cuadricula, const std::vector<std::string>& columnas_esperadas);

// Normalises the column names through `aliases`, appends the exact column
// findings (order, missing, extra) and adds every missing expected column empty.
void revisar_columnas(ResultadoCarga& carga, const std::vector<std::string>& columnas_esperadas,
                      const std::string& archivo, const MapaAlias* aliases);

// Extension of the path's file name from its last dot, lower-cased; empty when none.
std::string extension_archivo(const std::string& ruta);

}  // namespace zema
