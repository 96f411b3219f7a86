#pragma once
// Checks every value of a loaded table against its declared field definitions
// (required fields, type, length, precision) and names the row of each finding.
#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/conversiones.h"
#include "intake/especificacion.h"
#include "nucleo/inconsistencia.h"
#include "nucleo/tabla.h"

namespace zema {

// Columns whose value identifies a row in findings, in order of preference.
inline constexpr std::array<std::string_view, 7> COLUMNAS_ID_REGISTRO = {
    "id_credito", "id_persona", "id_linea", "id_analista", "id_obligacion", "id_bien", "cta_contable"};

// Positions in `tabla` of the identifier columns it has, in order of preference.
std::vector<size_t> columnas_id_registro(const Tabla& tabla);

// Text that names row `fila` in findings: the first non-empty cleaned value of
// `columnas_id` (as given by columnas_id_registro), else `respaldo` as text.
std::string id_registro(const Tabla& tabla, size_t fila, std::span<const size_t> columnas_id, size_t respaldo);

// The same, looking the identifier columns up first (for occasional calls).
std::string id_registro(const Tabla& tabla, size_t fila, size_t respaldo);

// The same for any row: `celda(nombre)` gives the text of the named cell
// (std::string or std::string_view), empty when the row has no such column.
template <typename F>
  requires std::invocable<const F&, std::string_view>
std::string id_registro(const F& celda, size_t respaldo) {
  for (const std::string_view columna : COLUMNAS_ID_REGISTRO) {
    const auto valor = celda(columna);
    const std::string_view limpio = limpiar_texto(std::string_view(valor));
    if (!limpio.empty()) return std::string(limpio);
  }
  return std::to_string(respaldo);
}

// Every fault of `tabla` against `especificaciones`, row by row and, within a
// row, in definition order. `archivo` is the label written in each finding.
ListaHallazgos validar_datos_genericos_archivo(const Tabla& tabla, const EspecificacionesArchivo& especificaciones,
                                              const std::string& archivo);
// The same findings appended, in order, to those already in `destino`.
void validar_datos_genericos_archivo(const Tabla& tabla, const EspecificacionesArchivo& especificaciones,
                                     const std::string& archivo, ListaHallazgos& destino);

// Fault message of a cleaned value declared numeric(`longitud`,`precision`), or nothing when it fits.
std::optional<std::string> validar_valor_numerico(std::string_view valor, int64_t longitud, int64_t precision);

// Fault message of a value declared as a yyyymmdd date, or nothing when it is a real date.
std::optional<std::string> validar_valor_fecha(std::string_view valor);

// An economic-activity code of exactly seven or eight digits, zero-filled to
// eight; any other value unchanged.
std::string normalizar_codigo_actividad(std::string_view valor);

}  // namespace zema
