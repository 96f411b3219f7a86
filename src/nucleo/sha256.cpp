/*
 * Computes SHA-256 digests incrementally. agregar keeps a partial 64-byte block in resto_ and
 * passes whole blocks to _bloques, which uses the x86 SHA instructions when the constructor asked
 * for them and the CPU has them, and the portable rounds otherwise. Both paths update the same
 * eight-word state in the same word order, so they can be mixed. terminar_hex pads the message and
 * returns 64 hex digits. huella_archivo feeds a file through this in 1 MiB chunks and counts its
 * size.
 */
#include "nucleo/sha256.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

#include "nucleo/control.h"
#include "plataforma/archivos.h"

namespace zema {

namespace {

// Round constants, one per round; the SHA path reads them four at a time.
constexpr std::array<uint32_t, 64> K = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::array<uint32_t, 8> ESTADO_INICIAL = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// Rotates right; callers pass n from 2 to 25, so neither shift reaches 32.
uint32_t _rotar(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Hashes `n` consecutive 64-byte blocks at `p` into the eight state words at `s`, updating them in
// place.
void _bloques_portables(uint32_t* s, const uint8_t* p, size_t n) {
  for (; n > 0; --n, p += 64) {
    uint32_t w[64];
    // Each word is read big-endian: bytes 01 02 03 04 give 0x01020304.
    for (int i = 0; i < 16; ++i)
      w[i] = uint32_t{p[4 * i]} << 24 | uint32_t{p[4 * i + 1]} << 16 | uint32_t{p[4 * i + 2]} << 8 | p[4 * i + 3];
    for (int i = 16; i < 64; ++i) {
      const uint32_t s0 = _rotar(w[i - 15], 7) ^ _rotar(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const uint32_t s1 = _rotar(w[i - 2], 17) ^ _rotar(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    // The rounds work on a copy, whose final values are added back into the state.
    uint32_t a = s[0], b = s[1], c = s[2], d = s[3], e = s[4], f = s[5], g = s[6], h = s[7];
    for (int i = 0; i < 64; ++i) {
      const uint32_t t1 = h + (_rotar(e, 6) ^ _rotar(e, 11) ^ _rotar(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i];
      const uint32_t t2 = (_rotar(a, 2) ^ _rotar(a, 13) ^ _rotar(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    s[0] += a;
    s[1] += b;
    s[2] += c;
    s[3] += d;
    s[4] += e;
    s[5] += f;
    s[6] += g;
    s[7] += h;
  }
}

#if defined(__x86_64__)

// Both CPUID queries return false when the leaf is unsupported, and then the portable path is
// used.
bool _cpu_con_sha() {
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  const bool ssse3 = c & (1u << 9), sse41 = c & (1u << 19);
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  return ssse3 && sse41 && (b & (1u << 29));
}

// The same rounds with the SHA extensions: four rounds per step, the message
// schedule computed four words at a time.
__attribute__((target("sha,sse4.1,ssse3"))) void _bloques_sha(uint32_t* s, const uint8_t* p, size_t n) {
  const __m128i orden_bytes = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
  __m128i estado1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4));
  tmp = _mm_shuffle_epi32(tmp, 0xB1);                  // CDAB
  estado1 = _mm_shuffle_epi32(estado1, 0x1B);          // EFGH
  __m128i estado0 = _mm_alignr_epi8(tmp, estado1, 8);  // ABEF
  estado1 = _mm_blend_epi16(estado1, tmp, 0xF0);       // CDGH

  // Each block runs 16 steps of four rounds each, and the state is added back to its value from
  // before the block.
  for (; n > 0; --n, p += 64) {
    const __m128i abef = estado0, cdgh = estado1;
    __m128i w[4];
    for (int i = 0; i < 16; ++i) {
      __m128i m;
      if (i < 4) {
        m = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i)), orden_bytes);
      } else {
        m = _mm_sha256msg1_epu32(w[i & 3], w[(i + 1) & 3]);
        m = _mm_add_epi32(m, _mm_alignr_epi8(w[(i + 3) & 3], w[(i + 2) & 3], 4));
        m = _mm_sha256msg2_epu32(m, w[(i + 3) & 3]);
      }
      w[i & 3] = m;
      // Each sha256rnds2 runs two rounds with the low two sums in msg; the shuffle brings the
      // other two sums down for the next two rounds.
      __m128i msg = _mm_add_epi32(m, _mm_loadu_si128(reinterpret_cast<const __m128i*>(K.data() + 4 * i)));
      estado1 = _mm_sha256rnds2_epu32(estado1, estado0, msg);
      msg = _mm_shuffle_epi32(msg, 0x0E);
      estado0 = _mm_sha256rnds2_epu32(estado0, estado1, msg);
    }
    estado0 = _mm_add_epi32(estado0, abef);
    estado1 = _mm_add_epi32(estado1, cdgh);
  }

  // Returns the state to the A-to-H word order in `s`, which the portable path and terminar_hex
  // expect.
  tmp = _mm_shuffle_epi32(estado0, 0x1B);         // FEBA
  estado1 = _mm_shuffle_epi32(estado1, 0xB1);     // DCHG
  estado0 = _mm_blend_epi16(tmp, estado1, 0xF0);  // DCBA
  estado1 = _mm_alignr_epi8(estado1, tmp, 8);     // HGFE
  _mm_storeu_si128(reinterpret_cast<__m128i*>(s), estado0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(s + 4), estado1);
}

#endif

bool _instrucciones_disponibles() {
#if defined(__x86_64__)
  // The function-local static runs the CPUID check once per process.
  static const bool disponibles = _cpu_con_sha();
  return disponibles;
#else
  return false;
#endif
}

}  // namespace

// The SHA instructions are used only when asked for and present; elsewhere the portable rounds
// always run.
Sha256::Sha256(bool instrucciones_cpu)
    : estado_(ESTADO_INICIAL), instrucciones_(instrucciones_cpu && _instrucciones_disponibles()) {}

void Sha256::_bloques(const uint8_t* datos, size_t num_bloques) {
#if defined(__x86_64__)
  if (instrucciones_) return _bloques_sha(estado_.data(), datos, num_bloques);
#endif
  _bloques_portables(estado_.data(), datos, num_bloques);
}

void Sha256::agregar(const void* datos, size_t tamano) {
  auto p = static_cast<const uint8_t*>(datos);
  total_ += tamano;
  // First completes a partial block; if the input does not fill it, everything stays buffered.
  // Example: 60 buffered and 100 given: 4 bytes finish a block, one 64-byte block is hashed
  // straight from the input, and 32 bytes stay.
  if (en_resto_ > 0) {
    const size_t n = std::min(tamano, 64 - en_resto_);
    std::memcpy(resto_.data() + en_resto_, p, n);
    en_resto_ += n;
    p += n;
    tamano -= n;
    if (en_resto_ < 64) return;
    _bloques(resto_.data(), 1);
    en_resto_ = 0;
  }
  if (tamano >= 64) {
    _bloques(p, tamano / 64);
    p += tamano / 64 * 64;
    tamano %= 64;
  }
  std::memcpy(resto_.data(), p, tamano);
  en_resto_ = tamano;
}

std::string Sha256::terminar_hex() {
  // The bit count is taken before padding, because the padding bytes also go through agregar and
  // raise total_.
  const uint64_t bits = total_ * 8;
  const uint8_t uno = 0x80, cero = 0;
  agregar(&uno, 1);
  while (en_resto_ != 56) agregar(&cero, 1);
  uint8_t largo[8];
  // The length is appended as a big-endian 64-bit count of bits.
  for (int i = 0; i < 8; ++i) largo[i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  agregar(largo, 8);
  static constexpr char HEX[] = "0123456789abcdef";
  std::string r;
  r.reserve(64);
  // Each state word gives eight hex digits, most significant first, so the digest has 64
  // characters.
  for (uint32_t v : estado_)
    for (int i = 28; i >= 0; i -= 4) r.push_back(HEX[(v >> i) & 15]);
  return r;
}

std::string sha256_hex(std::string_view datos) {
  Sha256 h;
  h.agregar(datos);
  return h.terminar_hex();
}

HuellaArchivo huella_archivo(const std::filesystem::path& ruta) {
  Sha256 h;
  HuellaArchivo r;
  // Cancellation is checked once per chunk, and the size is the sum of the bytes actually read.
  leer_en_bloques(ruta, size_t{1} << 20, [&](const uint8_t* datos, size_t n) {
    comprobar_cancelacion();
    h.agregar(datos, n);
    r.tamano += n;
  });
  r.sha256 = h.terminar_hex();
  return r;
}

}  // namespace zema
