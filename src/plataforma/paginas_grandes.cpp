#include "plataforma/paginas_grandes.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace zema {

void reiniciar_con_paginas_grandes(char** argv) {
  if (std::getenv("ZEMA_SIN_PAGINAS_GRANDES")) return;
  const char* actuales = std::getenv("GLIBC_TUNABLES");
  std::string ajustes = actuales ? actuales : "";
  if (ajustes.find("glibc.malloc.hugetlb") != std::string::npos) return;
  // The marker stops a second restart even if the library ignored the tunable.
  if (std::getenv("ZEMA_PAGINAS_GRANDES")) return;
  // Blocks up to 32 MiB (a column of a loaded table, a sheet piece) come from the
  // heap, which lies on huge pages and is reused, instead of fresh mappings that
  // fault in 4 KiB at a time.
  if (ajustes.find("glibc.malloc.mmap_threshold") == std::string::npos)
    ajustes += ajustes.empty() ? "glibc.malloc.mmap_threshold=33554432" : ":glibc.malloc.mmap_threshold=33554432";
  ajustes += ":glibc.malloc.hugetlb=1";
  if (::setenv("GLIBC_TUNABLES", ajustes.c_str(), 1) != 0 || ::setenv("ZEMA_PAGINAS_GRANDES", "1", 1) != 0) return;
  ::execv("/proc/self/exe", argv);
  // The restart failed: go on without it and leave the children's environment as it was.
  if (actuales) ::setenv("GLIBC_TUNABLES", actuales, 1);
  else ::unsetenv("GLIBC_TUNABLES");
  ::unsetenv("ZEMA_PAGINAS_GRANDES");
}

}  // namespace zema
