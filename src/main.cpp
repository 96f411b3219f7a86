// Entry of Validador ZEMA: with arguments one command-line run, without them the window.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "app/linea_comandos.h"

int main(int argc, char** argv) {
  if (argc > 1) {
    try {
      zema::ejecutar_linea_comandos(std::vector<std::string>(argv + 1, argv + argc), std::cout);
      return 0;
    } catch (const std::exception& e) {
      std::cerr << e.what() << "\n";
      return 1;
    }
  }
  std::cerr << "La ventana de Validador ZEMA aún no está disponible en esta versión; "
               "use la línea de comandos con la ruta de ICC_Credito como primer argumento.\n";
  return 2;
}
