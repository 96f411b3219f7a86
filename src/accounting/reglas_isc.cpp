/*
 * Loads the ISC rule catalogue from its JSON reference file once per process and answers lookups
 * by rule code. _leer_reglas_isc requires a JSON object whose "reglas" key, when present and not
 * null, is a list of objects, each with the text fields codigo, archivo and descripcion. It then
 * rejects any catalogue whose size differs from CANTIDAD_REGLAS_ISC. cargar_reglas_isc keeps the
 * result in a process-wide CacheProceso, buscar_regla_isc throws ErrorZema for an unknown code,
 * and the reset function clears the cache so tests can reload it.
 */
#include "accounting/reglas_isc.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "accounting/lectura_referencia.h"
#include "intake/error.h"
#include "reference/recursos.h"

namespace zema {

namespace {

constexpr std::string_view _NOMBRE_CATALOGO = "reglas_isc.json";

CacheProceso<MapaReglasISC>& _cache() {
  static CacheProceso<MapaReglasISC> cache;
  return cache;
}

// Required field of a rule entry, taken as text.
std::string _campo(const nlohmann::ordered_json& entrada, const char* clave, size_t posicion) {
  auto it = entrada.find(clave);
  if (it == entrada.end())
    throw ErrorZema(fmt::format("La regla {} de ValidadorZEMA/{} no tiene el campo {}.", posicion, _NOMBRE_CATALOGO,
                                clave));
  return texto_json(*it);
}

MapaReglasISC _leer_reglas_isc() {
  const nlohmann::ordered_json documento = leer_json_referencia(ubicar_referencia_contable(_NOMBRE_CATALOGO));
  if (!documento.is_object())
    throw ErrorZema(fmt::format("ValidadorZEMA/{} debe contener un objeto JSON.", _NOMBRE_CATALOGO));
  MapaReglasISC reglas;
  auto lista = documento.find("reglas");
  // A missing or null "reglas" key is not an error by itself; it leaves the map empty and the
  // count check below decides.
  if (lista != documento.end() && !lista->is_null()) {
    if (!lista->is_array())
      throw ErrorZema(fmt::format("La clave reglas de ValidadorZEMA/{} debe ser una lista.", _NOMBRE_CATALOGO));
    size_t posicion = 0;
    for (const auto& entrada : *lista) {
      // Positions are counted from 1, so the first entry is named "La regla 1" in the messages.
      ++posicion;
      if (!entrada.is_object())
        throw ErrorZema(
            fmt::format("La regla {} de ValidadorZEMA/{} no es un objeto JSON.", posicion, _NOMBRE_CATALOGO));
      std::string codigo = _campo(entrada, "codigo", posicion);
      ReglaISC regla{_campo(entrada, "archivo", posicion), codigo, _campo(entrada, "descripcion", posicion)};
      reglas.fijar(codigo, std::move(regla));
    }
  }
  // The count check runs on the finished map, after every entry has been read, so a malformed
  // entry is reported before a wrong total.
  if (reglas.size() != CANTIDAD_REGLAS_ISC)
    throw ErrorZema(fmt::format("El catálogo ISC debe contener {} reglas oficiales; contiene {}.", CANTIDAD_REGLAS_ISC,
                                reglas.size()));
  return reglas;
}

}  // namespace

// The catalogue is read on the first call only; later calls return the cached map until the test
// reset clears it.
const MapaReglasISC& cargar_reglas_isc() { return _cache().obtener(_leer_reglas_isc); }

const ReglaISC& buscar_regla_isc(std::string_view codigo) {
  if (const ReglaISC* regla = cargar_reglas_isc().buscar(codigo)) return *regla;
  throw ErrorZema(fmt::format("La regla {} no existe en ValidadorZEMA/{}.", codigo, _NOMBRE_CATALOGO));
}

void reiniciar_cache_reglas_isc_para_pruebas() { _cache().reiniciar(); }

}  // namespace zema
