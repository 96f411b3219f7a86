#pragma once
// Reading and comparing the amounts of the ledger checks: numbers in plain
// notation only, and balances that match to the cent.
#include <cstdint>
#include <optional>
#include <string_view>

namespace zema {

// The text (already trimmed) as a decimal number in plain notation: optional
// sign, digits, optional point and exponent, no thousands separator or decimal
// comma. Empty, unreadable and non-finite texts are absent.
std::optional<double> leer_numero_saldo(std::string_view texto);

// The number as a whole number when it has no fractional part (1, 1.0 and 01
// give 1) and fits in 64 bits; otherwise absent.
std::optional<int64_t> entero_de_numero(std::optional<double> numero);

// The value rounded to two decimals, half to even on the stored binary value;
// never a negative zero.
double redondear_centavos(double valor);

// True when a - b rounds to zero cents: differences below half a cent match.
bool saldos_coinciden(double a, double b);

}  // namespace zema
