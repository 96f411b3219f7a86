#pragma once
// One ICC validation run: loads the files of a period, checks structure and
// field types, runs the record rules and the additional-file validators,
// records coverage, and returns eight tables.
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "nucleo/fechas.h"
#include "nucleo/inconsistencia.h"
#include "nucleo/tabla.h"
#include "reference/configuracion.h"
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

struct ParametrosValidacion {
  std::optional<std::string> ruta_credito;
  std::optional<std::string> ruta_persona;
  std::optional<std::string> ruta_credito_persona;
  std::optional<std::string> ruta_analista;
  std::optional<std::string> ruta_manual;
  std::vector<std::pair<std::string, std::string>> rutas_adicionales;  // file key -> path, in order
  int edad_minima_nacimiento_anios = 18;
  std::optional<Fecha> fecha_corte;
  std::optional<PorcentajesProvision> porcentajes_provision;
  std::optional<double> tipo_cambio_oficial_corte;
  std::optional<std::string> ruta_periodo_anterior;
  std::optional<std::set<std::string>> validaciones_excluidas;
  // Hand back the loaded current ICC_Credito and ICC_Obligacion, so the ledger comparison need not read them again.
  bool conservar_tablas = false;
};

// The eight tables of a run, in the order the callers write them.
struct ResultadoValidacion {
  TablaValores credito;
  TablaValores persona;
  TablaValores cruces;
  TablaValores clasificacion;
  TablaValores situacion;
  TablaValores resumen;
  TablaValores otras;
  TablaValores cobertura;
  // Only with conservar_tablas: the current files as loaded and cleaned (absent when not loaded).
  std::optional<Tabla> tabla_credito;
  std::optional<Tabla> tabla_obligacion;
};

// Runs the whole validation. Throws ErrorZema on unusable settings, reference
// data or an unsupported main-file format; data problems are findings.
ResultadoValidacion validar_icc(const ParametrosValidacion& parametros);

// The findings whose Regla (cleaned) is not disabled, in order.
std::vector<FilaInconsistencia> filtrar_validaciones_desactivadas(std::vector<FilaInconsistencia> filas,
                                                                  const std::set<std::string>& excluidas);

// Distinct comma-separated field names of a summary group, in order of first appearance.
std::string combinar_campos_resumen(const std::vector<std::string>& campos);

// Findings counted per file and rule, sorted by count and then by code point;
// official codes take the catalogue's wording.
TablaValores construir_resumen(const std::vector<const std::vector<FilaInconsistencia>*>& listas,
                               const std::map<std::string, std::string>& descripciones_oficiales);

}  // namespace zema
