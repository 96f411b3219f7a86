#pragma once
// The faults planted on purpose: about one credit in twenty (the run's fault rate)
// carries one, drawn from its seed among those that fit it, each meant to break
// exactly one rule. The credit, person and relation files apply them.
#include <cstdint>

namespace zema::generador {

struct Modelo;
struct Contrato;

enum class Falla : uint8_t {
  ninguna,
  // Fields of the credit.
  destino_inexistente,
  municipio_inexistente,
  tipo_cambio_cordobas,
  tipo_cambio_distinto,
  modalidad_consumo,
  grupo_en_individual,
  oficina_cero,
  tasa_costo_cero,
  // Life cycle.
  cancelado_mes_anterior,
  cancelado_con_mora,
  cancelado_con_saldo,
  prorroga_antes_otorgamiento,
  prorroga_sin_cantidad,
  origen_sin_marca,
  // Against the previous period.
  cancelado_cambia_monto,
  no_reportado,
  reestructurado_mismo_id,
  // Account, delinquency and buckets.
  tramos_descuadrados,
  cuenta_otro_grupo,
  mora_sin_monto,
  // Classification and provision.
  provision_insuficiente,
  clasificacion_menor,
  intereses_clase_d,
  // The debtor and the credit-debtor relation.
  persona_nombre,
  persona_actividad,
  relacion_moneda,
  relacion_documento,
};

// The one fault of a credit, or none: drawn from the seed among the faults that fit it.
Falla elegir_falla(const Modelo& m, const Contrato& c);

}  // namespace zema::generador
