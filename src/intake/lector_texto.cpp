#include "intake/lector_texto.h"
#include "intake/lector_texto_interno.h"
#include "intake/reglas_estructura.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fmt/format.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <bit>
#include <deque>
#include <memory>
#include <optional>
#include <set>

#include "intake/codificacion.h"
#include "nucleo/control.h"
#include "nucleo/archivo_regular.h"
#include "nucleo/conversiones.h"
#include "nucleo/error.h"
#include "nucleo/presupuesto_memoria.h"
#include "plataforma/archivos.h"
#include "plataforma/memoria.h"
#include "nucleo/texto.h"

namespace zema {

namespace {

constexpr char COMILLA = '"';
// Fields a record may have: a sheet's columns (A to XFD). A line of millions of
// delimiters would otherwise hold a value and a raw field for each.
constexpr size_t MAXIMO_CAMPOS_REGISTRO = 16'384;
constexpr uint64_t ALTOS = 0x8080808080808080ull;
constexpr uint64_t ESPACIOS = 0x2020202020202020ull;

uint64_t _palabra(const char* p) {
  uint64_t x;
  std::memcpy(&x, p, sizeof x);
  return x;
}

// ---------------------------------------------------------------- lines

struct Linea {
  size_t inicio = 0;
  size_t fin = 0;
};

// True when the text holds only white space and control characters: a line
// of stray control bytes (a NUL after a line break) is no record.
bool _en_blanco(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (c > 0x20 && c != 0x7F) return false;
      ++i;
      continue;
    }
    const char32_t cp = siguiente_codigo(s, i);
    if (!es_espacio(cp) && !(cp >= 0x80 && cp < 0xA0)) return false;
  }
  return true;
}

// Hands out the non-blank lines of a text, splitting at LF, CR, CR LF, VT, FF,
// the separators 28-30, NEL and the Unicode line and paragraph separators.
class FuenteLineas {
public:
  FuenteLineas(const std::string& texto, size_t inicio, size_t fin) : texto_(texto), pos_(inicio), fin_(fin) {}

  // Next kept line; false at the end of the text.
  bool siguiente(Linea& linea) {
    const char* p = texto_.data();
    while (pos_ < fin_) {
      const size_t a = pos_;
      size_t i = a, f = fin_, sig = fin_;
      while (i < fin_) {
#if defined(__SSE2__)
        // Sixteen bytes at a time: as signed bytes, everything below 0x20 or
        // from 0x80 up is less than 0x20; the first such byte is looked at.
        if (fin_ - i >= 16) {
          const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
          const int marcas = _mm_movemask_epi8(_mm_cmplt_epi8(x, _mm_set1_epi8(0x20)));
          if (marcas == 0) {
            i += 16;
            continue;
          }
          i += static_cast<size_t>(std::countr_zero(static_cast<unsigned>(marcas)));
        }
#endif
        if (fin_ - i >= 8) {
          const uint64_t x = _palabra(p + i);
          if ((((x - ESPACIOS) | x) & ALTOS) == 0) {
            i += 8;
            continue;
          }
        }
        const unsigned char c = static_cast<unsigned char>(p[i]);
        if (c >= 0x20 && c < 0x80) {
          ++i;
          continue;
        }
        if (c == '\n' || c == 0x0B || c == 0x0C || (c >= 0x1C && c <= 0x1E)) {
          f = i;
          sig = i + 1;
          break;
        }
        if (c == '\r') {
          f = i;
          sig = i + 1 < fin_ && p[i + 1] == '\n' ? i + 2 : i + 1;
          break;
        }
        if (c == 0xC2 && i + 1 < fin_ && static_cast<unsigned char>(p[i + 1]) == 0x85) {
          f = i;
          sig = i + 2;
          break;
        }
        if (c == 0xE2 && i + 2 < fin_ && static_cast<unsigned char>(p[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(p[i + 2]) == 0xA8 || static_cast<unsigned char>(p[i + 2]) == 0xA9)) {
          f = i;
          sig = i + 3;
          break;
        }
        ++i;
      }
      pos_ = sig;
      if (!_en_blanco(std::string_view(p + a, f - a))) {
        linea = Linea{a, f};
        return true;
      }
    }
    return false;
  }

  bool agotada() const { return pos_ >= fin_; }

private:
  const std::string& texto_;
  size_t pos_;
  size_t fin_;
};

// ---------------------------------------------------------------- reference split

// States of the reference split. A double quote opens a quoted field at the
// field's start; inside, a doubled quote stands for one and a lone one closes
// the quotes; text after the closing quote still belongs to the field.
enum class Estado { inicio_campo, en_campo, en_comillas, comilla_en_comillas };

// Where the reference split stands, also from one line of a record to the next.
struct Particion {
  Estado estado = Estado::inicio_campo;
  bool entre_comillas = false;  // the current field began with a double quote
};

// The reference split of the `n` bytes at `q`, going on from `p`; it takes any
// line of any file. It reads in one of two ways:
// - values (CRUDOS false): `byte(i)` gets each byte of the current field's
//   value in order, the enclosing quotes left out and a doubled quote once; a
//   quote inside an unquoted field is a plain byte. A line that ends inside
//   quotes (p.estado == en_comillas) leaves the field open for the next one.
// - raw fields (CRUDOS true), as the quote check sees a line: any quote
//   outside quotes opens them, no byte is reported and the line stands alone.
// Either way `fin(i, entre_comillas)` is called at each delimiter i that ends
// a field; the last field of a record is the caller's to close.
template <bool CRUDOS, typename Byte, typename Fin>
void _partir_referencia(const char* q, size_t n, char d, Particion& p, Byte&& byte, Fin&& fin) {
  for (size_t i = 0; i < n; ++i) {
    const char c = q[i];
    switch (p.estado) {
      case Estado::inicio_campo:
      case Estado::en_campo:
        if (c == d) {
          fin(i, p.entre_comillas);
          p = Particion{};
        } else if (c == COMILLA && (CRUDOS || p.estado == Estado::inicio_campo)) {
          p.estado = Estado::en_comillas;
          p.entre_comillas = true;
        } else {
          if constexpr (!CRUDOS) byte(i);
          p.estado = Estado::en_campo;
        }
        break;
      case Estado::en_comillas:
        if (c == COMILLA) {
          p.estado = Estado::comilla_en_comillas;
        } else {
          if constexpr (!CRUDOS) byte(i);
        }
        break;
      case Estado::comilla_en_comillas:
        if (c == d) {
          fin(i, p.entre_comillas);
          p = Particion{};
        } else {
          if constexpr (!CRUDOS) byte(i);
          p.estado = c == COMILLA ? Estado::en_comillas : Estado::en_campo;
        }
        break;
    }
  }
}

// Calls `f(inicio, fin)` for each raw field of the line (the raw reading of
// the reference split): quotes and spaces stay in the fields.
template <typename F>
void _campos_crudos(std::string_view linea, char d, F&& f) {
  Particion p;
  size_t inicio = 0;
  _partir_referencia<true>(linea.data(), linea.size(), d, p, [](size_t) {}, [&](size_t i, bool) {
    f(inicio, i);
    inicio = i + 1;
  });
  f(inicio, linea.size());
}

// ---------------------------------------------------------------- fast path

#if defined(__SSE2__)
// Where the delimiters and the double quotes of one line are: bit i of a mask
// stands for byte i. Fields are then found a word of 64 bytes at a time
// instead of a test and a branch per byte. The words are kept from line to
// line and grow with the longest line.
struct MascarasLinea {
  std::vector<uint64_t> delimitadores;
  std::vector<uint64_t> comillas;
  std::vector<uint64_t> reales;  // filled by _partir_por_bits: the delimiters outside quotes
  std::vector<uint64_t> pares;   // filled by _partir_por_bits: the first quote of each doubled quote
  size_t palabras = 0;
  size_t largo = 0;

