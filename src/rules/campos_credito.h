#pragma once
// Field rules of ICC_Credito: identifier, catalogues, municipality, destination,
// dates, amounts that may not be negative, exchange rate, rates, credit type
// against modality, group loans and the currency of the credit line.
#include <array>

#include "nucleo/tabla.h"
#include "rules/catalogos_reglas.h"
#include "rules/paso.h"

namespace zema {

// Where the fields of `catalogos` sit in the credit table, resolved once per run:
// a coded field is checked only when it is a column of the table (-1 when not).
struct IndiceCamposCredito {
  std::array<int, NUM_CAMPOS_CATALOGO> columna_catalogo{};
};
IndiceCamposCredito construir_indice_campos_credito(const Tabla& credito);

// Rules of this family, for the coverage marks and the disabled-code decision.
void declarar_reglas_campos_credito(ReglasDeclaradas& reglas);

// 01.001.032: one finding per identifier that repeats, in order of first occurrence.
void duplicados_credito(const EntornoReglas& e, Hallazgos& h);

void paso_identificador_vacio(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);        // 1
void paso_catalogos_credito(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);          // 2
void paso_municipio(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);                  // 3
void paso_destino(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);                    // 4
void paso_fechas(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);                     // 5
void paso_monto_original(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);             // 6
void paso_no_negativos_primero(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);       // 7
void paso_tipo_cambio(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);                // 8
void paso_tasa_contrato(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);              // 10
void paso_periodos_cobro(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);             // 12
void paso_modalidad_empresarial(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);      // 18
void paso_credito_grupal(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);             // 19
void paso_analista(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);                   // 21
void paso_cuotas_comision(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);            // 22
void paso_tipo_cambio_oficina_sindicado(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);  // 23
void paso_no_negativos_segundo(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);       // 24
void paso_tasas_tipo_cambio_oficial(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);  // 26
void paso_moneda_linea(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);               // 27
void paso_grupo_credito_individual(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);   // 28
void paso_vencimiento_posterior(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);      // 29
void paso_modalidad_consumo(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);          // 33

}  // namespace zema
