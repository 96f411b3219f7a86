// The message of a file too large for the memory left, the same on every system.
#include <fmt/format.h>

#include "plataforma/memoria.h"

namespace zema {

namespace {
std::string _megas(uint64_t bytes) { return fmt::format("{}", (bytes + (1 << 20) - 1) >> 20); }
}  // namespace

std::string mensaje_memoria_insuficiente(const std::string& archivo, const std::string& ruta, uint64_t necesaria,
                                         uint64_t disponible) {
  return fmt::format(
      "El archivo {}{} necesita unos {} MB de memoria para leerse y el equipo solo tiene {} MB disponibles. "
      "Cierre otros programas o divida el archivo.",
      archivo, ruta.empty() ? std::string() : " (" + ruta + ")", _megas(necesaria), _megas(disponible));
}

}  // namespace zema