  // `q` holds the `largo` bytes of the line and `legibles` >= largo bytes may be read from it.
  void calcular(const char* q, size_t n, size_t legibles, char d) {
    largo = n;
    palabras = (n + 63) / 64;
    if (delimitadores.size() < palabras) {
      delimitadores.resize(palabras);
      comillas.resize(palabras);
      reales.resize(palabras);
      pares.resize(palabras);
    }
    const __m128i vd = _mm_set1_epi8(d), vc = _mm_set1_epi8(COMILLA);
    for (size_t w = 0; w < palabras; ++w) {
      uint64_t md = 0, mc = 0;
      for (size_t k = 0; k < 4; ++k) {
        const size_t desde = w * 64 + k * 16;
        if (desde >= n) break;
        __m128i x;
        if (desde + 16 <= legibles) {
          x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + desde));
        } else {
          alignas(16) char t[16] = {};
          std::memcpy(t, q + desde, legibles - desde);
          x = _mm_load_si128(reinterpret_cast<const __m128i*>(t));
        }
        md |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, vd)))} << (16 * k);
        mc |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, vc)))} << (16 * k);
      }
      if (w + 1 == palabras && n % 64) {
        const uint64_t dentro = (uint64_t{1} << (n % 64)) - 1;
        md &= dentro;
        mc &= dentro;
      }
      delimitadores[w] = md;
      comillas[w] = mc;
    }
  }
};

// The fast path's split of the usual line: every double quote opens a quoted
// field at its start, closes it at its end, or is doubled inside it. Whether a
// line is so is read off the masks a word at a time, with no look at single
// quotes: with the running parity of the quotes (whether a byte lies inside
// quotes when every quote switches; an opening quote counts as inside), a
// quote that switches in must stand at a field's start (after a delimiter or
// at the line's start) or right after one that switches out, and one that
// switches out must stand at a field's end (before a delimiter or at the
// line's end) or right before another quote; the line must end outside quotes.
// The first quote of a field then opens it, the field ends with its closing
// quote, and the quotes between come in doubled pairs. Its fields are the
// stretches between the delimiters outside quotes, taken a set bit at a time;
// `valor(s, e, entre_comillas, reescribir)` gets each field's value, quotes
// left out, as positions in the line, and whether it holds doubled quotes to
// undo; `campos(n)` first gets their number and may refuse it. False, before
// any value is given, for any other line or a refused number: the reference
// split then takes it. On a line it takes, the reference split gives the same
// values, and its raw reading the same fields.
template <typename Campos, typename F>
bool _partir_por_bits(MascarasLinea& m, const char* q, Campos&& campos, F&& valor) {
  const uint64_t* md = m.delimitadores.data();
  const uint64_t* mc = m.comillas.data();
  uint64_t* reales = m.reales.data();
  uint64_t* pares = m.pares.data();
  const size_t palabras = m.palabras;
  uint64_t dentro = 0;      // all ones while the previous word ended inside quotes
  uint64_t d_previo = 1;    // the line's start counts as a delimiter before it
  uint64_t c_previo = 0;    // the previous word's last byte is a quote that switches out
  uint64_t malas = 0;       // quotes out of place
  uint64_t hay_pares = 0;
  size_t total = 1;
  for (size_t w = 0; w < palabras; ++w) {
    const uint64_t d = md[w], c = mc[w];
    uint64_t x = c;
    // Bit i of `x` becomes whether byte i lies inside quotes.
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    x ^= dentro;
    dentro = static_cast<uint64_t>(-static_cast<int64_t>(x >> 63));
    const uint64_t abre = c & x, cierra = c & ~x;
    const bool ultima = w + 1 == palabras;
    const uint64_t d_sig = ultima ? 0 : md[w + 1] & 1, c_sig = ultima ? 0 : mc[w + 1] & 1;
    // Positions right after a delimiter, and right before one or the line's end.
    const uint64_t inicios = (d << 1) | d_previo;
    uint64_t finales = (d >> 1) | (d_sig << 63);
    if (ultima) finales |= uint64_t{1} << ((m.largo - 1) & 63);
    const uint64_t siguen_comillas = (c >> 1) | (c_sig << 63);
    malas |= (abre & ~(inicios | (cierra << 1) | c_previo)) | (cierra & ~(finales | siguen_comillas));
    const uint64_t p = cierra & siguen_comillas;
    pares[w] = p;
    hay_pares |= p;
    const uint64_t r = d & ~x;
    reales[w] = r;
    total += static_cast<size_t>(std::popcount(r));
    d_previo = d >> 63;
    c_previo = cierra >> 63;
  }
  if ((malas | dentro) != 0) return false;
  if (!campos(total)) return false;
  // The next doubled quote at or after `desde`, or the line's length: the
  // fields and the doubled quotes are met in the same order.
  const auto proximo_par = [&](size_t desde) {
    for (size_t w = desde >> 6; w < palabras; ++w) {
      const uint64_t x = pares[w] & (w == (desde >> 6) ? ~uint64_t{0} << (desde & 63) : ~uint64_t{0});
      if (x != 0) return (w << 6) + static_cast<size_t>(std::countr_zero(x));
    }
    return m.largo;
  };
  size_t par = hay_pares != 0 ? proximo_par(0) : m.largo;
  const auto campo = [&](size_t s, size_t e) __attribute__((always_inline)) {
    // A field that starts with a quote ends with its closing quote. The byte
    // at `e` (a delimiter, a line break or the text's closing NUL) may be read.
    const bool comillas = (s < e) & (q[s] == COMILLA);
    const size_t a = s + comillas, z = e - comillas;
    const bool reescribir = par < z;
    if (reescribir) [[unlikely]]
      par = proximo_par(e);
    valor(a, z, comillas, reescribir);
  };
  size_t s = 0;
  for (size_t w = 0; w < palabras; ++w) {
    for (uint64_t fuera = reales[w]; fuera != 0; fuera &= fuera - 1) {
      const size_t e = (w << 6) + static_cast<size_t>(std::countr_zero(fuera));
      campo(s, e);
      s = e + 1;
    }
  }
  campo(s, m.largo);
  return true;
}
#endif

