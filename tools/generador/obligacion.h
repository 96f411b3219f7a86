#pragma once
// A funding obligation as reported in one period, with that period's movements:
// the previous period starts from a balance of its own, the current one from the
// previous end. ICC_Obligacion and ICC_Trx_Obligaciones write it; the ledger adds it up.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "generador/modelo.h"

namespace zema::generador {

struct FilaObligacion {
  uint64_t semilla = 0;
  size_t numero = 0;
  int periodo = 0;
  int moneda = 1;
  int64_t otorgamiento = 0, vencimiento = 0, aprobado = 0, tasa = 0, cuotas = 0, saldo = 0;
  size_t fondeador = 0;
  const CuentaObligacion* cuenta = nullptr;
  struct Movimiento {
    int tipo = 1;
    int64_t monto = 0;
  };
  std::vector<Movimiento> movimientos;
  // Index of the movement written (transaction file only).
  size_t movimiento = 0;

  // Principal falling due in each of the first twelve months, and the rest beyond a year.
  int64_t cuota_mensual() const { return saldo / 24; }
  int64_t mas_de_un_anio() const { return saldo - 12 * cuota_mensual(); }
  int64_t interes() const { return saldo * tasa / 1'000'000 / 12; }
};

void fila_obligacion(const Modelo& m, size_t o, int periodo, FilaObligacion& f);

}  // namespace zema::generador
