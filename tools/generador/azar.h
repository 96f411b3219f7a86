#pragma once
// The generator's random source: every record draws from a seed of its own, made
// from the run's seed, a stream tag and the record's number, so any record can be
// rebuilt alone and the same seed always gives the same bytes.
#include <cstddef>
#include <cstdint>

namespace zema::generador {

// Small fast deterministic generator (splitmix64).
class Azar {
public:
  explicit Azar(uint64_t semilla) : estado_(semilla) {}
  uint64_t siguiente() {
    uint64_t z = (estado_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Whole number in [minimo, maximo].
  int64_t entre(int64_t minimo, int64_t maximo) {
    return minimo + static_cast<int64_t>(siguiente() % static_cast<uint64_t>(maximo - minimo + 1));
  }
  bool probabilidad(int por_mil) { return entre(0, 999) < por_mil; }
  // Index in [0, n).
  size_t indice(size_t n) { return static_cast<size_t>(siguiente() % n); }

private:
  uint64_t estado_;
};

// Seed of a record from the run's seed, a stream tag and the record's number.
inline uint64_t semilla_registro(uint64_t semilla, uint64_t flujo, uint64_t numero) {
  Azar a(semilla ^ (flujo * 0xD1B54A32D192ED03ull) ^ (numero * 0x9E3779B97F4A7C15ull));
  a.siguiente();
  return a.siguiente();
}

}  // namespace zema::generador
