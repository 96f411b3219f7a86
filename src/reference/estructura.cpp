/*
 * Reads the structure definitions document from the resource directory and turns it into a map
 * from lowercased file name to that file's ordered field specifications. The document is an object
 * whose "tipos_envio" list holds submission types, each with an "archivos" list whose entries hold
 * "campos". Shape checks at each level raise ErrorZema naming the document and the place that
 * failed. Each field goes through _campo, which reads its name and data type as text and its three
 * integer members through _entero, which accepts JSON numbers or digits written as text.
 */
#include "reference/estructura.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include <nlohmann/json.hpp>

#include "nucleo/conversiones.h"
#include "nucleo/error.h"
#include "nucleo/texto.h"
#include "reference/recursos.h"

namespace zema {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

// The location named in every error message: the document relative to the resource folder, not the
// absolute path that was read.
constexpr const char* UBICACION = "ValidadorZEMA/estructura.json";

// Marked noreturn so callers such as _lista_objetos need no value after calling it.
[[noreturn]] void _forma_invalida(const std::string& detalle) {
  throw ErrorZema("El archivo " + std::string(UBICACION) + " no tiene la forma esperada: " + detalle + ".");
}

// A member taken as text: strings as they stand, other scalars in their JSON form, missing as empty.
std::string _texto(const ordered_json& objeto, const char* clave) {
  const auto v = objeto.find(clave);
  if (v == objeto.end() || v->is_null()) return "";
  if (v->is_string()) return v->get<std::string>();
  // Non-string scalars come out in compact JSON form, so 5 gives "5" and true gives "true";
  // invalid UTF-8 is replaced instead of throwing, and objects or lists also come out as JSON
  // text.
  return v->dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// The list under `clave` (empty when missing); it must be a list of objects.
const ordered_json& _lista_objetos(const ordered_json& objeto, const char* clave, const std::string& donde) {
  // Static so that a reference can be returned for a missing or null key; it lives for the whole
  // process.
  static const ordered_json vacia = ordered_json::array();
  const auto v = objeto.find(clave);
  if (v == objeto.end() || v->is_null()) return vacia;
  if (!v->is_array()) _forma_invalida("\"" + std::string(clave) + "\" " + donde + " debe ser una lista");
  // Every element is checked here, so callers can iterate the returned list without testing each
  // entry again.
  for (const auto& elemento : *v)
    if (!elemento.is_object())
      _forma_invalida("cada elemento de \"" + std::string(clave) + "\" " + donde + " debe ser un objeto");
  return *v;
}

// A whole number given as a number or digits as text; missing, null or empty is 0,
// true is 1 and false 0 where `acepta_booleano`. Absent when it is not a whole number.
std::optional<int64_t> _entero(const ordered_json& campo, const char* clave, bool acepta_booleano) {
  const auto v = campo.find(clave);
  if (v == campo.end() || v->is_null()) return 0;
  switch (v->type()) {
    case ordered_json::value_t::number_integer: return v->get<int64_t>();
    case ordered_json::value_t::number_unsigned: {
      const uint64_t n = v->get<uint64_t>();
      // Unsigned values above INT64_MAX are reported as not whole rather than wrapped into
      // negatives.
      if (n > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
      return static_cast<int64_t>(n);
    }
    case ordered_json::value_t::number_float: {
      const double d = v->get<double>();
      // Rejects NaN, infinities, fractions such as 2.5, and magnitudes near the int64 limit, since
      // 9.2e18 sits below INT64_MAX (about 9.22e18) and the cast cannot overflow; 3.0 gives 3.
      if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) >= 9.2e18) return std::nullopt;
      return static_cast<int64_t>(d);
    }
    case ordered_json::value_t::boolean:
      if (!acepta_booleano) return std::nullopt;
      return v->get<bool>() ? 1 : 0;
    case ordered_json::value_t::string: {
      const std::string_view t = recortar(v->get_ref<const std::string&>());
      if (t.empty()) return 0;
      int64_t n = 0;
      // Only plain digits pass, so "-5", "+5" and "1 2" are absent; a digit run too long for int64
      // still fails in from_chars with result_out_of_range.
      for (char c : t)
        if (c < '0' || c > '9') return std::nullopt;
      const auto r = std::from_chars(t.data(), t.data() + t.size(), n);
      if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return std::nullopt;
      return n;
    }
    default: return std::nullopt;
  }
}

EspecificacionCampo _campo(const ordered_json& objeto, const std::string& archivo) {
  EspecificacionCampo campo;
  // tipo_dato is trimmed and lowercased, so " VARCHAR " and "varchar" compare equal later.
  campo.nombre = nombre_canonico(_texto(objeto, "nombre"));
  campo.tipo_dato = a_minusculas(recortar(_texto(objeto, "tipo_dato")));
  struct Entero {
    const char* clave;
    int64_t EspecificacionCampo::*destino;
    bool acepta_booleano;
  };
  // Member pointers let the three integer fields share one read-and-report loop; only acepta_nulo
  // takes true or false, as 1 or 0.
  static const Entero enteros[] = {
      {"longitud", &EspecificacionCampo::longitud, false},
      {"precision", &EspecificacionCampo::precision, false},
      {"acepta_nulo", &EspecificacionCampo::acepta_nulo, true},
  };
  for (const auto& e : enteros) {
    const auto valor = _entero(objeto, e.clave, e.acepta_booleano);
    // A missing key already reads as 0, so this error means a present value that is not a whole
    // number.
    if (!valor)
      throw ErrorZema("Valor no entero en '" + std::string(e.clave) + "' del campo " + texto_visible(campo.nombre) +
                      " de " + texto_visible(archivo) + " en " + UBICACION + ".");
    campo.*e.destino = *valor;
  }
  return campo;
}

}  // namespace

