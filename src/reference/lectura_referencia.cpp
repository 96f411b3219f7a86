/*
 * Finds a reference file by trying each candidate path from rutas_personales in order and
 * returning the first that is a regular file.
 */
#include "reference/lectura_referencia.h"

#include <fmt/format.h>

#include "nucleo/error.h"
#include "reference/recursos.h"

namespace zema {

namespace fs = std::filesystem;

fs::path ubicar_referencia(std::string_view nombre) {
  for (const fs::path& ruta : rutas_personales(fs::path("ValidadorZEMA") / fs::path(nombre))) {
    std::error_code ec;
    // A failed check counts as absent, so the search moves on to the next folder.
    if (fs::is_regular_file(ruta, ec)) return ruta;
  }
  throw ErrorZema(fmt::format("No se encontró ValidadorZEMA/{}.", nombre));
}

}  // namespace zema
