#pragma once
// Classification and provision: the expected classification by days past due,
// contagion between credits of the same debtors, the minimum provision, their
// rules in the per-credit pass and the rows of the two informative sheets.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "intake/tabla.h"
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

void declarar_reglas_clasificacion_provision(ReglasDeclaradas& reglas);

// Classification base and contagion of one run, computed before the record rules.
struct BaseClasificacion {
  // Contagion classification of each credit row's identifier (absent when it has none).
  std::vector<Codigo> contagio;
  // Contagion sources of each credit row's identifier ("C2, C7"; empty when none).
  std::vector<std::string> fuentes;
  // Related persons of each credit identifier, from ICC_Credito_Persona.
  std::unordered_map<std::string_view, std::vector<std::string_view>> personas_por_credito;
};

// Builds the base classifications, the contagion maps and the person sets.
BaseClasificacion calcular_base_clasificacion(const VistaCredito& credito, const Tabla& credito_persona,
                                              const PorcentajesProvision& porcentajes);

void paso_clasificacion_provision(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);  // 34

// One classification row and one state row per credit row, in table order.
void construir_tablas_clasificacion(const EntornoReglas& e, TablaValores& clasificacion, TablaValores& situacion);

}  // namespace zema
