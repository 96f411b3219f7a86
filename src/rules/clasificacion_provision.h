#pragma once
// Classification and provision: the expected classification by days past due,
// contagion between credits of the same debtors, the minimum provision, their
// rules in the per-credit pass and the rows of the two informative sheets.
#include <array>
#include <bitset>
#include <compare>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/tabla.h"
#include "reference/configuracion.h"
#include "rules/paso.h"

namespace zema {

inline const std::vector<std::string> COLUMNAS_CLASIFICACION = {
    "id_credito",          "id_persona",           "Grupo",
    "Dias Mora Principal", "Clas Reportada",       "Clas Reportada Texto",
    "Clas Esperada",       "Clas Esperada Texto",  "Clas Contagio",
    "Clas Contagio Texto", "Creditos Contagio",    "Clas Provision",
    "Clas Provision Texto", "Clasificacion OK",    "Saldo",
    "Intereses",           "Base Provisionable",   "% Provisión",
    "Provisión Reportada", "Provisión Mínima",     "Provisión OK",
    "id_estado_credito",   "id_estado_credito_texto", "id_situacion_credito",
    "id_situacion_credito_texto",
};

inline const std::vector<std::string> COLUMNAS_SITUACION = {
    "id_credito", "Estado",            "Situación",        "Cuenta contable", "Saldo",         "Provisión",
    "Interés corriente", "Interés vencido", "Mora días", "Monto en mora",   "Monto saneado",
};

// Classifications by code (1-9; position 0 is no code): name, risk level and
// tie-break order among classifications of the same level.
inline constexpr std::array<std::string_view, 10> NOMBRES_CLASIFICACION = {"",  "A",  "B",  "C",  "D",
                                                                           "E", "A1", "D1", "D2", "D3"};
inline constexpr std::array<int, 10> NIVEL_RIESGO_CLASIFICACION = {0, 1, 2, 3, 4, 5, 1, 4, 4, 4};
inline constexpr std::array<int, 10> ORDEN_DESEMPATE_CLASIFICACION = {0, 1, 3, 4, 5, 9, 2, 6, 7, 8};
// Name -> code, in the order the settings file is read; the settings module owns it.
inline const auto& ID_CLASIFICACION_POR_NOMBRE = CLASIFICACIONES_PROVISION;

// Names shown in the sheets, by code (position 0 unused where 0 is no code).
inline constexpr std::array<std::string_view, 5> NOMBRES_AGRUPACION_CREDITO = {
    "", "Microcrédito", "Personal", "Hipotecario vivienda", "Desarrollo empresarial"};
inline constexpr std::array<std::string_view, 7> NOMBRES_SITUACION_CREDITO = {
    "No Aplica", "Vigente", "Prorrogado", "Reestructurado", "Vencido", "Cobro Judicial", "Saneado"};
inline constexpr std::array<std::string_view, 12> NOMBRES_ESTADO_CREDITO = {
    "",          "Recibida",  "En Estudio",     "Aprobada",       "Negada",         "Protocolizada",
    "Activo",    "Cancelado", "Vendido-Activo", "Adquirido-Activo", "Desincorporado", "Adquirido-Desincorporado"};

// The provision fractions of one loan group by classification code (1-9);
// empty for a group outside 1-4.
class FraccionesGrupo {
public:
  FraccionesGrupo() = default;
  // The group's map of `porcentajes`; codes outside 1-9 are not kept.
  FraccionesGrupo(const PorcentajesProvision& porcentajes, Codigo grupo);

