// Loading speed and peak memory of a month-sized credit file: one million
// credits of 73 columns, pipe-delimited, text fields in quotes. The same file
// is also read in two other shapes, without any quote and with every field in
// quotes (as many export tools write), side by side.
#include <benchmark/benchmark.h>

#include "principal_bench.h"
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ejecucion/validacion_icc.h"
#include "generador_periodo.h"
#include "intake/carga.h"

namespace {

constexpr size_t kCreditos = 1'000'000;

// The generated file, built once per machine (kept in the temporary folder).
const std::filesystem::path& _archivo_credito() {
  static const std::filesystem::path ruta = [] {
    zema::OpcionesPeriodo opciones;
    opciones.carpeta = std::filesystem::temp_directory_path() / ("zema_bench_periodo_1000000_v" + std::to_string(zema::VERSION_GENERADOR));
    opciones.creditos = kCreditos;
    const auto archivo = opciones.carpeta / "ICC_Credito.txt";
    if (!std::filesystem::exists(archivo)) {
      std::filesystem::create_directories(opciones.carpeta);
      zema::escribir_icc_credito(opciones);
    }
    return archivo;
  }();
  return ruta;
}

// Shapes of the same credits: no quotes, text fields quoted (the generated
// file) and every field quoted, header included, as the generator writes a
// month of systematic faults.
enum Forma { sin_comillas, texto_entre_comillas, todo_entre_comillas };
constexpr std::array<const char*, 3> NOMBRES_FORMA = {"sin", "texto", "todo"};

// One line of the generated file rewritten in `forma`: the fields split at the
// pipes outside quotes, their quotes undone, then written back, quoted (a quote
// doubled) for every field or for none.
void _reescribir_linea(std::string_view linea, Forma forma, std::string& salida, std::string& valor) {
  size_t i = 0;
  bool primero = true;
  while (true) {
    valor.clear();
    if (i < linea.size() && linea[i] == '"') {
      for (++i; i < linea.size(); ++i) {
        if (linea[i] == '"') {
          if (i + 1 < linea.size() && linea[i + 1] == '"') {
            valor.push_back('"');
            ++i;
          } else {
            ++i;
            break;
          }
        } else {
          valor.push_back(linea[i]);
        }
      }
    }
    while (i < linea.size() && linea[i] != '|') valor.push_back(linea[i++]);
    if (!primero) salida.push_back('|');
    primero = false;
    if (forma == todo_entre_comillas) {
      salida.push_back('"');
      for (const char c : valor) {
        salida.push_back(c);
        if (c == '"') salida.push_back('"');
      }
      salida.push_back('"');
    } else {
      // A quote inside an unquoted field is a plain byte; only one at its start would open quotes.
      if (valor.find_first_of("|\r\n") != std::string::npos || (!valor.empty() && valor.front() == '"'))
        throw std::runtime_error("un valor del archivo generado no se puede escribir sin comillas");
      salida += valor;
    }
    if (i >= linea.size()) break;
    ++i;  // the pipe
  }
  salida.push_back('\n');
}

// The credit file in `forma`, rewritten once beside the generated one.
std::filesystem::path _archivo_en_forma(Forma forma) {
  const auto& generado = _archivo_credito();
  if (forma == texto_entre_comillas) return generado;
  const auto ruta = generado.parent_path() /
                    (forma == sin_comillas ? "ICC_Credito_sin_comillas.txt" : "ICC_Credito_todo_entre_comillas.txt");
  if (std::filesystem::exists(ruta)) return ruta;
  std::ifstream entrada(generado, std::ios::binary);
  const std::string texto((std::istreambuf_iterator<char>(entrada)), std::istreambuf_iterator<char>());
  std::string salida, valor;
  salida.reserve(texto.size() + texto.size() / 2);
  for (size_t a = 0; a < texto.size();) {
    size_t z = texto.find('\n', a);
    if (z == std::string::npos) z = texto.size();
    _reescribir_linea(std::string_view(texto).substr(a, z - a), forma, salida, valor);
    a = z + 1;
  }
  const auto temporal = std::filesystem::path(ruta).concat(".parcial");
  std::ofstream(temporal, std::ios::binary).write(salida.data(), static_cast<std::streamsize>(salida.size()));
  std::filesystem::rename(temporal, ruta);
  return ruta;
}

// Field definitions in which the quoted columns of the generated file are varchar.
zema::EspecificacionesArchivo _definiciones() {
  zema::EspecificacionesArchivo defs;
  for (const auto& nombre : zema::COLUMNAS_CREDITO_ESPERADAS) {
    const bool texto = nombre == "id_credito" || nombre == "id_credito_anterior" || nombre == "id_linea" ||
                       nombre == "id_oficina" || nombre == "observaciones" || nombre == "cta_contable" || nombre == "id_credito_grupo" ||
                       nombre == "id_analista";
    defs.push_back({nombre, texto ? "varchar" : "numeric", 0, 0, 1});
  }
  return defs;
}

void _contadores_memoria(benchmark::State& estado, int64_t tamano) {
  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);
  estado.counters["archivo_MB"] = static_cast<double>(tamano) / 1e6;
  estado.counters["pico_RSS_MB"] = static_cast<double>(uso.ru_maxrss) / 1e3;
  estado.counters["pico_sobre_archivo"] = static_cast<double>(uso.ru_maxrss) * 1024.0 / static_cast<double>(tamano);
}

