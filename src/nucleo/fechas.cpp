/*
 * Reads, builds and writes the calendar dates of a run. leer_fecha_yyyymmdd measures the month and
 * the day with the width helpers and builds a date only when those widths use up the whole text.
 * parsear_fecha_yyyymmdd wraps it and turns absence into ErrorZema. fecha_hoy and the default
 * cut-off take today from fecha_local, and both derived dates step back one day through
 * _dia_anterior.
 */
#include "nucleo/fechas.h"

#include <fmt/format.h>

#include <ctime>

#include "nucleo/error.h"
#include "nucleo/texto.h"
#include "plataforma/reloj.h"

namespace zema {

namespace {

using namespace std::chrono;

bool _es_digito(char c) { return c >= '0' && c <= '9'; }
bool _es_digito_no_cero(char c) { return c >= '1' && c <= '9'; }

// Callers must already have checked that the `largo` characters from `pos` are digits, because
// each one is read as c - '0' with no bounds check.
int _valor(std::string_view t, size_t pos, size_t largo) {
  int n = 0;
  for (size_t i = pos; i < pos + largo; ++i) n = n * 10 + (t[i] - '0');
  return n;
}

// Width of the two-digit month at `pos` (01-12), or 0.
size_t _mes_dos_digitos(std::string_view t, size_t pos) {
  if (pos + 1 >= t.size()) return 0;
  const char a = t[pos], b = t[pos + 1];
  if ((a == '1' && b >= '0' && b <= '2') || (a == '0' && _es_digito_no_cero(b))) return 2;
  return 0;
}

// Width of the day at `pos`: 30-31, 10-29 or 01-09 take two characters, 1-9 one,
// a blank and 1-9 two; 0 when no day can be read.
size_t _ancho_dia(std::string_view t, size_t pos) {
  if (pos >= t.size()) return 0;
  const char a = t[pos];
  const char b = pos + 1 < t.size() ? t[pos + 1] : '\0';
  if (a == '3' && (b == '0' || b == '1')) return 2;
  if ((a == '1' || a == '2') && _es_digito(b)) return 2;
  if (a == '0' && _es_digito_no_cero(b)) return 2;
  if (_es_digito_no_cero(a)) return 1;
  // A blank-padded day such as " 5".
  if (a == ' ' && _es_digito_no_cero(b)) return 2;
  return 0;
}

// Being noreturn lets parsear_fecha_yyyymmdd end without a return after this call.
[[noreturn]] void _fecha_no_valida(std::string_view texto) {
  throw ErrorZema(fmt::format("Fecha no válida: '{}'. Use el formato AAAAMMDD.", texto_visible(texto)));
}

Fecha _dia_anterior(Fecha f) { return Fecha{sys_days{f} - days{1}}; }

}  // namespace

Fecha fecha_hoy() { return fecha_local(std::chrono::system_clock::now()); }

Fecha fecha_local(std::chrono::system_clock::time_point momento) {
  const std::time_t ahora = std::chrono::system_clock::to_time_t(momento);
  const std::tm local = hora_local(ahora).campos;
  // tm_year counts from 1900 and tm_mon from 0, hence the +1900 and +1.
  return Fecha{year{local.tm_year + 1900}, month{static_cast<unsigned>(local.tm_mon + 1)},
               day{static_cast<unsigned>(local.tm_mday)}};
}

// Example: 2024-03-15 becomes 2024-03-01, and the day before that is 2024-02-29.
Fecha ultimo_dia_mes_anterior(std::optional<Fecha> fecha_referencia) {
  const Fecha referencia = fecha_referencia.value_or(fecha_hoy());
  return _dia_anterior(Fecha{referencia.year(), referencia.month(), day{1}});
}

std::optional<Fecha> leer_fecha_yyyymmdd(std::string_view texto) noexcept {
  if (texto.size() < 4 || !_es_digito(texto[0]) || !_es_digito(texto[1]) || !_es_digito(texto[2]) ||
      !_es_digito(texto[3]))
    return std::nullopt;
  const int anio = _valor(texto, 0, 4);

  // The month tries two digits first, then one; the first width after which a day reads wins.
  size_t anchos_mes[2] = {_mes_dos_digitos(texto, 4), 0};
  // A one-digit month can't be 0, so "0" is never a month by itself.
  if (texto.size() > 4 && _es_digito_no_cero(texto[4])) anchos_mes[1] = 1;
  for (const size_t ancho_mes : anchos_mes) {
    if (ancho_mes == 0) continue;
    const size_t pos_dia = 4 + ancho_mes;
    const size_t ancho_dia = _ancho_dia(texto, pos_dia);
    if (ancho_dia == 0) continue;
    // A day that reads but leaves text after it rejects the whole text, and the other month width
    // is not tried. "2024111" gives 2024-11-01 and never 2024-01-11. "2024131" has no month "13",
    // so it falls to month 1, day 31.
    if (pos_dia + ancho_dia != texto.size()) return std::nullopt;
    const int mes = _valor(texto, 4, ancho_mes);
    // For a blank-padded day the digit after the blank is the day.
    const int dia = texto[pos_dia] == ' ' ? texto[pos_dia + 1] - '0' : _valor(texto, pos_dia, ancho_dia);
    const Fecha fecha{year{anio}, month{static_cast<unsigned>(mes)}, day{static_cast<unsigned>(dia)}};
    // The calendar has no year 0.
    if (anio < 1 || !fecha.ok()) return std::nullopt;
    return fecha;
  }
  return std::nullopt;
}

Fecha parsear_fecha_yyyymmdd(std::string_view texto) {
  if (const auto fecha = leer_fecha_yyyymmdd(texto)) return *fecha;
  _fecha_no_valida(texto);
}

Fecha fecha_maxima_nacimiento_por_edad(Fecha fecha_referencia, int64_t edad_minima_anios) {
  // Example: reference 2024-06-15 with age 18 gives year 2006.
  const int64_t anio = static_cast<int64_t>(static_cast<int>(fecha_referencia.year())) - edad_minima_anios;
  const Fecha primera{year{1}, January, day{1}};
  Fecha fecha = primera;
  if (anio >= 1 && anio <= 9999) {
    fecha = Fecha{year{static_cast<int>(anio)}, fecha_referencia.month(), fecha_referencia.day()};
    // Only 29 February can fail here, because month and day come from a valid date. It becomes the
    // 28th.
    if (!fecha.ok()) fecha = Fecha{fecha.year(), fecha.month(), day{28}};
  }
  // Below the first day of year 1 there is no date to give.
  if (fecha == primera)
    throw ErrorZema(fmt::format("No se puede calcular la fecha máxima de nacimiento para una edad de {} años.",
                                edad_minima_anios));
  // Continuing the example, 2006-06-15 gives 2006-06-14.
  return _dia_anterior(fecha);
}

// Zero-padded to widths 4, 2 and 2, so year 5 prints as 0005.
std::string texto_yyyymmdd(Fecha fecha) {
  return fmt::format("{:04d}{:02d}{:02d}", static_cast<int>(fecha.year()), static_cast<unsigned>(fecha.month()),
                     static_cast<unsigned>(fecha.day()));
}

}  // namespace zema
