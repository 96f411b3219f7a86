#pragma once
// The record rules of a run in their order: duplicate checks, the per-credit
// pass, the previous-period pass, the per-person pass and the credit-person
// pass; and the coverage marks taken from the rules' own declarations.
#include <cstdint>

#include "coverage/cobertura.h"
#include "rules/entorno.h"
#include "rules/hallazgos.h"
#include "rules/regla.h"

namespace zema {

// Every rule the record-rule families declare, family by family.
const ReglasDeclaradas& reglas_declaradas();

// The 43 steps of the per-credit pass, for every credit row in [desde, hasta).
void pasada_credito(const EntornoReglas& e, Hallazgos& h, size_t desde, size_t hasta);

// All record rules, in their order.
void ejecutar_reglas_registro(const EntornoReglas& e, Hallazgos& h);

// Which main files were loaded and how many rows each holds, for the coverage marks.
struct PresenciaArchivos {
  bool credito = false, persona = false, credito_persona = false, analista = false, linea_credito = false;
  bool tipo_cambio = false;
  int64_t filas_credito = 0, filas_persona = 0, filas_credito_persona = 0;
};

// Marks the declared credit, person and relation rules of the files present:
// evaluated, or not evaluable with the reason when what they need is missing.
void marcar_cobertura_reglas_registro(const PresenciaArchivos& presencia, SeguimientoCobertura& cobertura);

}  // namespace zema
