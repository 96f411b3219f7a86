#pragma once
// Work handed to a second thread. When the system cannot give one, the work is
// deferred and runs on the calling thread when its result is asked for, so a
// run never fails for want of a thread.
#include <future>
#include <system_error>
#include <utility>

namespace zema {

template <typename Tarea>
auto en_segundo_plano(Tarea&& tarea) {
  try {
    return std::async(std::launch::async, tarea);
  } catch (const std::system_error&) {
    return std::async(std::launch::deferred, std::forward<Tarea>(tarea));
  }
}

}  // namespace zema
