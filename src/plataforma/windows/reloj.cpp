// Calendar time on Windows: the C runtime's thread-safe conversions; the offset is the
// local fields read back as if they were UTC, minus the moment itself.
#include "plataforma/reloj.h"

namespace zema {

HoraLocal hora_local(std::time_t t) {
  HoraLocal r;
  ::localtime_s(&r.campos, &t);
  std::tm copia = r.campos;
  const std::time_t como_utc = ::_mkgmtime(&copia);
  if (como_utc != static_cast<std::time_t>(-1)) r.desplazamiento_segundos = static_cast<long>(como_utc - t);
  return r;
}

std::tm hora_utc(std::time_t t) {
  std::tm r{};
  ::gmtime_s(&r, &t);
  return r;
}

}  // namespace zema
