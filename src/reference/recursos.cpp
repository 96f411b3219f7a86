#include <nlohmann/json.hpp>

#include "reference/recursos.h"

#include <cstdlib>

#include <fmt/format.h>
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

bool _tiene_datos(const fs::path& dir) {
  std::error_code ec;
  return fs::is_directory(dir / "ValidadorZEMA", ec);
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
  if (_tiene_datos(exe)) return exe;
#ifdef ZEMA_DATADIR_RELATIVO
  // An installation moved to another prefix keeps the data at the same place
  // relative to its bin directory.
  const fs::path relativo = (exe / ZEMA_DATADIR_RELATIVO).lexically_normal();
  if (_tiene_datos(relativo)) return relativo;
#endif
  return fs::path(ZEMA_DATADIR);
}

bool es_ejecutable_instalado() {
  const fs::path exe = directorio_ejecutable();
  const fs::path recursos = directorio_recursos();
  std::error_code ec;
  const bool iguales = fs::equivalent(exe, recursos, ec);
  if (!ec) return !iguales;
  return fs::absolute(exe, ec).lexically_normal() != fs::absolute(recursos, ec).lexically_normal();
}

fs::path ruta_recurso(std::string_view ruta_relativa) { return directorio_recursos() / fs::path(ruta_relativa); }

std::string leer_texto_referencia(const fs::path& ruta) {
  std::ifstream entrada(ruta, std::ios::binary);
  if (!entrada) throw ErrorZema("No se pudo leer el archivo " + ruta.string() + ".");
  std::string contenido((std::istreambuf_iterator<char>(entrada)), std::istreambuf_iterator<char>());
  if (entrada.bad()) throw ErrorZema("No se pudo leer el archivo " + ruta.string() + ".");
  if (contenido.rfind("\xEF\xBB\xBF", 0) == 0) contenido.erase(0, 3);
  return contenido;
}

std::string descripcion_error_json(const std::exception& error) {
  std::string texto = error.what();
  // nlohmann prefixes its messages with "[json.exception.<kind>.<id>] ".
  if (texto.rfind("[json.exception.", 0) == 0) {
    const auto fin = texto.find("] ");
    if (fin != std::string::npos) texto.erase(0, fin + 2);
  }
  return texto;
}

nlohmann::ordered_json leer_json_referencia(const fs::path& ruta) {
  const std::string contenido = leer_texto_referencia(ruta);
  try {
    return nlohmann::ordered_json::parse(contenido);
  } catch (const nlohmann::json::exception& e) {
    throw ErrorZema("El archivo " + ruta.string() + " no es un JSON válido: " + descripcion_error_json(e));
  }
}

std::string texto_json(const nlohmann::ordered_json& valor) {
  if (valor.is_string()) return valor.get<std::string>();
  if (valor.is_null()) return {};
  return valor.dump();
}

std::vector<ReglaCatalogo> leer_reglas_catalogo(const nlohmann::ordered_json& documento,
                                                std::string_view nombre_catalogo) {
  if (!documento.is_object())
    throw ErrorZema(fmt::format("ValidadorZEMA/{} debe contener un objeto JSON.", nombre_catalogo));
  std::vector<ReglaCatalogo> reglas;
  auto lista = documento.find("reglas");
  if (lista == documento.end() || lista->is_null()) return reglas;
  if (!lista->is_array())
    throw ErrorZema(fmt::format("La clave reglas de ValidadorZEMA/{} debe ser una lista.", nombre_catalogo));
  size_t posicion = 0;
  for (const auto& entrada : *lista) {
    ++posicion;
    if (!entrada.is_object())
      throw ErrorZema(fmt::format("La regla {} de ValidadorZEMA/{} no es un objeto JSON.", posicion, nombre_catalogo));
    auto campo = [&](const char* clave) {
      auto it = entrada.find(clave);
      if (it == entrada.end())
        throw ErrorZema(
            fmt::format("La regla {} de ValidadorZEMA/{} no tiene el campo {}.", posicion, nombre_catalogo, clave));
      return texto_json(*it);
    };
    std::string codigo = campo("codigo");
    std::string archivo = campo("archivo");
    reglas.push_back(ReglaCatalogo{std::move(codigo), std::move(archivo), campo("descripcion")});
  }
  return reglas;
}

}  // namespace zema
