#pragma once
// Everything the window asks of the desktop that a person answers or sees
// outside the window: folder and file pickers, message boxes, the web browser.
// Abstract so tests can answer in place of a person.
#include <QString>
#include <QStringList>

class QWidget;

namespace zema::gui {

class Dialogos {
public:
  virtual ~Dialogos() = default;
  // A folder picker; empty text when cancelled.
  virtual QString elegir_carpeta(QWidget* padre, const QString& titulo) = 0;
  // A file picker with the given filters ("Nombre (*.ext *.ext)"), first one selected; empty text when cancelled.
  virtual QString elegir_archivo(QWidget* padre, const QString& titulo, const QStringList& filtros) = 0;
  virtual void mostrar_error(QWidget* padre, const QString& titulo, const QString& texto) = 0;
  virtual void mostrar_informacion(QWidget* padre, const QString& titulo, const QString& texto) = 0;
  // A yes-or-no question; true for yes.
  virtual bool preguntar(QWidget* padre, const QString& titulo, const QString& texto) = 0;
  // Opens a web address in the default browser.
  virtual void abrir_direccion(const QString& direccion) = 0;
};

// The desktop's own pickers, message boxes and browser.
class DialogosEscritorio : public Dialogos {
public:
  QString elegir_carpeta(QWidget* padre, const QString& titulo) override;
  QString elegir_archivo(QWidget* padre, const QString& titulo, const QStringList& filtros) override;
  void mostrar_error(QWidget* padre, const QString& titulo, const QString& texto) override;
  void mostrar_informacion(QWidget* padre, const QString& titulo, const QString& texto) override;
  bool preguntar(QWidget* padre, const QString& titulo, const QString& texto) override;
  void abrir_direccion(const QString& direccion) override;
};

}  // namespace zema::gui
