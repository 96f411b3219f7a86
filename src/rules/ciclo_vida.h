#pragma once
// Status and life-cycle rules of ICC_Credito: state against situation,
// extensions, renegotiated credits and their origins, cancelled, removed and
// written-off credits.
#include <string>
#include <string_view>
#include <vector>

#include "rules/paso.h"

namespace zema {

void declarar_reglas_ciclo_vida(ReglasDeclaradas& reglas);

// The identifiers of id_credito_anterior: cleaned, split at commas, trimmed, empty pieces dropped.
std::vector<std::string> separar_creditos_anteriores(std::string_view valor);

// The credits a renegotiated credit replaced and the kind of renegotiation its observation names.
struct OrigenCredito {
  std::vector<std::string_view> creditos_origen;  // views into the record's id_credito_anterior
  bool novacion = false;                          // observaciones begins with NOVACION
  bool refinanciado = false;                      // observaciones begins with REFINANCIADO
};

// The origin list of the record (empty for a null marker or "0") and its two observation flags.
OrigenCredito leer_origen_credito(const FilaCredito& f);

// True when the observation in upper case begins with NOVACION (resp. REFINANCIADO);
// the accented NOVACIÓN does not.
bool marca_novacion(std::string_view observaciones);
bool marca_refinanciado(std::string_view observaciones);

void paso_clasificacion_saldo_estado(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);  // 9
void paso_creditos_origen(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);             // 11
void paso_estado_situacion(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);            // 14
void paso_prorroga_datos(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);              // 16
void paso_monto_saneado(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);               // 17
void paso_provision_cartera_activa(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);    // 20
void paso_prorroga_fechas(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);             // 25
void paso_situacion_no_aplica(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);         // 30
void paso_clasificacion_situacion(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);     // 32
void paso_cancelados(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);                  // 36
void paso_desincorporados(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);             // 37
void paso_saneados(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);                    // 38

}  // namespace zema
