#include "rules/cruces.h"

#include "intake/conversiones.h"
#include "rules/entorno.h"

namespace zema {

void declarar_reglas_cruces(ReglasDeclaradas&) {}

IndicesCruce construir_indices_cruce(const EntornoReglas&) { return {}; }

void duplicados_credito_persona(const EntornoReglas&, Hallazgos&) {}

void paso_analista_existente(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}
void paso_credito_en_relacion(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}
void paso_linea_credito(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}

void regla_credito_persona(const EntornoReglas&, std::string_view, Hallazgos&) {}

void pasada_credito_persona(const EntornoReglas&, Hallazgos&) {}

}  // namespace zema
