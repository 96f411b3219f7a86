#include "plataforma/memoria.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <string_view>

namespace zema {

namespace {

constexpr uint64_t SIN_LIMITE = std::numeric_limits<uint64_t>::max();

std::optional<uint64_t> _numero(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  uint64_t v = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  if (r.ec != std::errc() || r.ptr == t.data()) return std::nullopt;
  return v;
}

std::optional<uint64_t> _numero_de_archivo(const std::string& ruta) {
  std::ifstream f(ruta);
  std::string linea;
  if (!f || !std::getline(f, linea)) return std::nullopt;
  return _numero(linea);
}

// MemAvailable of /proc/meminfo, in bytes.
uint64_t _disponible_sistema() {
  std::ifstream f("/proc/meminfo");
  std::string linea;
  while (std::getline(f, linea))
    if (linea.rfind("MemAvailable:", 0) == 0)
      if (const auto kb = _numero(std::string_view(linea).substr(13))) return *kb * 1024;
  return SIN_LIMITE;
}

// What the memory limit of the process's control group leaves (v2, then v1).
uint64_t _disponible_grupo() {
  std::ifstream f("/proc/self/cgroup");
  std::string linea, ruta_v2, ruta_v1;
  while (std::getline(f, linea)) {
    if (linea.rfind("0::", 0) == 0) ruta_v2 = linea.substr(3);
    const size_t p = linea.find(":memory:");
    if (p != std::string::npos) ruta_v1 = linea.substr(p + 8);
  }
  auto resto = [](const std::string& limite, const std::string& uso) -> uint64_t {
    const auto l = _numero_de_archivo(limite);
    const auto u = _numero_de_archivo(uso);
    if (!l || !u || *l >= (uint64_t{1} << 62)) return SIN_LIMITE;
    return *l > *u ? *l - *u : 0;
  };
  uint64_t r = SIN_LIMITE;
  if (!ruta_v2.empty()) {
    const std::string base = "/sys/fs/cgroup" + ruta_v2;
    r = std::min(r, resto(base + "/memory.max", base + "/memory.current"));
  }
  for (const std::string& base : {"/sys/fs/cgroup/memory" + ruta_v1, std::string("/sys/fs/cgroup/memory")}) {
    const uint64_t v = resto(base + "/memory.limit_in_bytes", base + "/memory.usage_in_bytes");
    if (v != SIN_LIMITE) return std::min(r, v);
  }
  return r;
}

// What the limit on the process's address space (ulimit -v, prlimit --as)
// leaves: the limit less the address space already mapped.
uint64_t _disponible_direcciones() {
  struct rlimit limite {};
  if (::getrlimit(RLIMIT_AS, &limite) != 0 || limite.rlim_cur == RLIM_INFINITY) return SIN_LIMITE;
  const auto paginas = _numero_de_archivo("/proc/self/statm");  // its first number: pages mapped
  if (!paginas) return SIN_LIMITE;
  const uint64_t mapeado = *paginas * static_cast<uint64_t>(::getpagesize());
  return limite.rlim_cur > mapeado ? limite.rlim_cur - mapeado : 0;
}

}  // namespace

uint64_t memoria_disponible() {
  uint64_t r = std::min({_disponible_sistema(), _disponible_grupo(), _disponible_direcciones()});
  if (const char* v = std::getenv(VARIABLE_MEMORIA_DISPONIBLE); v && *v)
    if (const auto mb = _numero(v)) r = std::min(r, *mb << 20);
  return r;
}

void preparar_memoria() {
  // Blocks below 32 MiB (the largest threshold the library takes) come from the
  // heap; setting it also stops the library from moving it on its own.
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

}  // namespace zema
