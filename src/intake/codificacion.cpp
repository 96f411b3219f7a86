#include "intake/codificacion.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace zema {

namespace {

constexpr uint64_t ALTOS = 0x8080808080808080ull;

uint64_t _palabra(const char* p) {
  uint64_t x;
  std::memcpy(&x, p, sizeof x);
  return x;
}

// Length of the valid UTF-8 sequence that starts at `s`, or 0 when invalid.
size_t _largo_utf8(const unsigned char* s, size_t resto) {
  const unsigned c = s[0];
  if (c < 0x80) return 1;
  if (c < 0xC2) return 0;
  if (c < 0xE0) return resto >= 2 && (s[1] & 0xC0) == 0x80 ? 2 : 0;
  if (c < 0xF0) {
    if (resto < 3) return 0;
    const unsigned bajo = c == 0xE0 ? 0xA0 : 0x80, alto = c == 0xED ? 0x9F : 0xBF;
    return s[1] >= bajo && s[1] <= alto && (s[2] & 0xC0) == 0x80 ? 3 : 0;
  }
  if (c < 0xF5) {
    if (resto < 4) return 0;
    const unsigned bajo = c == 0xF0 ? 0x90 : 0x80, alto = c == 0xF4 ? 0x8F : 0xBF;
    return s[1] >= bajo && s[1] <= alto && (s[2] & 0xC0) == 0x80 && (s[3] & 0xC0) == 0x80 ? 4 : 0;
  }
  return 0;
}

size_t _largo_codigo(uint32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

// Writes the UTF-8 form of `cp` at `p`; returns the bytes written.
size_t _escribir_utf8(char* p, uint32_t cp) {
  if (cp < 0x80) {
    p[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    p[0] = static_cast<char>(0xC0 | (cp >> 6));
    p[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    p[0] = static_cast<char>(0xE0 | (cp >> 12));
    p[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    p[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  p[0] = static_cast<char>(0xF0 | (cp >> 18));
  p[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  p[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  p[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// ---------------------------------------------------------------- UTF-16

constexpr uint32_t SUSTITUTO = 0xFFFD;

// Walks the code points of UTF-16 text (after its byte-order mark), calling
// `f(cp, bytes_leidos)`; unpaired surrogates and an odd last byte give U+FFFD.
template <typename F>
void _recorrer_utf16(const unsigned char* p, size_t largo, bool grande, F&& f) {
  const size_t unidades = largo / 2;
  auto unidad = [&](size_t i) -> uint32_t {
    const unsigned a = p[2 * i], b = p[2 * i + 1];
    return grande ? (a << 8 | b) : (b << 8 | a);
  };
  size_t i = 0;
  while (i < unidades) {
    const uint32_t u = unidad(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < unidades) {
      const uint32_t v = unidad(i + 1);
      if (v >= 0xDC00 && v <= 0xDFFF) {
        i += 2;
        f(0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00), 2 * i);
        continue;
      }
    }
    ++i;
    f(u >= 0xD800 && u <= 0xDFFF ? SUSTITUTO : u, 2 * i);
  }
  if (largo % 2) f(SUSTITUTO, largo);
}

void _decodificar_utf16(std::string& bytes, bool grande) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + 2;
  const size_t largo = bytes.size() - 2;
  // The text can be rewritten over its own bytes when the output never runs
  // ahead of the input already read (ASCII halves, accented letters keep size).
  size_t total = 0;
  bool en_sitio = true;
  _recorrer_utf16(p, largo, grande, [&](uint32_t cp, size_t leidos) {
    total += _largo_codigo(cp);
    if (total > 2 + leidos) en_sitio = false;
  });
  if (en_sitio) {
    char* w = bytes.data();
    _recorrer_utf16(p, largo, grande, [&](uint32_t cp, size_t) { w += _escribir_utf8(w, cp); });
    bytes.resize(total);
    return;
  }
  std::string salida(total, '\0');
  char* w = salida.data();
  _recorrer_utf16(p, largo, grande, [&](uint32_t cp, size_t) { w += _escribir_utf8(w, cp); });
  bytes = std::move(salida);
}

// ---------------------------------------------------------------- Windows-1252

// Code points of the bytes 0x80-0x9F; the five bytes Windows leaves undefined
// keep their C1 code point, so that no byte is lost.
constexpr uint16_t CP1252_80_9F[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

uint32_t _cp1252(unsigned char c) { return c >= 0x80 && c < 0xA0 ? CP1252_80_9F[c - 0x80] : c; }

// Decodes [inicio, end) as Windows-1252 over the same buffer, from the back:
// the text only grows, so each byte is read before its place is written.
void _decodificar_cp1252(std::string& bytes, size_t inicio) {
  const size_t original = bytes.size();
  size_t total = original;
  for (size_t i = inicio; i < original; ++i) total += _largo_codigo(_cp1252(static_cast<unsigned char>(bytes[i]))) - 1;
  bytes.resize(total);
  char* s = bytes.data();
  size_t r = original, w = total;
  while (r > inicio) {
    const unsigned char c = static_cast<unsigned char>(s[--r]);
    if (c < 0x80) {
      s[--w] = static_cast<char>(c);
      continue;
    }
    char tmp[4];
    const size_t n = _escribir_utf8(tmp, _cp1252(c));
    w -= n;
    std::memcpy(s + w, tmp, n);
  }
}

// ---------------------------------------------------------------- UTF-32

// Decodes UTF-32 text after its byte-order mark over the same buffer: no
// character takes more than its four bytes in UTF-8. Values that are no
// character (surrogates, past U+10FFFF) and a cut last unit become U+FFFD.
void _decodificar_utf32(std::string& bytes, bool grande) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  char* w = bytes.data();
  size_t i = 4;
  for (; i + 4 <= bytes.size(); i += 4) {
    const uint32_t cp = grande ? (uint32_t{p[i]} << 24 | uint32_t{p[i + 1]} << 16 | uint32_t{p[i + 2]} << 8 | p[i + 3])
                               : (uint32_t{p[i + 3]} << 24 | uint32_t{p[i + 2]} << 16 | uint32_t{p[i + 1]} << 8 | p[i]);
    w += _escribir_utf8(w, cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) ? SUSTITUTO : cp);
  }
  // The cut unit's U+FFFD (3 bytes) fits: the mark's four bytes were not written.
  if (i < bytes.size()) w += _escribir_utf8(w, SUSTITUTO);
  bytes.resize(static_cast<size_t>(w - bytes.data()));
}

// ---------------------------------------------------------------- UTF-8 or Windows-1252

// Characters of more than one byte that Spanish text in UTF-8 is made of:
// accented letters and eñes (Latin-1 and Latin Extended-A), typographic
// punctuation, the euro and trademark signs. A Windows-1252 file holds a valid
// two- or three-byte sequence only by chance ("É" then a no-break space is
// U+0260), and such chance characters fall elsewhere.
bool _propio_del_espanol(uint32_t cp) {
  return (cp >= 0xA0 && cp <= 0x17F) || (cp >= 0x2010 && cp <= 0x206F) || cp == 0x20AC || cp == 0x2122;
}

// Code point of the valid UTF-8 sequence of `l` bytes at `s`.
uint32_t _codigo_utf8(const unsigned char* s, size_t l) {
  if (l == 2) return (s[0] & 0x1Fu) << 6 | (s[1] & 0x3Fu);
  if (l == 3) return (s[0] & 0x0Fu) << 12 | (s[1] & 0x3Fu) << 6 | (s[2] & 0x3Fu);
  return (s[0] & 0x07u) << 18 | (s[1] & 0x3Fu) << 12 | (s[2] & 0x3Fu) << 6 | (s[3] & 0x3Fu);
}

bool _continuacion(unsigned char c) { return (c & 0xC0) == 0x80; }

// Whether text that is not valid UTF-8 reads as Windows-1252, weighing the
// whole file. Bytes that Windows-1252 explains and UTF-8 does not: a lone
// 0x80-0xBF (a sign: “ ” ¡ ¿ º, a no-break space), a byte UTF-8 never uses
// (À Á õ ... ÿ), a lead byte followed by no continuation (an accented letter
// before plain text). Evidence of UTF-8: each character of Spanish text of
// more than one byte, and each cut or malformed multi-byte sequence (a lead
// byte with continuation bytes that do not complete it: UTF-8 damaged). The
// file is Windows-1252 when the first outnumber the second. A byte-order mark
// is no evidence either way: a program may put one before Windows-1252 text.
bool _es_windows1252(const unsigned char* u, size_t inicio, size_t fin) {
  uint64_t explicadas = 0, de_utf8 = 0;
  for (size_t i = inicio; i < fin;) {
    if (fin - i >= 8 && (_palabra(reinterpret_cast<const char*>(u + i)) & ALTOS) == 0) {
      i += 8;
      continue;
    }
    const size_t l = _largo_utf8(u + i, fin - i);
    if (l > 0) {
      if (l > 1 && _propio_del_espanol(_codigo_utf8(u + i, l))) ++de_utf8;
      i += l;
      continue;
    }
    const unsigned char c = u[i];
    if (c >= 0xC2 && c <= 0xF4 && i + 1 < fin && _continuacion(u[i + 1])) {
      ++de_utf8;
      const size_t hasta = std::min(fin, i + 4);
      for (i += 2; i < hasta && _continuacion(u[i]);) ++i;
      continue;
    }
    ++explicadas;
    ++i;
  }
  return explicadas > de_utf8;
}

}  // namespace

std::string_view nombre_codificacion(Codificacion c) {
  switch (c) {
    case Codificacion::utf16le: return "UTF-16 LE";
    case Codificacion::utf16be: return "UTF-16 BE";
    case Codificacion::utf32le: return "UTF-32 LE";
    case Codificacion::utf32be: return "UTF-32 BE";
    case Codificacion::windows1252: return "Windows-1252";
    case Codificacion::utf8: break;
  }
  return "UTF-8";
}

LecturaCodificacion decodificar_texto(std::string& bytes) {
  LecturaCodificacion lectura;
  const auto* u = reinterpret_cast<const unsigned char*>(bytes.data());
  // UTF-32 first: its little-endian mark begins as UTF-16's does.
  if (bytes.size() >= 4 && ((u[0] == 0xFF && u[1] == 0xFE && u[2] == 0 && u[3] == 0) ||
                            (u[0] == 0 && u[1] == 0 && u[2] == 0xFE && u[3] == 0xFF))) {
    const bool grande = u[0] == 0;
    _decodificar_utf32(bytes, grande);
    lectura.codificacion = grande ? Codificacion::utf32be : Codificacion::utf32le;
    return lectura;
  }
  if (bytes.size() >= 2 && ((u[0] == 0xFF && u[1] == 0xFE) || (u[0] == 0xFE && u[1] == 0xFF))) {
    const bool grande = u[0] == 0xFE;
    _decodificar_utf16(bytes, grande);
    lectura.codificacion = grande ? Codificacion::utf16be : Codificacion::utf16le;
    return lectura;
  }
  const bool con_bom = bytes.size() >= 3 && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF;
  if (con_bom) lectura.inicio = 3;

  // Valid UTF-8, the common case: one pass, 32 then eight ASCII bytes at a time.
  const size_t fin = bytes.size();
  size_t r = lectura.inicio;
  while (r < fin) {
    if (fin - r >= 32) {
      const char* p = bytes.data() + r;
      if (((_palabra(p) | _palabra(p + 8) | _palabra(p + 16) | _palabra(p + 24)) & ALTOS) == 0) {
        r += 32;
        continue;
      }
    }
    if (fin - r >= 8 && (_palabra(bytes.data() + r) & ALTOS) == 0) {
      r += 8;
      continue;
    }
    const size_t l = _largo_utf8(u + r, fin - r);
    if (l == 0) break;
    r += l;
  }
  if (r == fin) return lectura;

  if (_es_windows1252(u, lectura.inicio, fin)) {
    _decodificar_cp1252(bytes, lectura.inicio);
    lectura.codificacion = Codificacion::windows1252;
    return lectura;
  }

  // UTF-8 with broken bytes: they are dropped, the rest moves down in place.
  char* s = bytes.data();
  size_t w = r;
  while (r < fin) {
    const size_t l = _largo_utf8(u + r, fin - r);
    if (l == 0) {
      ++r;
      ++lectura.bytes_descartados;
      continue;
    }
    std::memmove(s + w, s + r, l);
    w += l;
    r += l;
  }
  bytes.resize(w);
  return lectura;
}

}  // namespace zema
