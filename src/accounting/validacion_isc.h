#pragma once
// Checks of the accounting balances file ISC_Saldos: the nine official ISC
// rules, the balance equation of each row and the continuity with the previous
// month, with their summary and coverage tables.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "coverage/cobertura.h"
#include "coverage/resumen.h"
#include "nucleo/inconsistencia.h"
#include "nucleo/regla.h"
#include "nucleo/tabla.h"

namespace zema {

// Coverage reasons of the ISC rules.
inline constexpr std::string_view MOTIVO_OFICIAL_ISC = "Regla oficial ISC ejecutada.";
inline constexpr std::string_view MOTIVO_PROPIA_ISC = "Control complementario ejecutado.";

// The findings and summary of an ISC check.
struct ResultadoISC {
  ListaHallazgos inconsistencias;  // structure findings first, then the rules
  TablaValores resumen;            // COLUMNAS_RESUMEN, one row per file and rule, both ascending
  int64_t filas = 0;               // rows of the current file
};

// The ledger's rules in coverage order: the nine official ones, its own two
// checks and the portfolio-versus-ledger comparison.
const ReglasDeclaradas& reglas_isc_declaradas();
// Adds the ledger's rules to `cobertura` (the official ones from reglas_isc.json).
void agregar_reglas_isc(SeguimientoCobertura& cobertura);

// Checks `actual` (absent: an empty file) and, for continuity, `anterior`.
// Column names are compared trimmed and in lower case. `inconsistencias_estructura`
// come first among the findings; findings of disabled codes (exact or `*` pattern)
// are dropped. `tipo_cambio_oficial` is accepted for the caller's convenience and
// not used. With `cobertura` (holding the ISC rules), marks every ISC rule there.
// Throws ErrorZema when the ISC rule catalogue or the chart of accounts cannot be
// read, or when a rule that fires is missing from the catalogue.
ResultadoISC validar_isc_saldos(const Tabla* actual, const Tabla* anterior, double tipo_cambio_oficial,
                                const std::vector<FilaInconsistencia>& inconsistencias_estructura = {},
                                const std::set<std::string>& validaciones_excluidas = {},
                                SeguimientoCobertura* cobertura = nullptr);

// Loads the current (and, when `ruta_anterior` is not empty, the previous)
// ISC_Saldos file against the isc_saldos layout of estructura.json, adds their
// structure and field findings ("ISC_Saldos" / "ISC_Saldos_Anterior") and checks
// them with validar_isc_saldos. Throws ErrorZema when the layout is missing, a
// file cannot be read or has an unsupported extension.
ResultadoISC validar_archivos_isc(const std::string& ruta_actual, const std::optional<std::string>& ruta_anterior,
                                  double tipo_cambio_oficial_corte,
                                  const std::optional<std::set<std::string>>& validaciones_excluidas = std::nullopt,
                                  SeguimientoCobertura* cobertura = nullptr);

}  // namespace zema
