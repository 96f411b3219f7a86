#pragma once
// Rules between files: ICC_Credito_Persona by itself and against ICC_Credito and
// ICC_Persona, a credit's analyst in ICC_Analista and its line in ICC_Linea_Credito.
#include <string_view>

#include "intake/tabla.h"
#include "rules/paso.h"
#include "rules/tabla_hash.h"

namespace zema {

void declarar_reglas_cruces(ReglasDeclaradas& reglas);

// Sets and maps over the main files and the line file, built once per run.
// They hold views into the tables' text. A table that lacks an identifier
// column leaves its set empty. The credit and person sets carry the value the
// relation compares with, so one lookup answers both questions.
struct IndicesCruce {
  // Every id_credito of ICC_Credito, the empty text included, with the id_moneda of its first record.
  MapaTextos<Codigo> ids_credito;
  // Every id_persona of ICC_Persona, with the id_tipo_documento of its first record.
  MapaTextos<Codigo> ids_persona;
  ConjuntoTextos creditos_en_relacion;  // id_credito of ICC_Credito_Persona
  ConjuntoTextos personas_en_relacion;  // id_persona of ICC_Credito_Persona
  ConjuntoTextos ids_analista;          // id_analista of ICC_Analista, the empty text included
  ConjuntoTextos ids_linea;             // id_linea of ICC_Linea_Credito, when loaded
  // Non-empty id_linea of ICC_Linea_Credito -> its id_moneda_linea; a repeated line keeps the last.
  MapaTextos<Codigo> monedas_linea_por_identificador;
};

struct EntornoReglas;
IndicesCruce construir_indices_cruce(const EntornoReglas& e);

// 01.004.005: every relation record whose credit/person pair occurs more than once.
void duplicados_credito_persona(const EntornoReglas& e, Hallazgos& h);

void paso_analista_existente(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);  // 41
void paso_credito_en_relacion(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);  // 42
void paso_linea_credito(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);        // 43

// CREDITO_PERSONA, the last step of each person record.
void regla_credito_persona(const EntornoReglas& e, std::string_view pid, Hallazgos& h);

// The credit-person pass, the last of the record rules.
void pasada_credito_persona(const EntornoReglas& e, Hallazgos& h);

}  // namespace zema
