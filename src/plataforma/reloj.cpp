/*
 * Local and UTC calendar fields through reentrant POSIX calls; the local offset is tm_gmtoff.
 */
#include "plataforma/reloj.h"

namespace zema {

HoraLocal hora_local(std::time_t t) {
  HoraLocal r;
  ::localtime_r(&t, &r.campos);
  r.desplazamiento_segundos = r.campos.tm_gmtoff;
  return r;
}

std::tm hora_utc(std::time_t t) {
  std::tm r{};
  ::gmtime_r(&t, &r);
  return r;
}

}  // namespace zema
