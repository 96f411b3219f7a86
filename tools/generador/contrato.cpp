/*
 * Rebuilds each debtor and each credit from the model's seed and its number, so every caller
 * asking for the same number gets the same record and nothing is stored. contrato_de takes all its
 * draws from one Azar in a fixed order, from _cabecera to the place and the planted fault, so
 * moving a draw shifts every value after it. The period functions read only the finished contract.
 * Contagion groups give two to four consecutive numbers the debtor of the first, and clase_grupo
 * rebuilds every member to find the group's worst class.
 */
#include "generador/contrato.h"

#include <algorithm>
#include <array>

#include "generador/identificadores.h"

namespace zema::generador {

namespace {

constexpr std::array<std::string_view, 8> OBSERVACIONES = {
    "Sin observaciones",        "Cliente al día",          "Pago parcial; revisar saldo",
    "Crédito \"preferente\"",   "Reestructurado en 2023", "Garantía prendaria, vehículo",
    "Visita de seguimiento",    "",
};
// Observations of a novation and of a refinancing: the words that mark them come first.
constexpr std::string_view OBSERVACION_NOVACION = "NOVACION de deuda por cambio de condiciones";
constexpr std::string_view OBSERVACION_REFINANCIADO = "Refinanciado por ampliación de monto";

// Modalities of a business credit; a consumer credit is personal (3, 8) or housing (4).
constexpr std::array<int, 11> MODALIDADES_EMPRESARIALES = {1, 2, 5, 6, 7, 9, 12, 13, 14, 15, 16};
// Term in months, amount in córdobas and yearly rate (four decimals) by loan group 1 to 4.
constexpr int64_t MESES_GRUPO[4][2] = {{4, 24}, {6, 48}, {60, 240}, {12, 60}};
constexpr int64_t MONTOS_GRUPO[4][2] = {{3'000, 150'000}, {5'000, 300'000}, {150'000, 2'500'000}, {100'000, 3'000'000}};
constexpr int64_t TASAS_GRUPO[4][2] = {{200'000, 360'000}, {150'000, 300'000}, {80'000, 140'000}, {120'000, 240'000}};
// Instalments per month by payment period code (2 weekly, 3 every fourteen days, 4 fortnightly, 5 monthly).
constexpr std::array<int64_t, 6> CUOTAS_POR_MES = {0, 0, 4, 2, 2, 1};

// Must stay in step with persona_de: it uses the same seed tag 0x9E and the same first draw, so
// both agree on whether person p is natural; persons at or past universo always are.
bool _natural(const Modelo& m, size_t p) {
  return p >= m.universo || Azar(semilla_registro(m.semilla, 0x9E, p)).probabilidad(850);
}

// For a draw r of 0 to 99: below 65 gives 2, 65 to 74 gives 1, and the rest give 3.
int _moneda(Azar& a) {
  const int64_t r = a.entre(0, 99);
  return r < 65 ? 2 : r < 75 ? 1 : 3;
}

size_t _tamano_grupo(const Modelo& m, size_t g) { return 2 + semilla_registro(m.semilla, 0x6A, g) % 3; }
size_t _peor_del_grupo(const Modelo& m, size_t g) {
  return semilla_registro(m.semilla, 0x6B, g) % _tamano_grupo(m, g);
}

// The first draws of a contract: its debtor, loan group, term and dates, and whether it
// is cancelled this month. The search for the credit a refinancing replaces stops here.
void _cabecera(const Modelo& m, size_t numero, Azar& a, Contrato& c) {
  c.numero = numero;
  c.solo_anterior = numero >= m.creditos;
  if (!c.solo_anterior && m.grupos > 0) {
    // Group g covers g*separacion and the numbers up to its size past it: with separacion 1000 and
    // size 3, group 5 is 5000 to 5002.
    const size_t g = numero / m.separacion;
    if (g < m.grupos && numero - g * m.separacion < _tamano_grupo(m, g)) {
      c.grupo_contagio = static_cast<int64_t>(g);
      c.peor_del_grupo = numero - g * m.separacion == _peor_del_grupo(m, g);
    }
  }
  c.persona = c.grupo_contagio >= 0 ? static_cast<size_t>(c.grupo_contagio) * m.separacion : numero;
  const bool natural = _natural(m, c.persona);
  const int64_t r = a.entre(0, 99);
  // Natural debtors take loan group 1, 2, 3 or 4 for r below 68, below 88, below 92 or otherwise;
  // legal persons take only 1 or 4.
  c.agrupacion = natural ? (r < 68 ? 1 : r < 88 ? 2 : r < 92 ? 3 : 4) : (r < 60 ? 1 : 4);
  const auto& meses = MESES_GRUPO[c.agrupacion - 1];
  // Payment at maturity applies only to groups 1 and 4 outside contagion groups; group members
  // also get at least 12 months.
  c.al_vencimiento = (c.agrupacion == 1 || c.agrupacion == 4) && c.grupo_contagio < 0 && a.probabilidad(40);
  const int64_t minimo_meses = c.grupo_contagio >= 0 ? std::max<int64_t>(12, meses[0]) : meses[0];
  c.meses = c.al_vencimiento ? a.entre(3, 12) : a.entre(minimo_meses, meses[1]);
  // Credits of a contagion group are old enough to be in arrears in both periods.
  const int64_t minima = c.solo_anterior ? 62 : c.grupo_contagio >= 0 ? 240 : 0;
  // The age is capped at the term less a day and at 1800, but never below the minimum: a 6-month
  // credit ages 0 to 179 days, and a 12-month group credit 240 to 359.
  const int64_t maxima = std::max(minima, std::min<int64_t>(c.meses * 30 - 1, 1800));
  c.otorgamiento = kCorte - a.entre(minima, maxima);
  c.vencimiento = c.otorgamiento + c.meses * 30 + a.entre(1, 15);
  c.nuevo = c.otorgamiento > kCorteAnterior;
  c.cancela_actual = !c.solo_anterior && !c.nuevo && c.grupo_contagio < 0 && a.probabilidad(25);
}

}  // namespace

Persona persona_de(const Modelo& m, size_t p) {
  Persona persona;
  persona.semilla = semilla_registro(m.semilla, 0x9E, p);
  Azar a(persona.semilla);
  persona.natural = a.probabilidad(850) || p >= m.universo;
  if (persona.natural) {
    // A natural person is 19 years and 30 days to 80 years old at the cut-off; a legal one is 1 to
    // 40 years old.
    persona.nacimiento = fecha_yyyymmdd(kCorte - a.entre(19 * 365 + 30, 80 * 365));
    persona.documento = 1;
    persona.id = cedula(1 + static_cast<int64_t>(p / 10'000 % 999), persona.nacimiento,
                        static_cast<int64_t>(p % 10'000));
  } else {
    persona.nacimiento = fecha_yyyymmdd(kCorte - a.entre(365, 40 * 365));
    persona.documento = 2;
    persona.id = codigo("J031", static_cast<int64_t>(p), 10);
  }
  return persona;
}

int moneda_linea(const Modelo& m, size_t l) {
  // Seeded by the line number alone, so every credit drawn on line l gets the same currency.
  Azar a(semilla_registro(m.semilla, 0x11, l));
  return _moneda(a);
}

bool grupo_mal_clasificado(const Modelo& m, size_t g) {
  return m.umbral_fallas > 0 && Azar(semilla_registro(m.semilla, 0x6C, g)).probabilidad(350);
}

int situacion_en(const Contrato& c, int periodo) {
  // The checks run in order, so a write-off outranks everything, and arrears past 90 days outrank
  // restructuring and extension.
  if (c.saneado && c.fecha_saneo <= corte(periodo)) return 6;
  const int64_t dias = c.mora[periodo];
  if (dias > 90) return c.judicial && dias > 180 ? 5 : 4;
  if (c.reestructurado) return 3;
  if (c.prorrogado) return 2;
  return 1;
}

bool cancelado_en(const Contrato& c, int periodo) { return periodo == 0 ? c.cancela_actual : c.solo_anterior; }

int estado_en(const Contrato& c, int periodo) {
  if (cancelado_en(c, periodo)) return 7;
  return situacion_en(c, periodo) == 6 ? 10 : 6;
}

bool reportado_en(const Contrato& c, int periodo) {
  // The current period omits credits of the previous period only and those planted as not
  // reported; the previous period omits only credits granted since.
  return periodo == 0 ? !c.solo_anterior && c.falla != Falla::no_reportado : !c.nuevo;
}

bool visible(const Contrato& c) { return reportado_en(c, 0) && reportado_en(c, 1) && !c.solo_anterior; }

Contrato contrato_de(const Modelo& m, size_t numero) {
  Contrato c;
  c.semilla = semilla_registro(m.semilla, 0xC0, numero);
  Azar a(c.semilla);
  _cabecera(m, numero, a, c);
  const int g = c.agrupacion;
  // Kind of credit, amount, rate, instalments and currency.
  if (g == 1 || g == 4) {
    c.tipo_credito = 1;
    c.modalidad = MODALIDADES_EMPRESARIALES[a.indice(MODALIDADES_EMPRESARIALES.size())];
  } else {
    c.tipo_credito = 2;
    c.modalidad = g == 3 ? 4 : a.probabilidad(850) ? 3 : 8;
  }
  const int64_t v = a.entre(0, 1000);
  const auto& montos = MONTOS_GRUPO[g - 1];
  // Squaring v skews amounts towards the minimum: for group 1 and v=500,
  // 3000+147000*250000/1000000 = 39750 córdobas, stored times 100 as 3975000.
  c.original = (montos[0] + (montos[1] - montos[0]) * v * v / 1'000'000) * 100;
  c.tasa = a.entre(TASAS_GRUPO[g - 1][0], TASAS_GRUPO[g - 1][1]);
  c.tasa_costo = c.tasa + a.entre(0, 30'000);
  c.periodo_cobro = c.al_vencimiento ? 11 : a.probabilidad(850) ? 5 : static_cast<int>(a.entre(2, 4));
  // A credit at maturity takes no instalments and never reads the table, whose six entries would
  // not reach code 11; 12 months weekly give 48.
  c.cuotas = c.al_vencimiento ? 0 : c.meses * CUOTAS_POR_MES[static_cast<size_t>(c.periodo_cobro)];
  if (a.probabilidad(250)) {
    c.linea = static_cast<int64_t>(a.indice(m.lineas));
    c.moneda = c.moneda_linea = moneda_linea(m, static_cast<size_t>(c.linea));
  } else {
    c.moneda = _moneda(a);
  }
  // Credits in dollars (3) or with value maintenance (1) are reported in dollars.
  if (c.moneda != 2) c.original = std::max<int64_t>(10'000, c.original * 10'000 / tipo_cambio(0));
  c.analista = static_cast<int64_t>(a.indice(m.analistas));
  if (g == 1 && a.probabilidad(120)) {
    c.metodologia = static_cast<int>(a.entre(2, 3));
    c.credito_grupo = a.entre(1, std::max<int64_t>(1, static_cast<int64_t>(m.creditos / 5)));
  }
  if (_natural(m, c.persona) && a.probabilidad(g == 2 || g == 3 ? 100 : 20))
    c.codeudor = static_cast<int64_t>(m.universo + numero);
  c.observacion = OBSERVACIONES[a.indice(OBSERVACIONES.size())];

  // The course of its life: write-off, extension, restructuring, novation or refinancing.
  const int64_t edad = kCorte - c.otorgamiento;
  const bool vigente_antes = !c.nuevo && !c.solo_anterior;
  const int64_t viejo = static_cast<int64_t>(2 * m.universo + numero);  // an identifier cancelled long ago
  c.judicial = a.probabilidad(400);
  // The branches exclude one another, so a credit is at most one of written off, extended,
  // restructured, novated or refinanced.
  if (vigente_antes && c.grupo_contagio < 0 && !c.cancela_actual && !c.al_vencimiento && edad >= 540 &&
      a.probabilidad(15)) {
    c.saneado = true;
    // A credit is written off 420 to 540 days after the grant; an age of at least 540 keeps that
    // date on or before the cut-off.
    c.fecha_saneo = c.otorgamiento + 60 + 360 + a.entre(0, 120);
    c.mto_saneado = std::max<int64_t>(100, c.original * a.entre(30, 90) / 100);
  } else if (vigente_antes && !c.al_vencimiento && edad >= 90 && a.probabilidad(40)) {
    c.prorrogado = true;
    c.fecha_prorroga = a.entre(c.otorgamiento + 30, kCorteAnterior);
    c.plazo_prorroga = a.entre(1, 12);
    c.prorrogas = a.entre(1, 2);
  } else if (vigente_antes && c.grupo_contagio < 0 && edad >= 90 && a.probabilidad(15)) {
    c.reestructurado = true;
    c.origen = viejo;
  } else if (vigente_antes && a.probabilidad(15)) {
    c.origen = viejo;
    c.observacion = a.probabilidad(500) ? OBSERVACION_NOVACION : OBSERVACION_REFINANCIADO;
  } else if (c.nuevo && !c.solo_anterior && a.probabilidad(150)) {
    // A refinancing granted this month replaces a credit cancelled this month.
    for (int intento = 0; intento < 400; ++intento) {
      const size_t j = a.indice(m.creditos);
      Contrato origen;
      Azar b(semilla_registro(m.semilla, 0xC0, j));
      _cabecera(m, j, b, origen);
      if (!origen.cancela_actual) continue;
      c.origen = static_cast<int64_t>(j);
      c.observacion = OBSERVACION_REFINANCIADO;
      break;
    }
  }

  // Days past due at each cut-off.
  int64_t& actual = c.mora[0];
  int64_t& anterior = c.mora[1];
  if (c.saneado) {
    // A written-off credit counts arrears from 60 days after its grant: granted 600 days before
    // the cut-off, it is 540 days past due.
    actual = kCorte - c.otorgamiento - 60;
    anterior = kCorteAnterior - c.otorgamiento - 60;
  } else if (c.grupo_contagio >= 0) {
    if (c.peor_del_grupo) {
      // Only the worst member is in arrears, 1 to 60 days past its group's class A limit (16 to 75
      // for group 1), and 31 days less the month before.
      actual = LIMITES_MORA[g - 1][0] + a.entre(1, 60);
      anterior = std::max<int64_t>(0, actual - 31);
    }
  } else if (!c.al_vencimiento) {
    const int64_t u = a.entre(0, 999);
    // Of u from 0 to 999: 960 and up is in arrears in both months, with a month more now; 930 to
    // 959 only before; 880 to 929 only now.
    if (u >= 960) {
      anterior = a.entre(1, 330);
      actual = anterior + 31;
    } else if (u >= 930) {
      anterior = a.entre(1, 60);
    } else if (u >= 880) {
      actual = a.entre(1, 30);
    }
    // The first instalment falls due a month after the grant.
    actual = std::min(actual, std::max<int64_t>(0, kCorte - c.otorgamiento - 30));
    anterior = std::min(anterior, std::max<int64_t>(0, kCorteAnterior - c.otorgamiento - 30));
  }
  if (c.reestructurado) {
    // Capped at 90 so that situacion_en keeps situation 3 instead of 4.
    actual = std::min<int64_t>(actual, 90);
    anterior = std::min<int64_t>(anterior, 90);
  }
  // Cancelled or previous-only credits owe nothing now; new ones owed nothing before.
  if (c.cancela_actual || c.solo_anterior) actual = 0;
  if (c.solo_anterior || c.nuevo) anterior = 0;

  c.municipio = a.indice(m.municipios.size());
  c.oficina = a.entre(1, 25);
  c.destino = a.indice(m.actividades.size());
  // The fault is chosen last, once every other field is set.
  c.falla = elegir_falla(m, c);
  return c;
}

int clase_grupo(const Modelo& m, size_t g, int periodo) {
  int clase = 1;
  const size_t inicio = g * m.separacion;
  // Rebuilds each member in full, so every call costs two to four contract builds.
  for (size_t k = 0; k < _tamano_grupo(m, g); ++k) {
    const Contrato c = contrato_de(m, inicio + k);
    clase = std::max(clase, clase_por_mora(c.agrupacion, c.mora[periodo]));
  }
  return clase;
}

Contrato credito_visible(const Modelo& m, Azar& a) {
  Contrato c;
  // After 10000 draws with none visible, it returns the last contract drawn anyway.
  for (int intento = 0; intento < 10'000; ++intento)
    if (visible(c = contrato_de(m, a.indice(m.creditos)))) break;
  return c;
}

}  // namespace zema::generador