  bool vacio() const { return presentes_.none(); }
  // The fraction of the classification, absent when the map has none.
  std::optional<double> de(Codigo clasificacion) const {
    if (!clasificacion || *clasificacion < 0 || *clasificacion > 9) return std::nullopt;
    const size_t i = static_cast<size_t>(*clasificacion);
    return presentes_[i] ? std::optional<double>(fraccion_[i]) : std::nullopt;
  }

private:
  std::array<double, 10> fraccion_{};
  std::bitset<10> presentes_;
};

// (risk level, fraction in the map or 0.0, tie-break order), compared in that order.
struct ClaveRiesgo {
  int nivel = 0;
  double fraccion = 0.0;
  int orden = 0;
  std::partial_ordering operator<=>(const ClaveRiesgo&) const = default;
};

// Expected classification by the day table (absent for a group outside 1-4) and the group's fractions.
struct ClasificacionEsperada {
  Codigo clasificacion;
  FraccionesGrupo fracciones;
};

// The classification the days past due of principal require for the group, and
// the group's fractions (read from config.json when `porcentajes` is null).
ClasificacionEsperada clasificacion_y_pct_esperados(Codigo grupo, double dias,
                                                    const PorcentajesProvision* porcentajes = nullptr);

// The risk key; (0, 0.0, 0) for an absent code or a code outside 1-9.
ClaveRiesgo clave_riesgo_clasificacion(Codigo clasificacion, const FraccionesGrupo& fracciones);

// The present classification with the greatest key (the first among equal
// keys), or absent when none is present.
Codigo clasificacion_mayor_riesgo(std::initializer_list<Codigo> clasificaciones, const FraccionesGrupo& fracciones);

// Absent when either is absent; otherwise whether the reported key reaches the minimum's.
std::optional<bool> clasificacion_cumple_minimo(Codigo reportada, Codigo minima, const FraccionesGrupo& fracciones);

// True when interest stays out of the provisionable base: not written off,
// a known loan group and classification D, E, D1, D2 or D3.
bool clasificacion_excluye_interes(Codigo grupo, Codigo clasificacion, Codigo situacion);

// True for a written-off credit (saneado) or one removed from the balance sheet (desincorporado).
bool no_requiere_provision(Codigo situacion, Codigo estado);

void declarar_reglas_clasificacion_provision(ReglasDeclaradas& reglas);

// Classification base and contagion of one run, computed before the record rules.
// Credits that share the same set of persons share one entry of `conjuntos`.
struct BaseClasificacion {
  // Persons of a credit and what they pass on to it; the texts lie in the two flat lists below.
  struct ConjuntoPersonas {
    uint32_t primera_persona = 0, num_personas = 0;  // in `personas_conjuntos`
    uint32_t primer_portador = 0, num_portadores = 0;  // in `portadores`
    Codigo contagio;  // absent when no related credit keeps a base classification
  };

  std::array<FraccionesGrupo, 5> fracciones;  // by group 1-4; position 0 (empty) for any other group
  std::vector<ConjuntoPersonas> conjuntos;
  std::vector<std::string_view> personas_conjuntos;  // each set's persons, ascending by code point
  std::vector<std::string_view> portadores;  // each set's credits whose base is the contagion, ascending
  std::vector<int32_t> conjunto_fila;  // per credit row: its identifier's entry of `conjuntos`, or -1

  const FraccionesGrupo& fracciones_de(Codigo grupo) const {
    return es_agrupacion_conocida(grupo) ? fracciones[static_cast<size_t>(*grupo)] : fracciones[0];
  }
  // Contagion classification of a credit row, absent when it has none.
  Codigo contagio(size_t fila) const;
  // Contagion sources of a credit row: the carriers other than the credit itself, joined with ", ".
  std::string fuentes(size_t fila, std::string_view cid) const;
  // Persons related to a credit row, joined with ", ".
  std::string personas(size_t fila) const;
};

// Builds the base classifications, the contagion of every related credit and
// its person set. Contagion needs a relation table with rows and the columns
// id_credito and id_persona.
BaseClasificacion calcular_base_clasificacion(const VistaCredito& credito, const Tabla& credito_persona,
                                              const PorcentajesProvision& porcentajes);

void paso_clasificacion_provision(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);  // 34

// One classification row and one state row per credit row, in table order.
void construir_tablas_clasificacion(const EntornoReglas& e, TablaDiferida& clasificacion, TablaDiferida& situacion);

}  // namespace zema
