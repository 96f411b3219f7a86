#pragma once
// Deflate streams built from independently compressed pieces, so the pieces of
// one zip entry can be compressed on several cores and joined in order.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct libdeflate_compressor;

namespace zema {

// The two bytes of an empty final block: they close a stream made of pieces.
inline constexpr std::array<char, 2> CIERRE_DEFLATE = {0x03, 0x00};

// Compresses pieces with libdeflate. One object per thread.
class CompresorTrozos {
public:
  explicit CompresorTrozos(int nivel = 1);
  ~CompresorTrozos();
  CompresorTrozos(const CompresorTrozos&) = delete;
  CompresorTrozos& operator=(const CompresorTrozos&) = delete;

  // Appends to `destino` the deflate blocks of `datos`, none of them final and
  // ending on a byte boundary, so another piece or CIERRE_DEFLATE may follow.
  // Empty `datos` append nothing. Throws std::bad_alloc when memory runs out.
  void comprimir(std::string_view datos, std::string& destino);

private:
  libdeflate_compressor* compresor_;
  std::unique_ptr<uint8_t[]> espacio_;  // compressed output before it is appended
  size_t capacidad_ = 0;
};

// Bit positions of the header of the final block of the deflate stream in
// `datos` and of the bit after its end; false when the stream is malformed.
bool ubicar_bloque_final(const uint8_t* datos, size_t tamano, size_t& bit_cabecera, size_t& bit_fin);

}  // namespace zema
