/*
 * Interns texts into a pool, giving each distinct text a sequential 32-bit index. Texts are copied
 * into arena blocks that never move, entries sit in fixed-size groups, and indices_ maps each text
 * to its index. All three change under mutex_, and cantidad_ is stored with release only after the
 * entry is written, so an acquire load that sees i+1 also sees entry i.
 */
#include "nucleo/textos_compartidos.h"

#include <algorithm>
#include <cstring>

namespace zema {

// Mixes 16-byte chunks with a folded 128-bit product. The tail is read with overlapping loads: 5
// bytes are read as bytes 0–3 and 1–4. Loads use native byte order, so the hash values depend on
// it.
uint64_t hash_texto(std::string_view texto) {
  constexpr uint64_t K = 0x9E3779B97F4A7C15ull;
  const char* p = texto.data();
  size_t n = texto.size();
  uint64_t h = n * K;
  const auto mezclar = [](uint64_t a, uint64_t b) {
    const __uint128_t m = static_cast<__uint128_t>(a ^ 0xA0761D6478BD642Full) * (b ^ 0xE7037ED1A0B428DBull);
    return static_cast<uint64_t>(m) ^ static_cast<uint64_t>(m >> 64);
  };
  while (n >= 16) {
    uint64_t a, b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + 8, 8);
    h = mezclar(a ^ h, b ^ K);
    p += 16;
    n -= 16;
  }
  uint64_t a = 0, b = 0;
  if (n >= 8) {
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + n - 8, 8);
  } else if (n >= 4) {
    uint32_t x, y;
    std::memcpy(&x, p, 4);
    std::memcpy(&y, p + n - 4, 4);
    a = x;
    b = y;
  } else if (n > 0) {
    a = (uint64_t{static_cast<unsigned char>(p[0])} << 16) | (uint64_t{static_cast<unsigned char>(p[n / 2])} << 8) |
        static_cast<unsigned char>(p[n - 1]);
  }
  return mezclar(a ^ h, b ^ K);
}

// A repeated text returns its first index; a text that is too long, or a pool already at MAXIMO,
// gives nullopt. A new block is 4096 bytes the first time and 1 MiB afterwards, or the text's size
// if larger; the old block's remaining free bytes are abandoned.
std::optional<uint32_t> TextosCompartidos::indice(std::string_view texto) {
  if (texto.size() > LARGO_MAXIMO) return std::nullopt;
  std::lock_guard bloqueo(mutex_);
  if (const auto it = indices_.find(texto); it != indices_.end()) return it->second;
  const uint32_t i = cantidad_.load(std::memory_order_relaxed);
  if (i >= MAXIMO) return std::nullopt;
  if (libre_ < texto.size()) {
    const size_t tamano = std::max<size_t>(texto.size(), bloques_.empty() ? 4096 : size_t{1} << 20);
    bloques_.push_back(std::make_unique_for_overwrite<char[]>(tamano));
    libre_ = tamano;
    tamano_ultimo_ = tamano;
    bytes_bloques_ += tamano;
  }
  // The last block's free bytes are its end.
  char* destino = bloques_.back().get() + (tamano_ultimo_ - libre_);
  if (!texto.empty()) std::memcpy(destino, texto.data(), texto.size());
  libre_ -= texto.size();
  auto& grupo = grupos_[i >> BITS_GRUPO];
  if (!grupo) grupo = std::make_unique<Entrada[]>(POR_GRUPO);
  grupo[i & (POR_GRUPO - 1)] = {destino, static_cast<uint32_t>(texto.size())};
  indices_.emplace(std::string_view(destino, texto.size()), i);
  cantidad_.store(i + 1, std::memory_order_release);
  return i;
}

// Gives an estimate: groups are counted from cantidad_, map entries at a fixed size and buckets as
// one pointer each.
size_t TextosCompartidos::bytes() const {
  std::lock_guard bloqueo(mutex_);
  const size_t grupos = (cantidad_.load() + POR_GRUPO - 1) / POR_GRUPO;
  return bytes_bloques_ + grupos * POR_GRUPO * sizeof(Entrada) + indices_.size() * 48 +
         indices_.bucket_count() * sizeof(void*);
}

}  // namespace zema
