/*
 * Tests the provision-percentage configuration end to end. The loaders find config.json among a
 * user folder, the executable's folder and the installed resources. On first use they copy the
 * shipped document, then they validate percentages and the exclusion list, and a save rewrites
 * only validaciones_excluidas. Each test builds an EntornoTemporal whose raiz, usuario, ejecutable
 * and recursos folders are the ones the loaders are seen to search, so no real settings are
 * touched. Failures are compared as exact Spanish text through mensaje_de. Cases that change
 * permissions, resource limits or signals undo them before their checks run.
 */
#include <nlohmann/json.hpp>

#include "reference/configuracion.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

#include "nucleo/error.h"
#include "comun/entorno_prueba.h"

namespace zema {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using prueba::EntornoTemporal;
using prueba::escribir;
using prueba::leer;

// Serialised text of the built-in default document; files are compared against it byte for byte,
// so it must match texto_configuracion's layout exactly.
std::string predeterminado() { return texto_configuracion(CONFIGURACION_PROVISION_PREDETERMINADA); }

// The message of the ErrorZema thrown by `accion`, or "" when none is thrown.
std::string mensaje_de(const std::function<void()>& accion) {
  // Only ErrorZema is caught. Any other exception escapes and fails the test, so an empty result
  // means no ErrorZema was thrown, not that nothing was thrown.
  try {
    accion();
  } catch (const ErrorZema& e) {
    return e.what();
  }
  return "";
}

// Ties the config.json in the source tree to the serialisation of the built-in default, so editing
// one without the other fails here.
TEST(ConfiguracionPredeterminada, IsTheShippedDocumentByteForByte) {
  const std::string texto = predeterminado();
  // The exact size catches whitespace or number-format drift that the partial checks below could
  // miss.
  EXPECT_EQ(texto.size(), 798u);
  EXPECT_EQ(leer(fs::path(ZEMA_DIR_FUENTES) / "config.json"), texto);
  // rfind from position 0 can only match at the start, so this asserts a prefix: members in
  // declared order, two-space indent and percentages written with a decimal point, as in 1.0.
  EXPECT_EQ(texto.rfind("{\n  \"version\": 1,\n  \"unidad\": \"porcentaje\",\n  \"validaciones_excluidas\": [],\n"
                        "  \"porcentajes_provision\": {\n    \"1\": {\n      \"A\": 1.0,\n",
                        0),
            0u);
  // Group 2 is matched as one block to pin the order of classifications, including that A1 and D1
  // follow E.
  EXPECT_NE(texto.find("\"2\": {\n      \"A\": 2.0,\n      \"B\": 5.0,\n      \"C\": 20.0,\n      \"D\": 50.0,\n"
                       "      \"E\": 100.0,\n      \"A1\": 2.0,\n      \"D1\": 50.0,"),
            std::string::npos);
  // The document must end with a newline after the closing brace.
  EXPECT_EQ(texto.substr(texto.size() - 12), "    }\n  }\n}\n");
}

// With no copy beside the executable, the loader copies the installed file there unchanged and
// reads it. File values are percentages and come back as fractions, so 3.0 becomes 0.03.
TEST(CargarConfiguracion, FirstStartCopiesTheShippedFileBesideTheExecutable) {
  EntornoTemporal entorno;
  ordered_json propio = CONFIGURACION_PROVISION_PREDETERMINADA;
  propio["porcentajes_provision"]["1"]["A"] = 3.0;
  // An extra member proves the copy is verbatim rather than rebuilt from parsed values, since the
  // comparison below would otherwise miss it.
  propio["notas"] = "Configuración de la sucursal";
  escribir(entorno.recursos / "config.json", texto_configuracion(propio));

  const auto cargada = cargar_configuracion_provision();
  EXPECT_EQ(cargada.ruta, entorno.ejecutable / "config.json");
  EXPECT_EQ(leer(entorno.ejecutable / "config.json"), texto_configuracion(propio));
  // Inner keys number the classifications from 1 in document order. Group 2's fifth, E at 100.0,
  // therefore loads as 1.0.
  EXPECT_DOUBLE_EQ(cargada.porcentajes.at(1).at(1), 0.03);
  EXPECT_DOUBLE_EQ(cargada.porcentajes.at(2).at(5), 1.0);
  EXPECT_DOUBLE_EQ(cargada.porcentajes.at(4).at(9), 0.5);
  // Exactly four groups of nine classifications are loaded, whatever other members the file holds.
  ASSERT_EQ(cargada.porcentajes.size(), 4u);
  for (const auto& [grupo, fracciones] : cargada.porcentajes) EXPECT_EQ(fracciones.size(), 9u) << grupo;

  // Once created, the copy beside the executable is the one read.
  escribir(entorno.recursos / "config.json", "no es json");
  // Loading must not throw even though the installed file is now not JSON; a successful load
  // proves it is no longer read.
  EXPECT_EQ(cargar_configuracion_provision().ruta, entorno.ejecutable / "config.json");
}

// When the executable's folder cannot take config.json, the copy is made in the user folder
// instead. Saves then go there and the installed file stays as shipped; the three cases cover a
// read-only folder, a file at the folder's path and no folder at all.
TEST(CargarConfiguracion, UnwritableExecutableDirectoryKeepsSettingsInTheUserFolder) {
  static const struct {
    const char* nombre;
    const char* ejecutable;  // what stands at the executable's folder
  } casos[] = {{"carpeta de solo lectura", "solo lectura"},  // root ignores permissions
               {"la carpeta es un archivo", "archivo"},
               {"la carpeta no existe", "nada"}};
  ordered_json instalado = CONFIGURACION_PROVISION_PREDETERMINADA;
  instalado["porcentajes_provision"]["1"]["A"] = 3.0;
  for (const auto& caso : casos) {
    const std::string tipo = caso.ejecutable;
    // Root ignores permission bits, so the read-only case would not reach the fallback and is
    // skipped.
    if (tipo == "solo lectura" && ::geteuid() == 0) continue;
    EntornoTemporal entorno;
    escribir(entorno.recursos / "config.json", texto_configuracion(instalado));
    // Owner read and execute without write keeps the folder searchable but blocks creating the
    // copy inside it.
    if (tipo == "solo lectura") fs::permissions(entorno.ejecutable, fs::perms::owner_read | fs::perms::owner_exec);
    // The other two cases remove the folder; the "archivo" case then puts an empty regular file at
    // its path.
    if (tipo != "solo lectura") fs::remove(entorno.ejecutable);
    if (tipo == "archivo") escribir(entorno.ejecutable, "");

    // First use: the user's copy is made from the installed one.
    const auto cargada = cargar_configuracion_provision();
    EXPECT_EQ(cargada.ruta, entorno.usuario / "config.json") << caso.nombre;
    EXPECT_EQ(leer(cargada.ruta), texto_configuracion(instalado)) << caso.nombre;
    EXPECT_DOUBLE_EQ(cargada.porcentajes.at(1).at(1), 0.03) << caso.nombre;
    // The fallback must leave nothing at the executable's location.
    EXPECT_FALSE(fs::exists(entorno.ejecutable / "config.json")) << caso.nombre;

    // The settings dialog saves there, and the installed copy stays as shipped.
    EXPECT_EQ(guardar_validaciones_excluidas({"01.001"}), entorno.usuario / "config.json") << caso.nombre;
    // Reloading finds the saved list, so saving and loading agree on which copy is current.
    EXPECT_EQ(cargar_validaciones_excluidas().codigos, std::set<std::string>{"01.001"}) << caso.nombre;
    EXPECT_EQ(leer(entorno.recursos / "config.json"), texto_configuracion(instalado)) << caso.nombre;

    // A user folder that cannot be made leaves the installed copy to read.
    fs::remove_all(entorno.raiz / "configuracion");
    escribir(entorno.raiz / "configuracion", "");
    EXPECT_EQ(cargar_configuracion_provision().ruta, entorno.recursos / "config.json") << caso.nombre;
  }
}

// When the resources variable names the executable's folder, one candidate path is left. With no
// file there, the built-in default is written to it.
TEST(CargarConfiguracion, SameDirectoryWithoutFileWritesTheDefault) {
  EntornoTemporal entorno;
  prueba::VariableEntorno mismo(VARIABLE_DIR_RECURSOS, entorno.ejecutable.string());
  ASSERT_EQ(rutas_configuracion_provision(), std::vector<fs::path>{entorno.ejecutable / "config.json"});

  const auto cargada = cargar_configuracion_provision();
  EXPECT_EQ(cargada.ruta, entorno.ejecutable / "config.json");
  EXPECT_EQ(leer(cargada.ruta), predeterminado());
  // Expected fractions are the shipped percentages divided by 100: A at 2.0 gives 0.02, E at 100.0
  // gives 1.0, the sixth (A1 at 2.0) gives 0.02 and the seventh (D1 at 50.0) gives 0.5.
  const std::map<int, double> grupo2 = {{1, 0.02}, {2, 0.05}, {3, 0.2}, {4, 0.5}, {5, 1.0},
                                        {6, 0.02}, {7, 0.5},  {8, 0.5}, {9, 0.5}};
  EXPECT_EQ(cargada.porcentajes.at(2), grupo2);
}

// With no candidate present and none creatable, the error names every path searched, in search
// order: user copy, executable's folder, installed file.
TEST(CargarConfiguracion, NothingFoundListsEveryLocation) {
  EntornoTemporal entorno;
  fs::remove(entorno.ejecutable);
  escribir(entorno.ejecutable, "");                   // cannot hold a new file
  escribir(entorno.raiz / "configuracion", "");       // nor can the user's folder be made
  EXPECT_EQ(mensaje_de([] { cargar_configuracion_provision(); }),
            "No se encontró config.json. Ubicaciones revisadas:\n" + (entorno.usuario / "config.json").string() +
                "\n" + (entorno.ejecutable / "config.json").string() + "\n" +
                (entorno.recursos / "config.json").string());

  // A path given explicitly is the only candidate and is never created.
  const fs::path dada = entorno.raiz / "otra" / "config.json";
  // With an explicit path the message lists that path alone.
  EXPECT_EQ(mensaje_de([&] { cargar_configuracion_provision(dada); }),
            "No se encontró config.json. Ubicaciones revisadas:\n" + dada.string());
  EXPECT_FALSE(fs::exists(dada));
}

// Each case breaks one part of the default document, and both loaders must report the same exact
// message for it.
TEST(CargarConfiguracion, ReportsTheFirstFaultWithItsMessage) {
  using Cambio = std::function<void(ordered_json&)>;
  static const struct {
    const char* nombre;
    Cambio cambio;
    const char* mensaje;
  } casos[] = {
      {"no es objeto", [](ordered_json& d) { d = ordered_json::array(); },
       "config.json debe contener un objeto JSON."},
      {"unidad distinta", [](ordered_json& d) { d["unidad"] = "Porcentaje"; },
       "config.json debe declarar \"unidad\": \"porcentaje\"."},
      {"sin unidad", [](ordered_json& d) { d.erase("unidad"); },
       "config.json debe declarar \"unidad\": \"porcentaje\"."},
      {"sin porcentajes", [](ordered_json& d) { d.erase("porcentajes_provision"); },
       "config.json debe contener el objeto \"porcentajes_provision\"."},
      {"porcentajes en lista", [](ordered_json& d) { d["porcentajes_provision"] = ordered_json::array(); },
       "config.json debe contener el objeto \"porcentajes_provision\"."},
      {"falta el grupo 3", [](ordered_json& d) { d["porcentajes_provision"].erase("3"); },
       "Falta la configuración del grupo 3 (Hipotecario para vivienda)."},
      {"grupo 1 no es objeto", [](ordered_json& d) { d["porcentajes_provision"]["1"] = 5; },
       "Falta la configuración del grupo 1 (Microcrédito)."},
      {"porcentaje en texto", [](ordered_json& d) { d["porcentajes_provision"]["2"]["B"] = "5"; },
       "El porcentaje de Personal / B debe ser numérico."},
      {"porcentaje booleano", [](ordered_json& d) { d["porcentajes_provision"]["4"]["A1"] = true; },
       "El porcentaje de Desarrollo empresarial / A1 debe ser numérico."},
      {"falta una clasificación", [](ordered_json& d) { d["porcentajes_provision"]["1"].erase("D3"); },
       "El porcentaje de Microcrédito / D3 debe ser numérico."},
      {"sobre 100", [](ordered_json& d) { d["porcentajes_provision"]["3"]["E"] = 100.5; },
       "El porcentaje de Hipotecario para vivienda / E debe estar entre 0 y 100."},
      {"negativo", [](ordered_json& d) { d["porcentajes_provision"]["1"]["A"] = -1; },
       "El porcentaje de Microcrédito / A debe estar entre 0 y 100."},
      {"el primer fallo gana",
       [](ordered_json& d) {
         // Group 2 is put out of range first, yet the expected message names group 1's non-numeric
         // value, so that fault is the one reported.
         d["porcentajes_provision"]["2"]["C"] = 200;
         d["porcentajes_provision"]["1"]["D"] = "x";
       },
       "El porcentaje de Microcrédito / D debe ser numérico."},
  };
  for (const auto& caso : casos) {
    EntornoTemporal entorno;
    ordered_json documento = CONFIGURACION_PROVISION_PREDETERMINADA;
    // Each case starts from a fresh copy of the default, so it carries only its own faults.
    caso.cambio(documento);
    const fs::path ruta = entorno.ejecutable / "config.json";
    escribir(ruta, texto_configuracion(documento));
    EXPECT_EQ(mensaje_de([&] { cargar_configuracion_provision(ruta); }), caso.mensaje) << caso.nombre;
    // Reading the exclusion list validates the whole document too, so a bad percentage also blocks
    // it.
    EXPECT_EQ(mensaje_de([&] { cargar_validaciones_excluidas(ruta); }), caso.mensaje) << caso.nombre;
  }
}

// Non-finite literals and a number too large for a double must parse and then fail the range
// check, not be reported as invalid JSON.
TEST(CargarConfiguracion, NonFiniteOrOverflowingPercentagesAreOutOfRange) {
  static const struct {
    const char* nombre;
    const char* valor;
  } casos[] = {{"NaN", "NaN"}, {"Infinity", "Infinity"}, {"-Infinity", "-Infinity"}, {"desborde", "1e400"}};
  for (const auto& caso : casos) {
    EntornoTemporal entorno;
    std::string texto = predeterminado();
    // The first "B": 5.0 is group 1's (Microcrédito). Its 8 characters are replaced so the rest of
    // the text is unchanged.
    texto.replace(texto.find("\"B\": 5.0"), 8, std::string("\"B\": ") + caso.valor);
    const fs::path ruta = entorno.ejecutable / "config.json";
    escribir(ruta, texto);
    EXPECT_EQ(mensaje_de([&] { cargar_configuracion_provision(ruta); }),
              "El porcentaje de Microcrédito / B debe estar entre 0 y 100.")
        << caso.nombre;
  }
}

// Parse errors give the path, a 1-based line and column, and a Spanish description of the fault.
TEST(CargarConfiguracion, InvalidJsonNamesFileLineAndColumnInSpanish) {
  EntornoTemporal entorno;
  const fs::path ruta = entorno.ejecutable / "config.json";
  const std::string prefijo = "El archivo de provisión no contiene JSON válido: " + ruta.string();
  static const struct {
    const char* nombre;
    std::string texto;
    const char* resto;
  } casos[] = {
      {"cortado", "{\"version\": 1,", " (línea 1, columna 15): el archivo termina antes de completar el documento."},
      // The non-finite numbers accepted for the range check keep the columns of the file.
      {"tras NaN e Infinity", "{\"a\": NaN, \"b\": -Infinity, \"c\": 1e999,\n \"d\" 1}",
       " (línea 2, columna 6): falta ':' entre una clave y su valor."},
      {"basura binaria", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16),
       " (línea 1, columna 1): valor no reconocido (se esperaba un texto entre comillas, un número, true, false, null, "
       "una lista o un objeto)."},
      {"cincuenta mil corchetes", std::string(50'000, '['),
       " (línea 1, columna 65): anida más de 64 niveles de listas u objetos."},
  };
  for (const auto& caso : casos) {
    escribir(ruta, caso.texto);
    // The truncated text is 14 characters long, so column 15 is one past its end. With 50,000
    // brackets, the 65th is the first beyond the 64-level limit, and the error is reported there.
    EXPECT_EQ(mensaje_de([&] { cargar_configuracion_provision(ruta); }), prefijo + caso.resto) << caso.nombre;
  }
}

// Zero is an accepted percentage. Unknown groups and classifications and a non-numeric version are
// ignored, and a leading UTF-8 byte order mark is skipped.
TEST(CargarConfiguracion, AcceptsZeroExtraMembersAndByteOrderMark) {
  EntornoTemporal entorno;
  ordered_json documento = CONFIGURACION_PROVISION_PREDETERMINADA;
  documento["porcentajes_provision"]["1"]["A"] = 0;
  documento["porcentajes_provision"]["5"] = "ignorado";
  documento["porcentajes_provision"]["2"]["Z"] = "ignorado";
  documento["version"] = "cualquiera";
  const fs::path ruta = entorno.ejecutable / "config.json";
  escribir(ruta, "\xEF\xBB\xBF" + texto_configuracion(documento));
  const auto cargada = cargar_configuracion_provision(ruta);
  EXPECT_EQ(cargada.porcentajes.at(1).at(1), 0.0);
  // Group 5 is not one of the four loaded groups, so its member is not read.
  EXPECT_EQ(cargada.porcentajes.count(5), 0u);
  EXPECT_EQ(cargada.ruta, ruta);
}

// Codes are trimmed and blank ones dropped, and a missing member means an empty set. Anything
// other than a list of strings is rejected, even when the list is otherwise valid.
TEST(CargarValidacionesExcluidas, ReadsTrimmedCodesOrFailsOnAWrongList) {
  static const struct {
    const char* nombre;
    const char* lista;  // JSON of the member, or nullptr when missing
    std::set<std::string> codigos;
    const char* mensaje;
  } casos[] = {
      {"falta", nullptr, {}, ""},
      {"recorta y descarta vacíos", R"([" 01.001.017 ", "CATALOGO_*", "", "   "])", {"01.001.017", "CATALOGO_*"}, ""},
      {"solo blancos", R"(["  ", "\t"])", {}, ""},
      {"con un número", R"(["01.001.001", 5])", {},
       "config.json debe declarar \"validaciones_excluidas\" como una lista de códigos."},
      {"texto suelto", R"("01.001.001")", {},
       "config.json debe declarar \"validaciones_excluidas\" como una lista de códigos."},
  };
  for (const auto& caso : casos) {
    EntornoTemporal entorno;
    ordered_json documento = CONFIGURACION_PROVISION_PREDETERMINADA;
    // A null lista means the member is removed from the document entirely.
    if (caso.lista) documento["validaciones_excluidas"] = ordered_json::parse(caso.lista);
    else documento.erase("validaciones_excluidas");
    escribir(entorno.ejecutable / "config.json", texto_configuracion(documento));
    // An empty expected message means the load must succeed.
    if (*caso.mensaje) {
      EXPECT_EQ(mensaje_de([] { cargar_validaciones_excluidas(); }), caso.mensaje) << caso.nombre;
      continue;
    }
    const auto excluidas = cargar_validaciones_excluidas();
    EXPECT_EQ(excluidas.codigos, caso.codigos) << caso.nombre;
    EXPECT_EQ(excluidas.ruta, entorno.ejecutable / "config.json") << caso.nombre;
  }
}

// Saving changes only validaciones_excluidas; other members, their order and their values survive.
// The new list is trimmed, stripped of blanks, deduplicated and sorted.
TEST(GuardarValidacionesExcluidas, ReplacesOnlyTheListKeepingOrderAndOtherMembers) {
  EntornoTemporal entorno;
  const fs::path ruta = entorno.ejecutable / "config.json";
  const std::string original =
      "{\"version\": 1, \"comentario\": \"Sucursal León\", \"unidad\": \"porcentaje\","
      " \"validaciones_excluidas\": [\"viejo\"], \"porcentajes_provision\": " +
      CONFIGURACION_PROVISION_PREDETERMINADA["porcentajes_provision"].dump() + ", \"ultimo\": [1, 2.5]}";
  escribir(ruta, original);

  // With no path given, the save goes to the copy the loader would use, which here is beside the
  // executable.
  EXPECT_EQ(guardar_validaciones_excluidas({"CATALOGO_*", "01.002.003", "  ", " 01.002.003 "}), ruta);
  ordered_json esperado = ordered_json::parse(original);
  // Trimming " 01.002.003 " makes it equal to "01.002.003" and "  " is dropped, so two codes
  // remain, with the digits sorting before "CATALOGO_*".
  esperado["validaciones_excluidas"] = {"01.002.003", "CATALOGO_*"};
  // The whole file is reserialised with texto_configuracion's layout, so the compact original
  // comes back indented.
  EXPECT_EQ(leer(ruta), texto_configuracion(esperado));
  // Non-ASCII text is written as is, not escaped.
  EXPECT_NE(leer(ruta).find("\"comentario\": \"Sucursal León\""), std::string::npos);
  // The write goes through a ".tmp" file beside the target, and it must not remain afterwards.
  EXPECT_FALSE(fs::exists(ruta.string() + ".tmp"));
  EXPECT_EQ(cargar_validaciones_excluidas().codigos, (std::set<std::string>{"01.002.003", "CATALOGO_*"}));

  // A document without the list gets it at the end.
  ordered_json sin_lista = CONFIGURACION_PROVISION_PREDETERMINADA;
  sin_lista.erase("validaciones_excluidas");
  escribir(ruta, texto_configuracion(sin_lista));
  guardar_validaciones_excluidas({"01.001.001"}, ruta);
  const ordered_json guardado = ordered_json::parse(leer(ruta));
  // Member order is kept, so a list added to a document without one lands last.
  EXPECT_EQ(std::prev(guardado.end()).key(), "validaciones_excluidas");
  EXPECT_EQ(guardado["validaciones_excluidas"], ordered_json({"01.001.001"}));
}

// Each case makes the save fail. The message must start as given, config.json must be
// byte-identical afterwards, and no temporary may be left.
TEST(GuardarValidacionesExcluidas, LeavesTheOldFileIntactWhenItCannotBeReplaced) {
  static const struct {
    const char* nombre;
    std::function<void(const fs::path& ruta)> preparar;
    std::function<void()> deshacer;
    bool requiere_permisos;
    const char* inicio_mensaje;
  } casos[] = {
      {"documento inválido", [](const fs::path& ruta) { escribir(ruta, "{\"unidad\": \"otra\"}"); }, [] {}, false,
       "config.json debe declarar \"unidad\""},
      {"valor que no se puede reescribir",
       [](const fs::path& ruta) {
         std::string texto = predeterminado();
         // The percentage loader accepts NaN, but here the save reports the file as invalid JSON
         // and writes nothing.
         texto.replace(texto.find("\"version\": 1"), 12, "\"version\": NaN");
         escribir(ruta, texto);
       },
       [] {}, false, "El archivo de provisión no contiene JSON válido: "},
      {"carpeta de solo lectura",
       [](const fs::path& ruta) { fs::permissions(ruta.parent_path(), fs::perms::owner_read | fs::perms::owner_exec); },
       [] {}, true, "No se pudo guardar la configuración en "},
      {"temporal ocupado por una carpeta",
       [](const fs::path& ruta) { fs::create_directories(ruta.string() + ".tmp/dentro"); }, [] {}, false,
       "No se pudo guardar la configuración en "},
      {"disco que admite pocos bytes",
       [](const fs::path&) {
         // Ignoring SIGXFSZ makes writing past the size limit fail as an error instead of ending
         // the process.
         std::signal(SIGXFSZ, SIG_IGN);
         rlimit limite{};
         ::getrlimit(RLIMIT_FSIZE, &limite);
         // Only the soft limit is lowered, to 100 bytes, less than the 798-byte default document.
         // The full file cannot be written, and the hard limit stays so the soft one can be raised
         // back.
         limite.rlim_cur = 100;
         ::setrlimit(RLIMIT_FSIZE, &limite);
       },
       [] {
         rlimit limite{};
         ::getrlimit(RLIMIT_FSIZE, &limite);
         // Raising the soft limit to the hard limit and restoring the default signal action keeps
         // later tests unaffected.
         limite.rlim_cur = limite.rlim_max;
         ::setrlimit(RLIMIT_FSIZE, &limite);
         std::signal(SIGXFSZ, SIG_DFL);
       },
       false, "No se pudo guardar la configuración en "},
  };
  for (const auto& caso : casos) {
    if (caso.requiere_permisos && ::geteuid() == 0) continue;  // root writes anyway
    EntornoTemporal entorno;
    const fs::path ruta = entorno.ejecutable / "config.json";
    escribir(ruta, predeterminado());
    caso.preparar(ruta);
    // Read after preparar, so the expected content includes the case's own changes.
    const std::string antes = leer(ruta);
    const std::string mensaje = mensaje_de([&] { guardar_validaciones_excluidas({"01.001.001"}, ruta); });
    // Undone right after the call, so the checks and the following cases run without the lowered
    // limit.
    caso.deshacer();
    // rfind with position 0 tests that the message starts with inicio_mensaje.
    EXPECT_EQ(mensaje.rfind(caso.inicio_mensaje, 0), 0u) << caso.nombre << ": " << mensaje;
    EXPECT_EQ(leer(ruta), antes) << caso.nombre;
    // That case created the ".tmp" path itself as a folder, so its presence is expected.
    if (std::string(caso.nombre) != "temporal ocupado por una carpeta") {
      EXPECT_FALSE(fs::exists(ruta.string() + ".tmp")) << caso.nombre;
    }
  }
}

// Missing parent folders are created and an existing file is never replaced. With a source given,
// its JSON is reformatted in the standard layout without checking its members.
TEST(CrearConfiguracion, NeverOverwritesAndCopiesTheSourceUnchanged) {
  EntornoTemporal entorno;
  const fs::path destino = entorno.raiz / "nueva" / "carpeta" / "config.json";
  EXPECT_EQ(crear_configuracion_provision_predeterminada(destino), destino);
  EXPECT_EQ(leer(destino), predeterminado());

  escribir(destino, "contenido del usuario");
  // Refusing to overwrite is reported as an ErrorZema.
  EXPECT_NE(mensaje_de([&] { crear_configuracion_provision_predeterminada(destino); }), "");
  EXPECT_EQ(leer(destino), "contenido del usuario");

  const fs::path origen = entorno.raiz / "origen.json";
  // The source has a byte order mark, members that would fail validation, non-ASCII keys, and 1.0
  // next to 2. The copy drops the mark and keeps member order and both number forms.
  escribir(origen, "\xEF\xBB\xBF{\"año\": \"Diciembre\", \"unidad\": 3, \"lista\": [1.0, 2]}");
  const fs::path copia = entorno.raiz / "copia.json";
  crear_configuracion_provision_predeterminada(copia, origen);
  EXPECT_EQ(leer(copia), "{\n  \"año\": \"Diciembre\",\n  \"unidad\": 3,\n  \"lista\": [\n    1.0,\n    2\n  ]\n}\n");

  escribir(origen, "{roto");
  const fs::path otra = entorno.raiz / "otra.json";
  // An unparsable source fails before any target file is written.
  EXPECT_NE(mensaje_de([&] { crear_configuracion_provision_predeterminada(otra, origen); }), "");
  EXPECT_FALSE(fs::exists(otra));
  // No file whose name contains ".json." may remain, so no temporary named after a target is left
  // behind.
  for (const auto& e : fs::directory_iterator(entorno.raiz))
    EXPECT_EQ(e.path().filename().string().find(".json."), std::string::npos) << e.path();
}

// An exclusion matches an identical code. If it ends in '*', that one character is dropped and the
// rest is matched as a prefix. Matching is case-sensitive and other asterisks are literal, so
// "01**" matches "01*x" but not "01.001".
TEST(ValidacionEstaExcluida, MatchesMembersAndTrailingAsteriskPrefixes) {
  static const struct {
    const char* nombre;
    std::set<std::string> excluidas;
    const char* codigo;
    bool excluida;
  } casos[] = {
      {"miembro exacto", {"01.001.017"}, "01.001.017", true},
      {"distingue mayúsculas", {"catalogo_id_moneda"}, "CATALOGO_id_moneda", false},
      {"prefijo con asterisco", {"01.002*"}, "01.002.009", true},
      {"sin asterisco no es prefijo", {"01.002"}, "01.002.009", false},
      {"asterisco solo", {"*"}, "SANEADO_SALDO", true},
      {"catálogo genérico", {"CATALOGO_*"}, "CATALOGO_id_moneda", true},
      {"prefijo que no coincide", {"CATALOGO_*"}, "ESTRUCTURA_CONFIG", false},
      {"asterisco interior es literal", {"01.*.017"}, "01.001.017", false},
      {"asterisco interior coincide literalmente", {"01.*.017"}, "01.*.017", true},
      {"solo el último asterisco es comodín", {"01**"}, "01.001", false},
      {"dos asteriscos con prefijo literal", {"01**"}, "01*x", true},
      {"conjunto vacío", {}, "01.001.001", false},
  };
  for (const auto& caso : casos)
    EXPECT_EQ(validacion_esta_excluida(caso.codigo, caso.excluidas), caso.excluida) << caso.nombre;
}

}  // namespace
}  // namespace zema
