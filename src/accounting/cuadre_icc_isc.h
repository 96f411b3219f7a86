#pragma once
// The portfolio against the ledger: fourteen regulatory concepts computed from
// ICC_Credito and ICC_Obligacion (in córdobas) and from the consolidated
// balances of ISC_Saldos (currency 0, as reported), side by side.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "nucleo/inconsistencia.h"
#include "nucleo/regla.h"
#include "nucleo/tabla.h"

namespace zema {

// Columns of the comparison table, in order.
inline const std::vector<std::string> COLUMNAS_CUADRE_ICC_ISC = {"#", "Concepto", "Datos Cartera", "Datos Contables",
                                                                "Diferencia"};

// Label written in `Archivo` of the comparison findings.
inline constexpr std::string_view ARCHIVO_CUADRE_ICC_ISC = "ICC / ISC_Saldos";

// The comparison's rule, CUADRE_ICC_ISC, as declared (its coverage needs, description and criterion).
const Regla& regla_cuadre();
void declarar_regla_cuadre(ReglasDeclaradas& reglas);

// The comparison table and its findings (one per concept whose difference is not zero).
struct ResultadoCuadre {
  TablaValores tabla;
  std::vector<FilaInconsistencia> inconsistencias;
};

// The comparison on loaded tables: `obligacion` absent or without rows makes
// concepts 8 to 14 unavailable (empty portfolio amount and difference). Cells
// are read through limpiar_texto. When CUADRE_ICC_ISC is disabled, an empty
// table with its columns and no findings.
ResultadoCuadre cuadre_saldos_icc_isc(const Tabla& credito, const Tabla* obligacion, const Tabla& isc_actual,
                                      double tipo_cambio_oficial_corte,
                                      const std::set<std::string>& validaciones_excluidas = {});

// Loads the files (structure findings discarded: the checks of each file report
// them) and compares them. Nothing is read when CUADRE_ICC_ISC is disabled.
// Throws ErrorZema when a file cannot be read or estructura.json is unusable.
ResultadoCuadre crear_cuadre_saldos_icc_isc(
    const std::string& ruta_credito, const std::optional<std::string>& ruta_obligacion,
    const std::string& ruta_isc_actual, double tipo_cambio_oficial_corte,
    const std::optional<std::set<std::string>>& validaciones_excluidas = std::nullopt);

// The same with the portfolio files already loaded the same way (as the ICC
// validation keeps them): only ISC_Saldos is read.
ResultadoCuadre crear_cuadre_desde_tablas(const Tabla& credito, const Tabla* obligacion,
                                          const std::string& ruta_isc_actual, double tipo_cambio_oficial_corte,
                                          const std::optional<std::set<std::string>>& validaciones_excluidas =
                                              std::nullopt);

}  // namespace zema
