/*
 * Builds the system's rule lists once, on the first call: structure, record and additional-file
 * rules make the ICC list, ledger rules make the ISC list, and todas joins them with ICC first.
 */
#include "ejecucion/reglas_sistema.h"

#include "accounting/validacion_isc.h"
#include "additional/icc_reglas_adicionales.h"
#include "intake/reglas_estructura.h"
#include "rules/reglas_registro.h"

namespace zema {

const ReglasSistema& reglas_del_sistema() {
  // A function-local static, so C++ makes its one-time initialization thread-safe.
  static const ReglasSistema reglas = [] {
    ReglasSistema r;
    declarar_reglas_estructura(r.icc);
    r.icc.insert(r.icc.end(), reglas_declaradas().begin(), reglas_declaradas().end());
    r.icc.insert(r.icc.end(), reglas_adicionales_declaradas().begin(), reglas_adicionales_declaradas().end());
    r.isc = reglas_isc_declaradas();
    r.todas = r.icc;
    r.todas.insert(r.todas.end(), r.isc.begin(), r.isc.end());
    return r;
  }();
  return reglas;
}

}  // namespace zema
