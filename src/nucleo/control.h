#pragma once
// What the starter of a run shares with it: a request to stop, which the run
// honours at its checks (between phases and every few thousand rows of its long
// loops), and the line that says how far it is, sent a few times a second at most.
// The run reaches its control through its thread (ControlEnCurso); the threads it
// starts through nucleo/hilos.h reach the same one.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "nucleo/error.h"

namespace zema {

// Message of a run that stopped because it was asked to.
inline constexpr const char* MENSAJE_VALIDACION_CANCELADA = "Validación cancelada.";

// Thrown by the checks of a run asked to stop. An ErrorZema, so code that passes
// the run's errors on passes this one too; the entries recognise it by its type.
class EjecucionCancelada : public ErrorZema {
public:
  EjecucionCancelada() : ErrorZema(MENSAJE_VALIDACION_CANCELADA) {}
};

class ControlEjecucion {
public:
  // Receives each progress line on the thread that reports it, one at a time and in order.
  using Aviso = std::function<void(const std::string& linea)>;

  // `intervalo`: the least time between two lines of the same phase.
  explicit ControlEjecucion(Aviso aviso = nullptr,
                            std::chrono::milliseconds intervalo = std::chrono::milliseconds(250));
  ControlEjecucion(const ControlEjecucion&) = delete;
  ControlEjecucion& operator=(const ControlEjecucion&) = delete;

  // Asks the run to stop; never waits, and may be called from a signal handler.
  // False when the run is already putting its workbook in place: too late to stop it.
  bool cancelar() noexcept;
  bool cancelada() const noexcept { return estado_.load(std::memory_order_relaxed) == CANCELADA; }
  bool guardando() const noexcept { return estado_.load(std::memory_order_acquire) == GUARDANDO; }
  // Throws EjecucionCancelada once the run was asked to stop.
  void comprobar() const {
    if (cancelada()) throw EjecucionCancelada();
  }
  // The run starts putting its workbook in place: a request to stop made before
  // throws EjecucionCancelada; one made from now on is refused.
  void empezar_guardado();

  // A new phase ("Reglas de crédito"): checks, then sends its name at once.
  void fase(std::string_view nombre);
  // How far the current phase is, `hecho` of `total`: checks, then sends
  // "{fase}: {p} %" when the percentage changed and the interval has passed.
  void avance(uint64_t hecho, uint64_t total);
  // Step `orden` of work whose steps several threads take in that order and may
  // report slightly out of it: a step before the latest one reported is only checked.
  // A new `nombre` is a new phase; `total` 0 gives no percentage.
  void avance_ordenado(uint64_t orden, std::string_view nombre, uint64_t hecho, uint64_t total);

private:
  static constexpr int EN_CURSO = 0, CANCELADA = 1, GUARDANDO = 2;

  void _enviar(const std::string& linea);  // with mutex_ held
  void _porcentaje(uint64_t hecho, uint64_t total);  // with mutex_ held

  std::atomic<int> estado_{EN_CURSO};
  static_assert(std::atomic<int>::is_always_lock_free, "cancelar must be usable from a signal handler");
  Aviso aviso_;
  std::chrono::milliseconds intervalo_;
  std::mutex mutex_;  // everything below
  std::string fase_;
  int porcentaje_ = -1;  // last one sent in this phase, -1 when none
  uint64_t orden_ = 0;
  std::chrono::steady_clock::time_point ultimo_envio_{};
};

// The control of the run on this thread: null outside a run and for a run without one.
ControlEjecucion* control_en_curso() noexcept;
// True when this thread reports its progress: the run's own thread and the threads
// that share its work (repartir_tareas), not work started beside it (en_segundo_plano).
bool control_informa() noexcept;

// Makes `control` the control of the run on this thread while it lives (a null
// control leaves the one the thread has); the previous one comes back afterwards.
class ControlEnCurso {
public:
  explicit ControlEnCurso(ControlEjecucion* control, bool informa = true) noexcept;
  ~ControlEnCurso();
  ControlEnCurso(const ControlEnCurso&) = delete;
  ControlEnCurso& operator=(const ControlEnCurso&) = delete;

private:
  ControlEjecucion* anterior_;
  bool informaba_;
};

// The checks the run makes, on the control of this thread; without one they do nothing.
// A new phase of the run.
void fase_en_curso(std::string_view nombre);
// Throws EjecucionCancelada when the run was asked to stop.
void comprobar_cancelacion();
// The run starts putting its workbook in place (ControlEjecucion::empezar_guardado).
void empezar_guardado_en_curso();
void avance_ordenado_en_curso(uint64_t orden, std::string_view nombre, uint64_t hecho, uint64_t total);
// Checks for a request to stop and reports `hecho` of `total` (ControlEjecucion::avance).
void informar_avance(uint64_t hecho, uint64_t total);

// Every this many rows a long loop checks: cheap enough to vanish in any loop,
// frequent enough that a run stops well within half a second.
inline constexpr size_t FILAS_POR_COMPROBACION = 4096;

// For long loops over rows: at every FILAS_POR_COMPROBACION-th `fila` (the first
// included) checks for a request to stop and reports `fila` of `total`.
inline void avance_en_curso(size_t fila, size_t total) {
  if (fila % FILAS_POR_COMPROBACION == 0) informar_avance(fila, total);
}
// For long loops without a known end: checks at every FILAS_POR_COMPROBACION-th `fila`.
inline void comprobar_cada(size_t fila) {
  if (fila % FILAS_POR_COMPROBACION == 0) comprobar_cancelacion();
}

}  // namespace zema