// ---------------------------------------------------------------- cleaning

// The reader's cleaning of a value that needs more than a look at its ends.
std::string_view _limpiar_valor_resto(std::string_view v, bool entre_comillas) {
  if (!entre_comillas) return limpiar_texto(v);
  std::string_view t = recortar(v);
  if (!t.empty() && t.front() == '"' && t.back() == '"') t = t.size() == 1 ? t.substr(0, 0) : t.substr(1, t.size() - 2);
  return recortar(t);
}

// ---------------------------------------------------------------- reader

struct Registro {
  size_t numero = 0;                                   // position of the paired line among kept lines, from 1
  std::vector<std::pair<size_t, size_t>> valores;      // cleaned values (offset, length)
  std::vector<char> crudo_ok;                          // per raw field of the paired line: enclosed in quotes
  std::vector<std::string> crudo_sobrante;             // trimmed raw fields beyond the values
  bool limpio = false;  // limpiar_texto would leave every value as it is
};

// Reads the records of the kept lines, pairing record k with kept line k for
// the raw-field analysis. A record of one line goes through the fast path
// when that takes it (and `via_rapida`), any other through the reference
// split. Values are unescaped over their own raw bytes when no pending line
// can be harmed, otherwise appended to the end of the buffer.
class LectorRegistros {
public:
  // `nombre` names the file in the message of a record with too many fields.
  LectorRegistros(std::string& texto, FuenteLineas& fuente, char delimitador, bool analizar_crudos, bool via_rapida,
                  std::string nombre = "")
      : b_(texto),
        fuente_(fuente),
        d_(delimitador),
        analizar_(analizar_crudos),
        via_rapida_(via_rapida),
        nombre_(std::move(nombre)) {}

  // Start of the first line read ahead for a later record's raw-field
  // analysis; bytes from there on must stay as read. SIZE_MAX when none.
  size_t primera_pendiente() const { return pendientes_.empty() ? SIZE_MAX : pendientes_.front().inicio; }

  // Reads the next record; false when no kept line is left.
  bool siguiente(Registro& reg) {
    Linea primera;
    if (!fuente_.siguiente(primera)) return false;
    reg.numero = ++contador_;
    // Without lines read ahead, the record's line is its paired line too.
    const bool propia = pendientes_.empty();
    if (via_rapida_ && _rapido(primera, reg, propia)) {
      if (!propia) {
        pendientes_.push_back(primera);
        _emparejar(reg, reg.valores.size());
      }
      return true;
    }
    pendientes_.push_back(primera);
    lineas_registro_.assign(1, primera);
    const size_t campos = _contar_referencia();
    if (campos > MAXIMO_CAMPOS_REGISTRO)
      throw ErrorZema(fmt::format("El archivo {} tiene un registro (el {}) de {} campos; un registro admite como máximo "
                                  "{} campos. Revise el delimitador del archivo.",
                                  nombre_, reg.numero, campos, MAXIMO_CAMPOS_REGISTRO));
    _emparejar(reg, campos);
    _valores_referencia(reg, pendientes_.empty() || fuente_.agotada());
    return true;
  }

private:
  // The fast path: a line that _partir_por_bits splits, of any length, is a
  // whole record. Its values go straight to `reg`, most of them seen to need no
  // cleaning at all; doubled quotes are undone over their own bytes when
  // `propia` (the line pairs with this record), otherwise at the end of the
  // buffer, as the line is still needed. False, with `reg` in any state and
  // the text untouched, for any other line.
  bool _rapido(Linea linea, Registro& reg, bool propia) {
#if defined(__SSE2__)
    const size_t n = linea.fin - linea.inicio;
    const char* base = b_.data();
    const char* q = base + linea.inicio;
    mascaras_.calcular(q, n, b_.size() - linea.inicio, d_);
    std::pair<size_t, size_t>* valores = nullptr;
    char* crudo_ok = nullptr;
    // Room for every field, written by position; a record of too many fields
    // is the reference split's to report.
    const auto campos = [&](size_t total) {
      if (total > MAXIMO_CAMPOS_REGISTRO) return false;
      reg.valores.resize(total);
      if (analizar_) reg.crudo_ok.resize(total);
      reg.crudo_sobrante.clear();
      valores = reg.valores.data();
      crudo_ok = reg.crudo_ok.data();
      return true;
    };
    size_t k = 0;
    bool limpio = true;
    const auto limpiar = [&](std::string_view v, bool comillas) __attribute__((always_inline)) {
      if (v.empty() || limpio_a_simple_vista(v)) return v;
      limpio = false;
      return _limpiar_valor_resto(v, comillas);
    };
    a_reescribir_.clear();
    const auto valor = [&](size_t a, size_t z, bool comillas, bool reescribir) __attribute__((always_inline)) {
      if (reescribir) [[unlikely]] {
        a_reescribir_.push_back(k);
        valores[k] = {linea.inicio + a, z - a};
      } else {
        const std::string_view v = limpiar(std::string_view(q + a, z - a), comillas);
        valores[k] = {static_cast<size_t>(v.data() - base), v.size()};
      }
      if (analizar_) crudo_ok[k] = comillas;
      ++k;
    };
    if (!_partir_por_bits(mascaras_, q, campos, valor)) return false;
    // Doubled quotes are undone once every value is placed: undoing them at
    // the end of the buffer may move it.
    for (const size_t i : a_reescribir_) {
      const auto [o, l] = reg.valores[i];
      const auto [inicio, largo] = propia ? _deshacer_en_sitio(o, o + l) : _deshacer_al_final(o, o + l);
      base = b_.data();  // appending may have moved the buffer
      const std::string_view v = limpiar(std::string_view(base + inicio, largo), true);
      reg.valores[i] = {static_cast<size_t>(v.data() - base), v.size()};
    }
    reg.limpio = limpio;
    return true;
#else
    (void)linea;
    (void)reg;
    (void)propia;
    return false;
#endif
  }

