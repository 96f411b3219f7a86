#pragma once
// Where the program finds its files: the executable's directory (user-editable
// config.json, overriding reference copies) and the resource directory (data
// shipped read-only). Both can be overridden by environment variables so tests
// run on their own temporary copies.
#include <filesystem>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zema {

// Environment variables that override the two directories.
inline constexpr const char* VARIABLE_DIR_RECURSOS = "ZEMA_DIR_RECURSOS";
inline constexpr const char* VARIABLE_DIR_EJECUTABLE = "ZEMA_DIR_EJECUTABLE";

std::filesystem::path directorio_ejecutable();
std::filesystem::path directorio_recursos();
// True when the executable runs from an installation whose resource directory
// differs from its own directory.
bool es_ejecutable_instalado();

// Path of a shipped file inside the resource directory.
std::filesystem::path ruta_recurso(std::string_view ruta_relativa);

// Reads a reference JSON file (UTF-8, byte-order mark accepted). A file that
// cannot be read or parsed throws ErrorZema naming the file.
nlohmann::ordered_json leer_json_referencia(const std::filesystem::path& ruta);

}  // namespace zema
