#include "app/consola.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sstream>

namespace zema {
namespace {

// On a terminal the progress is one line rewritten in place, cleared before anything
// else is written to either stream; otherwise nothing of it is written at all.
TEST(ControlConsola, ProgressOnlyOnATerminalAndClearedBeforeOtherOutput) {
  for (const bool terminal : {true, false}) {
    std::ostringstream salida, error;
    {
      ControlConsola consola(salida, error, terminal);
      fase_en_curso("Leyendo ICC_Credito");
      fase_en_curso("Reglas de crédito");
      consola.salida() << "Resultado guardado en x.xlsx\n";
      fase_en_curso("Escribiendo Resumen");
      consola.error() << "Validación cancelada.\n";
    }
    EXPECT_EQ(salida.str(), "Resultado guardado en x.xlsx\n") << terminal;
    EXPECT_EQ(error.str(), terminal ? "\r\x1b[KLeyendo ICC_Credito\r\x1b[KReglas de crédito\r\x1b[K"
                                      "\r\x1b[KEscribiendo Resumen\r\x1b[KValidación cancelada.\n"
                                    : "Validación cancelada.\n")
        << terminal;
  }
  EXPECT_EQ(control_en_curso(), nullptr);
}

// Ctrl-C asks the run to stop instead of ending the process.
TEST(ControlConsola, InterruptAsksTheRunToStop) {
  std::ostringstream salida, error;
  ControlConsola consola(salida, error, false);
  EXPECT_NO_THROW(comprobar_cancelacion());
  std::raise(SIGINT);
  EXPECT_TRUE(consola.control().cancelada());
  EXPECT_THROW(comprobar_cancelacion(), EjecucionCancelada);
}

}  // namespace
}  // namespace zema
