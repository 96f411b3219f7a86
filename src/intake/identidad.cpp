/*
 * Identity and name checks for report cells, each built on limpiar_texto and the same helpers.
 * Document checks pass the text through _mayusculas, which checks the character count and
 * uppercases it. A character test over every byte follows, so any letter outside A to Z fails. The
 * cédula check also validates the embedded birth date and the modulo-23 check letter. Name checks
 * walk code points and consult the Unicode letter tables only for non-ASCII bytes.
 */
#include "intake/identidad.h"

#include <chrono>
#include <optional>
#include <string>

#include "nucleo/conversiones.h"
#include "nucleo/texto.h"

namespace zema {

namespace {

bool _es_digito(char c) { return c >= '0' && c <= '9'; }
bool _es_letra_az(char c) { return c >= 'A' && c <= 'Z'; }
bool _es_alfanumerico(char c) { return _es_digito(c) || _es_letra_az(c); }

bool _es_ascii(std::string_view t) {
  for (const char c : t)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The text in capitals, without hyphens when asked, or absent when its number
// of characters lies outside [minimo, maximo] (checked before any copy).
std::optional<std::string> _mayusculas(std::string_view limpio, bool sin_guiones, size_t minimo, size_t maximo) {
  // Counted in characters, not bytes, and hyphens are subtracted when they are dropped:
  // "001-010190-0000A" has 16 characters, less 2 hyphens gives 14.
  size_t caracteres = contar_caracteres(limpio);
  std::string texto;
  if (sin_guiones) {
    for (const char c : limpio)
      if (c == '-') --caracteres;
  }
  if (caracteres < minimo || caracteres > maximo) return std::nullopt;
  // Plain ASCII (the usual identifier) needs no Unicode case mapping.
  if (_es_ascii(limpio)) {
    texto.reserve(limpio.size());
    for (const char c : limpio)
      if (!sin_guiones || c != '-') texto.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    return texto;
  }
  if (sin_guiones) {
    texto.reserve(limpio.size());
    for (const char c : limpio)
      if (c != '-') texto.push_back(c);
    return a_mayusculas(texto);
  }
  return a_mayusculas(limpio);
}

template <typename F>
bool _todos(std::string_view texto, F permitido) {
  for (const char c : texto)
    if (!permitido(c)) return false;
  return true;
}

bool _fecha_real(int anio, int mes, int dia) {
  return std::chrono::year_month_day(std::chrono::year(anio), std::chrono::month(static_cast<unsigned>(mes)),
                                     std::chrono::day(static_cast<unsigned>(dia)))
      .ok();
}

int _dos_digitos(std::string_view t, size_t pos) { return (t[pos] - '0') * 10 + (t[pos + 1] - '0'); }

constexpr std::string_view LETRAS_CEDULA = "ABCDEFGHJKLMNPQRSTUVWXY";

}  // namespace

bool cedula_nicaraguense_valida(std::string_view valor) {
  return cedula_nicaraguense_valida_sin_limpiar(limpiar_texto(valor));
}

bool cedula_nicaraguense_valida_sin_limpiar(std::string_view texto) {
  const auto mayusculas = _mayusculas(texto, true, 14, 14);
  // The byte-size check matters because Unicode upper-casing can change byte length; any non-ASCII
  // letter makes the text longer than 14 bytes or fails the digit and letter tests.
  if (!mayusculas || mayusculas->size() != 14) return false;
  const std::string_view t = *mayusculas;
  if (!_todos(t.substr(0, 13), _es_digito) || !_es_letra_az(t[13])) return false;
  // Digits 4-5, 6-7 and 8-9 are day, month and two-digit year. For 29/02/00, 1900 is not a leap
  // year but 2000 is, so the card passes.
  const int dia = _dos_digitos(t, 3), mes = _dos_digitos(t, 5), anio = _dos_digitos(t, 7);
  if (!_fecha_real(1900 + anio, mes, dia) && !_fecha_real(2000 + anio, mes, dia)) return false;
  int64_t numero = 0;
  // Thirteen digits stay below 10^13, well inside int64_t.
  for (const char c : t.substr(0, 13)) numero = numero * 10 + (c - '0');
  // The remainder 0-22 indexes the 23-letter table, which omits I, O and Z: remainder 8 gives J.
  return LETRAS_CEDULA[static_cast<size_t>(numero % 23)] == t[13];
}

bool texto_nombre_valido(std::string_view valor) {
  const std::string_view limpio = limpiar_texto(valor);
  if (limpio.empty()) return false;
  size_t pos = 0;
  while (pos < limpio.size()) {
    // ASCII letters and signs are decided here; anything else asks the Unicode tables.
    const char b = limpio[pos];
    // The ASCII branch advances one byte itself; siguiente_codigo moves `pos` past the whole
    // multi-byte sequence.
    if (static_cast<unsigned char>(b) < 0x80) {
      ++pos;
      if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == ' ' || b == '.' || b == ',' || b == '-' ||
          b == '\'')
        continue;
      return false;
    }
    const char32_t c = siguiente_codigo(limpio, pos);
    if (c == ' ' || c == '.' || c == ',' || c == '-' || c == '\'') continue;
    if (!es_letra(c)) return false;
  }
  return true;
}

bool longitud_cedula_residencia_valida(std::string_view valor) {
  // Counts characters of the cleaned text, so an accented letter counts once.
  const size_t n = contar_caracteres(limpiar_texto(valor));
  return n >= 9 && n <= 12;
}

bool ruc_valido(std::string_view valor) { return ruc_valido_sin_limpiar(limpiar_texto(valor)); }

bool ruc_valido_sin_limpiar(std::string_view texto) {
  const auto mayusculas = _mayusculas(texto, true, 14, 14);
  return mayusculas && mayusculas->size() == 14 && _todos(*mayusculas, _es_alfanumerico);
}

bool pasaporte_valido(std::string_view valor) { return pasaporte_valido_sin_limpiar(limpiar_texto(valor)); }

bool pasaporte_valido_sin_limpiar(std::string_view texto) {
  const auto mayusculas = _mayusculas(texto, false, 6, 20);
  return mayusculas && _todos(*mayusculas, _es_alfanumerico);
}

bool identificacion_generica_valida(std::string_view valor) {
  return identificacion_generica_valida_sin_limpiar(limpiar_texto(valor));
}

bool identificacion_generica_valida_sin_limpiar(std::string_view texto) {
  const auto mayusculas = _mayusculas(texto, false, 3, 20);
  return mayusculas && _todos(*mayusculas, [](char c) { return _es_alfanumerico(c) || c == '/' || c == '-'; });
}

}  // namespace zema
