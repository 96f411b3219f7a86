#pragma once
// Streaming reader of the first worksheet of an xlsx workbook (libzip + expat).
#include <string>

#include "intake/tabla.h"

namespace zema {

// Reads the first worksheet as a grid of texts reaching to the last row and
// column that hold a value. The returned table has one unnamed column per grid
// column (names are empty texts) and one row per grid row; empty cells are
// empty texts. Cell texts: strings unchanged, whole numbers as digits, other
// numbers as texto_decimal, dates as "2024-01-31 00:00:00", booleans as
// True/False, formulas as their cached value, error cells as their error text
// (#N/A, #DIV/0!). A missing, unreadable or invalid file throws ErrorZema with a
// Spanish message that names the file.
Tabla leer_hoja_xlsx(const std::string& ruta);

}  // namespace zema
