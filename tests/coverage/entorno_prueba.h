#pragma once
// Test helper: a temporary installation with its own executable and resource
// directories (each holding ValidadorZEMA/), pointed at through the environment
// for the lifetime of the object.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace zema::prueba {

class EntornoReferenciaPrueba {
public:
  // Creates the two directories and points ZEMA_DIR_RECURSOS and ZEMA_DIR_EJECUTABLE at them.
  EntornoReferenciaPrueba() {
    std::string plantilla = (std::filesystem::temp_directory_path() / "zema_referencia_XXXXXX").string();
    if (!mkdtemp(plantilla.data())) throw std::runtime_error("no se pudo crear el directorio temporal");
    raiz_ = plantilla;
    std::filesystem::create_directories(recursos() / "ValidadorZEMA");
    std::filesystem::create_directories(ejecutable() / "ValidadorZEMA");
    recursos_anterior_ = _leer("ZEMA_DIR_RECURSOS");
    ejecutable_anterior_ = _leer("ZEMA_DIR_EJECUTABLE");
    setenv("ZEMA_DIR_RECURSOS", recursos().c_str(), 1);
    setenv("ZEMA_DIR_EJECUTABLE", ejecutable().c_str(), 1);
  }
  // Restores the environment and removes the directories.
  ~EntornoReferenciaPrueba() {
    _restaurar("ZEMA_DIR_RECURSOS", recursos_anterior_);
    _restaurar("ZEMA_DIR_EJECUTABLE", ejecutable_anterior_);
    std::error_code ec;
    std::filesystem::remove_all(raiz_, ec);
  }
  EntornoReferenciaPrueba(const EntornoReferenciaPrueba&) = delete;
  EntornoReferenciaPrueba& operator=(const EntornoReferenciaPrueba&) = delete;

  // The resource directory.
  std::filesystem::path recursos() const { return raiz_ / "recursos"; }
  // The executable's directory.
  std::filesystem::path ejecutable() const { return raiz_ / "ejecutable"; }

  // Writes ValidadorZEMA/{nombre} in the resource directory.
  void escribir_recurso(const std::string& nombre, const std::string& contenido) const {
    _escribir(recursos() / "ValidadorZEMA" / nombre, contenido);
  }
  // Writes ValidadorZEMA/{nombre} in the executable's directory.
  void escribir_ejecutable(const std::string& nombre, const std::string& contenido) const {
    _escribir(ejecutable() / "ValidadorZEMA" / nombre, contenido);
  }
  // Removes ValidadorZEMA/{nombre} from the resource directory.
  void borrar_recurso(const std::string& nombre) const {
    std::filesystem::remove(recursos() / "ValidadorZEMA" / nombre);
  }

private:
  static std::optional<std::string> _leer(const char* nombre) {
    const char* v = std::getenv(nombre);
    return v ? std::optional<std::string>(v) : std::nullopt;
  }
  static void _restaurar(const char* nombre, const std::optional<std::string>& valor) {
    if (valor)
      setenv(nombre, valor->c_str(), 1);
    else
      unsetenv(nombre);
  }
  static void _escribir(const std::filesystem::path& ruta, const std::string& contenido) {
    std::ofstream salida(ruta, std::ios::binary | std::ios::trunc);
    salida << contenido;
  }

  std::filesystem::path raiz_;
  std::optional<std::string> recursos_anterior_;
  std::optional<std::string> ejecutable_anterior_;
};

}  // namespace zema::prueba
