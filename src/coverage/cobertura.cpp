#include "coverage/cobertura.h"

#include <cmath>
#include <filesystem>
#include <limits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "nucleo/error.h"
#include "reference/recursos.h"

namespace zema {

namespace fs = std::filesystem;

namespace {

constexpr const char* NOMBRE_CATALOGO = "reglas_icc.json";

// The catalogue beside the executable overrides the shipped one.
fs::path _ruta_catalogo() {
  const fs::path relativa = fs::path("ValidadorZEMA") / NOMBRE_CATALOGO;
  for (const fs::path& base : {directorio_ejecutable(), directorio_recursos()}) {
    std::error_code ec;
    const fs::path ruta = base / relativa;
    if (fs::is_regular_file(ruta, ec)) return ruta;
  }
  throw ErrorZema(fmt::format("No se encontró ValidadorZEMA/{}.", NOMBRE_CATALOGO));
}

// Whole records from a count: cut toward zero, never below 0.
int64_t _registros(double registros) {
  if (!(registros > 0)) return 0;
  if (registros >= static_cast<double>(std::numeric_limits<int64_t>::max()))
    return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(std::trunc(registros));
}

}  // namespace

MapaReglasICC cargar_reglas_icc() {
  const nlohmann::ordered_json documento = leer_json_referencia(_ruta_catalogo());
  MapaReglasICC reglas;
  for (auto& r : leer_reglas_catalogo(documento, NOMBRE_CATALOGO))
    reglas.fijar(r.codigo, ReglaICC{r.codigo, std::move(r.archivo), std::move(r.descripcion)});
  if (reglas.size() != CANTIDAD_REGLAS_ICC)
    throw ErrorZema(fmt::format("El catálogo debe contener {} reglas oficiales; contiene {}.", CANTIDAD_REGLAS_ICC,
                                reglas.size()));
  return reglas;
}

SeguimientoCobertura::SeguimientoCobertura(MapaReglasICC reglas)
    : reglas_(reglas.empty() ? cargar_reglas_icc() : std::move(reglas)) {
  for (const auto& [codigo, regla] : reglas_)
    entradas_[codigo] = EntradaCobertura{std::string(ESTADO_NO_EVALUADA), 0, std::string(MOTIVO_NO_EJECUTADA)};
}

const EntradaCobertura& SeguimientoCobertura::entrada(std::string_view codigo) const {
  auto it = entradas_.find(codigo);
  if (it == entradas_.end()) throw ErrorZema(fmt::format("La regla {} no existe en el Manual ICC V1.9.", codigo));
  return it->second;
}

void SeguimientoCobertura::_marcar(std::string_view codigo, std::string_view estado, double registros,
                                   std::string_view motivo) {
  auto it = entradas_.find(codigo);
  if (it == entradas_.end()) throw ErrorZema(fmt::format("La regla {} no existe en el Manual ICC V1.9.", codigo));
  it->second = EntradaCobertura{std::string(estado), _registros(registros), std::string(motivo)};
}

void SeguimientoCobertura::marcar_evaluada(std::string_view codigo, double registros, std::string_view motivo) {
  _marcar(codigo, ESTADO_VALIDADA, registros, motivo);
}

void SeguimientoCobertura::marcar_parcial(std::string_view codigo, double registros, std::string_view motivo) {
  _marcar(codigo, ESTADO_PARCIAL, registros, motivo);
}

void SeguimientoCobertura::marcar_no_evaluable(std::string_view codigo, std::string_view motivo) {
  _marcar(codigo, ESTADO_NO_EVALUADA, 0, motivo);
}

void SeguimientoCobertura::marcar_excluida(std::string_view codigo) {
  _marcar(codigo, ESTADO_EXCLUIDA, 0, MOTIVO_EXCLUIDA);
}

void SeguimientoCobertura::marcar_archivo_no_seleccionado(std::string_view archivo) {
  const std::string motivo = fmt::format("No se seleccionó el archivo {}.", archivo);
  for (const auto& [codigo, regla] : reglas_) {
    if (regla.archivo != archivo) continue;
    if (entradas_.at(codigo).motivo == MOTIVO_NO_EJECUTADA) marcar_no_evaluable(codigo, motivo);
  }
}

TablaValores SeguimientoCobertura::a_dataframe() const {
  TablaValores tabla;
  tabla.columnas = COLUMNAS_COBERTURA;
  tabla.filas.reserve(reglas_.size());
  for (const auto& [codigo, regla] : reglas_) {
    const EntradaCobertura& e = entradas_.at(codigo);
    tabla.filas.push_back({Valor{regla.archivo}, Valor{codigo}, Valor{regla.descripcion}, Valor{e.estado},
                           Valor{e.registros_evaluados}, Valor{e.motivo}});
  }
  return tabla;
}

}  // namespace zema
