#pragma once
// Whether a path names a regular file that can be read: folders, named pipes,
// devices and sockets are refused at once, before anything opens them (a pipe
// would wait forever for a writer, a device never ends, a folder has no size).
#include <filesystem>
#include <optional>
#include <string>

namespace zema {

// Nothing for a regular file (or a link to one); otherwise the Spanish reason
// it cannot be read ("el archivo no existe", "la ruta es una carpeta", ...).
std::optional<std::string> motivo_no_regular(const std::filesystem::path& ruta);

}  // namespace zema
