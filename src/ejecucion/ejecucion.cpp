/*
 * Runs one validation and gathers everything the workbook shows into an Informe. A background task
 * describes the input files while the checks run. The ICC side runs first, or gives an empty
 * result when no ICC file was given. The ledger side runs only when the run asks for it, and adds
 * its ISC findings, its summary rows and the portfolio-versus-ledger comparison to that result.
 * Both sides report into one coverage tracker, in which the ISC rules are registered before any
 * ICC check runs.
 */
#include "ejecucion/ejecucion.h"

#include <algorithm>
#include <filesystem>

#include "accounting/catalogo_cuentas.h"
#include "accounting/cuadre_icc_isc.h"
#include "accounting/validacion_isc.h"
#include "coverage/cobertura.h"
#include "coverage/documentacion.h"
#include "coverage/reglas_isc.h"
#include "coverage/resumen.h"
#include "ejecucion/reglas_sistema.h"
#include "ejecucion/tiempos_fase.h"
#include "ejecucion/validacion_icc.h"
#include "intake/archivos.h"
#include "nucleo/conversiones.h"
#include "nucleo/hilos.h"
#include "reference/configuracion.h"

namespace zema {

namespace fs = std::filesystem;

namespace {

bool _dada(const std::optional<std::string>& ruta) { return ruta && !ruta->empty(); }

bool _existe(const std::optional<std::string>& ruta) {
  std::error_code ec;
  // The error_code overload does not throw; a path that cannot be checked counts as absent.
  return _dada(ruta) && fs::exists(*ruta, ec);
}

const std::string* _ruta_adicional(const Seleccion& s, std::string_view clave) {
  // The first entry with the key wins; the pointer refers into `s` and is valid as long as `s` is.
  for (const auto& [k, ruta] : s.rutas_adicionales)
    if (k == clave) return &ruta;
  return nullptr;
}

// The ICC side: validar_icc, or its empty stand-ins when no ICC file was given.
ResultadoValidacion _lado_icc(const Seleccion& s, SeguimientoCobertura& cobertura) {
  if (hay_archivos_icc(s)) return validar_icc(s, &cobertura);
  ResultadoValidacion r;
  // The columns are set so the summary sheet still has its header, and coverage records that no
  // ICC file was loaded.
  r.resumen.columnas = COLUMNAS_RESUMEN;
  cobertura.marcar_archivos_no_cargados(Disponibles{});
  return r;
}

// True when a column of the table carries a name that the comparison's own reading would
// rename (ALIAS_CAMPOS): the ICC run reads ICC_Credito without those names, so its table
// would not be the one the comparison reads.
bool _lleva_alias(const Tabla& tabla) {
  for (const auto& columna : tabla.columnas())
    for (const auto& [alias, canonico] : ALIAS_CAMPOS)
      if (columna == alias) return true;
  return false;
}

// The comparison, on the portfolio tables the ICC run kept when they are the ones
// it would read, else from the files.
ResultadoCuadre _cuadre(const Seleccion& s, const ResultadoValidacion& icc,
                        const std::optional<std::string>& ruta_obligacion) {
  // True when no obligation file was given or the ICC run kept its table. An obligation file
  // without a kept table sends the comparison back to reading the files.
  const bool obligacion_lista = !ruta_obligacion || icc.tabla_obligacion;
  const double tipo_cambio = s.tipo_cambio_oficial_corte.value_or(0.0);
  if (icc.tabla_credito && obligacion_lista && !_lleva_alias(*icc.tabla_credito))
    return crear_cuadre_desde_tablas(*icc.tabla_credito, icc.tabla_obligacion ? &*icc.tabla_obligacion : nullptr,
                                     *s.ruta_isc_actual, tipo_cambio, s.validaciones_excluidas);
  return crear_cuadre_saldos_icc_isc(*s.ruta_credito, ruta_obligacion, *s.ruta_isc_actual, tipo_cambio,
                                     s.validaciones_excluidas);
}

// The ledger side: ISC_Saldos checks and the portfolio-versus-ledger comparison,
// whose summary rows and findings join those of the ICC side.
void _lado_contable(const Seleccion& s, ResultadoValidacion& icc, Informe& informe, SeguimientoCobertura& cobertura) {
  // Set before the early return, so the comparison sheet keeps its header even when no ISC file
  // was given.
  informe.cuadre.columnas = COLUMNAS_CUADRE_ICC_ISC;
  if (!_dada(s.ruta_isc_actual)) {
    cobertura.marcar_isc_no_seleccionado();
    return;
  }
  fase_en_curso("Validando ISC_Saldos");
  ResultadoISC isc = validar_archivos_isc(*s.ruta_isc_actual, s.ruta_isc_anterior,
                                          s.tipo_cambio_oficial_corte.value_or(0.0), s.validaciones_excluidas,
                                          &cobertura);
  informe.isc = std::move(isc.inconsistencias);
  // The ISC summary rows are added after the ICC rows in the order they come, without sorting.
  for (auto& fila : isc.resumen.filas) icc.resumen.filas.push_back(std::move(fila));
  // The comparison needs ICC_Credito; without it, only the ISC checks have run.
  if (!_dada(s.ruta_credito)) return;

  const std::string* ruta_obligacion = _ruta_adicional(s, "icc_obligacion");
  const std::optional<std::string> obligacion =
      ruta_obligacion ? std::optional<std::string>(*ruta_obligacion) : std::nullopt;
  fase_en_curso("Comparando cartera y contabilidad");
  ResultadoCuadre r = _cuadre(s, icc, obligacion);
  const Regla& regla = regla_cuadre();
  // A single summary row, whose count is the comparison's number of findings, is added only when
  // there are findings. Those findings then go to the end of the crossings list.
  if (!r.inconsistencias.empty()) {
    icc.resumen.filas.push_back({std::string(ARCHIVO_CUADRE_ICC_ISC), std::string(regla.codigo),
                                 std::string(regla.descripcion), std::string(regla.campo),
                                 static_cast<int64_t>(r.inconsistencias.size())});
    icc.cruces.anexar(std::move(r.inconsistencias));
  }
  // Its coverage once it ran: over its concepts, partial without the obligations.
  if (!validacion_esta_excluida(regla.codigo, codigos_limpios(s.validaciones_excluidas))) {
    Disponibles d;
    d.filas.emplace(ARCHIVO_COBERTURA_ISC, isc.filas);
    d.requisitos.insert(Requisito::credito);
    if (obligacion) d.requisitos.insert(Requisito::obligacion);
    // Read before r.tabla is moved into the report below.
    d.registros.emplace(regla.codigo, static_cast<int64_t>(r.tabla.filas.size()));
    cobertura.marcar_declaradas({&regla}, d);
  }
  informe.cuadre = std::move(r.tabla);
}

}  // namespace

bool hay_archivos_icc(const Seleccion& s) {
  // Checks presence, not emptiness: an ICC path given as an empty string still counts, unlike in
  // _dada.
  return s.ruta_credito || s.ruta_persona || s.ruta_credito_persona || s.ruta_analista || !s.rutas_adicionales.empty();
}

Fecha fecha_ejecucion(const Seleccion& s) { return fecha_local(s.momento_ejecucion); }

std::vector<ArchivoEntrada> describir_archivos_entrada(const Seleccion& s) {
  std::vector<std::pair<std::string, std::string>> rutas;
  const auto agregar = [&](const std::string& etiqueta, const std::optional<std::string>& ruta) {
    if (ruta && !ruta->empty()) rutas.emplace_back(etiqueta, *ruta);
  };
  agregar("ICC_Credito", s.ruta_credito);
  agregar("ICC_Persona", s.ruta_persona);
  agregar("ICC_Credito_Persona", s.ruta_credito_persona);
  agregar("ICC_Analista", s.ruta_analista);
  agregar("Manual ICC (PDF)", s.ruta_manual);
  // An additional path is listed only when its key appears in ARCHIVOS_ICC_ADICIONALES, and it
  // takes that entry's label.
  for (const auto& [clave, ruta] : s.rutas_adicionales)
    for (const auto& [clave_lista, etiqueta] : ARCHIVOS_ICC_ADICIONALES)
      if (clave == clave_lista) agregar(etiqueta, ruta);
  std::error_code ec;
  // Each comparable file found in the previous period's folder is listed under its label with the
  // suffix added. A file that is not found gives an empty path and is skipped, and a path that is
  // not a directory lists nothing.
  if (s.ruta_periodo_anterior && fs::is_directory(*s.ruta_periodo_anterior, ec))
    for (const auto& [clave, etiqueta] : ARCHIVOS_ICC_COMPARABLES) {
      const std::string ruta = buscar_archivo_icc(*s.ruta_periodo_anterior, clave);
      if (!ruta.empty()) agregar(etiqueta + " del período anterior", ruta);
    }
  // The ISC paths are listed only for a run with the ledger, even when they were given.
  if (s.con_contabilidad) {
    agregar("ISC_Saldos", s.ruta_isc_actual);
    agregar("ISC_Saldos del período anterior", s.ruta_isc_anterior);
  }
  // The configuration is listed only when it exists as a regular file.
  if (!s.ruta_configuracion.empty() && fs::is_regular_file(s.ruta_configuracion, ec))
    agregar("Configuración", s.ruta_configuracion.string());
  std::vector<ArchivoEntrada> archivos;
  for (const auto& [etiqueta, ruta] : rutas) archivos.push_back(describir_archivo_entrada(etiqueta, ruta));
  return archivos;
}

Informe ejecutar(const Seleccion& s, ControlEjecucion* control) {
  const ControlEnCurso en_curso(control);
  fase_en_curso("Preparando la validación");
  // The input files are read again for the workbook's record of them while the run works.
  auto archivos = en_segundo_plano([&s] { return describir_archivos_entrada(s); });
  marcar_fase("inicio");

  Informe informe;
  informe.con_contabilidad = s.con_contabilidad;
  // One tracker for the coverage of every rule: the ICC rules, then the ledger's.
  SeguimientoCobertura cobertura;
  if (s.con_contabilidad) agregar_reglas_isc(cobertura);
  ResultadoValidacion icc = _lado_icc(s, cobertura);
  // Runs after the ICC side because it may reuse the portfolio tables that side kept, and it adds
  // its rows and findings to that result.
  if (s.con_contabilidad) _lado_contable(s, icc, informe, cobertura);
  // The loaded portfolio tables are not needed for the workbook.
  icc.tabla_credito.reset();
  icc.tabla_obligacion.reset();

  informe.resumen = std::move(icc.resumen);
  informe.credito = std::move(icc.credito);
  informe.persona = std::move(icc.persona);
  informe.cruces = std::move(icc.cruces);
  informe.otras = std::move(icc.otras);
  informe.clasificacion = std::move(icc.clasificacion);
  informe.situacion = std::move(icc.situacion);

  // The documentation tables.
  fase_en_curso("Documentación del libro");
  informe.cobertura =
      integrar_documentacion_en_cobertura(cobertura.a_dataframe(), s.ruta_configuracion.string(), reglas_del_sistema());
  informe.cobertura_isc = cobertura.tabla_isc();
  // Passed instead of the ISC paths when the run has no ledger, so no ISC file reaches the table
  // of excluded comparisons.
  const std::optional<std::string> sin_isc;
  informe.validaciones_excluidas = crear_dataframe_validaciones_excluidas(
      s.ruta_periodo_anterior.value_or(""), _existe(s.ruta_credito), _ruta_adicional(s, "icc_obligacion") != nullptr,
      s.validaciones_excluidas, s.con_contabilidad ? s.ruta_isc_actual : sin_isc,
      s.con_contabilidad ? s.ruta_isc_anterior : sin_isc, reglas_del_sistema());
  informe.catalogo_cuentas = crear_dataframe_catalogo_cuentas(s.fecha_corte);

  ProcedenciaLibro& p = informe.procedencia;
  p.ejecucion = s.momento_ejecucion;
  p.fecha_corte = s.fecha_corte;
  p.tipo_cambio = s.tipo_cambio_oficial_corte;
  p.edad_minima = s.edad_minima_nacimiento_anios;
  p.validaciones_desactivadas.assign(s.validaciones_excluidas.begin(), s.validaciones_excluidas.end());
  // Collects the file descriptions that were started in the background at the beginning.
  p.archivos = archivos.obtener();
  // A stop requested during the run is checked once more before the report is returned.
  comprobar_cancelacion();
  marcar_fase("documentación y procedencia");
  return informe;
}

}  // namespace zema
