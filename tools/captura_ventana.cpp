// Screenshots of the real window on a running X server (Xvfb in scripts/captura.sh):
// the main window as it opens and with a period selected, the processing state with
// its progress line, a run being cancelled and cancelled, the final box and the
// settings dialog, each saved as PNG from the server's own pixels.
//   captura_ventana CARPETA_SALIDA CARPETA_ACTUAL [CARPETA_ANTERIOR]
#include <atomic>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <mutex>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <string>

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QTreeWidget>

#include "gui/aplicacion.h"
#include "gui/dialogo_validaciones.h"
#include "gui/dialogos.h"
#include "gui/estilo.h"

namespace {

namespace fs = std::filesystem;
using zema::gui::Dialogos;

// Lets the event loop run for `ms` milliseconds so the server shows what was drawn.
void esperar(int ms) {
  QEventLoop bucle;
  QTimer::singleShot(ms, &bucle, &QEventLoop::quit);
  bucle.exec();
}

// Saves what the X server shows inside the widget's window. Under Wine the window
// system hands back no pixels of a window, so there the widget draws itself.
bool guardar(QWidget* w, const fs::path& ruta) {
#ifdef ZEMA_WINDOWS
  const QPixmap imagen = w->grab();
#else
  const QPixmap imagen = w->screen()->grabWindow(w->winId());
#endif
  const bool ok = !imagen.isNull() && imagen.save(QString::fromStdString(ruta.string()), "PNG");
  std::printf("%s %s\n", ok ? "Captura:" : "No se pudo guardar", ruta.string().c_str());
  return ok;
}

// The pickers answer with the period folders; boxes are real, shown without blocking
// so they can be captured, and kept until the next one.
class DialogosCaptura : public Dialogos {
public:
  std::deque<QString> carpetas;
  QMessageBox* ultima_caja = nullptr;

  QString elegir_carpeta(QWidget*, const QString&, const QString&) override {
    if (carpetas.empty()) return {};
    QString c = carpetas.front();
    carpetas.pop_front();
    return c;
  }
  QString elegir_archivo(QWidget*, const QString&, const QStringList&, const QString&) override { return {}; }
  void mostrar_error(QWidget* padre, const QString& titulo, const QString& texto) override {
    mostrar(QMessageBox::Critical, padre, titulo, texto);
    std::fprintf(stderr, "%s: %s\n", titulo.toUtf8().constData(), texto.toUtf8().constData());
  }
  void mostrar_informacion(QWidget* padre, const QString& titulo, const QString& texto) override {
    mostrar(QMessageBox::Information, padre, titulo, texto);
  }
  zema::gui::AccionResultado mostrar_resultado(QWidget* padre, const QString& titulo, const QString& texto,
                                               const QString& ruta) override {
    delete ultima_caja;
    ultima_caja = zema::gui::crear_caja_resultado(padre, titulo, texto, ruta).release();
    ultima_caja->move(980, 720);
    ultima_caja->show();
    return zema::gui::AccionResultado::cerrar;
  }
  bool preguntar(QWidget*, const QString&, const QString&) override { return true; }
  void abrir_direccion(const QString&) override {}
  void abrir_ruta(const QString&) override {}

private:
  void mostrar(QMessageBox::Icon icono, QWidget* padre, const QString& titulo, const QString& texto) {
    delete ultima_caja;
    ultima_caja = new QMessageBox(icono, titulo, texto, QMessageBox::Ok, padre);
    ultima_caja->move(980, 720);
    ultima_caja->show();
  }
};

// Holds the job at its first progress line starting with `prefijo` until `soltar`.
struct Retencion {
  std::string prefijo;
  std::mutex mutex;
  std::condition_variable cambio;
  std::atomic<bool> llegada{false};
  bool soltada = false;