fs::path ruta_estructura() { return directorio_recursos() / "ValidadorZEMA" / "estructura.json"; }

MapaEspecificaciones cargar_especificaciones_archivos(const std::optional<std::string>& codigo_tipo_envio) {
  MapaEspecificaciones especificaciones;
  const fs::path ruta = ruta_estructura();
  std::error_code ec;
  // A missing document yields an empty map rather than an error; a failed existence check is also
  // treated as missing.
  if (!fs::exists(ruta, ec)) return especificaciones;
  const ordered_json documento = leer_json_referencia(ruta);
  if (!documento.is_object()) _forma_invalida("debe contener un objeto JSON");

  for (const auto& tipo : _lista_objetos(documento, "tipos_envio", "del documento")) {
    // With no code requested, every type is read and their files merged into one map.
    if (codigo_tipo_envio) {
      // Only a text code can be selected: the number 1 is not "01".
      const auto codigo = tipo.find("codigo");
      if (codigo == tipo.end() || !codigo->is_string() ||
          recortar(codigo->get_ref<const std::string&>()) != *codigo_tipo_envio)
        continue;
    }
    for (const auto& archivo : _lista_objetos(tipo, "archivos", "de un tipo de envío")) {
      const std::string nombre(recortar(_texto(archivo, "nombre")));
      const auto campos = archivo.find("campos");
      EspecificacionesArchivo lista;
      // Missing or null "campos" still records the file, with an empty list.
      if (campos != archivo.end() && !campos->is_null()) {
        if (!campos->is_array())
          throw ErrorZema("\"campos\" de " + texto_visible(nombre) + " en " + UBICACION + " debe ser una lista.");
        for (const auto& campo : *campos) {
          if (!campo.is_object())
            throw ErrorZema("Un elemento de \"campos\" de " + texto_visible(nombre) + " en " + UBICACION +
                            " no es un objeto.");
          lista.push_back(_campo(campo, nombre));
        }
      }
      // Keys are lowercased, so "Archivo.TXT" and "archivo.txt" share one entry and the later one
      // replaces the earlier.
      especificaciones[a_minusculas(nombre)] = std::move(lista);
    }
  }
  return especificaciones;
}

MapaEspecificaciones cargar_especificaciones_archivos_icc() { return cargar_especificaciones_archivos("01"); }

}  // namespace zema
