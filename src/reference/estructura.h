#pragma once
// Declared field layouts of the report files, read from ValidadorZEMA/estructura.json.
#include <filesystem>
#include <optional>
#include <string>

#include "intake/especificacion.h"

namespace zema {

// Path of the structure definitions inside the resource directory (it may not exist).
std::filesystem::path ruta_estructura();

// File key -> ordered field definitions of the submission types whose trimmed
// text `codigo` equals `codigo_tipo_envio` (every type, merged, when absent); a file met
// again replaces the earlier list. Empty when the document does not exist; throws
// ErrorZema when it is not valid JSON, is wrongly shaped or holds a length,
// precision or nullability that is not a whole number.
MapaEspecificaciones cargar_especificaciones_archivos(const std::optional<std::string>& codigo_tipo_envio = std::nullopt);

// The definitions of the portfolio submission ("01").
MapaEspecificaciones cargar_especificaciones_archivos_icc();

}  // namespace zema
