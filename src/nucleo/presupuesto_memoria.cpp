#include "nucleo/presupuesto_memoria.h"

#include <algorithm>

#include <fmt/format.h>

#include "nucleo/error.h"
#include "plataforma/memoria.h"

namespace zema {

PresupuestoMemoria::PresupuestoMemoria(std::string archivo, std::string ruta)
    : PresupuestoMemoria(std::move(archivo), std::move(ruta), memoria_disponible()) {}

PresupuestoMemoria::PresupuestoMemoria(std::string archivo, std::string ruta, uint64_t disponible)
    : archivo_(std::move(archivo)),
      ruta_(std::move(ruta)),
      disponible_(disponible),
      limite_(disponible - disponible / 8) {}

void PresupuestoMemoria::_agotado(uint64_t, std::string_view para) const {
  throw ErrorZema(mensaje_presupuesto_agotado(archivo_, ruta_, para, disponible_));
}

std::string mensaje_presupuesto_agotado(std::string_view archivo, std::string_view ruta, std::string_view para,
                                        uint64_t disponible) {
  return fmt::format(
      "Memoria insuficiente para completar la validación; para {}, el archivo {}{} necesita más memoria de la que el "
      "equipo tiene disponible ({} MB). Cierre otros programas o divida el archivo.",
      para, archivo, ruta.empty() ? std::string() : fmt::format(" ({})", ruta), disponible >> 20);
}

}  // namespace zema
