#pragma once
// Where the program finds its files: the executable's directory (user-editable
// config.json, overriding reference copies) and the resource directory (data
// shipped read-only). Both can be overridden by environment variables so tests
// run on their own temporary copies.
#include <cstdint>
#include <filesystem>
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

// Largest reference file read (the shipped ones take a few hundred kilobytes).
inline constexpr uint64_t TAMANO_MAXIMO_REFERENCIA = uint64_t{16} << 20;
// Deepest nesting of lists and objects a reference JSON document may have.
inline constexpr size_t PROFUNDIDAD_MAXIMA_JSON = 64;

// The bytes of a text file without a leading UTF-8 byte-order mark; a file that
// cannot be read or is larger than TAMANO_MAXIMO_REFERENCIA throws ErrorZema naming it.
std::string leer_texto_referencia(const std::filesystem::path& ruta);

// Parses a reference JSON document. Text that is not JSON, or that nests lists
// and objects deeper than PROFUNDIDAD_MAXIMA_JSON, throws ErrorZema
// "{encabezado} (línea L, columna C): {Spanish description}." — the position
// of the fault in characters, and never the file's own bytes.
nlohmann::ordered_json parsear_json_referencia(std::string_view texto, const std::string& encabezado);

// Reads a reference JSON file (UTF-8, byte-order mark accepted). A file that
// cannot be read or parsed throws ErrorZema "El archivo {ruta} no es un JSON
// válido (línea L, columna C): ...".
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
