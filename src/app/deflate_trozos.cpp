/*
 * Compresses data into raw deflate pieces that leave the stream open and end on a byte boundary.
 * CompresorTrozos runs libdeflate, then ubicar_bloque_final walks its output block by block with
 * LectorBits and a minimal Huffman decoder. The decoder only skips symbols and writes nothing,
 * just to locate the final block's header bit and its end. comprimir then clears that final flag
 * and appends an empty stored block.
 */
#include "app/deflate_trozos.h"

#include <libdeflate.h>

#include <cstring>
#include <new>
#include <stdexcept>

namespace zema {

namespace {

// Reads a deflate stream bit by bit, least significant bit first; past the end it reads zeros.
class LectorBits {
public:
  LectorBits(const uint8_t* datos, size_t tamano) : datos_(datos), tamano_(tamano) {}

  // The next `n` bits (n <= 32) without consuming them.
  uint32_t ver(unsigned n) const {
    // Loads the eight bytes starting at the byte that holds pos_. With n at most 32 and a bit
    // offset of at most 7, the 64 bits always cover the bits requested.
    const size_t byte = pos_ >> 3;
    uint64_t v = 0;
    if (byte + 8 <= tamano_) {
      std::memcpy(&v, datos_ + byte, 8);  // x86-64 and the other targets are little-endian
    } else {
      // Near the end only the remaining bytes are loaded, so bits past the data read as zero.
      for (size_t i = 0; i < 8 && byte + i < tamano_; ++i) v |= uint64_t{datos_[byte + i]} << (8 * i);
    }
    return static_cast<uint32_t>((v >> (pos_ & 7)) & ((uint64_t{1} << n) - 1));
  }
  void saltar(size_t n) { pos_ += n; }
  uint32_t leer(unsigned n) {
    const uint32_t v = ver(n);
    pos_ += n;
    return v;
  }
  // Rounds up to the next byte boundary: bit 13 becomes 16, while 16 stays 16.
  void alinear() { pos_ = (pos_ + 7) & ~size_t{7}; }
  size_t posicion() const { return pos_; }
  // Strictly greater, so consuming exactly the last bit is not exhaustion. Callers test after
  // reading, since reads past the end return zeros rather than failing.
  bool agotado() const { return pos_ > tamano_ * 8; }

private:
  const uint8_t* datos_;
  size_t tamano_;
  size_t pos_ = 0;
};

constexpr unsigned BITS_RAPIDOS = 10;
constexpr unsigned LARGO_MAXIMO_CODIGO = 15;

// Canonical Huffman code of one block: a table for codes up to BITS_RAPIDOS bits
// and the counts and sorted symbols that decode the longer ones bit by bit.
struct Huffman {
  // A length of at most BITS_RAPIDOS fits the low four bits and every symbol index fits the upper
  // twelve.
  uint16_t rapida[1u << BITS_RAPIDOS];  // symbol << 4 | length; 0 when longer
  uint16_t cuenta[LARGO_MAXIMO_CODIGO + 1];
  // Symbols ordered by code length and then by value, the order canonical codes are assigned in.
  uint16_t simbolos[320];
};

// Deflate packs Huffman codes most significant bit first while LectorBits reads least significant
// first, so table indices are reversed: code 110 of length 3 becomes 011.
uint32_t _invertir(uint32_t codigo, unsigned largo) {
  uint32_t r = 0;
  for (unsigned i = 0; i < largo; ++i, codigo >>= 1) r = (r << 1) | (codigo & 1);
  return r;
}

bool _construir(Huffman& h, const uint8_t* largos, unsigned n) {
  std::memset(h.cuenta, 0, sizeof h.cuenta);
  // Unused symbols, those of length 0, are counted and then zeroed out, so they take no codes.
  for (unsigned s = 0; s < n; ++s) ++h.cuenta[largos[s]];
  h.cuenta[0] = 0;
  uint16_t desplazamiento[LARGO_MAXIMO_CODIGO + 2] = {};
  // desplazamiento[l] is where the symbols of length l begin in simbolos.
  for (unsigned l = 1; l <= LARGO_MAXIMO_CODIGO; ++l) desplazamiento[l + 1] = desplazamiento[l] + h.cuenta[l];
  for (unsigned s = 0; s < n; ++s)
    if (largos[s]) h.simbolos[desplazamiento[largos[s]]++] = static_cast<uint16_t>(s);

  std::memset(h.rapida, 0, sizeof h.rapida);
  uint32_t codigo = 0;
  unsigned indice = 0;
  int sobrante = 1;  // codes still available at the current length
  for (unsigned l = 1; l <= LARGO_MAXIMO_CODIGO; ++l) {
    // The doubling-and-subtracting count rejects over-subscribed codes; a code left incomplete is
    // accepted, and its unused bit patterns decode to -1.
    sobrante = sobrante * 2 - h.cuenta[l];
    if (sobrante < 0) return false;  // over-subscribed
    for (unsigned k = 0; k < h.cuenta[l]; ++k, ++codigo, ++indice) {
      if (l > BITS_RAPIDOS) continue;
      const uint32_t inv = _invertir(codigo, l);
      const uint16_t entrada = static_cast<uint16_t>(h.simbolos[indice] << 4 | l);
      // Fills every table slot whose low l bits match the reversed code: a length-8 code takes
      // 1024 / 256 = 4 slots.
      for (uint32_t r = inv; r < (1u << BITS_RAPIDOS); r += 1u << l) h.rapida[r] = entrada;
    }
    codigo <<= 1;
  }
  return true;
}

// Next symbol, or -1 when the bits match no code.
int _decodificar(LectorBits& lector, const Huffman& h) {
  const uint16_t e = h.rapida[lector.ver(BITS_RAPIDOS)];
  if (e) {
    lector.saltar(e & 15);
    return e >> 4;
  }
  // Slow path for codes longer than BITS_RAPIDOS: bits are read one at a time and matched against
  // each length's range of canonical codes.
  int codigo = 0, primero = 0, indice = 0;
  for (unsigned l = 1; l <= LARGO_MAXIMO_CODIGO; ++l) {
    codigo |= static_cast<int>(lector.leer(1));
    const int cuenta = h.cuenta[l];
    if (codigo - cuenta < primero) return h.simbolos[indice + (codigo - primero)];
    indice += cuenta;
    primero = (primero + cuenta) << 1;
    codigo <<= 1;
  }
  // No code matched within 15 bits.
  return -1;
}

constexpr uint8_t EXTRA_LARGO[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint8_t EXTRA_DISTANCIA[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t ORDEN_LARGOS[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Fixed literal and distance codes, built once in ubicar_bloque_final's static local and shared by
// every call.
struct CodigosFijos {
  Huffman literales, distancias;
  CodigosFijos() {
    uint8_t largos[288];
    for (unsigned s = 0; s < 288; ++s) largos[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    _construir(literales, largos, 288);
    // All 30 distance symbols get length 5.
    std::memset(largos, 5, 30);
    _construir(distancias, largos, 30);
  }
};

// Walks the symbols of a compressed block up to its end-of-block code.
bool _saltar_simbolos(LectorBits& lector, const Huffman& literales, const Huffman& distancias) {
  for (;;) {
    const int s = _decodificar(lector, literales);
    if (s < 256) {
      if (s < 0 || lector.agotado()) return false;
      continue;
    }
    if (s == 256) return true;
    // Symbols above 285 can occur with the fixed literal code but are not valid.
    if (s > 285) return false;
    lector.saltar(EXTRA_LARGO[s - 257]);
    const int d = _decodificar(lector, distancias);
    if (d < 0 || d > 29) return false;
    lector.saltar(EXTRA_DISTANCIA[d]);
  }
}

bool _leer_codigos_dinamicos(LectorBits& lector, Huffman& literales, Huffman& distancias) {
  // Stored counts are offset: 257 plus five bits of literal/length codes, 1 plus five bits of
  // distances, 4 plus four bits of code-length codes.
  const unsigned num_literales = lector.leer(5) + 257;
  const unsigned num_distancias = lector.leer(5) + 1;
  const unsigned num_largos = lector.leer(4) + 4;
  if (num_literales > 286 || num_distancias > 30) return false;
  uint8_t largos_largos[19] = {};
  // Code-length lengths arrive in ORDEN_LARGOS order; those not sent stay zero.
  for (unsigned i = 0; i < num_largos; ++i) largos_largos[ORDEN_LARGOS[i]] = static_cast<uint8_t>(lector.leer(3));
  Huffman codigo_largos;
  if (!_construir(codigo_largos, largos_largos, 19)) return false;

  uint8_t largos[286 + 30] = {};
  const unsigned total = num_literales + num_distancias;
  for (unsigned i = 0; i < total;) {
    const int s = _decodificar(lector, codigo_largos);
    if (s < 0 || lector.agotado()) return false;
    if (s < 16) {
      largos[i++] = static_cast<uint8_t>(s);
      continue;
    }
    uint8_t valor = 0;
    unsigned repeticiones;
    if (s == 16) {
      // Symbol 16 repeats the previous length, so it cannot come first.
      if (i == 0) return false;
      valor = largos[i - 1];
      repeticiones = 3 + lector.leer(2);
    } else if (s == 17) {
      repeticiones = 3 + lector.leer(3);
    } else {
      repeticiones = 11 + lector.leer(7);
    }
    // Lengths live in one array, so a run may cross from literal lengths into distance lengths but
    // not past their total.
    if (i + repeticiones > total) return false;
    while (repeticiones--) largos[i++] = valor;
  }
  if (largos[256] == 0) return false;  // a block needs its end-of-block code
  return _construir(literales, largos, num_literales) &&
         _construir(distancias, largos + num_literales, num_distancias);
}

}  // namespace

// Returns false on any malformed or truncated stream. It writes bit_cabecera and bit_fin only on
// success, as bit offsets from the start of datos.
bool ubicar_bloque_final(const uint8_t* datos, size_t tamano, size_t& bit_cabecera, size_t& bit_fin) {
  static const CodigosFijos fijos;
  LectorBits lector(datos, tamano);
  Huffman literales, distancias;
  for (;;) {
    const size_t cabecera = lector.posicion();
    const bool final = lector.leer(1);
    const unsigned tipo = lector.leer(2);
    // Stored block: realign to a byte, read LEN and its one's complement NLEN, then skip LEN
    // bytes.
    if (tipo == 0) {
      lector.alinear();
      const uint32_t largo = lector.leer(16);
      const uint32_t complemento = lector.leer(16);
      if ((largo ^ complemento) != 0xFFFF) return false;
      lector.saltar(size_t{largo} * 8);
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

// A null compressor, such as from a failed allocation, is reported as std::bad_alloc.
CompresorTrozos::CompresorTrozos(int nivel) : compresor_(libdeflate_alloc_compressor(nivel)) {
  if (!compresor_) throw std::bad_alloc();
}

CompresorTrozos::~CompresorTrozos() { libdeflate_free_compressor(compresor_); }

void CompresorTrozos::comprimir(std::string_view datos, std::string& destino) {
  // Empty input appends nothing, not even an empty block.
  if (datos.empty()) return;
  const size_t inicio = destino.size();
  // Room for the compressed data and for the empty stored block that realigns it.
  destino.resize(inicio + libdeflate_deflate_compress_bound(compresor_, datos.size()) + 5);
  auto* salida = reinterpret_cast<uint8_t*>(destino.data() + inicio);
  const size_t n = libdeflate_deflate_compress(compresor_, datos.data(), datos.size(), salida,
                                               destino.size() - inicio - 5);
  size_t cabecera = 0, fin = 0;
  // n == 0 means the output did not fit. The last check ensures the final block ends in the last
  // byte: fin = 803 needs (803 + 7) / 8 = 101 bytes, so n must be 101.
  if (n == 0 || !ubicar_bloque_final(salida, n, cabecera, fin) || (fin + 7) / 8 != n)
    throw std::runtime_error("compresión deflate inválida");
  // The last block stops being final; an empty stored block after it (three zero
  // header bits, padding, LEN 0, NLEN 0xFFFF) ends the piece on a byte boundary.
  salida[cabecera / 8] &= static_cast<uint8_t>(~(1u << (cabecera % 8)));
  // Zeroes the bits after fin in the last byte so the stored header can sit there: with fin = 803
  // the mask keeps bits 0 to 2.
  if (fin % 8) salida[n - 1] &= static_cast<uint8_t>((1u << (fin % 8)) - 1);
  size_t largo = n;
  const size_t libres = n * 8 - fin;
  // The stored header needs three free bits: fin = 803 leaves 808 - 803 = 5 and fits, while fin =
  // 807 leaves 1 and needs a fresh zero byte.
  if (libres < 3) salida[largo++] = 0;
  salida[largo++] = 0;
  salida[largo++] = 0;
  salida[largo++] = static_cast<uint8_t>(0xFF);
  salida[largo++] = static_cast<uint8_t>(0xFF);
  destino.resize(inicio + largo);
}

}  // namespace zema
