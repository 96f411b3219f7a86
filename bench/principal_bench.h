#pragma once
// Entry of the in-process benchmarks: like the program, they set up the
// allocator first, so their figures are those of a real run.
#include <benchmark/benchmark.h>

#include "plataforma/memoria.h"

#define ZEMA_BENCHMARK_MAIN()                                                \
  int main(int argc, char** argv) {                                          \
    zema::preparar_memoria();                                                \
    benchmark::Initialize(&argc, argv);                                      \
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;        \
    benchmark::RunSpecifiedBenchmarks();                                     \
    benchmark::Shutdown();                                                   \
    return 0;                                                                \
  }
