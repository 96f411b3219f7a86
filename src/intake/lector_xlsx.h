#pragma once
// Streaming reader of the first worksheet of an xlsx workbook (libzip + expat).
#include <string>
#include <string_view>

#include "nucleo/tabla.h"

namespace zema {

// Reads the first worksheet as a grid of texts reaching to the last column
// that holds a value. The returned table has one unnamed column per grid
// column (names are empty texts) and one row per sheet row that holds a value,
// in sheet order; rows without any value are left out, as blank lines of a
// text file are, so a stray cell far down the sheet adds one row. Empty cells
// are empty texts. Cell texts: strings unchanged, whole numbers as digits, other
// numbers as texto_decimal, dates as "2024-01-31 00:00:00", booleans as
// True/False, formulas as their cached value, error cells as their error text
// (#N/A, #DIV/0!). A missing, unreadable or invalid file throws ErrorZema with a
// Spanish message that names the file.
// A sheet that would need more memory than remains throws ErrorZema too.
Tabla leer_hoja_xlsx(const std::string& ruta);

// The same over a workbook held in memory; `nombre` names it in messages.
Tabla leer_hoja_xlsx_bytes(std::string_view bytes, const std::string& nombre);

}  // namespace zema
