#include "accounting/montos.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "nucleo/conversiones.h"

namespace zema {

std::optional<double> leer_numero_saldo(std::string_view texto) {
  if (texto.empty()) return std::nullopt;
  // Most amounts are plain digits with a point: read them directly, the rest through leer_decimal.
  const size_t inicio = texto.front() == '-' ? 1 : 0;
  bool simple = texto.size() > inicio, digito = false;
  for (size_t i = inicio; i < texto.size() && simple; ++i) {
    const char c = texto[i];
    digito = digito || (c >= '0' && c <= '9');
    simple = (c >= '0' && c <= '9') || c == '.';
  }
  if (simple && digito) {
    double v = 0.0;
    const auto r = std::from_chars(texto.data(), texto.data() + texto.size(), v);
    if (r.ec == std::errc() && r.ptr == texto.data() + texto.size() && std::isfinite(v)) return v;
  }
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
