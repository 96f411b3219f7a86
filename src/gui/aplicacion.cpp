#include "gui/aplicacion.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QPixmap>
#include <QTranslator>

#include "gui/dialogos.h"
#include "gui/estilo.h"
#include "nucleo/error.h"
#include "reference/configuracion.h"
#include "reference/recursos.h"

namespace zema::gui {

std::unique_ptr<VentanaPrincipal> crear_ventana_principal(Dialogos& dialogos) {
  ConfiguracionVentana configuracion;
  try {
    ConfiguracionProvision provision = cargar_configuracion_provision();
    ValidacionesExcluidas excluidas = cargar_validaciones_excluidas(provision.ruta);
    configuracion.porcentajes = std::move(provision.porcentajes);
    configuracion.ruta_configuracion = std::move(provision.ruta);
    configuracion.validaciones_excluidas = std::move(excluidas.codigos);
  } catch (const std::exception& e) {
    dialogos.mostrar_error(nullptr, "Configuración inválida", QString::fromUtf8(e.what()));
    return nullptr;
  }
  // A missing or unreadable icon leaves the toolkit's own.
  const QPixmap icono(QString::fromStdString(ruta_recurso("assets/norvatek_cloud.png").string()));
  if (!icono.isNull()) QApplication::setWindowIcon(QIcon(icono));
  return std::make_unique<VentanaPrincipal>(std::move(configuracion), dialogos);
}

SalidaVentana ejecutar_gui(int& argc, char** argv, const ValoresVentana& valores) {
  // Without a display the toolkit would abort the process; say why instead.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
      qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
    throw ErrorZema(
        "La interfaz gráfica requiere un entorno de escritorio (no se encontró una pantalla). "
        "Use la línea de comandos: validador_zema --help.");
  QApplication aplicacion(argc, argv);
  QApplication::setApplicationName("Validador ZEMA");
  // Ties the window to its applications menu entry (and icon) in the desktop's task bar.
  QGuiApplication::setDesktopFileName("validador-zema");
  // The toolkit's own texts (picker buttons, box buttons) in Spanish when its translations are installed.
  QTranslator traduccion;
  if (traduccion.load(QLocale(QLocale::Spanish), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&traduccion);
  QApplication::setFont(fuente(9));

  DialogosEscritorio dialogos;
  std::unique_ptr<VentanaPrincipal> ventana = crear_ventana_principal(dialogos);
  if (!ventana) return {1};
  ventana->aplicar_valores_iniciales(valores);
  ventana->show();
  const int estado = QApplication::exec();
  return {estado};
}

}  // namespace zema::gui
