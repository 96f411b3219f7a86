// Writing the result workbook: cells per second (wall time, every core), workbook
// size and peak memory, for the sheets that dominate a run:
// - the findings of a million credits (a million rows of seven texts);
// - the classification and state sheets of a 250 000-credit month (9 million
//   cells, mostly numbers);
// - findings past the rows a sheet holds, which continue on a second sheet.
#include <sys/resource.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <benchmark/benchmark.h>

#include "principal_bench.h"
#include <fmt/format.h>

#include "rules/clasificacion_provision.h"
#include "ejecucion/diseno_libro.h"
#include "libro/libro_resultado.h"
#include "nucleo/inconsistencia.h"

namespace {

namespace fs = std::filesystem;
using Hojas = std::vector<std::pair<std::string, zema::TablaValores>>;

// CPU seconds of every thread of the process so far.
double _cpu_s() {
  rusage uso{};
  ::getrusage(RUSAGE_SELF, &uso);
  const auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return s(uso.ru_utime) + s(uso.ru_stime);
}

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

zema::Valor _monto(size_t i, size_t k) { return static_cast<double>((i * 7919 + k * 104729) % 10000000) / 100.0; }

// One classification row and one state row per credit, with the kinds of values the run gives.
Hojas _clasificacion(size_t creditos) {
  static const char* const LETRAS[] = {"A", "B", "C", "D", "E"};
  static const char* const ESTADOS[] = {"1 (Vigente)", "2 (Prorrogado)", "3 (Reestructurado)", "4 (Vencido)"};
  zema::TablaValores clasif{zema::COLUMNAS_CLASIFICACION, {}}, situacion{zema::COLUMNAS_SITUACION, {}};
  clasif.filas.reserve(creditos);
  situacion.filas.reserve(creditos);
  for (size_t i = 0; i < creditos; ++i) {
    const int64_t clase = static_cast<int64_t>(i % 5 + 1);
    const std::string id = fmt::format("CR-{:08}", i);
    const bool contagio = i % 7 == 0;
    clasif.filas.push_back({id, fmt::format("P-{:08}", i / 2), std::string("Microcrédito"),
                            static_cast<double>(i % 120), clase, std::string(LETRAS[clase - 1]), clase,
                            std::string(LETRAS[clase - 1]), contagio ? zema::Valor{clase} : zema::Valor{},
                            contagio ? zema::Valor{std::string(LETRAS[clase - 1])} : zema::Valor{},
                            contagio ? zema::Valor{fmt::format("CR-{:08}", i + 1)} : zema::Valor{std::string()},
                            clase, std::string(LETRAS[clase - 1]), i % 11 != 0, _monto(i, 1), _monto(i, 2),
                            _monto(i, 3), 0.01 * static_cast<double>(clase * clase), _monto(i, 4), _monto(i, 5),
                            i % 13 != 0, static_cast<int64_t>(i % 4 + 1), std::string(ESTADOS[i % 4]),
                            static_cast<int64_t>(i % 3 + 1), std::string("1 (Normal)")});
    situacion.filas.push_back({id, std::string(ESTADOS[i % 4]), std::string("1 (Normal)"), std::string("1401010101"),
                               _monto(i, 1), _monto(i, 5), _monto(i, 2), _monto(i, 6),
                               static_cast<int64_t>(i % 120), _monto(i, 7), _monto(i, 8)});
  }
  Hojas hojas;
  hojas.emplace_back("Clasif_Provision", std::move(clasif));
  hojas.emplace_back("Situacion_Estado", std::move(situacion));
  return hojas;
}

size_t _celdas(const Hojas& hojas) {
  size_t n = 0;
  for (const auto& [nombre, t] : hojas) n += t.columnas.size() * (t.num_filas() + 1);
  return n;
}

size_t _hojas_del_libro(const fs::path& ruta) {
  int error = 0;
  zip_t* z = zip_open(ruta.c_str(), ZIP_RDONLY, &error);
  if (!z) return 0;
  size_t n = 0;
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i)
    if (std::string_view(zip_get_name(z, static_cast<zip_uint64_t>(i), 0)).starts_with("xl/worksheets/")) ++n;
  zip_close(z);
  return n;
}

