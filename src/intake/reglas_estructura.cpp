#include "intake/reglas_estructura.h"

namespace zema {

void declarar_reglas_estructura(ReglasDeclaradas& reglas) {
  for (const Regla* r : {&ESTRUCTURA_ARCHIVO, &ESTRUCTURA_COLUMNAS, &ESTRUCTURA_FALTANTES, &ESTRUCTURA_EXTRAS,
                         &ESTRUCTURA_CANTIDAD_CAMPOS, &ESTRUCTURA_CAMPO_REQUERIDO, &ESTRUCTURA_TIPO_DATO,
                         &ESTRUCTURA_VARCHAR_COMILLAS, &CODIFICACION_ARCHIVO, &ESTRUCTURA_CONFIG})
    reglas.push_back(r);
}

}  // namespace zema
