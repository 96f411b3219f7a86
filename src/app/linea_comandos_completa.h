#pragma once
// The command line with named options: the full thirteen-sheet run of the
// window (--completa) for automation, the usage text and the version.
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zema {

// Exit statuses of the command line.
inline constexpr int SALIDA_CORRECTA = 0;
inline constexpr int SALIDA_ERROR = 1;   // a check failed or the run stopped
inline constexpr int SALIDA_USO = 2;     // the options themselves are wrong

// True when the arguments (position 1 first) are named options rather than the
// positional run: the first one begins with "--".
bool usa_opciones(const std::vector<std::string>& argumentos);

// Usage text in Spanish, ending with a line break.
std::string texto_uso();

// Texts the window's fields start with, from the options given with --ventana
// (empty: the field keeps its default). Nothing is checked before the user validates.
struct ValoresVentana {
  std::string carpeta_actual;
  std::string carpeta_anterior;
  std::string isc_actual;
  std::string isc_anterior;
  std::string fecha_corte;
  std::string tipo_cambio;
  std::string edad_minima;
};

// Opens the window with the given texts and returns the exit status when it closes.
using AbrirVentana = std::function<int(const ValoresVentana&)>;

// Runs the named options: --help, --version, the window with --ventana (through
// `abrir_ventana`; without it the option is refused), or the full run with
// --completa and the selection and parameter checks of the window, in its order.
// Prints "Resultado guardado en {ruta}" on `salida` on success and every message
// on `error`. Returns the exit status; nothing is written when a check fails.
int ejecutar_opciones(const std::vector<std::string>& argumentos, std::ostream& salida, std::ostream& error,
                      const AbrirVentana& abrir_ventana = nullptr);

}  // namespace zema
