// The C library's multibyte encoding is UTF-8 in this program, as on Linux. The
// standard library turns narrow file names into Windows' UTF-16 ones (std::filesystem::path
// from std::string, path::string()) through mbrtowc and wcrtomb, which in MinGW's C
// runtime follow the "C" locale byte by byte; these replace them, so UTF-8 names with
// accents, ñ or any other character reach the system unchanged. The executable links
// the C++ library statically, so these are the ones it calls (see cmake/windows.cmake).
// Characters beyond the basic plane come as two UTF-16 halves: the first one takes the
// sequence's first two bytes and the state keeps the second half for the other two.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cwchar>

namespace {

// mbstate_t is a plain int in MinGW: 0, or the pending low half of a surrogate pair
// with bit 16 set (after mbrtowc), or the pending high half (after wcrtomb).
constexpr unsigned PENDIENTE = 0x10000;

size_t _error() {
  errno = EILSEQ;
  return static_cast<size_t>(-1);
}

size_t _a_ancho(wchar_t* destino, const char* s, size_t n, mbstate_t* estado) {
  static mbstate_t estado_propio = 0;
  if (estado == nullptr) estado = &estado_propio;
  if (s == nullptr) {
    *estado = 0;
    return 0;
  }
  unsigned& e = reinterpret_cast<unsigned&>(*estado);
  if (e & PENDIENTE) {  // the low half of a pair: the sequence's last two bytes
    if (n < 2) return static_cast<size_t>(-2);
    if (destino) *destino = static_cast<wchar_t>(e & 0xFFFF);
    e = 0;
    return 2;
  }
  if (n == 0) return static_cast<size_t>(-2);
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned c0 = b(0);
  if (c0 < 0x80) {
    if (destino) *destino = static_cast<wchar_t>(c0);
    return c0 == 0 ? 0 : 1;
  }
  size_t largo;
  uint32_t cp;
  if (c0 >= 0xC2 && c0 <= 0xDF) largo = 2, cp = c0 & 0x1F;
  else if (c0 >= 0xE0 && c0 <= 0xEF) largo = 3, cp = c0 & 0x0F;
  else if (c0 >= 0xF0 && c0 <= 0xF4) largo = 4, cp = c0 & 0x07;
  else return _error();
  for (size_t i = 1; i < largo; ++i) {
    if (i >= n) return static_cast<size_t>(-2);
    if ((b(i) & 0xC0) != 0x80) return _error();
    cp = (cp << 6) | (b(i) & 0x3F);
  }
  if ((largo == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (largo == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
    return _error();
  if (largo < 4) {
    if (destino) *destino = static_cast<wchar_t>(cp);
    return largo;
  }
  cp -= 0x10000;
  if (destino) *destino = static_cast<wchar_t>(0xD800 | (cp >> 10));
  e = PENDIENTE | 0xDC00 | (cp & 0x3FF);
  return 2;
}

size_t _a_estrecho(char* destino, wchar_t w, mbstate_t* estado) {
  static mbstate_t estado_propio = 0;
  if (estado == nullptr) estado = &estado_propio;
  unsigned& e = reinterpret_cast<unsigned&>(*estado);
  char ignorado[4];
  char* d = destino ? destino : ignorado;
  const unsigned c = static_cast<unsigned>(w) & 0xFFFF;
  if (e != 0) {  // a high half waits for its low half
    if (c < 0xDC00 || c > 0xDFFF) return _error();
    const uint32_t cp = 0x10000 + (((e & 0x3FF) << 10) | (c & 0x3FF));
    e = 0;
    d[0] = static_cast<char>(0xF0 | (cp >> 18));
    d[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    d[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    d[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
  }
  if (c < 0x80) {
    d[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    d[0] = static_cast<char>(0xC0 | (c >> 6));
    d[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c >= 0xD800 && c <= 0xDBFF) {
    e = c;
    return 0;
  }
  if (c >= 0xDC00 && c <= 0xDFFF) return _error();
  d[0] = static_cast<char>(0xE0 | (c >> 12));
  d[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  d[2] = static_cast<char>(0x80 | (c & 0x3F));
  return 3;
}

}  // namespace

extern "C" {

size_t mbrtowc(wchar_t* destino, const char* s, size_t n, mbstate_t* estado) {
  return _a_ancho(destino, s, n, estado);
}

size_t mbrlen(const char* s, size_t n, mbstate_t* estado) { return _a_ancho(nullptr, s, n, estado); }

size_t mbsrtowcs(wchar_t* destino, const char** origen, size_t n, mbstate_t* estado) {
  size_t escritos = 0;
  const char* s = *origen;
  for (;;) {
    if (destino && escritos >= n) break;
    wchar_t w;
    const size_t r = _a_ancho(&w, s, 4, estado);
    if (r == static_cast<size_t>(-1) || r == static_cast<size_t>(-2)) return _error();
    if (r == 0) {
      if (destino) {
        destino[escritos] = L'\0';
        *origen = nullptr;
      }
      return escritos;
    }
    if (destino) destino[escritos] = w;
    ++escritos;
    s += r;
  }
  *origen = s;
  return escritos;
}

size_t wcrtomb(char* destino, wchar_t w, mbstate_t* estado) { return _a_estrecho(destino, w, estado); }

size_t wcsrtombs(char* destino, const wchar_t** origen, size_t n, mbstate_t* estado) {
  size_t escritos = 0;
  const wchar_t* s = *origen;
  for (;; ++s) {
    char buffer[4];
    const size_t r = _a_estrecho(buffer, *s, estado);
    if (r == static_cast<size_t>(-1)) return _error();
    if (destino && escritos + r > n) break;
    if (destino)
      for (size_t i = 0; i < r; ++i) destino[escritos + i] = buffer[i];
    if (*s == L'\0') {
      if (destino) *origen = nullptr;
      return escritos;
    }
    escritos += r;
  }
  *origen = s;
  return escritos;
}

// Longest character of the encoding, which the C++ library's conversions size their buffers by.
int ___mb_cur_max_func(void) { return 4; }
int (*__imp____mb_cur_max_func)(void) = ___mb_cur_max_func;

}
