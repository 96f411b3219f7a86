#pragma once
// Window test helpers: a Dialogos that answers from queues and records every
// box, and a fixture with its own installation, settings file and copies of
// the sample period.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

#include "accounting/catalogo_cuentas.h"
#include "comun/ejecucion_prueba.h"
#include "coverage/reglas_isc.h"
#include "gui/aplicacion.h"
#include "gui/dialogos.h"
#include "gui/ventana_principal.h"
#include "intake/archivos.h"

namespace zema::gui::prueba {

namespace fs = std::filesystem;

// One box the window showed.
struct Caja {
  std::string tipo;  // "error", "informacion" or "pregunta"
  std::string titulo;
  std::string texto;
  bool operator==(const Caja&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Caja& c) {
  return os << "{" << c.tipo << ", " << c.titulo << ", " << c.texto << "}";
}

// Answers pickers and questions from queues (an empty queue cancels or says no)
// and records every box and picker it was asked for.
class DialogosPrueba : public Dialogos {
public:
  std::deque<std::string> carpetas;
  std::deque<std::string> archivos;
  std::deque<bool> respuestas;
  std::vector<Caja> cajas;
  std::deque<AccionResultado> acciones;
  std::vector<std::string> titulos_selectores;
  std::vector<std::string> inicios_selectores;  // where each picker was asked to open
  QStringList ultimos_filtros;
  std::vector<std::string> direcciones;
  std::vector<std::string> rutas_abiertas;

  QString elegir_carpeta(QWidget*, const QString& titulo, const QString& inicio) override {
    titulos_selectores.push_back(titulo.toStdString());
    inicios_selectores.push_back(inicio.toStdString());
    return QString::fromStdString(_tomar(carpetas));
  }
  QString elegir_archivo(QWidget*, const QString& titulo, const QStringList& filtros, const QString& inicio) override {
    titulos_selectores.push_back(titulo.toStdString());
    inicios_selectores.push_back(inicio.toStdString());
    ultimos_filtros = filtros;
    return QString::fromStdString(_tomar(archivos));
  }
  // Recorded as one box whose text is the text, a line break and the path.
  AccionResultado mostrar_resultado(QWidget*, const QString& titulo, const QString& texto,
                                    const QString& ruta) override {
    cajas.push_back({"resultado", titulo.toStdString(), (texto + "\n" + ruta).toStdString()});
    if (acciones.empty()) return AccionResultado::cerrar;
    const AccionResultado a = acciones.front();
    acciones.pop_front();
    return a;
  }
  void abrir_ruta(const QString& ruta) override { rutas_abiertas.push_back(ruta.toStdString()); }
  void mostrar_error(QWidget*, const QString& titulo, const QString& texto) override {
    cajas.push_back({"error", titulo.toStdString(), texto.toStdString()});
  }
  void mostrar_informacion(QWidget*, const QString& titulo, const QString& texto) override {
    cajas.push_back({"informacion", titulo.toStdString(), texto.toStdString()});
  }
  bool preguntar(QWidget*, const QString& titulo, const QString& texto) override {
    cajas.push_back({"pregunta", titulo.toStdString(), texto.toStdString()});
    if (respuestas.empty()) return false;
    const bool r = respuestas.front();
    respuestas.pop_front();
    return r;
  }
  void abrir_direccion(const QString& direccion) override { direcciones.push_back(direccion.toStdString()); }

private:
  static std::string _tomar(std::deque<std::string>& cola) {
    if (cola.empty()) return {};
    std::string r = cola.front();
    cola.pop_front();
    return r;
  }
};

// Holds the window's job at the first progress line that starts with `prefijo`
// until `soltar`, so a test acts at a chosen phase whatever the machine's speed.
class Retencion {
public:
  explicit Retencion(std::string prefijo) : prefijo_(std::move(prefijo)) {}
  // On the job's thread.
  void operator()(const std::string& linea) {
    if (!linea.starts_with(prefijo_)) return;
    std::unique_lock bloqueo(mutex_);
    if (llegada_) return;
    llegada_ = true;
    cambio_.wait(bloqueo, [this] { return soltada_; });
  }
  // Lets the window's events run until the job is held here (or two minutes pass).
  bool esperar_llegada() {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!llegada() && std::chrono::steady_clock::now() < limite) QTest::qWait(10);
    return llegada();
  }
  bool llegada() {
    std::lock_guard bloqueo(mutex_);
    return llegada_;
  }
  void soltar() {
    std::lock_guard bloqueo(mutex_);
    soltada_ = true;
    cambio_.notify_all();
  }

private:
  std::string prefijo_;
  std::mutex mutex_;
  std::condition_variable cambio_;
  bool llegada_ = false;
  bool soltada_ = false;
};

// The shipped reference data as resource directory, a temporary executable
// directory for the settings file, and the window built as the program builds it.
class VentanaPrueba : public ::testing::Test {
protected:
  void SetUp() override {
    reiniciar_cache_cuentas_para_pruebas();
    reiniciar_cache_reglas_isc_para_pruebas();
    // The places the pickers remember go to this test's own folder.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromStdString((entorno.raiz / "ajustes").string()));
  }
  void TearDown() override {
    // A job still running would outlive the folders it reads.
    if (retencion) retencion->soltar();
    if (ventana && ventana->procesando()) esperar_fin_trabajo();
    ventana.reset();
    reiniciar_cache_cuentas_para_pruebas();
    reiniciar_cache_reglas_isc_para_pruebas();
  }

