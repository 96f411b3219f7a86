// Writes a synthetic period folder for benchmarks, and optionally its previous period.
//   generar_periodo <carpeta> <creditos> [semilla] [carpeta_anterior] [tasa_fallas]
#include <charconv>
#include <cstdio>
#include <exception>
#include <string_view>

#include "generador_periodo.h"

namespace {

constexpr const char* USO =
    "Uso: generar_periodo <carpeta> <creditos> [semilla] [carpeta_anterior] [tasa_fallas]\n"
    "Escribe los diez archivos ICC y ISC_Saldos de un mes con <creditos> créditos (y los del mes\n"
    "anterior en carpeta_anterior, cuando se indica). tasa_fallas, de 0 a 1, es la parte de los\n"
    "créditos que lleva una falla sembrada (0.05 si no se indica; 0 escribe un mes sin hallazgos).\n";

bool _leer_numero(std::string_view texto, uint64_t& valor) {
  const auto r = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
  return r.ec == std::errc() && r.ptr == texto.data() + texto.size();
}

bool _leer_tasa(std::string_view texto, double& valor) {
  const auto r = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
  return r.ec == std::errc() && r.ptr == texto.data() + texto.size() && valor >= 0.0 && valor <= 1.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::fputs(USO, stdout);
    return 0;
  }
  zema::OpcionesPeriodo opciones;
  uint64_t creditos = 0;
  if (argc < 3 || argc > 6 || !_leer_numero(argv[2], creditos) || creditos == 0 ||
      (argc >= 4 && !_leer_numero(argv[3], opciones.semilla)) ||
      (argc == 6 && !_leer_tasa(argv[5], opciones.tasa_fallas))) {
    std::fputs(USO, stderr);
    return 2;
  }
  opciones.carpeta = argv[1];
  opciones.creditos = static_cast<size_t>(creditos);
  if (argc >= 5) opciones.carpeta_anterior = argv[4];
  try {
    for (const auto& ruta : zema::generar_periodo(opciones)) std::printf("%s\n", ruta.string().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
