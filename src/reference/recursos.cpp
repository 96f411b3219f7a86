#include "reference/recursos.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "intake/error.h"

namespace zema {

namespace fs = std::filesystem;

namespace {
fs::path _variable(const char* nombre) {
  const char* v = std::getenv(nombre);
  return (v && *v) ? fs::path(v) : fs::path();
}
}  // namespace

fs::path directorio_ejecutable() {
  if (auto v = _variable(VARIABLE_DIR_EJECUTABLE); !v.empty()) return v;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fs::current_path();
  return exe.parent_path();
}

fs::path directorio_recursos() {
  if (auto v = _variable(VARIABLE_DIR_RECURSOS); !v.empty()) return v;
  const fs::path exe = directorio_ejecutable();
  std::error_code ec;
  if (fs::is_directory(exe / "ValidadorZEMA", ec)) return exe;
  return fs::path(ZEMA_DATADIR);
}

bool es_ejecutable_instalado() {
  std::error_code ec;
  return !fs::equivalent(directorio_ejecutable(), directorio_recursos(), ec);
}

fs::path ruta_recurso(std::string_view ruta_relativa) { return directorio_recursos() / fs::path(ruta_relativa); }

nlohmann::ordered_json leer_json_referencia(const fs::path& ruta) {
  std::ifstream entrada(ruta, std::ios::binary);
  if (!entrada) throw ErrorZema("No se pudo leer el archivo " + ruta.string() + ".");
  std::string contenido((std::istreambuf_iterator<char>(entrada)), std::istreambuf_iterator<char>());
  if (contenido.rfind("\xEF\xBB\xBF", 0) == 0) contenido.erase(0, 3);
  try {
    return nlohmann::ordered_json::parse(contenido);
  } catch (const nlohmann::json::parse_error& e) {
    throw ErrorZema("El archivo " + ruta.string() + " no es un JSON válido: " + e.what());
  }
}

}  // namespace zema