  // Undoes doubled quotes over the field's own bytes.
  std::pair<size_t, size_t> _deshacer_en_sitio(size_t inicio, size_t fin) {
    char* p = b_.data();
    size_t w = inicio;
    for (size_t r = inicio; r < fin; ++r) {
      p[w++] = p[r];
      if (p[r] == COMILLA) ++r;
    }
    return {inicio, w - inicio};
  }

  // Undoes doubled quotes into new bytes at the end of the buffer.
  std::pair<size_t, size_t> _deshacer_al_final(size_t inicio, size_t fin) {
    const size_t nuevo = b_.size();
    for (size_t r = inicio; r < fin; ++r) {
      b_.push_back(b_[r]);
      if (b_[r] == COMILLA) ++r;
    }
    return {nuevo, b_.size() - nuevo};
  }

  // Pairs the record with the front pending line, analysing that line's raw
  // fields against the record's `num_valores` values.
  void _emparejar(Registro& reg, size_t num_valores) {
    const Linea pareada = pendientes_.front();
    pendientes_.pop_front();
    if (analizar_) _analizar(reg, pareada, num_valores);
  }

  // Counts the fields of the record that begins with lineas_registro_[0],
  // pulling further kept lines (pending too) while a quoted field stays open.
  size_t _contar_referencia() {
    size_t campos = 1;
    Particion p;
    for (size_t k = 0;; ++k) {
      Linea linea;
      if (k < lineas_registro_.size()) {
        linea = lineas_registro_[k];
      } else if (fuente_.siguiente(linea)) {
        lineas_registro_.push_back(linea);
        pendientes_.push_back(linea);
      } else {
        return campos;  // the quoted field stays open to the end of the text
      }
      _partir_referencia<false>(b_.data() + linea.inicio, linea.fin - linea.inicio, d_, p, [](size_t) {},
                                [&](size_t, bool) { ++campos; });
      if (p.estado != Estado::en_comillas) return campos;
    }
  }

  // Writes the values of the record over `lineas_registro_` (its lines joined
  // with nothing) and stores them cleaned in `reg`: from the start of its first
  // line over its own bytes when `en_sitio`, otherwise at the end of the buffer.
  void _valores_referencia(Registro& reg, bool en_sitio) {
    char* p = b_.data();
    size_t w = lineas_registro_.front().inicio;  // where the next byte goes in place
    salida_.clear();
    const auto escritos = [&] { return en_sitio ? w : salida_.size(); };
    // (start, length, began with a quote) of each value; starts in `salida_` unless in place.
    valores_.clear();
    size_t inicio = escritos();
    const auto cerrar = [&](bool comillas) {
      valores_.push_back({inicio, escritos() - inicio, comillas});
      inicio = escritos();
    };
    Particion estado;
    for (const Linea linea : lineas_registro_) {
      const char* q = p + linea.inicio;
      _partir_referencia<false>(
          q, linea.fin - linea.inicio, d_, estado,
          [&](size_t i) {
            if (en_sitio) {
              p[w++] = q[i];
            } else {
              salida_.push_back(q[i]);
            }
          },
          [&](size_t, bool comillas) { cerrar(comillas); });
    }
    cerrar(estado.entre_comillas);
    size_t desplazamiento = 0;
    if (!en_sitio) {
      desplazamiento = b_.size();
      b_.append(salida_);
    }
    const char* base = b_.data();
    reg.valores.clear();
    reg.limpio = true;
    for (const ValorEscrito& v : valores_) {
      std::string_view t(base + desplazamiento + v.inicio, v.largo);
      if (!t.empty() && !limpio_a_simple_vista(t)) {
        reg.limpio = false;
        t = _limpiar_valor_resto(t, v.entre_comillas);
      }
      reg.valores.emplace_back(static_cast<size_t>(t.data() - base), t.size());
    }
  }

  // Records, for each raw field of the paired line, whether it is enclosed in
  // double quotes, and keeps the trimmed text of raw fields beyond the values.
  void _analizar(Registro& reg, Linea pareada, size_t num_valores) {
    reg.crudo_ok.clear();
    reg.crudo_sobrante.clear();
    const std::string_view linea(b_.data() + pareada.inicio, pareada.fin - pareada.inicio);
    _campos_crudos(linea, d_, [&](size_t a, size_t z) {
      const std::string_view t = recortar(linea.substr(a, z - a));
      reg.crudo_ok.push_back(t.size() >= 2 && t.front() == COMILLA && t.back() == COMILLA);
      if (reg.crudo_ok.size() > num_valores) reg.crudo_sobrante.emplace_back(t);
    });
  }

  struct ValorEscrito {
    size_t inicio;
    size_t largo;
    bool entre_comillas;
  };

  std::string& b_;
  FuenteLineas& fuente_;
  const char d_;
  const bool analizar_;
  const bool via_rapida_;
  const std::string nombre_;
  size_t contador_ = 0;
  std::deque<Linea> pendientes_;  // kept lines read but not yet paired with a record
  std::vector<Linea> lineas_registro_;
  std::vector<ValorEscrito> valores_;
  std::string salida_;
#if defined(__SSE2__)
  MascarasLinea mascaras_;
  std::vector<size_t> a_reescribir_;  // values of the fast path's line with doubled quotes
#endif
};

