// The whole command-line run on a month of 250 000 credits with its previous
// period: wall time, peak memory of the validator process and workbook size.
// The validator is started as a child process so its peak memory is its own;
// ZEMA_VALIDADOR_BENCH names another build of it, to compare two in one run.
// Three runs: the positional one (ICC files only, ten sheets), the full job
// (--completa: the same files, plus a ledger of every account of the chart and
// its previous month, the portfolio-versus-ledger comparison, thirteen sheets),
// and the positional one on a month of a million credits; then the same positional
// run on months of systematic faults (findings on nearly every record, every field quoted).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "generador_periodo.h"
#include "periodos_bench.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

using Periodos = zema::bench::PeriodosGenerados;

uint64_t _tamano_carpeta(const fs::path& carpeta) {
  uint64_t total = 0;
  for (const auto& entrada : fs::directory_iterator(carpeta))
    if (entrada.is_regular_file() && entrada.path().extension() == ".txt") total += entrada.file_size();
  return total;
}

// The validator this run measures.
std::string _validador() {
  const char* otro = std::getenv("ZEMA_VALIDADOR_BENCH");
  return otro && *otro ? otro : ZEMA_VALIDADOR;
}

// Arguments of the positional run.
std::vector<std::string> _argumentos_posicionales(const Periodos& p) {
  const fs::path& a = p.actual;
  return {_validador(),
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
  return {_validador(),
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

// Runs the validator with `args` once per iteration and times each run; the peak
// memory of the validator in MB, or nothing when a run failed (the state says so).
// The validator's processor seconds (user and system, over every run) go in a
// counter too: on a busy machine they vary far less than the wall time.
std::optional<double> _correr(benchmark::State& estado, const std::vector<std::string>& args) {
  double pico_mb = 0.0;
  double cpu_s = 0.0;
  const auto en_segundos = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  for (auto _ : estado) {
    rusage uso{};
    const auto inicio = std::chrono::steady_clock::now();
    const bool ok = _ejecutar(args, uso);
    const std::chrono::duration<double> segundos = std::chrono::steady_clock::now() - inicio;
    if (!ok) {
      estado.SkipWithError("El validador terminó con error.");
      return std::nullopt;
    }
    estado.SetIterationTime(segundos.count());
    pico_mb = std::max(pico_mb, static_cast<double>(uso.ru_maxrss) / 1024.0);  // KiB on Linux
    cpu_s += en_segundos(uso.ru_utime) + en_segundos(uso.ru_stime);
  }
  estado.counters["cpu_validador_s"] = benchmark::Counter(cpu_s, benchmark::Counter::kAvgIterations);
  return pico_mb;
}

// Runs the validator on the month of `creditos` credits: wall time, peak memory of
// the validator and size of its workbook, beside the product's targets.
void _medir(benchmark::State& estado, size_t creditos, bool completa, double objetivo_s, double objetivo_mb,
            bool sistematicas = false, double objetivo_libro_mb = 0) {
  const Periodos p = zema::bench::periodos_generados(creditos, sistematicas);
  const auto args = completa ? _argumentos_completa(p) : _argumentos_posicionales(p);
  const fs::path libro = p.actual / ("Resultado_Validacion_ICC_" + std::to_string(zema::FECHA_CORTE_GENERADA) + ".xlsx");
  const std::optional<double> pico_mb = _correr(estado, args);
  if (!pico_mb) return;
  estado.counters["creditos"] = static_cast<double>(creditos);
  estado.counters["entrada_MB"] = static_cast<double>(_tamano_carpeta(p.actual) + _tamano_carpeta(p.anterior)) / 1e6;
  estado.counters["pico_RSS_MB"] = *pico_mb;
  estado.counters["objetivo_s"] = objetivo_s;
  estado.counters["objetivo_pico_MB"] = objetivo_mb;
  estado.counters["libro_MB"] = static_cast<double>(fs::file_size(libro)) / 1e6;
  if (objetivo_libro_mb > 0) estado.counters["objetivo_libro_MB"] = objetivo_libro_mb;
}

// Positional run (ICC files, ten sheets) and full job (ledger and comparison too, thirteen sheets).
void BM_EjecucionCompleta(benchmark::State& estado) { _medir(estado, 250'000, false, 2.5, 1000.0); }
BENCHMARK(BM_EjecucionCompleta)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);

void BM_ValidacionCompleta(benchmark::State& estado) { _medir(estado, 250'000, true, 3.5, 1000.0); }
BENCHMARK(BM_ValidacionCompleta)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);

// A million credits of the same shape: every finding must still reach the workbook.
void BM_EjecucionMillon(benchmark::State& estado) { _medir(estado, 1'000'000, false, 10.0, 3000.0); }
BENCHMARK(BM_EjecucionMillon)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// The month a lender validates first: a systematic fault on nearly every record
// (about nine findings a credit) and every field of every file quoted.
void BM_EjecucionSistematicas(benchmark::State& estado) {
  _medir(estado, 250'000, false, 3.0, 700.0, true, 60.0);
}
BENCHMARK(BM_EjecucionSistematicas)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);

void BM_EjecucionSistematicasMillon(benchmark::State& estado) {
  _medir(estado, 1'000'000, false, 12.0, 2500.0, true);
}
BENCHMARK(BM_EjecucionSistematicasMillon)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

// A credit file of 2 MB of random text (letters, digits, delimiters, quotes, line
// breaks), as a new user might try: millions of findings, every one held and
// written. Generated once per machine.
fs::path _carpeta_aleatoria() {
  const fs::path carpeta = fs::temp_directory_path() / "zema_bench_hallazgos_aleatorios_v1";
  const fs::path archivo = carpeta / "ICC_Credito.txt";
  if (!fs::exists(archivo)) {
    fs::create_directories(carpeta);
    static constexpr std::string_view ALFABETO = "abcdefghijklmnopqrstuvwxyz0123456789||||\"\n";
    std::string texto(2'000'000, ' ');
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (char& c : texto) {
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      c = ALFABETO[x % ALFABETO.size()];
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(archivo.c_str(), "wb"), &std::fclose);
    if (!f || std::fwrite(texto.data(), 1, texto.size(), f.get()) != texto.size()) return {};
  }
  return carpeta;
}

// Rows of every worksheet of a workbook (the findings, plus a few headers and notes).
size_t _filas_libro(const fs::path& libro) {
  int error = 0;
  std::unique_ptr<zip_t, int (*)(zip_t*)> z(zip_open(libro.c_str(), ZIP_RDONLY, &error), &zip_close);
  if (!z) return 0;
  size_t filas = 0;
  const zip_int64_t entradas = zip_get_num_entries(z.get(), 0);
  for (zip_int64_t i = 0; i < entradas; ++i) {
    if (!std::string_view(zip_get_name(z.get(), static_cast<zip_uint64_t>(i), 0)).starts_with("xl/worksheets/sheet"))
      continue;
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> f(zip_fopen_index(z.get(), static_cast<zip_uint64_t>(i), 0),
                                                        &zip_fclose);
    if (!f) continue;
    // "<row " split across two reads is caught by keeping the last four bytes.
    std::string resto;
    std::vector<char> trozo(1 << 20);
    for (zip_int64_t n; (n = zip_fread(f.get(), trozo.data(), trozo.size())) > 0;) {
      std::string texto = resto + std::string(trozo.data(), static_cast<size_t>(n));
      for (size_t p = texto.find("<row "); p != std::string::npos; p = texto.find("<row ", p + 1)) ++filas;
      resto = texto.substr(texto.size() > 4 ? texto.size() - 4 : 0);
    }
  }
  return filas;
}

void BM_HallazgosMasivos(benchmark::State& estado) {
  const fs::path carpeta = _carpeta_aleatoria();
  if (carpeta.empty()) {
    estado.SkipWithError("No se pudo escribir el archivo aleatorio.");
    return;
  }
  const std::vector<std::string> args = {_validador(), (carpeta / "ICC_Credito.txt").string(), "-", "-", "-", "-",
                                         carpeta.string(), "18", "20241231", "36.6243"};
  const std::optional<double> pico_mb = _correr(estado, args);
  if (!pico_mb) return;
  const size_t filas = _filas_libro(carpeta / "Resultado_Validacion_ICC_20241231.xlsx");
  estado.counters["filas_libro"] = static_cast<double>(filas);
  estado.counters["pico_RSS_MB"] = *pico_mb;
  estado.counters["MB_por_millon"] = filas ? *pico_mb * 1e6 / static_cast<double>(filas) : 0.0;
  estado.counters["objetivo_MB_por_millon"] = 400.0;
}
BENCHMARK(BM_HallazgosMasivos)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
