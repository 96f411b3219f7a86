#pragma once
// The generated months the benchmarks share: built once per machine and generator
// version in the temporary folder, so a changed generator never serves old data.
#include <cstddef>
#include <filesystem>
#include <string>

#include "generador_periodo.h"

namespace zema::bench {

struct PeriodosGenerados {
  std::filesystem::path actual, anterior;
};

// The current and previous period folders of a month of `creditos` credits;
// `sistematicas`: the month of systematic faults, quoted throughout.
inline PeriodosGenerados periodos_generados(size_t creditos, bool sistematicas = false) {
  const std::filesystem::path base =
      std::filesystem::temp_directory_path() /
      ((sistematicas ? "zema_bench_sistematicas_" : "zema_bench_ejecucion_") + std::to_string(creditos) + "_v" +
       std::to_string(VERSION_GENERADOR));
  OpcionesPeriodo opciones;
  opciones.fallas_sistematicas = sistematicas;
  opciones.carpeta = base / "actual";
  opciones.carpeta_anterior = base / "anterior";
  opciones.creditos = creditos;
  // The last file written marks a complete pair of folders.
  if (!std::filesystem::exists(opciones.carpeta_anterior / "ISC_Saldos.txt")) generar_periodo(opciones);
  return {opciones.carpeta, opciones.carpeta_anterior};
}

}  // namespace zema::bench
