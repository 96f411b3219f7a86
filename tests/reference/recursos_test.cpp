/*
 * Tests how reference data is located and read. The library must pick the directory that holds the
 * shipped data (an installed share/ layout, a portable bin/ folder, or the configured default) and
 * the folders searched for per-user files. It must also decide which copy of each reference file
 * wins, and how reference JSON and text are read and their errors reported in Spanish. Disposicion
 * builds a temporary tree, clears the resource-directory variable and points the
 * executable-directory variable at bin/. Each case then writes files into that tree and compares
 * the paths the library returns.
 */
#include <nlohmann/json.hpp>

#include "reference/recursos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "accounting/catalogo_cuentas.h"
#include "comun/entorno_prueba.h"
#include "coverage/cobertura.h"
#include "coverage/reglas_isc.h"
#include "reference/catalogos.h"
#include "reference/estructura.h"
#include "reference/lectura_referencia.h"
#include "nucleo/error.h"
#include "plataforma/proceso.h"

#include <unistd.h>

namespace zema {
namespace {

namespace fs = std::filesystem;
using prueba::escribir;

// An installed layout (bin/ beside share/validador-zema/) or a portable folder,
// inside a temporary tree, with the user's folder in it too.
struct Disposicion {
  // Members are initialised in declaration order, so entorno must stay first: ejecutable and
  // instalados are built from its root.
  prueba::EntornoTemporal entorno;
  fs::path ejecutable = entorno.raiz / "bin";
  // lexically_normal collapses any .. in the relative data path, so the result can be compared
  // element by element with the path the library computes.
  fs::path instalados = (ejecutable / ZEMA_DATADIR_RELATIVO).lexically_normal();

