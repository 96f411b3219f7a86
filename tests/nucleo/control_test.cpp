#include "nucleo/control.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "nucleo/hilos.h"

namespace zema {
namespace {

using std::chrono::milliseconds;

// What one phase sends, with no interval and with an interval no test reaches:
// the name at once, then only growing percentages; with the interval, only the first.
TEST(ControlEjecucion, SendsThePhaseThenGrowingPercentagesNoFasterThanItsInterval) {
  struct Caso {
    milliseconds intervalo;
    std::vector<std::string> esperadas;
  };
  const Caso casos[] = {
      {milliseconds(0), {"Leyendo ICC_Credito", "Leyendo ICC_Credito: 0 %", "Leyendo ICC_Credito: 45 %",
                         "Leyendo ICC_Credito: 100 %", "Reglas de crédito"}},
      {std::chrono::hours(1), {"Leyendo ICC_Credito", "Leyendo ICC_Credito: 0 %", "Reglas de crédito"}},
  };
  for (const Caso& caso : casos) {
    std::vector<std::string> lineas;
    ControlEjecucion control([&](const std::string& l) { lineas.push_back(l); }, caso.intervalo);
    control.fase("Leyendo ICC_Credito");
    control.avance(0, 200);
    control.avance(90, 200);
    control.avance(80, 200);   // a thread behind another: never shown going back
    control.avance(90, 200);   // the same percentage: nothing new
    control.avance(500, 200);  // an estimate of the total passed: 100 at most
    control.avance(5, 0);      // no total: no percentage
    control.fase("Reglas de crédito");
    EXPECT_EQ(lineas, caso.esperadas) << caso.intervalo.count();
  }
}

// A request to stop: every later check throws; once saving began, a request is refused.
TEST(ControlEjecucion, StopRequestsAreSeenAtTheNextCheckUntilSavingBegins) {
  ControlEjecucion control;
  EXPECT_NO_THROW(control.comprobar());
  EXPECT_TRUE(control.cancelar());
  EXPECT_TRUE(control.cancelar());  // asked twice: still stopping
  EXPECT_THROW(control.comprobar(), EjecucionCancelada);
  EXPECT_THROW(control.fase("Reglas de crédito"), EjecucionCancelada);
  EXPECT_THROW(control.empezar_guardado(), EjecucionCancelada);

  ControlEjecucion guardando;
  guardando.empezar_guardado();
  EXPECT_TRUE(guardando.guardando());
  EXPECT_FALSE(guardando.cancelar());
  EXPECT_NO_THROW(guardando.comprobar());
}

// The control of the thread reaches the threads that share its work (which report)
// and work beside it (which only check); without one the checks do nothing.
TEST(ControlEjecucion, ReachesTheThreadsOfTheRunAndNothingOutsideIt) {
  EXPECT_NO_THROW(comprobar_cancelacion());
  EXPECT_NO_THROW(fase_en_curso("fuera de una validación"));
  std::vector<std::string> lineas;
  ControlEjecucion control([&](const std::string& l) { lineas.push_back(l); }, milliseconds(0));
  {
    const ControlEnCurso en_curso(&control);
    fase_en_curso("Revisando los campos de ICC_Persona");
    repartir_tareas(2, 2, [](size_t i) { informar_avance(i == 0 ? 10 : 20, 40); });
    auto al_lado = en_segundo_plano([] {
      informar_avance(39, 40);  // beside the phase: not shown
      return control_en_curso() != nullptr;
    });
    EXPECT_TRUE(al_lado.obtener());
    control.cancelar();
    EXPECT_THROW(repartir_tareas(4, 2, [](size_t) { comprobar_cancelacion(); }), EjecucionCancelada);
    auto cancelada = en_segundo_plano([] {
      comprobar_cancelacion();
      return 0;
    });
    EXPECT_THROW(cancelada.obtener(), EjecucionCancelada);
  }
  EXPECT_EQ(control_en_curso(), nullptr);
  ASSERT_GE(lineas.size(), 2u);
  EXPECT_EQ(lineas[0], "Revisando los campos de ICC_Persona");
  for (const std::string& l : lineas) EXPECT_NE(l, "Revisando los campos de ICC_Persona: 97 %");
  // A loop checks once every FILAS_POR_COMPROBACION rows.
  const ControlEnCurso en_curso(&control);
  EXPECT_NO_THROW(comprobar_cada(FILAS_POR_COMPROBACION - 1));
  EXPECT_THROW(comprobar_cada(FILAS_POR_COMPROBACION), EjecucionCancelada);
}

}  // namespace
}  // namespace zema
