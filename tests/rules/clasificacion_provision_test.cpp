/*
 * Tests the rule set that checks each credit's reported classification and provision. It covers
 * the classification that days past due call for in each group, the ordering of classification
 * codes by risk under each group's provision fractions, and the interest and provision exemptions.
 * It also covers step 34's findings, contagion of classification between credits that share a
 * person, and the classification and situation sheets. Most tests assign locally owned tables by
 * address into a prueba::EntradasPrueba, build an EntornoReglas from p.listas(), then call the
 * free functions or run the step through ejecutar_paso. Each table must stay in scope while its
 * environment is in use.
 */
#include "rules/clasificacion_provision.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "comun/reglas_prueba.h"

namespace zema {
namespace {

using prueba::ejecutar_paso;
using prueba::reglas_de;
using Codigos = std::vector<std::string>;

// Classification codes used by the cases: A to E are 1 to 5, then A1, D1 and D2 are 6, 7 and 8, so
// they compare directly with the numeric codes in the credit rows.
constexpr int64_t A = 1, B = 2, C = 3, D = 4, E = 5, A1 = 6, D1 = 7, D2 = 8;

// The default fractions of one group, as the run reads them from the shipped settings.
FraccionesGrupo fracciones_predeterminadas(int64_t grupo) {
  // A fresh default EntradasPrueba on every call, so percentage changes made to another instance
  // never reach these fractions.
  const prueba::EntradasPrueba p;
  return FraccionesGrupo(p.porcentajes, grupo);
}

// Boundaries per group: micro days up to 15 give A and 15.5 already gives B, 91 gives E, and
// negative days fall to A. Personal switches to E just above 180, mortgage at 181, and group 4 at
// 31 days is B. Group 5 and a missing group give no classification.
TEST(ClasificacionProvision, ExpectedClassificationFollowsTheDayTableOfEachGroup) {
  static const struct {
    const char* nombre;
    Codigo grupo;
    double dias;
    Codigo esperada;
  } casos[] = {
      {"micro 15", 1, 15, A},          {"micro 15.5", 1, 15.5, B},      {"micro 30", 1, 30, B},
      {"micro 60", 1, 60, C},          {"micro 90", 1, 90, D},          {"micro 91", 1, 91, E},
      {"micro negativo", 1, -3, A},    {"personal 30", 2, 30, A},       {"personal 180", 2, 180, D},
      {"personal 180.01", 2, 180.01, E}, {"hipotecario 60", 3, 60, A},  {"hipotecario 120", 3, 120, C},
      {"hipotecario 180", 3, 180, D},  {"hipotecario 181", 3, 181, E},  {"empresarial 31", 4, 31, B},
      {"grupo 5", 5, 500, std::nullopt}, {"sin grupo", std::nullopt, 0, std::nullopt},
  };
  const prueba::EntradasPrueba p;
  for (const auto& caso : casos) {
    const ClasificacionEsperada r = clasificacion_y_pct_esperados(caso.grupo, caso.dias, &p.porcentajes);
    EXPECT_EQ(r.clasificacion, caso.esperada) << caso.nombre;
    // The fractions are empty exactly when no classification is expected, so a caller can test
    // either one.
    EXPECT_EQ(r.fracciones.vacio(), !caso.esperada) << caso.nombre;
  }
  // With the default settings, group 2 provisions 2% for A.
  EXPECT_EQ(clasificacion_y_pct_esperados(2, 0, &p.porcentajes).fracciones.de(A), 0.02);
}

// The risk key compares level first, then the group's provision fraction, then a fixed tie-break.
// So A1 outranks A at the same level, and D1 outranks D only while their fractions are equal.
TEST(ClasificacionProvision, RiskKeysOrderByLevelThenFractionThenTieBreak) {
  const FraccionesGrupo micro = fracciones_predeterminadas(1);
  PorcentajesProvision d1_menor = prueba::EntradasPrueba().porcentajes;
  // Only group 1's D1 drops to 0.40, below D's 0.5 (the fraction the sheet shows for a micro D),
  // which turns the D versus D1 comparison around.
  d1_menor[1][D1] = 0.40;
  const FraccionesGrupo con_d1_menor(d1_menor, 1);
  static const struct {
    const char* nombre;
    Codigo reportada, minima;
    bool con_d1_menor;
    std::optional<bool> cumple;
  } casos[] = {
      {"A1 cumple A", A1, A, false, true},
      {"A no cumple A1", A, A1, false, false},
      {"D no cumple D1 con fracciones iguales", D, D1, false, false},
      {"D cumple D1 cuando D1 provisiona menos", D, D1, true, true},
      {"D2 cumple D1", D2, D1, false, true},
      {"E cumple D2", E, D2, false, true},
      {"código fuera de la tabla no cumple A", 12, A, false, false},
      {"reportada ausente", std::nullopt, A, false, std::nullopt},
      {"mínima ausente", A, std::nullopt, false, std::nullopt},
  };
  // A missing reported or minimum code yields nullopt rather than false. A code outside the table,
  // such as 12, never meets A.
  for (const auto& caso : casos)
    EXPECT_EQ(clasificacion_cumple_minimo(caso.reportada, caso.minima, caso.con_d1_menor ? con_d1_menor : micro),
              caso.cumple)
        << caso.nombre;

  // A1 in group 1: level 1, which it shares with A, fraction 0.01 and tie-break 2.
  EXPECT_EQ(clave_riesgo_clasificacion(A1, micro), (ClaveRiesgo{1, 0.01, 2}));
  // An unknown code gets a default-constructed key, which ranks below every known one.
  EXPECT_EQ(clave_riesgo_clasificacion(12, micro), ClaveRiesgo{});
  // Missing entries are skipped. B's higher level beats A1, whatever their positions in the list.
  EXPECT_EQ(clasificacion_mayor_riesgo({std::nullopt, B, std::nullopt, A1}, micro), B);
  // Codes 12 and 13 both get the default key, so the earlier one wins the tie.
  EXPECT_EQ(clasificacion_mayor_riesgo({12, 13}, micro), 12) << "equal keys: the first in the list";
  EXPECT_EQ(clasificacion_mayor_riesgo({std::nullopt}, micro), std::nullopt);
}

// Interest is excluded for D-level classifications such as micro D and personal code 9, and also
// when the situation is missing. It is not excluded for C, for written-off (situation 6) credits,
// or for group 5. Provision is waived for situation 6, for a missing situation with state 10, and
// for state 11.
TEST(ClasificacionProvision, InterestAndProvisionExemptions) {
  static const struct {
    const char* nombre;
    Codigo grupo, clasificacion, situacion, estado;
    bool excluye_interes, sin_provision;
  } casos[] = {
      {"micro D vigente", 1, D, 1, 6, true, false},
      {"personal D3", 2, 9, 1, 6, true, false},
      {"micro C", 1, C, 1, 6, false, false},
      {"saneado E", 1, E, 6, 6, false, true},
      {"grupo 5 E", 5, E, 1, 6, false, false},
      {"situación ausente", 1, E, std::nullopt, 10, true, true},
      {"adquirido-desincorporado", 3, A, 1, 11, false, true},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(clasificacion_excluye_interes(caso.grupo, caso.clasificacion, caso.situacion), caso.excluye_interes)
        << caso.nombre;
    EXPECT_EQ(no_requiere_provision(caso.situacion, caso.estado), caso.sin_provision) << caso.nombre;
  }
}

TEST(ClasificacionProvision, NameTableAgreesWithTheSettingsIdentifiers) {
  // Every name-to-id pair must index back to the same name. The id is cast to size_t and used as a
  // plain index, so ids have to be non-negative and within NOMBRES_CLASIFICACION.
  for (const auto& [nombre, id] : ID_CLASIFICACION_POR_NOMBRE)
    EXPECT_EQ(NOMBRES_CLASIFICACION[static_cast<size_t>(id)], nombre) << nombre;
}

// One finding expected of step 34, with the texts the record decides.
struct Esperado {
  // Rule code, reported value text and expected value text. An empty esperado leaves
  // valor_esperado unchecked.
  std::string regla, valor, esperado;
};

// With balance 1000, micro D needs 50%, or 500. Here 499.99 passes and 499.98 fails, so a
// shortfall of one cent is tolerated. Interest joins the base for A but not for D: A with interest
// 200 needs 1% of 1200, which is 12. Days raising A to B are checked at B's 5%, which is 50.
// Classifications without a code of their own fall back to PROVISION_MINIMA.
TEST(ClasificacionProvision, Step34ReportsClassificationProvisionAndInterest) {
  using Fila = std::map<std::string, std::string>;
  // A microcredit with balance 1000 and no interest, active and current.
  const auto credito = [](Fila cambios) {
    // Base row: group 1, classification 4 (D), state 6, situation 1, no days past due, balance and
    // provision both 1000.
    Fila f = {{"id_credito", "C1"},        {"id_tipo_agrupacion_credito", "1"}, {"id_clasificacion_credito", "4"},
              {"id_estado_credito", "6"},  {"id_situacion_credito", "1"},       {"dias_mora_principal", "0"},
              {"saldo", "1000"},           {"provision", "1000"}};
    // Each override replaces the base value or adds a column such as the interest fields.
    for (auto& [k, v] : cambios) f[k] = v;
    return f;
  };
  static const struct {
    const char* nombre;
    Fila fila;
    std::vector<Esperado> hallazgos;
  } casos[] = {
      {"D con provisión 499.99 pasa", credito({{"provision", "499.99"}}), {}},
      {"D con provisión 499.98", credito({{"provision", "499.98"}}), {{"01.001.123", "499.98", ">= 500.00"}}},
      {"intereses fuera de la base de D",
       credito({{"provision", "499.98"}, {"interes_corriente", "0"}, {"interes_vencidos", "0.01"}}),
       {{"01.001.123", "499.98", ">= 500.00"}}},
      {"intereses dentro de la base de A",
       credito({{"id_clasificacion_credito", "1"}, {"provision", "10"}, {"interes_corriente", "200"}}),
       {{"01.001.120", "10.00", ">= 12.00"}}},
      {"días exigen B sobre A reportada",
       credito({{"id_clasificacion_credito", "1"}, {"dias_mora_principal", "15.5"}, {"provision", "0"}}),
       {{"CLASIFICACION_DIAS", "1", "2"}, {"01.001.121", "0.00", ">= 50.00"}}},
      {"empresarial B sin código propio",
       credito({{"id_tipo_agrupacion_credito", "4"}, {"id_clasificacion_credito", "2"}, {"provision", "0"}}),
       {{"PROVISION_MINIMA", "0.00", ">= 50.00"}}},
      {"hipotecario D2 sin código propio",
       credito({{"id_tipo_agrupacion_credito", "3"}, {"id_clasificacion_credito", "8"}, {"provision", "0"}}),
       {{"PROVISION_MINIMA", "0.00", ">= 500.00"}}},
      {"A1 en grupo 1 sin código propio", credito({{"id_clasificacion_credito", "6"}, {"provision", "0"}}),
       {{"PROVISION_MINIMA", "0.00", ">= 10.00"}}},
      {"vendido-activo también", credito({{"id_estado_credito", "8"}, {"provision", "0"}}),
       {{"01.001.123", "0.00", ">= 500.00"}}},
      {"cancelado sin provisión ni clasificación",
       credito({{"id_estado_credito", "7"}, {"id_clasificacion_credito", "1"}, {"dias_mora_principal", "200"},
                {"provision", "0"}}),
       {}},
      {"saneado: espera E, sin provisión ni intereses",
       credito({{"id_situacion_credito", "6"}, {"id_clasificacion_credito", "5"}, {"provision", "0"},
                {"interes_corriente", "5"}}),
       {}},
      {"saneado con A reportada", credito({{"id_situacion_credito", "6"}, {"id_clasificacion_credito", "1"}}),
       {{"CLASIFICACION_DIAS", "1", "5"}}},
      {"desincorporado sin provisión", credito({{"id_estado_credito", "10"}, {"provision", "0"}}), {}},
      {"grupo 5: ni días ni provisión ni intereses",
       credito({{"id_tipo_agrupacion_credito", "5"}, {"id_clasificacion_credito", "5"},
                {"dias_mora_principal", "400"}, {"provision", "0"}, {"interes_corriente", "9"}}),
       {}},
      {"clasificación ilegible sin hallazgo de días", credito({{"id_clasificacion_credito", "N/D"}}), {}},
      {"personal E con interés 0.01",
       credito({{"id_tipo_agrupacion_credito", "2"}, {"id_clasificacion_credito", "5"}, {"interes_corriente", "0.01"}}),
       {}},
      {"personal E con interés 0.02",
       credito({{"id_tipo_agrupacion_credito", "2"}, {"id_clasificacion_credito", "5"}, {"interes_corriente", "0.02"}}),
       {{"01.001.049", "0.02/0.00", ""}}},
      {"micro D con interés vencido negativo", credito({{"interes_vencidos", "-0.5"}}),
       {{"01.001.075", "0.00/-0.50", ""}}},
      {"cancelado con intereses", credito({{"id_estado_credito", "7"}, {"interes_corriente", "3"}}),
       {{"01.001.075", "3.00/0.00", ""}}},
  };
  for (const auto& caso : casos) {
    // Fresh inputs for each case, so no table or setting carries over between cases.
    prueba::EntradasPrueba p;
    const Tabla t = prueba::tabla_credito({caso.fila});
    p.entradas.credito = &t;
    const EntornoReglas e(p.listas());
    // Without a row argument the step runs over the whole table, which here holds a single credit.
    const auto f = ejecutar_paso(e, paso_clasificacion_provision);
    // ASSERT stops the case on a count mismatch, so the indexed comparisons below stay in bounds.
    // Findings must match in order.
    ASSERT_EQ(f.size(), caso.hallazgos.size()) << caso.nombre;
    for (size_t i = 0; i < f.size(); ++i) {
      EXPECT_EQ(f[i].regla, caso.hallazgos[i].regla) << caso.nombre;
      EXPECT_EQ(f[i].valor, caso.hallazgos[i].valor) << caso.nombre;
      if (!caso.hallazgos[i].esperado.empty()) {
        EXPECT_EQ(f[i].valor_esperado, caso.hallazgos[i].esperado) << caso.nombre;
      }
    }
  }
}

// Labels registered for id_clasificacion_credito turn the reported and expected codes into texts
// such as "1 (A)". C1 reports A, but 120 days call for E, so besides the classification finding it
// also gets the micro D/E interest finding. Run on row 1, the mortgage E with overdue interest 1
// gets only 01.001.049.
TEST(ClasificacionProvision, FindingTextsAndDescribedCodes) {
  prueba::EntradasPrueba p;
  p.etiquetas["id_clasificacion_credito"] = {{"1", "A"}, {"5", "E"}};
  const Tabla t = prueba::tabla_credito({
      {{"id_credito", "C1"}, {"id_tipo_agrupacion_credito", "1"}, {"id_clasificacion_credito", "1"},
       {"id_estado_credito", "6"}, {"id_situacion_credito", "1"}, {"dias_mora_principal", "120"},
       {"saldo", "100"}, {"provision", "100"}, {"interes_corriente", "1"}},
      {{"id_credito", "C2"}, {"id_tipo_agrupacion_credito", "3"}, {"id_clasificacion_credito", "5"},
       {"id_estado_credito", "6"}, {"saldo", "100"}, {"provision", "100"}, {"interes_vencidos", "1"}},
  });
  p.entradas.credito = &t;
  const EntornoReglas e(p.listas());
  // The third argument limits the run to one row: 0 is C1 and 1 is C2.
  const auto f = ejecutar_paso(e, paso_clasificacion_provision, 0);
  ASSERT_EQ(reglas_de(f), (Codigos{"CLASIFICACION_DIAS", "01.001.075"}));
  EXPECT_EQ(f[0].registro, "C1");
  EXPECT_EQ(f[0].campo, "id_clasificacion_credito");
  EXPECT_EQ(f[0].valor, "1 (A)");
  EXPECT_EQ(f[0].valor_esperado, "5 (E)");
  EXPECT_EQ(f[0].detalle,
            "La clasificación reportada es menor al riesgo mínimo determinado por días de mora principal y contagio.");
  EXPECT_EQ(f[1].campo, "interes_corriente/interes_vencidos");
  // The expected interest text is "corriente/vencidos", both zero.
  EXPECT_EQ(f[1].valor_esperado, "0/0");
  EXPECT_EQ(f[1].detalle, "Microcrédito con clasificación D/E no debe registrar intereses salvo saneados");
  const auto g = ejecutar_paso(e, paso_clasificacion_provision, 1);
  ASSERT_EQ(reglas_de(g), (Codigos{"01.001.049"}));
  EXPECT_EQ(g[0].detalle,
            "Crédito personal/hipotecario/CDE con clasificación D/E no debe registrar intereses salvo saneados");

  prueba::EntradasPrueba q;
  // A row with no id, provision, days or situation still yields exactly one finding, on the
  // provision field. The missing provision fails the 50% minimum on a balance of 10.
  const Tabla corto = prueba::tabla_credito({{{"id_tipo_agrupacion_credito", "1"}, {"id_clasificacion_credito", "4"},
                                               {"id_estado_credito", "6"}, {"saldo", "10"}}});
  q.entradas.credito = &corto;
  const EntornoReglas e2(q.listas());
  const auto h = ejecutar_paso(e2, paso_clasificacion_provision);
  ASSERT_EQ(h.size(), 1u);
  EXPECT_EQ(h[0].campo, "provision");
  EXPECT_EQ(h[0].detalle, "Provisión inferior al mínimo requerido por clasificación y grupo");
}

// Credits of a month with their persons: C1 (base B) and C2 (base D) share P1;
// C3, cancelled, is E and shares P1; C4 shares P2 with C2 and has P10 alone.
struct MesConContagio {
  // The relation table deliberately includes a duplicate pair, an unknown credit X9, an empty
  // credit id and an empty person, all of which must leave contagion untouched.
  prueba::EntradasPrueba p;
  Tabla credito, relacion;

