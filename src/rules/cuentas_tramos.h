#pragma once
// Account, delinquency and bucket rules of ICC_Credito: the ledger account of
// each credit against the chart, group, situation and state; interest past the
// delinquency limits; the balance against its maturity buckets.
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>

#include "rules/paso.h"

namespace zema {

void declarar_reglas_cuentas_tramos(ReglasDeclaradas& reglas);

// The accounts a credit may be booked in, asked of the chart once per distinct
// (group, situation, year of write-off) of a run. Safe to share between threads.
class CuentasEsperadas {
public:
  const std::set<std::string>& de(Codigo grupo, Codigo situacion, std::optional<int64_t> anio) const;

private:
  mutable std::mutex mutex_;
  mutable std::map<std::tuple<Codigo, Codigo, std::optional<int64_t>>, std::set<std::string>> calculadas_;
};

void paso_modo_pago_intereses(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);  // 13
void paso_formato_cuenta(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);       // 15
void paso_mora_mayor_90(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);        // 31
void paso_monto_mora(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);           // 35
void paso_saldo_tramos(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);         // 39
void paso_cuenta_contable(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);      // 40

}  // namespace zema
