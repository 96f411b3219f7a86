#include "gui/dialogos.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace zema::gui {

QString DialogosEscritorio::elegir_carpeta(QWidget* padre, const QString& titulo) {
  return QFileDialog::getExistingDirectory(padre, titulo);
}

QString DialogosEscritorio::elegir_archivo(QWidget* padre, const QString& titulo, const QStringList& filtros) {
  return QFileDialog::getOpenFileName(padre, titulo, QString(), filtros.join(";;"));
}

void DialogosEscritorio::mostrar_error(QWidget* padre, const QString& titulo, const QString& texto) {
  QMessageBox::critical(padre, titulo, texto);
}

void DialogosEscritorio::mostrar_informacion(QWidget* padre, const QString& titulo, const QString& texto) {
  QMessageBox::information(padre, titulo, texto);
}

bool DialogosEscritorio::preguntar(QWidget* padre, const QString& titulo, const QString& texto) {
  QMessageBox caja(QMessageBox::Question, titulo, texto, QMessageBox::NoButton, padre);
  QPushButton* si = caja.addButton("Sí", QMessageBox::YesRole);
  QPushButton* no = caja.addButton("No", QMessageBox::NoRole);
  caja.setDefaultButton(no);
  caja.setEscapeButton(no);
  caja.exec();
  return caja.clickedButton() == si;
}

void DialogosEscritorio::abrir_direccion(const QString& direccion) { QDesktopServices::openUrl(QUrl(direccion)); }

}  // namespace zema::gui
