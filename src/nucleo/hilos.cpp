/*
 * Runs a set of indexed tasks over threads. The caller and its helper jthreads take indices from
 * one atomic counter and share the caller's run control. Each failure is recorded, and after every
 * thread has finished the exception of the lowest failing index is rethrown.
 */
#include "nucleo/hilos.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace zema {

unsigned hilos_del_equipo() { return std::max(1u, std::thread::hardware_concurrency()); }

void repartir_tareas(size_t n, unsigned hilos, const std::function<void(size_t)>& tarea) {
  if (n == 0) return;
  std::vector<std::exception_ptr> errores(n);
  std::atomic<size_t> siguiente{0};
  // A value of n means no task has failed yet.
  std::atomic<size_t> primer_error{n};  // lowest index of a task that threw
  ControlEjecucion* const control = control_en_curso();
  const bool informa = control_informa();
  const auto trabajar = [&] {
    const ControlEnCurso en_curso(control, informa);
    for (size_t i; (i = siguiente.fetch_add(1)) < n;) {
      // Tasks above a failed index are skipped, but lower ones still run, so a lower failure can
      // still replace the recorded one.
      if (i > primer_error.load()) continue;
      try {
        tarea(i);
      } catch (...) {
        errores[i] = std::current_exception();
        size_t actual = primer_error.load();
        // Retries until primer_error holds the smallest failing index, even when several threads
        // fail at once.
        while (i < actual && !primer_error.compare_exchange_weak(actual, i)) {
        }
      }
    }
  };
  {
    // Example: hilos 8 and n 3 give min(8, 3) - 1 = 2 helpers, because the caller is the third
    // thread.
    const size_t ayudantes = std::min<size_t>(std::max(1u, hilos), n) - 1;
    std::vector<std::jthread> otros;
    try {
      otros.reserve(ayudantes);
      for (size_t i = 0; i < ayudantes; ++i) otros.emplace_back(trabajar);
    } catch (const std::exception&) {
      // Fewer threads than asked for: the ones running share the tasks.
    }
    // The jthreads join when the block ends, so every task has finished before errors is read.
    trabajar();
  }
  if (const size_t i = primer_error.load(); i < n) std::rethrow_exception(errores[i]);
}

}  // namespace zema
