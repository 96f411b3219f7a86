// The person rules and the cross-file rules over a generated month of 250 000
// credits (about 257 000 persons and as many relations): the indexes they
// share, the duplicate checks of persons and pairs, steps 41 to 43 of the
// per-credit pass, the per-person pass and the credit-person pass.
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "principal_bench.h"

#include "ejecucion/validacion_icc.h"
#include "generador_periodo.h"
#include "periodos_bench.h"
#include "intake/carga.h"
#include "reference/catalogos.h"
#include "rules/cruces.h"
#include "rules/entorno.h"
#include "coverage/hallazgos.h"
#include "rules/personas.h"

namespace {

namespace fs = std::filesystem;
using namespace zema;

// Credits requested from periodos_generados, so every benchmark here reads the month generated for
// this count.
constexpr size_t kCreditos = 250'000;

// Tables of the current period, loaded and cleaned as the run leaves them, and
// the reference data of the run.
struct Mes {
  Tabla credito, persona, credito_persona, analista, linea;
  CatalogosLocales catalogos;
  EtiquetasCatalogos etiquetas;
  std::set<std::string> municipios, actividades;
  PorcentajesProvision porcentajes;
};

Tabla _cargar(const fs::path& ruta, const std::vector<std::string>& columnas, const std::string& etiqueta) {
  // Passes null where the record-rule benchmark passes ALIAS_CAMPOS and the file's specification,
  // so columns are matched only by the names given; the load's findings are dropped and only the
  // table is kept.
  return cargar_tabla(ruta.string(), columnas, etiqueta, nullptr, true, nullptr, true).tabla;
}

// The same folders as the whole-run benchmark, generated once per machine.
const Mes& _mes() {
  // A function-local static built on the first call and shared by every benchmark in the binary;
  // each benchmark calls it before its timed loop, so generating and loading never fall inside the
  // measured time.
  static const Mes mes = [] {
    const fs::path a = bench::periodos_generados(kCreditos).actual;
    Mes m;
    m.credito = _cargar(a / "ICC_Credito.txt", COLUMNAS_CREDITO_ESPERADAS, "ICC_Credito");
    m.persona = _cargar(a / "ICC_Persona.txt", COLUMNAS_PERSONA_ESPERADAS, "ICC_Persona");
    m.credito_persona = _cargar(a / "ICC_Credito_Persona.txt", COLUMNAS_CREDITO_PERSONA_ESPERADAS, "ICC_Credito_Persona");
    m.analista = _cargar(a / "ICC_Analista.txt", COLUMNAS_ANALISTA_ESPERADAS, "ICC_Analista");
    // The line file is read with just its id and currency columns instead of an expected-columns
    // list.
    m.linea = _cargar(a / "ICC_Linea_Credito.txt", {"id_linea", "id_moneda_linea"}, "ICC_LINEA_CREDITO");
    m.catalogos = cargar_catalogos_locales();
    m.etiquetas = cargar_etiquetas_catalogos_locales();
    m.municipios = cargar_municipios_validos();
    // With no economic-activity catalogue, the set of activities stays empty.
    if (const auto it = m.catalogos.find("id_actividad_economica"); it != m.catalogos.end()) m.actividades = it->second;
    return m;
  }();
  return mes;
}

// Every table and catalogue is passed as a pointer into the Mes, so the result is valid only while
// that Mes lives; the static in _mes keeps it alive for the whole process. No previous-period
// table is set.
EntradasReglas _entradas(const Mes& m) {
  EntradasReglas e;
  e.credito = &m.credito;
  e.persona = &m.persona;
  e.credito_persona = &m.credito_persona;
  e.analista = &m.analista;
  e.linea_credito = &m.linea;
  e.hay_credito = e.hay_persona = e.hay_credito_persona = e.hay_analista = true;
  // The generator's cut-off constant is written as yyyymmdd text and parsed back; the run date is
  // the same day.
  e.fecha_corte = parsear_fecha_yyyymmdd(std::to_string(FECHA_CORTE_GENERADA));
  e.fecha_ejecucion = e.fecha_corte;
  e.catalogos_locales = &m.catalogos;
  e.etiquetas = &m.etiquetas;
  e.municipios = &m.municipios;
  e.actividades = &m.actividades;
  e.porcentajes = &m.porcentajes;
  return e;
}

const EntornoReglas& _entorno() {
  // Built once from the shared month, so each benchmark times its own passes over prebuilt indexes
  // and tables, never the environment's construction.
  static const EntornoReglas e(_entradas(_mes()));
  return e;
}

// Called after the loop, so the findings count is that of the last iteration, with credit, person
// and cross findings summed.
void _contar(benchmark::State& estado, const Hallazgos& h) {
  const Mes& m = _mes();
  estado.counters["creditos"] = static_cast<double>(m.credito.num_filas());
  estado.counters["personas"] = static_cast<double>(m.persona.num_filas());
  estado.counters["relaciones"] = static_cast<double>(m.credito_persona.num_filas());
  estado.counters["hallazgos"] = static_cast<double>(h.credito.size() + h.persona.size() + h.cruces.size());
}

const FiltroReglas& _sin_filtro() {
  // One default filter, static so that the same object is handed to every Hallazgos in the binary.
  static const FiltroReglas filtro;
  return filtro;
}

void BM_IndicesCruce(benchmark::State& estado) {
  const EntornoReglas& e = _entorno();
  for (auto _ : estado) {
    IndicesCruce ic = construir_indices_cruce(e);
    benchmark::DoNotOptimize(ic);
  }
  // Index building records no findings, so an empty set is passed and the findings counter reads
  // zero.
  _contar(estado, Hallazgos(_sin_filtro()));
}
BENCHMARK(BM_IndicesCruce)->Unit(benchmark::kMillisecond);

void BM_DuplicadosPersonaYRelacion(benchmark::State& estado) {
  const EntornoReglas& e = _entorno();
  Hallazgos h(_sin_filtro());
  for (auto _ : estado) {
    // Reset inside the loop so findings do not pile up across iterations; the reset is part of the
    // timing.
    h = Hallazgos(_sin_filtro());
    duplicados_persona(e, h);
    duplicados_credito_persona(e, h);
  }
  _contar(estado, h);
}
BENCHMARK(BM_DuplicadosPersonaYRelacion)->Unit(benchmark::kMillisecond);

// The typed record alone, as the per-credit pass builds it for every step.
void BM_FilaCreditoSola(benchmark::State& estado) {
  const EntornoReglas& e = _entorno();
  for (auto _ : estado)
    for (size_t fila = 0; fila < e.credito.num_filas(); ++fila) {
      // Built only to time its construction; DoNotOptimize on the id keeps it from being removed.
      // Subtracting this time from BM_PasosCredito41a43 leaves the cost of the three steps alone.
      const FilaCredito f(e.credito, fila);
      benchmark::DoNotOptimize(f.cid);
    }
}
BENCHMARK(BM_FilaCreditoSola)->Unit(benchmark::kMillisecond);

// Steps 41 to 43, including the typed record they read.
void BM_PasosCredito41a43(benchmark::State& estado) {
  const EntornoReglas& e = _entorno();
  Hallazgos h(_sin_filtro());
  for (auto _ : estado) {
    h = Hallazgos(_sin_filtro());
    for (size_t fila = 0; fila < e.credito.num_filas(); ++fila) {
      const FilaCredito f(e.credito, fila);
      // One output per credit, keyed by the credit's id and writing into the shared findings.
      SalidaCredito s(h, f.cid);
      paso_analista_existente(e, f, s);
      paso_credito_en_relacion(e, f, s);
      paso_linea_credito(e, f, s);
    }
  }
  _contar(estado, h);
}
BENCHMARK(BM_PasosCredito41a43)->Unit(benchmark::kMillisecond);

void BM_PasadaPersona(benchmark::State& estado) {
  const EntornoReglas& e = _entorno();
  Hallazgos h(_sin_filtro());
  for (auto _ : estado) {
    h = Hallazgos(_sin_filtro());
    pasada_persona(e, h);
  }
  _contar(estado, h);
}
BENCHMARK(BM_PasadaPersona)->Unit(benchmark::kMillisecond);

void BM_PasadaCreditoPersona(benchmark::State& estado) {
  const EntornoReglas& e = _entorno();
  Hallazgos h(_sin_filtro());
  for (auto _ : estado) {
    h = Hallazgos(_sin_filtro());
    pasada_credito_persona(e, h);
  }
  _contar(estado, h);
}
BENCHMARK(BM_PasadaCreditoPersona)->Unit(benchmark::kMillisecond);

}  // namespace

ZEMA_BENCHMARK_MAIN()
