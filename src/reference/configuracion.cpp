/*
 * Manages the provision settings file config.json: its default content, where it lives, reading,
 * validation, and the list of excluded validation codes. cargar_configuracion_provision is the
 * entry point. Without an explicit path, it first tries to create the first candidate from a later
 * existing copy or from the defaults, then reads the first candidate that is a regular file.
 * Reading for validation is tolerant: _sin_no_finitos rewrites non-finite or overflowing numbers
 * so that the range check rejects them. Writing back reads strictly. Exclusion loading and saving
 * locate the file through cargar_configuracion_provision, so the percentages are validated each
 * time.
 */
#include <nlohmann/json.hpp>

#include "reference/configuracion.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <system_error>

#include "nucleo/conversiones.h"
#include "nucleo/error.h"
#include "nucleo/texto.h"
#include "plataforma/archivos.h"
#include "reference/recursos.h"

namespace zema {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

ordered_json _documento_predeterminado() {
  // Four rows of nine values in percent. Group g reads row g - 1, and column i belongs to the i-th
  // entry of CLASIFICACIONES_PROVISION, so both lists must keep those sizes and that order.
  static const double porcentajes[4][9] = {
      {1.0, 5.0, 20.0, 50.0, 100.0, 1.0, 50.0, 50.0, 50.0},
      {2.0, 5.0, 20.0, 50.0, 100.0, 2.0, 50.0, 50.0, 50.0},
      {1.0, 5.0, 20.0, 50.0, 100.0, 1.0, 50.0, 50.0, 50.0},
      {1.0, 5.0, 20.0, 50.0, 100.0, 1.0, 50.0, 50.0, 50.0},
  };
  ordered_json documento = ordered_json::object();
  documento["version"] = 1;
  documento["unidad"] = "porcentaje";
  documento["validaciones_excluidas"] = ordered_json::array();
  ordered_json grupos = ordered_json::object();
  for (const auto& [grupo, nombre] : GRUPOS_PROVISION) {
    ordered_json clasificaciones = ordered_json::object();
    for (size_t i = 0; i < CLASIFICACIONES_PROVISION.size(); ++i)
      clasificaciones[CLASIFICACIONES_PROVISION[i].first] = porcentajes[grupo - 1][i];
    // Keys are std::to_string(grupo), the same form _validar_porcentajes looks up.
    grupos[std::to_string(grupo)] = std::move(clasificaciones);
  }
  documento["porcentajes_provision"] = std::move(grupos);
  return documento;
}

// Spanish reason for a failed file-system call.
std::string _motivo(int error) {
  switch (error) {
    case EACCES:
    case EPERM: return "permiso denegado";
    case EROFS: return "el sistema de archivos es de solo lectura";
    case ENOSPC:
#ifdef EDQUOT
    // EDQUOT is not defined on every platform, so it is added to the disk-full case only where it
    // exists.
    case EDQUOT:
#endif
      return "no queda espacio en el disco";
    case EFBIG: return "el archivo excede el tamaño permitido";
    case EISDIR: return "la ruta es una carpeta";
    case ENOENT:
    case ENOTDIR: return "la carpeta no existe";
    case EEXIST: return "el archivo ya existe";
    case EIO: return "error de entrada/salida";
    default: return "error del sistema " + std::to_string(error);
  }
}

fs::path _absoluta(const fs::path& ruta) {
  std::error_code ec;
  fs::path absoluta = fs::absolute(ruta, ec);
  // When the absolute path cannot be built, the given path is only normalised lexically.
  return (ec ? ruta : absoluta).lexically_normal();
}

bool _es_archivo(const fs::path& ruta) {
  std::error_code ec;
  // False for directories, missing paths and any error.
  return fs::is_regular_file(ruta, ec);
}

// Users may write NaN, Infinity, -Infinity or a number too large for a double as
// a percentage. The JSON parser rejects them, so outside strings they become a
// huge finite number, which the range check then reports like any other value
// above 100. Each replacement takes the same number of bytes as the token it
// replaces, so the positions of parse errors stay those of the file.
// Length of a NaN, Infinity or -Infinity token at the start of the text, or 0.
size_t _largo_no_finito(std::string_view texto) {
  for (const std::string_view palabra : {"NaN", "Infinity", "-Infinity"})
    if (texto.substr(0, palabra.size()) == palabra) return palabra.size();
  return 0;
}

// A number above 100 written in `largo` bytes (at least 3), padded with blanks.
std::string _reemplazo(size_t largo) {
  // "1e300" needs five bytes, so shorter tokens such as "NaN" become "9e9". "-Infinity" (nine
  // bytes) becomes "1e300" followed by four blanks.
  std::string r = largo >= 5 ? "1e300" : "9e9";
  r.append(largo - r.size(), ' ');
  return r;
}

std::string _sin_no_finitos(std::string_view texto) {
  std::string salida;
  salida.reserve(texto.size());
  size_t i = 0;
  while (i < texto.size()) {
    const char c = texto[i];
    if (c == '"') {
      const size_t inicio = i++;
      while (i < texto.size() && texto[i] != '"') i += texto[i] == '\\' ? 2 : 1;
      i = std::min(i + 1, texto.size());
      salida.append(texto.substr(inicio, i - inicio));
      continue;
    }
    // Checked before the number branch, because "-Infinity" begins with '-' and would otherwise be
    // scanned as a number.
    if (const size_t largo = _largo_no_finito(texto.substr(i)); largo > 0) {
      salida.append(_reemplazo(largo));
      i += largo;
      continue;
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
      size_t fin = i + 1;
      while (fin < texto.size() && std::string_view("0123456789.eE+-").find(texto[fin]) != std::string_view::npos) ++fin;
      const std::string_view numero = texto.substr(i, fin - i);
      double valor = 0.0;
      const auto r = std::from_chars(numero.data(), numero.data() + numero.size(), valor);
      const size_t e = numero.find_first_of("eE");
      // A negative exponent means the number underflowed toward zero. Such numbers are left for
      // the parser, while "-1e999" (six bytes) becomes "1e300" plus one blank and fails the range
      // check.
      const bool exponente_negativo = e != std::string_view::npos && e + 1 < numero.size() && numero[e + 1] == '-';
      // An overflowing number takes at least five bytes (2e308).
      if (r.ec == std::errc::result_out_of_range && !exponente_negativo && numero.size() >= 5)
        salida.append(_reemplazo(numero.size()));
      else salida.append(numero);
      i = fin;
      continue;
    }
    salida.push_back(c);
    ++i;
  }
  return salida;
}

// Reads the settings document; `tolerante` accepts non-finite numbers (for validation only).
ordered_json _leer_documento(const fs::path& ruta, bool tolerante) {
  const std::string texto = leer_texto_referencia(ruta);
  // The replaced text has the same length, so byte offsets in parse errors still point into the
  // file as written.
  return parsear_json_referencia(tolerante ? _sin_no_finitos(texto) : texto,
                                 "El archivo de provisión no contiene JSON válido: " + ruta.string());
}

PorcentajesProvision _validar_porcentajes(const ordered_json& documento) {
  if (!documento.is_object()) throw ErrorZema("config.json debe contener un objeto JSON.");
  const auto unidad = documento.find("unidad");
  // The unit must be the exact string "porcentaje"; any other value or type is rejected before any
  // group is read.
  if (unidad == documento.end() || !unidad->is_string() || unidad->get_ref<const std::string&>() != "porcentaje")
    throw ErrorZema("config.json debe declarar \"unidad\": \"porcentaje\".");
  const auto grupos = documento.find("porcentajes_provision");
  if (grupos == documento.end() || !grupos->is_object())
    throw ErrorZema("config.json debe contener el objeto \"porcentajes_provision\".");

  PorcentajesProvision porcentajes;
  for (const auto& [grupo, nombre_grupo] : GRUPOS_PROVISION) {
    const auto miembro = grupos->find(std::to_string(grupo));
    // Every group and classification is required, and extra keys are ignored.
    if (miembro == grupos->end() || !miembro->is_object())
      throw ErrorZema("Falta la configuración del grupo " + std::to_string(grupo) + " (" + nombre_grupo + ").");
    auto& fracciones = porcentajes[grupo];
    for (const auto& [nombre_clasificacion, id] : CLASIFICACIONES_PROVISION) {
      const auto valor = miembro->find(nombre_clasificacion);
      const std::string prefijo = "El porcentaje de " + nombre_grupo + " / " + nombre_clasificacion;
      // JSON booleans are not numbers here, so true is rejected as non-numeric.
      if (valor == miembro->end() || !valor->is_number()) throw ErrorZema(prefijo + " debe ser numérico.");
      const double numero = valor->get<double>();
      if (!std::isfinite(numero) || numero < 0.0 || numero > 100.0)
        throw ErrorZema(prefijo + " debe estar entre 0 y 100.");
      // Stored as a fraction: 50 becomes 0.5, and 0 and 100 are both accepted.
      fracciones[id] = numero / 100.0;
    }
  }
  return porcentajes;
}

std::set<std::string> _codigos_excluidos(const ordered_json& documento) {
  std::set<std::string> codigos;
  const auto lista = documento.find("validaciones_excluidas");
  // A missing list means no exclusions; a present but malformed list throws.
  if (lista == documento.end()) return codigos;
  const char* mensaje = "config.json debe declarar \"validaciones_excluidas\" como una lista de códigos.";
  if (!lista->is_array()) throw ErrorZema(mensaje);
  for (const auto& elemento : *lista) {
    if (!elemento.is_string()) throw ErrorZema(mensaje);
    const std::string_view codigo = recortar(elemento.get_ref<const std::string&>());
    // Codes are trimmed, blank ones are dropped, and duplicates collapse in the set.
    if (!codigo.empty()) codigos.emplace(codigo);
  }
  return codigos;
}

}  // namespace

