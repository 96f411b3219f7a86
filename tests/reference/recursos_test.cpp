#include <nlohmann/json.hpp>

#include "reference/recursos.h"

#include <gtest/gtest.h>

#include "comun/entorno_prueba.h"
#include "intake/error.h"

namespace zema {
namespace {

namespace fs = std::filesystem;
using prueba::escribir;

TEST(DirectorioRecursos, BesideTheExecutableOrInTheInstalledDataFolder) {
  static const struct {
    const char* nombre;
    const char* datos;  // folder holding ValidadorZEMA/, relative to the executable's; nullptr for none
  } casos[] = {
      {"junto al ejecutable", "."},
      {"instalado bajo otro prefijo", ZEMA_DATADIR_RELATIVO},
      {"sin datos", nullptr},
  };
  for (const auto& caso : casos) {
    prueba::EntornoTemporal entorno;
    ::unsetenv(VARIABLE_DIR_RECURSOS);
    const fs::path ejecutable = entorno.raiz / "bin";
    fs::create_directories(ejecutable);
    prueba::VariableEntorno dir_ejecutable(VARIABLE_DIR_EJECUTABLE, ejecutable.string());
    const fs::path datos = caso.datos ? (ejecutable / caso.datos).lexically_normal() : fs::path(ZEMA_DATADIR);
    if (caso.datos) fs::create_directories(datos / "ValidadorZEMA");
    const fs::path recursos = directorio_recursos();
    EXPECT_TRUE(caso.datos ? fs::equivalent(recursos, datos) : recursos == datos) << caso.nombre << ": " << recursos;
    EXPECT_EQ(es_ejecutable_instalado(), std::string(caso.nombre) != "junto al ejecutable") << caso.nombre;
  }
}

TEST(LeerJsonReferencia, AcceptsByteOrderMarkAndNamesTheFileOnErrors) {
  prueba::EntornoTemporal entorno;
  const fs::path ruta = entorno.recursos / "ValidadorZEMA" / "reglas.json";
  escribir(ruta, "\xEF\xBB\xBF{\"a\": [1, 2]}");
  EXPECT_EQ(leer_json_referencia(ruta)["a"][1], 2);

  escribir(ruta, "{\"a\": ");
  try {
    leer_json_referencia(ruta);
    ADD_FAILURE() << "sin error";
  } catch (const ErrorZema& e) {
    const std::string mensaje = e.what();
    EXPECT_EQ(mensaje.rfind("El archivo " + ruta.string() + " no es un JSON válido: ", 0), 0u) << mensaje;
    EXPECT_EQ(mensaje.find("[json.exception"), std::string::npos) << mensaje;
  }
  EXPECT_THROW(leer_json_referencia(entorno.raiz / "no_existe.json"), ErrorZema);
  EXPECT_EQ(ruta_recurso("assets/logo.png"), entorno.recursos / "assets" / "logo.png");
}

}  // namespace
}  // namespace zema
