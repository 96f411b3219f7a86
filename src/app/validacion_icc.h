#pragma once
// One ICC validation run: loads the files of a period, checks structure and
// field types, runs the record rules and the additional-file validators,
// records coverage, and returns eight tables.
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/fechas.h"
#include "intake/inconsistencia.h"
#include "intake/tabla.h"
#include "reference/configuracion.h"

namespace zema {

inline const std::vector<std::string> COLUMNAS_CREDITO_ESPERADAS = {
    "cantidad_cuotas", "cantidad_prorrogas", "comision_acumulada_por_cobrar", "cuotas_vencidas",
    "dias_mora_interes", "dias_mora_principal", "fecha_otorgamiento", "fecha_vencimiento_credito",
    "id_clasificacion_credito", "id_tipo_credito", "id_credito", "id_credito_anterior", "id_destino_credito",
    "id_garantia", "id_linea", "id_modalidad_credito", "id_moneda", "id_municipio", "id_oficina",
    "id_origen_recursos", "id_periodo_cobro_interes", "id_periodo_cobro_principal", "id_sindicado",
    "id_situacion_credito", "id_tipo_agrupacion_credito", "interes_corriente", "interes_vencidos",
    "mto_adjudicacion_credito", "mto_intereses_por_vencer_030", "mto_intereses_por_vencer_060",
    "mto_intereses_por_vencer_090", "mto_intereses_por_vencer_120", "mto_intereses_por_vencer_180",
    "mto_intereses_por_vencer_360", "mto_intereses_por_vencer_mas_360", "mto_original", "mto_por_vencer_030",
    "mto_por_vencer_060", "mto_por_vencer_090", "mto_por_vencer_120", "mto_por_vencer_180", "mto_por_vencer_360",
    "mto_por_vencer_mas_360", "mto_prorrogado", "mto_saneado", "mto_vencido_015", "mto_vencido_030",
    "mto_vencido_060", "mto_vencido_090", "mto_vencido_120", "mto_vencido_180", "mto_vencido_360",
    "mto_vencido_mas_360", "observaciones", "otras_comisiones_por_cobrar", "provision", "saldo", "tasa",
    "tasa_costo_efectiva", "tasa_contrato", "tipo_cambio_oficial", "id_sector_economico", "id_met_atencion",
    "id_tipo_zona", "fecha_ultima_prorroga", "plazo_prorroga", "fecha_estado", "id_estado_credito", "cta_contable",
    "id_moneda_linea", "mto_en_mora", "id_credito_grupo", "id_analista",
};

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
