#pragma once
// Entry of the in-process benchmarks: like the program, they run with large
// blocks on huge pages, so their figures are those of a real run.
#include <benchmark/benchmark.h>

#include "plataforma/paginas_grandes.h"

#define ZEMA_BENCHMARK_MAIN()                                                \
  int main(int argc, char** argv) {                                          \
    zema::reiniciar_con_paginas_grandes(argv);                               \
    benchmark::Initialize(&argc, argv);                                      \
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;        \
    benchmark::RunSpecifiedBenchmarks();                                     \
    benchmark::Shutdown();                                                   \
    return 0;                                                                \
  }
