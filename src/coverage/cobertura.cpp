/*
 * Tracks, for every rule of the official ICC catalogue and for the ISC_Saldos rules added later,
 * whether it was validated, partly validated, not evaluated or excluded, with a record count and a
 * reason. SeguimientoCobertura starts each entry as not evaluated with MOTIVO_NO_EJECUTADA. The
 * marcar_ methods then overwrite entries by code, and an unknown code raises ErrorZema.
 * marcar_declaradas derives each rule's state from what Disponibles reports as loaded, and
 * a_dataframe and tabla_isc turn the entries into tables with COLUMNAS_COBERTURA. Because each
 * mark replaces the whole entry, the last call for a code decides its row.
 */
#include "coverage/cobertura.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "nucleo/error.h"
#include "reference/configuracion.h"
#include "reference/lectura_referencia.h"
#include "reference/recursos.h"

namespace zema {

namespace fs = std::filesystem;

namespace {

constexpr const char* NOMBRE_CATALOGO = "reglas_icc.json";

// Whole records from a count: cut toward zero, never below 0.
int64_t _registros(double registros) {
  // Writing the test as !(x > 0) sends 0, negatives and NaN to 0.
  if (!(registros > 0)) return 0;
  // Counts at or beyond the int64_t range are clamped, because casting them would be undefined.
  if (registros >= static_cast<double>(std::numeric_limits<int64_t>::max()))
    return std::numeric_limits<int64_t>::max();
  // trunc cuts toward zero, so 12.9 gives 12.
  return static_cast<int64_t>(std::trunc(registros));
}

}  // namespace

void verificar_reglas_declaradas(const ReglasDeclaradas& reglas, const MapaReglasICC& catalogo) {
  // Only codes starting with "01." are checked against the catalogue; declared rules with other
  // prefixes pass.
  for (const Regla* regla : reglas)
    if (regla->codigo.starts_with("01.") && !catalogo.contiene(regla->codigo))
      throw ErrorZema(fmt::format("La regla {} no existe en el Manual ICC V1.9.", regla->codigo));
}

bool Disponibles::cumple(const Necesidad& n, std::string_view catalogo) const {
  switch (n.requisito) {
    case Requisito::ninguno: return true;
    case Requisito::nunca: return false;
    // An unset hay_catalogo callback counts as no catalogue, so the requirement is not met.
    case Requisito::catalogo: return hay_catalogo && hay_catalogo(catalogo);
    // Every other requirement is met only when it is listed in requisitos.
    default: return requisitos.contains(n.requisito);
  }
}

std::string motivo_requisito(const Necesidad& n, std::string_view catalogo) {
  // A rule's own reason takes precedence over the default text of its requirement.
  if (!n.motivo.empty()) return std::string(n.motivo);
  switch (n.requisito) {
    case Requisito::credito: return "No se seleccionó ICC_Credito.";
    case Requisito::persona: return "No se seleccionó ICC_Persona.";
    case Requisito::credito_persona: return "No se seleccionó ICC_Credito_Persona.";
    case Requisito::linea_credito: return "No se seleccionó ICC_Linea_Credito.";
    case Requisito::analista: return "No se seleccionó ICC_Analista.";
    case Requisito::obligacion: return "No se seleccionó ICC_Obligacion.";
    case Requisito::transacciones: return "No se proporcionó ICC_Trx_Obligaciones del período actual.";
    case Requisito::obligacion_anterior: return "No se proporcionó ICC_Obligacion del período anterior.";
    case Requisito::isc_anterior: return "No se seleccionó ISC_Saldos del período anterior.";
    case Requisito::tipo_cambio: return "No se proporcionó el tipo de cambio oficial de corte.";
    case Requisito::catalogo: return fmt::format("No se encontró el catálogo {}.", catalogo);
    case Requisito::departamentos: return "No se encontró el catálogo de departamentos.";
    case Requisito::ninguno:
    case Requisito::nunca: break;
  }
  // ninguno and nunca have no default text, so they give an empty reason.
  return {};
}

MapaReglasICC cargar_reglas_icc() {
  const nlohmann::ordered_json documento = leer_json_referencia(ubicar_referencia(NOMBRE_CATALOGO));
  MapaReglasICC reglas;
  for (auto& r : leer_reglas_catalogo(documento, NOMBRE_CATALOGO))
    reglas.fijar(r.codigo, ReglaICC{r.codigo, std::move(r.archivo), std::move(r.descripcion)});
  // The catalogue must hold exactly CANTIDAD_REGLAS_ICC rules; any other count stops the run with
  // ErrorZema.
  if (reglas.size() != CANTIDAD_REGLAS_ICC)
    throw ErrorZema(fmt::format("El catálogo debe contener {} reglas oficiales; contiene {}.", CANTIDAD_REGLAS_ICC,
                                reglas.size()));
  return reglas;
}

SeguimientoCobertura::SeguimientoCobertura(MapaReglasICC reglas)
    : reglas_(reglas.empty() ? cargar_reglas_icc() : std::move(reglas)) {
  // Every official rule starts with MOTIVO_NO_EJECUTADA, the reason that
  // marcar_archivo_no_seleccionado tests to find rules no step has touched yet.
  for (const auto& [codigo, regla] : reglas_)
    entradas_[codigo] = EntradaCobertura{std::string(ESTADO_NO_EVALUADA), 0, std::string(MOTIVO_NO_EJECUTADA)};
}

void SeguimientoCobertura::agregar_isc(const std::vector<std::array<std::string, 3>>& oficiales,
                                      const ReglasDeclaradas& propias) {
  for (const auto& [codigo, archivo, descripcion] : oficiales) {
    isc_.push_back({codigo, archivo, descripcion, true});
    // Official ISC_Saldos codes are reset to not evaluated unconditionally, even if the code
    // already had an entry.
    entradas_[codigo] = EntradaCobertura{std::string(ESTADO_NO_EVALUADA), 0, std::string(MOTIVO_NO_EJECUTADA)};
  }
  for (const Regla* r : propias) {
    // Own rules without a description are left out, as is any code that contiene already reports,
    // so no code is added twice.
    if (r->descripcion.empty() || contiene(r->codigo)) continue;
    isc_.push_back({std::string(r->codigo), std::string(r->archivo_catalogo), std::string(r->descripcion), false});
    entradas_[std::string(r->codigo)] =
        EntradaCobertura{std::string(ESTADO_NO_EVALUADA), 0, std::string(MOTIVO_NO_EJECUTADA)};
  }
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
  // The count passes through _registros, so a negative or fractional count is stored as a whole
  // number not below zero.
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
    // Only rules that still hold MOTIVO_NO_EJECUTADA change, so a reason set earlier by another
    // step is kept.
    if (entradas_.at(codigo).motivo == MOTIVO_NO_EJECUTADA) marcar_no_evaluable(codigo, motivo);
  }
}

