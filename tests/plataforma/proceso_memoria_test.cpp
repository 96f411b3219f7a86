/*
 * Tests the process helpers: memoria_disponible with its override variable, the CPU time and peak
 * memory from uso_proceso, ruta_ejecutable, and the exit status from ejecutar_programa.
 * VariableEntorno sets an environment variable while it lives, so each case sees only its own
 * value.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "comun/entorno_prueba.h"
#include "plataforma/memoria.h"
#include "plataforma/proceso.h"

namespace zema {
namespace {

namespace fs = std::filesystem;
using prueba::VariableEntorno;

// 1 MB here is 2^20 = 1,048,576 bytes.
constexpr uint64_t MB = uint64_t{1} << 20;

// The variable lowers the figure to its value; a value that is not a number is ignored.
TEST(MemoriaDisponible, HonoursTheVariableInMegabytes) {
  // A leading space is accepted, so " 7" gives 7 MB, while letters, an empty value and a negative
  // number fall back to the machine's figure.
  static const struct {
    const char* valor;
    uint64_t esperado;  // 0: the machine's own figure, above 64 MB
  } casos[] = {{"1", MB}, {"64", 64 * MB}, {" 7", 7 * MB}, {"abc", 0}, {"", 0}, {"-5", 0}};
  for (const auto& caso : casos) {
    VariableEntorno variable(VARIABLE_MEMORIA_DISPONIBLE, caso.valor);
    const uint64_t disponible = memoria_disponible();
    if (caso.esperado) {
      EXPECT_EQ(disponible, caso.esperado) << caso.valor;
    } else {
      EXPECT_GT(disponible, 64 * MB) << caso.valor;
    }
  }
}

TEST(UsoProceso, CpuTimeAndPeakMemoryGrowWithTheWork) {
  const UsoProceso antes = uso_proceso();
  constexpr size_t TAMANO = 96 * MB;
  // Writing all 96 MB touches every page, so the memory is really used and must show in the peak.
  auto bloque = std::make_unique<char[]>(TAMANO);
  std::memset(bloque.get(), 1, TAMANO);
  // volatile makes the compiler keep the loop, which spends measurable CPU time reading one byte
  // in every 64.
  volatile uint64_t suma = 0;
  for (size_t i = 0; i < TAMANO; i += 64) suma = suma + static_cast<uint64_t>(bloque[i]) * i;
  const UsoProceso despues = uso_proceso();
  EXPECT_GT(despues.cpu_segundos, antes.cpu_segundos);
  EXPECT_GE(despues.pico_memoria_bytes, TAMANO);
  EXPECT_GE(despues.pico_memoria_bytes, antes.pico_memoria_bytes);
}

TEST(RutaEjecutable, NamesTheRunningTestProgram) {
  const fs::path exe = ruta_ejecutable();
  EXPECT_TRUE(fs::is_regular_file(exe)) << exe;
  // The test binary must be called zema_tests for this check to pass.
  EXPECT_EQ(exe.filename(), "zema_tests");
}

// Arguments reach the program as they are, with no shell between.
TEST(EjecutarPrograma, TrueOnlyWhenTheProgramRunsAndEndsWithZero) {
  // The fourth case passes a b;$c as $0 and checks that it arrives intact, neither split nor
  // expanded. The read case expects empty standard input. A missing program and an empty argument
  // list must both give false.
  static const struct {
    std::vector<std::string> argumentos;
    bool esperado;
  } casos[] = {
      {{"true"}, true},
      {{"false"}, false},
      {{"sh", "-c", "exit 3"}, false},
      {{"sh", "-c", "test \"$0\" = 'a b;$c'", "a b;$c"}, true},
      {{"sh", "-c", "read x; test -z \"$x\""}, true},  // input is empty
      {{"programa_que_no_existe_zema"}, false},
      {{}, false},
  };
  for (const auto& caso : casos)
    EXPECT_EQ(ejecutar_programa(caso.argumentos), caso.esperado) << (caso.argumentos.empty() ? "" : caso.argumentos.back());
}

}  // namespace
}  // namespace zema
