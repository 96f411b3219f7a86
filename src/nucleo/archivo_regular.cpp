/*
 * Classifies a path with fs::status, which follows links, so a link to a regular file passes.
 * Every other kind of file gets its own Spanish reason, and when the type gives no answer, the
 * error code of the query chooses the reason.
 */
#include "nucleo/archivo_regular.h"

#include <system_error>

namespace zema {

namespace fs = std::filesystem;

std::optional<std::string> motivo_no_regular(const fs::path& ruta) {
  std::error_code ec;
  const fs::file_status estado = fs::status(ruta, ec);
  switch (estado.type()) {
    case fs::file_type::regular: return std::nullopt;
    case fs::file_type::not_found: return "el archivo no existe";
    case fs::file_type::directory: return "la ruta es una carpeta, no un archivo";
    case fs::file_type::fifo: return "la ruta es una tubería con nombre (FIFO), no un archivo";
    case fs::file_type::character:
    case fs::file_type::block: return "la ruta es un dispositivo, no un archivo";
    case fs::file_type::socket: return "la ruta es un socket, no un archivo";
    default: break;
  }
  // Reached when the query failed or the type is unknown. A path that runs through something that
  // is not a folder is reported as missing, and any other error shows its numeric code.
  if (ec == std::errc::permission_denied) return "permiso denegado";
  if (ec == std::errc::not_a_directory) return "el archivo no existe";
  if (ec) return "no se pudo consultar el archivo (código " + std::to_string(ec.value()) + ")";
  return "la ruta no es un archivo";
}

}  // namespace zema
