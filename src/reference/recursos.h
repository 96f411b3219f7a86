#pragma once
// Where the program finds its files: the resource directory (data shipped
// read-only), and the folders that hold the user's own files (config.json and
// overriding copies of some reference files): the executable's directory when it
// can be written (the portable layout), else the user's configuration folder
// followed by the executable's directory. Environment variables override the
// directories so tests run on their own temporary copies.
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
// Name of the program's folder inside the user's configuration folder.
inline constexpr const char* NOMBRE_CARPETA_USUARIO = "validador-zema";

// Directory of the running executable (or ZEMA_DIR_EJECUTABLE when set).
std::filesystem::path directorio_ejecutable();
// Directory holding ValidadorZEMA/, assets/ and the default config.json: ZEMA_DIR_RECURSOS
// when set, else the installation's data directory relative to the executable
// (../share/validador-zema) when it holds ValidadorZEMA/, else the executable's
// directory when it holds the shipped ValidadorZEMA/estructura.json, else the
// data directory at its configured place. Overriding copies alone beside the
// executable never make its directory the resource directory.
std::filesystem::path directorio_recursos();
// Path of a shipped file inside the resource directory.
std::filesystem::path ruta_recurso(std::string_view ruta_relativa);

// The user's configuration folder for this program: $XDG_CONFIG_HOME/validador-zema
// when that variable holds an absolute path, else ~/.config/validador-zema; empty
// when no home folder is known.
std::filesystem::path directorio_usuario();
// True when the executable's directory keeps the user's files (the portable
// layout): it is a directory this user can write, and not a folder of the system
// (the one this build installs programs into, or anything under /usr), so even
// root never writes settings into /usr/bin.
bool directorio_ejecutable_escribible();
// Folders that hold the user's own files, the winning one first: the executable's
// directory when it can be written; else the user's configuration folder (when
// known), then the executable's directory.
std::vector<std::filesystem::path> directorios_personales();
// Every place the file `ruta_relativa` is looked for, the winning one first: in
// each personal folder, then in the resource directory; absolute, without repeats.
std::vector<std::filesystem::path> rutas_personales(const std::filesystem::path& ruta_relativa);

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
