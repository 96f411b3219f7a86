#pragma once
// The one entry of the engine: every run — the positional command line,
// --completa and the window — goes through `ejecutar`.
#include <vector>

#include "ejecucion/informe.h"
#include "ejecucion/seleccion.h"
#include "libro/libro_resultado.h"
#include "nucleo/control.h"

namespace zema {

// Runs the whole validation of `seleccion`: the ICC files, then, when
// con_contabilidad, ISC_Saldos and the portfolio-versus-ledger comparison; then
// the documentation tables, the chart of accounts and the record of the inputs.
// Throws ErrorZema on unusable settings, reference data, parameters or an
// unsupported file; problems in the data are findings. With a `control`, the run
// reports its phases to it and stops with EjecucionCancelada within a fraction of
// a second of a request to stop (nucleo/control.h).
Informe ejecutar(const Seleccion& seleccion, ControlEjecucion* control = nullptr);

// Every file the run reads (ledgers, manual, previous period and settings
// included), with its label, name, size and SHA-256, in the order the workbook lists them.
std::vector<ArchivoEntrada> describir_archivos_entrada(const Seleccion& seleccion);

}  // namespace zema
