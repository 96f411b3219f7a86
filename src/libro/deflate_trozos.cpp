#include "libro/deflate_trozos.h"

#include <libdeflate.h>

#include <cstring>
#include <new>
#include <stdexcept>

namespace zema {

namespace {

// Reads a deflate stream least significant bit first through a 64-bit buffer
// refilled eight bytes at a time; past the end it reads zeros.
class LectorBits {
public:
  LectorBits(const uint8_t* datos, size_t tamano) : inicio_(datos), p_(datos), fin_(datos + tamano) {}

  // At least 56 bits in the buffer afterwards.
  void llenar() {
    if (fin_ - p_ >= 8) {
      uint64_t v;
      std::memcpy(&v, p_, 8);  // the targets are little-endian
      buffer_ |= v << bits_;
      p_ += (63 - bits_) >> 3;
      bits_ |= 56;
      return;
    }
    while (bits_ <= 56) {
      if (p_ < fin_) buffer_ |= uint64_t{*p_} << bits_;
      ++p_;
      bits_ += 8;
    }
  }
  uint64_t buffer() const { return buffer_; }
  unsigned bits() const { return bits_; }
  void saltar(unsigned n) {
    buffer_ >>= n;
    bits_ -= n;
  }
  uint32_t leer(unsigned n) {  // n <= 32
    if (bits_ < n) llenar();
    const uint32_t v = static_cast<uint32_t>(buffer_ & ((uint64_t{1} << n) - 1));
    saltar(n);
    return v;
  }
  size_t posicion() const { return static_cast<size_t>(p_ - inicio_) * 8 - bits_; }
  // Moves to bit `bit` of the stream.
  void ir_a(size_t bit) {
    p_ = inicio_ + bit / 8;
    buffer_ = 0;
    bits_ = 0;
    if (bit % 8) leer(static_cast<unsigned>(bit % 8));
  }
  bool agotado() const { return posicion() > static_cast<size_t>(fin_ - inicio_) * 8; }

private:
  const uint8_t* inicio_;
  const uint8_t* p_;
  const uint8_t* fin_;
  uint64_t buffer_ = 0;
  unsigned bits_ = 0;
};

constexpr unsigned BITS_RAPIDOS = 11;
constexpr unsigned LARGO_MAXIMO_CODIGO = 15;

constexpr uint8_t EXTRA_LARGO[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint8_t EXTRA_DISTANCIA[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t ORDEN_LARGOS[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Extra bits that follow a symbol: lengths after 256, every distance.
enum class Alfabeto { largos_de_codigo, literales, distancias };
unsigned _extra(Alfabeto a, unsigned simbolo) {
  if (a == Alfabeto::literales) return simbolo > 256 && simbolo < 286 ? EXTRA_LARGO[simbolo - 257] : 0;
  if (a == Alfabeto::distancias) return simbolo < 30 ? EXTRA_DISTANCIA[simbolo] : 0;
  return 0;
}

// Canonical Huffman code of one block. Codes up to BITS_RAPIDOS bits come from
// one table lookup whose entry also says how many bits follow the symbol; the
// longer ones are decoded bit by bit from the counts and sorted symbols.
struct Huffman {
  // symbol << 16 | extra bits << 8 | code length; 0 when the code is longer
  uint32_t rapida[1u << BITS_RAPIDOS];
  uint16_t cuenta[LARGO_MAXIMO_CODIGO + 1];
  uint16_t simbolos[320];
  Alfabeto alfabeto;
};

uint32_t _invertir(uint32_t codigo, unsigned largo) {
  uint32_t r = 0;
  for (unsigned i = 0; i < largo; ++i, codigo >>= 1) r = (r << 1) | (codigo & 1);
  return r;
}

bool _construir(Huffman& h, const uint8_t* largos, unsigned n, Alfabeto alfabeto) {
  h.alfabeto = alfabeto;
  std::memset(h.cuenta, 0, sizeof h.cuenta);
  for (unsigned s = 0; s < n; ++s) ++h.cuenta[largos[s]];
  h.cuenta[0] = 0;
  uint16_t desplazamiento[LARGO_MAXIMO_CODIGO + 2] = {};
  for (unsigned l = 1; l <= LARGO_MAXIMO_CODIGO; ++l) desplazamiento[l + 1] = desplazamiento[l] + h.cuenta[l];
  for (unsigned s = 0; s < n; ++s)
    if (largos[s]) h.simbolos[desplazamiento[largos[s]]++] = static_cast<uint16_t>(s);

  std::memset(h.rapida, 0, sizeof h.rapida);
  uint32_t codigo = 0;
  unsigned indice = 0;
  int sobrante = 1;  // codes still available at the current length
  for (unsigned l = 1; l <= LARGO_MAXIMO_CODIGO; ++l) {
    sobrante = sobrante * 2 - h.cuenta[l];
    if (sobrante < 0) return false;  // over-subscribed
    for (unsigned k = 0; k < h.cuenta[l]; ++k, ++codigo, ++indice) {
      if (l > BITS_RAPIDOS) continue;
      const unsigned simbolo = h.simbolos[indice];
      const uint32_t entrada = simbolo << 16 | _extra(alfabeto, simbolo) << 8 | l;
      for (uint32_t r = _invertir(codigo, l); r < (1u << BITS_RAPIDOS); r += 1u << l) h.rapida[r] = entrada;
    }
    codigo <<= 1;
  }
  return true;
}

// Decodes the next symbol and consumes it with the extra bits after it. Needs
// at least 15 + 13 bits in the buffer. Returns -1 when the bits match no code.
[[gnu::always_inline]] inline int _decodificar(LectorBits& lector, const Huffman& h) {
  const uint32_t e = h.rapida[lector.buffer() & ((1u << BITS_RAPIDOS) - 1)];
  if (e) {
    lector.saltar((e & 0xFF) + ((e >> 8) & 0xFF));
    return static_cast<int>(e >> 16);
  }
  int codigo = 0, primero = 0, indice = 0;
  const uint64_t bits = lector.buffer();
  for (unsigned l = 1; l <= LARGO_MAXIMO_CODIGO; ++l) {
    codigo |= static_cast<int>((bits >> (l - 1)) & 1);
    const int cuenta = h.cuenta[l];
    if (codigo - cuenta < primero) {
      const unsigned simbolo = h.simbolos[indice + (codigo - primero)];
      lector.saltar(l + _extra(h.alfabeto, simbolo));
      return static_cast<int>(simbolo);
    }
    indice += cuenta;
    primero = (primero + cuenta) << 1;
    codigo <<= 1;
  }
  return -1;
}

struct CodigosFijos {
  Huffman literales, distancias;
  CodigosFijos() {
    uint8_t largos[288];
    for (unsigned s = 0; s < 288; ++s) largos[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    _construir(literales, largos, 288, Alfabeto::literales);
    std::memset(largos, 5, 30);
    _construir(distancias, largos, 30, Alfabeto::distancias);
  }
};

// Walks the symbols of a compressed block up to its end-of-block code.
bool _saltar_simbolos(LectorBits& lector, const Huffman& literales, const Huffman& distancias) {
  for (;;) {
    // 56 bits cover a length with its extra bits and a distance with its own.
    if (lector.bits() < 48) {
      lector.llenar();
      if (lector.agotado()) return false;
    }
    const int s = _decodificar(lector, literales);
    if (s < 256) {
      if (s < 0) return false;
      continue;
    }
    if (s == 256) return true;
    if (s > 285) return false;
    const int d = _decodificar(lector, distancias);
    if (d < 0 || d > 29) return false;
  }
}

bool _leer_codigos_dinamicos(LectorBits& lector, Huffman& literales, Huffman& distancias) {
  const unsigned num_literales = lector.leer(5) + 257;
  const unsigned num_distancias = lector.leer(5) + 1;
  const unsigned num_largos = lector.leer(4) + 4;
  if (num_literales > 286 || num_distancias > 30) return false;
  uint8_t largos_largos[19] = {};
  for (unsigned i = 0; i < num_largos; ++i) largos_largos[ORDEN_LARGOS[i]] = static_cast<uint8_t>(lector.leer(3));
  Huffman codigo_largos;
  if (!_construir(codigo_largos, largos_largos, 19, Alfabeto::largos_de_codigo)) return false;

  uint8_t largos[286 + 30] = {};
  const unsigned total = num_literales + num_distancias;
  for (unsigned i = 0; i < total;) {
    lector.llenar();
    if (lector.agotado()) return false;
    const int s = _decodificar(lector, codigo_largos);
    if (s < 0) return false;
    if (s < 16) {
      largos[i++] = static_cast<uint8_t>(s);
      continue;
    }
    uint8_t valor = 0;
    unsigned repeticiones;
    if (s == 16) {
      if (i == 0) return false;
      valor = largos[i - 1];
      repeticiones = 3 + lector.leer(2);
    } else if (s == 17) {
      repeticiones = 3 + lector.leer(3);
    } else {
      repeticiones = 11 + lector.leer(7);
    }
    if (i + repeticiones > total) return false;
    while (repeticiones--) largos[i++] = valor;
  }
  if (largos[256] == 0) return false;  // a block needs its end-of-block code
  return _construir(literales, largos, num_literales, Alfabeto::literales) &&
         _construir(distancias, largos + num_literales, num_distancias, Alfabeto::distancias);
}

}  // namespace

bool ubicar_bloque_final(const uint8_t* datos, size_t tamano, size_t& bit_cabecera, size_t& bit_fin) {
  static const CodigosFijos fijos;
  LectorBits lector(datos, tamano);
  Huffman literales, distancias;
  for (;;) {
    const size_t cabecera = lector.posicion();
    const bool final = lector.leer(1);
    const unsigned tipo = lector.leer(2);
    if (tipo == 0) {
      lector.ir_a((lector.posicion() + 7) & ~size_t{7});
      const uint32_t largo = lector.leer(16);
      const uint32_t complemento = lector.leer(16);
      if ((largo ^ complemento) != 0xFFFF) return false;
      lector.ir_a(lector.posicion() + size_t{largo} * 8);
    } else if (tipo == 1) {
      if (!_saltar_simbolos(lector, fijos.literales, fijos.distancias)) return false;
    } else if (tipo == 2) {
      if (!_leer_codigos_dinamicos(lector, literales, distancias) ||
          !_saltar_simbolos(lector, literales, distancias))
        return false;
    } else {
      return false;
    }
    if (lector.agotado()) return false;
    if (final) {
      bit_cabecera = cabecera;
      bit_fin = lector.posicion();
      return true;
    }
  }
}

CompresorTrozos::CompresorTrozos(int nivel) : compresor_(libdeflate_alloc_compressor(nivel)) {
  if (!compresor_) throw std::bad_alloc();
}

CompresorTrozos::~CompresorTrozos() { libdeflate_free_compressor(compresor_); }

void CompresorTrozos::comprimir(std::string_view datos, std::string& destino) {
  if (datos.empty()) return;
  // Room for the compressed data and for the empty stored block that realigns it.
  const size_t cota = libdeflate_deflate_compress_bound(compresor_, datos.size()) + 5;
  if (cota > capacidad_) {
    espacio_ = std::make_unique_for_overwrite<uint8_t[]>(cota);
    capacidad_ = cota;
  }
  uint8_t* salida = espacio_.get();
  const size_t n = libdeflate_deflate_compress(compresor_, datos.data(), datos.size(), salida, cota - 5);
  size_t cabecera = 0, fin = 0;
  if (n == 0 || !ubicar_bloque_final(salida, n, cabecera, fin) || (fin + 7) / 8 != n)
    throw std::runtime_error("compresión deflate inválida");
  // The last block stops being final; an empty stored block after it (three zero
  // header bits, padding, LEN 0, NLEN 0xFFFF) ends the piece on a byte boundary.
  salida[cabecera / 8] &= static_cast<uint8_t>(~(1u << (cabecera % 8)));
  if (fin % 8) salida[n - 1] &= static_cast<uint8_t>((1u << (fin % 8)) - 1);
  size_t largo = n;
  if (n * 8 - fin < 3) salida[largo++] = 0;
  for (const uint8_t b : {0x00, 0x00, 0xFF, 0xFF}) salida[largo++] = b;
  destino.append(reinterpret_cast<const char*>(salida), largo);
}

}  // namespace zema
