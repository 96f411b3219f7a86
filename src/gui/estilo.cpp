#include "gui/estilo.h"

#include <QFontDatabase>
#include <QFontMetrics>

namespace zema::gui {

QString familia_fuente() {
  // Looked up once: the installed families do not change while the program runs.
  static const QString familia = [] {
    if (QFontDatabase::hasFamily(FAMILIA_PREFERIDA)) return QString(FAMILIA_PREFERIDA);
    if (QFontDatabase::hasFamily(FAMILIA_ALTERNATIVA)) return QString(FAMILIA_ALTERNATIVA);
    return QString(FAMILIA_PREFERIDA);
  }();
  return familia;
}

QFont fuente(int puntos, bool negrita, bool subrayada) {
  QFont f(familia_fuente(), puntos);
  f.setBold(negrita);
  f.setUnderline(subrayada);
  return f;
}

int ancho_caracteres(const QFont& f, int caracteres) {
  return QFontMetrics(f).horizontalAdvance(QLatin1Char('0')) * caracteres;
}

QString estilo_entrada(int relleno_vertical) {
  return QString(
             "QLineEdit, QAbstractSpinBox { background-color: %1; color: %2; border: 1px solid %3;"
             " padding: %5px 4px; selection-background-color: %4; selection-color: %1; }"
             " QLineEdit:focus, QAbstractSpinBox:focus { border: 1px solid %4; outline: none; }")
      .arg(qcolor_texto(color("blanco")), qcolor_texto(color("tinta")), qcolor_texto(color("linea")),
           qcolor_texto(color("azul")))
      .arg(relleno_vertical);
}

QString estilo_boton(std::string_view fondo, std::string_view texto, std::string_view presionado, bool con_borde) {
  // A two-pixel border always, in the background's colour (or linea) until the button
  // has the keyboard focus: the ring then shows without moving the text, and no
  // toolkit focus rectangle is drawn inside it.
  const std::string_view borde = con_borde ? color("linea") : fondo;
  const std::string_view foco = fondo == color("blanco") ? color("azul") : color("menta");
  return QString(
             "QPushButton { background-color: %1; color: %2; border: 2px solid %3; padding: 4px 8px; outline: none; }"
             " QPushButton:focus { border: 2px solid %5; }"
             " QPushButton:pressed { background-color: %4; }"
             " QPushButton:disabled { background-color: %1; color: %2; }")
      .arg(qcolor_texto(fondo), qcolor_texto(texto), qcolor_texto(borde), qcolor_texto(presionado),
           qcolor_texto(foco));
}

QString estilo_marco_blanco() {
  return QString(".QFrame { background-color: %1; border: 1px solid %2; }")
      .arg(qcolor_texto(color("blanco")), qcolor_texto(color("linea")));
}

}  // namespace zema::gui
