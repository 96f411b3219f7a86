#pragma once
// Reader of delimited text report files (.txt, .csv, .tsv): line breaks,
// delimiter choice, header detection, quoted fields and structure findings.
#include <string>
#include <string_view>
#include <vector>

#include "intake/especificacion.h"
#include "nucleo/inconsistencia.h"
#include "nucleo/tabla.h"

namespace zema {

// A loaded table and the structure findings made while loading it, in order.
struct ResultadoCarga {
  Tabla tabla;
  std::vector<FilaInconsistencia> inconsistencias;
};

// The delimiter of a line: the most frequent of '|', tab, ';', ',' outside
// double quotes; ties go to the earlier one; none at all gives '|'.
char detectar_delimitador(std::string_view linea);

// True when the values look like a header: the cleaned, lower-cased values that
// equal a lower-cased expected name number at least 1 and at least min(5, values).
bool parece_encabezado(const std::vector<std::string_view>& valores,
                       const std::vector<std::string>& columnas_esperadas);
bool parece_encabezado(const std::vector<std::string>& valores, const std::vector<std::string>& columnas_esperadas);

// Reads a delimited text file into a table of cleaned texts plus its structure
// findings (labelled `archivo`). `allow_empty` suppresses the empty-file finding;
// `especificaciones` (may be null) switches on the quote check of char/varchar
// fields. A file that cannot be read, that is plainly not text
// (comprobar_texto_delimitado) or too large for the memory that remains
// throws ErrorZema naming it. With `limpiar_celdas` every stored cell is also
// passed through limpiar_texto once more (the run's cleaning of its tables),
// while its row is still in cache; findings keep the values as read.
ResultadoCarga leer_tabla_texto(const std::string& ruta, const std::vector<std::string>& columnas_esperadas,
                                const std::string& archivo, bool allow_empty = false,
                                const EspecificacionesArchivo* especificaciones = nullptr,
                                bool limpiar_celdas = false);

// The same reading over the bytes of a file already in memory; the bytes become
// the table's buffer. Files in Windows-1252 or UTF-16, and UTF-8 files with
// broken bytes, are converted (see decodificar_texto) and get a first finding
// CODIFICACION_ARCHIVO saying how they were read. A table that would need more
// memory than remains throws ErrorZema naming `archivo` and `ruta`.
ResultadoCarga leer_texto_delimitado(std::string contenido, const std::vector<std::string>& columnas_esperadas,
                                     const std::string& archivo, bool allow_empty = false,
                                     const EspecificacionesArchivo* especificaciones = nullptr,
                                     const std::string& ruta = {}, bool limpiar_celdas = false);

// Throws ErrorZema naming `archivo` and `ruta` when the bytes are plainly no
// delimited text: a zip package (an xlsx workbook under another extension), an
// old Excel or other compound document, a PDF, or a beginning where control
// bytes abound (more than 1 in 16 of the first 64 KiB, at least 32 of them).
void comprobar_texto_delimitado(std::string_view bytes, const std::string& archivo, const std::string& ruta);

// The bytes of a file; throws ErrorZema naming `archivo` and the path when it
// cannot be opened or read, or is larger than the memory that remains.
// `holgura` extra bytes of capacity are reserved.
std::string leer_bytes_archivo(const std::string& ruta, const std::string& archivo, size_t holgura = 0);

// The names joined with `separador`.
std::string unir_nombres(const std::vector<std::string>& nombres, std::string_view separador);

// Appends the ESTRUCTURA_FALTANTES and ESTRUCTURA_EXTRAS findings of a column
// comparison (none for an empty list), with `registro` as the record.
void agregar_faltantes_y_extras(std::vector<FilaInconsistencia>& hallazgos, const std::string& archivo,
                                const std::string& registro, const std::vector<std::string>& faltantes,
                                const std::vector<std::string>& extras);

}  // namespace zema
