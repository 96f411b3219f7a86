// ICC_Credito: one line per credit reported in the period.
#include "generador/credito.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>

#include "generador/archivos.h"
#include "generador/cuadre.h"
#include "generador/escritura.h"
#include "generador/identificadores.h"

namespace zema::generador {

namespace {

namespace fs = std::filesystem;

// Minimum provision in percent by loan group 1 to 4 and class A to E (the shipped settings).
constexpr int64_t PORCENTAJES_PROVISION[4][5] = {
    {1, 5, 20, 50, 100}, {2, 5, 20, 50, 100}, {1, 5, 20, 50, 100}, {1, 5, 20, 50, 100}};
// Economic sector of each modality code.
constexpr std::array<int, 17> SECTOR_MODALIDAD = {0, 7, 1, 13, 12, 2, 6, 8, 13, 3, 13, 7, 10, 9, 11, 6, 14};

// The account list is keyed by situation*10+group, for example 32 for situation 3 and group 2. The
// pick is seeded from the contract's seed alone, so a credit keeps its account under a given key
// in both periods. A missing key makes at throw.
std::string_view _cuenta_credito(const Modelo& m, const Contrato& c, int situacion, int agrupacion) {
  const auto& cuentas = m.cuentas_credito.at(situacion * 10 + agrupacion);
  return cuentas[Azar(c.semilla ^ 0xA5).indice(cuentas.size())];
}

// Bucket of the past-due principal by days past due: 15, 30, 60, 90, 120, 180, 360 and beyond.
size_t _tramo_vencido(int64_t dias) {
  static constexpr int64_t LIMITES[] = {15, 30, 60, 90, 120, 180, 360};
  // For example, 45 days stop at index 2, the 60 bucket; 0 days give 0, and over 360 days give 7.
  size_t k = 0;
  while (k < std::size(LIMITES) && dias > LIMITES[k]) ++k;
  return k;
}

// Bucket of the principal not yet due by days to maturity: 30, 60, 90, 120, 180, 360 and beyond.
size_t _tramo_por_vencer(int64_t dias) {
  static constexpr int64_t LIMITES[] = {30, 60, 90, 120, 180, 360};
  // For example, 400 days give 6, the bucket beyond 360.
  size_t k = 0;
  while (k < std::size(LIMITES) && dias > LIMITES[k]) ++k;
  return k;
}

// Overwrites the row fields of its one planted fault after the figures are computed, so faults
// such as provision_insuficiente and clasificacion_menor derive from the computed values.
void _aplicar_falla(const Modelo& m, FilaCredito& f) {
  const Contrato& c = f.c;
  const int64_t n = static_cast<int64_t>(c.numero);
  switch (c.falla) {
    case Falla::destino_inexistente: f.destino = m.actividad_inexistente; break;
    case Falla::municipio_inexistente: f.municipio = m.municipio_inexistente; break;
    case Falla::tipo_cambio_cordobas: f.tipo_cambio = tipo_cambio(0); break;
    case Falla::tipo_cambio_distinto: f.tipo_cambio = tipo_cambio(0) - 43; break;
    case Falla::modalidad_consumo: f.modalidad = 3; break;
    case Falla::grupo_en_individual: f.credito_grupo = 1 + n % 997; break;
    case Falla::oficina_cero: f.oficina = 0; break;
    case Falla::tasa_costo_cero: f.tasa_costo = 0; break;
    // Moves the state date to 0 to 19 days before the previous cut-off, but not before the grant.
    case Falla::cancelado_mes_anterior: f.fecha_estado = std::max(c.otorgamiento, kCorteAnterior - n % 20); break;
    case Falla::cancelado_con_mora: f.dias = 1 + n % 20; break;
    case Falla::cancelado_con_saldo: f.saldo = 100 * (50 + n % 500); break;
    case Falla::prorroga_antes_otorgamiento: f.fecha_prorroga = c.otorgamiento - 1 - n % 30; break;
    case Falla::prorroga_sin_cantidad: f.prorrogas = 0; break;
    // Names a number in the range of long-cancelled identifiers while leaving the row's situation
    // as it was.
    case Falla::origen_sin_marca: f.credito_anterior = static_cast<int64_t>(2 * m.universo) + n; break;
    case Falla::cancelado_cambia_monto: f.mto_original += 100'000; break;
    case Falla::reestructurado_mismo_id:
      f.situacion = 3;
      f.credito_anterior = static_cast<int64_t>(2 * m.universo) + n;
      f.cuenta = f.cuenta_mayor = _cuenta_credito(m, c, 3, c.agrupacion);
      break;
    case Falla::tramos_descuadrados: {
      // Finds the largest bucket, with por_vencer first and the earliest winning ties, and lowers
      // it by up to 10000 without going below zero.
      int64_t* mayor = &f.por_vencer[0];
      for (int64_t& t : f.por_vencer) mayor = t > *mayor ? &t : mayor;
      for (int64_t& t : f.vencidos) mayor = t > *mayor ? &t : mayor;
      *mayor -= std::min<int64_t>(*mayor, 10'000);
      break;
    }
    // group%4+1 rotates the group: 1 to 2, 2 to 3, 3 to 4 and 4 to 1.
    case Falla::cuenta_otro_grupo: f.cuenta = _cuenta_credito(m, c, f.situacion, c.agrupacion % 4 + 1); break;
    case Falla::mora_sin_monto: f.en_mora = 0; break;
    case Falla::provision_insuficiente: f.provision = f.provision_requerida / 2; break;
    case Falla::clasificacion_menor: f.clasificacion = f.clase_esperada - 1; break;
    case Falla::intereses_clase_d: f.interes = 5'000; break;
    default: break;
  }
}

// The faults of a month of systematic faults: the grant date in the wrong form and, for
// a credit on the balance sheet, the account of another loan group.
void _aplicar_fallas_sistematicas(const Modelo& m, FilaCredito& f) {
  // Only situations 1 to 5 get another group's account; a written-off row keeps its own.
  f.otorgamiento_dia_mes_anio = true;
  if (f.situacion >= 1 && f.situacion <= 5)
    f.cuenta = _cuenta_credito(m, f.c, f.situacion, f.c.agrupacion % 4 + 1);
}

// Emitters of the credit file, by column name.
Emisores<FilaCredito> _emisores_credito() {
  // Each emitter reads only the row, so the map can be built once per file.
  Emisores<FilaCredito> e;
  using F = const FilaCredito&;
  using C = Celda&;
  e["cantidad_cuotas"] = [](F f, C c) { c.entero(f.c.cuotas); };
  e["cantidad_prorrogas"] = [](F f, C c) { c.entero(f.prorrogas); };
  e["comision_acumulada_por_cobrar"] = [](F f, C c) { c.fijo(f.comision, 2); };
  e["cuotas_vencidas"] = [](F f, C c) { c.entero(f.cuotas_vencidas); };
  e["dias_mora_interes"] = e["dias_mora_principal"] = [](F f, C c) { c.entero(f.dias); };
  e["fecha_otorgamiento"] = [](F f, C c) {
    if (f.otorgamiento_dia_mes_anio) c.fecha_dia_mes_anio(fecha_yyyymmdd(f.c.otorgamiento));
    else c.entero(fecha_yyyymmdd(f.c.otorgamiento));
  };
  e["fecha_vencimiento_credito"] = [](F f, C c) { c.entero(fecha_yyyymmdd(f.c.vencimiento)); };
  e["id_clasificacion_credito"] = [](F f, C c) { c.entero(f.clasificacion); };
  e["id_tipo_credito"] = [](F f, C c) { c.entero(f.c.tipo_credito); };
  // Numbers are written one higher, and id_credito_anterior adds the same one, so it names the
  // id_credito of the credit it refers to.
  e["id_credito"] = [](F f, C c) { c.codigo("CR", static_cast<int64_t>(f.c.numero + 1), 10); };
  e["id_credito_anterior"] = [](F f, C c) {
    f.credito_anterior < 0 ? c.nulo() : c.codigo("CR", f.credito_anterior + 1, 10);
  };
  e["id_destino_credito"] = [](F f, C c) { c.texto(f.destino); };
  // A guarantee is reported when the original amount exceeds 10000000 before its two decimals are
  // placed.
  e["id_garantia"] = [](F f, C c) { c.entero(f.c.original > 10'000'000 ? 1 : 0); };
  e["id_linea"] = [](F f, C c) { f.c.linea < 0 ? c.nulo() : c.codigo("LN", f.c.linea + 1, 6); };
  e["id_modalidad_credito"] = [](F f, C c) { c.entero(f.modalidad); };
  e["id_moneda"] = [](F f, C c) { c.entero(f.c.moneda); };
  // A moneda_linea of 0 marks a credit that is not on any line.
  e["id_moneda_linea"] = [](F f, C c) { f.c.moneda_linea ? c.entero(f.c.moneda_linea) : c.nulo(); };
  e["id_municipio"] = [](F f, C c) { c.texto(f.municipio); };
  // The planted office 0 is written as plain text instead of a code.
  e["id_oficina"] = [](F f, C c) { f.oficina == 0 ? c.texto("0") : c.codigo("OF", f.oficina, 3); };
  e["id_origen_recursos"] = [](F, C c) { c.entero(1); };
  e["id_periodo_cobro_interes"] = e["id_periodo_cobro_principal"] = [](F f, C c) { c.entero(f.c.periodo_cobro); };
  e["id_sindicado"] = [](F, C c) { c.entero(2); };
  e["id_situacion_credito"] = [](F f, C c) { c.entero(f.situacion); };
  e["id_tipo_agrupacion_credito"] = [](F f, C c) { c.entero(f.c.agrupacion); };
  e["interes_corriente"] = [](F f, C c) { c.fijo(f.interes, 2); };
  e["interes_vencidos"] = [](F f, C c) { c.fijo(f.interes_vencido, 2); };
  e["mto_adjudicacion_credito"] = [](F, C c) { c.fijo(0, 2); };
  e["mto_saneado"] = [](F f, C c) { c.fijo(f.mto_saneado, 2); };
  static constexpr std::array<std::string_view, 7> PLAZOS = {"030", "060", "090", "120", "180", "360", "mas_360"};
  for (size_t k = 0; k < PLAZOS.size(); ++k) {
    e["mto_intereses_por_vencer_" + std::string(PLAZOS[k])] = [k](F f, C c) {
      // Bucket k gets (k+1)/28 of the accrued interest; since 1+2+...+7 is 28, the seven buckets
      // add up to it, less rounding.
      c.fijo(f.interes * static_cast<int64_t>(k + 1) / 28, 2);
    };
    e["mto_por_vencer_" + std::string(PLAZOS[k])] = [k](F f, C c) { c.fijo(f.por_vencer[k], 2); };
  }
  static constexpr std::array<std::string_view, 8> VENCIDOS = {"015", "030", "060", "090",
                                                               "120", "180", "360", "mas_360"};
  for (size_t k = 0; k < VENCIDOS.size(); ++k)
    e["mto_vencido_" + std::string(VENCIDOS[k])] = [k](F f, C c) { c.fijo(f.vencidos[k], 2); };
  e["mto_original"] = [](F f, C c) { c.fijo(f.mto_original, 2); };
  // Only an extended credit, situation 2, reports its balance as extended.
  e["mto_prorrogado"] = [](F f, C c) { c.fijo(f.situacion == 2 ? f.saldo : 0, 2); };
  e["observaciones"] = [](F f, C c) { c.texto(f.observacion); };
  e["otras_comisiones_por_cobrar"] = [](F f, C c) { c.fijo(f.otras_comisiones, 2); };
  e["provision"] = [](F f, C c) { c.fijo(f.provision, 2); };
  e["saldo"] = [](F f, C c) { c.fijo(f.saldo, 2); };
  e["tasa"] = e["tasa_contrato"] = [](F f, C c) { c.fijo(f.c.tasa, 4); };
  e["tasa_costo_efectiva"] = [](F f, C c) { c.fijo(f.tasa_costo, 4); };
  e["tipo_cambio_oficial"] = [](F f, C c) { c.fijo(f.tipo_cambio, 4); };
  e["id_sector_economico"] = [](F f, C c) { c.entero(SECTOR_MODALIDAD[static_cast<size_t>(f.c.modalidad)]); };
  e["id_met_atencion"] = [](F f, C c) { c.entero(f.c.metodologia); };
  // The zone is 1 or 2 by the parity of the municipality index.
  e["id_tipo_zona"] = [](F f, C c) { c.entero(1 + static_cast<int64_t>(f.c.municipio % 2)); };
  e["fecha_ultima_prorroga"] = [](F f, C c) {
    f.c.prorrogado ? c.entero(fecha_yyyymmdd(f.fecha_prorroga)) : c.nulo();
  };
  e["plazo_prorroga"] = [](F f, C c) { f.c.prorrogado ? c.entero(f.c.plazo_prorroga) : c.nulo(); };
  e["fecha_estado"] = [](F f, C c) { c.entero(fecha_yyyymmdd(f.fecha_estado)); };
  e["id_estado_credito"] = [](F f, C c) { c.entero(f.estado); };
  e["cta_contable"] = [](F f, C c) { c.texto(f.cuenta); };
  e["mto_en_mora"] = [](F f, C c) { c.fijo(f.en_mora, 2); };
  e["id_credito_grupo"] = [](F f, C c) { f.credito_grupo < 0 ? c.nulo() : c.codigo("GR", f.credito_grupo, 7); };
  e["id_analista"] = [](F f, C c) { c.texto(id_analista(f.c.analista)); };
  return e;
}

}  // namespace

bool fila_credito(const Modelo& m, size_t numero, int periodo, FilaCredito& f) {
  // Rebuilds the contract, then returns false for a credit not reported in periodo, so the caller
  // gets no row.
  f.c = contrato_de(m, numero);
  const Contrato& c = f.c;
  if (!reportado_en(c, periodo)) return false;
  f.periodo = periodo;
  // The row draws from its own seed, tagged 0xC1 plus the period, leaving the contract's draws
  // untouched.
  f.semilla = semilla_registro(m.semilla, 0xC1 + static_cast<uint64_t>(periodo), numero);
  Azar a(f.semilla);
  const int64_t dia_corte = corte(periodo);
  const bool cancelado = cancelado_en(c, periodo);
  f.situacion = situacion_en(c, periodo);
  f.estado = estado_en(c, periodo);
  f.dias = c.mora[periodo];
  f.modalidad = c.modalidad;
  f.mto_original = c.original;
  // Córdoba credits report an exchange rate of 0.
  f.tipo_cambio = c.moneda == 2 ? 0 : tipo_cambio(periodo);
  f.tasa_costo = c.tasa_costo;
  f.fecha_prorroga = c.fecha_prorroga;
  f.prorrogas = c.prorrogas;
  f.oficina = c.oficina;
  f.credito_grupo = c.credito_grupo;
  f.credito_anterior = c.origen;
  f.destino = m.actividades[c.destino];
  f.municipio = m.municipios[c.municipio];
  f.observacion = c.observacion;
  f.otorgamiento_dia_mes_anio = false;
  // Every amount is reset here because the branches below set only some of them, and f is the
  // caller's object.
  std::fill(std::begin(f.por_vencer), std::end(f.por_vencer), 0);
  std::fill(std::begin(f.vencidos), std::end(f.vencidos), 0);
  f.cuotas_vencidas = f.saldo = f.vencido = f.en_mora = f.interes = f.interes_vencido = 0;
  f.provision = f.provision_requerida = f.comision = f.otras_comisiones = f.mto_saneado = 0;

  // Classification: by days past due, raised to the worst class of the debtor's other credits.
  f.clase_esperada = f.situacion == 6 ? 5 : clase_por_mora(c.agrupacion, f.dias);
  int clase = f.clase_esperada;
  // The contagion class also sets the interest cut and provision below, even where the reported
  // class is lowered afterwards.
  if (c.grupo_contagio >= 0) clase = std::max(clase, clase_grupo(m, static_cast<size_t>(c.grupo_contagio), periodo));
  f.clasificacion = clase;
  // Only in the current period, and only for members other than the worst of a misclassified
  // group, does the row report its own class.
  if (periodo == 0 && c.grupo_contagio >= 0 && !c.peor_del_grupo &&
      grupo_mal_clasificado(m, static_cast<size_t>(c.grupo_contagio)))
    f.clasificacion = f.clase_esperada;

  // A written-off credit gets its account from its write-off year below.
  f.cuenta = f.cuenta_mayor = f.situacion == 6 ? std::string_view()
                                               : _cuenta_credito(m, c, f.situacion, c.agrupacion);
  if (cancelado) {
    // A cancelled credit reports class 1, a state date 0 to 27 days before the cut-off, and every
    // amount zero.
    f.fecha_estado = dia_corte - a.entre(0, 27);
    f.clasificacion = 1;
  } else if (f.situacion == 6) {
    // Written off: out of the balance sheet, its principal in the past-due bucket of its group.
    f.fecha_estado = c.fecha_saneo;
    f.mto_saneado = c.mto_saneado;
    // Group 2 puts the amount in the 360 bucket; other groups put it in the bucket beyond 360.
    f.vencidos[c.agrupacion == 2 ? 6 : 7] = c.mto_saneado;
    // Instalments in arrears are days/30, capped at the count; a credit with no instalments has
    // none.
    f.cuotas_vencidas = c.cuotas ? std::min(c.cuotas, f.dias / 30) : 0;
    const int64_t anio = fecha_yyyymmdd(c.fecha_saneo) / 10000;
    // The account is indexed by the write-off year less 2008, clamped to 1 to 99.
    f.cuenta = f.cuenta_mayor = m.cuentas_saneados[static_cast<size_t>(std::clamp<int64_t>(anio - 2008, 1, 99))];
  } else {
    f.fecha_estado = c.otorgamiento;
    // Principal still to fall due by the schedule, plus the instalments in arrears.
    const int64_t plazo = std::max<int64_t>(1, c.vencimiento - c.otorgamiento);
    const int64_t transcurrido = std::clamp<int64_t>(dia_corte - c.otorgamiento, 0, plazo);
    const int64_t cuota = std::max<int64_t>(1, c.original / c.meses);
    int64_t programado = c.al_vencimiento ? c.original : c.original / plazo * (plazo - transcurrido);
    programado = std::max(programado, c.original / 20);
    f.vencido = f.dias > 0 ? std::min(c.original, cuota * (1 + f.dias / 30)) : 0;
    f.saldo = std::min(c.original, programado + f.vencido);
    f.vencido = std::min(f.vencido, f.saldo);
    f.en_mora = f.vencido;
    f.vencidos[_tramo_vencido(f.dias)] = f.vencido;
    int64_t resto = f.saldo - f.vencido;
    if (c.al_vencimiento) {
      f.por_vencer[_tramo_por_vencer(c.vencimiento - dia_corte)] = resto;
    } else {
      static constexpr int64_t MESES_TRAMO[6] = {1, 1, 1, 1, 2, 6};
      // Continuing the example, 871055 fills buckets 30 to 120 with 100000 each and 180 with
      // 200000, leaving 271055 for 360 (up to six instalments) and 0 beyond.
      for (size_t k = 0; k < 6; ++k) resto -= (f.por_vencer[k] = std::min(resto, cuota * MESES_TRAMO[k]));
      f.por_vencer[6] = resto;
    }
    // A credit past due has at least one instalment in arrears, but never more than its count, or
    // one at maturity.
    f.cuotas_vencidas = f.dias > 0 ? std::min(std::max<int64_t>(1, c.cuotas), 1 + f.dias / 30) : 0;
    // Interest accrued since the last instalment, and on the principal in arrears; none is
    // carried past the delinquency limits nor for a class D or E.
    f.interes = f.saldo * c.tasa / 1'000'000 / 12 * a.entre(3, 30) / 30;
    f.interes_vencido = f.dias > 0 ? f.vencido * c.tasa / 1'000'000 * f.dias / 360 : 0;
    if (clase >= 4 || f.dias > (c.al_vencimiento ? 30 : 90)) f.interes = f.interes_vencido = 0;
    f.comision = a.entre(0, 50'000);
    f.otras_comisiones = a.entre(0, 20'000);
    // The provision covers the class's share of balance and interest, rounded up a little.
    const int64_t base = f.saldo + (clase >= 4 ? 0 : f.interes + f.interes_vencido);
    const int64_t porcentaje = PORCENTAJES_PROVISION[c.agrupacion - 1][clase - 1];
    // For example, a base of 1071055 at 1% gives (1071055+99)/100 = 10711, and a provision of
    // 10711+53 = 10764.
    f.provision_requerida = (base * porcentaje + 99) / 100;
    f.provision = f.provision_requerida + f.provision_requerida / 200;
  }
  if (periodo == 0) _aplicar_falla(m, f);
  // Systematic faults run after the planted one, so their account overrides a planted account
  // fault.
  if (periodo == 0 && m.fallas_sistematicas) _aplicar_fallas_sistematicas(m, f);
  return true;
}

fs::path escribir_creditos(const Modelo& m, const fs::path& carpeta, int periodo, Totales* totales) {
  return escribir_archivo<FilaCredito>(m, "ICC_Credito", carpeta, _emisores_credito(),
                                       creditos_del_periodo(m, periodo), [&](size_t i, FilaCredito& f) {
    if (!fila_credito(m, i, periodo, f)) return false;
    // totales, when given, sums only the rows that fila_credito accepts.
    if (totales) sumar_credito(m, f, *totales);
    return true;
  });
}

}  // namespace zema::generador
