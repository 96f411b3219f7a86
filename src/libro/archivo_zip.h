#pragma once
// A zip archive written from entries whose content comes in pieces: the pieces
// are generated and deflated on every core and written to the file in order,
// so memory stays bounded by a few pieces whatever the size of an entry.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zema {

// Appends the next piece of an entry's content to `destino` (empty on call).
// Runs on any thread; pieces of one archive may run at the same time.
using GeneradorTrozo = std::function<void(std::string& destino)>;

struct EntradaZip {
  std::string nombre;
  std::vector<GeneradorTrozo> trozos;  // the content, in order
  bool zip64 = false;                  // may pass 4 GB: the local header carries 64-bit sizes
};

struct OpcionesZip {
  unsigned hilos = 0;  // threads, the caller's included; 0: one per core
  int nivel = 2;       // igzip compression level, 0 to 3
  // Sizes and offsets from this value on are written as 64-bit (zip64); an entry
  // without `zip64` that reaches it is an error. Lowered only by tests.
  uint64_t limite_32_bits = 0xFFFFFFFFu;
};

// Writes the archive of `entradas`, in order, at the start of the open regular
// file `fd`. Throws std::system_error when a write fails, std::length_error when
// an entry without zip64 passes 4 GB, and whatever a generator throws.
void escribir_zip(int fd, const std::vector<EntradaZip>& entradas, const OpcionesZip& opciones = {});

}  // namespace zema