// The tables with the look the workbook's layout declares for their names.
std::vector<zema::HojaLibro> _hojas_libro(const Hojas& hojas, const std::map<std::string, int>& filas_inicio) {
  std::vector<zema::HojaLibro> libro;
  for (const auto& [nombre, tabla] : hojas) {
    const zema::HojaDiseno* d = zema::buscar_hoja_diseno(nombre);
    const auto fila = filas_inicio.find(nombre);
    libro.push_back({nombre, tabla, d ? &d->diseno : nullptr,
                     fila == filas_inicio.end() ? 0 : static_cast<size_t>(fila->second)});
  }
  return libro;
}

void _escribir(benchmark::State& state, const Hojas& hojas, const std::map<std::string, int>& filas_inicio) {
  const fs::path carpeta = fs::temp_directory_path() / fmt::format("zema_bench_libro_{}", ::getpid());
  fs::create_directories(carpeta);
  const fs::path ruta = carpeta / "Resultado_Validacion_ICC_20240131.xlsx";
  const double rss_tablas = _rss_pico_mb();
  double segundos = 0;
  const double cpu_antes = _cpu_s();
  for (auto _ : state) {
    const auto inicio = std::chrono::steady_clock::now();
    zema::escribir_libro_resultado(ruta, _hojas_libro(hojas, filas_inicio));
    segundos += std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
  }
  const double celdas = static_cast<double>(_celdas(hojas));
  state.counters["celdas"] = celdas;
  // On wall time: the writer uses every core.
  state.counters["celdas_por_s"] = celdas * static_cast<double>(state.iterations()) / segundos;
  // CPU of all threads per workbook: on a busy machine, wall time alone hides what the writer costs.
  state.counters["cpu_s"] = (_cpu_s() - cpu_antes) / static_cast<double>(state.iterations());
  state.counters["nucleos"] = std::thread::hardware_concurrency();
  state.counters["hojas"] = static_cast<double>(_hojas_del_libro(ruta));
  state.counters["rss_tablas_MB"] = rss_tablas;
  state.counters["rss_pico_MB"] = _rss_pico_mb();
  state.counters["libro_MB"] = static_cast<double>(fs::file_size(ruta)) / (1024.0 * 1024.0);
  fs::remove_all(carpeta);
}

void BM_EscribirHojaHallazgos(benchmark::State& state) {
  Hojas hojas;
  hojas.emplace_back("Credito_Inconsistencias", _hallazgos(static_cast<size_t>(state.range(0))));
  _escribir(state, hojas, {});
}
BENCHMARK(BM_EscribirHojaHallazgos)->Arg(1'000'000)->Iterations(2)->UseRealTime()->Unit(benchmark::kSecond);

void BM_EscribirClasificacionYSituacion(benchmark::State& state) {
  _escribir(state, _clasificacion(static_cast<size_t>(state.range(0))),
            {{"Clasif_Provision", 3}, {"Situacion_Estado", 3}});
}
BENCHMARK(BM_EscribirClasificacionYSituacion)->Arg(250'000)->Iterations(2)->UseRealTime()->Unit(benchmark::kSecond);

// More findings than a sheet holds: the last ones continue on "Credito_Inconsistencias (2)".
void BM_EscribirHallazgosPasadoElLimite(benchmark::State& state) {
  Hojas hojas;
  hojas.emplace_back("Credito_Inconsistencias", _hallazgos(static_cast<size_t>(state.range(0))));
  _escribir(state, hojas, {});
}
BENCHMARK(BM_EscribirHallazgosPasadoElLimite)->Arg(1'200'000)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

ZEMA_BENCHMARK_MAIN()
