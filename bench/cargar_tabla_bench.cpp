// Loading speed and peak memory of a month-sized credit file: one million
// credits of 73 columns, pipe-delimited, text fields in quotes.
#include <benchmark/benchmark.h>

#include "principal_bench.h"
#include <sys/resource.h>

#include <filesystem>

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
  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);
  estado.counters["filas"] = static_cast<double>(filas);
  estado.counters["hallazgos"] = static_cast<double>(hallazgos);
  estado.counters["archivo_MB"] = static_cast<double>(tamano) / 1e6;
  estado.counters["pico_RSS_MB"] = static_cast<double>(uso.ru_maxrss) / 1e3;
  estado.counters["pico_sobre_archivo"] = static_cast<double>(uso.ru_maxrss) * 1024.0 / static_cast<double>(tamano);
}
// Argument: 0 without field definitions, 1 with them (quote check on).
BENCHMARK(BM_CargarTablaCredito)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

ZEMA_BENCHMARK_MAIN()
