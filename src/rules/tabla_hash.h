#pragma once
// Open-addressing hash tables for the indexes of the record rules: keys are
// views into a loaded table's text, entries live in one array (no allocation
// per entry), and a lookup is one hash and, as a rule, one key comparison.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/control.h"

namespace zema {

// Hash of a pair of texts.
struct HashParTextos {
  size_t operator()(const std::pair<std::string_view, std::string_view>& p) const {
    const size_t a = std::hash<std::string_view>()(p.first);
    const size_t b = std::hash<std::string_view>()(p.second);
    return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
  }
};

// A map from keys to values with linear probing, kept at most 70 % full.
// Iteration order is the slots' order: never let it reach the output.
template <typename Clave, typename Valor, typename Hash = std::hash<Clave>>
class TablaHash {
public:
  TablaHash() = default;

  // Room for `n` keys without growing.
  void reservar(size_t n) {
    size_t capacidad = 16;
    while (capacidad * 7 < n * 10) capacidad <<= 1;
    if (capacidad > ranuras_.size()) _rehacer(capacidad);
  }

  // The hash of a key, for the calls that take it precomputed.
  static size_t hash(const Clave& clave) { return Hash()(clave); }
  // Asks the processor to fetch the first slot of a key's hash, so that a
  // loop over many keys can hash a batch ahead and overlap the memory waits.
  void anticipar(size_t h) const {
    if (!ranuras_.empty()) __builtin_prefetch(&ranuras_[h & mascara_]);
  }

  // The value of `clave`, value-initialised when the key is new; `second`
  // tells whether it was inserted.
  std::pair<Valor&, bool> insertar(const Clave& clave) { return insertar(clave, Hash()(clave)); }
  std::pair<Valor&, bool> insertar(const Clave& clave, size_t h) {
    if ((cantidad_ + 1) * 10 > ranuras_.size() * 7) _rehacer(ranuras_.empty() ? 16 : ranuras_.size() * 2);
    const uint32_t marca = _marca(h);
    for (size_t i = h & mascara_;; i = (i + 1) & mascara_) {
      Ranura& r = ranuras_[i];
      if (r.marca == 0) {
        r.clave = clave;
        r.marca = marca;
        r.valor = Valor{};
        ++cantidad_;
        return {r.valor, true};
      }
      if (r.marca == marca && r.clave == clave) return {r.valor, false};
    }
  }

  // The value of `clave`, or null when absent.
  const Valor* buscar(const Clave& clave) const { return buscar(clave, Hash()(clave)); }
  const Valor* buscar(const Clave& clave, size_t h) const {
    if (cantidad_ == 0) return nullptr;
    const uint32_t marca = _marca(h);
    for (size_t i = h & mascara_;; i = (i + 1) & mascara_) {
      const Ranura& r = ranuras_[i];
      if (r.marca == 0) return nullptr;
      if (r.marca == marca && r.clave == clave) return &r.valor;
    }
  }

  bool contains(const Clave& clave) const { return buscar(clave) != nullptr; }
  size_t size() const { return cantidad_; }
  bool empty() const { return cantidad_ == 0; }

private:
  struct Ranura {
    Clave clave{};
    Valor valor{};
    uint32_t marca = 0;  // high bits of the hash, never 0 in a used slot
  };

  static uint32_t _marca(size_t h) { return static_cast<uint32_t>(static_cast<uint64_t>(h) >> 32) | 1u; }

  void _rehacer(size_t capacidad) {
    std::vector<Ranura> anteriores(capacidad);
    anteriores.swap(ranuras_);
    mascara_ = capacidad - 1;
    for (Ranura& r : anteriores) {
      if (r.marca == 0) continue;
      for (size_t i = Hash()(r.clave) & mascara_;; i = (i + 1) & mascara_)
        if (ranuras_[i].marca == 0) {
          ranuras_[i] = std::move(r);
          break;
        }
    }
  }

  std::vector<Ranura> ranuras_;
  size_t mascara_ = 0;
  size_t cantidad_ = 0;
};

// Calls `operar(i, clave(i), hash)` for i in [0, n) in order, hashing each
// batch of keys first and prefetching their slots in `indice`.
template <typename Indice, typename FuncionClave, typename Operar>
void por_lotes(const Indice& indice, size_t n, FuncionClave&& clave, Operar&& operar) {
  constexpr size_t LOTE = 16;
  size_t hashes[LOTE];
  for (size_t inicio = 0; inicio < n; inicio += LOTE) {
    comprobar_cada(inicio);
    const size_t fin = inicio + LOTE < n ? inicio + LOTE : n;
    for (size_t i = inicio; i < fin; ++i) {
      hashes[i - inicio] = Indice::hash(clave(i));
      indice.anticipar(hashes[i - inicio]);
    }
    for (size_t i = inicio; i < fin; ++i) operar(i, clave(i), hashes[i - inicio]);
  }
}

// Nothing: the value of a set.
struct SinValor {};

// A set of texts.
class ConjuntoVistas {
public:
  void reservar(size_t n) { tabla_.reservar(n); }
  // True when the text was not yet in the set.
  bool insertar(std::string_view texto) { return tabla_.insertar(texto).second; }
  bool contains(std::string_view texto) const { return tabla_.contains(texto); }
  size_t size() const { return tabla_.size(); }
  bool empty() const { return tabla_.empty(); }

private:
  TablaHash<std::string_view, SinValor> tabla_;
};

// A map from texts to values.
template <typename Valor>
using MapaTextos = TablaHash<std::string_view, Valor>;

}  // namespace zema
