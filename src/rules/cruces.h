#pragma once
// Rules between files: ICC_Credito_Persona by itself and against ICC_Credito and
// ICC_Persona, a credit's analyst in ICC_Analista and its line in ICC_Linea_Credito.
#include <cstdint>
#include <string_view>
#include <vector>

#include "nucleo/tabla.h"
#include "rules/paso.h"
#include "rules/tabla_hash.h"

namespace zema {

void declarar_reglas_cruces(ReglasDeclaradas& reglas);

// A row that does not exist.
inline constexpr uint32_t SIN_FILA = UINT32_MAX;

// Indexes over the main files and the line file, built once per run. Each
// identifier of ICC_Credito and ICC_Persona is hashed once and mapped to its
// first record; every relation record is joined to those first records once,
// so the passes test membership and read the first record by position.
struct IndicesCruce {
  // Every id_credito of ICC_Credito, the empty text included -> row of its first record.
  MapaTextos<uint32_t> ids_credito;
  // Every id_persona of ICC_Persona -> row of its first record; empty when the table lacks the column.
  MapaTextos<uint32_t> ids_persona;
  // For each credit row and each person row, the row of the first record with the same identifier
  // (SIN_FILA for persons when the table lacks id_persona).
  std::vector<uint32_t> primer_credito, primera_persona;
  // For each relation row, the first credit and first person rows its identifiers name, or SIN_FILA.
  std::vector<uint32_t> credito_de_relacion, persona_de_relacion;
  // Indexed by first credit or person row: its identifier is named by some relation record.
  std::vector<bool> creditos_en_relacion, personas_en_relacion;
  bool persona_vacia_en_relacion = false;  // some relation record has an empty id_persona
  ConjuntoVistas ids_analista;  // id_analista of ICC_Analista, the empty text included
  // Non-empty id_linea of ICC_Linea_Credito -> its id_moneda_linea; a repeated line keeps the last.
  MapaTextos<Codigo> monedas_linea_por_identificador;

  // The identifier of credit row `fila` is in ICC_Credito_Persona.
  bool credito_en_relacion(size_t fila) const { return creditos_en_relacion[primer_credito[fila]]; }
  // The identifier `pid` of person row `fila` is in ICC_Credito_Persona.
  bool persona_en_relacion(size_t fila, std::string_view pid) const {
    const uint32_t primera = primera_persona[fila];
    // Without the id_persona column every person reads as the empty identifier.
    return primera == SIN_FILA ? pid.empty() && persona_vacia_en_relacion : personas_en_relacion[primera];
  }
};

struct EntornoReglas;
IndicesCruce construir_indices_cruce(const EntornoReglas& e);

// 01.004.005: every relation record whose credit/person pair occurs more than once.
void duplicados_credito_persona(const EntornoReglas& e, Hallazgos& h);

void paso_analista_existente(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);  // 41
void paso_credito_en_relacion(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);  // 42
void paso_linea_credito(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);        // 43

// CREDITO_PERSONA, the last step of each person record (row `fila`, identifier `pid`).
void regla_credito_persona(const EntornoReglas& e, size_t fila, std::string_view pid, Hallazgos& h);

// The credit-person pass, the last of the record rules, for the relation rows in [desde, hasta).
void pasada_credito_persona(const EntornoReglas& e, Hallazgos& h, size_t desde = 0, size_t hasta = SIZE_MAX);

}  // namespace zema
