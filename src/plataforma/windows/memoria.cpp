// Memory on Windows: what the system reports available and what a job object's
// limit leaves. The C runtime's heap serves large blocks straight from VirtualAlloc.
#include "plataforma/memoria.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "plataforma/windows/sistema_windows.h"
// After <windows.h>, which they need.
#include <psapi.h>

namespace zema {

namespace {

constexpr uint64_t SIN_LIMITE = std::numeric_limits<uint64_t>::max();

// The physical memory available, as MemAvailable on Linux. The commit headroom
// (ullAvailPageFile) is left out: under Wine it is derived from Linux's figures,
// which Linux does not enforce; on Windows, a commit past the limit fails the
// allocation and the run stops with its Spanish memory message. A report of no
// memory at all is no figure: under Wine a run now and then got one and refused
// a 1 MB file with "0 MB disponibles"; such a run goes on, and a real shortage
// still ends in the memory message.
uint64_t _disponible_sistema() {
  MEMORYSTATUSEX estado{};
  estado.dwLength = sizeof estado;
  if (!::GlobalMemoryStatusEx(&estado) || estado.ullTotalPhys == 0 || estado.ullAvailPhys == 0) return SIN_LIMITE;
  return estado.ullAvailPhys;
}

// What the memory limit of the job the process runs in leaves, if it has one.
uint64_t _disponible_trabajo() {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limites{};
  if (!::QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &limites, sizeof limites, nullptr))
    return SIN_LIMITE;
  const DWORD banderas = limites.BasicLimitInformation.LimitFlags;
  uint64_t limite = SIN_LIMITE;
  if (banderas & JOB_OBJECT_LIMIT_PROCESS_MEMORY) limite = std::min<uint64_t>(limite, limites.ProcessMemoryLimit);
  if (banderas & JOB_OBJECT_LIMIT_JOB_MEMORY) limite = std::min<uint64_t>(limite, limites.JobMemoryLimit);
  if (limite == SIN_LIMITE) return SIN_LIMITE;
  PROCESS_MEMORY_COUNTERS_EX uso{};
  if (!::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&uso), sizeof uso))
    return limite;
  return limite > uso.PrivateUsage ? limite - uso.PrivateUsage : 0;
}

}  // namespace

uint64_t memoria_disponible() {
  uint64_t r = std::min(_disponible_sistema(), _disponible_trabajo());
  if (const char* v = std::getenv(VARIABLE_MEMORIA_DISPONIBLE); v && *v) {
    std::string_view t(v);
    while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
    uint64_t mb = 0;
    const auto fin = std::from_chars(t.data(), t.data() + t.size(), mb);
    if (fin.ec == std::errc() && fin.ptr != t.data()) r = std::min(r, mb << 20);
  }
  return r;
}

void preparar_memoria() {}

}  // namespace zema
