// Entry of Validador ZEMA: named options (--completa, --help, --version), positional
// arguments for one command-line run, or the window when there are none.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/linea_comandos.h"
#include "app/linea_comandos_completa.h"

int main(int argc, char** argv) {
  const std::vector<std::string> argumentos(argv + 1, argv + argc);
  if (zema::usa_opciones(argumentos)) return zema::ejecutar_opciones(argumentos, std::cout, std::cerr);
  if (!argumentos.empty()) {
    try {
      zema::ejecutar_linea_comandos(argumentos, std::cout);
      return 0;
    } catch (const std::exception& e) {
      std::cerr << e.what() << "\n";
      return 1;
    }
  }
  std::cerr << "La ventana de Validador ZEMA aún no está disponible en esta versión; "
               "use la línea de comandos con la ruta de ICC_Credito como primer argumento "
               "o validador_zema --help.\n";
  return 2;
}
