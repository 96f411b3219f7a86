#pragma once
// Deflate streams built from independently compressed pieces, so the pieces of
// one zip entry can be compressed on several cores and joined in order.
#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace zema {

// The two bytes of an empty final block: they close a stream made of pieces.
inline constexpr std::array<char, 2> CIERRE_DEFLATE = {0x03, 0x00};

// Compresses pieces with ISA-L's igzip, each from a fresh stream and ended with
// a sync flush, as parallel gzip tools do. One object per thread.
class CompresorTrozos {
public:
  // `nivel`: igzip's level, 0 to 3.
  explicit CompresorTrozos(int nivel = 2);
  ~CompresorTrozos();
  CompresorTrozos(const CompresorTrozos&) = delete;
  CompresorTrozos& operator=(const CompresorTrozos&) = delete;

  // Appends to `destino` the deflate blocks of `datos`, none of them final and
  // ending on a byte boundary, so another piece or CIERRE_DEFLATE may follow.
  // Empty `datos` append nothing. Throws std::bad_alloc when memory runs out.
  void comprimir(std::string_view datos, std::string& destino);

private:
  struct Flujo;
  std::unique_ptr<Flujo> flujo_;
};

}  // namespace zema
