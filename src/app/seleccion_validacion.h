#pragma once
// The checks that come before a full run, in the order the "Validar archivos"
// button makes them (the command line makes the same ones): folders, files
// found in them, ISC_Saldos selection, the previous period and the three
// typed parameters. Each failed check throws ErrorZema with the user's message.
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "nucleo/fechas.h"
#include "app/trabajo_validacion.h"

namespace zema {

// ICC file key -> path found in a period folder (empty text when not there).
using RutasDetectadas = std::map<std::string, std::string>;

// The three parameters of a full run, read from the texts the user typed.
struct ParametrosInterfaz {
  Fecha fecha_corte;
  double tipo_cambio_oficial_corte = 0.0;
  int edad_minima_nacimiento_anios = 18;
};

// Reads the cut-off date (yyyymmdd), the exchange rate (a comma counts as the
// decimal point; finite and above zero) and the minimum age (0-120), each
// trimmed. Empty texts are named together first. With `fecha_de_ocho_digitos` (the
// window) a date of any other length is refused: a forgotten zero must not move the cut-off.
ParametrosInterfaz validar_parametros_interfaz(std::string_view fecha_corte_texto, std::string_view tipo_cambio_texto,
                                               std::string_view edad_minima_texto, bool fecha_de_ocho_digitos = false);

// Every ICC file of ARCHIVOS_ICC looked up in `carpeta` with buscar_archivo_icc.
RutasDetectadas detectar_archivos_icc(const std::string& carpeta);

// True when the two folders are the same (once absolute and normalised, or the same directory on disk).
bool misma_carpeta(const std::string& a, const std::string& b);

// The previous folder (when given) must differ from the current one and hold
// every comparable file (ICC_Credito, ICC_Obligacion) the current one holds.
void validar_seleccion_periodos(const std::string& carpeta_actual, const std::string& carpeta_anterior,
                                const RutasDetectadas& rutas_actuales, const RutasDetectadas& rutas_anteriores);

// The two folders as typed (trimmed; empty: not given) must be existing folders.
void revisar_carpetas_seleccionadas(const std::string& carpeta_actual, const std::string& carpeta_anterior);

// What the user selected once the folders were searched and the ISC_Saldos fields refreshed.
struct SeleccionArchivos {
  std::string carpeta_actual;    // trimmed; empty: not given
  std::string carpeta_anterior;  // trimmed; empty: not given
  std::string isc_actual;        // trimmed; empty: not given
  std::string isc_anterior;      // trimmed; empty: not given
  RutasDetectadas rutas_actuales;
  RutasDetectadas rutas_anteriores;
  bool hay_icc() const;          // at least one ICC file found in the current folder
};

// The checks of the selected files, in order: ICC or ISC_Saldos present, both
// ISC_Saldos files readable, the previous month only with a current one, the
// previous folder usable, then validar_seleccion_periodos when ICC is present.
void revisar_archivos_seleccionados(const SeleccionArchivos& seleccion);

// The job's arguments from a checked selection: the files found in the current
// folder, the output folder (the current folder, or the folder of the current
// ISC_Saldos when no ICC file was found) and copies of the settings.
ParametrosTrabajo crear_parametros_trabajo(const SeleccionArchivos& seleccion, const ParametrosInterfaz& parametros,
                                           const std::set<std::string>& validaciones_excluidas,
                                           const PorcentajesProvision& porcentajes_provision,
                                           const std::filesystem::path& ruta_configuracion);

}  // namespace zema
