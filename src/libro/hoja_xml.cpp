#include "libro/hoja_xml.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include "libro/libro_resultado.h"
#include "nucleo/texto.h"

namespace zema {

namespace {

// Bytes a text cell writes as they are: printable ASCII other than < > &.
constexpr std::array<bool, 256> TAL_CUAL = [] {
  std::array<bool, 256> t{};
  for (int b = 0x20; b < 0x7F; ++b) t[b] = b != '<' && b != '>' && b != '&';
  return t;
}();

// Largest whole number a double holds exactly.
constexpr int64_t ENTERO_EXACTO = int64_t{1} << 53;

// The buffer being filled, through a raw pointer: room is asked once per cell.
class Escritura {
public:
  explicit Escritura(std::string& s) : s_(s), usado_(s.size()) {}
  ~Escritura() { s_.resize(usado_); }
  Escritura(const Escritura&) = delete;
  Escritura& operator=(const Escritura&) = delete;

  // Growing fills the new room with zeros, so it grows at once to what the
  // buffer already holds (a buffer reused piece after piece keeps its capacity).
  char* reservar(size_t n) {
    if (s_.size() - usado_ < n) s_.resize(std::max({s_.capacity(), s_.size() * 2, usado_ + n + 65536}));
    return s_.data() + usado_;
  }
  void avanzar_a(char* p) { usado_ = static_cast<size_t>(p - s_.data()); }
  size_t usado() const { return usado_; }
  void volver_a(size_t n) { usado_ = n; }

private:
  std::string& s_;
  size_t usado_;
};

template <size_t N>
char* _lit(char* p, const char (&s)[N]) {
  std::memcpy(p, s, N - 1);
  return p + N - 1;
}

char* _copiar(char* p, std::string_view s) {
  std::memcpy(p, s.data(), s.size());
  return p + s.size();
}

// Bytes escaped in XML text: & < > " and the carriage return.
constexpr std::array<bool, 256> ESPECIAL = [] {
  std::array<bool, 256> t{};
  for (const char c : {'&', '<', '>', '"', '\r'}) t[static_cast<unsigned char>(c)] = true;
  return t;
}();

char* _escapar(char* p, std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    size_t j = i;
    while (j < s.size() && !ESPECIAL[static_cast<unsigned char>(s[j])]) ++j;
    p = _copiar(p, s.substr(i, j - i));
    if (j == s.size()) break;
    switch (s[j]) {
      case '&': p = _lit(p, "&amp;"); break;
      case '<': p = _lit(p, "&lt;"); break;
      case '>': p = _lit(p, "&gt;"); break;
      case '"': p = _lit(p, "&quot;"); break;
      default: p = _lit(p, "&#13;"); break;  // a literal one would be read as a line feed
    }
    i = j + 1;
  }
  return p;
}

// True when `s` holds, at `i`, text that a spreadsheet reads as the escape
// _xHHHH_ (four hexadecimal digits between "_x" and "_").
bool _parece_escape(std::string_view s, size_t i) {
  if (i + 7 > s.size() || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_') return false;
  for (size_t k = i + 2; k < i + 6; ++k)
    if (!std::isxdigit(static_cast<unsigned char>(s[k]))) return false;
  return true;
}

// A text a cell holds as it is once escaped: valid UTF-8 and short enough,
// without characters XML cannot carry nor text read as an _xHHHH_ escape.
bool _apto(std::string_view s) {
  if (s.size() > CARACTERES_MAXIMOS_CELDA || !es_utf8_valido(s)) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') return false;
    if (b == 0xEF && i + 2 < s.size() && static_cast<unsigned char>(s[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(s[i + 2]) & 0xFE) == 0xBE)
      return false;
    if (b == '_' && _parece_escape(s, i)) return false;
  }
  return true;
}

bool _es_blanco(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The text a cell holds for `s` (cleaned into a buffer of the thread when it must
// be); `simple` tells whether it is written with no escaping.
std::string_view _texto_celda(std::string_view s, bool& simple) {
  simple = s.size() <= CARACTERES_MAXIMOS_CELDA;
  for (size_t i = 0; simple && i < s.size(); ++i) simple = TAL_CUAL[static_cast<unsigned char>(s[i])];
  if (simple && s.find("_x") != std::string_view::npos) simple = false;  // may read as an _xHHHH_ escape
  if (simple || _apto(s)) return s;
  static thread_local std::string limpio;
  limpio = texto_para_celda(s);
  return limpio;
}

// The <t> element of a non-empty cell text; room for it is already reserved.
char* _t(char* p, std::string_view s, bool simple) {
  p = _es_blanco(s.front()) || _es_blanco(s.back()) ? _lit(p, "<t xml:space=\"preserve\">") : _lit(p, "<t>");
  p = simple ? _copiar(p, s) : _escapar(p, s);
  return _lit(p, "</t>");
}

// One row's cells. `inicio` is the text after the column letters: the row number.
class Celdas {
public:
  Celdas(Escritura& w, std::string_view fila) : w_(w), fila_(fila) {}

  // Writes the cell of `v`; returns whether a cell was written.
  bool escribir(const ColumnaXml& col, const Valor& v) {
    switch (v.index()) {
      case 0: return _blanco(col);
      case 1: return _texto(col, std::get<std::string>(v));
      case 2: {
        const int64_t e = std::get<int64_t>(v);
        if (e > -ENTERO_EXACTO && e < ENTERO_EXACTO) return _numero(col, e);
        return _numero(col, static_cast<double>(e));
      }
      case 3: {
        const double d = std::get<double>(v);
        // A number that is not finite is no value a sheet can show: the cell stays blank.
        if (!std::isfinite(d)) return _blanco(col);
        return _numero(col, d);
      }
      default: {
        char* p = _inicio(col, 32);
        p = std::get<bool>(v) ? _lit(p, " t=\"b\"><v>1</v></c>") : _lit(p, " t=\"b\"><v>0</v></c>");
        w_.avanzar_a(p);
        return true;
      }
    }
  }

  bool escribir_vacia(const ColumnaXml& col) { return _blanco(col); }

  // A cell naming entry `n` of the table of shared strings.
  bool escribir_compartida(const ColumnaXml& col, uint32_t n) {
    char* p = _inicio(col, 48);
    p = _lit(p, " t=\"s\"><v>");
    p = std::to_chars(p, p + 12, n).ptr;
    p = _lit(p, "</v></c>");
    w_.avanzar_a(p);
    return true;
  }

  bool escribir_texto(const ColumnaXml& col, std::string_view s) { return _texto(col, s); }

private:
  // `<c r="B7" s="3"`, with room for `extra` more bytes after it.
  // A cell right after the previous one of its row goes without its reference,
  // which readers then count on from that one: a third of a findings row less.
  char* _inicio(const ColumnaXml& col, size_t extra) {
    char* p = w_.reservar(32 + col.letras.size() + fila_.size() + extra);
    const bool seguida = columna_ == siguiente_;
    siguiente_ = columna_ + 1;
    if (seguida) {
      p = _lit(p, "<c");
    } else {
      p = _lit(p, "<c r=\"");
      p = _copiar(p, col.letras);
      p = _copiar(p, fila_);
      *p++ = '"';
    }
    if (col.estilo) {
      p = _lit(p, " s=\"");
      p = std::to_chars(p, p + 12, col.estilo).ptr;
      *p++ = '"';
    }
    return p;
  }

  bool _blanco(const ColumnaXml& col) {
    if (!col.vacias_con_formato) return false;
    char* p = _inicio(col, 2);
    p = _lit(p, "/>");
    w_.avanzar_a(p);
    return true;
  }

  template <typename N>
  bool _numero(const ColumnaXml& col, N n) {
    char* p = _inicio(col, 48);
    p = _lit(p, "><v>");
    p = std::to_chars(p, p + 32, n).ptr;
    p = _lit(p, "</v></c>");
    w_.avanzar_a(p);
    return true;
  }

  bool _texto(const ColumnaXml& col, std::string_view s) {
    bool simple = false;
    s = _texto_celda(s, simple);
    if (s.empty()) return _blanco(col);
    char* p = _inicio(col, 64 + (simple ? s.size() : 6 * s.size()));
    p = _lit(p, " t=\"inlineStr\"><is>");
    p = _t(p, s, simple);
    p = _lit(p, "</is></c>");
    w_.avanzar_a(p);
    return true;
  }

  Escritura& w_;
  std::string_view fila_;
  size_t columna_ = 0, siguiente_ = 0;  // the cell being written, the one a cell without reference would be

public:
  // The 0-based column of the cells written next.
  void en(size_t columna) { columna_ = columna; }
};

const Valor VACIO{};

void _fila(Escritura& w, size_t fila, const std::vector<Valor>& valores, const std::vector<ColumnaXml>& columnas,
           double alto, const std::vector<uint32_t>* indices = nullptr, const TextosDelLibro* compartidos = nullptr) {
  char numero[24];
  const std::string_view texto_fila(numero, static_cast<size_t>(std::to_chars(numero, numero + 24, fila + 1).ptr - numero));
  const size_t antes = w.usado();
  char* p = w.reservar(96);
  p = _lit(p, "<row r=\"");
  p = _copiar(p, texto_fila);
  if (alto > 0) {
    p = _lit(p, "\" ht=\"");
    p = std::to_chars(p, p + 32, alto).ptr;
    p = _lit(p, "\" customHeight=\"1");
  }
  p = _lit(p, "\">");
  w.avanzar_a(p);
  Celdas celdas(w, texto_fila);
  bool alguna = false;
  const size_t n = std::min(valores.size(), columnas.size());
  for (size_t c = 0; c < n; ++c) {
    celdas.en(c);
    const uint32_t i = indices ? (*indices)[c] : SIN_COMPARTIDO;
    if (i == SIN_COMPARTIDO) {
      alguna |= celdas.escribir(columnas[c], valores[c]);
      continue;
    }
    switch (compartidos->forma[i]) {
      case TextosDelLibro::compartido: alguna |= celdas.escribir_compartida(columnas[c], compartidos->base + i); break;
      case TextosDelLibro::vacio: alguna |= celdas.escribir_vacia(columnas[c]); break;
      default: alguna |= celdas.escribir_texto(columnas[c], compartidos->textos->texto(i)); break;
    }
  }
  for (size_t c = n; c < columnas.size(); ++c) {
    celdas.en(c);
    alguna |= celdas.escribir_vacia(columnas[c]);
  }
  if (!alguna && alto <= 0) {
    w.volver_a(antes);
    return;
  }
  p = w.reservar(8);
  p = _lit(p, "</row>");
  w.avanzar_a(p);
}

}  // namespace

std::string texto_para_celda(std::string_view texto) {
  const std::string valido = es_utf8_valido(texto) ? std::string() : limpiar_utf8(texto);
  const std::string_view t = valido.empty() ? texto : std::string_view(valido);
  std::string r;
  r.reserve(std::min(t.size(), CARACTERES_MAXIMOS_CELDA * 4));
  size_t caracteres = 0;
  const auto escape = [&r](unsigned valor) {
    char cifras[8];
    const auto fin = std::to_chars(cifras, cifras + sizeof cifras, valor, 16).ptr;
    r += "_x";
    r.append(4 - static_cast<size_t>(fin - cifras), '0');
    for (const char* c = cifras; c < fin; ++c) r.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(*c))));
    r.push_back('_');
  };
  for (size_t i = 0; i < t.size(); ++i) {
    const auto b = static_cast<unsigned char>(t[i]);
    if ((b & 0xC0) != 0x80 && caracteres++ == CARACTERES_MAXIMOS_CELDA) break;
    // Characters XML cannot carry, and the underscore of text that reads as an
    // escape, are written as _xHHHH_, which spreadsheets show as the character.
    if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') {
      escape(b);
    } else if (b == 0xEF && i + 2 < t.size() && static_cast<unsigned char>(t[i + 1]) == 0xBF &&
               (static_cast<unsigned char>(t[i + 2]) & 0xFE) == 0xBE) {
      escape(0xFFFE | (static_cast<unsigned char>(t[i + 2]) & 1));
      i += 2;
    } else if (b == '_' && _parece_escape(t, i)) {
      escape('_');
    } else {
      r.push_back(t[i]);
    }
  }
  return r;
}

