#pragma once
// A credit as the credit file reports it in one period: the contract's state at the
// cut-off (balance, arrears, buckets, class, provision, account) with its planted
// fault applied in the current period. The ledger adds these records up too.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "generador/contrato.h"

namespace zema::generador {

struct FilaCredito {
  uint64_t semilla = 0;
  int periodo = 0;
  Contrato c;
  int estado = 6, situacion = 1, clasificacion = 1, clase_esperada = 1, modalidad = 1;
  int64_t dias = 0, cuotas_vencidas = 0, saldo = 0, vencido = 0, en_mora = 0, interes = 0, interes_vencido = 0;
  int64_t provision = 0, provision_requerida = 0, fecha_estado = 0, comision = 0, otras_comisiones = 0;
  int64_t mto_saneado = 0, mto_original = 0, tipo_cambio = 0, tasa_costo = 0, fecha_prorroga = 0, prorrogas = 0;
  int64_t oficina = 1, credito_grupo = -1, credito_anterior = -1;
  int64_t por_vencer[7] = {}, vencidos[8] = {};
  std::string_view cuenta;        // as reported
  std::string_view cuenta_mayor;  // where the ledger books its balance
  std::string_view destino, municipio, observacion;
  bool otorgamiento_dia_mes_anio = false;  // the grant date written dd/mm/yyyy
};

// Fills the credit `numero` as reported in `periodo`; false when it is not reported then.
bool fila_credito(const Modelo& m, size_t numero, int periodo, FilaCredito& f);

}  // namespace zema::generador
