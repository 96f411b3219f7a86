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
#include "gui/aplicacion.h"
#include "plataforma/memoria.h"

namespace {

// The toolkit sees only the program's name: the options are this program's own.
int argc_ventana = 1;
char** argv_ventana = nullptr;

// Opens the window; it closes only once its job has ended.
int abrir_ventana(const zema::ValoresVentana& valores) {
  return zema::gui::ejecutar_gui(argc_ventana, argv_ventana, valores).estado;
}

}  // namespace

int main(int argc, char** argv) {
  zema::preparar_memoria();
  argv_ventana = argv;
  const std::vector<std::string> argumentos(argv + 1, argv + argc);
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
