/*
 * Runs the named-option command line. The arguments are first parsed into a map from option to
 * value, and every usage fault is raised as ErrorUso and reported with exit status 2. --help and
 * --version are answered first; after that exactly one of --completa or --ventana must be present.
 * --ventana hands the raw option texts to the window callback, while --completa repeats the
 * window's order of folder checks, file detection, file checks, parameter checks and settings
 * load, then runs the job and prints the workbook path. Faults after option parsing become a
 * mensaje_de_error line and exit status 1.
 */
#include "app/linea_comandos_completa.h"

#include <array>
#include <map>
#include <optional>

#include <fmt/format.h>

#include "app/mensaje_error.h"
#include "app/seleccion_validacion.h"
#include "app/trabajo_validacion.h"
#include "intake/archivos.h"
#include "nucleo/error.h"
#include "nucleo/texto.h"
#include "reference/configuracion.h"

namespace zema {

namespace {

// The options the command line knows, and whether each takes a value.
struct Opcion {
  std::string_view nombre;
  bool con_valor;
};

// Options are looked up by exact name, meaning the part before any '='. con_valor decides whether
// a value must follow and whether the '=' form is allowed.
constexpr std::array<Opcion, 11> OPCIONES = {{
    {"--completa", false},
    {"--ventana", false},
    {"--carpeta-actual", true},
    {"--carpeta-anterior", true},
    {"--isc-actual", true},
    {"--isc-anterior", true},
    {"--fecha-corte", true},
    {"--tipo-cambio", true},
    {"--edad-minima", true},
    {"--help", false},
    {"--version", false},
}};

// A usage fault: the message, shown with a pointer to --help.
struct ErrorUso {
  // ErrorUso is a plain struct, not a std::exception, and it is caught by the usage handler in
  // ejecutar_opciones, which adds the pointer to --help.
  std::string mensaje;
};

// Option name -> value ("" for a flag), each given once.
using OpcionesLeidas = std::map<std::string, std::string, std::less<>>;

// Every argument must start with "--", so positional and named forms cannot be mixed. Example:
// ["--completa", "--edad-minima", "21", "--tipo-cambio=7"] gives {"--completa": "",
// "--edad-minima": "21", "--tipo-cambio": "7"}.
OpcionesLeidas _leer_opciones(const std::vector<std::string>& argumentos) {
  OpcionesLeidas leidas;
  for (size_t i = 0; i < argumentos.size(); ++i) {
    const std::string& argumento = argumentos[i];
    if (!argumento.starts_with("--"))
      throw ErrorUso{fmt::format(
          "Argumento no reconocido: «{}». Con opciones no se admiten argumentos por posición.", argumento)};
    const size_t igual = argumento.find('=');
    // With no '=', npos makes substr take the whole argument as the name.
    const std::string nombre = argumento.substr(0, igual);
    const Opcion* opcion = nullptr;
    for (const Opcion& o : OPCIONES)
      if (o.nombre == nombre) opcion = &o;
    if (!opcion) throw ErrorUso{fmt::format("Opción desconocida: {}.", nombre)};
    // A repeated option is refused even when both values are the same.
    if (leidas.count(nombre)) throw ErrorUso{fmt::format("La opción {} se indicó más de una vez.", nombre)};
    std::string valor;
    if (igual != std::string::npos) {
      if (!opcion->con_valor) throw ErrorUso{fmt::format("La opción {} no admite un valor.", nombre)};
      valor = argumento.substr(igual + 1);
    } else if (opcion->con_valor) {
      // A following option is never taken as the value; "--opcion=valor" passes any text.
      if (i + 1 >= argumentos.size() || argumentos[i + 1].starts_with("--"))
        throw ErrorUso{fmt::format("La opción {} requiere un valor.", nombre)};
      // The index advances past the consumed value. A value such as "-5" has only one dash, so it
      // is taken as the value.
      valor = argumentos[++i];
    }
    leidas.emplace(nombre, std::move(valor));
  }
  return leidas;
}

// An option given with an empty value, as from "--edad-minima=", returns "" rather than the
// default.
std::string _valor(const OpcionesLeidas& leidas, std::string_view nombre, std::string_view defecto = "") {
  const auto it = leidas.find(nombre);
  return std::string(it == leidas.end() ? defecto : std::string_view(it->second));
}

// The full run: the checks of the window's button in their order, then the job.
std::string _validacion_completa(const OpcionesLeidas& leidas) {
  SeleccionArchivos s;
  // Folders are trimmed before they are checked; an empty folder means none was selected.
  s.carpeta_actual = std::string(recortar(_valor(leidas, "--carpeta-actual")));
  s.carpeta_anterior = std::string(recortar(_valor(leidas, "--carpeta-anterior")));
  revisar_carpetas_seleccionadas(s.carpeta_actual, s.carpeta_anterior);

  // Files of each folder, found the way the window finds them; a named ISC_Saldos file is taken as given.
  if (!s.carpeta_actual.empty()) s.rutas_actuales = detectar_archivos_icc(s.carpeta_actual);
  if (!s.carpeta_anterior.empty()) s.rutas_anteriores = detectar_archivos_icc(s.carpeta_anterior);
  s.isc_actual = std::string(recortar(_valor(leidas, "--isc-actual")));
  // An explicit --isc-actual wins. Otherwise the file is searched for in the current folder, if
  // one was given.
  if (s.isc_actual.empty() && !s.carpeta_actual.empty()) s.isc_actual = buscar_archivo_isc(s.carpeta_actual);
  s.isc_anterior = std::string(recortar(_valor(leidas, "--isc-anterior")));
  if (s.isc_anterior.empty() && !s.carpeta_anterior.empty()) s.isc_anterior = buscar_archivo_isc(s.carpeta_anterior);
  // The file checks run once all paths are settled, so a file found by search is checked the same
  // way as one named on the command line.
  revisar_archivos_seleccionados(s);

  // The date, rate and age texts reach validar_parametros_interfaz untrimmed, and the age defaults
  // to "18" only when the option is absent. Parameter faults are therefore reported only after the
  // folder and file checks pass.
  const ParametrosInterfaz parametros = validar_parametros_interfaz(
      _valor(leidas, "--fecha-corte"), _valor(leidas, "--tipo-cambio"), _valor(leidas, "--edad-minima", "18"));

  // The settings, as the window reads them when it opens.
  const ConfiguracionProvision configuracion = cargar_configuracion_provision();
  // The exclusions are read from the same settings file that the provision settings came from.
  const ValidacionesExcluidas excluidas = cargar_validaciones_excluidas(configuracion.ruta);
  const ParametrosTrabajo trabajo =
      crear_parametros_trabajo(s, parametros, excluidas.codigos, configuracion.porcentajes, configuracion.ruta);
  // Returns the written workbook's path as text for the caller to print.
  return ejecutar_validacion_completa(trabajo).string();
}

}  // namespace

// Only the first argument decides, so "a.xlsx --help" is a positional run.
bool usa_opciones(const std::vector<std::string>& argumentos) {
  return !argumentos.empty() && argumentos.front().starts_with("--");
}

std::string texto_uso() {
  return "Uso:\n"
         "  validador_zema ICC_CREDITO [ICC_PERSONA] [ICC_CREDITO_PERSONA] [ICC_ANALISTA] [MANUAL_PDF]\n"
         "                 [CARPETA_ADICIONALES] [EDAD_MINIMA] [FECHA_CORTE] [TIPO_CAMBIO] [CARPETA_ANTERIOR]\n"
         "  validador_zema --completa [--carpeta-actual CARPETA] [--carpeta-anterior CARPETA]\n"
         "                 [--isc-actual ARCHIVO] [--isc-anterior ARCHIVO]\n"
         "                 --fecha-corte AAAAMMDD --tipo-cambio N [--edad-minima N]\n"
         "  validador_zema --ventana [--carpeta-actual CARPETA] [--carpeta-anterior CARPETA]\n"
         "                 [--isc-actual ARCHIVO] [--isc-anterior ARCHIVO]\n"
         "                 [--fecha-corte AAAAMMDD] [--tipo-cambio N] [--edad-minima N]\n"
         "  validador_zema --help | --version\n"
         "\n"
         "Con argumentos por posición valida los archivos ICC y escribe un libro de diez hojas junto a\n"
         "ICC_Credito (un guion o un texto vacío deja un argumento sin indicar).\n"
         "\n"
         "Con --completa hace la validación de la ventana: archivos ICC de la carpeta actual, ISC_Saldos,\n"
         "comparativo de cartera contra contabilidad y libro de trece hojas en la carpeta actual (o junto\n"
         "a ISC_Saldos actual cuando la carpeta no tiene archivos ICC).\n"
         "  --carpeta-actual CARPETA    carpeta ICC del período actual\n"
         "  --carpeta-anterior CARPETA  carpeta ICC del período anterior\n"
         "  --isc-actual ARCHIVO        ISC_Saldos del mes; sin la opción se busca en la carpeta actual\n"
         "  --isc-anterior ARCHIVO      ISC_Saldos del mes anterior; sin la opción se busca en la carpeta anterior\n"
         "  --fecha-corte AAAAMMDD      fecha de corte\n"
         "  --tipo-cambio N             tipo de cambio oficial a la fecha de corte (mayor que cero)\n"
         "  --edad-minima N             edad mínima del deudor, de 0 a 120 (18 si no se indica)\n"
         "Cada opción admite también la forma --opcion=valor.\n"
         "\n"
         "Con --ventana abre la ventana con esos valores ya escritos en sus campos.\n"
         "\n"
         "Sin argumentos abre la ventana. Estado de salida: 0 correcto, 1 validación no realizada,\n"
         "2 opciones incorrectas.\n";
}

int ejecutar_opciones(const std::vector<std::string>& argumentos, std::ostream& salida, std::ostream& error,
                      const AbrirVentana& abrir_ventana) {
  // Declared outside the try so the parsed options stay available to the window and full-run
  // branches below.
  OpcionesLeidas leidas;
  try {
    leidas = _leer_opciones(argumentos);
    // --help and --version are answered before the mode checks, so "--help --completa --ventana"
    // prints the usage with status 0. An unknown or repeated option still fails first, during
    // parsing.
    if (leidas.count("--help")) {
      salida << texto_uso();
      return SALIDA_CORRECTA;
    }
    if (leidas.count("--version")) {
      salida << "validador_zema " << ZEMA_VERSION << "\n";
      return SALIDA_CORRECTA;
    }
    // Exactly one mode is required; with both present, or neither, the run stops with status 2.
    if (leidas.count("--completa") && leidas.count("--ventana"))
      throw ErrorUso{"Indique --completa o --ventana, no ambas."};
    if (leidas.count("--ventana") && !abrir_ventana) throw ErrorUso{"Esta compilación no incluye la ventana."};
    if (!leidas.count("--completa") && !leidas.count("--ventana"))
      throw ErrorUso{
          "Indique --completa para la validación completa, --ventana para abrir la ventana, o los archivos por "
          "posición."};
  } catch (const ErrorUso& e) {
    error << e.mensaje << "\nUse validador_zema --help para ver las opciones.\n";
    return SALIDA_USO;
  }
  if (leidas.count("--ventana")) {
    // The texts go to the window untrimmed and unchecked; absent options give empty strings.
    ValoresVentana valores;
    valores.carpeta_actual = _valor(leidas, "--carpeta-actual");
    valores.carpeta_anterior = _valor(leidas, "--carpeta-anterior");
    valores.isc_actual = _valor(leidas, "--isc-actual");
    valores.isc_anterior = _valor(leidas, "--isc-anterior");
    valores.fecha_corte = _valor(leidas, "--fecha-corte");
    valores.tipo_cambio = _valor(leidas, "--tipo-cambio");
    valores.edad_minima = _valor(leidas, "--edad-minima");
    try {
      // The window's own return value becomes the exit status; an exception escaping it becomes
      // status 1.
      return abrir_ventana(valores);
    } catch (...) {
      error << mensaje_de_error(std::current_exception()) << "\n";
      return SALIDA_ERROR;
    }
  }
  // Any exception from the full run, ErrorZema or otherwise, becomes one message line on error and
  // status 1, and nothing is printed on salida.
  try {
    const std::string ruta = _validacion_completa(leidas);
    salida << "Resultado guardado en " << ruta << "\n";
    return SALIDA_CORRECTA;
  } catch (...) {
    error << mensaje_de_error(std::current_exception()) << "\n";
    return SALIDA_ERROR;
  }
}

}  // namespace zema
