/*
 * Puts the desktop dialogs on top of Qt. The pickers call QFileDialog's static functions, the
 * simple boxes call QMessageBox's static functions, and addresses and paths open through
 * QDesktopServices. The result box is built by crear_caja_resultado apart from being shown.
 * mostrar_resultado then runs it and turns the clicked button's object name back into an
 * AccionResultado.
 */
#include "gui/dialogos.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace zema::gui {

QString DialogosEscritorio::elegir_carpeta(QWidget* padre, const QString& titulo, const QString& inicio) {
  return QFileDialog::getExistingDirectory(padre, titulo, inicio);
}

QString DialogosEscritorio::elegir_archivo(QWidget* padre, const QString& titulo, const QStringList& filtros,
                                           const QString& inicio) {
  // Qt separates filters with ";;". For example {"Texto (*.txt)", "CSV (*.csv)"} becomes "Texto
  // (*.txt);;CSV (*.csv)".
  return QFileDialog::getOpenFileName(padre, titulo, inicio, filtros.join(";;"));
}

void DialogosEscritorio::mostrar_error(QWidget* padre, const QString& titulo, const QString& texto) {
  QMessageBox::critical(padre, titulo, texto);
}

void DialogosEscritorio::mostrar_informacion(QWidget* padre, const QString& titulo, const QString& texto) {
  QMessageBox::information(padre, titulo, texto);
}

std::unique_ptr<QMessageBox> crear_caja_resultado(QWidget* padre, const QString& titulo, const QString& texto,
                                                  const QString& ruta) {
  auto caja = std::make_unique<QMessageBox>(QMessageBox::Information, titulo, texto, QMessageBox::NoButton, padre);
  // The path as the informative text, which the person can select and copy.
  caja->setInformativeText(ruta.toHtmlEscaped());
  caja->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  // Both open buttons share AcceptRole, so mostrar_resultado tells them apart by object name, not
  // by role.
  caja->addButton("Abrir libro", QMessageBox::AcceptRole)->setObjectName("boton_abrir_libro");
  caja->addButton("Abrir carpeta", QMessageBox::AcceptRole)->setObjectName("boton_abrir_carpeta");
  QPushButton* cerrar = caja->addButton("Cerrar", QMessageBox::RejectRole);
  cerrar->setObjectName("boton_cerrar");
  // Cerrar is both the default and the escape button, so Enter and Esc close the box without
  // opening anything.
  caja->setDefaultButton(cerrar);
  caja->setEscapeButton(cerrar);
  return caja;
}

AccionResultado DialogosEscritorio::mostrar_resultado(QWidget* padre, const QString& titulo, const QString& texto,
                                                      const QString& ruta) {
  const std::unique_ptr<QMessageBox> caja = crear_caja_resultado(padre, titulo, texto, ruta);
  caja->exec();
  // With no clicked button recorded, the name is empty and the result falls through to cerrar.
  const QString elegido = caja->clickedButton() ? caja->clickedButton()->objectName() : QString();
  if (elegido == "boton_abrir_libro") return AccionResultado::abrir_libro;
  if (elegido == "boton_abrir_carpeta") return AccionResultado::abrir_carpeta;
  return AccionResultado::cerrar;
}

bool DialogosEscritorio::preguntar(QWidget* padre, const QString& titulo, const QString& texto) {
  QMessageBox caja(QMessageBox::Question, titulo, texto, QMessageBox::NoButton, padre);
  QPushButton* si = caja.addButton("Sí", QMessageBox::YesRole);
  QPushButton* no = caja.addButton("No", QMessageBox::NoRole);
  // "No" is both default and escape, so Enter or Esc answers no.
  caja.setDefaultButton(no);
  caja.setEscapeButton(no);
  caja.exec();
  // Any way of closing the box other than clicking "Sí" gives false.
  return caja.clickedButton() == si;
}

void DialogosEscritorio::abrir_direccion(const QString& direccion) { QDesktopServices::openUrl(QUrl(direccion)); }

// fromLocalFile makes a file URL from a filesystem path, so characters such as '#' or spaces are
// not read as URL syntax, unlike in abrir_direccion.
void DialogosEscritorio::abrir_ruta(const QString& ruta) { QDesktopServices::openUrl(QUrl::fromLocalFile(ruta)); }

}  // namespace zema::gui
