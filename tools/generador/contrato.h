#pragma once
// The persons and credits of the period: a debtor is the same in every period, and
// a credit's contract and the course of its life (grant, arrears, extension,
// restructuring, write-off, cancellation, its planted fault) are drawn once from
// its seed, so every file that names it, in either month, sees the same credit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "generador/azar.h"
#include "generador/fallas.h"
#include "generador/modelo.h"

namespace zema::generador {

// Days past due up to which classes A to D apply, by loan group 1 to 4; beyond the last, E.
constexpr int64_t LIMITES_MORA[4][4] = {{15, 30, 60, 90}, {30, 60, 90, 180}, {60, 90, 120, 180}, {30, 60, 90, 180}};

// Class 1 to 5 by days past due for loan group 1 to 4.
inline int clase_por_mora(int agrupacion, int64_t dias) {
  const auto& limites = LIMITES_MORA[agrupacion - 1];
  for (int i = 0; i < 4; ++i)
    if (dias <= limites[i]) return i + 1;
  return 5;
}

// A debtor; the same in every period. Persons below `universo` are the debtors of
// the credits of the same number, the others co-debtors.
struct Persona {
  uint64_t semilla = 0;
  bool natural = true;
  int documento = 1;
  int64_t nacimiento = 0;  // yyyymmdd
  std::string id;
};

Persona persona_de(const Modelo& m, size_t p);

// Currency of credit line `l`: the credits drawn on it share it.
int moneda_linea(const Modelo& m, size_t l);

// The contractual data of a credit and the course of its life: the same in every period it is reported in.
struct Contrato {
  uint64_t semilla = 0;
  size_t numero = 0;
  size_t persona = 0;             // the debtor
  int64_t codeudor = -1;          // a co-debtor, a person of its own
  int64_t grupo_contagio = -1;    // the contagion group whose debtor it shares
  bool peor_del_grupo = false;    // the group's credit in arrears
  bool solo_anterior = false;     // reported cancelled in the previous period only
  bool nuevo = false;             // granted after the previous cut-off
  bool cancela_actual = false;    // cancelled during the current period
  bool al_vencimiento = false;    // principal and interest paid at maturity
  int agrupacion = 1, tipo_credito = 1, modalidad = 1, moneda = 2, moneda_linea = 0, periodo_cobro = 5;
  int metodologia = 1;
  int64_t otorgamiento = 0, vencimiento = 0, meses = 1, cuotas = 0, original = 0, tasa = 0, tasa_costo = 0;
  int64_t linea = -1, analista = 0, credito_grupo = -1;
  bool prorrogado = false;
  int64_t fecha_prorroga = 0, plazo_prorroga = 0, prorrogas = 0;
  bool reestructurado = false;
  int64_t origen = -1;            // number of the credit it replaced
  std::string_view observacion;
  bool judicial = false;          // goes to judicial collection past 180 days
  bool saneado = false;           // written off on fecha_saneo
  int64_t fecha_saneo = 0, mto_saneado = 0;
  int64_t mora[2] = {0, 0};       // days past due at the current (0) and previous (1) cut-off
  size_t municipio = 0, destino = 0;
  int64_t oficina = 1;
  Falla falla = Falla::ninguna;
};

// Credit `numero` of the universe (the current credits, then those reported in the previous period only).
Contrato contrato_de(const Modelo& m, size_t numero);

// Situation of the credit at the cut-off of `periodo` (a cancelled credit keeps the one it had).
int situacion_en(const Contrato& c, int periodo);
bool cancelado_en(const Contrato& c, int periodo);
int estado_en(const Contrato& c, int periodo);
bool reportado_en(const Contrato& c, int periodo);
// Reported in both periods: the credits other files may name.
bool visible(const Contrato& c);

// A group whose other credits report their own class instead of the one contagion gives them.
bool grupo_mal_clasificado(const Modelo& m, size_t g);
// Highest class by days past due among the credits of contagion group `g` in `periodo`.
int clase_grupo(const Modelo& m, size_t g, int periodo);

// A credit reported in both periods, drawn from `a`: what the line and adjudication files name.
Contrato credito_visible(const Modelo& m, Azar& a);

}  // namespace zema::generador
