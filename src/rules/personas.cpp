#include "rules/personas.h"

#include "intake/conversiones.h"
#include "rules/entorno.h"

namespace zema {

void declarar_reglas_personas(ReglasDeclaradas&) {}

void duplicados_persona(const EntornoReglas&, Hallazgos&) {}

void pasada_persona(const EntornoReglas&, Hallazgos&) {}

}  // namespace zema
