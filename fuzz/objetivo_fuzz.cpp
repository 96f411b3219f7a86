// libFuzzer entry of one target, chosen by ZEMA_OBJETIVO_FUZZ at build time.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "entradas_fuzz.h"

namespace {

// Scans OBJETIVOS_FUZZ for the name fixed at build time. An unknown name is printed and the
// process aborts, so a fuzzer built with a bad target name fails on its first input.
void (*_entrada())(std::string_view) {
  for (const auto& objetivo : zema::fuzz::OBJETIVOS_FUZZ)
    if (objetivo.nombre == ZEMA_OBJETIVO_FUZZ) return objetivo.entrada;
  std::fprintf(stderr, "Objetivo de fuzzing desconocido: %s\n", ZEMA_OBJETIVO_FUZZ);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* datos, size_t largo) {
  // The function-local static resolves the target once, on the first input, and every later input
  // reuses that pointer.
  static const auto entrada = _entrada();
  entrada(std::string_view(reinterpret_cast<const char*>(datos), largo));
  return 0;
}
