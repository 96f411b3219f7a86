// ICC_Obligacion and ICC_Trx_Obligaciones: the lender's funding and its movements in the month.
#include "generador/obligacion.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "generador/archivos.h"
#include "generador/azar.h"
#include "generador/cuadre.h"
#include "generador/escritura.h"

namespace zema::generador {

namespace {

namespace fs = std::filesystem;

// fondeador indexes this list, and nombre_fondo takes the next entry cyclically.
constexpr std::array<std::string_view, 5> FONDEADORES = {
    "Banco Centroamericano de Integración Económica", "Fondo de Crédito Rural", "Cooperativa Financiera del Norte",
    "Fundación para el Desarrollo Local",             "Banco de Fomento a la Producción",
};

// Movements of obligation `o` during `periodo` from a starting balance.
std::vector<FilaObligacion::Movimiento> _movimientos(const Modelo& m, size_t o, int periodo, int64_t inicial) {
  // The seed depends on the period, so period 1's movements come out the same whether they are
  // built for period 1 or replayed to find period 0's start.
  Azar a(semilla_registro(m.semilla, 0x0B1 + static_cast<uint64_t>(periodo), o));
  // Each period has between 1 and 14 movements, which fits inside the sixteen slots per obligation
  // of the transaction file.
  std::vector<FilaObligacion::Movimiento> lista(static_cast<size_t>(a.entre(1, 14)));
  for (auto& mov : lista) {
    mov.tipo = a.probabilidad(200) ? 2 : 1;
    // Each amount is 1 to 4% of the starting balance, at least 100. For example, 1000000 with a
    // draw of 3 gives 30000.
    mov.monto = std::max<int64_t>(100, inicial * a.entre(1, 4) / 100);
  }
  return lista;
}

int64_t _saldo_tras(int64_t inicial, const std::vector<FilaObligacion::Movimiento>& movimientos) {
  for (const auto& mov : movimientos) inicial += mov.tipo == 2 ? mov.monto : -mov.monto;
  // Type 2 adds and type 1 repays. The balance is clamped at zero; a zero balance is reported as
  // situacion 5.
  return std::max<int64_t>(0, inicial);
}

}  // namespace

// Every term is drawn from a seed of `o` alone, so both periods share them. Reordering these draws
// changes every later field.
void fila_obligacion(const Modelo& m, size_t o, int periodo, FilaObligacion& f) {
  f.numero = o;
  f.periodo = periodo;
  f.semilla = semilla_registro(m.semilla, 0x0B0, o);
  Azar a(f.semilla);
  // Currency 3 selects the foreign-currency account list.
  f.moneda = a.probabilidad(400) ? 1 : 3;
  // Most funding is borrowed from institutions, some from financial obligations, a little subordinated.
  const int64_t clase = a.entre(0, 9);
  // Draws 0 to 3 (four in ten) give financial obligations, 4 to 8 institutions, and 9 subordinated
  // debt.
  const auto& cuentas = m.cuentas_obligacion[clase < 4 ? 0 : clase < 9 ? 1 : 2][f.moneda == 3 ? 1 : 0];
  // This pointer points into m.cuentas_obligacion and is valid only while m lives.
  f.cuenta = &cuentas[a.indice(cuentas.size())];
  f.otorgamiento = kCorteAnterior - a.entre(60, 2000);
  f.cuotas = a.entre(12, 120);
  f.vencimiento = f.otorgamiento + f.cuotas * 30;
  // A maturity on or before the current cut-off is moved 30 to 900 days past it, so every
  // obligation is still running.
  if (f.vencimiento <= kCorte) f.vencimiento = kCorte + a.entre(30, 900);
  f.aprobado = a.entre(20'000, 2'000'000) * 100;  // dollars, or córdobas with value maintenance
  // The rate has four decimals: 40000 to 140000 is 4% to 14%. interes() divides by 1000000 (100
  // times 10^4) and by 12; for example, saldo 1200000 at 100000 gives 10000 a month.
  f.tasa = a.entre(40'000, 140'000);
  f.fondeador = a.indice(FONDEADORES.size());
  // The previous period starts from a balance of its own; the current one from the previous end.
  const int64_t inicio_anterior = f.aprobado * a.entre(20, 90) / 100;
  auto anteriores = _movimientos(m, o, 1, inicio_anterior);
  const int64_t fin_anterior = _saldo_tras(inicio_anterior, anteriores);
  if (periodo == 1) {
    f.movimientos = std::move(anteriores);
    f.saldo = fin_anterior;
  } else {
    f.movimientos = _movimientos(m, o, 0, fin_anterior);
    f.saldo = _saldo_tras(fin_anterior, f.movimientos);
  }
}

// Writes ICC_Obligacion, then ICC_Trx_Obligaciones, and returns their paths in that order. Only
// the first file's rows are added to totales.
std::vector<fs::path> escribir_obligaciones(const Modelo& m, const fs::path& carpeta, int periodo,
                                            Totales& totales) {
  std::vector<fs::path> rutas;
  Emisores<FilaObligacion> e;
  using F = const FilaObligacion&;
  using C = Celda&;
  e["id_obligacion"] = [](F f, C c) { c.codigo("OB", static_cast<int64_t>(f.numero + 1), 6); };
  e["propietario"] = [](F f, C c) { c.texto(FONDEADORES[f.fondeador]); };
  e["id_tipo_persona"] = [](F f, C c) { c.entero(1 + static_cast<int64_t>(f.semilla % 2)); };
  e["nombre_fondo"] = [](F f, C c) {
    c.texto("Fondo " + std::string(FONDEADORES[(f.fondeador + 1) % FONDEADORES.size()]));
  };
  e["id_garantia"] = [](F, C c) { c.entero(0); };
  e["id_situacion_obligacion"] = [](F f, C c) { c.entero(f.saldo > 0 ? 1 : 5); };
  e["subordinada"] = [](F f, C c) { c.entero(f.cuenta->cuenta.starts_with("2801") ? 1 : 0); };
  e["id_moneda"] = [](F f, C c) { c.entero(f.moneda); };
  e["fecha_otorgamiento"] = [](F f, C c) { c.entero(fecha_yyyymmdd(f.otorgamiento)); };
  e["fecha_vcto"] = [](F f, C c) { c.entero(fecha_yyyymmdd(f.vencimiento)); };
  e["mto_solicitado"] = e["mto_aprobado"] = [](F f, C c) { c.fijo(f.aprobado, 2); };
  e["tasa_contrato"] = [](F f, C c) { c.fijo(f.tasa, 4); };
  e["id_periodo_cobro_interes"] = e["id_periodo_cobro_principal"] = [](F, C c) { c.entero(5); };
  e["cantidad_cuotas"] = [](F f, C c) { c.entero(f.cuotas); };
  e["saldo"] = [](F f, C c) { c.fijo(f.saldo, 2); };
  e["mto_principal_vencido"] = e["interes_vencidos"] = [](F, C c) { c.fijo(0, 2); };
  static constexpr std::array<std::string_view, 13> PLAZOS = {"030", "060", "090", "120", "150", "180", "210",
                                                              "240", "270", "300", "330", "360", "mas_360"};
  // The twelve monthly buckets each hold saldo / 24 and mas_360 holds the rest. For example,
  // 2400001 gives 100000 per month and 1200001 beyond a year.
  for (size_t k = 0; k < PLAZOS.size(); ++k)
    e["mto_por_vencer_" + std::string(PLAZOS[k])] = [k](F f, C c) {
      c.fijo(k < 12 ? f.cuota_mensual() : f.mas_de_un_anio(), 2);
    };
  e["interes_corriente"] = [](F f, C c) { c.fijo(f.interes(), 2); };
  e["cta_contable"] = [](F f, C c) { c.texto(f.cuenta->cuenta); };
  rutas.push_back(escribir_archivo<FilaObligacion>(m, "ICC_Obligacion", carpeta, e, m.obligaciones,
                                                   [&](size_t i, FilaObligacion& f) {
    fila_obligacion(m, i, periodo, f);
    sumar_obligacion(f, totales);
    return true;
  }));

  // One line per movement, up to sixteen per obligation.
  const int64_t dia_corte = corte(periodo);
  Emisores<FilaObligacion> t;
  t["id_obligacion"] = e["id_obligacion"];
  t["fecha"] = [dia_corte](F f, C c) {
    // Movement k is dated 27 - k days before the cut-off, so the 14th movement falls 14 days
    // before it.
    c.entero(fecha_yyyymmdd(dia_corte - 27 + static_cast<int64_t>(f.movimiento)));
  };
  t["id_tipo_movimiento"] = [](F f, C c) { c.entero(f.movimientos[f.movimiento].tipo); };
  t["id_moneda"] = e["id_moneda"];
  t["id_origen_recursos"] = [](F, C c) { c.entero(2); };
  t["mto_mto_principal"] = [](F f, C c) { c.fijo(f.movimientos[f.movimiento].monto, 2); };
  FilaObligacion actual;
  // Slot i is movement i % 16 of obligation i / 16. Returning false skips the slots past an
  // obligation's movement count.
  rutas.push_back(escribir_archivo<FilaObligacion>(m, "ICC_Trx_Obligaciones", carpeta, t, m.obligaciones * 16,
                                                   [&](size_t i, FilaObligacion& f) {
    // Rebuilds the cached obligation at each block start, or whenever the slot belongs to a
    // different obligation.
    if (i % 16 == 0 || actual.numero != i / 16) fila_obligacion(m, i / 16, periodo, actual);
    if (i % 16 >= actual.movimientos.size()) return false;
    // The whole obligation is copied with its movement list; movimiento then selects which
    // movement the row writes.
    f = actual;
    f.movimiento = i % 16;
    return true;
  }));
  return rutas;
}

}  // namespace zema::generador
