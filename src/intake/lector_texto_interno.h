#pragma once
// What the reader's own checks need beyond its public header: the reader with
// its reference split alone, the records as split, and the raw split of the
// quote check.
#include <string>
#include <string_view>
#include <vector>

#include "intake/lector_texto.h"

namespace zema {

// How the reader splits its records: the reference split alone, or its fast
// path first for the lines the fast path takes (what leer_texto_delimitado does).
enum class ViaParticion { referencia, rapida };

// leer_texto_delimitado with the split chosen.
ResultadoCarga leer_texto_delimitado_por(ViaParticion via, std::string contenido,
                                         const std::vector<std::string>& columnas_esperadas, const std::string& archivo,
                                         bool allow_empty = false,
                                         const EspecificacionesArchivo* especificaciones = nullptr,
                                         const std::string& ruta = {}, bool limpiar_celdas = false);

// One record as the reader splits it, before the table takes its values.
struct RegistroPartido {
  size_t numero = 0;                         // its paired line among the kept lines, from 1
  std::vector<std::string> valores;          // cleaned values
  std::vector<char> crudo_entre_comillas;    // per raw field of the paired line: enclosed in quotes
  std::vector<std::string> crudo_sobrante;   // trimmed raw fields beyond the values
  bool operator==(const RegistroPartido&) const = default;
};

// The records of a text (taken as UTF-8, no byte-order mark), split with the
// delimiter of its first kept line; the header, if any, is the first record.
std::vector<RegistroPartido> partir_registros(std::string texto, ViaParticion via);

// Splits a line at the delimiters outside double quotes, as the quote check of
// varchar fields sees it: any quote outside quotes opens them, quotes stay in
// the fields and nothing is trimmed; an empty line gives one empty field.
std::vector<std::string> separar_campos_crudos(std::string_view linea, char delimitador);

}  // namespace zema
