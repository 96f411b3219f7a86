#include "rules/cuentas_tramos.h"

#include "intake/conversiones.h"
#include "rules/entorno.h"

namespace zema {

void declarar_reglas_cuentas_tramos(ReglasDeclaradas&) {}

void paso_modo_pago_intereses(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}
void paso_formato_cuenta(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}
void paso_mora_mayor_90(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}
void paso_monto_mora(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}
void paso_saldo_tramos(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}
void paso_cuenta_contable(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}

}  // namespace zema
