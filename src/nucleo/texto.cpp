/*
 * Provides text helpers over UTF-8, built on utf8proc. Bytes that do not decode follow one of
 * three rules: siguiente_codigo yields U+FFFD and moves one byte on, limpiar_utf8 drops them, and
 * es_utf8_valido rejects the whole text. _procesar cleans its input before calling utf8proc_map.
 * recortar returns a view of its input, while the other helpers build new strings.
 */
#include "nucleo/texto.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>

namespace zema {

bool es_espacio(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0d) || (c >= 0x1c && c <= 0x1f);
  switch (c) {
    case 0x85: case 0xa0: case 0x1680: case 0x2028: case 0x2029: case 0x202f: case 0x205f: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200a;
  }
}

// pos must be below s.size(). On a decoding error only one byte is consumed, so decoding resumes
// at the very next byte.
char32_t siguiente_codigo(std::string_view s, size_t& pos) {
  utf8proc_int32_t cp = 0;
  const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + pos),
                                  static_cast<utf8proc_ssize_t>(s.size() - pos), &cp);
  if (n <= 0) {
    ++pos;
    return 0xFFFD;
  }
  pos += static_cast<size_t>(n);
  return static_cast<char32_t>(cp);
}

void agregar_utf8(std::string& destino, char32_t c) {
  utf8proc_uint8_t buf[4];
  const auto n = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), buf);
  destino.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
}

// Counts code points, not bytes. With maximo 3, "abcd" gives "abc…", because the fourth pass sees
// caracteres equal to 3 with text left; a text of exactly three characters ends without the
// ellipsis. C0 controls, DEL and C1 controls become U+FFFD.
std::string texto_visible(std::string_view s, size_t maximo) {
  std::string r;
  size_t pos = 0, caracteres = 0;
  while (pos < s.size()) {
    if (caracteres++ == maximo) {
      r += "…";
      break;
    }
    const char32_t c = siguiente_codigo(s, pos);
    agregar_utf8(r, c < 0x20 || (c >= 0x7F && c < 0xA0) ? char32_t{0xFFFD} : c);
  }
  return r;
}

namespace {
// Start of the code point that ends just before `fin`.
size_t _inicio_anterior(std::string_view s, size_t fin) {
  // Steps back over at most three continuation bytes and never below index 0; fin must be
  // positive.
  size_t i = fin - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80 && fin - i < 4) --i;
  return i;
}
}  // namespace

// ASCII bytes are tested directly and other bytes are decoded. At the end, the last code point
// counts only if it decodes to exactly z, so a stray continuation byte stops the trim. A text that
// is all white space gives an empty view.
std::string_view recortar(std::string_view s) {
  size_t a = 0;
  while (a < s.size()) {
    const unsigned char b = static_cast<unsigned char>(s[a]);
    if (b < 0x80) {
      if (!es_espacio(b)) break;
      ++a;
      continue;
    }
    size_t p = a;
    const char32_t c = siguiente_codigo(s, p);
    if (!es_espacio(c)) break;
    a = p;
  }
  size_t z = s.size();
  while (z > a) {
    const unsigned char b = static_cast<unsigned char>(s[z - 1]);
    if (b < 0x80) {
      if (!es_espacio(b)) break;
      --z;
      continue;
    }
    const size_t i = _inicio_anterior(s, z);
    size_t p = i;
    const char32_t c = siguiente_codigo(s, p);
    if (p != z || !es_espacio(c)) break;
    z = i;
  }
  return s.substr(a, z - a);
}

bool es_utf8_valido(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    utf8proc_int32_t cp;
    const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                                    static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
    if (n <= 0) return false;
    i += static_cast<size_t>(n);
  }
  return true;
}

// An invalid sequence drops a single byte and decoding retries, so valid text after a stray byte
// survives.
std::string limpiar_utf8(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      r.push_back(s[i++]);
      continue;
    }
    utf8proc_int32_t cp;
    const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                                    static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
    if (n <= 0) {
      ++i;
      continue;
    }
    r.append(s.data() + i, static_cast<size_t>(n));
    i += static_cast<size_t>(n);
  }
  return r;
}

namespace {
// ASCII bytes map byte to byte. Other code points are decoded (invalid ones as U+FFFD), mapped and
// re-encoded, so the output length may differ from the input.
template <typename F>
std::string _mapear(std::string_view s, F f) {
  std::string r;
  r.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      r.push_back(static_cast<char>(f(b)));
      ++i;
      continue;
    }
    agregar_utf8(r, static_cast<char32_t>(f(static_cast<utf8proc_int32_t>(siguiente_codigo(s, i)))));
  }
  return r;
}

// utf8proc allocates the output, which is released here with free. If mapping fails, the cleaned
// input is returned unchanged.
std::string _procesar(std::string_view s, int opciones) {
  const std::string limpio = limpiar_utf8(s);
  utf8proc_uint8_t* salida = nullptr;
  const auto n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(limpio.data()),
                              static_cast<utf8proc_ssize_t>(limpio.size()), &salida,
                              static_cast<utf8proc_option_t>(opciones));
  if (n < 0) return limpio;
  std::string r(reinterpret_cast<const char*>(salida), static_cast<size_t>(n));
  std::free(salida);
  return r;
}
}  // namespace

std::string a_minusculas(std::string_view s) {
  return _mapear(s, [](utf8proc_int32_t c) { return utf8proc_tolower(c); });
}

std::string a_mayusculas(std::string_view s) {
  return _mapear(s, [](utf8proc_int32_t c) { return utf8proc_toupper(c); });
}

std::string plegar_mayusculas(std::string_view s) {
  return _procesar(s, UTF8PROC_CASEFOLD | UTF8PROC_COMPOSE);
}

std::string quitar_acentos(std::string_view s) {
  return _procesar(s, UTF8PROC_DECOMPOSE | UTF8PROC_STRIPMARK);
}

// Counts the bytes that are not continuation bytes, so for invalid text the count follows the
// bytes.
size_t contar_caracteres(std::string_view s) {
  size_t n = 0;
  for (const char ch : s)
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
  return n;
}

bool es_letra(char32_t c) {
  switch (utf8proc_category(static_cast<utf8proc_int32_t>(c))) {
    case UTF8PROC_CATEGORY_LU: case UTF8PROC_CATEGORY_LL: case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM: case UTF8PROC_CATEGORY_LO:
      return true;
    default:
      return false;
  }
}

}  // namespace zema
