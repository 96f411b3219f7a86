// The record rules alone on a month of 250 000 credits with its previous period:
// building the rule environment (classification base, contagion, indexes) and
// running every pass, on tables already loaded and cleaned.
#include <benchmark/benchmark.h>

#include "principal_bench.h"
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "ejecucion/validacion_icc.h"
#include "generador_periodo.h"
#include "periodos_bench.h"
#include "intake/carga.h"
#include "reference/catalogos.h"
#include "reference/configuracion.h"
#include "reference/estructura.h"
#include "reference/recursos.h"
#include "rules/entorno.h"
#include "rules/reglas_registro.h"

namespace {

namespace fs = std::filesystem;

// Credits requested from periodos_generados, which also yields the previous period's folder read
// below.
constexpr size_t kCreditos = 250'000;

// The loaded and cleaned tables of the generated month, with its reference data.
struct Mes {
  zema::Tabla credito, persona, relacion, analista, linea, anterior;
  zema::CatalogosLocales catalogos;
  zema::EtiquetasCatalogos etiquetas;
  std::set<std::string> municipios, actividades;
  zema::PorcentajesProvision porcentajes;
  zema::MapaEspecificaciones especificaciones;
};

// Column names come from the file's specification, in its order; at throws std::out_of_range for
// an unknown key. The alias map and the specification also go to the loader, and only the table is
// kept.
zema::Tabla _cargar(const fs::path& ruta, const zema::MapaEspecificaciones& especificaciones, const std::string& clave) {
  const auto& espec = especificaciones.at(clave);
  std::vector<std::string> columnas;
  for (const auto& e : espec) columnas.push_back(e.nombre);
  return zema::cargar_tabla(ruta.string(), columnas, clave, &zema::ALIAS_CAMPOS, true, &espec, true).tabla;
}

const Mes& _mes() {
  // Built once on the first call and held through a unique_ptr for the life of the process, so the
  // pointers handed out by _entradas stay valid.
  static const std::unique_ptr<Mes> mes = [] {
    // Reference data comes from the source tree.
    ::setenv(zema::VARIABLE_DIR_RECURSOS, fs::path(ZEMA_DIR_REFERENCIA_GENERADOR).parent_path().c_str(), 1);
    const zema::bench::PeriodosGenerados periodos = zema::bench::periodos_generados(kCreditos);
    auto m = std::make_unique<Mes>();
    m->especificaciones = zema::cargar_especificaciones_archivos_icc();
    m->credito = _cargar(periodos.actual / "ICC_Credito.txt", m->especificaciones, "icc_credito");
    m->persona = _cargar(periodos.actual / "ICC_Persona.txt", m->especificaciones, "icc_persona");
    m->relacion = _cargar(periodos.actual / "ICC_Credito_Persona.txt", m->especificaciones, "icc_credito_persona");
    m->analista = _cargar(periodos.actual / "ICC_Analista.txt", m->especificaciones, "icc_analista");
    m->linea = _cargar(periodos.actual / "ICC_Linea_Credito.txt", m->especificaciones, "icc_linea_credito");
    // The previous period's credit file, read with the current credit specification.
    m->anterior = _cargar(periodos.anterior / "ICC_Credito.txt", m->especificaciones, "icc_credito");
    m->catalogos = zema::cargar_catalogos_locales();
    m->etiquetas = zema::cargar_etiquetas_catalogos_locales();
    m->municipios = zema::cargar_municipios_validos();
    if (auto it = m->catalogos.find("id_actividad_economica"); it != m->catalogos.end()) m->actividades = it->second;
    // Percentages come from config.json in the parent of the generator's reference folder, the
    // same folder set as the resource directory above.
    m->porcentajes = zema::cargar_configuracion_provision(fs::path(ZEMA_DIR_REFERENCIA_GENERADOR).parent_path() /
                                                          "config.json")
                         .porcentajes;
    return m;
  }();
  return *mes;
}

zema::EntradasReglas _entradas(const Mes& m) {
  zema::EntradasReglas e;
  e.credito = &m.credito;
  e.persona = &m.persona;
  e.credito_persona = &m.relacion;
  e.analista = &m.analista;
  e.linea_credito = &m.linea;
  // The previous-period credit table is set as well, alongside the current tables.
  e.credito_anterior = &m.anterior;
  e.hay_credito = e.hay_persona = e.hay_credito_persona = e.hay_analista = true;
  e.fecha_corte = zema::parsear_fecha_yyyymmdd(std::to_string(zema::FECHA_CORTE_GENERADA));
  e.fecha_ejecucion = e.fecha_corte;
  // A fixed rate, so every iteration and every run sees the same value.
  e.tipo_cambio_oficial_corte = 36.6243;
  e.catalogos_locales = &m.catalogos;
  e.etiquetas = &m.etiquetas;
  e.municipios = &m.municipios;
  e.actividades = &m.actividades;
  e.porcentajes = &m.porcentajes;
  // Points into the month's specification map; at throws if icc_credito is missing.
  e.especificacion_credito = &m.especificaciones.at("icc_credito");
  return e;
}

// Counts are copied out in each iteration and reported after the loop from the last one.
void BM_ReglasRegistro(benchmark::State& estado) {
  const Mes& m = _mes();
  const zema::EntradasReglas entradas = _entradas(m);
  size_t credito = 0, persona = 0, cruces = 0;
  for (auto _ : estado) {
    // Constructed inside the loop, so building the environment is timed along with every pass.
    const zema::EntornoReglas entorno(entradas);
    // A fresh default filter and findings set in each iteration, so no findings carry over.
    const zema::FiltroReglas filtro;
    zema::Hallazgos h(filtro);
    zema::ejecutar_reglas_registro(entorno, h);
    credito = h.credito.size();
    persona = h.persona.size();
    cruces = h.cruces.size();
    benchmark::DoNotOptimize(h);
  }
  estado.counters["creditos"] = static_cast<double>(m.credito.num_filas());
  estado.counters["hallazgos_credito"] = static_cast<double>(credito);
  estado.counters["hallazgos_persona"] = static_cast<double>(persona);
  estado.counters["hallazgos_cruces"] = static_cast<double>(cruces);
}
// Fixed at three iterations, each a full environment build and rule run over the month.
BENCHMARK(BM_ReglasRegistro)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

ZEMA_BENCHMARK_MAIN()
