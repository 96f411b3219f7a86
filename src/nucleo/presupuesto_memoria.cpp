/*
 * Enforces the memory budgets. Both classes measure the available memory once, when built, and set
 * their limit to that amount less an eighth. PresupuestoMemoria checks one size against the limit,
 * while PresupuestoHallazgos keeps an atomic running total that lists charge and give back from
 * any thread. Both throw ErrorZema with the message from mensaje_presupuesto_agotado.
 */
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

PresupuestoHallazgos::PresupuestoHallazgos(std::string para)
    : PresupuestoHallazgos(std::move(para), memoria_disponible()) {}

PresupuestoHallazgos::PresupuestoHallazgos(std::string para, uint64_t disponible)
    : para_(std::move(para)), disponible_(disponible), limite_(disponible - disponible / 8) {}

void PresupuestoHallazgos::cargar(uint64_t bytes, uint64_t transitorios, uint64_t hallazgos,
                                  std::string_view archivo) {
  // fetch_add returns the total before this charge, so adding the charge again gives a total that
  // includes every charge already made from any thread.
  const uint64_t total = bytes_.fetch_add(bytes, std::memory_order_relaxed) + bytes;
  const uint64_t cuantos = hallazgos_.fetch_add(hallazgos, std::memory_order_relaxed) + hallazgos;
  if (total + transitorios <= limite_) return;
  // Only the bytes are taken back, so a refused block holds nothing in the budget. Example: limit
  // 7000, 6900 charged, 64 bytes and 64 transitory: 6964 + 64 passes 7000, so the total returns to
  // 6900 and the error is thrown.
  bytes_.fetch_sub(bytes, std::memory_order_relaxed);
  throw ErrorZema(mensaje_presupuesto_agotado(archivo, "", fmt::format("{} (más de {})", para_, cuantos), disponible_));
}

std::string mensaje_presupuesto_agotado(std::string_view archivo, std::string_view ruta, std::string_view para,
                                        uint64_t disponible) {
  return fmt::format(
      "Memoria insuficiente para completar la validación; para {}, el archivo {}{} necesita más memoria de la que el "
      "equipo tiene disponible ({} MB). Cierre otros programas o divida el archivo.",
      para, archivo, ruta.empty() ? std::string() : fmt::format(" ({})", ruta), disponible >> 20);
}

}  // namespace zema
