// Writes a synthetic period folder for benchmarks, and optionally its previous period.
//   generar_periodo [--fallas-sistematicas] <carpeta> <creditos> [semilla] [carpeta_anterior] [tasa_fallas]
#include <charconv>
#include <cstdio>
#include <exception>
#include <string_view>
#include <vector>

#include "generador_periodo.h"

namespace {

constexpr const char* USO =
    "Uso: generar_periodo [--fallas-sistematicas] <carpeta> <creditos> [semilla] [carpeta_anterior]\n"
    "                     [tasa_fallas]\n"
    "Escribe los diez archivos ICC y ISC_Saldos de un mes con <creditos> créditos (y los del mes\n"
    "anterior en carpeta_anterior, cuando se indica). tasa_fallas, de 0 a 1, es la parte de los\n"
    "créditos que lleva una falla sembrada (0.05 si no se indica; 0 escribe un mes sin hallazgos).\n"
    "Con --fallas-sistematicas todos los campos van entre comillas dobles y el mes lleva fallas en\n"
    "casi todos los registros: fechas dd/mm/aaaa y cuenta de otra agrupación en cada crédito, un\n"
    "campo requerido vacío en cada persona y la moneda distinta en las relaciones crédito-persona.\n";

// Accepts only an unsigned decimal integer that fills the whole argument: a sign, trailing text
// such as "10x", or a value too large for uint64_t makes it fail.
bool _leer_numero(std::string_view texto, uint64_t& valor) {
  const auto r = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
  return r.ec == std::errc() && r.ptr == texto.data() + texto.size();
}

// The same whole-argument rule for a double, which must also lie in 0 to 1 inclusive: "0.5"
// passes, while "1.5" and "nan" fail.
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
  std::vector<std::string_view> args;
  // The flag may appear anywhere and is dropped from the positional list, so the other arguments
  // keep their order.
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--fallas-sistematicas") opciones.fallas_sistematicas = true;
    else args.emplace_back(argv[i]);
  }
  uint64_t creditos = 0;
  // Two to five positionals are required, with a nonzero credit count. Because the rate is fifth,
  // setting it also requires a seed and a previous folder.
  if (args.size() < 2 || args.size() > 5 || !_leer_numero(args[1], creditos) || creditos == 0 ||
      (args.size() >= 3 && !_leer_numero(args[2], opciones.semilla)) ||
      (args.size() == 5 && !_leer_tasa(args[4], opciones.tasa_fallas))) {
    std::fputs(USO, stderr);
    // Usage errors exit with 2, so callers can tell them from generation failures, which exit with
    // 1.
    return 2;
  }
  opciones.carpeta = args[0];
  opciones.creditos = static_cast<size_t>(creditos);
  if (args.size() >= 4) opciones.carpeta_anterior = args[3];
  try {
    // Each path goes on its own line, in the order generar_periodo returns them.
    for (const auto& ruta : zema::generar_periodo(opciones)) std::printf("%s\n", ruta.string().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
