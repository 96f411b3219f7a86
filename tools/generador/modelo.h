#pragma once
// The period model: the cut-off dates and exchange rates of both months, the sizes
// of every file and the reference codes and accounts the records draw from.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "generador/referencia.h"
#include "generador_periodo.h"

namespace zema::generador {

// Date yyyymmdd of a day count since 1970-01-01 (proleptic Gregorian).
int64_t fecha_yyyymmdd(int64_t dias);

inline constexpr int64_t kCorte = 19753;          // 2024-01-31 as days since 1970-01-01
inline constexpr int64_t kCorteAnterior = 19722;  // 2023-12-31
static_assert(FECHA_CORTE_GENERADA == 20240131 && FECHA_CORTE_ANTERIOR_GENERADA == 20231231);

// Cut-off day and official exchange rate (four decimals) of a period (0 current, 1 previous).
inline int64_t corte(int periodo) { return periodo == 0 ? kCorte : kCorteAnterior; }
inline int64_t tipo_cambio(int periodo) { return periodo == 0 ? 366'243 : 365'442; }

// Accounts of a funding obligation: its own and those the ledger books its parts in.
struct CuentaObligacion {
  std::string cuenta;
  std::string hasta_anio, mayor_anio;  // institutions: principal due within a year and beyond it
  std::string intereses;               // financial obligations: interest payable
};

// Sizes of the period and the reference codes the records draw from.
struct Modelo {
  const Referencia* ref = nullptr;
  uint64_t semilla = 0;
  uint64_t umbral_fallas = 0;  // a credit whose draw falls below it carries a fault
  bool comillas_en_todo = false;     // every field of every file in double quotes
  bool fallas_sistematicas = false;  // faults on nearly every record of the current month
  size_t creditos = 0, solo_anteriores = 0, universo = 0;
  size_t lineas = 0, analistas = 0, obligaciones = 0, adjudicaciones = 0;
  // Contagion groups: credits of one debtor, one group every `separacion` credits.
  size_t grupos = 0, separacion = 0;
  std::map<int, std::vector<std::string>> cuentas_credito;  // situation * 10 + group -> accounts
  std::vector<std::string> cuentas_contingentes;
  // Accounts of obligations: financial obligations, institutions and subordinated debt, each
  // in national (0) and foreign (1) currency.
  std::vector<CuentaObligacion> cuentas_obligacion[3][2];
  std::vector<std::string> municipios, departamentos, actividades;
  std::string actividad_inexistente, municipio_inexistente;
  std::string cuentas_interes[6][5], cuenta_comision, cuentas_provision[5];
  std::vector<std::string> cuentas_saneados;  // written-off credits by year of write-off - 2008
};

// The model of a run; throws std::runtime_error for no credits, a fault rate outside
// 0 to 1, or reference files that lack what a month needs.
Modelo construir_modelo(const Referencia& ref, const OpcionesPeriodo& opciones);

// Credits the credit file of `periodo` goes over: the current ones, or the previous
// ones plus those cancelled then.
inline size_t creditos_del_periodo(const Modelo& m, int periodo) { return periodo == 0 ? m.creditos : m.universo; }

}  // namespace zema::generador
