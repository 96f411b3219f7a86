/*
 * Gathers once, into a single list kept for the whole run, every rule the seven additional-file
 * validators declare, in the order of the calls below.
 */
#include "additional/icc_reglas_adicionales.h"

#include <fmt/format.h>

#include "nucleo/error.h"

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

}  // namespace zema
