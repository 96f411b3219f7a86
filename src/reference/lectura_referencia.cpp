#include "reference/lectura_referencia.h"

#include <fmt/format.h>

#include "nucleo/error.h"
#include "reference/recursos.h"

namespace zema {

namespace fs = std::filesystem;

fs::path ubicar_referencia_contable(std::string_view nombre) {
  const fs::path relativa = fs::path("ValidadorZEMA") / fs::path(nombre);
  std::vector<fs::path> candidatos;
  if (es_ejecutable_instalado()) candidatos.push_back(directorio_ejecutable() / relativa);
  candidatos.push_back(directorio_recursos() / relativa);
  for (const fs::path& ruta : candidatos) {
    std::error_code ec;
    if (fs::is_regular_file(ruta, ec)) return ruta;
  }
  throw ErrorZema(fmt::format("No se encontró ValidadorZEMA/{}.", nombre));
}

}  // namespace zema