  void operator()(const std::string& linea) {
    if (!linea.starts_with(prefijo) || llegada.exchange(true)) return;
    std::unique_lock bloqueo(mutex);
    cambio.wait(bloqueo, [this] { return soltada; });
  }
  void soltar() {
    std::lock_guard bloqueo(mutex);
    soltada = true;
    cambio.notify_all();
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "Uso: captura_ventana CARPETA_SALIDA CARPETA_ACTUAL [CARPETA_ANTERIOR]\n");
    return 2;
  }
  const fs::path salida = argv[1];
  fs::create_directories(salida);
  QApplication aplicacion(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setFont(zema::gui::fuente(9));
  // The places the pickers remember stay beside the screenshots, not in the user's settings.
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                     QString::fromStdString((salida / "ajustes").string()));
  std::printf("Fuente: %s\n", zema::gui::familia_fuente().toUtf8().constData());

  DialogosCaptura dialogos;
  dialogos.carpetas.push_back(QString::fromLocal8Bit(argv[2]));
  if (argc > 3) dialogos.carpetas.push_back(QString::fromLocal8Bit(argv[3]));
  auto ventana = zema::gui::crear_ventana_principal(dialogos);
  if (!ventana) return 1;
  ventana->move(0, 0);
  ventana->show();
  esperar(700);
  bool ok = guardar(ventana.get(), salida / "ventana_inicial.png");
  // The period chosen through the window's own pickers, the parameters typed.
  ventana->seleccionar_carpeta();
  if (argc > 3) ventana->seleccionar_periodo_anterior();
  ventana->findChild<QLineEdit*>("fecha_corte")->setText("20261130");
  ventana->findChild<QLineEdit*>("tipo_cambio")->setText("36.6243");
  esperar(300);
  ok &= guardar(ventana.get(), salida / "ventana_principal.png");

  // The processing state with its progress line, the job held at the record rules;
  // then the cancel button pressed, and the window once the job has stopped.
  auto retencion = std::make_shared<Retencion>();
  retencion->prefijo = "Reglas de crédito";
  ventana->establecer_observador_avance([retencion](const std::string& linea) { (*retencion)(linea); });
  ventana->findChild<QPushButton*>("boton_validar")->click();
  auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!retencion->llegada && std::chrono::steady_clock::now() < limite) esperar(20);
  esperar(400);
  ok &= guardar(ventana.get(), salida / "procesando.png");
  ventana->findChild<QPushButton*>("boton_cancelar")->click();
  esperar(300);
  ok &= guardar(ventana.get(), salida / "cancelando.png");
  retencion->soltar();
  while (ventana->procesando() && std::chrono::steady_clock::now() < limite) esperar(50);
  esperar(300);
  ok &= guardar(ventana.get(), salida / "cancelada.png");

  // A whole run, to its box.
  ventana->establecer_observador_avance(nullptr);
  ventana->findChild<QPushButton*>("boton_validar")->click();
  limite = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (ventana->procesando() && std::chrono::steady_clock::now() < limite) esperar(50);
  esperar(400);
  if (dialogos.ultima_caja) ok &= guardar(dialogos.ultima_caja, salida / "validacion_completa.png");
  ok &= guardar(ventana.get(), salida / "ventana_final.png");
  delete dialogos.ultima_caja;
  dialogos.ultima_caja = nullptr;

  // The settings dialog beside the window, as opened, then searched with two codes switched off.
  ventana->abrir_configuracion_validaciones();
  auto* dialogo =
      dynamic_cast<zema::gui::DialogoValidaciones*>(ventana->findChild<QDialog*>("dialogo_validaciones"));
  if (!dialogo) return 1;
  dialogo->move(980, 0);
  esperar(700);
  ok &= guardar(dialogo, salida / "configuracion.png");
  dialogo->findChild<QLineEdit*>("busqueda")->setText("saldo");
  auto* tabla = dialogo->findChild<QTreeWidget*>("tabla_validaciones");
  std::vector<std::string> apagar;
  for (int i = 1; i < 3 && i < tabla->topLevelItemCount(); ++i)
    apagar.push_back(tabla->topLevelItem(i)->text(1).toStdString());
  dialogo->cambiar_estado(apagar, false);
  if (tabla->topLevelItemCount() > 4) tabla->topLevelItem(4)->setSelected(true);
  esperar(500);
  ok &= guardar(dialogo, salida / "configuracion_busqueda.png");
  dialogo->reject();
  return ok ? 0 : 1;
}
