// The whole command-line run on a month of 250 000 credits with its previous
// period: wall time, peak memory of the validator process and workbook size.
// The validator is started as a child process so its peak memory is its own.
// Three runs: the positional one (ICC files only, ten sheets), the full job
// (--completa: the same files, plus a ledger of every account of the chart and
// its previous month, the portfolio-versus-ledger comparison, thirteen sheets),
// and the positional one on a month of a million credits.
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

// Current and previous period folders of a month of `creditos` credits, generated
// once per machine in the temporary folder.
struct Periodos {
  fs::path actual, anterior;
};

Periodos _periodos(size_t creditos) {
  const fs::path base = fs::temp_directory_path() / ("zema_bench_ejecucion_" + std::to_string(creditos) + "_v" +
                                                     std::to_string(zema::VERSION_GENERADOR));
  zema::OpcionesPeriodo opciones;
  opciones.carpeta = base / "actual";
  opciones.carpeta_anterior = base / "anterior";
  opciones.creditos = creditos;
  // The last file written marks a complete pair of folders.
  if (!fs::exists(opciones.carpeta_anterior / "ISC_Saldos.txt")) zema::generar_periodo(opciones);
  return Periodos{opciones.carpeta, opciones.carpeta_anterior};
}

uint64_t _tamano_carpeta(const fs::path& carpeta) {
  uint64_t total = 0;
  for (const auto& entrada : fs::directory_iterator(carpeta))
    if (entrada.is_regular_file() && entrada.path().extension() == ".txt") total += entrada.file_size();
  return total;
}

// Arguments of the positional run.
std::vector<std::string> _argumentos_posicionales(const Periodos& p) {
  const fs::path& a = p.actual;
  return {ZEMA_VALIDADOR,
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
}

// Arguments of the full job: both folders, their ISC_Saldos found in them.
std::vector<std::string> _argumentos_completa(const Periodos& p) {
  return {ZEMA_VALIDADOR,
          "--completa",
          "--carpeta-actual",
          p.actual.string(),
          "--carpeta-anterior",
          p.anterior.string(),
          "--fecha-corte",
          std::to_string(zema::FECHA_CORTE_GENERADA),
          "--tipo-cambio",
          "36.6243"};
}

// Runs the validator with `args` and returns its resource use; false when it failed.
bool _ejecutar(std::vector<std::string> args, rusage& uso) {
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

// Runs the validator on the month of `creditos` credits: wall time, peak memory of
// the validator and size of its workbook, beside the product's targets.
void _medir(benchmark::State& estado, size_t creditos, bool completa, double objetivo_s, double objetivo_mb) {
  const Periodos p = _periodos(creditos);
  const auto args = completa ? _argumentos_completa(p) : _argumentos_posicionales(p);
  const fs::path libro = p.actual / ("Resultado_Validacion_ICC_" + std::to_string(zema::FECHA_CORTE_GENERADA) + ".xlsx");
  double pico_mb = 0.0;
  for (auto _ : estado) {
    rusage uso{};
    const auto inicio = std::chrono::steady_clock::now();
    const bool ok = _ejecutar(args, uso);
    const std::chrono::duration<double> segundos = std::chrono::steady_clock::now() - inicio;
    if (!ok) {
      estado.SkipWithError("El validador terminó con error.");
      return;
    }
    estado.SetIterationTime(segundos.count());
    pico_mb = std::max(pico_mb, static_cast<double>(uso.ru_maxrss) / 1024.0);  // KiB on Linux
  }
  estado.counters["creditos"] = static_cast<double>(creditos);
  estado.counters["entrada_MB"] = static_cast<double>(_tamano_carpeta(p.actual) + _tamano_carpeta(p.anterior)) / 1e6;
  estado.counters["pico_RSS_MB"] = pico_mb;
  estado.counters["objetivo_s"] = objetivo_s;
  estado.counters["objetivo_pico_MB"] = objetivo_mb;
  estado.counters["libro_MB"] = static_cast<double>(fs::file_size(libro)) / 1e6;
}

// Positional run (ICC files, ten sheets) and full job (ledger and comparison too, thirteen sheets).
void BM_EjecucionCompleta(benchmark::State& estado) { _medir(estado, 250'000, false, 3.0, 1000.0); }
BENCHMARK(BM_EjecucionCompleta)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);

void BM_ValidacionCompleta(benchmark::State& estado) { _medir(estado, 250'000, true, 3.5, 1000.0); }
BENCHMARK(BM_ValidacionCompleta)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);

// A million credits of the same shape: every finding must still reach the workbook.
void BM_EjecucionMillon(benchmark::State& estado) { _medir(estado, 1'000'000, false, 12.0, 3000.0); }
BENCHMARK(BM_EjecucionMillon)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
