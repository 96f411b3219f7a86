/*
 * ControlEjecucion keeps an atomic state (running, cancelled or saving) that cancelling and the
 * checks read without a lock. Under its mutex it keeps the phase, the last percentage and the step
 * order, which together decide which progress lines reach the callback. Each thread finds its
 * control through two thread_local variables that ControlEnCurso sets and restores in nested
 * order. The free functions act on that control: they report when the thread informs, only check
 * for a stop request when it does not, and do nothing when the thread has no control.
 */
#include "nucleo/control.h"

#include <algorithm>

#include <fmt/format.h>

namespace zema {

namespace {

thread_local ControlEjecucion* t_control = nullptr;
thread_local bool t_informa = false;

}  // namespace

ControlEjecucion::ControlEjecucion(Aviso aviso, std::chrono::milliseconds intervalo)
    : aviso_(std::move(aviso)), intervalo_(intervalo) {}

// The exchange succeeds only from running. A second call still returns true because the state is
// already cancelled, so false comes only once saving has begun.
bool ControlEjecucion::cancelar() noexcept {
  int esperado = EN_CURSO;
  if (estado_.compare_exchange_strong(esperado, CANCELADA)) return true;
  return esperado == CANCELADA;
}

void ControlEjecucion::empezar_guardado() {
  int esperado = EN_CURSO;
  // From running, the state moves to saving. A stop request made before this throws, and a second
  // call made while already saving goes on without throwing.
  if (!estado_.compare_exchange_strong(esperado, GUARDANDO) && esperado == CANCELADA) throw EjecucionCancelada();
  const std::lock_guard bloqueo(mutex_);
  fase_ = "Guardando el libro...";
  porcentaje_ = -1;
  _enviar(fase_);
}

void ControlEjecucion::fase(std::string_view nombre) {
  comprobar();
  const std::lock_guard bloqueo(mutex_);
  fase_ = nombre;
  porcentaje_ = -1;
  // The step order is reset, so the ordered steps of the new phase count again from zero.
  orden_ = 0;
  _enviar(fase_);
}

void ControlEjecucion::avance(uint64_t hecho, uint64_t total) {
  comprobar();
  const std::lock_guard bloqueo(mutex_);
  _porcentaje(hecho, total);
}

void ControlEjecucion::avance_ordenado(uint64_t orden, std::string_view nombre, uint64_t hecho, uint64_t total) {
  comprobar();
  const std::lock_guard bloqueo(mutex_);
  // Late reports of earlier steps from other threads are dropped, while a report with the same
  // order still passes.
  if (orden < orden_) return;
  orden_ = orden;
  // A new name switches the phase and sends only the name; its percentage waits for the next
  // report.
  if (nombre != fase_) {
    fase_ = nombre;
    porcentaje_ = -1;
    _enviar(fase_);
    return;
  }
  _porcentaje(hecho, total);
}

void ControlEjecucion::_porcentaje(uint64_t hecho, uint64_t total) {
  if (fase_.empty() || total == 0) return;
  // The share is rounded down, so 3 of 8 gives 37; a `hecho` at or past `total` gives 100.
  const int p = static_cast<int>(std::min<uint64_t>(100, hecho >= total ? 100 : hecho * 100 / total));
  // Halves of a phase on two threads report each their own share: the furthest one is shown.
  if (p <= porcentaje_) return;
  // The first percentage of a phase goes out at once; the next ones wait for the interval.
  const auto ahora = std::chrono::steady_clock::now();
  // When porcentaje_ is -1 (nothing sent in this phase yet), the line goes out immediately.
  if (porcentaje_ >= 0 && ahora - ultimo_envio_ < intervalo_) return;
  porcentaje_ = p;
  _enviar(fmt::format("{}: {} %", fase_, p));
}

void ControlEjecucion::_enviar(const std::string& linea) {
  ultimo_envio_ = std::chrono::steady_clock::now();
  if (aviso_) aviso_(linea);
}

ControlEjecucion* control_en_curso() noexcept { return t_control; }

bool control_informa() noexcept { return t_informa; }

ControlEnCurso::ControlEnCurso(ControlEjecucion* control, bool informa) noexcept
    : anterior_(t_control), informaba_(t_informa) {
  // With a null control the thread keeps its control and flag, and the destructor restores those
  // same values.
  if (!control) return;
  t_control = control;
  t_informa = informa;
}

ControlEnCurso::~ControlEnCurso() {
  t_control = anterior_;
  t_informa = informaba_;
}

void fase_en_curso(std::string_view nombre) {
  if (!t_control) return;
  if (t_informa) t_control->fase(nombre);
  else t_control->comprobar();
}

void comprobar_cancelacion() {
  if (t_control) t_control->comprobar();
}

void empezar_guardado_en_curso() {
  if (t_control) t_control->empezar_guardado();
}

// Threads that do not inform still honour a stop request through comprobar.
void avance_ordenado_en_curso(uint64_t orden, std::string_view nombre, uint64_t hecho, uint64_t total) {
  if (!t_control) return;
  if (t_informa) t_control->avance_ordenado(orden, nombre, hecho, total);
  else t_control->comprobar();
}

void informar_avance(uint64_t hecho, uint64_t total) {
  if (!t_control) return;
  if (t_informa) t_control->avance(hecho, total);
  else t_control->comprobar();
}

}  // namespace zema