  // Unsetting the resource variable keeps an outer override from deciding directorio_recursos.
  // Only bin/ is created, so each case chooses whether installed data exists.
  Disposicion() {
    ::unsetenv(VARIABLE_DIR_RECURSOS);
    ::setenv(VARIABLE_DIR_EJECUTABLE, ejecutable.string().c_str(), 1);
    fs::create_directories(ejecutable);
  }
};

// The portable tree needs no share/, and copies of replaceable files beside the executable never
// outrank an installed share/. With neither layout the configured ZEMA_DATADIR is expected, even
// when some copies sit in bin/.
TEST(DirectorioRecursos, TheInstalledDataOrTheShippedDataBesideTheExecutable) {
  static const struct {
    const char* nombre;
    std::vector<const char*> junto_al_ejecutable;  // files in bin/ValidadorZEMA/
    bool instalados;                               // share/validador-zema/ValidadorZEMA/ exists
    const char* esperado;                          // "bin", "share" or "configurado"
  } casos[] = {
      {"portátil", {"estructura.json", "catalogos.json", "reglas_icc.json"}, false, "bin"},
      {"instalado", {}, true, "share"},
      {"instalado con una copia junto al ejecutable", {"cuentas_muc.json"}, true, "share"},
      {"instalado con las tres copias junto al ejecutable",
       {"cuentas_muc.json", "reglas_icc.json", "reglas_isc.json"}, true, "share"},
      {"solo copias junto al ejecutable", {"cuentas_muc.json", "reglas_icc.json"}, false, "configurado"},
      {"sin datos", {}, false, "configurado"},
  };
  for (const auto& caso : casos) {
    // A fresh layout per case, so files written for one case cannot decide the next.
    Disposicion d;
    for (const char* nombre : caso.junto_al_ejecutable) escribir(d.ejecutable / "ValidadorZEMA" / nombre, "{}");
    if (caso.instalados) fs::create_directories(d.instalados / "ValidadorZEMA");
    const fs::path esperado = std::string(caso.esperado) == "bin"     ? d.ejecutable
                              : std::string(caso.esperado) == "share" ? d.instalados
                                                                      : fs::path(ZEMA_DATADIR);
    // The case name is streamed so a failure says which layout broke.
    EXPECT_EQ(directorio_recursos(), esperado) << caso.nombre;
  }
}

TEST(DirectoriosPersonales, ExecutableFolderWhenWritableElseTheUserFolderFirst) {
  prueba::EntornoTemporal entorno;
  // $XDG_CONFIG_HOME when absolute, else ~/.config.
  EXPECT_EQ(directorio_usuario(), entorno.usuario);
  {
    // A relative value is ignored, and the folder falls back to $HOME/.config/validador-zema, here
    // the temporary root's casa folder.
    prueba::VariableEntorno relativa("XDG_CONFIG_HOME", "configuracion");
    EXPECT_EQ(directorio_usuario(), entorno.raiz / "casa" / ".config" / "validador-zema");
  }
  {
    // An empty value is treated like a relative one.
    prueba::VariableEntorno vacia("XDG_CONFIG_HOME", "");
    EXPECT_EQ(directorio_usuario(), entorno.raiz / "casa" / ".config" / "validador-zema");
    // Without an absolute $HOME, the account's home folder.
    prueba::VariableEntorno relativa("HOME", "casa");
    // The account's folder is checked to be absolute first, so the expected path below is one the
    // library could really return.
    ASSERT_TRUE(carpeta_de_la_cuenta().is_absolute());
    EXPECT_EQ(directorio_usuario(), carpeta_de_la_cuenta() / ".config" / "validador-zema");
  }

  static const struct {
    const char* nombre;
    const char* ejecutable;  // relative to the temporary root, or absolute
    bool carpeta;            // the executable's folder exists as a folder
    bool solo_lectura;       // its permissions forbid writing (root ignores them)
    bool escribible;
  } casos[] = {
      {"carpeta propia", "ejecutable", true, false, true},
      {"carpeta de solo lectura", "ejecutable", true, true, false},
      {"la carpeta no existe", "no_existe", false, false, false},
      {"la carpeta es un archivo", "archivo", false, false, false},
      {"carpeta del sistema", "/usr/bin", true, false, false},
  };
  for (const auto& caso : casos) {
    // Root bypasses permission bits, so the read-only case would not give false and is skipped.
    if (caso.solo_lectura && ::geteuid() == 0) continue;
    prueba::EntornoTemporal e;
    const fs::path ejecutable = fs::path(caso.ejecutable).is_absolute() ? fs::path(caso.ejecutable)
                                                                        : e.raiz / caso.ejecutable;
    prueba::VariableEntorno dir(VARIABLE_DIR_EJECUTABLE, ejecutable.string());
    if (std::string(caso.ejecutable) == "archivo") escribir(ejecutable, "");
    if (caso.solo_lectura) fs::permissions(e.ejecutable, fs::perms::owner_read | fs::perms::owner_exec);
    // Writability is judged on the folder itself: a missing folder, a plain file or a system
    // folder all give false.
    EXPECT_EQ(directorio_ejecutable_escribible(), caso.escribible) << caso.nombre;
    const std::vector<fs::path> esperados =
        caso.escribible ? std::vector<fs::path>{ejecutable} : std::vector<fs::path>{e.usuario, ejecutable};
    EXPECT_EQ(directorios_personales(), esperados) << caso.nombre;
    // Whatever the executable's folder, the last candidate for a personal file is the temporary
    // environment's resource directory.
    EXPECT_EQ(rutas_personales("config.json").back(), e.recursos / "config.json") << caso.nombre;
  }
}

// Expected orders: portable gives bin only because bin is also the resource directory; a writable
// installation gives bin then share; a system one gives user, /usr/bin, share.
TEST(RutasPersonales, EachFileInItsOwnOrderInEveryLayout) {
  // bin/ (the executable's folder), share/ (the resource directory), usuario/ (the user's folder).
  static const struct {
    const char* nombre;
    const char* ejecutable;  // "bin", "/usr/bin" (a folder of the system) or "portátil"
    std::vector<const char*> esperadas;
  } casos[] = {
      {"portátil", "portátil", {"bin"}},
      {"instalado con bin escribible", "bin", {"bin", "share"}},
      {"instalado en el sistema", "/usr/bin", {"usuario", "/usr/bin", "share"}},
  };
  for (const auto& caso : casos) {
    Disposicion d;
    const std::string tipo = caso.ejecutable;
    fs::path ejecutable = d.ejecutable;
    fs::path recursos = d.instalados;
    if (tipo == "portátil") {
      recursos = d.ejecutable;
      // estructura.json alone in bin/ValidadorZEMA makes the folder portable.
      escribir(d.ejecutable / "ValidadorZEMA" / "estructura.json", "{}");
    } else {
      fs::create_directories(d.instalados / "ValidadorZEMA");
      if (tipo == "/usr/bin") ejecutable = "/usr/bin";
    }
    prueba::VariableEntorno dir(VARIABLE_DIR_EJECUTABLE, ejecutable.string());
    // /usr/bin/../share is not the temporary tree's: the data is pointed to.
    std::optional<prueba::VariableEntorno> datos;
    if (tipo == "/usr/bin") datos.emplace(VARIABLE_DIR_RECURSOS, recursos.string());
    // The layout must resolve as intended before the order of personal paths means anything.
    ASSERT_EQ(directorio_recursos(), recursos) << caso.nombre;
    // The same order must hold for a top-level file and for files under ValidadorZEMA.
    for (const char* archivo : {"config.json", "ValidadorZEMA/reglas_icc.json", "ValidadorZEMA/cuentas_muc.json"}) {
      std::vector<fs::path> esperadas;
      for (const std::string carpeta : caso.esperadas)
        esperadas.push_back((carpeta == "bin"       ? ejecutable
                             : carpeta == "share"   ? recursos
                             : carpeta == "usuario" ? d.entorno.usuario
                                                    : fs::path(carpeta)) /
                            archivo);
      EXPECT_EQ(rutas_personales(archivo), esperadas) << caso.nombre << ": " << archivo;
    }
  }
}

TEST(CopiasQueReemplazan, EachCopyReplacesOnlyItsShippedFileInEveryLayout) {
  static const struct {
    const char* nombre;
    bool escribible;                 // the executable's folder exists and can be written
    const char* carpeta_copias;      // "bin" or "usuario"
    std::vector<const char*> copias;  // files written there
    bool portatil = false;           // the shipped data sits in bin/ too, without share/
  } casos[] = {
      {"portátil, una copia en la carpeta del programa", true, "bin", {"cuentas_muc.json"}, true},
      {"portátil, dos copias en la carpeta del programa", true, "bin", {"cuentas_muc.json", "reglas_isc.json"}, true},
      {"instalado, una copia junto al ejecutable", true, "bin", {"cuentas_muc.json"}},
      {"instalado, las tres copias junto al ejecutable", true, "bin",
       {"cuentas_muc.json", "reglas_icc.json", "reglas_isc.json"}},
      {"instalado en el sistema, una copia del usuario", false, "usuario", {"cuentas_muc.json"}},
      {"instalado en el sistema, dos copias del usuario", false, "usuario", {"reglas_isc.json", "reglas_icc.json"}},
  };
  // The shipped reference files come from the source tree and are copied whole into each layout.
  const fs::path entregados = fs::path(ZEMA_DIR_FUENTES) / "ValidadorZEMA";
  for (const auto& caso : casos) {
    Disposicion d;
    // In the portable folder the copies take the place of the shipped files beside them.
    const fs::path instalados = caso.portatil ? d.ejecutable : d.instalados;
    fs::create_directories(instalados);
    fs::copy(entregados, instalados / "ValidadorZEMA", fs::copy_options::recursive);
    // Removing bin/ makes the executable's folder non-writable, which sends the copies to the
    // user's folder.
    if (!caso.escribible) fs::remove(d.ejecutable);
    const fs::path copias = std::string(caso.carpeta_copias) == "bin" ? d.ejecutable : d.entorno.usuario;
    fs::create_directories(copias / "ValidadorZEMA");
    for (const std::string nombre : caso.copias) {
      const fs::path copia = copias / "ValidadorZEMA" / nombre;
      // copy_file fails when the target exists, and in the portable layout the shipped file
      // already sits there, so it is removed first.
      fs::remove(copia);
      // A chart of accounts of its own shows which copy was read.
      if (nombre == "cuentas_muc.json")
        escribir(copia, R"({"cuentas": [{"cuenta": "14050101"}], "cuentas_isc": []})");
      else fs::copy_file(entregados / nombre, copia);
    }
    ASSERT_EQ(directorio_recursos(), instalados) << caso.nombre;
    // Both caches are cleared so the chart and ISC rules loaded for an earlier case are not
    // reused.
    reiniciar_cache_cuentas_para_pruebas();
    reiniciar_cache_reglas_isc_para_pruebas();

    for (const std::string nombre : {"cuentas_muc.json", "reglas_icc.json", "reglas_isc.json"}) {
      const bool copiada = std::find(caso.copias.begin(), caso.copias.end(), nombre) != caso.copias.end();
      EXPECT_EQ(ubicar_referencia(nombre), (copiada ? copias : instalados) / "ValidadorZEMA" / nombre)
          << caso.nombre << ": " << nombre;
    }
    // When cuentas_muc.json is copied the cases list it first, so front() tells whether the chart
    // of its own was read.
    const bool cuentas_propias = caso.copias.front() == std::string("cuentas_muc.json");
    // 11010101 is expected only in the shipped chart; the copy holds just 14050101, so each lookup
    // shows which file was loaded.
    EXPECT_EQ(cuenta_existe_muc("11010101"), !cuentas_propias) << caso.nombre;
    EXPECT_TRUE(cuenta_existe_muc(cuentas_propias ? "14050101" : "11010102")) << caso.nombre;
    // Copied or shipped, the ICC rules file must load the full count.
    EXPECT_EQ(cargar_reglas_icc().size(), CANTIDAD_REGLAS_ICC) << caso.nombre;
    EXPECT_FALSE(cargar_reglas_isc().empty()) << caso.nombre;
    // The files no user overrides always come from the installation.
    EXPECT_EQ(ruta_estructura(), instalados / "ValidadorZEMA" / "estructura.json") << caso.nombre;
    EXPECT_EQ(ruta_catalogos(), instalados / "ValidadorZEMA" / "catalogos.json") << caso.nombre;
    // The catalogue must load whichever layout the case builds.
    EXPECT_FALSE(cargar_catalogos_locales().empty()) << caso.nombre;
  }
  // Cleared again so later tests do not see the last case's temporary chart.
  reiniciar_cache_cuentas_para_pruebas();
  reiniciar_cache_reglas_isc_para_pruebas();
}

TEST(LeerJsonReferencia, AcceptsByteOrderMarkAndNamesTheFileOnErrors) {
  prueba::EntornoTemporal entorno;
  const fs::path ruta = entorno.recursos / "ValidadorZEMA" / "reglas.json";
  escribir(ruta, "\xEF\xBB\xBF{\"a\": [1, 2]}");
  // The byte order mark is skipped before parsing, so the object reads normally.
  EXPECT_EQ(leer_json_referencia(ruta)["a"][1], 2);

  escribir(ruta, "\xEF\xBB\xBF{\"a\": ");
  // Six characters follow the mark and the fault sits at column 7, so the mark's three bytes are
  // not counted as columns.
  EXPECT_EQ(prueba::mensaje_error([&] { leer_json_referencia(ruta); }),
            "El archivo " + ruta.string() +
                " no es un JSON válido (línea 1, columna 7): el archivo termina antes de completar el documento.");
  // A file that does not exist raises the library's own error type rather than returning an empty
  // document.
  EXPECT_THROW(leer_json_referencia(entorno.raiz / "no_existe.json"), ErrorZema);
  // ruta_recurso joins a relative name to the resource directory.
  EXPECT_EQ(ruta_recurso("assets/logo.png"), entorno.recursos / "assets" / "logo.png");
}

// Worked positions: for "cortado" the second line holds three characters, so the end is column 4.
// For nesting, 40 brackets plus the brace make 41 levels; the 24th bracket of the second run is
// the 65th level, at column 46 + 24 = 70.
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
    // The message is built only from the given name, the position and a fixed description, so no
    // bytes of the text reach it.
    EXPECT_EQ(mensaje, std::string("Prueba (") + caso.posicion + "): " + caso.descripcion + ".") << caso.nombre;
  }
  // Sixty-four levels are allowed, brackets inside texts do not count.
  EXPECT_NO_THROW(parsear_json_referencia(std::string(64, '[') + std::string(64, ']'), "Prueba"));
  // A hundred brackets inside a text do not count as nesting, and the escaped quote does not end
  // the text early.
  EXPECT_NO_THROW(parsear_json_referencia("[\"" + std::string(100, '[') + "\\\"\"]", "Prueba"));
}

TEST(LeerTextoReferencia, RefusesFilesLargerThanTheLimit) {
  prueba::EntornoTemporal entorno;
  const fs::path ruta = entorno.recursos / "ValidadorZEMA" / "grande.json";
  // A file one byte over the limit must be refused.
  escribir(ruta, std::string(TAMANO_MAXIMO_REFERENCIA + 1, ' '));
  // One byte over the 16 MB limit is shown as 17 MB.
  EXPECT_EQ(prueba::mensaje_error([&] { leer_texto_referencia(ruta); }),
            "El archivo " + ruta.string() + " mide 17 MB; un archivo de referencia admite como máximo 16 MB.");
}

}  // namespace
}  // namespace zema
