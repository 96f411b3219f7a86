// ISC_Saldos: the ledger of both months, every account of the chart.
#include "generador/isc_saldos.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <set>
#include <stdexcept>
#include <vector>

#include "generador/archivos.h"
#include "generador/azar.h"
#include "generador/cuadre.h"
#include "generador/escritura.h"

namespace zema::generador {

namespace {

namespace fs = std::filesystem;

// Nature of an account by its code: 1 grows with debits (assets but their allowances,
// expenses, debit memorandum accounts, a few equity adjustments), -1 with credits,
// 0 none. Exchange differences (6301) are kept on the credit side.
int _naturaleza(std::string_view cuenta) {
  const auto empieza = [&](std::initializer_list<std::string_view> prefijos) {
    for (const auto p : prefijos)
      if (cuenta.starts_with(p)) return true;
    return false;
  };
  if (empieza({"340103", "3802", "3902"})) return 1;
  if (empieza({"1207", "1208", "1209", "1408", "1409", "1509", "1609", "1809", "190609", "190809", "191109", "6301"}))
    return -1;
  if (empieza({"1", "5", "62", "71", "81", "82"})) return 1;
  if (empieza({"2", "3", "4", "61", "63", "75", "85", "86"})) return -1;
  return 0;
}

// True when `diferencia`, rounded to cents as the comparison rounds it, is zero.
bool _cero_en_centavos(double diferencia) {
  char texto[64];
  const auto r = std::to_chars(texto, texto + sizeof texto, diferencia, std::chars_format::fixed, 2);
  double leido = 1.0;
  std::from_chars(texto, r.ptr, leido);
  return leido == 0.0;
}

}  // namespace

// The ledger of the current (0) and previous (1) month. The accounts the comparison reads
// carry the portfolio's amounts, to the cent of the comparison's own sums; the others are
// drawn from the seed. Every month opens with the previous closing, each balance follows
// from its opening and movements by the account's nature, the debit balances equal the
// credit ones, and no parent is at odds with a child of the other nature: an allowance
// under an asset keeps its balance, and the loan-loss allowance moves against the
// deferred commissions.
std::array<HojasMayor, 2> hojas_mayor(const Modelo& m, const std::array<Totales, 2>& totales) {
  const Referencia& ref = *m.ref;
  std::map<std::string_view, std::string_view> padre_de;
  std::set<std::string_view> padres;
  for (const auto& [cuenta, padre] : ref.jerarquia) {
    padre_de[cuenta] = padre;
    if (!padre.empty()) padres.insert(padre);
  }
  std::vector<std::string_view> hojas;
  for (const auto& [cuenta, padre] : padre_de)
    if (!padres.count(cuenta)) hojas.push_back(cuenta);  // ascending, as the comparison visits them
  const size_t n = hojas.size();

  // How each leaf moves, and whether an ancestor of the other nature keeps it still.
  std::vector<int> naturaleza(n), concepto(n, -1);
  std::vector<bool> quieta(n);
  size_t compensadora = n, acreedora = n, deudora = n;
  for (size_t h = 0; h < n; ++h) {
    int propia = _naturaleza(hojas[h]);
    for (std::string_view a = padre_de[hojas[h]]; !a.empty() && propia == 0; a = padre_de[a]) propia = _naturaleza(a);
    naturaleza[h] = propia ? propia : 1;
    for (std::string_view a = padre_de[hojas[h]]; !a.empty() && a != padre_de[a]; a = padre_de[a])
      if (const int n_a = _naturaleza(a); n_a && n_a != naturaleza[h]) quieta[h] = true;
    for (size_t k = 0; k < PREFIJOS_CUADRE.size(); ++k)
      if (empieza_con(hojas[h], PREFIJOS_CUADRE[k])) concepto[h] = static_cast<int>(k);
    if (concepto[h] < 0 && hojas[h].starts_with("1409") && compensadora == n) compensadora = h;
    if (concepto[h] < 0 && !quieta[h] && _naturaleza(hojas[h])) {
      size_t& balance = _naturaleza(hojas[h]) < 0 ? acreedora : deudora;
      const bool preferida = hojas[h].starts_with("3901") || hojas[h].starts_with("1101");
      if (balance == n || (preferida && !hojas[balance].starts_with("3901") && !hojas[balance].starts_with("1101")))
        balance = h;
    }
  }
  if (acreedora == n || deudora == n) throw std::runtime_error("cuentas_muc.json no permite cuadrar el balance.");

  // Opening and closing balances by month, leaf and currency (1-3); which currencies each leaf has.
  using Montos = std::vector<std::array<int64_t, 4>>;
  Montos inicial[2] = {Montos(n), Montos(n)}, saldo[2] = {Montos(n), Montos(n)};
  std::vector<std::array<bool, 4>> monedas(n);

  // The portfolio's accounts, agreeing with the comparison to the cent.
  for (size_t h = 0; h < n; ++h) {
    if (concepto[h] < 0 && h != compensadora) continue;
    monedas[h] = {false, true, true, true};
    for (int p = 0; p < 2; ++p) {
      const auto it = totales[p].hojas.find(hojas[h]);
      if (it == totales[p].hojas.end()) continue;
      for (int moneda = 1; moneda <= 3; ++moneda) saldo[p][h][moneda] = std::llround(it->second[moneda - 1]);
    }
  }
  for (int p = 0; p < 2; ++p)
    for (size_t k = 0; k < PREFIJOS_CUADRE.size(); ++k) {
      size_t ajuste = n;
      int64_t mayor = -1;
      for (size_t h = 0; h < n; ++h)
        if (concepto[h] == static_cast<int>(k) && saldo[p][h][2] > mayor) ajuste = h, mayor = saldo[p][h][2];
      for (int intento = 0; intento < 8 && ajuste < n; ++intento) {
        double contable = 0.0;
        for (size_t h = 0; h < n; ++h)
          if (concepto[h] == static_cast<int>(k))
            contable += static_cast<double>(saldo[p][h][1] + saldo[p][h][2] + saldo[p][h][3]) / 100.0;
        const double diferencia = totales[p].cuadre[k] - contable;
        if (_cero_en_centavos(diferencia)) break;
        const int64_t centavos = std::llround(diferencia * 100.0);
        saldo[p][ajuste][2] += centavos ? centavos : diferencia > 0 ? 1 : -1;
      }
    }

  // The other leaves, drawn from the seed.
  for (size_t h = 0; h < n; ++h) {
    Azar a(semilla_registro(m.semilla, 0x15C, h));
    if (concepto[h] >= 0) {
      for (int moneda = 1; moneda <= 3; ++moneda) inicial[1][h][moneda] = saldo[1][h][moneda] * a.entre(90, 110) / 100;
      continue;
    }
    if (h == compensadora) continue;
    monedas[h] = {false, false, true, a.probabilidad(250)};
    for (int moneda = 1; moneda <= 3; ++moneda) {
      if (!monedas[h][moneda]) continue;
      const int64_t base = a.entre(0, 5'000'000'000);
      inicial[1][h][moneda] = base;
      if (quieta[h]) {
        saldo[1][h][moneda] = saldo[0][h][moneda] = base;
      } else {
        saldo[1][h][moneda] = std::max<int64_t>(0, base + a.entre(-500'000'000, 500'000'000));
        saldo[0][h][moneda] = std::max<int64_t>(0, saldo[1][h][moneda] + a.entre(-500'000'000, 500'000'000));
      }
    }
  }

  // The deferred commissions take the opposite of the allowance's movement each month.
  if (compensadora < n)
    for (int moneda = 1; moneda <= 3; ++moneda) {
      int64_t anterior = 0, actual = 0;
      for (size_t h = 0; h < n; ++h)
        if (concepto[h] == PROVISIONES) {
          anterior += saldo[1][h][moneda] - inicial[1][h][moneda];
          actual += saldo[0][h][moneda] - saldo[1][h][moneda];
        }
      Azar a(semilla_registro(m.semilla, 0x15D, static_cast<uint64_t>(moneda)));
      inicial[1][compensadora][moneda] = a.entre(0, 500'000'000) + std::abs(anterior) + std::abs(actual);
      saldo[1][compensadora][moneda] = inicial[1][compensadora][moneda] - anterior;
      saldo[0][compensadora][moneda] = saldo[1][compensadora][moneda] - actual;
    }

  // Debit balances equal credit balances: the difference goes to the period's result or to cash.
  const auto cuadrar_balance = [&](int p) {
    int64_t diferencia = 0;
    for (size_t h = 0; h < n; ++h)
      for (int moneda = 1; moneda <= 3; ++moneda) diferencia += _naturaleza(hojas[h]) * saldo[p][h][moneda];
    if (diferencia >= 0) saldo[p][acreedora][2] += diferencia;
    else saldo[p][deudora][2] -= diferencia;
  };
  cuadrar_balance(1);
  inicial[0] = saldo[1];
  cuadrar_balance(0);

  // The month's movements, by the nature each leaf moves with.
  std::array<HojasMayor, 2> r;
  for (int p = 0; p < 2; ++p)
    for (size_t h = 0; h < n; ++h) {
      Azar a(semilla_registro(m.semilla, 0x15E + static_cast<uint64_t>(p), h));
      for (int moneda = 1; moneda <= 3; ++moneda) {
        if (!monedas[h][moneda]) continue;
        FilaSaldo f;
        f.cuenta = hojas[h];
        f.moneda = moneda;
        f.inicial = inicial[p][h][moneda];
        f.saldo = saldo[p][h][moneda];
        const int64_t cambio = f.saldo - f.inicial;
        const int64_t base = a.entre(0, std::max(f.inicial, f.saldo) / 10 + 1'000'000);
        const int64_t aumenta = base + std::max<int64_t>(0, cambio), disminuye = base + std::max<int64_t>(0, -cambio);
        f.debitos = naturaleza[h] > 0 ? aumenta : disminuye;
        f.creditos = naturaleza[h] > 0 ? disminuye : aumenta;
        r[static_cast<size_t>(p)][f.cuenta][moneda] = f;
      }
    }
  return r;
}

// Writes ISC_Saldos into `carpeta`: every account of the chart, a parent holding the
// sums of its children and currency 0 the sum of the currencies, as a consistent ledger does.
fs::path escribir_saldos(const Modelo& m, const fs::path& carpeta, const HojasMayor& hojas) {
  const Referencia& ref = *m.ref;
  std::map<std::string_view, std::string_view> padre_de;
  for (const auto& [cuenta, padre] : ref.jerarquia) padre_de[cuenta] = padre;
  std::map<std::string_view, std::map<int, FilaSaldo>> mayor;  // account -> currency -> amounts
  for (const auto& [cuenta, padre] : ref.jerarquia) mayor[cuenta];
  for (const auto& [cuenta, monedas] : hojas) mayor[cuenta] = monedas;
  // Longest codes first: every child is complete before it is added to its parent.
  std::vector<std::string_view> orden;
  for (const auto& [cuenta, monedas] : mayor) orden.push_back(cuenta);
  std::stable_sort(orden.begin(), orden.end(),
                   [](std::string_view a, std::string_view b) { return a.size() > b.size(); });
  for (const std::string_view cuenta : orden) {
    const auto padre = mayor.find(padre_de[cuenta]);
    if (padre == mayor.end() || padre->first == cuenta) continue;
    for (const auto& [moneda, f] : mayor[cuenta]) padre->second[moneda].sumar(f);
  }
  std::vector<FilaSaldo> filas;
  for (auto& [cuenta, monedas] : mayor) {
    FilaSaldo integradora;
    for (const auto& [moneda, f] : monedas) integradora.sumar(f);
    integradora.cuenta = cuenta;
    filas.push_back(integradora);
    for (auto& [moneda, f] : monedas) {
      f.cuenta = cuenta;
      f.moneda = moneda;
      filas.push_back(f);
    }
  }
  Emisores<FilaSaldo> e;
  using F = const FilaSaldo&;
  using C = Celda&;
  e["cta_contable"] = [](F f, C c) { c.texto(f.cuenta); };
  e["id_moneda"] = [](F f, C c) { c.entero(f.moneda); };
  e["saldo_inicial"] = [](F f, C c) { c.fijo(f.inicial, 2); };
  e["creditos_mes"] = [](F f, C c) { c.fijo(f.creditos, 2); };
  e["debitos_mes"] = [](F f, C c) { c.fijo(f.debitos, 2); };
  e["saldo"] = [](F f, C c) { c.fijo(f.saldo, 2); };
  return escribir_archivo<FilaSaldo>(m, "ISC_Saldos", carpeta, e, filas.size(), [&](size_t i, FilaSaldo& f) {
    f = filas[i];
    return true;
  });
}

}  // namespace zema::generador
