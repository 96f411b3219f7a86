#include "libro/deflate_trozos.h"

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace zema {

struct CompresorTrozos::Flujo {
  isal_zstream z;
  std::unique_ptr<uint8_t[]> memoria_nivel;  // the match finder's tables of levels above 0
  // Room for a piece's output, kept from piece to piece and never filled with
  // zeros: only what igzip writes is copied to the destination.
  std::unique_ptr<uint8_t[]> salida;
  size_t capacidad_salida = 0;

  uint8_t* salida_de(size_t n) {
    if (n > capacidad_salida) {
      salida.reset();
      salida = std::make_unique_for_overwrite<uint8_t[]>(n);
      capacidad_salida = n;
    }
    return salida.get();
  }
};

namespace {

size_t _memoria_nivel(int nivel) {
  switch (nivel) {
    case 0: return 0;
    case 1: return ISAL_DEF_LVL1_DEFAULT;
    case 2: return ISAL_DEF_LVL2_DEFAULT;
    case 3: return ISAL_DEF_LVL3_DEFAULT;
  }
  throw std::invalid_argument("nivel de compresión fuera de 0 a 3");
}

[[noreturn]] void _fallar() { throw std::runtime_error("compresión deflate inválida"); }

}  // namespace

CompresorTrozos::CompresorTrozos(int nivel) : flujo_(std::make_unique<Flujo>()) {
  const size_t memoria = _memoria_nivel(nivel);
  if (memoria) flujo_->memoria_nivel = std::make_unique_for_overwrite<uint8_t[]>(memoria);
  isal_zstream& z = flujo_->z;
  isal_deflate_init(&z);  // raw deflate: no gzip or zlib wrapper
  z.level = static_cast<uint32_t>(nivel);
  z.level_buf = flujo_->memoria_nivel.get();
  z.level_buf_size = static_cast<uint32_t>(memoria);
  z.end_of_stream = 0;  // never a final block: CIERRE_DEFLATE closes the stream
}

CompresorTrozos::~CompresorTrozos() = default;

void CompresorTrozos::comprimir(std::string_view datos, std::string& destino) {
  if (datos.empty()) return;
  isal_zstream& z = flujo_->z;
  // A fresh stream: the piece refers to nothing before it.
  isal_deflate_reset(&z);
  // Room for the data stored as they come, more than igzip writes for them;
  // should it ever fall short, the loop below passes on what it holds and goes on.
  size_t cota = datos.size() + datos.size() / 64 + 1024;
  uint8_t* salida = flujo_->salida_de(cota);
  size_t escritos = 0;
  const auto* entrada = reinterpret_cast<const uint8_t*>(datos.data());
  size_t restantes = datos.size();
  constexpr size_t MAXIMO_LLAMADA = size_t{1} << 30;  // the sizes igzip takes are 32-bit
  for (;;) {
    const size_t parte = std::min(restantes, MAXIMO_LLAMADA);
    z.next_in = const_cast<uint8_t*>(entrada);
    z.avail_in = static_cast<uint32_t>(parte);
    entrada += parte;
    restantes -= parte;
    // The sync flush ends the piece with an empty stored block, on a byte boundary.
    z.flush = restantes ? NO_FLUSH : SYNC_FLUSH;
    for (;;) {
      if (escritos == cota) {
        // Full: what is written so far goes to the destination and the room is used again.
        destino.append(reinterpret_cast<const char*>(salida), escritos);
        escritos = 0;
      }
      const size_t libre = std::min(cota - escritos, MAXIMO_LLAMADA);
      z.next_out = salida + escritos;
      z.avail_out = static_cast<uint32_t>(libre);
      const uint32_t antes = z.avail_in;
      if (isal_deflate(&z) != COMP_OK) _fallar();
      const size_t producidos = libre - z.avail_out;
      escritos += producidos;
      // igzip returns when its input is used up or its output full; with room
      // left over, a sync flush has been written whole.
      if (z.avail_in == 0 && (z.flush == NO_FLUSH || z.avail_out != 0 || z.internal_state.state == ZSTATE_NEW_HDR))
        break;
      if (producidos == 0 && z.avail_in == antes) _fallar();  // no progress
    }
    if (!restantes) break;
  }
  destino.append(reinterpret_cast<const char*>(salida), escritos);
}

}  // namespace zema
