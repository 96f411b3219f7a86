/*
 * Implements the sweeping progress bar and the age spin box. The bar's timer moves posicion_
 * between 0 and 100 and repaints. The spin box rereads its number from its line edit on each use
 * and accepts any text, so only the arrows keep to its limits.
 */
#include "gui/controles.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

#include <QLineEdit>
#include <QPainter>
#include <QTimer>

#include "gui/estilo.h"
#include "nucleo/texto.h"

namespace zema::gui {

namespace {
constexpr int INTERVALO_PASO_MS = 12;
}

BarraIndeterminada::BarraIndeterminada(QWidget* padre) : QWidget(padre), temporizador_(new QTimer(this)) {
  temporizador_->setInterval(INTERVALO_PASO_MS);
  QObject::connect(temporizador_, &QTimer::timeout, this, [this] { avanzar(); });
}

void BarraIndeterminada::iniciar() {
  posicion_ = 0;
  sentido_ = 1;
  temporizador_->start();
  show();
}

void BarraIndeterminada::detener() {
  temporizador_->stop();
  hide();
}

bool BarraIndeterminada::en_movimiento() const { return temporizador_->isActive(); }

// The step that reaches 0 or 100 flips the direction, so from iniciar the block reaches the right
// end after 100 ticks, about 1.2 s.
void BarraIndeterminada::avanzar() {
  posicion_ += sentido_;
  if (posicion_ >= 100 || posicion_ <= 0) sentido_ = -sentido_;
  update();
}

void BarraIndeterminada::paintEvent(QPaintEvent*) {
  QPainter pintor(this);
  pintor.fillRect(rect(), QColor(qcolor_texto(color("celeste"))));
  // The block is a fifth of the width, at least 1 px: width 200 gives largo 40, and posicion_ 50
  // puts it at x 80.
  const int largo = std::max(1, width() / 5);
  const int x = (width() - largo) * posicion_ / 100;
  pintor.fillRect(QRect(x, 0, largo, height()), QColor(qcolor_texto(color("azul"))));
}

CampoEdad::CampoEdad(int minimo, int maximo, QWidget* padre) : QAbstractSpinBox(padre), minimo_(minimo), maximo_(maximo) {
  setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
  setKeyboardTracking(true);
}

QString CampoEdad::texto() const { return lineEdit()->text(); }

void CampoEdad::establecer_texto(const QString& texto) { lineEdit()->setText(texto); }

std::optional<int> CampoEdad::valor() const {
  const std::string texto = lineEdit()->text().toStdString();
  const std::string_view limpio = recortar(texto);
  int v = 0;
  const auto r = std::from_chars(limpio.data(), limpio.data() + limpio.size(), v);
  // Text with anything after the digits, such as "18a", or a number outside int's range gives no
  // value.
  if (r.ec != std::errc() || r.ptr != limpio.data() + limpio.size()) return std::nullopt;
  return v;
}

void CampoEdad::stepBy(int pasos) {
  // An unreadable text steps from the lower limit.
  const int actual = valor().value_or(minimo_);
  // With limits 18 and 99, text "98" stepped up twice gives 99; an empty text stepped up once
  // gives 19.
  const int nuevo = std::clamp(actual + pasos, minimo_, maximo_);
  lineEdit()->setText(QString::number(nuevo));
  lineEdit()->selectAll();
}

QValidator::State CampoEdad::validate(QString&, int&) const { return QValidator::Acceptable; }

void CampoEdad::fixup(QString&) const {}

QAbstractSpinBox::StepEnabled CampoEdad::stepEnabled() const {
  const std::optional<int> v = valor();
  // An unreadable text enables both arrows, since stepBy then starts from the lower limit.
  if (!v) return StepUpEnabled | StepDownEnabled;
  StepEnabled r = StepNone;
  if (*v < maximo_) r |= StepUpEnabled;
  if (*v > minimo_) r |= StepDownEnabled;
  return r;
}

}  // namespace zema::gui
