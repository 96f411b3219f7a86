// The ledger side of the full job alone, in process, on the 250 000-credit month
// whose ledger holds every account of the chart: the ISC_Saldos checks of both
// months, and the portfolio-versus-ledger comparison, both on the portfolio
// tables the ICC run keeps (what the job does) and reading every file again.
#include <benchmark/benchmark.h>

#include "principal_bench.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "accounting/cuadre_icc_isc.h"
#include "accounting/validacion_isc.h"
#include "generador_periodo.h"
#include "periodos_bench.h"
#include "intake/carga.h"
#include "reference/estructura.h"
#include "reference/recursos.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kCreditos = 250'000;

const zema::bench::PeriodosGenerados& _periodos() {
  static const zema::bench::PeriodosGenerados periodos = [] {
    // Reference data comes from the source tree.
    ::setenv(zema::VARIABLE_DIR_RECURSOS, fs::path(ZEMA_DIR_REFERENCIA_GENERADOR).parent_path().c_str(), 1);
    return zema::bench::periodos_generados(kCreditos);
  }();
  return periodos;
}

void BM_ValidarArchivosISC(benchmark::State& estado) {
  const auto& p = _periodos();
  size_t hallazgos = 0;
  for (auto _ : estado) {
    const auto r = zema::validar_archivos_isc((p.actual / "ISC_Saldos.txt").string(),
                                              (p.anterior / "ISC_Saldos.txt").string(), 36.6243);
    hallazgos = r.inconsistencias.size();
    benchmark::DoNotOptimize(hallazgos);
  }
  estado.counters["hallazgos"] = static_cast<double>(hallazgos);
}
BENCHMARK(BM_ValidarArchivosISC)->Unit(benchmark::kMillisecond);

void BM_CuadreICCISC(benchmark::State& estado) {
  const auto& p = _periodos();
  for (auto _ : estado) {
    const auto r = zema::crear_cuadre_saldos_icc_isc((p.actual / "ICC_Credito.txt").string(),
                                                     (p.actual / "ICC_Obligacion.txt").string(),
                                                     (p.actual / "ISC_Saldos.txt").string(), 36.6243);
    benchmark::DoNotOptimize(r.tabla.filas.size());
  }
  estado.counters["creditos"] = static_cast<double>(kCreditos);
}
BENCHMARK(BM_CuadreICCISC)->Unit(benchmark::kMillisecond);

// A current file loaded and cleaned as the ICC run loads it.
zema::Tabla _cargar(const fs::path& ruta, const std::string& clave, const zema::MapaAlias* alias) {
  const auto especificaciones = zema::cargar_especificaciones_archivos_icc();
  const auto& espec = especificaciones.at(clave);
  std::vector<std::string> columnas;
  for (const auto& e : espec) columnas.push_back(e.nombre);
  zema::Tabla t = zema::cargar_tabla(ruta.string(), columnas, clave, alias, true, &espec).tabla;
  t.transformar_celdas([](std::string_view v) { return zema::limpiar_texto(v); });
  return t;
}

void BM_CuadreDesdeTablas(benchmark::State& estado) {
  const auto& p = _periodos();
  const zema::Tabla credito = _cargar(p.actual / "ICC_Credito.txt", "icc_credito", nullptr);
  const zema::Tabla obligacion = _cargar(p.actual / "ICC_Obligacion.txt", "icc_obligacion", &zema::ALIAS_CAMPOS);
  for (auto _ : estado) {
    const auto r =
        zema::crear_cuadre_desde_tablas(credito, &obligacion, (p.actual / "ISC_Saldos.txt").string(), 36.6243);
    benchmark::DoNotOptimize(r.tabla.filas.size());
  }
  estado.counters["creditos"] = static_cast<double>(kCreditos);
}
BENCHMARK(BM_CuadreDesdeTablas)->Unit(benchmark::kMillisecond);

}  // namespace

ZEMA_BENCHMARK_MAIN()
