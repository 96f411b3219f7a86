#pragma once
// SpreadsheetML text of worksheet rows, appended to a buffer: numbers by
// std::to_chars, plain texts copied as they are, the rest escaped in one pass.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/tabla.h"
#include "nucleo/textos_compartidos.h"

namespace zema {

// The text as a cell holds it: valid UTF-8 (invalid bytes dropped), cut to
// CARACTERES_MAXIMOS_CELDA characters; the characters XML cannot carry (control
// characters other than tab, line feed and carriage return; U+FFFE, U+FFFF) as
// the spreadsheet escape _xHHHH_, and the underscore of text that would read as
// such an escape as _x005F_, so every reader shows the value as it was.
std::string texto_para_celda(std::string_view texto);

// Appends `texto` escaped for XML element or attribute content.
void agregar_escapado(std::string& destino, std::string_view texto);

// Letters of a 0-based column: "A", ..., "Z", "AA", ...
std::string letras_columna(size_t columna);
// Reference of a 0-based cell: (0, 0) is "A1".
std::string referencia_celda(size_t fila, size_t columna);

// How the cells of one column are written.
struct ColumnaXml {
  std::string letras;
  int estilo = 0;                   // cell format index; 0 writes none
  bool vacias_con_formato = false;  // an empty value is a formatted blank instead of no cell
};

// Appends one <row> element for sheet row `fila` (0-based) holding `valores`
// in `columnas` (values past the columns are ignored, missing ones are empty);
// `alto` > 0 sets the row height in points. A row without any cell is not written.
void escribir_fila(std::string& destino, size_t fila, const std::vector<Valor>& valores,
                   const std::vector<ColumnaXml>& columnas, double alto = 0);

// How the texts of a pool of shared texts (nucleo/textos_compartidos.h) are
// written: text i of the pool is entry `base + i` of the workbook's table of
// shared strings, unless `forma[i]` says it is written otherwise.
struct TextosDelLibro {
  enum Forma : uint8_t { compartido, vacio, en_linea };
  const TextosCompartidos* textos = nullptr;
  uint32_t base = 0;
  std::vector<Forma> forma;
};

// How text `texto` is written when its cell refers to it in the table of
// shared strings: `compartido` for most, `vacio` when nothing of it is left
// for a cell, `en_linea` for a text a reader might unescape differently there.
TextosDelLibro::Forma forma_texto_compartido(std::string_view texto);

// Appends the <si> element of `texto` to the table of shared strings.
void escribir_texto_compartido(std::string& destino, std::string_view texto);

// Appends rows [desde, hasta) of `tabla`, the first one at sheet row `primera_fila`.
// Cells holding a text of `compartidos` (when given, and the table's pool) refer to
// the table of shared strings.
void escribir_filas(std::string& destino, VistaTabla tabla, size_t desde, size_t hasta,
                    size_t primera_fila, const std::vector<ColumnaXml>& columnas,
                    const TextosDelLibro* compartidos = nullptr);

}  // namespace zema
