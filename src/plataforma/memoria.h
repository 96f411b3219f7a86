#pragma once
// How much memory the process can still take, so that a file too large for
// the machine stops the run with a message instead of the system killing it;
// and how the C library serves the program's memory.
#include <cstdint>
#include <string>

namespace zema {

// Environment variable that sets the memory available to the process, in MB
// (lower than the machine's, to try a limit or to keep a run small).
inline constexpr const char* VARIABLE_MEMORIA_DISPONIBLE = "ZEMA_MEMORIA_DISPONIBLE_MB";

// Bytes the process can still take: the least of the memory the system reports
// available, what the control group's limit leaves, what the limit on the
// address space leaves, and ZEMA_MEMORIA_DISPONIBLE_MB.
uint64_t memoria_disponible();

// Spanish message of a file that needs `necesaria` bytes where `disponible` remain,
// naming it by `archivo` (and `ruta` when not empty).
std::string mensaje_memoria_insuficiente(const std::string& archivo, const std::string& ruta, uint64_t necesaria,
                                         uint64_t disponible);

// Called once at the start of main, before the work allocates. A large month
// allocates gigabytes in blocks of a few megabytes (columns of a loaded table,
// sheet pieces): they come from the heap, which is reused, instead of fresh
// mappings that fault in 4 KiB at a time and go back to the system on release.
void preparar_memoria();

}  // namespace zema
