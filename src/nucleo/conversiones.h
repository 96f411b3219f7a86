#pragma once
// Value conversions that every rule uses to read a cell, and column-name
// normalisation. None of them depends on the process locale.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/tabla.h"

namespace zema {

// Shortest text that reads back as the same double, always with a decimal
// part (2.0, 1234.5), in exponent form at magnitudes >= 1e16 or < 1e-4 (1e+16, 1e-05).
std::string texto_decimal(double v);

// Trims, drops a trailing ".0" after digits only, then one pair of enclosing
// double quotes, and trims again. The result is a view of the same bytes.
std::string_view limpiar_texto_completo(std::string_view v);
// True for the text most cells hold, which limpiar_texto leaves as it is:
// plain ASCII ends that are neither blank nor a quote, and no ".0" ending.
// False says nothing either way.
inline bool limpio_a_simple_vista(std::string_view v) {
  if (v.empty()) return false;
  const unsigned char primero = static_cast<unsigned char>(v.front());
  const unsigned char ultimo = static_cast<unsigned char>(v.back());
  return primero > 0x20 && primero < 0x80 && primero != '"' && ultimo > 0x20 && ultimo < 0x80 && ultimo != '"' &&
         (ultimo != '0' || v.size() < 3 || v[v.size() - 2] != '.');
}
inline std::string_view limpiar_texto(std::string_view v) {
  // Checked here so the common case costs no call.
  return limpio_a_simple_vista(v) ? v : limpiar_texto_completo(v);
}
inline std::string_view limpiar_texto(const char* v) { return limpiar_texto(std::string_view(v)); }
std::string limpiar_texto(int64_t v);
std::string limpiar_texto(double v);
std::string limpiar_texto(const std::optional<int64_t>& v);
std::string limpiar_texto(const std::optional<double>& v);

// Reads a decimal number in plain notation (sign, digits, optional point and
// exponent; one underscore between digits is ignored). Absent when the text
// does not read or the value is not finite.
std::optional<double> leer_decimal(std::string_view texto);

// Whole number of a cell (truncated toward zero), or `defecto` when empty,
// "N/D", "N/A", "NA" or unreadable. Commas are not removed.
std::optional<int64_t> a_entero(std::string_view v, std::optional<int64_t> defecto = std::nullopt);
// Decimal number of a cell with every comma removed, or `defecto`.
double a_decimal(std::string_view v, double defecto = 0.0);
std::optional<double> a_decimal_opcional(std::string_view v, std::optional<double> defecto);

// Two decimals rounded half to even on the stored value, no thousands separator.
std::string formato_monto(double v);

// Ordered map of column-name aliases: name in a file -> canonical name.
using MapaAlias = std::vector<std::pair<std::string, std::string>>;

// Column-name aliases of the report files.
inline const MapaAlias ALIAS_CAMPOS = {
    {"Id_tipo_persona", "id_tipo_persona"}, {"Id_tipo_grupo", "id_tipo_grupo"},
    {"Id_origen_fondo", "id_origen_fondo"}, {"Subordinada", "subordinada"},
    {"Id_moneda", "id_moneda"},             {"Saldo_inicial", "saldo_inicial"},
    {"Saldo", "saldo"},
};

// The name trimmed and replaced through ALIAS_CAMPOS when listed there.
std::string nombre_canonico(std::string_view nombre);
// Trims every column name and replaces it through `aliases` when listed.
void normalizar_columnas(Tabla& tabla, const MapaAlias* aliases = nullptr);

}  // namespace zema
