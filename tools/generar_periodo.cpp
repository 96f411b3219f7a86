// Writes a synthetic period folder for benchmarks, and optionally its previous period.
//   generar_periodo <carpeta> <creditos> [semilla] [carpeta_anterior]
#include <charconv>
#include <cstdio>
#include <exception>
#include <string_view>

#include "generador_periodo.h"

namespace {

bool _leer_numero(std::string_view texto, uint64_t& valor) {
  const auto r = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
  return r.ec == std::errc() && r.ptr == texto.data() + texto.size();
}

}  // namespace

int main(int argc, char** argv) {
  zema::OpcionesPeriodo opciones;
  uint64_t creditos = 0;
  if (argc < 3 || argc > 5 || !_leer_numero(argv[2], creditos) ||
      (argc >= 4 && !_leer_numero(argv[3], opciones.semilla))) {
    std::fprintf(stderr, "Uso: generar_periodo <carpeta> <creditos> [semilla] [carpeta_anterior]\n");
    return 2;
  }
  opciones.carpeta = argv[1];
  opciones.creditos = static_cast<size_t>(creditos);
  if (argc == 5) opciones.carpeta_anterior = argv[4];
  try {
    for (const auto& ruta : zema::generar_periodo(opciones)) std::printf("%s\n", ruta.string().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
