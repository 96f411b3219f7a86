/*
 * Ties the console control to Ctrl-C and keeps progress output readable. A process-wide atomic
 * pointer gives the interrupt handler the live control to cancel, and the Limpio buffers erase the
 * in-place progress line on standard error before any other text is written.
 */
#include "app/consola.h"

#include <atomic>

namespace zema {

namespace {

// The control Ctrl-C reaches; read in the signal handler, so a lock-free atomic.
std::atomic<ControlEjecucion*> g_control_consola{nullptr};

// Runs inside the signal handler, so it does nothing beyond an atomic load and a cancel request; a
// null pointer means no console control is alive.
void _cancelar_por_interrupcion() noexcept {
  if (ControlEjecucion* c = g_control_consola.load()) c->cancelar();
}

constexpr const char* BORRAR_LINEA = "\r\x1b[K";

}  // namespace

void ControlConsola::Limpio::_limpiar() {
  if (!linea_) return;
  pantalla_ << BORRAR_LINEA << std::flush;
  linea_ = false;
}

ControlConsola::Limpio::int_type ControlConsola::Limpio::overflow(int_type c) {
  // EOF is a flush request, not a character, so it reports success without clearing the line.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  _limpiar();
  destino_.put(traits_type::to_char_type(c));
  return c;
}

std::streamsize ControlConsola::Limpio::xsputn(const char* s, std::streamsize n) {
  _limpiar();
  destino_.write(s, n);
  return n;
}

int ControlConsola::Limpio::sync() {
  destino_.flush();
  return 0;
}

ControlConsola::ControlConsola(std::ostream& salida, std::ostream& error, bool mostrar_avance)
    : error_(error),
      limpio_salida_(salida, error, linea_en_pantalla_),
      control_(mostrar_avance ? ControlEjecucion::Aviso([this](const std::string& linea) {
        error_ << BORRAR_LINEA << linea << std::flush;
        linea_en_pantalla_ = true;
      })
                              : ControlEjecucion::Aviso()),
      en_curso_(&control_),
      interrupcion_((g_control_consola.store(&control_), _cancelar_por_interrupcion)) {}

ControlConsola::~ControlConsola() {
  // Withdrawn first so the handler can never reach a control that is being destroyed.
  g_control_consola.store(nullptr);
  salida_error_.flush();
  salida_normal_.flush();
  if (linea_en_pantalla_) error_ << BORRAR_LINEA << std::flush;
}

}  // namespace zema
