#pragma once
// The validators of the additional ICC files. Each receives its file as a
// cleaned table and reports its findings to the run's sink under its file's
// label: catalogue rules over all rows, then the checks of each row, then the
// file-wide checks. What each rule needs to be evaluated is declared with it;
// the run marks coverage from those declarations.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "additional/comun_adicionales.h"
#include "nucleo/fechas.h"
#include "nucleo/inconsistencia.h"
#include "nucleo/tabla.h"
#include "reference/catalogos.h"
#include "nucleo/regla.h"

namespace zema {

// ICC_Linea_Credito (01.002.xxx). `ids_persona` empty when ICC_Persona was not
// loaded; `tipo_cambio_corte` absent when the run has no official rate.
void validar_lineas_credito(const Tabla& tabla, ConsultaTextos ids_persona, const CatalogosLocales& catalogos,
                            Hallazgos& hallazgos, std::optional<double> tipo_cambio_corte);

// ICC_Analista (01.005.xxx), into the cross findings. `ids_analistas_credito` null when ICC_Credito was not loaded.
void validar_analistas(const Tabla& tabla, const ConjuntoTextos* ids_analistas_credito,
                       const CatalogosLocales& catalogos, Hallazgos& hallazgos);

// ICC_Obligacion (01.006.xxx and the cancellation and continuity checks).
// `df_anterior` is the previous period's obligation table, `df_transacciones`
// the month's transaction table; either may be null.
void validar_obligaciones(const Tabla& tabla, const CatalogosLocales& catalogos, Hallazgos& hallazgos,
                          const Tabla* df_anterior, const Tabla* df_transacciones, std::optional<Fecha> fecha_corte);

// Without a current ICC_Obligacion: every obligation of the previous period that
// still had a balance is reported as no longer reported.
void validar_obligaciones_sin_archivo_actual(const Tabla& anterior, Hallazgos& hallazgos);

// ICC_Trx_Obligaciones (01.010.xxx and the month, funding-origin and currency checks).
// `ids_obligacion` null when the current ICC_Obligacion was not loaded;
// `monedas_obligacion` empty then.
void validar_transacciones_obligaciones(const Tabla& tabla, const ConjuntoTextos* ids_obligacion,
                                        const CatalogosLocales& catalogos, Fecha fecha_corte, Hallazgos& hallazgos,
                                        const MonedasObligacion& monedas_obligacion = {});

// ICC_Recuperaciones (01.007.xxx).
void validar_recuperaciones(const Tabla& tabla, const CatalogosLocales& catalogos, Hallazgos& hallazgos);

// ICC_Colocaciones (01.008.xxx).
void validar_colocaciones(const Tabla& tabla, const CatalogosLocales& catalogos, Hallazgos& hallazgos);

// ICC_Adjudicaciones (01.009.xxx). `ids_credito` empty when ICC_Credito was not
// loaded; `departamentos` the 8-digit department codes (empty: no catalogue).
void validar_adjudicaciones(const Tabla& tabla, ConsultaTextos ids_credito, const CatalogosLocales& catalogos,
                            const std::set<std::string>& departamentos, Fecha fecha_corte, Hallazgos& hallazgos);

// The rules each validator declares, validator by validator, official and own codes.
void declarar_reglas_lineas_credito(ReglasDeclaradas& reglas);
void declarar_reglas_analistas(ReglasDeclaradas& reglas);
void declarar_reglas_obligaciones(ReglasDeclaradas& reglas);
void declarar_reglas_transacciones_obligaciones(ReglasDeclaradas& reglas);
void declarar_reglas_recuperaciones(ReglasDeclaradas& reglas);
void declarar_reglas_colocaciones(ReglasDeclaradas& reglas);
void declarar_reglas_adjudicaciones(ReglasDeclaradas& reglas);

// Every rule the seven validators declare, in the order the run calls them.
const ReglasDeclaradas& reglas_adicionales_declaradas();

}  // namespace zema
