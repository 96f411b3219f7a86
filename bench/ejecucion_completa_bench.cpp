// The whole command-line run on a month of 250 000 credits with its previous
// period: wall time, peak memory of the validator process and workbook size.
// The validator is started as a child process so its peak memory is its own.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "generador_periodo.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr size_t kCreditos = 250'000;

// Current and previous period folders, generated once per machine in the temporary folder.
struct Periodos {
  fs::path actual, anterior;
};

const Periodos& _periodos() {
  static const Periodos periodos = [] {
    const fs::path base = fs::temp_directory_path() / ("zema_bench_ejecucion_250000_v" + std::to_string(zema::VERSION_GENERADOR));
    zema::OpcionesPeriodo opciones;
    opciones.carpeta = base / "actual";
    opciones.carpeta_anterior = base / "anterior";
    opciones.creditos = kCreditos;
    // The last file written marks a complete pair of folders.
    if (!fs::exists(opciones.carpeta_anterior / "ISC_Saldos.txt")) zema::generar_periodo(opciones);
    return Periodos{opciones.carpeta, opciones.carpeta_anterior};
  }();
  return periodos;
}

uint64_t _tamano_carpeta(const fs::path& carpeta) {
  uint64_t total = 0;
  for (const auto& entrada : fs::directory_iterator(carpeta))
    if (entrada.is_regular_file() && entrada.path().extension() == ".txt") total += entrada.file_size();
  return total;
}

// Runs the validator on the period and returns its resource use; false when it failed.
bool _ejecutar(const Periodos& p, rusage& uso) {
  const fs::path& a = p.actual;
  std::vector<std::string> args = {ZEMA_VALIDADOR,
                                   (a / "ICC_Credito.txt").string(),
                                   (a / "ICC_Persona.txt").string(),
                                   (a / "ICC_Credito_Persona.txt").string(),
                                   (a / "ICC_Analista.txt").string(),
                                   "-",
                                   a.string(),
                                   "18",
                                   std::to_string(zema::FECHA_CORTE_GENERADA),
                                   "36.6243",
                                   p.anterior.string()};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t acciones;
  posix_spawn_file_actions_init(&acciones);
  posix_spawn_file_actions_addopen(&acciones, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t hijo = 0;
  const int error = posix_spawn(&hijo, argv[0], &acciones, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&acciones);
  if (error != 0) return false;
  int estado = 0;
  if (::wait4(hijo, &estado, 0, &uso) != hijo) return false;
  return WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
}

void BM_EjecucionCompleta(benchmark::State& estado) {
  const auto& p = _periodos();
  const fs::path libro = p.actual / ("Resultado_Validacion_ICC_" + std::to_string(zema::FECHA_CORTE_GENERADA) + ".xlsx");
  double pico_mb = 0.0;
  for (auto _ : estado) {
    rusage uso{};
    const auto inicio = std::chrono::steady_clock::now();
    const bool ok = _ejecutar(p, uso);
    const std::chrono::duration<double> segundos = std::chrono::steady_clock::now() - inicio;
    if (!ok) {
      estado.SkipWithError("El validador terminó con error.");
      return;
    }
    estado.SetIterationTime(segundos.count());
    pico_mb = std::max(pico_mb, static_cast<double>(uso.ru_maxrss) / 1024.0);  // KiB on Linux
  }
  estado.counters["creditos"] = static_cast<double>(kCreditos);
  estado.counters["entrada_MB"] = static_cast<double>(_tamano_carpeta(p.actual) + _tamano_carpeta(p.anterior)) / 1e6;
  estado.counters["pico_RSS_MB"] = pico_mb;
  estado.counters["libro_MB"] = static_cast<double>(fs::file_size(libro)) / 1e6;
}
BENCHMARK(BM_EjecucionCompleta)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
