#include "app/trabajo_validacion.h"

#include <algorithm>
#include <map>
#include <new>
#include <thread>

#include "accounting/catalogo_cuentas.h"
#include "accounting/cuadre_icc_isc.h"
#include "accounting/validacion_isc.h"
#include "libro/libro_resultado.h"
#include "ejecucion/validacion_icc.h"
#include "coverage/cobertura.h"
#include "coverage/documentacion.h"
#include "coverage/reglas_isc.h"
#include "nucleo/conversiones.h"
#include "nucleo/error.h"
#include "nucleo/inconsistencia.h"

namespace zema {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view MOTIVO_CUADRE_COMPLETO = "Se ejecutaron los 14 conceptos del comparativo.";
constexpr std::string_view MOTIVO_CUADRE_PARCIAL =
    "Se evaluaron los conceptos de cartera; falta ICC_Obligacion para los conceptos 8 a 14.";

bool _dada(const std::optional<std::string>& ruta) { return ruta && !ruta->empty(); }

const std::string* _ruta_adicional(const ParametrosTrabajo& p, std::string_view clave) {
  for (const auto& [k, ruta] : p.rutas_adicionales)
    if (k == clave) return &ruta;
  return nullptr;
}

// The ICC side: the eight tables of validar_icc, or their empty stand-ins when no ICC file was found.
ResultadoValidacion _lado_icc(const ParametrosTrabajo& p) {
  const bool hay_icc = _dada(p.ruta_credito) || _dada(p.ruta_persona) || _dada(p.ruta_credito_persona) ||
                       _dada(p.ruta_analista) || !p.rutas_adicionales.empty();
  if (hay_icc) {
    ParametrosValidacion v;
    v.ruta_credito = p.ruta_credito;
    v.ruta_persona = p.ruta_persona;
    v.ruta_credito_persona = p.ruta_credito_persona;
    v.ruta_analista = p.ruta_analista;
    v.rutas_adicionales = p.rutas_adicionales;
    v.edad_minima_nacimiento_anios = p.edad_minima_nacimiento_anios;
    v.fecha_corte = p.fecha_corte;
    v.porcentajes_provision = p.porcentajes_provision;
    v.tipo_cambio_oficial_corte = p.tipo_cambio_oficial_corte;
    v.ruta_periodo_anterior = p.ruta_periodo_anterior;
    v.validaciones_excluidas = p.validaciones_excluidas_ejecucion;
    v.conservar_tablas = true;
    return validar_icc(v);
  }
  ResultadoValidacion r;
  const TablaValores hallazgos = tabla_inconsistencias({});
  r.credito = r.persona = r.cruces = r.otras = hallazgos;
  r.resumen.columnas = COLUMNAS_RESUMEN;
  SeguimientoCobertura cobertura;
  std::vector<std::string> archivos;
  for (const auto& [codigo, regla] : cobertura.reglas())
    if (std::find(archivos.begin(), archivos.end(), regla.archivo) == archivos.end()) archivos.push_back(regla.archivo);
  for (const auto& archivo : archivos) cobertura.marcar_archivo_no_seleccionado(archivo);
  r.cobertura = cobertura.a_dataframe();
  return r;
}

// Rewrites the comparison's coverage row once the comparison ran.
void _marcar_cuadre(TablaValores& cobertura, size_t conceptos, bool con_obligacion) {
  const int c_regla = cobertura.indice_columna("Regla");
  const int c_estado = cobertura.indice_columna("Estado");
  const int c_registros = cobertura.indice_columna("Registros evaluados");
  const int c_motivo = cobertura.indice_columna("Motivo");
  for (auto& fila : cobertura.filas) {
    if (texto_valor(fila[static_cast<size_t>(c_regla)]) != REGLA_CUADRE_ICC_ISC) continue;
    fila[static_cast<size_t>(c_estado)] = std::string(con_obligacion ? ESTADO_VALIDADA : ESTADO_PARCIAL);
    fila[static_cast<size_t>(c_registros)] = static_cast<int64_t>(conceptos);
    fila[static_cast<size_t>(c_motivo)] = std::string(con_obligacion ? MOTIVO_CUADRE_COMPLETO : MOTIVO_CUADRE_PARCIAL);
  }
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
ResultadoCuadre _cuadre(const ParametrosTrabajo& p, ResultadoValidacion& icc,
                        const std::optional<std::string>& ruta_obligacion) {
  const bool obligacion_lista = !ruta_obligacion || icc.tabla_obligacion;
  ResultadoCuadre r;
  if (icc.tabla_credito && obligacion_lista && !_lleva_alias(*icc.tabla_credito)) {
    r = crear_cuadre_desde_tablas(*icc.tabla_credito, icc.tabla_obligacion ? &*icc.tabla_obligacion : nullptr,
                                  *p.ruta_isc_actual, p.tipo_cambio_oficial_corte,
                                  p.validaciones_excluidas_ejecucion);
  } else {
    r = crear_cuadre_saldos_icc_isc(*p.ruta_credito, ruta_obligacion, *p.ruta_isc_actual,
                                    p.tipo_cambio_oficial_corte, p.validaciones_excluidas_ejecucion);
  }
  return r;
}

std::string_view _descripcion_cuadre() {
  for (const auto& v : VALIDACIONES_ISC_PERSONALIZADAS)
    if (v.codigo == REGLA_CUADRE_ICC_ISC) return v.descripcion;
  return {};
}

}  // namespace

std::vector<std::pair<std::string, TablaValores>> crear_hojas_validacion_completa(const ParametrosTrabajo& p) {
  const std::set<std::string>& excluidas = p.validaciones_excluidas_ejecucion;
  ResultadoValidacion icc = _lado_icc(p);

  // The ledger side.
  TablaValores isc_hallazgos = tabla_inconsistencias({});
  TablaValores cuadre;
  cuadre.columnas = COLUMNAS_CUADRE_ICC_ISC;
  TablaValores isc_cobertura;
  const std::string* ruta_obligacion = _ruta_adicional(p, "icc_obligacion");
  if (_dada(p.ruta_isc_actual)) {
    ResultadoISC isc = validar_archivos_isc(*p.ruta_isc_actual, p.ruta_isc_anterior, p.tipo_cambio_oficial_corte,
                                            excluidas);
    isc_hallazgos = std::move(isc.inconsistencias);
    isc_cobertura = std::move(isc.cobertura);
    for (auto& fila : isc.resumen.filas) icc.resumen.filas.push_back(std::move(fila));
    if (_dada(p.ruta_credito)) {
      const std::optional<std::string> obligacion =
          ruta_obligacion ? std::optional<std::string>(*ruta_obligacion) : std::nullopt;
      ResultadoCuadre r = _cuadre(p, icc, obligacion);
      if (!r.inconsistencias.empty()) {
        for (auto& fila : tabla_inconsistencias(r.inconsistencias).filas) icc.cruces.filas.push_back(std::move(fila));
        icc.resumen.filas.push_back({std::string(ARCHIVO_CUADRE_ICC_ISC), std::string(REGLA_CUADRE_ICC_ISC),
                                     std::string(_descripcion_cuadre()), std::string("saldo"),
                                     static_cast<int64_t>(r.inconsistencias.size())});
      }
      if (!validacion_esta_excluida(REGLA_CUADRE_ICC_ISC, excluidas))
        _marcar_cuadre(isc_cobertura, r.tabla.filas.size(), obligacion.has_value());
      cuadre = std::move(r.tabla);
    }
  } else {
    isc_cobertura = cobertura_isc_no_seleccionado();
  }
  // The kept portfolio tables are not needed for the workbook.
  icc.tabla_credito.reset();
  icc.tabla_obligacion.reset();

  // The documentation tables.
  TablaValores cobertura = integrar_documentacion_en_cobertura(icc.cobertura, p.ruta_configuracion.string());
  TablaValores no_ejecutadas = crear_dataframe_validaciones_excluidas(
      p.ruta_periodo_anterior.value_or(""), _dada(p.ruta_credito), ruta_obligacion != nullptr, excluidas,
      p.ruta_isc_actual, p.ruta_isc_anterior);
  TablaValores catalogo = crear_dataframe_catalogo_cuentas(p.fecha_corte);

  std::vector<std::pair<std::string, TablaValores>> hojas;
  hojas.emplace_back("Resumen", std::move(icc.resumen));
  hojas.emplace_back("Credito_Inconsistencias", std::move(icc.credito));
  hojas.emplace_back("Persona_Inconsistencias", std::move(icc.persona));
  hojas.emplace_back("Cruces_Inconsistencias", std::move(icc.cruces));
  hojas.emplace_back("Otros_Inconsistencias", std::move(icc.otras));
  hojas.emplace_back("ISC_Inconsistencias", std::move(isc_hallazgos));
  hojas.emplace_back("Cuadre_ICC_ISC", std::move(cuadre));
  hojas.emplace_back("Clasif_Provision", std::move(icc.clasificacion));
  hojas.emplace_back("Situacion_Estado", std::move(icc.situacion));
  hojas.emplace_back("Cobertura", std::move(cobertura));
  hojas.emplace_back("ISC_Cobertura", std::move(isc_cobertura));
  hojas.emplace_back("Validaciones_Excluidas", std::move(no_ejecutadas));
  hojas.emplace_back("Catalogo_Cuentas", std::move(catalogo));
  return hojas;
}

void CancelacionTrabajo::cancelar() {
  std::lock_guard<std::mutex> bloqueo(mutex_);
  cancelada_ = true;
}

bool CancelacionTrabajo::cancelada() const {
  std::lock_guard<std::mutex> bloqueo(mutex_);
  return cancelada_;
}

std::unique_lock<std::mutex> CancelacionTrabajo::permiso_escritura() {
  std::unique_lock<std::mutex> bloqueo(mutex_);
  if (cancelada_) bloqueo.unlock();
  return bloqueo;
}

fs::path ejecutar_validacion_completa(const ParametrosTrabajo& p, CancelacionTrabajo* cancelacion) {
  if (cancelacion && cancelacion->cancelada()) throw ErrorZema(MENSAJE_VALIDACION_CANCELADA);
  const auto hojas = crear_hojas_validacion_completa(p);
  const fs::path ruta = p.carpeta_actual / crear_nombre_archivo_resultado(p.fecha_corte);
  std::map<std::string, int> filas_inicio;
  for (const auto& hoja : HOJAS_CON_NOTA_VALIDACION_COMPLETA) filas_inicio[hoja] = 3;
  std::unique_lock<std::mutex> permiso;
  if (cancelacion) {
    permiso = cancelacion->permiso_escritura();
    if (!permiso.owns_lock()) throw ErrorZema(MENSAJE_VALIDACION_CANCELADA);
  }
  escribir_libro_resultado(ruta, hojas, filas_inicio);
  return ruta;
}

void ColaResultados::poner(ResultadoTrabajo resultado) {
  std::lock_guard<std::mutex> bloqueo(mutex_);
  pendientes_.push_back(std::move(resultado));
}

std::optional<ResultadoTrabajo> ColaResultados::tomar() {
  std::lock_guard<std::mutex> bloqueo(mutex_);
  if (pendientes_.empty()) return std::nullopt;
  ResultadoTrabajo r = std::move(pendientes_.front());
  pendientes_.pop_front();
  return r;
}

void ejecutar_validacion_en_segundo_plano(const ParametrosTrabajo& parametros, ColaResultados& cola,
                                          CancelacionTrabajo* cancelacion) noexcept {
  ResultadoTrabajo r;
  try {
    r.detalle = ejecutar_validacion_completa(parametros, cancelacion).string();
    r.estado = ResultadoTrabajo::Estado::completado;
  } catch (const std::bad_alloc&) {
    r.detalle = "No hay memoria suficiente para completar la validación.";
  } catch (const std::exception& e) {
    r.detalle = e.what();
  } catch (...) {
    r.detalle = "Error inesperado durante la validación.";
  }
  try {
    cola.poner(std::move(r));
  } catch (...) {
    // Without memory for one queue entry there is nothing left to report with.
  }
}

void iniciar_validacion_en_segundo_plano(ParametrosTrabajo parametros, std::shared_ptr<ColaResultados> cola,
                                         std::shared_ptr<CancelacionTrabajo> cancelacion) {
  std::thread([parametros = std::move(parametros), cola = std::move(cola), cancelacion = std::move(cancelacion)] {
    ejecutar_validacion_en_segundo_plano(parametros, *cola, cancelacion.get());
  }).detach();
}

}  // namespace zema
