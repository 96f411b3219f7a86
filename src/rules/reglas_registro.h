#pragma once
// The record rules of a run in their order: duplicate checks, the per-credit
// pass, the previous-period pass, the per-person pass and the credit-person
// pass, and the rules they declare.
#include <cstdint>

#include "rules/entorno.h"
#include "coverage/hallazgos.h"
#include "nucleo/regla.h"

namespace zema {

// Every rule the record-rule families declare, family by family.
const ReglasDeclaradas& reglas_declaradas();

// The 43 steps of the per-credit pass, for every credit row in [desde, hasta).
void pasada_credito(const EntornoReglas& e, Hallazgos& h, size_t desde, size_t hasta);

// All record rules, in their order.
void ejecutar_reglas_registro(const EntornoReglas& e, Hallazgos& h);

}  // namespace zema
