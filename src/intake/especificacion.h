#pragma once
// One declared field of a report file, as the structure definitions give it.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zema {

struct EspecificacionCampo {
  std::string nombre;     // column name, already through nombre_canonico
  std::string tipo_dato;  // trimmed, lower case: numeric, int, date, char, varchar or other
  int64_t longitud = 0;
  int64_t precision = 0;
  int64_t acepta_nulo = 0;  // the field may be empty only when this is 1
};

using EspecificacionesArchivo = std::vector<EspecificacionCampo>;
// File key (icc_credito, isc_saldos, ...) -> ordered field definitions.
using MapaEspecificaciones = std::map<std::string, EspecificacionesArchivo>;

}  // namespace zema
