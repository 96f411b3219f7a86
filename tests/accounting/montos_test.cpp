/*
 * Tests the amount helpers: parsing balance text into doubles, turning whole doubles into 64-bit
 * integers, rounding to cents and comparing balances to the cent.
 */
#include "accounting/montos.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zema {
namespace {

// Exponent forms such as 1e2 parse, while commas, infinities, NaN and values that overflow a
// double, like 1e400, do not. Only whole values within 64 bits give an integer, so 1e19 gives
// none.
TEST(Montos, NumbersInPlainNotationOnly) {
  static const struct {
    const char* texto;
    std::optional<double> numero;
    std::optional<int64_t> entero;
  } casos[] = {
      {"1", 1.0, 1},          {"1.0", 1.0, 1},        {"01", 1.0, 1},         {"-2.50", -2.5, std::nullopt},
      {".5", 0.5, std::nullopt}, {"1e2", 100.0, 100}, {"-0", 0.0, 0},         {"1.5", 1.5, std::nullopt},
      {"", std::nullopt, std::nullopt},    {"abc", std::nullopt, std::nullopt}, {"1,5", std::nullopt, std::nullopt},
      {"1.2.3", std::nullopt, std::nullopt}, {"-", std::nullopt, std::nullopt}, {"inf", std::nullopt, std::nullopt},
      {"nan", std::nullopt, std::nullopt},   {"1e400", std::nullopt, std::nullopt},
      {"1e19", 1e19, std::nullopt},  // whole, but beyond 64 bits
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(leer_numero_saldo(caso.texto), caso.numero) << caso.texto;
    EXPECT_EQ(entero_de_numero(leer_numero_saldo(caso.texto)), caso.entero) << caso.texto;
  }
}

TEST(Montos, CentsRoundHalfToEvenOnTheStoredValue) {
  static const struct {
    double valor, centavos;
  } casos[] = {{0.125, 0.12}, {0.375, 0.38}, {2.675, 2.67} /* stored just below 2.675 */, {1000.004, 1000.0},
               {-250.5, -250.5}, {1e17, 1e17}};
  for (const auto& caso : casos) EXPECT_EQ(redondear_centavos(caso.valor), caso.centavos) << caso.valor;
  EXPECT_FALSE(std::signbit(redondear_centavos(-0.001)));
  EXPECT_TRUE(saldos_coinciden(100.0, 60.0 + 40.004));
  EXPECT_FALSE(saldos_coinciden(100.0, 60.0 + 40.01));
}

}  // namespace
}  // namespace zema
