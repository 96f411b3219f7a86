#pragma once
// The command-line entry: one validation run from up to ten positional
// arguments, the workbook written beside the credit file.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace zema {

// Optional path at position `indice` (1-based): absent when not given, or when
// it is blank or a single "-" once trimmed.
std::optional<std::string> argumento_opcional(const std::vector<std::string>& argumentos, size_t indice);

// Runs the command line on `argumentos` (position 1 first). Prints
// "Resultado guardado en {ruta}" on `salida`. Throws ErrorZema on any stop.
void ejecutar_linea_comandos(const std::vector<std::string>& argumentos, std::ostream& salida);

}  // namespace zema
