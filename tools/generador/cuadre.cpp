/*
 * Adds one period's credits and obligations into Totales in two forms: the comparison's concept
 * slots (cuadre, in currency units, amount / 100) and the per-account ledger leaves (hojas, in
 * cents), both converted by an exchange rate. sumar_periodo drives it, building each record with
 * fila_credito or fila_obligacion and passing it to sumar_credito or sumar_obligacion. Totales
 * only accumulates across calls, so each period needs its own empty one.
 */
#include "generador/cuadre.h"

#include "generador/credito.h"
#include "generador/obligacion.h"

namespace zema::generador {

// Entries 0 to 4 are the slots for situations 1 to 5, which sumar_credito indexes with situacion -
// 1; entries 5 to 13 line up with ConceptoCuadre.
const std::array<std::vector<std::string_view>, 14> PREFIJOS_CUADRE = {{
    {"1401"},
    {"1402"},
    {"1403"},
    {"1404"},
    {"1405"},
    {"1406"},
    {"1408"},
    {"2101", "2102"},
    {"220101", "220103", "220105", "220108", "220199"},
    {"220201", "220203", "220205", "220208", "220299"},
    {"2801", "2803"},
    {"2103"},
    {"220102", "220104", "220106", "220107"},
    {"220202", "220204", "220206", "220207"},
}};

namespace {

double _monto(int64_t centavos) { return static_cast<double>(centavos) / 100.0; }

}  // namespace

bool empieza_con(std::string_view cuenta, const std::vector<std::string_view>& prefijos) {
  for (const std::string_view p : prefijos)
    if (cuenta.starts_with(p)) return true;
  return false;
}

void sumar_credito(const Modelo& m, const FilaCredito& f, Totales& t) {
  // Situations outside 1 to 5 have no slot, so they add nothing to the comparison or to the
  // ledger.
  if (f.situacion < 1 || f.situacion > 5) return;
  const int moneda = f.c.moneda;
  // Currency 2 is taken as is; other currencies use the credit's rate in ten-thousandths, so
  // tipo_cambio 365000 gives a factor of 36.5.
  const double factor = moneda == 2 ? 1.0 : static_cast<double>(f.tipo_cambio) / 10000.0;
  t.cuadre[static_cast<size_t>(f.situacion - 1)] += _monto(f.saldo) * factor;
  t.cuadre[INTERESES] += (_monto(f.interes) + _monto(f.interes_vencido) + _monto(f.comision)) * factor;
  t.cuadre[PROVISIONES] += _monto(f.provision) * factor;
  const auto cordobas = [&](int64_t centavos) { return static_cast<double>(centavos) * factor; };
  t.sumar(f.cuenta_mayor, moneda, cordobas(f.saldo));
  t.sumar(m.cuentas_interes[f.situacion][f.c.agrupacion], moneda, cordobas(f.interes + f.interes_vencido));
  t.sumar(m.cuenta_comision, moneda, cordobas(f.comision));
  t.sumar(m.cuentas_provision[f.c.agrupacion], moneda, cordobas(f.provision));
}

void sumar_obligacion(const FilaObligacion& f, Totales& t) {
  const double cambio = static_cast<double>(tipo_cambio(f.periodo)) / 10000.0;
  const auto convertir = [&](double monto) { return f.moneda == 2 ? monto : monto * cambio; };
  const std::string_view cuenta = f.cuenta->cuenta;
  const int64_t cuota = f.cuota_mensual();
  if (cuenta.starts_with("21")) {
    t.cuadre[OBLIGACIONES] += convertir(_monto(f.saldo));
    t.cuadre[CARGOS] += convertir(_monto(f.interes()) + 0.0);
    // The ledger side stays in cents, while the comparison slots above take currency units.
    t.sumar(cuenta, f.moneda, convertir(static_cast<double>(f.saldo)));
    t.sumar(f.cuenta->intereses, f.moneda, convertir(static_cast<double>(f.interes())));
  } else if (cuenta.starts_with("2801") || cuenta.starts_with("2803")) {
    t.cuadre[SUBORDINADAS] += convertir(_monto(f.saldo));
    t.sumar(cuenta, f.moneda, convertir(static_cast<double>(f.saldo)));
  } else {
    const bool local = empieza_con(cuenta, PREFIJOS_CUADRE[LOCAL_HASTA_ANIO]) ||
                       empieza_con(cuenta, PREFIJOS_CUADRE[LOCAL_MAYOR_ANIO]);
    // The past-due principal (zero) and the twelve monthly buckets, in the order they are added.
    double hasta_anio = 0.0 + 0.0;
    // Twelve separate double additions follow the header's rule of adding amounts one by one as
    // the comparison does; the ledger line below uses the exact integer 12 * cuota.
    for (int k = 0; k < 12; ++k) hasta_anio += _monto(cuota);
    t.cuadre[local ? LOCAL_HASTA_ANIO : EXTERIOR_HASTA_ANIO] += convertir(hasta_anio);
    t.cuadre[local ? LOCAL_MAYOR_ANIO : EXTERIOR_MAYOR_ANIO] += convertir(_monto(f.mas_de_un_anio()));
    t.sumar(f.cuenta->hasta_anio, f.moneda, convertir(static_cast<double>(12 * cuota)));
    t.sumar(f.cuenta->mayor_anio, f.moneda, convertir(static_cast<double>(f.mas_de_un_anio())));
  }
}

void sumar_periodo(const Modelo& m, int periodo, Totales& totales) {
  FilaCredito f;
  for (size_t i = 0; i < m.universo; ++i)
    if (fila_credito(m, i, periodo, f)) sumar_credito(m, f, totales);
  FilaObligacion o;
  // Every obligation index is filled and added; unlike credits, no obligation is skipped by
  // period.
  for (size_t i = 0; i < m.obligaciones; ++i) {
    fila_obligacion(m, i, periodo, o);
    sumar_obligacion(o, totales);
  }
}

}  // namespace zema::generador
