#pragma once
// The full validation job of the desktop run, without any window: the run with
// the ledger and its thirteen-sheet workbook. Its outcome travels back through
// a small thread-safe queue that the window polls.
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

namespace zema {

// Everything a job needs, fixed when it starts (copies: nothing is shared with
// the window): the run's selection and the folder that receives the workbook.
struct ParametrosTrabajo : Seleccion {
  ParametrosTrabajo() { con_contabilidad = true; }
  std::filesystem::path carpeta_actual;
};

// Lets the window give a running job up without ever cutting a workbook short:
// the job takes the permission to write before it starts the workbook and holds
// it until the file is renamed into place, so giving up waits for a write in
// progress and otherwise keeps the job from writing at all.
class CancelacionTrabajo {
public:
  // Gives the job up; returns once no workbook is being written.
  void cancelar();
  bool cancelada() const;
  // The write permission, held while the returned lock lives; an empty lock when given up.
  std::unique_lock<std::mutex> permiso_escritura();

private:
  mutable std::mutex mutex_;
  bool cancelada_ = false;
};

// Message of a job given up before it wrote its workbook.
inline constexpr const char* MENSAJE_VALIDACION_CANCELADA =
    "La validación se canceló antes de guardar el libro de resultados.";

// Runs the whole job and writes the workbook (replacing one of the same name);
// returns its path. Throws ErrorZema (or a system error) on anything that stops
// the run, MENSAJE_VALIDACION_CANCELADA when `cancelacion` was given up before writing.
std::filesystem::path ejecutar_validacion_completa(const ParametrosTrabajo& parametros,
                                                   CancelacionTrabajo* cancelacion = nullptr);

// Outcome of one job: completed with the workbook's path, or failed with a message.
struct ResultadoTrabajo {
  enum class Estado { completado, error };
  Estado estado = Estado::error;
  std::string detalle;  // the workbook's path, or the Spanish message of the error
  bool operator==(const ResultadoTrabajo&) const = default;
};

// First-in, first-out queue shared by one producing job and the polling window.
class ColaResultados {
public:
  void poner(ResultadoTrabajo resultado);
  // The oldest outcome, without waiting; nothing when the queue is empty.
  std::optional<ResultadoTrabajo> tomar();

private:
  std::mutex mutex_;
  std::deque<ResultadoTrabajo> pendientes_;
};

// The job: runs ejecutar_validacion_completa and puts exactly one outcome into
// `cola`; every error becomes an "error" outcome with its message.
void ejecutar_validacion_en_segundo_plano(const ParametrosTrabajo& parametros, ColaResultados& cola,
                                          CancelacionTrabajo* cancelacion = nullptr) noexcept;

// Starts the job on a new detached thread that owns its copy of the parameters
// and shares only the queue and the cancellation. The caller keeps runs from overlapping.
void iniciar_validacion_en_segundo_plano(ParametrosTrabajo parametros, std::shared_ptr<ColaResultados> cola,
                                         std::shared_ptr<CancelacionTrabajo> cancelacion = nullptr);

}  // namespace zema
