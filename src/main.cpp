// Entry of Validador ZEMA: named options (--completa, --ventana, --help, --version),
// positional arguments for one command-line run, or the window when there are none.
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <exception>
#include <optional>
#include <iostream>
#include <string>
#include <vector>

#include "app/consola.h"
#include "app/linea_comandos.h"
#include "app/linea_comandos_completa.h"
#include "app/mensaje_error.h"
#ifndef ZEMA_SIN_VENTANA
#include "gui/aplicacion.h"
#endif
#include "plataforma/memoria.h"
#include "plataforma/proceso.h"

namespace {

// The toolkit sees only the program's name: the options are this program's own.
int argc_ventana = 1;
char** argv_ventana = nullptr;

// Opens the window; it closes only once its job has ended.
int abrir_ventana(const zema::ValoresVentana& valores) {
#ifdef ZEMA_SIN_VENTANA
  (void)valores;
  std::cerr << "Esta compilación no incluye la ventana; use la línea de comandos (validador_zema --help).\n";
  return 2;
#else
  zema::soltar_consola_propia();
  return zema::gui::ejecutar_gui(argc_ventana, argv_ventana, valores).estado;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  zema::preparar_memoria();
  argv_ventana = argv;
  const std::vector<std::string> argumentos = zema::argumentos_programa(argc, argv);
  // A run on the command line stops on Ctrl-C and shows its progress on a terminal.
  std::optional<zema::ControlConsola> consola;
  try {
    if (zema::usa_opciones(argumentos)) {
      if (std::find(argumentos.begin(), argumentos.end(), "--completa") != argumentos.end()) consola.emplace(std::cout, std::cerr);
      if (!consola) return zema::ejecutar_opciones(argumentos, std::cout, std::cerr, abrir_ventana);
      return zema::ejecutar_opciones(argumentos, consola->salida(), consola->error(), abrir_ventana);
    }
    if (!argumentos.empty()) {
      consola.emplace(std::cout, std::cerr);
      zema::ejecutar_linea_comandos(argumentos, consola->salida());
      return 0;
    }
    return abrir_ventana({});
  } catch (...) {
    // Whatever stops a run reaches the user as one Spanish message.
    (consola ? consola->error() : std::cerr) << zema::mensaje_de_error(std::current_exception()) << "\n";
    return 1;
  }
}
