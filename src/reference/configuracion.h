#pragma once
// The user-editable settings file config.json: minimum provision percentages per
// loan group and classification, and the validations the user switched off.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace zema {

// Loan groups in order: number (the key in the document, as text) -> name used in messages.
inline const std::map<int, std::string> GRUPOS_PROVISION = {
    {1, "Microcrédito"},
    {2, "Personal"},
    {3, "Hipotecario para vivienda"},
    {4, "Desarrollo empresarial"},
};

// Classification names and their identifiers, in the order the settings are read and written.
inline const std::vector<std::pair<std::string, int>> CLASIFICACIONES_PROVISION = {
    {"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}, {"E", 5}, {"A1", 6}, {"D1", 7}, {"D2", 8}, {"D3", 9},
};

// The document written when no settings file exists (version, unit, empty list, percentages).
extern const nlohmann::ordered_json CONFIGURACION_PROVISION_PREDETERMINADA;

// Loan group (1-4) -> classification identifier (1-9) -> fraction (percentage / 100).
using PorcentajesProvision = std::map<int, std::map<int, double>>;

// Percentages loaded from a settings file and the absolute path of that file.
struct ConfiguracionProvision {
  PorcentajesProvision porcentajes;
  std::filesystem::path ruta;
};

// Disabled validation codes and patterns, and the absolute path of the file read.
struct ValidacionesExcluidas {
  std::set<std::string> codigos;
  std::filesystem::path ruta;
};

// The settings document as written to disk: UTF-8 unescaped, two-space indentation, final line break.
std::string texto_configuracion(const nlohmann::ordered_json& documento);

// Where config.json is looked for, in priority order: the personal folders (the
// executable's directory when it can be written, else the user's configuration
// folder and then the executable's directory), then the resource directory;
// absolute, without repeated locations. The first one is where a missing
// settings file is created, from the first copy found after it.
std::vector<std::filesystem::path> rutas_configuracion_provision();

// Creates a new settings file at `ruta_destino` (never overwriting one) holding the
// default document, or the JSON of `ruta_origen` when that names an existing file.
// Returns its absolute path; throws ErrorZema on any failure.
std::filesystem::path crear_configuracion_provision_predeterminada(const std::filesystem::path& ruta_destino,
                                                                    const std::filesystem::path& ruta_origen = {});

// Finds (creating it from the shipped copy or the default when no path is given),
// reads and validates the settings file. An empty path means the usual locations.
// Throws ErrorZema with the user's message on any fault.
ConfiguracionProvision cargar_configuracion_provision(const std::filesystem::path& ruta_configuracion = {});

// Loads and validates the settings like cargar_configuracion_provision, then returns
// the trimmed non-empty codes of "validaciones_excluidas" (none when the key is missing).
ValidacionesExcluidas cargar_validaciones_excluidas(const std::filesystem::path& ruta_configuracion = {});

// Replaces the list of disabled validations in the settings file (sorted, trimmed,
// blanks dropped), keeping every other member and its place; writes through a
// temporary file and one rename. Returns the path written; throws ErrorZema when
// the file is invalid or cannot be written, leaving it untouched.
std::filesystem::path guardar_validaciones_excluidas(const std::set<std::string>& validaciones_excluidas,
                                                     const std::filesystem::path& ruta_configuracion = {});

// True when `codigo` is in the set, or some member ending in '*' is a prefix of it
// once the '*' is removed.
bool validacion_esta_excluida(std::string_view codigo, const std::set<std::string>& validaciones_excluidas);

// The disabled codes as the run compares them: each through limpiar_texto, empty ones left out.
std::set<std::string> codigos_limpios(const std::set<std::string>& validaciones_excluidas);

}  // namespace zema