void BM_CargarTablaCredito(benchmark::State& estado) {
  const auto& archivo = _archivo_credito();
  const auto tamano = static_cast<int64_t>(std::filesystem::file_size(archivo));
  const auto defs = _definiciones();
  size_t filas = 0, hallazgos = 0;
  for (auto _ : estado) {
    // The run cleans every cell while it reads; so does the measure.
    auto carga = zema::cargar_tabla(archivo.string(), zema::COLUMNAS_CREDITO_ESPERADAS, "ICC_Credito", nullptr,
                                    false, estado.range(0) ? &defs : nullptr, true);
    filas = carga.tabla.num_filas();
    hallazgos = carga.inconsistencias.size();
    benchmark::DoNotOptimize(carga);
  }
  estado.SetBytesProcessed(estado.iterations() * tamano);
  estado.counters["filas"] = static_cast<double>(filas);
  estado.counters["hallazgos"] = static_cast<double>(hallazgos);
  _contadores_memoria(estado, tamano);
}
// Argument: 0 without field definitions, 1 with them (quote check on).
BENCHMARK(BM_CargarTablaCredito)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

double _segundos_cpu() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double _mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0.0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The three shapes read one after another in each iteration (the order turning
// from one iteration to the next), so that the machine's changing speed touches
// them alike. Counters: each shape's MB/s of its own file from the median wall
// time and from the median CPU time, and how fast the
// fully quoted file is read against the unquoted one (records per second, wall
// and CPU: their median times' ratio). Without field definitions: the quote
// check would put a finding on every text field of the unquoted file.
void BM_FormasCredito(benchmark::State& estado) {
  std::array<std::filesystem::path, 3> rutas;
  std::array<double, 3> tamanos{};
  for (int f = 0; f < 3; ++f) {
    rutas[f] = _archivo_en_forma(static_cast<Forma>(f));
    tamanos[f] = static_cast<double>(std::filesystem::file_size(rutas[f]));
  }
  std::array<std::vector<double>, 3> pared, cpu;
  std::array<size_t, 3> filas{};
  int vuelta = 0;
  for (auto _ : estado) {
    for (int k = 0; k < 3; ++k) {
      const int f = (k + vuelta) % 3;
      const auto t0 = std::chrono::steady_clock::now();
      const double c0 = _segundos_cpu();
      auto carga = zema::cargar_tabla(rutas[f].string(), zema::COLUMNAS_CREDITO_ESPERADAS, "ICC_Credito", nullptr,
                                      false, nullptr, true);
      const double c1 = _segundos_cpu();
      const auto t1 = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(carga);
      filas[f] = carga.tabla.num_filas();
      pared[f].push_back(std::chrono::duration<double>(t1 - t0).count());
      cpu[f].push_back(c1 - c0);
    }
    ++vuelta;
  }
  if (filas[0] != filas[1] || filas[1] != filas[2]) estado.SkipWithError("las tres formas no dan las mismas filas");
  std::array<double, 3> t{}, tc{};
  for (int f = 0; f < 3; ++f) {
    t[f] = _mediana(pared[f]);
    tc[f] = _mediana(cpu[f]);
    estado.counters[std::string(NOMBRES_FORMA[f]) + "_MB_s"] = tamanos[f] / t[f] / 1e6;
    estado.counters[std::string(NOMBRES_FORMA[f]) + "_MB_s_cpu"] = tamanos[f] / tc[f] / 1e6;
  }
  estado.counters["todo_sobre_sin"] = t[sin_comillas] / t[todo_entre_comillas];
  estado.counters["todo_sobre_sin_cpu"] = tc[sin_comillas] / tc[todo_entre_comillas];
  estado.counters["filas"] = static_cast<double>(filas[0]);
  _contadores_memoria(estado, static_cast<int64_t>(tamanos[todo_entre_comillas]));
}
BENCHMARK(BM_FormasCredito)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

ZEMA_BENCHMARK_MAIN()
