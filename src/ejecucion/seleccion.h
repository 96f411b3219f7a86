#pragma once
// What one run validates and with which parameters, fixed by the entry before
// the run starts (the positional command line, --completa or the window).
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "nucleo/fechas.h"
#include "reference/configuracion.h"

namespace zema {

// Largest exchange rate a run takes: far above any real one, and small enough
// that no amount a report can hold becomes infinite once converted.
inline constexpr double TIPO_CAMBIO_MAXIMO = 1'000'000;

struct Seleccion {
  // ICC files of the current period (absent or empty: not given).
  std::optional<std::string> ruta_credito;
  std::optional<std::string> ruta_persona;
  std::optional<std::string> ruta_credito_persona;
  std::optional<std::string> ruta_analista;
  std::optional<std::string> ruta_manual;  // the supervisor's manual as PDF, for its catalogues
  std::vector<std::pair<std::string, std::string>> rutas_adicionales;  // file key -> path, in order
  std::optional<std::string> ruta_periodo_anterior;                    // folder of the previous period

  // The ledger and the portfolio-versus-ledger comparison (thirteen sheets); without
  // it the run checks the ICC files only (ten sheets).
  bool con_contabilidad = false;
  std::optional<std::string> ruta_isc_actual;
  std::optional<std::string> ruta_isc_anterior;

  // Parameters.
  Fecha fecha_corte;
  std::optional<double> tipo_cambio_oficial_corte;  // at most TIPO_CAMBIO_MAXIMO in magnitude
  int edad_minima_nacimiento_anios = 18;
  std::optional<PorcentajesProvision> porcentajes_provision;  // absent: read from the settings file
  std::set<std::string> validaciones_excluidas;
  std::filesystem::path ruta_configuracion;  // the settings file the choices came from (may be empty)

  // When the run happens: the minimum age counts from its local date, and the
  // workbook records it.
  std::chrono::system_clock::time_point momento_ejecucion = std::chrono::system_clock::now();
};

// True when at least one ICC file of the current period was given.
bool hay_archivos_icc(const Seleccion& seleccion);

// The local calendar date of the run.
Fecha fecha_ejecucion(const Seleccion& seleccion);

}  // namespace zema
