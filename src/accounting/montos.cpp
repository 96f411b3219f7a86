#include "accounting/montos.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "intake/conversiones.h"

namespace zema {

std::optional<double> leer_numero_saldo(std::string_view texto) {
  if (texto.empty()) return std::nullopt;
  return leer_decimal(texto);
}

std::optional<int64_t> entero_de_numero(std::optional<double> numero) {
  if (!numero || std::trunc(*numero) != *numero) return std::nullopt;
  if (*numero >= 9.2233720368547758e18 || *numero < -9.2233720368547758e18) return std::nullopt;
  return static_cast<int64_t>(*numero);
}

double redondear_centavos(double valor) {
  if (!std::isfinite(valor)) return valor;
  // fmt rounds the exact binary value to two decimals, ties to even; the text is read back.
  const std::string texto = fmt::format("{:.2f}", valor);
  double r = 0.0;
  std::from_chars(texto.data(), texto.data() + texto.size(), r);
  return r + 0.0;
}

bool saldos_coinciden(double a, double b) { return redondear_centavos(a - b) == 0.0; }

}  // namespace zema
