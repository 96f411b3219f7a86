// The field checks alone (type, length, precision and required fields of every
// value) on the four main files of the month of systematic faults, 250 000
// credits quoted throughout: the tables are loaded once, the checks run on them
// as the run does, each file's findings into a list of its own.
#include <benchmark/benchmark.h>

#include "principal_bench.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "generador_periodo.h"
#include "intake/carga.h"
#include "intake/validacion_campos.h"
#include "periodos_bench.h"
#include "reference/estructura.h"
#include "reference/recursos.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kCreditos = 250'000;

struct Archivo {
  std::string clave, etiqueta;
  zema::Tabla tabla;
};

struct Mes {
  zema::MapaEspecificaciones especificaciones;
  std::vector<Archivo> archivos;
};

const Mes& _mes() {
  static const std::unique_ptr<Mes> mes = [] {
    // Reference data comes from the source tree.
    ::setenv(zema::VARIABLE_DIR_RECURSOS, fs::path(ZEMA_DIR_REFERENCIA_GENERADOR).parent_path().c_str(), 1);
    const zema::bench::PeriodosGenerados periodos = zema::bench::periodos_generados(kCreditos, true);
    auto m = std::make_unique<Mes>();
    m->especificaciones = zema::cargar_especificaciones_archivos_icc();
    for (const auto& [clave, etiqueta] : {std::pair{"icc_credito", "ICC_Credito"}, {"icc_persona", "ICC_Persona"},
                                          {"icc_credito_persona", "ICC_Credito_Persona"},
                                          {"icc_analista", "ICC_Analista"}}) {
      const auto& espec = m->especificaciones.at(clave);
      std::vector<std::string> columnas;
      for (const auto& e : espec) columnas.push_back(e.nombre);
      const fs::path ruta = periodos.actual / (std::string(etiqueta) + ".txt");
      m->archivos.push_back(
          {clave, etiqueta,
           zema::cargar_tabla(ruta.string(), columnas, etiqueta, &zema::ALIAS_CAMPOS, true, &espec, true).tabla});
    }
    return m;
  }();
  return *mes;
}

void BM_ValidacionCampos(benchmark::State& estado) {
  const Mes& m = _mes();
  size_t hallazgos = 0, bytes = 0;
  for (auto _ : estado) {
    hallazgos = bytes = 0;
    for (const Archivo& a : m.archivos) {
      zema::ListaHallazgos lista;
      zema::validar_datos_genericos_archivo(a.tabla, m.especificaciones.at(a.clave), a.etiqueta, lista);
      hallazgos += lista.size();
      bytes += lista.bytes();
      benchmark::DoNotOptimize(lista);
    }
  }
  estado.counters["creditos"] = static_cast<double>(m.archivos.front().tabla.num_filas());
  estado.counters["hallazgos"] = static_cast<double>(hallazgos);
  estado.counters["lista_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_ValidacionCampos)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

}  // namespace

ZEMA_BENCHMARK_MAIN()