void agregar_escapado(std::string& destino, std::string_view texto) {
  Escritura w(destino);
  w.avanzar_a(_escapar(w.reservar(6 * texto.size()), texto));
}

std::string letras_columna(size_t columna) {
  std::string letras;
  for (size_t c = columna + 1; c > 0; c = (c - 1) / 26) letras.insert(letras.begin(), static_cast<char>('A' + (c - 1) % 26));
  return letras;
}

std::string referencia_celda(size_t fila, size_t columna) { return letras_columna(columna) + std::to_string(fila + 1); }

void escribir_fila(std::string& destino, size_t fila, const std::vector<Valor>& valores,
                   const std::vector<ColumnaXml>& columnas, double alto) {
  Escritura w(destino);
  _fila(w, fila, valores, columnas, alto);
}

TextosDelLibro::Forma forma_texto_compartido(std::string_view texto) {
  bool simple = false;
  const std::string_view s = _texto_celda(texto, simple);
  if (s.empty()) return TextosDelLibro::vacio;
  // Readers take "_xHHHH_" in a shared string as an escaped character; such a text stays in its cell.
  if (s.find("_x") != std::string_view::npos) return TextosDelLibro::en_linea;
  return TextosDelLibro::compartido;
}

void escribir_texto_compartido(std::string& destino, std::string_view texto) {
  Escritura w(destino);
  bool simple = false;
  const std::string_view s = _texto_celda(texto, simple);
  char* p = w.reservar(32 + (simple ? s.size() : 6 * s.size()));
  p = _lit(p, "<si>");
  p = s.empty() ? _lit(p, "<t/>") : _t(p, s, simple);
  p = _lit(p, "</si>");
  w.avanzar_a(p);
}

void escribir_filas(std::string& destino, VistaTabla tabla, size_t desde, size_t hasta,
                    size_t primera_fila, const std::vector<ColumnaXml>& columnas, const TextosDelLibro* compartidos) {
  Escritura w(destino);
  std::vector<Valor> espacio;
  if (compartidos && compartidos->textos && tabla.compartidos() == compartidos->textos) {
    std::vector<uint32_t> indices;
    for (size_t i = desde; i < hasta; ++i) {
      const std::vector<Valor>& fila = tabla.fila_compartida(i, espacio, indices);
      _fila(w, primera_fila + (i - desde), fila, columnas, 0, &indices, compartidos);
    }
    return;
  }
  for (size_t i = desde; i < hasta; ++i) _fila(w, primera_fila + (i - desde), tabla.fila(i, espacio), columnas, 0);
}

}  // namespace zema
