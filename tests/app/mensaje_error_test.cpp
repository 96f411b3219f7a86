/*
 * Checks that mensaje_de_error turns every kind of failure reaching an entry point into Spanish
 * text. The project's own error passes its text through unchanged. bad_alloc, length_error and
 * ENOMEM all share one memory message. A thread shortage and a filesystem error (with its path)
 * each get their own wording. Any other standard exception shows its what() in parentheses, and a
 * thrown non-exception gets a generic sentence.
 */
#include "app/mensaje_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "nucleo/error.h"

namespace zema {
namespace {

TEST(MensajeError, EveryFailureReachingAnEntryIsSpanish) {
  const struct {
    const char* nombre;
    std::exception_ptr error;
    std::string esperado;
  } casos[] = {
      {"error propio", std::make_exception_ptr(ErrorZema("El archivo ICC_Credito no existe.")),
       "El archivo ICC_Credito no existe."},
      {"sin memoria", std::make_exception_ptr(std::bad_alloc()), MENSAJE_MEMORIA_INSUFICIENTE},
      {"contenedor sin cabida", std::make_exception_ptr(std::length_error("vector::_M_realloc_insert")),
       MENSAJE_MEMORIA_INSUFICIENTE},
      {"ENOMEM del sistema", std::make_exception_ptr(std::system_error(ENOMEM, std::generic_category())),
       MENSAJE_MEMORIA_INSUFICIENTE},
      {"sin hilos", std::make_exception_ptr(std::system_error(EAGAIN, std::generic_category(), "thread")),
       "Error del sistema durante la validación: el sistema no tiene recursos para otro hilo de trabajo."},
      {"sistema de archivos",
       std::make_exception_ptr(std::filesystem::filesystem_error(
           "status", "/datos/ICC_Credito.txt", std::error_code(EACCES, std::generic_category()))),
       "Error del sistema de archivos (/datos/ICC_Credito.txt): permiso denegado."},
      {"otra excepción", std::make_exception_ptr(std::out_of_range("ListaHallazgos::at")),
       "Error inesperado durante la validación (ListaHallazgos::at)."},
      {"no es una excepción estándar", std::make_exception_ptr(42), "Error inesperado durante la validación."},
  };
  // The case name is streamed into the failure output, so a mismatch shows which case broke.
  for (const auto& caso : casos) EXPECT_EQ(mensaje_de_error(caso.error), caso.esperado) << caso.nombre;
  // rfind with position 0 only tests for a prefix, so the test fixes the start of the memory
  // message and leaves the rest of its wording free.
  EXPECT_EQ(std::string(MENSAJE_MEMORIA_INSUFICIENTE).rfind("Memoria insuficiente para completar la validación; ", 0), 0u);
}

}  // namespace
}  // namespace zema
