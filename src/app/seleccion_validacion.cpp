/*
 * Turns what the user typed and selected into a checked run. validar_parametros_interfaz reads the
 * three parameters, and revisar_carpetas_seleccionadas and revisar_archivos_seleccionados test the
 * folders and files. crear_parametros_trabajo then copies the result into a ParametrosTrabajo.
 * Each check stops at its first failure by throwing ErrorZema with a message for the user.
 * detectar_archivos_icc builds the key-to-path maps that SeleccionArchivos carries, and every
 * check treats an empty path as "not given". Filesystem queries use the error_code overloads, so
 * an unreadable or missing path counts as absent instead of throwing.
 */
#include "app/seleccion_validacion.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "intake/archivos.h"
#include "intake/carga.h"
#include "nucleo/conversiones.h"
#include "nucleo/error.h"
#include "nucleo/texto.h"

namespace zema {

namespace fs = std::filesystem;

namespace {

// A minimum age: decimal digits with one optional sign, 0 to 120.
bool _leer_edad(std::string_view texto, int& edad) {
  std::string_view digitos = texto;
  // The sign is remembered before it is stripped so that only digits reach from_chars. "-0" reads
  // as 0 and passes, while "-5" becomes -5 and fails the range check.
  const bool negativo = !digitos.empty() && digitos.front() == '-';
  if (!digitos.empty() && (digitos.front() == '+' || digitos.front() == '-')) digitos.remove_prefix(1);
  // This refuses a lone sign, a second sign, inner spaces or a decimal point. For example, "+-3"
  // leaves "-3", which fails here.
  if (digitos.empty() || digitos.find_first_not_of("0123456789") != std::string_view::npos) return false;
  int64_t valor = 0;
  const auto r = std::from_chars(digitos.data(), digitos.data() + digitos.size(), valor);
  if (r.ec != std::errc()) return false;  // too many digits: far outside the range
  if (negativo) valor = -valor;
  if (valor < 0 || valor > 120) return false;
  edad = static_cast<int>(valor);
  return true;
}

bool _es_carpeta(const std::string& ruta) {
  std::error_code ec;
  // Any filesystem error, such as a missing path or no permission, gives false instead of an
  // exception.
  return fs::is_directory(ruta, ec);
}

// An ISC_Saldos selection must be an existing file of a supported format.
bool _isc_valido(const std::string& ruta) {
  std::error_code ec;
  // A missing path or a folder fails before the extension is looked at. es_extension_soportada
  // alone decides which extensions pass.
  return fs::is_regular_file(ruta, ec) && es_extension_soportada(extension_archivo(ruta));
}

bool _hay_archivos(const RutasDetectadas& rutas) {
  // A key present with an empty path means the file was not found, so only a non-empty path
  // counts.
  for (const auto& [clave, ruta] : rutas)
    if (!ruta.empty()) return true;
  return false;
}

// Absolute, normalised, without a trailing separator.
fs::path _normalizar(const std::string& ruta) {
  std::error_code ec;
  fs::path p = fs::absolute(ruta, ec).lexically_normal();
  // lexically_normal keeps a trailing separator as an empty filename, so "C:/datos/" becomes
  // "C:/datos" here and compares equal to it. A root path is kept as it is.
  if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
  return p;
}

std::string _ruta(const RutasDetectadas& rutas, const std::string& clave) {
  const auto it = rutas.find(clave);
  // A missing key and an empty path both give an empty string, so callers need not tell them
  // apart.
  return it == rutas.end() ? std::string() : it->second;
}

std::optional<std::string> _opcional(std::string ruta) {
  if (ruta.empty()) return std::nullopt;
  return ruta;
}

}  // namespace

ParametrosInterfaz validar_parametros_interfaz(std::string_view fecha_corte_texto, std::string_view tipo_cambio_texto,
                                               std::string_view edad_minima_texto, bool fecha_de_ocho_digitos) {
  // Trimming comes first so that a field holding only spaces is reported as missing.
  const std::string_view fecha = recortar(fecha_corte_texto);
  const std::string_view tipo = recortar(tipo_cambio_texto);
  const std::string_view edad = recortar(edad_minima_texto);

  // All missing fields are named in one message. For example, an empty date and an empty age give
  // "Debe completar los parámetros requeridos: Fecha de corte, Edad mínima."
  std::vector<std::string> faltantes;
  if (fecha.empty()) faltantes.emplace_back("Fecha de corte");
  if (tipo.empty()) faltantes.emplace_back("Tipo de cambio oficial");
  if (edad.empty()) faltantes.emplace_back("Edad mínima");
  if (!faltantes.empty())
    throw ErrorZema(fmt::format("Debe completar los parámetros requeridos: {}.", fmt::join(faltantes, ", ")));

  ParametrosInterfaz p;
  constexpr const char* MENSAJE_FECHA = "La fecha de corte debe tener formato yyyymmdd y ser una fecha válida.";
  // The eight-digit form is enforced only with the flag; without it, parsear_fecha_yyyymmdd alone
  // decides what is accepted.
  if (fecha_de_ocho_digitos &&
      (fecha.size() != 8 || !std::all_of(fecha.begin(), fecha.end(), [](char c) { return c >= '0' && c <= '9'; })))
    throw ErrorZema(MENSAJE_FECHA);
  // Any ErrorZema from the parser is replaced by the single format message, so every bad date
  // shows the same wording.
  try {
    p.fecha_corte = parsear_fecha_yyyymmdd(fecha);
  } catch (const ErrorZema&) {
    throw ErrorZema(MENSAJE_FECHA);
  }

  std::string con_punto(tipo);
  // With the comma swapped, "6,96" reads as 6.96. A text with both separators, such as "1.000,5",
  // becomes "1.000.5" and is left to leer_decimal.
  std::replace(con_punto.begin(), con_punto.end(), ',', '.');
  const std::optional<double> tipo_cambio = leer_decimal(con_punto);
  // Writing the test as !(x > 0) also refuses NaN, which compares false against zero.
  if (!tipo_cambio || !(*tipo_cambio > 0))
    throw ErrorZema("El tipo de cambio oficial de corte debe ser un número mayor que cero.");
  p.tipo_cambio_oficial_corte = *tipo_cambio;

  // _leer_edad writes the field only on success. On failure, the throw discards p anyway.
  if (!_leer_edad(edad, p.edad_minima_nacimiento_anios))
    throw ErrorZema("La edad mínima debe ser un número entero entre 0 y 120.");
  return p;
}

RutasDetectadas detectar_archivos_icc(const std::string& carpeta) {
  RutasDetectadas rutas;
  for (const auto& [clave, etiqueta] : ARCHIVOS_ICC)
    rutas[clave] = carpeta.empty() ? std::string() : buscar_archivo_icc(carpeta, clave);
  return rutas;
}

bool misma_carpeta(const std::string& a, const std::string& b) {
  std::error_code ec;
  // equivalent compares the directories on disk, so links and different spellings of one folder
  // match. When it fails, for example on a path that does not exist, the normalised texts are
  // compared instead.
  if (fs::equivalent(a, b, ec) && !ec) return true;
  return _normalizar(a) == _normalizar(b);
}

void validar_seleccion_periodos(const std::string& carpeta_actual, const std::string& carpeta_anterior,
                                const RutasDetectadas& rutas_actuales, const RutasDetectadas& rutas_anteriores) {
  // An empty or blank previous folder means there is no comparison, so the check ends without
  // error.
  const std::string anterior(limpiar_texto(carpeta_anterior));
  if (anterior.empty()) return;
  if (misma_carpeta(carpeta_actual, anterior))
    throw ErrorZema("Las carpetas del periodo actual y anterior deben ser diferentes.");
  std::vector<std::string> faltantes;
  for (const auto& [clave, etiqueta] : ARCHIVOS_ICC_COMPARABLES)
    if (!_ruta(rutas_actuales, clave).empty() && _ruta(rutas_anteriores, clave).empty()) faltantes.push_back(etiqueta);
  if (!faltantes.empty())
    throw ErrorZema(fmt::format("Falta en la carpeta del periodo anterior: {}.", fmt::join(faltantes, ", ")));
}

void revisar_carpetas_seleccionadas(const std::string& carpeta_actual, const std::string& carpeta_anterior) {
  // An empty path means the folder was not given, so it is not checked.
  if (!carpeta_actual.empty() && !_es_carpeta(carpeta_actual))
    throw ErrorZema("La ruta de la carpeta ICC actual no es válida.");
  if (!carpeta_anterior.empty() && !_es_carpeta(carpeta_anterior))
    throw ErrorZema("La ruta del periodo anterior no es una carpeta válida.");
}

bool SeleccionArchivos::hay_icc() const { return _hay_archivos(rutas_actuales); }

void revisar_archivos_seleccionados(const SeleccionArchivos& s) {
  const bool hay_icc = s.hay_icc();
  // A current folder without ICC files is still accepted when a current ISC_Saldos file is
  // selected.
  if (!s.carpeta_actual.empty() && !hay_icc && s.isc_actual.empty())
    throw ErrorZema("La carpeta ICC actual no contiene archivos soportados.");
  // Both ISC_Saldos fields go through the same check, and the label names the one that failed.
  for (const auto& [ruta, etiqueta] : {std::pair{&s.isc_actual, "ISC_Saldos actual"},
                                       std::pair{&s.isc_anterior, "ISC_Saldos anterior"}})
    if (!ruta->empty() && !_isc_valido(*ruta))
      throw ErrorZema(fmt::format("{} debe ser un archivo TXT, CSV, TSV o XLSX válido.", etiqueta));
  if (!s.isc_anterior.empty() && s.isc_actual.empty())
    throw ErrorZema("Debe seleccionar ISC_Saldos actual para comparar el mes anterior.");
  // This is also reached when no folder was given at all: at least one source is required.
  if (!hay_icc && s.isc_actual.empty())
    throw ErrorZema("Seleccione una carpeta ICC actual, ISC_Saldos actual o ambos.");
  if (!s.carpeta_anterior.empty() && !_hay_archivos(s.rutas_anteriores) && s.isc_anterior.empty())
    throw ErrorZema("La carpeta ICC anterior no contiene archivos soportados.");
  // Without current ICC files the previous folder can only serve the ISC_Saldos comparison, so
  // both ISC_Saldos files must be given.
  if (!s.carpeta_anterior.empty() && !hay_icc && (s.isc_actual.empty() || s.isc_anterior.empty()))
    throw ErrorZema("La carpeta anterior requiere archivos ICC actuales o ISC_Saldos actual y anterior.");
  // The period comparison runs last and only with ICC files, because it compares ICC keys.
  if (hay_icc) validar_seleccion_periodos(s.carpeta_actual, s.carpeta_anterior, s.rutas_actuales, s.rutas_anteriores);
}

ParametrosTrabajo crear_parametros_trabajo(const SeleccionArchivos& s, const ParametrosInterfaz& parametros,
                                           const std::set<std::string>& validaciones_excluidas,
                                           const PorcentajesProvision& porcentajes_provision,
                                           const fs::path& ruta_configuracion) {
  ParametrosTrabajo t;
  const bool hay_icc = s.hay_icc();
  if (hay_icc) {
    t.carpeta_actual = s.carpeta_actual;
  } else {
    // The real folder of the file, so a link or ".." in its path cannot send the workbook elsewhere.
    std::error_code ec;
    fs::path carpeta = fs::weakly_canonical(fs::absolute(s.isc_actual), ec).parent_path();
    // If canonicalisation fails, the plain absolute path is used so that the workbook still goes
    // beside the selected file.
    if (ec) carpeta = fs::absolute(s.isc_actual).parent_path();
    t.carpeta_actual = carpeta;
  }
  // Each of the four main files becomes nullopt when it was not found, rather than an empty path.
  t.ruta_credito = _opcional(_ruta(s.rutas_actuales, "icc_credito"));
  t.ruta_persona = _opcional(_ruta(s.rutas_actuales, "icc_persona"));
  t.ruta_credito_persona = _opcional(_ruta(s.rutas_actuales, "icc_credito_persona"));
  t.ruta_analista = _opcional(_ruta(s.rutas_actuales, "icc_analista"));
  // Additional files keep the order of ARCHIVOS_ICC_ADICIONALES, and only the ones found are
  // added.
  for (const auto& [clave, etiqueta] : ARCHIVOS_ICC_ADICIONALES)
    if (std::string ruta = _ruta(s.rutas_actuales, clave); !ruta.empty()) t.rutas_adicionales.emplace_back(clave, ruta);
  t.edad_minima_nacimiento_anios = parametros.edad_minima_nacimiento_anios;
  t.fecha_corte = parametros.fecha_corte;
  t.tipo_cambio_oficial_corte = parametros.tipo_cambio_oficial_corte;
  // The previous folder is copied as selected; an empty one becomes nullopt.
  t.ruta_periodo_anterior = _opcional(s.carpeta_anterior);
  t.ruta_isc_actual = _opcional(s.isc_actual);
  t.ruta_isc_anterior = _opcional(s.isc_anterior);
  t.validaciones_excluidas = validaciones_excluidas;
  t.porcentajes_provision = porcentajes_provision;
  t.ruta_configuracion = ruta_configuracion;
  return t;
}

}  // namespace zema
