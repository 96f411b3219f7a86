/*
 * Tests the credit lifecycle rule steps by building a one-row credit table, running a single step
 * over it and checking the findings that step returns. A local helper wires the row into a rule
 * environment with the state, situation and classification labels, so each table case only names a
 * step, a row of column values and what it expects. One test checks which rule codes fire, in what
 * order, and that every reported code is among those the lifecycle declares. Another checks the
 * field, value and expected-value texts of one chosen finding, and a third checks the detail and
 * record of the paired write-off bucket findings. The last test calls the origin parser directly
 * to pin down how the previous-credit list is split and how the observation flags are set.
 */
#include "rules/ciclo_vida.h"

#include <gtest/gtest.h>

#include <set>

#include "comun/etiquetas_prueba.h"
#include "comun/reglas_prueba.h"

namespace zema {
namespace {

using Fila = std::map<std::string, std::string>;
using Reglas = std::vector<std::string>;
using prueba::reglas_de;

// Findings of `paso` on a table of one credit, with the state, situation and
// classification catalogues labelled.
std::vector<FilaInconsistencia> hallazgos_paso(PasoCredito paso, const Fila& fila) {
  // Starts from empty test inputs, so the only table the step can see is the credit table set
  // below.
  prueba::EntradasPrueba p;
  // Without these labels, values would not be rendered with names such as "6 (Activo)", and the
  // texts expected in FindingTexts depend on those names.
  p.etiquetas = prueba::etiquetas_estado_situacion();
  // Columns missing from the map are simply absent from the row, which is how cases such as
  // "absent situation" differ from an empty or zero value.
  const Tabla t = prueba::tabla_credito({fila});
  // Only the address is stored, so t must outlive every use of e; both are locals of this
  // function, and the findings leave it by value.
  p.entradas.credito = &t;
  const EntornoReglas e(p.listas());
  // Runs just the one step, so a case sees only that step's findings and not those of the rest of
  // the lifecycle.
  return prueba::ejecutar_paso(e, paso);
}

// Table-driven: each case pairs one step with one row and the rule codes it must report. The
// expected codes form an ordered vector, so a case fixes both the order and the count of findings,
// as the two SANEADO_BUCKET_VENCIDO entries show.
TEST(CicloVida, RulesFireByStepInOrder) {
  // Static const, so the whole case table is built once and only read by the loop below.
  static const struct {
    // Streamed into each failure message so a broken expectation can be traced back to its case.
    const char* nombre;
    // The step under test; several cases may share one step and differ only in the row.
    PasoCredito paso;
    // Column name to raw text, exactly as it would be read from the source file, including
    // unreadable dates and markers such as "na".
    Fila fila;
    // Expected codes in reporting order; an empty list means the row must pass the step with no
    // findings at all.
    Reglas reglas;
  } casos[] = {
      // Step 9
      {"pre-portfolio state needs no classification", paso_clasificacion_saldo_estado,
       {{"id_estado_credito", "3"}, {"saldo", "100"}}, {}},
      {"portfolio state without classification", paso_clasificacion_saldo_estado,
       {{"id_estado_credito", "6"}, {"id_clasificacion_credito", "10"}, {"saldo", "100"}}, {"01.001.015"}},
      {"absent state is not pre-portfolio", paso_clasificacion_saldo_estado,
       {{"id_clasificacion_credito", "1"}, {"saldo", "0"}}, {"01.001.019"}},
      {"cancelled credit may have no balance", paso_clasificacion_saldo_estado,
       {{"id_estado_credito", "7"}, {"id_clasificacion_credito", "1"}, {"saldo", "0"}}, {}},

      // Step 14
      {"state 3 without classification, group 1", paso_estado_situacion,
       {{"id_estado_credito", "3"}, {"id_situacion_credito", "1"}, {"id_tipo_agrupacion_credito", "1"}},
       {"01.001.047", "01.001.034", "01.001.039", "01.001.041"}},
      {"written-off credit in a pre-portfolio state", paso_estado_situacion,
       {{"id_estado_credito", "2"}, {"id_situacion_credito", "6"}, {"id_clasificacion_credito", "5"}},
       {"01.001.047", "01.001.034"}},
      {"state 11 with situation 4", paso_estado_situacion,
       {{"id_estado_credito", "11"}, {"id_situacion_credito", "4"}, {"id_clasificacion_credito", "1"}},
       {"01.001.034"}},
      {"state 11 with situation 6", paso_estado_situacion,
       {{"id_estado_credito", "11"}, {"id_situacion_credito", "6"}, {"id_clasificacion_credito", "5"}}, {}},
      {"state 10 with situation 2", paso_estado_situacion,
       {{"id_estado_credito", "10"}, {"id_situacion_credito", "2"}, {"id_clasificacion_credito", "1"}}, {}},
      {"situation 0", paso_estado_situacion,
       {{"id_estado_credito", "6"}, {"id_situacion_credito", "0"}, {"id_clasificacion_credito", "1"}},
       {"01.001.034"}},
      {"absent situation", paso_estado_situacion,
       {{"id_estado_credito", "6"}, {"id_clasificacion_credito", "1"}}, {"01.001.034"}},
      {"group 4 needs no classification", paso_estado_situacion,
       {{"id_estado_credito", "6"}, {"id_situacion_credito", "1"}, {"id_tipo_agrupacion_credito", "4"}}, {}},

      // Step 11
      {"marker on a restructured credit", paso_creditos_origen,
       {{"id_situacion_credito", "3"}, {"id_credito_anterior", "na"}}, {"VALOR_NULO_TEXTO", "01.001.024"}},
      {"restructured credit with empty origin", paso_creditos_origen, {{"id_situacion_credito", "3"}},
       {"01.001.024"}},
      {"zero as origin", paso_creditos_origen, {{"id_situacion_credito", "1"}, {"id_credito_anterior", "0"}},
       {"01.001.083"}},
      {"zero as origin of a novation", paso_creditos_origen,
       {{"id_situacion_credito", "1"}, {"id_credito_anterior", "0"}, {"observaciones", "NOVACION 2026"}},
       {"01.001.083", "ORIGEN_NOVACION_REFINANCIADO"}},
      {"semicolon between origins", paso_creditos_origen,
       {{"id_situacion_credito", "3"}, {"id_credito_anterior", "C1; C2"}}, {"FORMATO_CREDITO_ANTERIOR"}},
      {"credit names itself", paso_creditos_origen,
       {{"id_credito", "C9"}, {"id_situacion_credito", "3"}, {"id_credito_anterior", "C1,C9"}},
       {"CREDITO_ANTERIOR_MISMO"}},
      {"refinancing in any letter case", paso_creditos_origen,
       {{"id_situacion_credito", "1"}, {"id_credito_anterior", "C1"}, {"observaciones", "Refinanciado por ampliación"}},
       {}},
      {"accented novation does not mark", paso_creditos_origen,
       {{"id_situacion_credito", "1"}, {"id_credito_anterior", "C1"}, {"observaciones", "Novación de deuda"}},
       {"OBSERVACION_NOVACION_REFINANCIADO"}},
      {"restructured credit needs no observation", paso_creditos_origen,
       {{"id_situacion_credito", "3"}, {"id_credito_anterior", "C1"}}, {}},
      {"refinancing without origins", paso_creditos_origen,
       {{"id_situacion_credito", "1"}, {"observaciones", "refinanciado"}}, {"ORIGEN_NOVACION_REFINANCIADO"}},

      // Steps 16 and 25
      {"extension data incomplete and not positive", paso_prorroga_datos,
       {{"id_situacion_credito", "2"}, {"fecha_ultima_prorroga", "20240115"}, {"plazo_prorroga", "-3"}},
       {"01.001.057", "PRORROGA_VALORES"}},
      {"extension data of a credit not extended", paso_prorroga_datos, {{"id_situacion_credito", "1"}}, {}},
      {"negative extension term", paso_prorroga_fechas,
       {{"id_situacion_credito", "2"}, {"fecha_ultima_prorroga", "20240115"}, {"plazo_prorroga", "-3"}},
       {"01.001.110"}},
      {"extension after the cut-off, not extended", paso_prorroga_fechas,
       {{"id_situacion_credito", "4"}, {"fecha_ultima_prorroga", "20261201"}}, {"01.001.103"}},
      {"unreadable extension date skips the date comparisons", paso_prorroga_fechas,
       {{"id_situacion_credito", "2"}, {"fecha_ultima_prorroga", "2026XX01"}, {"fecha_otorgamiento", "20270101"}},
       {"01.001.109"}},
      {"extension before the grant", paso_prorroga_fechas,
       {{"id_situacion_credito", "2"}, {"fecha_ultima_prorroga", "20250109"}, {"fecha_otorgamiento", "20250110"}},
       {"PRORROGA_FECHA"}},
      {"extension before an unreadable grant", paso_prorroga_fechas,
       {{"id_situacion_credito", "2"}, {"fecha_ultima_prorroga", "20250109"}, {"fecha_otorgamiento", "2025"}}, {}},

      // Steps 17, 20, 30, 32
      {"written-off amount on a removed written-off credit", paso_monto_saneado,
       {{"mto_saneado", "10"}, {"id_situacion_credito", "6"}, {"id_estado_credito", "11"}}, {}},
      {"written-off amount on a cancelled written-off credit", paso_monto_saneado,
       {{"mto_saneado", "10"}, {"id_situacion_credito", "6"}, {"id_estado_credito", "7"}}, {"01.001.058"}},
      {"provision outside the active portfolio", paso_provision_cartera_activa,
       {{"id_estado_credito", "7"}, {"provision", "-0.02"}}, {"01.001.074"}},
      {"a cent of provision is tolerated", paso_provision_cartera_activa,
       {{"id_estado_credito", "10"}, {"provision", "0.01"}}, {}},
      {"situation 0", paso_situacion_no_aplica, {{"id_situacion_credito", "0"}}, {"01.001.119"}},
      {"absent situation is not 0", paso_situacion_no_aplica, {}, {}},
      {"written off with A1", paso_clasificacion_situacion,
       {{"id_situacion_credito", "6"}, {"id_clasificacion_credito", "6"}}, {"01.001.142"}},
      {"judicial microcredit in B", paso_clasificacion_situacion,
       {{"id_situacion_credito", "5"}, {"id_tipo_agrupacion_credito", "1"}, {"id_clasificacion_credito", "2"}},
       {"01.001.143"}},
      {"judicial personal credit in B", paso_clasificacion_situacion,
       {{"id_situacion_credito", "5"}, {"id_tipo_agrupacion_credito", "2"}, {"id_clasificacion_credito", "2"}}, {}},
      {"judicial personal credit in A1", paso_clasificacion_situacion,
       {{"id_situacion_credito", "5"}, {"id_tipo_agrupacion_credito", "2"}, {"id_clasificacion_credito", "6"}},
       {"01.001.144"}},
      {"judicial development credit in A1", paso_clasificacion_situacion,
       {{"id_situacion_credito", "5"}, {"id_tipo_agrupacion_credito", "4"}, {"id_clasificacion_credito", "6"}},
       {"01.001.145"}},
      {"judicial group-3 credit in A", paso_clasificacion_situacion,
       {{"id_situacion_credito", "5"}, {"id_tipo_agrupacion_credito", "3"}, {"id_clasificacion_credito", "1"}}, {}},

      // Step 36
      {"cancelled with 0.004 of balance", paso_cancelados, {{"id_estado_credito", "7"}, {"saldo", "0.004"}},
       {"01.001.052"}},
      {"cancelled with 0.0009 of balance", paso_cancelados, {{"id_estado_credito", "7"}, {"saldo", "0.0009"}}, {}},
      {"cancelled in the previous month", paso_cancelados,
       {{"id_estado_credito", "7"}, {"fecha_estado", "20261031"}, {"dias_mora_interes", "0.02"}},
       {"01.001.076", "CANCELADO_DIAS_MORA"}},
      {"cancelled with an unreadable state date", paso_cancelados,
       {{"id_estado_credito", "7"}, {"fecha_estado", "20261331"}}, {}},
      {"state date of seven digits is not checked", paso_cancelados,
       {{"id_estado_credito", "7"}, {"fecha_estado", "2026101"}}, {}},
      {"amounts of a credit not cancelled", paso_cancelados,
       {{"id_estado_credito", "6"}, {"saldo", "5"}, {"fecha_estado", "20200101"}}, {}},

      // Step 37
      {"removed credit not written off with balances", paso_desincorporados,
       {{"id_estado_credito", "10"}, {"id_situacion_credito", "4"}, {"saldo", "5"}, {"mto_en_mora", "0.02"}},
       {"DESINCORPORADO_SALDO", "DESINCORPORADO_TRAMOS"}},
      {"removed written-off credit keeps its buckets", paso_desincorporados,
       {{"id_estado_credito", "10"}, {"id_situacion_credito", "6"}, {"mto_vencido_mas_360", "100"}}, {}},
      {"state 11 is checked for balance only", paso_desincorporados,
       {{"id_estado_credito", "11"}, {"id_situacion_credito", "4"}, {"interes_corriente", "9"}}, {}},

      // Step 38
      {"written-off personal credit in the wrong bucket", paso_saneados,
       {{"id_situacion_credito", "6"}, {"id_estado_credito", "10"}, {"id_tipo_agrupacion_credito", "2"},
        {"id_clasificacion_credito", "5"}, {"mto_saneado", "100"}, {"mto_vencido_mas_360", "100"}},
       {"SANEADO_BUCKET_VENCIDO", "SANEADO_BUCKET_VENCIDO"}},
      {"written-off microcredit in its bucket", paso_saneados,
       {{"id_situacion_credito", "6"}, {"id_estado_credito", "11"}, {"id_tipo_agrupacion_credito", "1"},
        {"id_clasificacion_credito", "5"}, {"mto_saneado", "100"}, {"mto_vencido_mas_360", "100"}},
       {}},
      {"written-off cancelled credit with 0.001 written off", paso_saneados,
       {{"id_situacion_credito", "6"}, {"id_estado_credito", "7"}, {"id_clasificacion_credito", "5"},
        {"mto_saneado", "0.001"}},
       {"01.001.060"}},
      {"written-off credit still active", paso_saneados,
       {{"id_situacion_credito", "6"}, {"id_estado_credito", "6"}, {"id_clasificacion_credito", "1"},
        {"saldo", "10"}, {"provision", "1"}, {"interes_corriente", "0.02"}, {"mto_por_vencer_030", "4"}},
       {"01.001.026", "01.001.059", "SANEADO_SALDO", "SANEADO_PROVISION", "SANEADO_INTERES_CORRIENTE",
        "SANEADO_POR_VENCER"}},
      {"amounts not yet due that cancel out", paso_saneados,
       {{"id_situacion_credito", "6"}, {"id_estado_credito", "7"}, {"id_clasificacion_credito", "5"},
        {"mto_por_vencer_030", "5"}, {"mto_intereses_por_vencer_mas_360", "-5"}},
       {}},
      {"removed written-off credit without amount or group", paso_saneados,
       {{"id_situacion_credito", "6"}, {"id_estado_credito", "10"}, {"id_clasificacion_credito", "5"}},
       {"01.001.022"}},
  };
  // Every code a step reports is declared, so coverage and disabled codes know it.
  ReglasDeclaradas declaradas;
  // Collects every rule the lifecycle steps declare, the same set used for coverage and for
  // disabling codes.
  declarar_reglas_ciclo_vida(declaradas);
  // The set keeps views rather than copies, so the rules in declaradas must stay alive while it is
  // used; both last until the end of the test.
  std::set<std::string_view> codigos;
  for (const Regla* r : declaradas) codigos.insert(r->codigo);
  // A single loop runs every case, so all cases are checked even after one fails, since EXPECT
  // does not stop the test.
  for (const auto& caso : casos) {
    const auto f = hallazgos_paso(caso.paso, caso.fila);
    // Compares codes only; the texts of the findings are checked separately in FindingTexts.
    EXPECT_EQ(reglas_de(f), caso.reglas) << caso.nombre;
    // Catches a step that reports a code it never declared, even when the expected list names that
    // code too.
    for (const auto& h : f) EXPECT_TRUE(codigos.contains(h.regla)) << caso.nombre << ": " << h.regla;
  }
}

// Checks the full text of one finding per case. The numbers show the formatting: a saldo of "-0.5"
// is shown as "-0.50", and a saldo of "0.004" still raises 01.001.052 while being shown as
// "saldo=0.00". Index 2 in "absent state" means two other findings come before 01.001.039 for that
// row.
TEST(CicloVida, FindingTexts) {
  static const struct {
    const char* nombre;
    PasoCredito paso;
    Fila fila;
    size_t indice;  // which finding of the step
    // Rule code the finding at indice must carry, guarding against a shift in finding order.
    const char* regla;
    // Column or columns named in the finding; several are joined with "/" or ", " depending on the
    // rule, as the cases show.
    const char* campo;
    // Reported value as text: labelled codes, two-decimal amounts, or a summary such as "Campos
    // con saldo".
    const char* valor;
    // Expected value shown to the user, such as the allowed catalogue entries or a bound like "<=
    // 20261130".
    const char* esperado;
  } casos[] = {
      {"classification outside the catalogue", paso_clasificacion_saldo_estado,
       {{"id_estado_credito", "6"}, {"id_clasificacion_credito", "X"}, {"saldo", "1"}}, 0, "01.001.015",
       "id_clasificacion_credito", "X", "1 (A), 2 (B), 3 (C), 4 (D), 5 (E), 6 (A1), 7 (D1), 8 (D2), 9 (D3)"},
      {"balance of an active credit", paso_clasificacion_saldo_estado,
       {{"id_estado_credito", "6"}, {"id_clasificacion_credito", "1"}, {"saldo", "-0.5"}}, 0, "01.001.019", "saldo",
       "-0.50", "> 0"},
      {"state outside the portfolio", paso_estado_situacion,
       {{"id_estado_credito", "3"}, {"id_situacion_credito", "1"}, {"id_clasificacion_credito", "1"}}, 0,
       "01.001.047", "id_estado_credito", "3 (Aprobada)",
       "6 (Activo), 7 (Cancelado), 8 (Vendido-Activo), 9 (Adquirido-Activo), 10 (Desincorporado), 11 "
       "(Adquirido-Desincorporado)"},
      {"absent state", paso_estado_situacion, {{"id_situacion_credito", "1"}, {"id_clasificacion_credito", "1"}}, 2,
       "01.001.039", "id_estado_credito", "",
       "6 (Activo), 7 (Cancelado), 8 (Vendido-Activo), 9 (Adquirido-Activo), 10 (Desincorporado), 11 "
       "(Adquirido-Desincorporado)"},
      {"pair of situation and state", paso_estado_situacion,
       {{"id_estado_credito", "11"}, {"id_situacion_credito", "4"}, {"id_clasificacion_credito", "1"}}, 0,
       "01.001.034", "id_situacion_credito/id_estado_credito", "4 (Vencido) / 11 (Adquirido-Desincorporado)",
       "Combinación válida de situación y estado"},
      {"classification not described", paso_estado_situacion,
       {{"id_estado_credito", "6"}, {"id_situacion_credito", "1"}, {"id_tipo_agrupacion_credito", "2"},
        {"id_clasificacion_credito", "Z"}},
       0, "01.001.041", "id_clasificacion_credito", "Z", "Clasificación válida"},
      {"marker", paso_creditos_origen, {{"id_situacion_credito", "3"}, {"id_credito_anterior", "na"}}, 0,
       "VALOR_NULO_TEXTO", "id_credito_anterior", "na", "Vacío \"\""},
      {"marker of a restructured credit", paso_creditos_origen,
       {{"id_situacion_credito", "3"}, {"id_credito_anterior", "na"}}, 1, "01.001.024", "id_credito_anterior", "na",
       "Identificador del crédito de origen"},
      {"observation as reported", paso_creditos_origen,
       {{"id_situacion_credito", "1"}, {"id_credito_anterior", "C1"}, {"observaciones", "Novación de deuda"}}, 0,
       "OBSERVACION_NOVACION_REFINANCIADO", "observaciones", "Novación de deuda",
       "Iniciar con NOVACION o REFINANCIADO"},
      {"empty extension fields", paso_prorroga_datos,
       {{"id_situacion_credito", "2"}, {"fecha_ultima_prorroga", "20240115"}, {"plazo_prorroga", "-3"}}, 0,
       "01.001.057", "cantidad_prorrogas", "Vacío", "Datos de prórroga informados"},
      {"extension values not positive", paso_prorroga_datos,
       {{"id_situacion_credito", "2"}, {"fecha_ultima_prorroga", "20240115"}, {"plazo_prorroga", "-3"}}, 1,
       "PRORROGA_VALORES", "cantidad_prorrogas, plazo_prorroga", "Valor menor o igual a cero",
       "Valores mayores que cero"},
      {"negative extension term", paso_prorroga_fechas, {{"plazo_prorroga", "-3"}}, 0, "01.001.110", "plazo_prorroga",
       "-3.00", ">= 0"},
      {"extension after the cut-off", paso_prorroga_fechas, {{"fecha_ultima_prorroga", "20261201"}}, 0, "01.001.103",
       "fecha_ultima_prorroga", "20261201", "<= 20261130"},
      {"extension before the grant", paso_prorroga_fechas,
       {{"id_situacion_credito", "2"}, {"fecha_ultima_prorroga", "20250109"}, {"fecha_otorgamiento", "20250110"}}, 0,
       "PRORROGA_FECHA", "fecha_ultima_prorroga", "20250109", ">= 20250110"},
      {"written-off amount of an active credit", paso_monto_saneado,
       {{"mto_saneado", "10"}, {"id_situacion_credito", "1"}, {"id_estado_credito", "6"}}, 0, "01.001.058",
       "mto_saneado/id_situacion_credito/id_estado_credito", "mto_saneado=10.00; situación=1 (Vigente); estado=6 (Activo)",
       "situación=6 (Saneado); estado=10 (Desincorporado), 11 (Adquirido-Desincorporado)"},
      {"provision outside the active portfolio", paso_provision_cartera_activa,
       {{"id_estado_credito", "7"}, {"provision", "3"}}, 0, "01.001.074", "provision", "3.00", "0.00"},
      {"situation 0", paso_situacion_no_aplica, {{"id_situacion_credito", "0"}}, 0, "01.001.119",
       "id_situacion_credito", "0 (No Aplica)",
       "1 (Vigente), 2 (Prorrogado), 3 (Reestructurado), 4 (Vencido), 5 (Cobro Judicial), 6 (Saneado)"},
      {"written off with A1", paso_clasificacion_situacion,
       {{"id_situacion_credito", "6"}, {"id_clasificacion_credito", "6"}}, 0, "01.001.142",
       "id_clasificacion_credito", "6 (A1)", "2 (B), 3 (C), 4 (D), 5 (E), 7 (D1), 8 (D2), 9 (D3)"},
      {"judicial development credit", paso_clasificacion_situacion,
       {{"id_situacion_credito", "5"}, {"id_tipo_agrupacion_credito", "4"}, {"id_clasificacion_credito", "1"}}, 0,
       "01.001.145", "id_clasificacion_credito", "1 (A)", "Clasificación distinta de A o A1"},
      {"cancelled in the previous month", paso_cancelados, {{"id_estado_credito", "7"}, {"fecha_estado", "20261031"}},
       0, "01.001.076", "fecha_estado", "20261031", "Mes/año de fecha de corte 20261130"},
      {"cancelled with balances", paso_cancelados,
       {{"id_estado_credito", "7"}, {"saldo", "150"}, {"provision", "3"}, {"interes_vencidos", "0.0009"}}, 0,
       "01.001.052", "saldo, provision", "saldo=150.00; provision=3.00", "0.00 en los campos indicados"},
      {"cancelled with a few thousandths", paso_cancelados, {{"id_estado_credito", "7"}, {"saldo", "0.004"}}, 0,
       "01.001.052", "saldo", "saldo=0.00", "0.00 en los campos indicados"},
      {"cancelled with days past due", paso_cancelados,
       {{"id_estado_credito", "7"}, {"dias_mora_principal", "5"}, {"dias_mora_interes", "-0.5"}}, 0,
       "CANCELADO_DIAS_MORA", "dias_mora_principal/dias_mora_interes", "5.00/-0.50", "0/0"},
      {"removed credit with open amounts", paso_desincorporados,
       {{"id_estado_credito", "10"}, {"id_situacion_credito", "4"}, {"interes_vencidos", "1"},
        {"mto_por_vencer_030", "2"}, {"mto_vencido_mas_360", "-3"}, {"mto_vencido_015", "0.01"}},
       0, "DESINCORPORADO_TRAMOS", "interes_vencidos, mto_por_vencer_030, mto_vencido_mas_360", "Campos con saldo",
       "Todos los saldos en 0.00"},
      {"written-off state", paso_saneados,
       {{"id_situacion_credito", "6"}, {"id_estado_credito", "6"}, {"id_clasificacion_credito", "1"}}, 0,
       "01.001.026", "id_estado_credito", "6 (Activo)", "7 (Cancelado), 10 (Desincorporado), 11 (Adquirido-Desincorporado)"},
      {"written-off classification", paso_saneados,
       {{"id_situacion_credito", "6"}, {"id_estado_credito", "7"}, {"id_clasificacion_credito", "1"}}, 0,
       "01.001.059", "id_clasificacion_credito", "1 (A)", "5 (E)"},
      {"written-off cancelled credit with 0.001", paso_saneados,
       {{"id_situacion_credito", "6"}, {"id_estado_credito", "7"}, {"id_clasificacion_credito", "5"},
        {"mto_saneado", "0.001"}},
       0, "01.001.060", "mto_saneado", "0.00", "0"},
      {"amounts not yet due", paso_saneados,
       {{"id_situacion_credito", "6"}, {"id_estado_credito", "7"}, {"id_clasificacion_credito", "5"},
        {"mto_por_vencer_030", "5"}, {"mto_intereses_por_vencer_360", "2.5"}},
       0, "SANEADO_POR_VENCER", "montos_por_vencer", "7.50", "0.00"},
      {"personal credit's empty write-off bucket", paso_saneados,
       {{"id_situacion_credito", "6"}, {"id_estado_credito", "10"}, {"id_tipo_agrupacion_credito", "2"},
        {"id_clasificacion_credito", "5"}, {"mto_saneado", "100"}, {"mto_vencido_mas_360", "100"}},
       0, "SANEADO_BUCKET_VENCIDO", "mto_vencido_360", "0.00", "> 0"},
      {"personal credit's principal in another bucket", paso_saneados,
       {{"id_situacion_credito", "6"}, {"id_estado_credito", "10"}, {"id_tipo_agrupacion_credito", "2"},
        {"id_clasificacion_credito", "5"}, {"mto_saneado", "100"}, {"mto_vencido_mas_360", "100"}},
       1, "SANEADO_BUCKET_VENCIDO", "mto_vencido_mas_360", "Tramos con saldo", "Solo mto_vencido_360"},
  };
  for (const auto& caso : casos) {
    const auto f = hallazgos_paso(caso.paso, caso.fila);
    // ASSERT stops the whole test body, not just this case, so a missing finding also skips the
    // later cases; without it, f[caso.indice] would read past the end.
    ASSERT_LT(caso.indice, f.size()) << caso.nombre;
    // The reference stays valid because f is not changed again within this iteration.
    const FilaInconsistencia& h = f[caso.indice];
    EXPECT_EQ(h.regla, caso.regla) << caso.nombre;
    EXPECT_EQ(h.campo, caso.campo) << caso.nombre;
    EXPECT_EQ(h.valor, caso.valor) << caso.nombre;
    EXPECT_EQ(h.valor_esperado, caso.esperado) << caso.nombre;
    // Every step in this table reports its findings against the same credit file name.
    EXPECT_EQ(h.archivo, "ICC_Credito") << caso.nombre;
  }
}

// Uses the same written-off personal credit row as the table cases, plus an id_credito, to check
// what the code-only comparisons cannot: the two findings with the same code explain different
// problems.
TEST(CicloVida, TheTwoWriteOffBucketFindingsHaveTheirOwnDetail) {
  // The id "S1" is set so the record reference of the finding can be checked below.
  const auto f = hallazgos_paso(paso_saneados, {{"id_credito", "S1"},
                                                {"id_situacion_credito", "6"},
                                                {"id_estado_credito", "10"},
                                                {"id_tipo_agrupacion_credito", "2"},
                                                {"id_clasificacion_credito", "5"},
                                                {"mto_saneado", "100"},
                                                {"mto_vencido_mas_360", "100"}});
  // Exactly two findings: one for the empty mto_vencido_360 bucket and one for the principal
  // sitting in mto_vencido_mas_360.
  ASSERT_EQ(f.size(), 2u);
  // Same rule code on both, so only the detail text tells the two problems apart.
  EXPECT_NE(f[0].detalle, f[1].detalle);
  // Only the second finding, the one about principal in another bucket, must say the amount
  // belongs solely in the overdue bucket; the detail is streamed so a failure shows the actual
  // text.
  EXPECT_TRUE(f[1].detalle.find("únicamente en el tramo vencido") != std::string::npos) << f[1].detalle;
  // The finding's record carries the credit id taken from the row's id_credito column.
  EXPECT_EQ(f[0].registro, "S1");
}

// Calls the origin parser directly rather than a rule step. The cases show that the markers "na"
// and "N/d" and a lone "0" yield no origins while "00" is kept, that only commas separate, that
// spaces are trimmed and empty pieces dropped, and that duplicates survive. The flags need the
// word at the start in either letter case but without accents: "NOVACIÓN", "REFINANCIAD" and "é
// refinanciado" set nothing.
TEST(CicloVida, OriginListAndObservationFlags) {
  static const struct {
    // Raw id_credito_anterior text; an empty string here still creates the column, only with empty
    // text.
    const char* anterior;
    // Raw observaciones text, checked for the novation and refinancing words.
    const char* observaciones;
    // Origins expected after splitting, in input order and with repeats kept.
    std::vector<std::string> origenes;
    // Expected flags; both may be false, and "0" with "NOVACION" shows a flag can be set while the
    // origin list is empty.
    bool novacion, refinanciado;
  } casos[] = {
      {"", "", {}, false, false},
      {"na", "", {}, false, false},
      {"N/d", "", {}, false, false},
      {"0", "NOVACION", {}, true, false},
      {"C1; C2", "", {"C1; C2"}, false, false},
      {" C1 , , C2", "", {"C1", "C2"}, false, false},
      {"C1,C1,", "novacion parcial", {"C1", "C1"}, true, false},
      {"00", "NOVACIÓN", {"00"}, false, false},
      {"C1", "Refinanciado por ampliación", {"C1"}, false, true},
      {"C1", "REFINANCIAD", {"C1"}, false, false},
      {"C1", "é refinanciado", {"C1"}, false, false},
  };
  for (const auto& caso : casos) {
    // No labels are set, unlike in the helper, because only parsing is checked and no finding text
    // is produced.
    prueba::EntradasPrueba p;
    const Tabla t = prueba::tabla_credito({{{"id_credito_anterior", caso.anterior}, {"observaciones", caso.observaciones}}});
    p.entradas.credito = &t;
    const EntornoReglas e(p.listas());
    // Reads row 0, the only row, through the environment's view of the credit table.
    const OrigenCredito o = leer_origen_credito(FilaCredito(e.credito, 0));
    // Copied into a vector<string> so it can be compared with the expected list whatever container
    // holds the origins; the failure message names the input text.
    EXPECT_EQ(std::vector<std::string>(o.creditos_origen.begin(), o.creditos_origen.end()), caso.origenes)
        << caso.anterior;
    // The failure message names the observation, since the flags come from that column alone.
    EXPECT_EQ(o.novacion, caso.novacion) << caso.observaciones;
    EXPECT_EQ(o.refinanciado, caso.refinanciado) << caso.observaciones;
  }
  // Surrounding double quotes are removed as well, then each piece is trimmed and the empty piece
  // between the two commas is dropped, leaving "A1" and "B2".
  EXPECT_EQ(separar_creditos_anteriores("\" A1 ,B2,, \""), (std::vector<std::string>{"A1", "B2"}));
  // A semicolon is not a separator, so "A;B" stays one origin; step 11 reports that case as
  // FORMATO_CREDITO_ANTERIOR instead.
  EXPECT_EQ(separar_creditos_anteriores("A;B"), (std::vector<std::string>{"A;B"}));
  // Empty input yields an empty list rather than one empty origin.
  EXPECT_TRUE(separar_creditos_anteriores("").empty());
  // Spaces and commas alone also yield nothing, because every piece is empty once trimmed.
  EXPECT_TRUE(separar_creditos_anteriores(" , ").empty());
}

}  // namespace
}  // namespace zema