std::vector<std::string> _minusculas(const std::vector<std::string>& nombres) {
  std::vector<std::string> r;
  r.reserve(nombres.size());
  for (const auto& n : nombres) r.push_back(a_minusculas(n));
  return r;
}

bool _contiene(const std::vector<std::string>& lista, const std::string& valor) {
  return std::find(lista.begin(), lista.end(), valor) != lista.end();
}

// Header findings of the reader: names compared in lower case.
void _hallazgos_encabezado(const std::vector<std::string>& encabezado, const std::vector<std::string>& esperadas,
                           const std::string& archivo, std::vector<FilaInconsistencia>& hallazgos) {
  const std::vector<std::string> enc_min = _minusculas(encabezado), esp_min = _minusculas(esperadas);
  if (enc_min != esp_min)
    hallazgos.push_back(hallazgo(archivo, "encabezado", ESTRUCTURA_COLUMNAS,
                                 {.valor = unir_nombres(encabezado, "|"),
                                  .esperado = unir_nombres(esperadas, "|"),
                                  .detalle = "El encabezado no coincide exactamente con la estructura del manual."}));
  std::vector<std::string> faltantes, extras;
  for (size_t i = 0; i < esperadas.size(); ++i)
    if (!_contiene(enc_min, esp_min[i])) faltantes.push_back(esperadas[i]);
  for (size_t i = 0; i < encabezado.size(); ++i)
    if (!_contiene(esp_min, enc_min[i])) extras.push_back(encabezado[i]);
  agregar_faltantes_y_extras(hallazgos, archivo, "encabezado", faltantes, extras);
}

// Per column: true when a char/varchar definition names it exactly.
std::vector<char> _columnas_con_comillas(const std::vector<std::string>& columnas,
                                         const EspecificacionesArchivo* especificaciones) {
  std::vector<char> r(columnas.size(), 0);
  if (!especificaciones) return r;
  for (const auto& def : *especificaciones) {
    if (def.nombre.empty()) continue;
    const std::string tipo = a_minusculas(recortar(def.tipo_dato));
    if (tipo != "char" && tipo != "varchar") continue;
    for (size_t j = 0; j < columnas.size(); ++j)
      if (columnas[j] == def.nombre) r[j] = 1;
  }
  return r;
}

bool _hay_campos_texto(const EspecificacionesArchivo* especificaciones) {
  if (!especificaciones) return false;
  for (const auto& def : *especificaciones) {
    if (def.nombre.empty()) continue;
    const std::string tipo = a_minusculas(recortar(def.tipo_dato));
    if (tipo == "char" || tipo == "varchar") return true;
  }
  return false;
}

// Upper bound of the number of lines, for reserving the table's rows once.
size_t _estimar_lineas(const std::string& texto, size_t inicio) {
  // Sixteen bytes at a time: each match takes one from a byte counter, and the
  // counters are summed before any can wrap.
  auto contar = [&](char c) {
    size_t n = 0;
    const char* p = texto.data() + inicio;
    const char* fin = texto.data() + texto.size();
#if defined(__SSE2__)
    const __m128i vc = _mm_set1_epi8(c);
    while (fin - p >= 16) {
      __m128i cuentas = _mm_setzero_si128();
      for (int k = 0; k < 255 && fin - p >= 16; ++k, p += 16)
        cuentas = _mm_sub_epi8(cuentas, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), vc));
      const __m128i sumas = _mm_sad_epu8(cuentas, _mm_setzero_si128());
      n += static_cast<size_t>(_mm_cvtsi128_si32(sumas)) + static_cast<size_t>(_mm_extract_epi16(sumas, 4));
    }
#endif
    for (; p < fin; ++p) n += *p == c;
    return n;
  };
  // Line feeds end the lines of nearly every file (LF or CR LF); carriage returns
  // are counted only when the first line ends with a lone one.
  const char* p = texto.data() + inicio;
  const size_t resto = texto.size() - inicio;
  const void* lf = std::memchr(p, '\n', resto);
  const void* cr = std::memchr(p, '\r', lf ? static_cast<size_t>(static_cast<const char*>(lf) - p) : resto);
  const bool solo_cr = cr && (static_cast<const char*>(cr) + 1 != lf);
  return (solo_cr ? std::max(contar('\n'), contar('\r')) : contar('\n')) + 1;
}

// Rows to reserve: the line bound, capped so that a flood of short or blank
// lines cannot reserve far more than the text could fill.
size_t _filas_a_reservar(const std::string& texto, size_t inicio, size_t num_columnas) {
  const size_t tope = (texto.size() - inicio) / std::max<size_t>(1, num_columnas) + 16;
  return std::min(_estimar_lineas(texto, inicio), tope);
}

// The finding that says how a file that is not plain UTF-8 was read, if any.
std::optional<FilaInconsistencia> hallazgo_codificacion(const LecturaCodificacion& lectura, const std::string& archivo) {
  std::string valor, detalle;
  switch (lectura.codificacion) {
    case Codificacion::windows1252:
      valor = "Windows-1252";
      detalle = "El archivo no está en UTF-8; se leyó como Windows-1252 (ANSI), la codificación con que Excel en "
                "español guarda el CSV, para conservar tildes y eñes.";
      break;
    case Codificacion::utf16le:
    case Codificacion::utf16be:
      valor = std::string(nombre_codificacion(lectura.codificacion));
      detalle = "El archivo está en " + valor + " (Texto Unicode de Excel); se convirtió a UTF-8 para leerlo.";
      break;
    case Codificacion::utf32le:
    case Codificacion::utf32be:
      valor = std::string(nombre_codificacion(lectura.codificacion));
      detalle = "El archivo está en " + valor + "; se convirtió a UTF-8 para leerlo.";
      break;
    case Codificacion::utf8:
      if (lectura.bytes_descartados == 0) return std::nullopt;
      valor = "UTF-8 con " + std::to_string(lectura.bytes_descartados) +
              (lectura.bytes_descartados == 1 ? " byte no válido" : " bytes no válidos");
      detalle = "El archivo se leyó como UTF-8; se descartaron los bytes que no forman caracteres UTF-8 válidos.";
      break;
  }
  return hallazgo(archivo, "archivo", CODIFICACION_ARCHIVO, {.valor = std::move(valor), .detalle = std::move(detalle)});
}

}  // namespace

