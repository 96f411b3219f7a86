#include "app/trabajo_validacion.h"

#include <new>
#include <thread>

#include "app/mensaje_error.h"
#include "ejecucion/diseno_libro.h"
#include "ejecucion/ejecucion.h"
#include "ejecucion/tiempos_fase.h"
#include "nucleo/error.h"

namespace zema {

namespace fs = std::filesystem;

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
  const Informe informe = ejecutar(p);
  const fs::path ruta = p.carpeta_actual / crear_nombre_archivo_resultado(p.fecha_corte);
  std::unique_lock<std::mutex> permiso;
  if (cancelacion) {
    permiso = cancelacion->permiso_escritura();
    if (!permiso.owns_lock()) throw ErrorZema(MENSAJE_VALIDACION_CANCELADA);
  }
  escribir_informe(informe, ruta);
  marcar_fase("escritura del libro");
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
  } catch (...) {
    try {
      r.detalle = mensaje_de_error(std::current_exception());
    } catch (...) {
      r.detalle = MENSAJE_MEMORIA_INSUFICIENTE;  // not even the message's text fits: keep the fixed one
    }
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
