/*
 * Turns a captured exception into one Spanish message for the user. mensaje_de_error rethrows the
 * pointer and picks the message by exception type, most specific first. Filesystem and system
 * errors get a reason from _motivo_sistema, which maps the portable error condition to a phrase
 * and otherwise shows the raw code.
 */
#include "app/mensaje_error.h"

#include <cerrno>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>

#include <fmt/format.h>

#include "nucleo/error.h"

namespace zema {

namespace {

// Codes whose condition is not in the generic category get only their number. Example: an ENOENT
// from opening a file maps to the "no existe" phrase.
std::string _motivo_sistema(const std::error_code& codigo) {
  // The system's own codes (Windows' among them) are read through their portable condition.
  const std::error_condition condicion = codigo.default_error_condition();
  if (condicion.category() != std::generic_category())
    return fmt::format("error del sistema (código {})", codigo.value());
  switch (condicion.value()) {
    case ENOENT: return "el archivo o la carpeta no existe";
    case ENOTDIR: return "una parte de la ruta no es una carpeta";
    case EACCES:
    case EPERM: return "permiso denegado";
    case EROFS: return "el medio es de solo lectura";
#ifdef EDQUOT
    // EDQUOT is not defined on every platform; where it is, a quota fault shares the disk-full
    // message.
    case EDQUOT:
#endif
    case ENOSPC: return "no queda espacio en el disco";
    case EISDIR: return "la ruta es una carpeta";
    case ENAMETOOLONG: return "la ruta es demasiado larga";
    case EMFILE:
    case ENFILE: return "hay demasiados archivos abiertos";
    case EAGAIN: return "el sistema no tiene recursos para otro hilo de trabajo";
    case EIO: return "error de lectura o escritura en el disco";
    case ENOMEM: return "memoria insuficiente";
    // The number shown is the original code's value, not the condition's.
    default: return fmt::format("error del sistema (código {})", codigo.value());
  }
}

}  // namespace

// Expects a non-null pointer, as std::current_exception gives inside a handler.
std::string mensaje_de_error(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const ErrorZema& e) {
    return e.what();
  } catch (const std::bad_alloc&) {
    return MENSAJE_MEMORIA_INSUFICIENTE;
  } catch (const std::length_error&) {
    // A container asked for more than it can ever hold: memory, as far as the user can tell.
    return MENSAJE_MEMORIA_INSUFICIENTE;
  } catch (const std::filesystem::filesystem_error& e) {
    if (e.code() == std::errc::not_enough_memory) return MENSAJE_MEMORIA_INSUFICIENTE;
    // The path is shown in parentheses only when the exception carries one.
    const std::string ruta = e.path1().empty() ? std::string() : " (" + e.path1().string() + ")";
    return fmt::format("Error del sistema de archivos{}: {}.", ruta, _motivo_sistema(e.code()));
  } catch (const std::system_error& e) {
    if (e.code() == std::errc::not_enough_memory) return MENSAJE_MEMORIA_INSUFICIENTE;
    return fmt::format("Error del sistema durante la validación: {}.", _motivo_sistema(e.code()));
  } catch (const std::exception& e) {
    // Any other standard exception keeps its own what() text inside the generic message;
    // non-standard throws get no detail.
    return fmt::format("Error inesperado durante la validación ({}).", e.what());
  } catch (...) {
    return "Error inesperado durante la validación.";
  }
}

}  // namespace zema