std::string unir_nombres(const std::vector<std::string>& nombres, std::string_view separador) {
  std::string r;
  for (size_t i = 0; i < nombres.size(); ++i) {
    if (i) r += separador;
    r += nombres[i];
  }
  return r;
}

void agregar_faltantes_y_extras(std::vector<FilaInconsistencia>& hallazgos, const std::string& archivo,
                                const std::string& registro, const std::vector<std::string>& faltantes,
                                const std::vector<std::string>& extras) {
  if (!faltantes.empty())
    hallazgos.push_back(hallazgo(archivo, registro, ESTRUCTURA_FALTANTES, {.valor = unir_nombres(faltantes, ", ")}));
  if (!extras.empty())
    hallazgos.push_back(hallazgo(archivo, registro, ESTRUCTURA_EXTRAS, {.valor = unir_nombres(extras, ", ")}));
}

char detectar_delimitador(std::string_view linea) {
  // The quotes switch alike whatever the delimiter: each candidate counts the
  // fields the raw reading finds with it.
  static constexpr char candidatos[] = {'|', '\t', ';', ','};
  size_t cuentas[4] = {0, 0, 0, 0};
  for (int k = 0; k < 4; ++k) _campos_crudos(linea, candidatos[k], [&](size_t, size_t) { ++cuentas[k]; });
  int mejor = 0;
  for (int k = 1; k < 4; ++k)
    if (cuentas[k] > cuentas[mejor]) mejor = k;
  return candidatos[mejor];
}

std::vector<std::string> separar_campos_crudos(std::string_view linea, char delimitador) {
  std::vector<std::string> campos;
  _campos_crudos(linea, delimitador, [&](size_t a, size_t z) { campos.emplace_back(linea.substr(a, z - a)); });
  return campos;
}

bool parece_encabezado(const std::vector<std::string_view>& valores,
                       const std::vector<std::string>& columnas_esperadas) {
  std::set<std::string> esperadas;
  for (const auto& c : columnas_esperadas) esperadas.insert(a_minusculas(c));
  size_t coincidencias = 0;
  for (const auto v : valores)
    if (esperadas.count(a_minusculas(limpiar_texto(v)))) ++coincidencias;
  return coincidencias >= 1 && coincidencias >= std::min<size_t>(5, valores.size());
}

bool parece_encabezado(const std::vector<std::string>& valores, const std::vector<std::string>& columnas_esperadas) {
  return parece_encabezado(std::vector<std::string_view>(valores.begin(), valores.end()), columnas_esperadas);
}

std::string leer_bytes_archivo(const std::string& ruta, const std::string& archivo, size_t holgura) {
  auto error = [&](int codigo) {
    std::string motivo;
    switch (codigo) {
      case ENOENT: motivo = "el archivo no existe"; break;
      case EACCES: case EPERM: motivo = "permiso denegado"; break;
      case EISDIR: motivo = "la ruta es una carpeta"; break;
      default: motivo = "error de lectura (código " + std::to_string(codigo) + ")"; break;
    }
    return ErrorZema("No se pudo leer el archivo " + archivo + " (" + ruta + "): " + motivo + ".");
  };
  // A folder, a named pipe or a device is refused before it is opened.
  if (const auto motivo = motivo_no_regular(ruta))
    throw ErrorZema("No se pudo leer el archivo " + archivo + " (" + ruta + "): " + *motivo + ".");
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(abrir_para_leer(ruta), &std::fclose);
  if (!f) throw error(errno);
  std::string datos;
  size_t tamano = 0;
  if (std::fseek(f.get(), 0, SEEK_END) == 0) {
    const long fin = std::ftell(f.get());
    if (fin > 0) tamano = static_cast<size_t>(fin);
    std::rewind(f.get());
  }
  if (const uint64_t disponible = memoria_disponible(); tamano + holgura > disponible)
    throw ErrorZema(mensaje_memoria_insuficiente(archivo, ruta, tamano + holgura, disponible));
  datos.reserve(tamano + holgura + 1);
  datos.resize(tamano);
  // In blocks, so a request to stop the run is seen while a large file is read.
  constexpr size_t BLOQUE = size_t{16} << 20;
  size_t leidos = 0;
  while (leidos < tamano) {
    comprobar_cancelacion();
    const size_t n = std::fread(datos.data() + leidos, 1, std::min(BLOQUE, tamano - leidos), f.get());
    leidos += n;
    if (n == 0) break;
  }
  datos.resize(leidos);
  // Files whose size is unknown in advance (or that grew) are read to the end.
  char trozo[1 << 16];
  for (;;) {
    const size_t n = std::fread(trozo, 1, sizeof trozo, f.get());
    if (n == 0) break;
    datos.append(trozo, n);
  }
  if (std::ferror(f.get())) throw error(errno ? errno : EIO);
  return datos;
}

namespace {

// Moves each row's values together, one after another, to a writing position
// that trails the reading: the bytes behind the reader are no longer needed,
// and a table whose rows are laid out so keeps two bytes a cell. Values only
// move towards the start and each lands no further than its raw field began,
// so no value is overwritten before it is moved. A row that would reach a line
// still to be read for a later record's raw-field analysis goes to the end of
// the buffer instead; a row longer than a table keeps in two-byte cells stays
// where it is.
class JuntarValores {
public:
  JuntarValores(std::string& b, size_t inicio) : b_(b), escritura_(inicio) {}

