/*
 * Picks the single planted fault of a credit. A seeded draw against the run's threshold decides
 * whether the credit gets one, then a weighted draw chooses among the faults that _falla_aplica
 * accepts for the credit's current-period state. Both passes over PESOS_FALLAS must test the same
 * faults in the same order, or the running subtraction would land on a different fault.
 */
#include "generador/fallas.h"

#include "generador/contrato.h"

namespace zema::generador {

namespace {

// How often each fault is drawn among those that fit the credit.
struct PesoFalla {
  Falla falla;
  int peso;
};
// Weights are relative: a fault's chance is its weight divided by the sum of the weights of all
// faults that fit the credit.
constexpr PesoFalla PESOS_FALLAS[] = {
    {Falla::destino_inexistente, 4},         {Falla::municipio_inexistente, 4},
    {Falla::tipo_cambio_cordobas, 5},        {Falla::tipo_cambio_distinto, 5},
    {Falla::modalidad_consumo, 4},           {Falla::grupo_en_individual, 3},
    {Falla::oficina_cero, 3},                {Falla::tasa_costo_cero, 4},
    {Falla::cancelado_mes_anterior, 8},      {Falla::cancelado_con_mora, 8},
    {Falla::cancelado_con_saldo, 8},         {Falla::prorroga_antes_otorgamiento, 8},
    {Falla::prorroga_sin_cantidad, 8},       {Falla::origen_sin_marca, 4},
    {Falla::cancelado_cambia_monto, 8},      {Falla::no_reportado, 5},
    {Falla::reestructurado_mismo_id, 4},     {Falla::tramos_descuadrados, 6},
    {Falla::cuenta_otro_grupo, 5},           {Falla::mora_sin_monto, 8},
    {Falla::provision_insuficiente, 6},      {Falla::clasificacion_menor, 8},
    {Falla::intereses_clase_d, 8},           {Falla::persona_nombre, 1},
    {Falla::persona_actividad, 1},           {Falla::relacion_moneda, 1},
    {Falla::relacion_documento, 1},
};

// Whether `falla` can be planted on the credit so that it breaks exactly one rule.
bool _falla_aplica(Falla falla, const Contrato& c) {
  // Period 0 is the current one and 1 the previous; state 6 counts as active, and situation 6
  // forces class 5 regardless of arrears.
  const int situ = situacion_en(c, 0), estado_actual = estado_en(c, 0);
  const bool activo = estado_actual == 6;
  const int clase = situ == 6 ? 5 : clase_por_mora(c.agrupacion, c.mora[0]);
  switch (falla) {
    case Falla::destino_inexistente:
    case Falla::tasa_costo_cero:
      return !c.cancela_actual;
    case Falla::modalidad_consumo:
      return c.tipo_credito == 1 && activo;
    case Falla::grupo_en_individual:
      return c.metodologia == 1 && !c.cancela_actual;
    case Falla::tipo_cambio_cordobas:
      return c.moneda == 2;
    case Falla::tipo_cambio_distinto:
      return c.moneda != 2;
    case Falla::cancelado_mes_anterior:
    case Falla::cancelado_con_mora:
    case Falla::cancelado_con_saldo:
    case Falla::cancelado_cambia_monto:
      return c.cancela_actual;
    case Falla::prorroga_antes_otorgamiento:
    case Falla::prorroga_sin_cantidad:
      return situ == 2;
    case Falla::origen_sin_marca:
      return situ == 1 && activo && c.origen < 0 && !c.nuevo;
    case Falla::no_reportado:
      return activo && !c.nuevo && estado_en(c, 1) == 6;
    case Falla::reestructurado_mismo_id:
      return situ == 1 && activo && situacion_en(c, 1) == 1 && c.origen < 0 && !c.nuevo;
    case Falla::tramos_descuadrados:
    case Falla::cuenta_otro_grupo:
    case Falla::provision_insuficiente:
      return activo;
    case Falla::mora_sin_monto:
      return activo && c.mora[0] > 0;
    case Falla::clasificacion_menor:
      return activo && clase >= 2 && situ <= 4;
    case Falla::intereses_clase_d:
      return activo && c.agrupacion == 1 && !c.al_vencimiento && clase == 4;
    default:
      return true;
  }
}

}  // namespace

Falla elegir_falla(const Modelo& m, const Contrato& c) {
  // Credits reported only in the previous period, or belonging to a contagion group, never get a
  // fault, and a zero rate turns faults off entirely.
  if (m.umbral_fallas == 0 || c.solo_anterior || c.grupo_contagio >= 0) return Falla::ninguna;
  Azar a(semilla_registro(m.semilla, 0xFA, c.numero));
  if (a.siguiente() >= m.umbral_fallas) return Falla::ninguna;
  int64_t total = 0;
  for (const PesoFalla& p : PESOS_FALLAS)
    if (_falla_aplica(p.falla, c)) total += p.peso;
  // Example: fitting weights 4, 4 and 5 give a total of 13; r = 9 skips the first (r becomes 5),
  // skips the second (r becomes 1) and returns the third.
  int64_t r = a.entre(0, total - 1);
  for (const PesoFalla& p : PESOS_FALLAS) {
    if (!_falla_aplica(p.falla, c)) continue;
    if (r < p.peso) return p.falla;
    r -= p.peso;
  }
  // The default arm fits six faults to every credit, so total is at least 11 and the walk always
  // returns before this line.
  return Falla::ninguna;
}

}  // namespace zema::generador
