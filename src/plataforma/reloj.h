#pragma once
// Calendar time from the system's clock and time zone.
#include <ctime>

namespace zema {

// `t` in the machine's time zone, with that zone's offset from UTC at that moment.
struct HoraLocal {
  std::tm campos{};
  long desplazamiento_segundos = 0;  // east of UTC positive
};
HoraLocal hora_local(std::time_t t);

// `t` in UTC.
std::tm hora_utc(std::time_t t);

}  // namespace zema