  // With `limpiar`, each value first goes through limpiar_texto once more.
  // True when the row was moved to the writing position: it then starts at
  // `inicio_fila()` and `fines()` tells where each of the first `columnas`
  // values ends from there.
  bool fila(std::vector<std::pair<size_t, size_t>>& valores, size_t limite, bool limpiar, size_t columnas) {
    size_t total = 0, ultimo = 0;  // the end of the value that ends furthest
    const char* inicio = b_.data();
    for (auto& [o, l] : valores) {
      if (limpiar && l > 0) {
        const std::string_view v = limpiar_texto(std::string_view(inicio + o, l));
        o = static_cast<size_t>(v.data() - inicio);
        l = v.size();
      }
      total += l;
      ultimo = std::max(ultimo, o + l);
    }
    if (total > Tabla::Llenado::LARGO_MAXIMO_FILA) {
      fuera_de_orden_ = true;
      return false;
    }
    if (escritura_ + total > limite) {
      _al_final(valores, total);
      return false;
    }
    char* p = b_.data();
    size_t w = escritura_;
    inicio_fila_ = w;
    fines_.resize(columnas);
    const size_t comunes = std::min(columnas, valores.size());
    // Most values are short and far ahead of where they land: one 16-byte copy
    // that ends before the value's own bytes. Whether every such copy of the
    // row stays before its limit and inside the text is seen once for the row.
    const bool holgada = escritura_ + total + 16 <= limite && ultimo + 16 <= b_.size();
    const auto mover = [&](std::pair<size_t, size_t>& valor) __attribute__((always_inline)) {
      auto& [o, l] = valor;
      if (holgada && (l <= 16) & (w + 16 <= o)) {
        // An empty value copies too: the bytes it overwrites are already read.
        char t[16];
        std::memcpy(t, p + o, 16);
        std::memcpy(p + w, t, 16);
        o = w;
      } else if (l != 0 && o != w) {
        std::memmove(p + w, p + o, l);
        o = w;
      }
      w += l;
    };
    for (size_t c = 0; c < comunes; ++c) {
      mover(valores[c]);
      fines_[c] = static_cast<uint16_t>(w - inicio_fila_);
    }
    for (size_t c = comunes; c < valores.size(); ++c) mover(valores[c]);
    for (size_t c = comunes; c < columnas; ++c) fines_[c] = static_cast<uint16_t>(w - inicio_fila_);
    escritura_ = w;
    return true;
  }

  size_t inicio_fila() const { return inicio_fila_; }
  const uint16_t* fines() const { return fines_.data(); }

  // Drops the bytes past the last moved row when every row was moved.
  void terminar() {
    if (!fuera_de_orden_ && escritura_ < b_.size()) b_.resize(escritura_);
  }

private:
  void _al_final(std::vector<std::pair<size_t, size_t>>& valores, size_t total) {
    std::string fila;
    fila.reserve(total);
    for (const auto& [o, l] : valores) fila.append(b_, o, l);
    size_t w = b_.size();
    b_.append(fila);
    for (auto& [o, l] : valores) {
      o = l == 0 ? 0 : w;
      w += l;
    }
    fuera_de_orden_ = true;
  }

  std::string& b_;
  size_t escritura_;
  bool fuera_de_orden_ = false;
  size_t inicio_fila_ = 0;
  std::vector<uint16_t> fines_;
};

// Bytes a finding's short texts hold (record number, field, expected value, text).
constexpr uint64_t BYTES_TEXTOS_HALLAZGO = 128;

// Structure findings of one record: a field count other than the columns',
// and varchar columns whose raw field is not enclosed in quotes. Returns the
// bytes of the values the findings keep.
uint64_t _hallazgos_registro(const Registro& reg, const std::string& b, const std::vector<std::string>& columnas,
                             const std::vector<char>& con_comillas, const std::string& archivo,
                             std::vector<FilaInconsistencia>& hallazgos) {
  uint64_t bytes = 0;
  const size_t num_valores = reg.valores.size();
  const size_t esperados = columnas.size();
  if (num_valores != esperados) {
    hallazgos.push_back(hallazgo(archivo, std::to_string(reg.numero), ESTRUCTURA_CANTIDAD_CAMPOS,
                                 {.valor = std::to_string(num_valores), .esperado = std::to_string(esperados)}));
  }
  const size_t comunes = std::min(reg.crudo_ok.size(), esperados);
  // One pass without branches finds the rare row with a varchar out of quotes.
  bool sin_comillas = false;
  for (size_t j = 0; j < comunes; ++j) sin_comillas |= con_comillas[j] & !reg.crudo_ok[j];
  for (size_t j = 0; sin_comillas && j < comunes; ++j) {
    if (!con_comillas[j] || reg.crudo_ok[j]) continue;
    const std::string_view valor = j < num_valores ? std::string_view(b.data() + reg.valores[j].first, reg.valores[j].second)
                                                   : std::string_view(reg.crudo_sobrante[j - num_valores]);
    Textos textos{.campo = columnas[j]};
    poner_valor_hallazgo(textos, valor, ESTRUCTURA_VARCHAR_COMILLAS.detalle);
    bytes += textos.valor.size() + textos.detalle.size();
    hallazgos.push_back(hallazgo(archivo, std::to_string(reg.numero), ESTRUCTURA_VARCHAR_COMILLAS, std::move(textos)));
  }
  return bytes;
}

}  // namespace

ResultadoCarga leer_tabla_texto(const std::string& ruta, const std::vector<std::string>& columnas_esperadas,
                                const std::string& archivo, bool allow_empty,
                                const EspecificacionesArchivo* especificaciones, bool limpiar_celdas) {
  std::string contenido = leer_bytes_archivo(ruta, archivo);
  comprobar_texto_delimitado(contenido, archivo, ruta);
  return leer_texto_delimitado(std::move(contenido), columnas_esperadas, archivo, allow_empty, especificaciones, ruta,
                               limpiar_celdas);
}

