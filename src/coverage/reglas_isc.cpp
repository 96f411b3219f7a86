/*
 * Reads the catalogue of official ISC rules once per process through a process-wide cache, keyed
 * by code in catalogue order, and answers lookups by code from it. A reset forgets the kept
 * catalogue so tests can read the file again.
 */
#include "coverage/reglas_isc.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "reference/lectura_referencia.h"
#include "nucleo/error.h"
#include "reference/recursos.h"

namespace zema {

namespace {

constexpr std::string_view NOMBRE_CATALOGO = "reglas_isc.json";

CacheProceso<MapaReglasISC>& _cache() {
  static CacheProceso<MapaReglasISC> cache;
  return cache;
}

MapaReglasISC _leer_reglas_isc() {
  const nlohmann::ordered_json documento = leer_json_referencia(ubicar_referencia(NOMBRE_CATALOGO));
  MapaReglasISC reglas;
  for (auto& r : leer_reglas_catalogo(documento, NOMBRE_CATALOGO))
    reglas.fijar(r.codigo, ReglaISC{std::move(r.archivo), r.codigo, std::move(r.descripcion)});
  // Any count other than CANTIDAD_REGLAS_ISC throws, and the message names both the expected and
  // the actual count.
  if (reglas.size() != CANTIDAD_REGLAS_ISC)
    throw ErrorZema(fmt::format("El catálogo ISC debe contener {} reglas oficiales; contiene {}.", CANTIDAD_REGLAS_ISC,
                                reglas.size()));
  return reglas;
}

}  // namespace

// _leer_reglas_isc runs only when the cache holds nothing; later calls get the kept map.
const MapaReglasISC& cargar_reglas_isc() { return _cache().obtener(_leer_reglas_isc); }

const ReglaISC& buscar_regla_isc(std::string_view codigo) {
  if (const ReglaISC* regla = cargar_reglas_isc().buscar(codigo)) return *regla;
  throw ErrorZema(fmt::format("La regla {} no existe en ValidadorZEMA/{}.", codigo, NOMBRE_CATALOGO));
}

void reiniciar_cache_reglas_isc_para_pruebas() { _cache().reiniciar(); }

}  // namespace zema
