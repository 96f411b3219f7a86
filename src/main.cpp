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
#include "app/mensaje_error.h"
#include "gui/aplicacion.h"
#include "plataforma/memoria.h"

namespace {

// The toolkit sees only the program's name: the options are this program's own.
int argc_ventana = 1;
char** argv_ventana = nullptr;

// Opens the window; a job given up on closing may still be computing on its
// thread, so the process then ends at once instead of running exit handlers under it.
int abrir_ventana(const zema::ValoresVentana& valores) {
  const zema::gui::SalidaVentana salida = zema::gui::ejecutar_gui(argc_ventana, argv_ventana, valores);
  if (salida.trabajo_abandonado) {
    std::fflush(nullptr);
    std::quick_exit(salida.estado);
  }
  return salida.estado;
}

}  // namespace

int main(int argc, char** argv) {
  zema::preparar_memoria();
  argv_ventana = argv;
  const std::vector<std::string> argumentos(argv + 1, argv + argc);
  try {
    if (zema::usa_opciones(argumentos)) return zema::ejecutar_opciones(argumentos, std::cout, std::cerr, abrir_ventana);
    if (!argumentos.empty()) {
      zema::ejecutar_linea_comandos(argumentos, std::cout);
      return 0;
    }
    return abrir_ventana({});
  } catch (...) {
    std::cerr << zema::mensaje_de_error(std::current_exception()) << "\n";
    return 1;
  }
}