  fs::path config() const { return entorno.ejecutable / "config.json"; }

  // Writes the settings file with the shipped percentages and the given disabled list (JSON text).
  void escribir_config(const std::string& lista_excluidas) const {
    std::string texto = zema::prueba::leer(fs::path(ZEMA_DIR_FUENTES) / "config.json");
    const std::string vacia = "\"validaciones_excluidas\": []";
    texto.replace(texto.find(vacia), vacia.size(), "\"validaciones_excluidas\": " + lista_excluidas);
    zema::prueba::escribir(config(), texto);
  }

  void abrir_ventana() {
    ventana = crear_ventana_principal(dialogos);
    ASSERT_TRUE(ventana) << (dialogos.cajas.empty() ? "" : dialogos.cajas.back().texto);
  }

  // A copy of a sample period folder under the temporary tree.
  fs::path copiar_ejemplo(const std::string& nombre) const {
    const fs::path destino = entorno.raiz / "ejemplo" / nombre;
    fs::create_directories(destino);
    // Only the report files: a workbook a demo run left in the sample folder is not part of it.
    for (const auto& e : fs::directory_iterator(fs::path(ZEMA_DIR_FUENTES) / "examples" / nombre))
      if (!e.path().filename().string().starts_with("Resultado_Validacion_")) fs::copy(e.path(), destino / e.path().filename());
    return destino;
  }

  template <typename T>
  T* hijo(const char* nombre) const {
    T* w = ventana->findChild<T*>(nombre);
    EXPECT_TRUE(w) << nombre;
    return w;
  }
  QLineEdit* campo(const char* nombre) const { return hijo<QLineEdit>(nombre); }
  QPushButton* boton(const char* nombre) const { return hijo<QPushButton>(nombre); }
  std::string texto(const char* nombre) const {
    if (auto* c = ventana->findChild<QLineEdit*>(nombre)) return c->text().toStdString();
    if (auto* b = ventana->findChild<QPushButton*>(nombre)) return b->text().toStdString();
    if (auto* l = ventana->findChild<QLabel*>(nombre)) return l->text().toStdString();
    ADD_FAILURE() << "sin widget " << nombre;
    return {};
  }
  std::string celda(const std::string& periodo, const std::string& clave) const {
    const std::string nombre = "estado_" + periodo + "_" + clave;
    return texto(nombre.c_str());
  }
  // The marks of one matrix column, in ARCHIVOS_ICC order.
  std::vector<std::string> columna(const std::string& periodo) const;

  // Types `valor` into a field as a person would (select all, type).
  static void escribir_campo(QLineEdit* c, const std::string& valor) {
    c->selectAll();
    c->del();
    if (!valor.empty()) QTest::keyClicks(c, QString::fromStdString(valor));
  }

  // Lets the window's timers run until its job's box arrives (or a minute passes).
  bool esperar_fin_trabajo() {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (ventana->procesando() && std::chrono::steady_clock::now() < limite) QTest::qWait(20);
    return !ventana->procesando();
  }
  // The sample period `actual` selected and its parameters typed; the folder holds the
  // workbook of an earlier run of the same cut-off date, whose path is returned.
  fs::path preparar_ejemplo(const fs::path& actual) {
    dialogos.carpetas = {actual.string()};
    QTest::mouseClick(boton("boton_carpeta_actual"), Qt::LeftButton);
    escribir_campo(campo("fecha_corte"), "20261130");
    escribir_campo(campo("tipo_cambio"), "36.6243");
    const fs::path libro = actual / "Resultado_Validacion_ICC_20261130.xlsx";
    zema::prueba::escribir(libro, "libro de una validación anterior");
    return libro;
  }

  // The next job of the window will be held at its first progress line starting with `prefijo`.
  Retencion& retener_en(const std::string& prefijo) {
    retencion = std::make_shared<Retencion>(prefijo);
    ventana->establecer_observador_avance([r = retencion](const std::string& linea) { (*r)(linea); });
    return *retencion;
  }

  zema::prueba::EntornoTemporal entorno;
  zema::prueba::VariableEntorno recursos_{VARIABLE_DIR_RECURSOS, ZEMA_DIR_FUENTES};
  DialogosPrueba dialogos;
  std::unique_ptr<VentanaPrincipal> ventana;
  std::shared_ptr<Retencion> retencion;
};

inline std::vector<std::string> VentanaPrueba::columna(const std::string& periodo) const {
  std::vector<std::string> marcas;
  for (const auto& [clave, etiqueta] : ARCHIVOS_ICC) marcas.push_back(celda(periodo, clave));
  return marcas;
}

}  // namespace zema::gui::prueba
