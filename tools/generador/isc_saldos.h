#pragma once
// The ledger of both months (ISC_Saldos): every account of the chart, the accounts the
// comparison reads carrying the portfolio's and the obligations' amounts.
#include <array>
#include <cstdint>
#include <map>
#include <string_view>

#include "generador/modelo.h"

namespace zema::generador {

struct Totales;

// Amounts of one account in one currency during a month.
struct FilaSaldo {
  uint64_t semilla = 0;
  std::string_view cuenta;
  int moneda = 0;
  int64_t inicial = 0, creditos = 0, debitos = 0, saldo = 0;
  void sumar(const FilaSaldo& o) {
    inicial += o.inicial, creditos += o.creditos, debitos += o.debitos, saldo += o.saldo;
  }
};

// Leaf accounts -> currency -> amounts, of one month.
using HojasMayor = std::map<std::string_view, std::map<int, FilaSaldo>>;

// The leaves of the current (0) and previous (1) month from what each month's files book.
std::array<HojasMayor, 2> hojas_mayor(const Modelo& m, const std::array<Totales, 2>& totales);

}  // namespace zema::generador
