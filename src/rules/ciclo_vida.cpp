#include "rules/ciclo_vida.h"

#include "intake/conversiones.h"
#include "rules/entorno.h"

namespace zema {

void declarar_reglas_ciclo_vida(ReglasDeclaradas&) {}

std::vector<std::string> separar_creditos_anteriores(std::string_view) { return {}; }

void paso_clasificacion_saldo_estado(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}
void paso_creditos_origen(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}
void paso_estado_situacion(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}
void paso_prorroga_datos(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}
void paso_monto_saneado(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}
void paso_provision_cartera_activa(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}
void paso_prorroga_fechas(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}
void paso_situacion_no_aplica(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}
void paso_clasificacion_situacion(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}
void paso_cancelados(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}
void paso_desincorporados(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}
void paso_saneados(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}

}  // namespace zema
