#pragma once
// Phase times of a run, printed on stderr when the environment variable
// ZEMA_TIEMPOS is set: where a large month spends its time, without a profiler.
#include <string_view>

namespace zema {

// Prints the wall and CPU seconds since the previous mark (or the start), named `fase`.
void marcar_fase(std::string_view fase);

}  // namespace zema