std::string_view SeguimientoCobertura::_archivo(std::string_view codigo) const {
  if (const ReglaICC* r = reglas_.buscar(codigo)) return r->archivo;
  // Codes outside the ICC catalogue are taken as ISC_Saldos rules and looked up under
  // ARCHIVO_COBERTURA_ISC.
  return ARCHIVO_COBERTURA_ISC;
}

void SeguimientoCobertura::marcar_declaradas(const ReglasDeclaradas& declaradas, const Disponibles& d) {
  for (const Regla* r : declaradas) {
    // Untracked rules are skipped without error, as are rules whose file has no row count in
    // d.filas.
    if (!contiene(r->codigo)) continue;
    const auto archivo = d.filas.find(_archivo(r->codigo));
    if (archivo == d.filas.end()) continue;
    const auto propios = d.registros.find(r->codigo);
    // A rule's own record count, when given, replaces its file's row count. For example, a file of
    // 500 rows with 120 registros for the rule gives 120.
    const double filas = static_cast<double>(propios == d.registros.end() ? archivo->second : propios->second);
    bool marcada = false;
    // necesita is tested before tambien, and the first unmet one decides the state. A partial need
    // keeps the count; any other unmet need marks the rule not evaluated with zero records.
    for (const Necesidad* n : {&r->necesita, &r->tambien}) {
      if (d.cumple(*n, r->catalogo)) continue;
      const std::string motivo = motivo_requisito(*n, r->catalogo);
      if (n->parcial) marcar_parcial(r->codigo, filas, motivo);
      else marcar_no_evaluable(r->codigo, motivo);
      marcada = true;
      break;
    }
    if (!marcada) marcar_evaluada(r->codigo, filas, r->motivo_evaluada);
  }
}

void SeguimientoCobertura::marcar_excluidas_icc(const std::set<std::string>& excluidas) {
  // Codes outside the ICC catalogue are ignored here; marcar_excluidas_isc handles the ISC_Saldos
  // codes.
  for (const auto& codigo : excluidas)
    if (reglas_.contiene(codigo)) marcar_excluida(codigo);
}

void SeguimientoCobertura::marcar_excluidas_isc(const std::set<std::string>& excluidas) {
  for (const FilaIsc& f : isc_)
    if (validacion_esta_excluida(f.codigo, excluidas)) marcar_excluida(f.codigo);
}

void SeguimientoCobertura::marcar_isc_no_seleccionado() {
  // The flag also makes tabla_isc hide the program's own ISC_Saldos rules, so only the official
  // ones stay, marked not evaluated.
  isc_no_seleccionado_ = true;
  for (const FilaIsc& f : isc_)
    if (f.oficial) marcar_no_evaluable(f.codigo, "No se seleccionó el archivo ISC_Saldos actual.");
}

TablaValores SeguimientoCobertura::tabla_isc() const {
  TablaValores tabla;
  tabla.columnas = COLUMNAS_COBERTURA;
  for (const FilaIsc& f : isc_) {
    if (isc_no_seleccionado_ && !f.oficial) continue;
    const EntradaCobertura& e = entradas_.at(f.codigo);
    tabla.filas.push_back({Valor{f.archivo}, Valor{f.codigo}, Valor{f.descripcion}, Valor{e.estado},
                           Valor{e.registros_evaluados}, Valor{e.motivo}});
  }
  return tabla;
}

void SeguimientoCobertura::marcar_archivos_no_cargados(const Disponibles& d) {
  std::vector<std::string> archivos;
  for (const auto& [codigo, regla] : reglas_)
    if (std::find(archivos.begin(), archivos.end(), regla.archivo) == archivos.end()) archivos.push_back(regla.archivo);
  for (const auto& archivo : archivos)
    if (!d.filas.contains(archivo)) marcar_archivo_no_seleccionado(archivo);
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
