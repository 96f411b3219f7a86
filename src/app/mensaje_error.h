#pragma once
// The Spanish message of whatever stops a run at an entry (command line,
// --completa, the window's job): the program's own errors as they stand, lack
// of memory and any other failure in words a user can read.
#include <exception>
#include <string>

namespace zema {

// Message shown when memory runs out during a run.
inline constexpr const char* MENSAJE_MEMORIA_INSUFICIENTE =
    "Memoria insuficiente para completar la validación; cierre otros programas o valide los archivos por separado.";

// Message of the exception `error` (an ErrorZema's own text; any other in Spanish).
std::string mensaje_de_error(std::exception_ptr error);

}  // namespace zema
