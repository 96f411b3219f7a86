#pragma once
// Rules between files: ICC_Credito_Persona by itself and against ICC_Credito and
// ICC_Persona, a credit's analyst in ICC_Analista and its line in ICC_Linea_Credito.
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "intake/tabla.h"
#include "rules/paso.h"

namespace zema {

void declarar_reglas_cruces(ReglasDeclaradas& reglas);

// Sets and maps over the main files and the line file, built once per run.
struct IndicesCruce {
  std::unordered_set<std::string_view> ids_credito;
  std::unordered_set<std::string_view> ids_persona;
  std::unordered_set<std::string_view> creditos_en_relacion;
  std::unordered_set<std::string_view> personas_en_relacion;
  std::unordered_set<std::string_view> ids_analista;
  std::unordered_set<std::string_view> ids_linea;
  std::unordered_map<std::string_view, Codigo> monedas_linea_por_identificador;
};

struct EntornoReglas;
IndicesCruce construir_indices_cruce(const EntornoReglas& e);

// 01.004.005: relation pairs that occur more than once.
void duplicados_credito_persona(const EntornoReglas& e, Hallazgos& h);

void paso_analista_existente(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);  // 41
void paso_credito_en_relacion(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);  // 42
void paso_linea_credito(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);        // 43

// CREDITO_PERSONA, the last step of each person record.
void regla_credito_persona(const EntornoReglas& e, std::string_view pid, Hallazgos& h);

// The credit-person pass, the last of the record rules.
void pasada_credito_persona(const EntornoReglas& e, Hallazgos& h);

}  // namespace zema
