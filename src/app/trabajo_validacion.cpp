/*
 * Runs the full validation and hands its outcome to the window through ColaResultados.
 * ejecutar_validacion_completa runs the ledger job and writes the workbook into carpeta_actual.
 * ejecutar_validacion_en_segundo_plano turns every way out of that call into one ResultadoTrabajo,
 * and iniciar_validacion_en_segundo_plano runs it on a detached thread. The queue's one mutex
 * guards both the outcomes and the latest progress line, so the job and the polling window can
 * call it from different threads.
 */
#include "app/trabajo_validacion.h"

#include <new>
#include <thread>

#include "ejecucion/diseno_libro.h"
#include "ejecucion/ejecucion.h"
#include "ejecucion/tiempos_fase.h"
#include "nucleo/error.h"

namespace zema {

namespace fs = std::filesystem;

fs::path ejecutar_validacion_completa(const ParametrosTrabajo& p, ControlEjecucion* control) {
  // The control is checked before any work starts.
  if (control) control->comprobar();
  const Informe informe = ejecutar(p, control);
  const fs::path ruta = p.carpeta_actual / crear_nombre_archivo_resultado(p.fecha_corte);
  escribir_informe(informe, ruta, {}, control);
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

void ColaResultados::avisar(std::string linea) {
  std::lock_guard<std::mutex> bloqueo(mutex_);
  avance_ = std::move(linea);
}

std::optional<std::string> ColaResultados::tomar_avance() {
  std::lock_guard<std::mutex> bloqueo(mutex_);
  // exchange hands over the line and leaves nullopt, so a second call with no new avisar returns
  // nothing.
  return std::exchange(avance_, std::nullopt);
}

void ejecutar_validacion_en_segundo_plano(const ParametrosTrabajo& parametros, ColaResultados& cola,
                                          ControlEjecucion* control) noexcept {
  // estado starts as error, so every catch that sets only detalle reports a failure.
  ResultadoTrabajo r;
  try {
    r.detalle = ejecutar_validacion_completa(parametros, control).string();
    r.estado = ResultadoTrabajo::Estado::completado;
  } catch (const EjecucionCancelada& e) {
    r.estado = ResultadoTrabajo::Estado::cancelado;
    r.detalle = e.what();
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
                                         std::shared_ptr<ControlEjecucion> control) {
  // The lambda owns the parameters and holds a share of both pointers, so the queue and the
  // control stay alive while the thread runs, whatever the window does with its own handles.
  std::thread([parametros = std::move(parametros), cola = std::move(cola), control = std::move(control)] {
    ejecutar_validacion_en_segundo_plano(parametros, *cola, control.get());
  }).detach();
}

}  // namespace zema
