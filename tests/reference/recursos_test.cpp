#include <nlohmann/json.hpp>

#include "reference/recursos.h"

#include <gtest/gtest.h>

#include "comun/entorno_prueba.h"
#include "nucleo/error.h"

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

  escribir(ruta, "\xEF\xBB\xBF{\"a\": ");
  EXPECT_EQ(prueba::mensaje_error([&] { leer_json_referencia(ruta); }),
            "El archivo " + ruta.string() +
                " no es un JSON válido (línea 1, columna 7): el archivo termina antes de completar el documento.");
  EXPECT_THROW(leer_json_referencia(entorno.raiz / "no_existe.json"), ErrorZema);
  EXPECT_EQ(ruta_recurso("assets/logo.png"), entorno.recursos / "assets" / "logo.png");
}

TEST(ParsearJsonReferencia, SpanishFaultWithLineAndColumnAndNoBytesOfTheFile) {
  static const struct {
    const char* nombre;
    std::string texto;
    const char* posicion;
    const char* descripcion;
  } casos[] = {
      {"vacío", " \n ", "línea 2, columna 2", "el documento está vacío"},
      {"cortado", "{\"a\": [1,\n  2", "línea 2, columna 4", "el archivo termina antes de completar el documento"},
      {"palabra desconocida", "{\"ñandú\": tru}", "línea 1, columna 14",
       "valor no reconocido (se esperaba un texto entre comillas, un número, true, false, null, una lista o un "
       "objeto)"},
      {"salto dentro de un texto", "{\"a\": \"x\ny\"}", "línea 1, columna 9",
       "un texto contiene un carácter de control sin escapar"},
      {"texto sin cerrar", "[\"abc", "línea 1, columna 6", "falta la comilla que cierra un texto"},
      {"sin dos puntos", "{\"a\" 1}", "línea 1, columna 6", "falta ':' entre una clave y su valor"},
      {"sin coma en objeto", "{\"a\": 1 \"b\": 2}", "línea 1, columna 11",
       "falta una coma o la llave '}' que cierra un objeto"},
      {"sin coma en lista", "[1 2]", "línea 1, columna 4", "falta una coma o el corchete ']' que cierra una lista"},
      {"clave sin comillas", "{a: 1}", "línea 1, columna 2", "se esperaba el nombre de una clave entre comillas"},
      {"contenido sobrante", "{} x", "línea 1, columna 4", "hay contenido después del final del documento"},
      {"número enorme", "[1e999]", "línea 1, columna 6", "número demasiado grande"},
      {"número mal escrito", "[-x]", "línea 1, columna 3", "número mal escrito"},
      {"bytes que no son texto", "\x01\xFF\xFE\x1B[31m", "línea 1, columna 1",
       "valor no reconocido (se esperaba un texto entre comillas, un número, true, false, null, una lista o un "
       "objeto)"},
      {"UTF-8 roto en un texto", "[\"a\xFF\"]", "línea 1, columna 4", "el texto contiene bytes que no son UTF-8 válido"},
      {"anidamiento excesivo", std::string(40, '[') + "{\"a\": " + std::string(40, '['), "línea 1, columna 70",
       "anida más de 64 niveles de listas u objetos"},
  };
  for (const auto& caso : casos) {
    const std::string mensaje = prueba::mensaje_error([&] { parsear_json_referencia(caso.texto, "Prueba"); });
    EXPECT_EQ(mensaje, std::string("Prueba (") + caso.posicion + "): " + caso.descripcion + ".") << caso.nombre;
  }
  // Sixty-four levels are allowed, brackets inside texts do not count.
  EXPECT_NO_THROW(parsear_json_referencia(std::string(64, '[') + std::string(64, ']'), "Prueba"));
  EXPECT_NO_THROW(parsear_json_referencia("[\"" + std::string(100, '[') + "\\\"\"]", "Prueba"));
}

TEST(LeerTextoReferencia, RefusesFilesLargerThanTheLimit) {
  prueba::EntornoTemporal entorno;
  const fs::path ruta = entorno.recursos / "ValidadorZEMA" / "grande.json";
  escribir(ruta, std::string(TAMANO_MAXIMO_REFERENCIA + 1, ' '));
  EXPECT_EQ(prueba::mensaje_error([&] { leer_texto_referencia(ruta); }),
            "El archivo " + ruta.string() + " mide 17 MB; un archivo de referencia admite como máximo 16 MB.");
}

}  // namespace
}  // namespace zema
