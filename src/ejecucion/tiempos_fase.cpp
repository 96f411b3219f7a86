/*
 * Each mark prints the wall and CPU time since the last mark from one shared record, with the peak
 * memory so far; a mutex keeps marks from several threads from mixing.
 */
#include "ejecucion/tiempos_fase.h"

#include <chrono>
#include <cstdlib>
#include <mutex>

#include <fmt/format.h>

#include "plataforma/proceso.h"

namespace zema {
namespace {

struct Marcas {
  // Read once, when the shared record is first built.
  const bool activas = std::getenv("ZEMA_TIEMPOS") != nullptr;
  std::mutex mutex;
  std::chrono::steady_clock::time_point anterior = std::chrono::steady_clock::now();
  double cpu_anterior = uso_proceso().cpu_segundos;
};

Marcas& marcas() {
  static Marcas m;
  return m;
}

}  // namespace

void marcar_fase(std::string_view fase) {
  Marcas& m = marcas();
  if (!m.activas) return;
  const std::lock_guard bloqueo(m.mutex);
  const auto ahora = std::chrono::steady_clock::now();
  const UsoProceso uso = uso_proceso();
  const double cpu = uso.cpu_segundos;
  const std::chrono::duration<double> pared = ahora - m.anterior;
  // Shifting right by 20 turns bytes into whole megabytes.
  fmt::print(stderr, "{:<40} {:7.3f} s  CPU {:7.3f} s  pico {:6} MB\n", fase, pared.count(), cpu - m.cpu_anterior,
             uso.pico_memoria_bytes >> 20);
  m.anterior = ahora;
  m.cpu_anterior = cpu;
}

}  // namespace zema