void comprobar_texto_delimitado(std::string_view bytes, const std::string& archivo, const std::string& ruta) {
  auto empieza = [&](std::string_view firma) { return bytes.substr(0, firma.size()) == firma; };
  std::string motivo;
  if (empieza("PK\x03\x04") || empieza("PK\x05\x06")) {
    motivo = "es un libro xlsx u otro archivo comprimido (zip); si es un libro de Excel, use la extensión .xlsx";
  } else if (empieza("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
    motivo = "es un libro de Excel antiguo (.xls) u otro documento de Office; guárdelo como CSV o como libro .xlsx";
  } else if (empieza("%PDF-")) {
    motivo = "es un documento PDF";
  } else if (!empieza("\xFF\xFE") && !empieza("\xFE\xFF") && !empieza(std::string_view("\0\0\xFE\xFF", 4))) {
    // Control bytes other than tabs and line breaks do not occur in text in any number.
    const std::string_view muestra = bytes.substr(0, 64 * 1024);
    size_t control = 0;
    for (const char ch : muestra) {
      const unsigned char c = static_cast<unsigned char>(ch);
      if ((c < 0x20 && !(c >= 0x09 && c <= 0x0D) && !(c >= 0x1C && c <= 0x1E)) || c == 0x7F) ++control;
    }
    if (control >= 32 && control * 16 > muestra.size())
      motivo = "contiene bytes de control que no aparecen en un texto (¿es un archivo binario, está dañado o está "
               "guardado en UTF-16 sin marca de orden de bytes?)";
  }
  if (!motivo.empty())
    throw ErrorZema("El archivo " + archivo + " (" + ruta + ") no es un archivo de texto delimitado: " + motivo + ".");
}

ResultadoCarga leer_texto_delimitado(std::string contenido, const std::vector<std::string>& columnas_esperadas,
                                     const std::string& archivo, bool allow_empty,
                                     const EspecificacionesArchivo* especificaciones, const std::string& ruta,
                                     bool limpiar_celdas) {
  return leer_texto_delimitado_por(ViaParticion::rapida, std::move(contenido), columnas_esperadas, archivo, allow_empty,
                                   especificaciones, ruta, limpiar_celdas);
}

std::vector<RegistroPartido> partir_registros(std::string texto, ViaParticion via) {
  std::vector<RegistroPartido> registros;
  FuenteLineas fuente(texto, 0, texto.size());
  Linea primera;
  if (!FuenteLineas(fuente).siguiente(primera)) return registros;
  const char d = detectar_delimitador(std::string_view(texto).substr(primera.inicio, primera.fin - primera.inicio));
  LectorRegistros lector(texto, fuente, d, true, via == ViaParticion::rapida);
  Registro reg;
  while (lector.siguiente(reg)) {
    RegistroPartido r{reg.numero, {}, reg.crudo_ok, reg.crudo_sobrante};
    for (const auto& [o, l] : reg.valores) r.valores.push_back(texto.substr(o, l));
    registros.push_back(std::move(r));
  }
  return registros;
}

ResultadoCarga leer_texto_delimitado_por(ViaParticion via, std::string contenido,
                                         const std::vector<std::string>& columnas_esperadas, const std::string& archivo,
                                         bool allow_empty, const EspecificacionesArchivo* especificaciones,
                                         const std::string& ruta, bool limpiar_celdas) {
  ResultadoCarga resultado;
  Tabla& tabla = resultado.tabla;
  auto& hallazgos = resultado.inconsistencias;
  Tabla::Llenado llenado(tabla);
  std::string& b = llenado.buffer();
  b = std::move(contenido);

  const LecturaCodificacion lectura = decodificar_texto(b);
  comprobar_cancelacion();
  const size_t inicio = lectura.inicio;
  if (auto hallazgo = hallazgo_codificacion(lectura, archivo)) hallazgos.push_back(std::move(*hallazgo));

  FuenteLineas fuente(b, inicio, b.size());
  Linea primera;
  {
    FuenteLineas prueba = fuente;
    if (!prueba.siguiente(primera)) {
      for (const auto& c : columnas_esperadas) tabla.agregar_columna(c);
      if (!allow_empty)
        hallazgos.push_back(hallazgo(archivo, "archivo", ESTRUCTURA_ARCHIVO, {.valor = "vacío"}));
      return resultado;
    }
  }
  const char delimitador = detectar_delimitador(std::string_view(b.data() + primera.inicio, primera.fin - primera.inicio));

  LectorRegistros lector(b, fuente, delimitador, _hay_campos_texto(especificaciones), via == ViaParticion::rapida,
                         ruta.empty() ? archivo : archivo + " (" + ruta + ")");
  Registro reg;
  lector.siguiente(reg);

  std::vector<std::string_view> primeros;
  for (const auto& [o, l] : reg.valores) primeros.emplace_back(b.data() + o, l);
  const bool hay_encabezado = parece_encabezado(primeros, columnas_esperadas);
  std::vector<std::string> columnas;
  if (hay_encabezado) {
    for (const auto v : primeros) columnas.emplace_back(v);
  } else {
    columnas = columnas_esperadas;
  }
  for (const auto& c : columnas) tabla.agregar_columna(c);
  const size_t filas = _filas_a_reservar(b, inicio, columnas.size());
  comprobar_cancelacion();
  const uint64_t necesaria = uint64_t{filas} * (columnas.size() * 2 + 8);
  // What is left once the text is read, charged with the rows and the findings as they grow.
  const PresupuestoMemoria presupuesto(archivo, ruta);
  if (necesaria > presupuesto.disponible())
    throw ErrorZema(mensaje_memoria_insuficiente(archivo, ruta, b.size() + necesaria, presupuesto.disponible()));
  llenado.reservar_filas(filas);
  const size_t capacidad_texto = b.capacity();
  uint64_t bytes_valores = 0;  // of the values the findings keep
  const auto retenida = [&](uint64_t hallazgos_en_bytes) {
    return necesaria + (b.capacity() - std::min(b.capacity(), capacidad_texto)) + hallazgos_en_bytes + bytes_valores;
  };
  if (hay_encabezado) _hallazgos_encabezado(columnas, columnas_esperadas, archivo, hallazgos);

  JuntarValores juntar(b, inicio);
  const size_t esperados = columnas.size();
  const std::vector<char> con_comillas = _columnas_con_comillas(columnas, especificaciones);
  bool hay_registro = !hay_encabezado || lector.siguiente(reg);
  size_t leidos = 0;
  while (hay_registro) {
    avance_en_curso(leidos++, filas);
    // A flood of findings (every record of a file split at the wrong
    // delimiter) is charged before its list moves to a larger block.
    if (hallazgos.size() == hallazgos.capacity() && !hallazgos.empty())
      presupuesto.comprobar(retenida(hallazgos.capacity() * 3 * sizeof(FilaInconsistencia) +
                                     hallazgos.size() * BYTES_TEXTOS_HALLAZGO),
                            fmt::format("guardar más de {} inconsistencias de estructura", hallazgos.size()));
    bytes_valores += _hallazgos_registro(reg, b, columnas, con_comillas, archivo, hallazgos);
    if (juntar.fila(reg.valores, lector.primera_pendiente(), limpiar_celdas && !reg.limpio, esperados) &&
        llenado.contigua() && esperados > 0)
      llenado.agregar_fila_contigua(juntar.inicio_fila(), juntar.fines());
    else
      llenado.agregar_fila_refs(reg.valores);
    hay_registro = lector.siguiente(reg);
  }
  juntar.terminar();
  return resultado;
}

}  // namespace zema
