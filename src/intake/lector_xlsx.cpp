#include "intake/lector_xlsx.h"

#include "intake/error.h"

namespace zema {

// Placeholder until the streaming reader lands.
Tabla leer_hoja_xlsx(const std::string& ruta) {
  throw ErrorZema("No se pudo leer el archivo xlsx " + ruta + ".");
}

}  // namespace zema
