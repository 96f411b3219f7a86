#pragma once
// Texts that many cells of a run repeat (file labels, rule codes, fields, the
// fixed texts of rules, catalogue lists), each kept once and named by its
// index. Findings refer to them instead of holding a copy each, and the
// workbook writes each once, in its table of shared strings.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zema {

// A fast hash of a text's bytes (not for untrusted keys of a table that must
// not degrade: collisions only cost time here).
uint64_t hash_texto(std::string_view texto);

// An append-only pool of distinct texts. `indice` adds a text under a lock and
// may run on several threads at once; `texto` of an index already handed out
// takes no lock, while other threads keep adding.
class TextosCompartidos {
public:
  // At most this many texts, each at most LARGO_MAXIMO bytes: past either
  // bound a text is not pooled and its holder keeps a copy of its own.
  static constexpr uint32_t MAXIMO = uint32_t{1} << 22;
  static constexpr size_t LARGO_MAXIMO = 65536;

  TextosCompartidos() = default;
  TextosCompartidos(const TextosCompartidos&) = delete;
  TextosCompartidos& operator=(const TextosCompartidos&) = delete;

  // The index of `texto`, added if new; nothing when the pool takes no more.
  std::optional<uint32_t> indice(std::string_view texto);
  std::string_view texto(uint32_t i) const {
    const Entrada& e = grupos_[i >> BITS_GRUPO][i & (POR_GRUPO - 1)];
    return {e.datos, e.largo};
  }
  // Texts added so far.
  uint32_t size() const { return cantidad_.load(std::memory_order_acquire); }
  // Memory the pool holds, in bytes.
  size_t bytes() const;

private:
  static constexpr uint32_t BITS_GRUPO = 12;
  static constexpr uint32_t POR_GRUPO = uint32_t{1} << BITS_GRUPO;
  struct Entrada {
    const char* datos = nullptr;
    uint32_t largo = 0;
  };
  struct HashVista {
    size_t operator()(std::string_view s) const { return static_cast<size_t>(hash_texto(s)); }
  };

  mutable std::mutex mutex_;
  // Entries in groups that never move, so reading one needs no lock.
  std::array<std::unique_ptr<Entrada[]>, MAXIMO / POR_GRUPO> grupos_;
  std::atomic<uint32_t> cantidad_{0};
  std::unordered_map<std::string_view, uint32_t, HashVista> indices_;
  std::vector<std::unique_ptr<char[]>> bloques_;  // the texts' bytes
  size_t libre_ = 0;                              // bytes left at the end of the last block
  size_t tamano_ultimo_ = 0;
  size_t bytes_bloques_ = 0;
};

}  // namespace zema