  // clas_c1 sets C1's reported code so that the same month can be checked with C1 reported below
  // or at its contagion. C1's 20 days call for B under the micro table. C3 is cancelled with 400
  // days, and C5 has no balance or provision.
  MesConContagio(std::string clas_c1 = "2")
      : credito(prueba::tabla_credito({
            {{"id_credito", "C1"}, {"id_tipo_agrupacion_credito", "1"}, {"id_clasificacion_credito", clas_c1},
             {"id_estado_credito", "6"}, {"id_situacion_credito", "1"}, {"dias_mora_principal", "20"},
             {"saldo", "100"}, {"provision", "100"}},
            {{"id_credito", "C2"}, {"id_tipo_agrupacion_credito", "1"}, {"id_clasificacion_credito", "4"},
             {"id_estado_credito", "6"}, {"id_situacion_credito", "1"}, {"saldo", "100"}, {"provision", "100"}},
            {{"id_credito", "C3"}, {"id_tipo_agrupacion_credito", "1"}, {"id_clasificacion_credito", "1"},
             {"id_estado_credito", "7"}, {"id_situacion_credito", "1"}, {"dias_mora_principal", "400"},
             {"saldo", "100"}},
            {{"id_credito", "C4"}, {"id_tipo_agrupacion_credito", "2"}, {"id_clasificacion_credito", "1"},
             {"id_estado_credito", "6"}, {"id_situacion_credito", "1"}, {"saldo", "100"}, {"provision", "100"}},
            {{"id_credito", "C5"}, {"id_tipo_agrupacion_credito", "1"}, {"id_clasificacion_credito", "1"},
             {"id_estado_credito", "6"}},
        })),
        relacion(prueba::tabla({"id_credito", "id_persona"}, {
                                                                 {"C1", "P1"},
                                                                 {"C2", "P1"},
                                                                 {"C3", "P1"},
                                                                 {"C2", "P2"},
                                                                 {"C4", "P2"},
                                                                 {"C4", "P10"},
                                                                 {"C4", "P10"},
                                                                 {"X9", "P10"},
                                                                 {"", "P1"},
                                                                 {"C5", ""},
                                                             })) {
    // The inputs point at this object's own members, so a copy would still point at the original's
    // tables.
    p.entradas.credito = &credito;
    p.entradas.credito_persona = &relacion;
  }
};

// Rows are read by index in the order of the credit table. C3's 400 days would call for E, yet no
// credit receives E, so a cancelled credit spreads nothing while still receiving D. C4 gets D
// through P2. Its persons come sorted as strings with the duplicate removed, so the list reads
// "P10, P2".
TEST(ClasificacionProvision, ContagionSpreadsThroughSharedPersons) {
  const MesConContagio mes;
  const EntornoReglas e(mes.p.listas());
  static const struct {
    const char* cid;
    Codigo contagio;
    const char* fuentes;
    const char* personas;
  } casos[] = {
      {"C1", D, "C2", "P1"},
      {"C2", D, "", "P1, P2"},
      {"C3", D, "C2", "P1"},  // cancelled: spreads nothing, still receives
      {"C4", D, "C2", "P10, P2"},
      {"C5", std::nullopt, "", ""},  // in the relation table only with an empty person
  };
  for (size_t fila = 0; fila < std::size(casos); ++fila) {
    const auto& caso = casos[fila];
    EXPECT_EQ(e.clasificacion.contagio(fila), caso.contagio) << caso.cid;
    // C2 holds the highest classification itself, so it lists no source credits.
    EXPECT_EQ(e.clasificacion.fuentes(fila, caso.cid), caso.fuentes) << caso.cid;
    EXPECT_EQ(e.clasificacion.personas(fila), caso.personas) << caso.cid;
  }
  // C1's B is below its contagion D; C3 is cancelled and never reported.
  const auto c1 = ejecutar_paso(e, paso_clasificacion_provision, 0);
  // C1 reports B against its contagion D, so only the classification finding appears, with 4
  // expected. Its provision of 100 covers D's 50%.
  ASSERT_EQ(reglas_de(c1), (Codigos{"CLASIFICACION_DIAS"}));
  EXPECT_EQ(c1[0].valor_esperado, "4");
  EXPECT_TRUE(ejecutar_paso(e, paso_clasificacion_provision, 2).empty());
  const MesConContagio reportado_d("4");
  const EntornoReglas e_d(reportado_d.p.listas());
  // With C1 reported as D, the contagion is met and nothing is reported.
  EXPECT_TRUE(ejecutar_paso(e_d, paso_clasificacion_provision, 0).empty());
}

TEST(ClasificacionProvision, ContagionKeysEachCreditUnderItsOwnGroup) {
  // D1 provisions less than D in the settings of group 2 only: C2's D1 (group 2)
  // loses to C1's D (group 1) although D1 comes later in the tie-break order.
  prueba::EntradasPrueba p;
  // The change applies to group 2 only, so group 1's D keeps the default fraction and outranks the
  // lowered D1.
  p.porcentajes[2][D1] = 0.40;
  const Tabla credito = prueba::tabla_credito({
      {{"id_credito", "C1"}, {"id_tipo_agrupacion_credito", "1"}, {"id_clasificacion_credito", "4"},
       {"id_estado_credito", "6"}},
      {{"id_credito", "C2"}, {"id_tipo_agrupacion_credito", "2"}, {"id_clasificacion_credito", "7"},
       {"id_estado_credito", "6"}},
      {{"id_credito", "C1"}, {"id_tipo_agrupacion_credito", "1"}, {"id_clasificacion_credito", "4"},
       {"id_estado_credito", "6"}},
  });
  // The columns are given in reverse order, so the relation table is read by column name.
  const Tabla relacion = prueba::tabla({"id_persona", "id_credito"}, {{"P", "C2"}, {"P", "C1"}});
  p.entradas.credito = &credito;
  p.entradas.credito_persona = &relacion;
  const EntornoReglas e(p.listas());
  EXPECT_EQ(e.clasificacion.contagio(1), D);
  EXPECT_EQ(e.clasificacion.fuentes(1, "C2"), "C1");
  // Row 2 repeats C1's identifier and gets the same contagion as row 0.
  EXPECT_EQ(e.clasificacion.contagio(2), D) << "a repeated identifier shares the contagion";

  // Codes outside the table all rank lowest: the smallest of them is taken.
  prueba::EntradasPrueba q;
  const Tabla fuera = prueba::tabla_credito({
      {{"id_credito", "C1"}, {"id_tipo_agrupacion_credito", "5"}, {"id_clasificacion_credito", "12"}},
      {{"id_credito", "C2"}, {"id_tipo_agrupacion_credito", "5"}, {"id_clasificacion_credito", "11"}},
  });
  const Tabla par = prueba::tabla({"id_credito", "id_persona"}, {{"C1", "P"}, {"C2", "P"}});
  q.entradas.credito = &fuera;
  q.entradas.credito_persona = &par;
  const EntornoReglas e2(q.listas());
  // Codes 11 and 12 both fall outside the table in group 5, so they tie. Contagion then takes the
  // smaller code, 11, and reports C2 as its source.
  EXPECT_EQ(e2.clasificacion.contagio(0), 11);
  EXPECT_EQ(e2.clasificacion.fuentes(0, "C1"), "C2");
}

// A relation table without an id_persona column, or with no rows, gives no contagion and an empty
// person list.
TEST(ClasificacionProvision, NoContagionWithoutARelationTableWithBothColumns) {
  const Tabla credito = prueba::tabla_credito({{{"id_credito", "C1"}, {"id_clasificacion_credito", "1"}}});
  const Tabla sin_persona = prueba::tabla({"id_credito", "id_tipo_documento"}, {{"C1", "1"}});
  const Tabla vacia = prueba::tabla({"id_credito", "id_persona"}, {});
  for (const Tabla* relacion : {&sin_persona, &vacia}) {
    prueba::EntradasPrueba p;
    p.entradas.credito = &credito;
    p.entradas.credito_persona = relacion;
    const EntornoReglas e(p.listas());
    EXPECT_EQ(e.clasificacion.contagio(0), std::nullopt);
    EXPECT_EQ(e.clasificacion.personas(0), "");
  }
}

// Columns of the classification sheet by name.
Valor celda(VistaTabla t, size_t fila, std::string_view columna) {
  // Both lookups use at, so a bad row index or column position throws and fails the test instead
  // of reading past the end.
  return filas_de(t).at(fila).at(static_cast<size_t>(t.indice_columna(columna)));
}

// Each cell is compared with its exact variant kind, so 0 as an int64_t and 0.0 as a double are
// different values. Values computed as not applicable appear as the whole number 0. Cells that
// cannot be computed, such as the expected classification for group 5, are Vacio. A missing days
// field shows as 0.0, and unreadable balance "abc" as 0.0. Groups, codes and situations without a
// name keep their raw number.
TEST(ClasificacionProvision, SheetRowsCarryTheExactCellKinds) {
  prueba::EntradasPrueba p;
  const Tabla t = prueba::tabla_credito({
      // 0: D short of 500 by 0.02; interest left out of the base as the whole number 0.
      {{"id_credito", "C1"}, {"id_tipo_agrupacion_credito", "1"}, {"id_clasificacion_credito", "4"},
       {"id_estado_credito", "6"}, {"id_situacion_credito", "1"}, {"saldo", "1000"}, {"provision", "499.98"},
       {"interes_corriente", "7"}, {"cta_contable", "14010101"}, {"mto_en_mora", "3"}},
      // 1: 1002.5 x 5% = 50.125 rounds to 50.12: the sheet accepts 50.11, the rule does not.
      {{"id_credito", "C2"}, {"id_tipo_agrupacion_credito", "1"}, {"id_clasificacion_credito", "2"},
       {"id_estado_credito", "6"}, {"id_situacion_credito", "1"}, {"dias_mora_principal", "20"},
       {"saldo", "1002.5"}, {"provision", "50.11"}, {"interes_corriente", "0"}},
      // 2: written off: real interest, base, fraction and minimum the whole number 0.
      {{"id_credito", "C3"}, {"id_tipo_agrupacion_credito", "2"}, {"id_clasificacion_credito", "5"},
       {"id_estado_credito", "6"}, {"id_situacion_credito", "6"}, {"saldo", "10"}, {"interes_corriente", "1.5"},
       {"interes_vencidos", "1"}},
      // 3: group 5, codes outside the tables, cancelled.
      {{"id_credito", ""}, {"id_tipo_agrupacion_credito", "5"}, {"id_clasificacion_credito", "12"},
       {"id_estado_credito", "7"}, {"id_situacion_credito", "9"}, {"saldo", "abc"}},
  });
  p.entradas.credito = &t;
  const EntornoReglas e(p.listas());
  TablaDiferida clas, situ;
  // Both sheets are filled from the same environment, one row per credit, with every
  // classification row as wide as COLUMNAS_CLASIFICACION.
  construir_tablas_clasificacion(e, clas, situ);
  ASSERT_EQ(clas.columnas, COLUMNAS_CLASIFICACION);
  ASSERT_EQ(clas.num_filas(), 4u);
  ASSERT_EQ(situ.num_filas(), 4u);
  for (const auto& fila : filas_de(clas)) ASSERT_EQ(fila.size(), COLUMNAS_CLASIFICACION.size());

  static const struct {
    size_t fila;
    const char* columna;
    Valor valor;
  } casos[] = {
      {0, "id_persona", std::string()},
      {0, "Grupo", std::string("Microcrédito")},
      {0, "Dias Mora Principal", 0.0},
      {0, "Clas Reportada", int64_t{4}},
      {0, "Clas Reportada Texto", std::string("D")},
      {0, "Clas Esperada", int64_t{1}},
      {0, "Clas Contagio", Vacio{}},
      {0, "Clas Contagio Texto", Vacio{}},
      {0, "Creditos Contagio", std::string()},
      {0, "Clas Provision Texto", std::string("D")},
      {0, "Clasificacion OK", true},
      {0, "Intereses", int64_t{0}},
      {0, "Base Provisionable", 1000.0},
      {0, "% Provisión", 0.5},
      {0, "Provisión Mínima", 500.0},
      {0, "Provisión OK", false},
      {0, "id_estado_credito_texto", std::string("Activo")},
      {0, "id_situacion_credito_texto", std::string("Vigente")},
      {1, "Clas Esperada Texto", std::string("B")},
      {1, "Intereses", 0.0},
      {1, "Provisión Mínima", 50.12},
      {1, "Provisión OK", true},
      {2, "Clas Esperada", int64_t{5}},
      {2, "Intereses", 2.5},
      {2, "Base Provisionable", int64_t{0}},
      {2, "% Provisión", int64_t{0}},
      {2, "Provisión Mínima", int64_t{0}},
      {2, "Provisión OK", true},
      {2, "Grupo", std::string("Personal")},
      {2, "id_situacion_credito_texto", std::string("Saneado")},
      {3, "id_credito", std::string()},
      {3, "Grupo", int64_t{5}},
      {3, "Clas Reportada Texto", int64_t{12}},
      {3, "Clas Esperada", Vacio{}},
      {3, "Clas Provision", int64_t{12}},
      {3, "Clasificacion OK", Vacio{}},
      {3, "Saldo", 0.0},
      {3, "% Provisión", Vacio{}},
      {3, "Provisión Mínima", Vacio{}},
      {3, "Provisión OK", Vacio{}},
      {3, "id_estado_credito_texto", std::string("Cancelado")},
      {3, "id_situacion_credito_texto", int64_t{9}},
  };
  for (const auto& caso : casos)
    EXPECT_EQ(celda(clas, caso.fila, caso.columna), caso.valor) << caso.fila << " " << caso.columna;

  // The rule compares with the unrounded 50.125 and reports 50.11.
  const auto f = ejecutar_paso(e, paso_clasificacion_provision, 1);
  ASSERT_EQ(reglas_de(f), (Codigos{"01.001.121"}));
  // The sheet rounds the minimum to 50.12 and marks 50.11 as acceptable, while the rule still
  // reports it with the rounded text.
  EXPECT_EQ(f[0].valor_esperado, ">= 50.12");

  EXPECT_EQ(situ.columnas, COLUMNAS_SITUACION);
  const auto filas_situ = filas_de(situ);
  // Numeric fields missing from the row appear as 0.0 in the situation sheet, and present ones are
  // read as doubles.
  EXPECT_EQ(filas_situ[0], (std::vector<Valor>{std::string("C1"), std::string("Activo"), std::string("Vigente"),
                                                std::string("14010101"), 1000.0, 499.98, 7.0, 0.0, 0.0, 3.0, 0.0}));
  EXPECT_EQ(filas_situ[3][1], Valor(std::string("Cancelado")));
  EXPECT_EQ(filas_situ[3][2], Valor(int64_t{9}));
}

// C3 is cancelled and receives D by contagion. Its provision classification becomes 4 although it
// reports A, and its classification check is left empty because cancelled credits are not judged.
// C1's reported B fails against D. C4's persons appear in the id_persona column.
TEST(ClasificacionProvision, SheetShowsContagionAndThePersonsOfEachCredit) {
  const MesConContagio mes;
  const EntornoReglas e(mes.p.listas());
  TablaDiferida clas, situ;
  construir_tablas_clasificacion(e, clas, situ);
  // The cancelled C3 receives D: its provision classification is D, its check is empty.
  EXPECT_EQ(celda(clas, 2, "Clas Contagio Texto"), Valor(std::string("D")));
  EXPECT_EQ(celda(clas, 2, "Creditos Contagio"), Valor(std::string("C2")));
  EXPECT_EQ(celda(clas, 2, "Clas Provision"), Valor(int64_t{4}));
  EXPECT_EQ(celda(clas, 2, "Clasificacion OK"), Valor(Vacio{}));
  EXPECT_EQ(celda(clas, 0, "Clasificacion OK"), Valor(false));
  EXPECT_EQ(celda(clas, 3, "id_persona"), Valor(std::string("P10, P2")));
}

// Every code from 01.001.120 to 01.001.140 and the four named codes must be declared, so that any
// finding the step emits refers to a declared rule.
TEST(ClasificacionProvision, DeclaresEveryCodeItReports) {
  prueba::EntradasPrueba p;
  ReglasDeclaradas reglas;
  declarar_reglas_clasificacion_provision(reglas);
  std::vector<std::string> codigos;
  for (const Regla* r : reglas) codigos.emplace_back(r->codigo);
  for (int n = 120; n <= 140; ++n) {
    const std::string codigo = "01.001." + std::to_string(n);
    EXPECT_NE(std::find(codigos.begin(), codigos.end(), codigo), codigos.end()) << codigo;
  }
  for (const char* codigo : {"CLASIFICACION_DIAS", "PROVISION_MINIMA", "01.001.049", "01.001.075"})
    EXPECT_NE(std::find(codigos.begin(), codigos.end(), codigo), codigos.end()) << codigo;
  const auto it = std::find_if(reglas.begin(), reglas.end(), [](const Regla* r) { return r->codigo == "01.001.141"; });
  ASSERT_NE(it, reglas.end());
  // 01.001.141 is declared but with its requirement set to Requisito::nunca.
  EXPECT_EQ((*it)->necesita.requisito, Requisito::nunca);
}

}  // namespace
}  // namespace zema
