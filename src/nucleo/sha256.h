#pragma once
// SHA-256 of the input files, for the record of what produced a workbook.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace zema {

class Sha256 {
public:
  // `instrucciones_cpu`: use the processor's SHA instructions when it has them.
  explicit Sha256(bool instrucciones_cpu = true);

  void agregar(const void* datos, size_t tamano);
  void agregar(std::string_view datos) { agregar(datos.data(), datos.size()); }
  // The digest as 64 lower-case hexadecimal digits. Call once.
  std::string terminar_hex();

private:
  void _bloques(const uint8_t* datos, size_t num_bloques);

  std::array<uint32_t, 8> estado_;
  std::array<uint8_t, 64> resto_{};
  size_t en_resto_ = 0;
  uint64_t total_ = 0;
  bool instrucciones_;
};

// SHA-256 of `datos` in hexadecimal.
std::string sha256_hex(std::string_view datos);

// Size and SHA-256 of a file, read in blocks. Throws std::system_error when it
// cannot be read; HuellaInterrumpida as soon as `parar` (when given) is true.
struct HuellaArchivo {
  uint64_t tamano = 0;
  std::string sha256;
};
struct HuellaInterrumpida {};
HuellaArchivo huella_archivo(const std::filesystem::path& ruta, const std::atomic<bool>* parar = nullptr);

}  // namespace zema
