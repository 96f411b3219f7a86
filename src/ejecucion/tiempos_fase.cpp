#include "ejecucion/tiempos_fase.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <mutex>

#include <fmt/format.h>

namespace zema {
namespace {

double cpu_s() {
  rusage uso{};
  ::getrusage(RUSAGE_SELF, &uso);
  const auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return s(uso.ru_utime) + s(uso.ru_stime);
}

struct Marcas {
  const bool activas = std::getenv("ZEMA_TIEMPOS") != nullptr;
  std::mutex mutex;
  std::chrono::steady_clock::time_point anterior = std::chrono::steady_clock::now();
  double cpu_anterior = cpu_s();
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
  const double cpu = cpu_s();
  const std::chrono::duration<double> pared = ahora - m.anterior;
  rusage uso{};
  ::getrusage(RUSAGE_SELF, &uso);
  fmt::print(stderr, "{:<40} {:7.3f} s  CPU {:7.3f} s  pico {:6} MB\n", fase, pared.count(), cpu - m.cpu_anterior,
             uso.ru_maxrss / 1024);
  m.anterior = ahora;
  m.cpu_anterior = cpu;
}

}  // namespace zema
