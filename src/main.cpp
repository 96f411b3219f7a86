// Entry of Validador ZEMA: with arguments one command-line run, without them the window.
#include <cstdio>

int main(int argc, char** argv) {
  (void)argv;
  if (argc > 1) {
    std::fputs("La validación por línea de comandos aún no está disponible.\n", stderr);
    return 2;
  }
  std::fputs("La ventana de Validador ZEMA aún no está disponible.\n", stderr);
  return 2;
}
