#pragma once
// Numeric view of the credit table: for a column, its cells read as whole
// numbers (a_entero, absent when unreadable) and as decimals (a_decimal, 0.0
// when unreadable). Each column is converted once, on first use.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "intake/tabla.h"

namespace zema {

class VistaNumerica {
public:
  explicit VistaNumerica(const Tabla& tabla) : tabla_(&tabla) {}

  // The "_int" column: whole number per row, absent when the cell does not read
  // (or the column does not exist).
  const std::vector<std::optional<int64_t>>& enteros(std::string_view columna) const;
  // The "_num" column: decimal per row, 0.0 when the cell does not read.
  const std::vector<double>& decimales(std::string_view columna) const;

  std::optional<int64_t> entero(size_t fila, std::string_view columna) const { return enteros(columna)[fila]; }
  double decimal(size_t fila, std::string_view columna) const { return decimales(columna)[fila]; }

private:
  const Tabla* tabla_;
  mutable std::map<std::string, std::vector<std::optional<int64_t>>, std::less<>> enteros_;
  mutable std::map<std::string, std::vector<double>, std::less<>> decimales_;
};

}  // namespace zema
