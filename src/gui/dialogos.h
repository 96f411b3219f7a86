#pragma once
// Everything the window asks of the desktop that a person answers or sees
// outside the window: folder and file pickers, message boxes, the web browser.
// Abstract so tests can answer in place of a person.
#include <memory>

#include <QString>
#include <QStringList>

class QMessageBox;
class QWidget;

namespace zema::gui {

// What the person chose in the box of a finished run.
enum class AccionResultado { cerrar, abrir_libro, abrir_carpeta };

class Dialogos {
public:
  virtual ~Dialogos() = default;
  // A folder picker opening at `inicio` (the toolkit's choice when empty); empty text when cancelled.
  virtual QString elegir_carpeta(QWidget* padre, const QString& titulo, const QString& inicio) = 0;
  // A file picker with the given filters ("Nombre (*.ext *.ext)"), first one selected, opening at
  // `inicio` (a folder or a file); empty text when cancelled.
  virtual QString elegir_archivo(QWidget* padre, const QString& titulo, const QStringList& filtros,
                                 const QString& inicio) = 0;
  virtual void mostrar_error(QWidget* padre, const QString& titulo, const QString& texto) = 0;
  virtual void mostrar_informacion(QWidget* padre, const QString& titulo, const QString& texto) = 0;
  // The box of a finished run: `texto`, the workbook's path (selectable), and buttons to
  // open the workbook or its folder.
  virtual AccionResultado mostrar_resultado(QWidget* padre, const QString& titulo, const QString& texto,
                                            const QString& ruta) = 0;
  // A yes-or-no question; true for yes.
  virtual bool preguntar(QWidget* padre, const QString& titulo, const QString& texto) = 0;
  // Opens a web address in the default browser.
  virtual void abrir_direccion(const QString& direccion) = 0;
  // Opens a local file or folder with the desktop's program for it.
  virtual void abrir_ruta(const QString& ruta) = 0;
};

// The box of a finished run as DialogosEscritorio shows it: the text, the path as
// selectable text, "Abrir libro", "Abrir carpeta" and "Cerrar" (the default one).
std::unique_ptr<QMessageBox> crear_caja_resultado(QWidget* padre, const QString& titulo, const QString& texto,
                                                  const QString& ruta);

// The desktop's own pickers, message boxes and browser.
class DialogosEscritorio : public Dialogos {
public:
  QString elegir_carpeta(QWidget* padre, const QString& titulo, const QString& inicio) override;
  QString elegir_archivo(QWidget* padre, const QString& titulo, const QStringList& filtros,
                         const QString& inicio) override;
  void mostrar_error(QWidget* padre, const QString& titulo, const QString& texto) override;
  void mostrar_informacion(QWidget* padre, const QString& titulo, const QString& texto) override;
  AccionResultado mostrar_resultado(QWidget* padre, const QString& titulo, const QString& texto,
                                    const QString& ruta) override;
  bool preguntar(QWidget* padre, const QString& titulo, const QString& texto) override;
  void abrir_direccion(const QString& direccion) override;
  void abrir_ruta(const QString& ruta) override;
};

}  // namespace zema::gui
