/*
 * Converts one column of the table at a time on first request and caches the result by name, so
 * later calls return the stored vector.
 */
#include "app/vista_numerica.h"

#include "intake/conversiones.h"

namespace zema {

const std::vector<std::optional<int64_t>>& VistaNumerica::enteros(std::string_view columna) const {
  if (auto it = enteros_.find(columna); it != enteros_.end()) return it->second;
  // A column that does not exist yields a vector of absent values as long as the table, cached
  // like any other.
  std::vector<std::optional<int64_t>> valores(tabla_->num_filas());
  if (const int c = tabla_->indice_columna(columna); c >= 0)
    for (size_t f = 0; f < valores.size(); ++f) valores[f] = a_entero(tabla_->celda(f, static_cast<size_t>(c)));
  // The name is stored as a std::string copy because the view may not outlive the call. The
  // returned reference stays valid because map nodes do not move.
  return enteros_.emplace(std::string(columna), std::move(valores)).first->second;
}

const std::vector<double>& VistaNumerica::decimales(std::string_view columna) const {
  if (auto it = decimales_.find(columna); it != decimales_.end()) return it->second;
  std::vector<double> valores(tabla_->num_filas(), 0.0);
  if (const int c = tabla_->indice_columna(columna); c >= 0)
    for (size_t f = 0; f < valores.size(); ++f) valores[f] = a_decimal(tabla_->celda(f, static_cast<size_t>(c)));
  return decimales_.emplace(std::string(columna), std::move(valores)).first->second;
}

}  // namespace zema
