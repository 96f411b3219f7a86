#pragma once
// Rules of each ICC_Persona record: identifier against document type, dates,
// activity, municipality, name, coded fields, natural against legal persons.
#include "rules/paso.h"

namespace zema {

void declarar_reglas_personas(ReglasDeclaradas& reglas);

// 01.003.011: one finding per identifier that repeats, in order of first occurrence.
void duplicados_persona(const EntornoReglas& e, Hallazgos& h);

// The per-person pass, after the previous-period pass.
void pasada_persona(const EntornoReglas& e, Hallazgos& h);

}  // namespace zema
