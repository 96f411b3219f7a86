#pragma once
// Every rule the system declares, family by family: the structure and field
// checks of every file, the record rules, the additional files and the ledger.
// The disabled-code filter, coverage and the documentation tables read them.
#include "nucleo/regla.h"

namespace zema {

const ReglasSistema& reglas_del_sistema();

}  // namespace zema
