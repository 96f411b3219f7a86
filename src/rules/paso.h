#pragma once
// What every step of the per-credit pass receives: the read-only environment
// of the run, the record's shared values and the sink bound to the record.
#include "rules/fila_credito.h"
#include "rules/hallazgos.h"
#include "rules/regla.h"

namespace zema {

struct EntornoReglas;

// One step of the per-credit pass.
using PasoCredito = void (*)(const EntornoReglas&, const FilaCredito&, SalidaCredito&);

}  // namespace zema
