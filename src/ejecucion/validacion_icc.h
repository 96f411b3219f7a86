#pragma once
// The ICC half of a run: loads the files of a period, checks structure and
// field types, runs the record rules and the additional-file validators,
// records coverage, and returns the findings and tables.
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "nucleo/fechas.h"
#include "coverage/cobertura.h"
#include "coverage/resumen.h"
#include "nucleo/inconsistencia.h"
#include "nucleo/tabla.h"
#include "reference/configuracion.h"
#include "ejecucion/seleccion.h"
#include "rules/columnas_credito.h"

namespace zema {

// The built-in credit columns, used when the layout has no credit definition.
inline const std::vector<std::string> COLUMNAS_CREDITO_ESPERADAS(NOMBRES_COLUMNAS_CREDITO.begin(),
                                                                 NOMBRES_COLUMNAS_CREDITO.end());

inline const std::vector<std::string> COLUMNAS_PERSONA_ESPERADAS = {
    "fecha_nacimiento", "id_actividad_economica", "id_cedula_residencia", "id_estado_civil", "id_genero",
    "id_municipio", "id_persona", "id_tipo_persona", "id_tipo_documento", "id_tipo_grupo", "nombre", "id_pais",
    "pep", "id_tipo_persona_juridica",
};

inline const std::vector<std::string> COLUMNAS_CREDITO_PERSONA_ESPERADAS = {"id_credito", "id_persona",
                                                                           "id_tipo_documento", "id_moneda"};

inline const std::vector<std::string> COLUMNAS_ANALISTA_ESPERADAS = {"id_analista", "id_tipo_documento", "nombre",
                                                                    "id_genero"};

// The ICC half of a run: its findings lists, tables and the loaded files the ledger comparison reuses.
struct ResultadoValidacion {
  ListaHallazgos credito;
  ListaHallazgos persona;
  ListaHallazgos cruces;
  ListaHallazgos otras;
  TablaDiferida clasificacion;
  TablaDiferida situacion;
  TablaValores resumen;
  TablaValores cobertura;
  // The current ICC_Credito and ICC_Obligacion as loaded and cleaned (absent when not loaded).
  std::optional<Tabla> tabla_credito;
  std::optional<Tabla> tabla_obligacion;
};

// Validates the ICC files of `seleccion`, marking the coverage of the ICC rules in
// `cobertura` (a tracker of its own when null). Throws ErrorZema on unusable
// settings, reference data or an unsupported main-file format; data problems are findings.
ResultadoValidacion validar_icc(const Seleccion& seleccion, SeguimientoCobertura* cobertura = nullptr);

// Removes the findings whose Regla (cleaned) is disabled, keeping the order of the rest.
void filtrar_validaciones_desactivadas(ListaHallazgos& filas, const std::set<std::string>& excluidas);

}  // namespace zema
