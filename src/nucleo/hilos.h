#pragma once
// Work split over threads, in the two shapes the program uses: a set of tasks
// shared by a few threads, the caller's among them, and one task started on a
// second thread while the caller goes on. Neither fails for want of a thread:
// with none to be had, the caller runs the work itself.
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

#include "nucleo/control.h"

namespace zema {

// Threads the machine runs at once; at least 1.
unsigned hilos_del_equipo();

// Runs tarea(0), ..., tarea(n - 1) on up to `hilos` threads, the caller's
// included, and returns when every one has ended. The threads share the
// caller's run control (nucleo/control.h), progress reports included. Tasks are taken in index
// order. When tasks throw, those not yet begun after the first that threw are
// skipped, and the exception of the lowest index is rethrown: the one a loop in
// order would have thrown.
void repartir_tareas(size_t n, unsigned hilos, const std::function<void(size_t)>& tarea);

// A task running on a second thread; `obtener` waits for its result (or
// rethrows its exception). The task's thread checks the caller's run control
// but reports no progress: it is work beside the run's phase, not the phase. When no thread can be had, the task runs in
// `obtener`, on the caller's thread. Destroying a started task waits for it.
template <typename T>
class EnSegundoPlano {
public:
  EnSegundoPlano() = default;
  template <typename F>
    requires(!std::is_same_v<std::decay_t<F>, EnSegundoPlano>)
  explicit EnSegundoPlano(F&& tarea) : estado_(std::make_unique<Estado>()) {
    estado_->tarea = std::forward<F>(tarea);
    try {
      estado_->hilo = std::thread([e = estado_.get(), control = control_en_curso()] {
        const ControlEnCurso en_curso(control, false);
        e->ejecutar();
      });
    } catch (const std::system_error&) {
      // No thread: the task waits for `obtener`.
    }
  }
  EnSegundoPlano(EnSegundoPlano&&) noexcept = default;
  EnSegundoPlano& operator=(EnSegundoPlano&& otra) noexcept {
    _esperar();
    estado_ = std::move(otra.estado_);
    return *this;
  }
  ~EnSegundoPlano() { _esperar(); }

  // True from the start of a task until its result is taken.
  bool iniciada() const { return estado_ != nullptr; }

  // The task's result; call once.
  T obtener() {
    std::unique_ptr<Estado> e = std::move(estado_);
    if (e->hilo.joinable()) e->hilo.join();
    else e->ejecutar();
    if (e->error) std::rethrow_exception(e->error);
    if constexpr (!std::is_void_v<T>) return std::move(*e->resultado);
  }

private:
  struct Vacio {};
  struct Estado {
    std::function<T()> tarea;
    std::thread hilo;
    std::optional<std::conditional_t<std::is_void_v<T>, Vacio, T>> resultado;
    std::exception_ptr error;

    void ejecutar() {
      try {
        if constexpr (std::is_void_v<T>) tarea();
        else resultado.emplace(tarea());
      } catch (...) {
        error = std::current_exception();
      }
    }
  };

  void _esperar() {
    if (estado_ && estado_->hilo.joinable()) estado_->hilo.join();
  }

  std::unique_ptr<Estado> estado_;
};

// Starts `tarea` on a second thread; its result comes from `obtener`.
template <typename Tarea>
auto en_segundo_plano(Tarea&& tarea) {
  return EnSegundoPlano<std::invoke_result_t<std::decay_t<Tarea>&>>(std::forward<Tarea>(tarea));
}

}  // namespace zema
