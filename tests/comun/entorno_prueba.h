#pragma once
// Temporary executable and resource directories for tests, pointed to through the
// environment variables the program reads, and restored afterwards.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/error.h"
#include "reference/recursos.h"

namespace zema::prueba {

// Sets an environment variable for the lifetime of the object, then restores it.
class VariableEntorno {
public:
  VariableEntorno(const char* nombre, const std::string& valor) : nombre_(nombre) {
    if (const char* v = std::getenv(nombre)) anterior_ = v;
    ::setenv(nombre, valor.c_str(), 1);
  }
  ~VariableEntorno() {
    if (anterior_) ::setenv(nombre_, anterior_->c_str(), 1);
    else ::unsetenv(nombre_);
  }
  VariableEntorno(const VariableEntorno&) = delete;
  VariableEntorno& operator=(const VariableEntorno&) = delete;

private:
  const char* nombre_;
  std::optional<std::string> anterior_;
};

// A fresh directory tree `raiz` with `ejecutable/` and `recursos/`, both set as the
// program's directories, and a home and configuration folder of its own (the
// user's folder for this program is `usuario`, not created), so no test reaches
// the real user's settings; everything is removed at the end.
class EntornoTemporal {
public:
  EntornoTemporal()
      : raiz(_crear_raiz()),
        ejecutable(raiz / "ejecutable"),
        recursos(raiz / "recursos"),
        usuario(raiz / "configuracion" / NOMBRE_CARPETA_USUARIO),
        var_ejecutable_(VARIABLE_DIR_EJECUTABLE, ejecutable.string()),
        var_recursos_(VARIABLE_DIR_RECURSOS, recursos.string()),
        var_configuracion_("XDG_CONFIG_HOME", (raiz / "configuracion").string()),
        var_casa_("HOME", (raiz / "casa").string()) {
    std::filesystem::create_directories(ejecutable);
    std::filesystem::create_directories(recursos / "ValidadorZEMA");
  }
  ~EntornoTemporal() {
    std::error_code ec;
    std::filesystem::permissions(raiz, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    for (const auto& e : std::filesystem::recursive_directory_iterator(raiz, ec))
      std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(raiz, ec);
  }
  EntornoTemporal(const EntornoTemporal&) = delete;
  EntornoTemporal& operator=(const EntornoTemporal&) = delete;

  const std::filesystem::path raiz;
  const std::filesystem::path ejecutable;
  const std::filesystem::path recursos;
  const std::filesystem::path usuario;

private:
  static std::filesystem::path _crear_raiz() {
    std::string plantilla = (std::filesystem::temp_directory_path() / "zema_prueba_XXXXXX").string();
    return std::filesystem::path(::mkdtemp(plantilla.data()));
  }
  VariableEntorno var_ejecutable_;
  VariableEntorno var_recursos_;
  VariableEntorno var_configuracion_;
  VariableEntorno var_casa_;
};

inline void escribir(const std::filesystem::path& ruta, std::string_view contenido) {
  std::filesystem::create_directories(ruta.parent_path());
  std::ofstream salida(ruta, std::ios::binary | std::ios::trunc);
  salida.write(contenido.data(), static_cast<std::streamsize>(contenido.size()));
}

inline std::string leer(const std::filesystem::path& ruta) {
  std::ifstream entrada(ruta, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(entrada)), std::istreambuf_iterator<char>());
}

// The message of the ErrorZema that `accion` throws, or "(sin error)".
inline std::string mensaje_error(const std::function<void()>& accion) {
  try {
    accion();
  } catch (const ErrorZema& e) {
    return e.what();
  }
  return "(sin error)";
}

// A temporary installation whose executable and resource directories both hold
// ValidadorZEMA/, with helpers to write reference files into either.
class EntornoReferenciaPrueba {
public:
  EntornoReferenciaPrueba() { std::filesystem::create_directories(entorno_.ejecutable / "ValidadorZEMA"); }

  // The resource directory.
  std::filesystem::path recursos() const { return entorno_.recursos; }
  // The executable's directory.
  std::filesystem::path ejecutable() const { return entorno_.ejecutable; }
  // Writes ValidadorZEMA/{nombre} in the resource directory.
  void escribir_recurso(const std::string& nombre, const std::string& contenido) const {
    escribir(recursos() / "ValidadorZEMA" / nombre, contenido);
  }
  // Writes ValidadorZEMA/{nombre} in the executable's directory.
  void escribir_ejecutable(const std::string& nombre, const std::string& contenido) const {
    escribir(ejecutable() / "ValidadorZEMA" / nombre, contenido);
  }
  // Removes ValidadorZEMA/{nombre} from the resource directory.
  void borrar_recurso(const std::string& nombre) const {
    std::filesystem::remove(recursos() / "ValidadorZEMA" / nombre);
  }

private:
  EntornoTemporal entorno_;
};

}  // namespace zema::prueba
