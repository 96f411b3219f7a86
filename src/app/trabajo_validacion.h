#pragma once
// The full validation job of the desktop run, without any window: the run with
// the ledger and its thirteen-sheet workbook. Its outcome and its progress travel
// back through a small thread-safe queue that the window polls; the window stops
// it through the run's control (nucleo/control.h), never by waiting on it.
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ejecucion/seleccion.h"
#include "nucleo/control.h"

namespace zema {

// Everything a job needs, fixed when it starts (copies: nothing is shared with
// the window): the run's selection and the folder that receives the workbook.
struct ParametrosTrabajo : Seleccion {
  ParametrosTrabajo() { con_contabilidad = true; }
  std::filesystem::path carpeta_actual;
};

// Runs the whole job and writes the workbook (replacing one of the same name);
// returns its path. Throws ErrorZema (or a system error) on anything that stops
// the run, EjecucionCancelada when `control` was asked to stop before the workbook
// started to replace the file: its temporary file is then gone and an earlier
// workbook of the same name is as it was.
std::filesystem::path ejecutar_validacion_completa(const ParametrosTrabajo& parametros,
                                                   ControlEjecucion* control = nullptr);

// Outcome of one job: completed with the workbook's path, stopped on request, or failed with a message.
struct ResultadoTrabajo {
  enum class Estado { completado, cancelado, error };
  Estado estado = Estado::error;
  std::string detalle;  // the workbook's path, MENSAJE_VALIDACION_CANCELADA, or the Spanish message of the error
  bool operator==(const ResultadoTrabajo&) const = default;
};

// First-in, first-out queue of outcomes shared by one producing job and the
// polling window, beside the job's latest progress line.
class ColaResultados {
public:
  void poner(ResultadoTrabajo resultado);
  // The oldest outcome, without waiting; nothing when the queue is empty.
  std::optional<ResultadoTrabajo> tomar();

  // The job's latest progress line replaces the previous one not yet taken.
  void avisar(std::string linea);
  // The latest progress line, once; nothing when none came since the last call.
  std::optional<std::string> tomar_avance();

private:
  std::mutex mutex_;
  std::deque<ResultadoTrabajo> pendientes_;
  std::optional<std::string> avance_;
};

// The job: runs ejecutar_validacion_completa and puts exactly one outcome into
// `cola`; every error becomes an "error" outcome with its message, a stop on request a "cancelado" one.
void ejecutar_validacion_en_segundo_plano(const ParametrosTrabajo& parametros, ColaResultados& cola,
                                          ControlEjecucion* control = nullptr) noexcept;

// Starts the job on a new detached thread that owns its copy of the parameters
// and shares only the queue and the control. The caller keeps runs from overlapping.
void iniciar_validacion_en_segundo_plano(ParametrosTrabajo parametros, std::shared_ptr<ColaResultados> cola,
                                         std::shared_ptr<ControlEjecucion> control = nullptr);

}  // namespace zema
