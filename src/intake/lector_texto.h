#pragma once
// Reader of delimited text report files (.txt, .csv, .tsv): line breaks,
// delimiter choice, header detection, quoted fields and structure findings.
#include <string>
#include <string_view>
#include <vector>

#include "intake/especificacion.h"
#include "intake/inconsistencia.h"
#include "intake/tabla.h"

namespace zema {

// A loaded table and the structure findings made while loading it, in order.
struct ResultadoCarga {
  Tabla tabla;
  std::vector<FilaInconsistencia> inconsistencias;
};

// The delimiter of a line: the most frequent of '|', tab, ';', ',' outside
// double quotes; ties go to the earlier one; none at all gives '|'.
char detectar_delimitador(std::string_view linea);

// Splits a line at the delimiters outside double quotes. Quotes stay in the
// fields and nothing is trimmed; an empty line gives one empty field.
std::vector<std::string> separar_campos_crudos(std::string_view linea, char delimitador);

// True when the values look like a header: the cleaned, lower-cased values that
// equal a lower-cased expected name number at least 1 and at least min(5, values).
bool parece_encabezado(const std::vector<std::string_view>& valores,
                       const std::vector<std::string>& columnas_esperadas);
bool parece_encabezado(const std::vector<std::string>& valores, const std::vector<std::string>& columnas_esperadas);

// Reads a delimited text file into a table of cleaned texts plus its structure
// findings (labelled `archivo`). `allow_empty` suppresses the empty-file finding;
// `especificaciones` (may be null) switches on the quote check of char/varchar
// fields. A file that cannot be read throws ErrorZema naming it.
ResultadoCarga leer_tabla_texto(const std::string& ruta, const std::vector<std::string>& columnas_esperadas,
                                const std::string& archivo, bool allow_empty = false,
                                const EspecificacionesArchivo* especificaciones = nullptr);

// The same reading over the bytes of a file already in memory; the bytes become
// the table's buffer.
ResultadoCarga leer_texto_delimitado(std::string contenido, const std::vector<std::string>& columnas_esperadas,
                                     const std::string& archivo, bool allow_empty = false,
                                     const EspecificacionesArchivo* especificaciones = nullptr);

// The bytes of a file; throws ErrorZema naming `archivo` and the path when it
// cannot be opened or read. `holgura` extra bytes of capacity are reserved.
std::string leer_bytes_archivo(const std::string& ruta, const std::string& archivo, size_t holgura = 0);

// The names joined with `separador`.
std::string unir_nombres(const std::vector<std::string>& nombres, std::string_view separador);

// Appends the ESTRUCTURA_FALTANTES and ESTRUCTURA_EXTRAS findings of a column
// comparison (none for an empty list), with `registro` as the record.
void agregar_faltantes_y_extras(std::vector<FilaInconsistencia>& hallazgos, const std::string& archivo,
                                const std::string& registro, const std::vector<std::string>& faltantes,
                                const std::vector<std::string>& extras);

}  // namespace zema