// Built once during static initialisation and copied by
// crear_configuracion_provision_predeterminada.
const ordered_json CONFIGURACION_PROVISION_PREDETERMINADA = _documento_predeterminado();

std::string texto_configuracion(const ordered_json& documento) {
  // Two-space indentation, with invalid UTF-8 replaced rather than throwing, and a final newline.
  return documento.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

std::vector<fs::path> rutas_configuracion_provision() { return rutas_personales("config.json"); }

fs::path crear_configuracion_provision_predeterminada(const fs::path& ruta_destino, const fs::path& ruta_origen) {
  const fs::path destino = _absoluta(ruta_destino);
  const std::string nombre = destino.string();
  ordered_json documento = CONFIGURACION_PROVISION_PREDETERMINADA;
  if (!ruta_origen.empty() && _es_archivo(ruta_origen)) {
    // An unreadable or invalid source propagates its error instead of falling back to the
    // defaults.
    documento = leer_json_referencia(ruta_origen);
  }
  const std::string contenido = texto_configuracion(documento);

  std::error_code ec;
  const fs::path carpeta = destino.parent_path();
  if (!carpeta.empty() && !fs::exists(carpeta, ec)) {
    fs::create_directories(carpeta, ec);
    // Creation errors are reported through _motivo. A folder that already exists is left alone.
    if (ec) throw ErrorZema("No se pudo crear la carpeta " + carpeta.string() + ": " + _motivo(ec.value()) + ".");
  }

  // The complete content takes the name only when it is free: nothing is
  // overwritten and no reader ever sees a half-written file.
  if (const int error = crear_con_contenido(destino, contenido); error != 0)
    throw ErrorZema("No se pudo crear " + nombre + ": " + _motivo(error) + ".");
  return destino;
}

ConfiguracionProvision cargar_configuracion_provision(const fs::path& ruta_configuracion) {
  const bool sin_ruta = ruta_configuracion.empty();
  const std::vector<fs::path> candidatas =
      sin_ruta ? rutas_configuracion_provision() : std::vector<fs::path>{_absoluta(ruta_configuracion)};

  if (sin_ruta && !_es_archivo(candidatas.front())) {
    fs::path origen;
    // The first later candidate that is a regular file seeds the new one; with none, the defaults
    // are written.
    for (size_t i = 1; i < candidatas.size() && origen.empty(); ++i)
      if (_es_archivo(candidatas[i])) origen = candidatas[i];
    try {
      crear_configuracion_provision_predeterminada(candidatas.front(), origen);
    } catch (const ErrorZema&) {
      // The file may exist already or the folder may be read-only: the copy found next is read.
    } catch (const std::exception&) {
    }
  }

  fs::path ruta;
  for (const auto& candidata : candidatas)
    if (_es_archivo(candidata)) {
      ruta = candidata;
      break;
    }
  // The error lists every location checked, one per line, in search order.
  if (ruta.empty()) {
    std::string mensaje = "No se encontró config.json. Ubicaciones revisadas:\n";
    for (size_t i = 0; i < candidatas.size(); ++i) {
      if (i) mensaje += '\n';
      mensaje += candidatas[i].string();
    }
    throw ErrorZema(mensaje);
  }
  return {_validar_porcentajes(_leer_documento(ruta, true)), ruta};
}

ValidacionesExcluidas cargar_validaciones_excluidas(const fs::path& ruta_configuracion) {
  // Loading the path validates the percentages too, so a bad percentage makes this call throw as
  // well.
  const fs::path ruta = cargar_configuracion_provision(ruta_configuracion).ruta;
  return {_codigos_excluidos(_leer_documento(ruta, true)), ruta};
}

fs::path guardar_validaciones_excluidas(const std::set<std::string>& validaciones_excluidas,
                                        const fs::path& ruta_configuracion) {
  const fs::path ruta = cargar_validaciones_excluidas(ruta_configuracion).ruta;
  // Read strictly: a document is written back only when every value survives unchanged.
  ordered_json documento = _leer_documento(ruta, false);
  // A strict read fails on NaN or overflowing numbers, so such a file is never rewritten with
  // replaced values.
  if (!documento.is_object()) throw ErrorZema("config.json debe contener un objeto JSON.");

  std::set<std::string> codigos;
  for (const auto& codigo : validaciones_excluidas) {
    const std::string_view limpio = recortar(codigo);
    if (!limpio.empty()) codigos.emplace(limpio);
  }
  ordered_json lista = ordered_json::array();
  for (const auto& codigo : codigos) lista.push_back(codigo);
  // Replaces the whole list, in the set's sorted order. ordered_json keeps every other member in
  // its original position.
  documento["validaciones_excluidas"] = std::move(lista);
  const std::string contenido = texto_configuracion(documento);

  if (const int error = reemplazar_con_contenido(ruta, contenido); error != 0)
    throw ErrorZema("No se pudo guardar la configuración en " + ruta.string() + ": " + _motivo(error) + ".");
  return ruta;
}

bool validacion_esta_excluida(std::string_view codigo, const std::set<std::string>& validaciones_excluidas) {
  // An exact match is tried first. A member ending in '*' then matches by prefix: "R1*" matches
  // "R1" and "R12", and "*" alone matches every code.
  if (validaciones_excluidas.count(std::string(codigo))) return true;
  for (const auto& miembro : validaciones_excluidas) {
    if (miembro.empty() || miembro.back() != '*') continue;
    const std::string_view prefijo(miembro.data(), miembro.size() - 1);
    if (codigo.substr(0, prefijo.size()) == prefijo) return true;
  }
  return false;
}

std::set<std::string> codigos_limpios(const std::set<std::string>& validaciones_excluidas) {
  std::set<std::string> limpios;
  for (const auto& codigo : validaciones_excluidas) {
    // Unlike the trimming used for storage, this normalises with limpiar_texto, and empty results
    // are dropped.
    const std::string_view limpio = limpiar_texto(codigo);
    if (!limpio.empty()) limpios.emplace(limpio);
  }
  return limpios;
}

}  // namespace zema
