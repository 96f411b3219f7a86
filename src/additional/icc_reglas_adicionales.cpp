#include "additional/icc_reglas_adicionales.h"

#include <fmt/format.h>

#include "intake/error.h"

namespace zema {

const ReglasDeclaradas& reglas_adicionales_declaradas() {
  static const ReglasDeclaradas reglas = [] {
    ReglasDeclaradas r;
    declarar_reglas_lineas_credito(r);
    declarar_reglas_analistas(r);
    declarar_reglas_obligaciones(r);
    declarar_reglas_recuperaciones(r);
    declarar_reglas_colocaciones(r);
    declarar_reglas_adjudicaciones(r);
    declarar_reglas_transacciones_obligaciones(r);
    return r;
  }();
  return reglas;
}

void verificar_reglas_adicionales(const MapaReglasICC& catalogo) {
  for (const Regla* regla : reglas_adicionales_declaradas())
    if (regla->codigo.starts_with("01.") && !catalogo.contiene(regla->codigo))
      throw ErrorZema(fmt::format("La regla {} no existe en el Manual ICC V1.9.", regla->codigo));
}

}  // namespace zema
