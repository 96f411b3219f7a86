// Writing a findings sheet of a million rows: time, workbook size and peak
// memory (the table itself, then the whole process after writing).
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "app/libro_resultado.h"
#include "intake/inconsistencia.h"

namespace {

namespace fs = std::filesystem;

double _rss_pico_mb() {
  rusage uso{};
  ::getrusage(RUSAGE_SELF, &uso);
  return static_cast<double>(uso.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB on Linux
}

zema::TablaValores _hallazgos(size_t filas) {
  zema::TablaValores t;
  t.columnas.assign(zema::COLUMNAS_INCONSISTENCIAS.begin(), zema::COLUMNAS_INCONSISTENCIAS.end());
  t.filas.reserve(filas);
  for (size_t i = 0; i < filas; ++i)
    t.filas.push_back({std::string("ICC_Credito"), fmt::format("{:010}", i), std::string("01.001.017"),
                       std::string("saldo_principal"), fmt::format("{}.{:02}", i * 7 % 100000, i % 100),
                       std::string("Mayor o igual a 0"),
                       fmt::format("El saldo del crédito {} no cumple la regla de saldo mínimo.", i)});
  return t;
}

void BM_EscribirHojaHallazgos(benchmark::State& state) {
  const size_t filas = static_cast<size_t>(state.range(0));
  const fs::path carpeta = fs::temp_directory_path() / fmt::format("zema_bench_libro_{}", ::getpid());
  fs::create_directories(carpeta);
  const fs::path ruta = carpeta / "Resultado_Validacion_ICC_20240131.xlsx";
  std::vector<std::pair<std::string, zema::TablaValores>> hojas;
  hojas.emplace_back("Credito_Inconsistencias", _hallazgos(filas));
  const double rss_tabla = _rss_pico_mb();
  for (auto _ : state) zema::escribir_libro_resultado(ruta, hojas, {});
  state.counters["filas"] = static_cast<double>(filas);
  state.counters["rss_tabla_MB"] = rss_tabla;
  state.counters["rss_pico_MB"] = _rss_pico_mb();
  state.counters["libro_MB"] = static_cast<double>(fs::file_size(ruta)) / (1024.0 * 1024.0);
  fs::remove_all(carpeta);
}
BENCHMARK(BM_EscribirHojaHallazgos)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
