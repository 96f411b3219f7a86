#pragma once
// Where the program finds its files: the executable's directory (user-editable
// config.json, overriding reference copies) and the resource directory (data
// shipped read-only). Both can be overridden by environment variables so tests
// run on their own temporary copies.
#include <filesystem>
#include <string>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace zema {

// Environment variables that override the two directories.
inline constexpr const char* VARIABLE_DIR_RECURSOS = "ZEMA_DIR_RECURSOS";
inline constexpr const char* VARIABLE_DIR_EJECUTABLE = "ZEMA_DIR_EJECUTABLE";

// Directory of the running executable (or ZEMA_DIR_EJECUTABLE when set).
std::filesystem::path directorio_ejecutable();
// Directory holding ValidadorZEMA/, assets/ and the default config.json: ZEMA_DIR_RECURSOS
// when set, else the executable's directory when it holds ValidadorZEMA/, else the
// installation's data directory (found relative to the executable, then at its configured place).
std::filesystem::path directorio_recursos();
// True when the executable runs from an installation whose resource directory
// differs from its own directory.
bool es_ejecutable_instalado();

// Path of a shipped file inside the resource directory.
std::filesystem::path ruta_recurso(std::string_view ruta_relativa);

// The bytes of a text file without a leading UTF-8 byte-order mark; a file that
// cannot be read throws ErrorZema naming it.
std::string leer_texto_referencia(const std::filesystem::path& ruta);

// The parser's description of a JSON fault without the library's internal prefix.
std::string descripcion_error_json(const std::exception& error);

// Reads a reference JSON file (UTF-8, byte-order mark accepted). A file that
// cannot be read or parsed throws ErrorZema naming the file.
nlohmann::ordered_json leer_json_referencia(const std::filesystem::path& ruta);

// A JSON value as text: a string as it stands, null as empty text, anything
// else as its JSON text (a whole number gives its digits).
std::string texto_json(const nlohmann::ordered_json& valor);

// One entry of the `reglas` list of a rule catalogue.
struct ReglaCatalogo {
  std::string codigo;
  std::string archivo;
  std::string descripcion;
};

// The entries of the `reglas` list of a rule catalogue document, in order
// (a missing list is empty). A document that is not an object, a list that is
// not a list, an entry that is not an object or lacks one of the three keys
// throws ErrorZema naming ValidadorZEMA/{nombre_catalogo}.
std::vector<ReglaCatalogo> leer_reglas_catalogo(const nlohmann::ordered_json& documento,
                                                std::string_view nombre_catalogo);

}  // namespace zema
