/*
 * Tests the set of declared record rules: every official credit, person and relation code is
 * declared with the input it needs, every declared rule carries a code, and a catalogue missing an
 * official code stops verification with a message. It also checks that coverage marks follow the
 * files and requisites available. Finally it checks that running the record passes against a
 * findings budget gives the same lists, charges exactly their bytes, and throws when the budget is
 * too small.
 */
#include "rules/reglas_registro.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "comun/entorno_prueba.h"
#include "comun/personas_prueba.h"
#include "comun/reglas_prueba.h"
#include "coverage/reglas_prueba.h"
#include "nucleo/error.h"

namespace zema {
namespace {

// What each official credit, person and relation code needs besides its own file.
std::map<std::string, Requisito> _requisitos_esperados() {
  // Every official code of the three files starts with no extra requirement; the seven lines below
  // overwrite the exceptions, 01.001.141 with one that is never met.
  std::map<std::string, Requisito> r;
  for (const ReglaICC& regla : prueba::reglas_icc_de_prueba())
    if (regla.archivo == "ICC_Credito" || regla.archivo == "ICC_Persona" || regla.archivo == "ICC_Credito_Persona")
      r[regla.codigo] = Requisito::ninguno;
  r["01.001.029"] = Requisito::credito_persona;
  r["01.001.064"] = Requisito::linea_credito;
  r["01.001.078"] = Requisito::analista;
  r["01.001.108"] = Requisito::tipo_cambio;
  r["01.001.141"] = Requisito::nunca;
  r["01.004.004"] = Requisito::persona;
  r["01.004.008"] = Requisito::credito;
  return r;
}

TEST(ReglasDeclaradas, EveryOfficialRecordRuleIsDeclaredOnceWithWhatItNeeds) {
  std::map<std::string, Requisito> declarados;
  for (const Regla* regla : reglas_declaradas()) {
    // Only official codes starting with "01." are compared; others, such as the minimum-age code,
    // are skipped.
    if (!regla->codigo.starts_with("01.")) continue;
    // A code may be declared more than once, but every declaration must give the same requirement;
    // emplace keeps the first one for the final comparison.
    const auto [it, nuevo] = declarados.emplace(std::string(regla->codigo), regla->necesita.requisito);
    EXPECT_TRUE(nuevo || it->second == regla->necesita.requisito) << regla->codigo << " declara requisitos distintos";
  }
  // Map equality checks both that every expected code is declared and that no unexpected official
  // code is.
  EXPECT_EQ(declarados, _requisitos_esperados());
}

TEST(ReglasDeclaradas, EveryDeclaredCodeCarriesItsCode) {
  for (const Regla* regla : reglas_declaradas()) EXPECT_FALSE(regla->codigo.empty());
}

TEST(ReglasDeclaradas, AnOfficialCodeMissingFromTheCatalogueStopsTheRun) {
  MapaReglasICC catalogo = prueba::mapa_reglas_icc_de_prueba();
  EXPECT_NO_THROW(verificar_reglas_declaradas(reglas_declaradas(), catalogo));
  // A copy of the catalogue without 01.001.017, which is declared, so verification must throw.
  MapaReglasICC sin_una;
  for (const auto& [codigo, regla] : catalogo)
    if (codigo != "01.001.017") sin_una.fijar(codigo, regla);
  EXPECT_EQ(prueba::mensaje_error([&] { verificar_reglas_declaradas(reglas_declaradas(), sin_una); }),
            "La regla 01.001.017 no existe en el Manual ICC V1.9.");
}

// The marks the run leaves for each presence of files, against the declared requisites.
TEST(CoberturaReglasRegistro, MarksFollowWhatEachRuleNeeds) {
  SeguimientoCobertura cob(prueba::mapa_reglas_icc_de_prueba());
  Disponibles d;
  // Credit has 7 rows and the relation has 4; only the credit and relation requisites are met, so
  // rules that need other files or values are given a reason instead.
  d.filas = {{"ICC_Credito", 7}, {"ICC_Credito_Persona", 4}};
  d.requisitos = {Requisito::credito, Requisito::credito_persona};
  cob.marcar_declaradas(reglas_declaradas(), d);
  EXPECT_EQ(cob.entrada("01.001.017").estado, ESTADO_VALIDADA);
  EXPECT_EQ(cob.entrada("01.001.017").registros_evaluados, 7);
  EXPECT_EQ(cob.entrada("01.001.029").estado, ESTADO_VALIDADA);
  EXPECT_EQ(cob.entrada("01.001.064").motivo, "No se seleccionó ICC_Linea_Credito.");
  EXPECT_EQ(cob.entrada("01.001.078").motivo, "No se seleccionó ICC_Analista.");
  EXPECT_EQ(cob.entrada("01.001.108").motivo, "No se proporcionó el tipo de cambio oficial de corte.");
  EXPECT_EQ(cob.entrada("01.001.141").motivo, "El manual no define en qué períodos se habilita cada clasificación.");
  EXPECT_EQ(cob.entrada("01.004.004").motivo, "No se seleccionó ICC_Persona.");
  EXPECT_EQ(cob.entrada("01.004.008").estado, ESTADO_VALIDADA);
  // 01.004.008 needs the credit file but is counted over the 4 relation rows.
  EXPECT_EQ(cob.entrada("01.004.008").registros_evaluados, 4);
  // The person file is absent from the available rows, so its rules stay not evaluated.
  EXPECT_EQ(cob.entrada("01.003.001").estado, ESTADO_NO_EVALUADA);
}

// The passes charge the blocks of their sinks to the run's budget and append
// them with their charges: the findings and their order are those of a run
// without a budget, the budget holds exactly what the lists hold, and a budget
// too small stops the passes (on both threads) with its message.
TEST(ReglasRegistro, FindingsChargedToTheBudgetAreTheSameAndStopPastIt) {
  // Credits with only an identifier: every one fails several rules.
  Tabla creditos(std::vector<std::string>(NOMBRES_COLUMNAS_CREDITO.begin(), NOMBRES_COLUMNAS_CREDITO.end()));
  // One buffer of empty values is reused; only the identifier slot changes for each of the 6000
  // rows.
  std::vector<std::string> valores(NUM_COLUMNAS_CREDITO);
  const size_t id = static_cast<size_t>(creditos.indice_columna("id_credito"));
  for (size_t i = 0; i < 6000; ++i) {
    valores[id] = fmt::format("C{:05}", i);
    creditos.agregar_fila(std::vector<std::string_view>(valores.begin(), valores.end()));
  }
  prueba::EntradasPrueba p;
  EntradasReglas entradas = p.listas();
  entradas.credito = &creditos;
  entradas.hay_credito = true;
  const EntornoReglas e(entradas);
  const Hallazgos sin_presupuesto = prueba::ejecutar_reglas(e);
  // More than three findings per credit, over 18000 in all, so the budgeted runs charge many
  // blocks.
  ASSERT_GT(sin_presupuesto.credito.size(), 3 * creditos.num_filas());

  // A 1 GiB budget (1 << 30 bytes), large enough for this run.
  const auto presupuesto = std::make_shared<PresupuestoHallazgos>("guardar las inconsistencias de sus registros",
                                                                    uint64_t{1} << 30);
  Hallazgos h(prueba::SIN_FILTRO);
  h.cargar_a(presupuesto);
  ejecutar_reglas_registro(e, h);
  uint64_t bytes = 0;
  for (const Lista l : {Lista::credito, Lista::persona, Lista::cruces, Lista::otras, Lista::isc}) {
    EXPECT_EQ(h.lista(l), sin_presupuesto.lista(l)) << static_cast<int>(l);
    bytes += h.lista(l).bytes();
  }
  // The budget holds exactly the bytes of the five lists, and detaching the findings releases all
  // of it.
  EXPECT_EQ(presupuesto->cargados(), bytes);
  h.cargar_a(nullptr);
  EXPECT_EQ(presupuesto->cargados(), 0u);

  Hallazgos poca(prueba::SIN_FILTRO);
  // A 1 MiB budget (1 << 20 bytes), reported as 1 MB in the message, which this run exceeds.
  poca.cargar_a(std::make_shared<PresupuestoHallazgos>("guardar las inconsistencias de sus registros",
                                                       uint64_t{1} << 20));
  std::string mensaje;
  // If no ErrorZema is thrown, mensaje stays empty and both checks below fail.
  try {
    ejecutar_reglas_registro(e, poca);
  } catch (const ErrorZema& error) {
    mensaje = error.what();
  }
  // rfind from position 0 only tests whether the message starts with this prefix.
  EXPECT_EQ(mensaje.rfind("Memoria insuficiente para completar la validación; para guardar las inconsistencias de "
                          "sus registros (más de ",
                          0),
            0u)
      << mensaje;
  EXPECT_NE(mensaje.find("), el archivo ICC_Credito necesita más memoria de la que el equipo tiene disponible (1 MB)."),
            std::string::npos)
      << mensaje;
}

}  // namespace
}  // namespace zema
