// Entry of Validador ZEMA: named options (--completa, --ventana, --help, --version),
// positional arguments for one command-line run, or the window when there are none.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/linea_comandos.h"
#include "app/linea_comandos_completa.h"
#ifndef ZEMA_SIN_VENTANA
#include "gui/aplicacion.h"
#endif
#include "plataforma/memoria.h"
#include "plataforma/proceso.h"

namespace {

// The toolkit sees only the program's name: the options are this program's own.
int argc_ventana = 1;
char** argv_ventana = nullptr;

// Opens the window; a job given up on closing may still be computing on its
// thread, so the process then ends at once instead of running exit handlers under it.
int abrir_ventana(const zema::ValoresVentana& valores) {
#ifdef ZEMA_SIN_VENTANA
  (void)valores;
  std::cerr << "Esta compilación no incluye la ventana; use la línea de comandos (validador_zema --help).\n";
  return 2;
#else
  zema::soltar_consola_propia();
  const zema::gui::SalidaVentana salida = zema::gui::ejecutar_gui(argc_ventana, argv_ventana, valores);
  if (salida.trabajo_abandonado) {
    std::fflush(nullptr);
    std::quick_exit(salida.estado);
  }
  return salida.estado;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  zema::preparar_memoria();
  argv_ventana = argv;
  const std::vector<std::string> argumentos = zema::argumentos_programa(argc, argv);
  if (zema::usa_opciones(argumentos)) return zema::ejecutar_opciones(argumentos, std::cout, std::cerr, abrir_ventana);
  if (!argumentos.empty()) {
    try {
      zema::ejecutar_linea_comandos(argumentos, std::cout);
      return 0;
    } catch (const std::exception& e) {
      std::cerr << e.what() << "\n";
      return 1;
    }
  }
  try {
    return abrir_ventana({});
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
}
