#pragma once
// The main window: the two period folders and their ISC_Saldos files, the
// file-availability matrix, the three run parameters, the run control with
// its worker thread, and the door to the validation settings.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include <QWidget>

#include "app/linea_comandos_completa.h"
#include "app/seleccion_validacion.h"
#include "app/trabajo_validacion.h"
#include "reference/configuracion.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace zema::gui {

class BarraIndeterminada;
class CampoEdad;
class Dialogos;

// The two periods of a validation.
enum class Periodo { actual, anterior };

// The settings the window holds while it is open, loaded once when it starts.
struct ConfiguracionVentana {
  PorcentajesProvision porcentajes;
  std::filesystem::path ruta_configuracion;
  std::set<std::string> validaciones_excluidas;
};

class VentanaPrincipal : public QWidget {
public:
  // Builds the whole window (hidden). `dialogos` must outlive it.
  VentanaPrincipal(ConfiguracionVentana configuracion, Dialogos& dialogos, QWidget* padre = nullptr);
  ~VentanaPrincipal() override;

  // Puts the given texts in their fields and refreshes both matrix columns.
  void aplicar_valores_iniciales(const ValoresVentana& valores);

  // Re-detects the ICC and ISC_Saldos files of the period's folder, fills or
  // clears the period's automatic ISC_Saldos field and redraws its matrix column.
  void actualizar_matriz(Periodo periodo);
  // The folder pickers of the two periods.
  void seleccionar_carpeta();
  void seleccionar_periodo_anterior();
  // The file picker of one ISC_Saldos field; a chosen file counts as the user's own.
  void seleccionar_archivo_isc(Periodo periodo);
  // Where a picker opens: the field's own folder or file when it exists, else the
  // place last chosen with that picker (remembered per user), else the other period's folder.
  QString inicio_selector(const char* clave) const;

  // "Validar archivos": checks the selection and the parameters in order and starts the job.
  void al_validar();
  void iniciar_estado_procesando();
  void finalizar_estado_procesando(const QString& texto, std::string_view color);
  // Shows the job's latest progress line and takes its outcome from the queue
  // without waiting, or looks again 100 ms later.
  void revisar_resultado_validacion();
  // "Cancelar validación": asks the job to stop, without waiting for it. The
  // outcome arrives as usual; a job already putting its workbook in place ends saving it.
  void cancelar_validacion();
  // Opens the validation settings dialog (modal; returns at once).
  void abrir_configuracion_validaciones();

  // True between the start of a job and the arrival of its outcome.
  bool procesando() const { return procesando_; }
  // True when the window was asked to close during a job: it closes once the job has ended.
  bool cierre_pendiente() const { return cierre_pendiente_; }
  // For tests: called on the job's thread with each progress line once the window
  // has it (a test may hold the job there at a chosen phase).
  void establecer_observador_avance(std::function<void(const std::string&)> observador) {
    observador_avance_ = std::move(observador);
  }
  const std::set<std::string>& validaciones_excluidas() const { return configuracion_.validaciones_excluidas; }
  const std::filesystem::path& ruta_configuracion() const { return configuracion_.ruta_configuracion; }
  // Replaces the disabled set (after the settings dialog saved it) and the settings button's text.
  void establecer_validaciones_excluidas(std::set<std::string> codigos);
  // The queue the running job reports to (shared with the worker).
  const std::shared_ptr<ColaResultados>& cola_resultados() const { return cola_resultados_; }
  const RutasDetectadas& rutas_detectadas(Periodo periodo) const { return rutas_detectadas_.at(periodo); }

protected:
  void closeEvent(QCloseEvent* evento) override;
  bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
  QWidget* crear_encabezado();
  QWidget* crear_periodos();
  QWidget* crear_matriz();
  QWidget* crear_parametros();
  QWidget* crear_acciones();
  QWidget* crear_pie();
  QLineEdit* crear_entrada(QWidget* contenedor, const QString& nombre, int ancho);
  QPushButton* crear_boton_seleccion(QWidget* contenedor, const QString& nombre, std::function<void()> comando);
  QLineEdit* campo_carpeta(Periodo periodo) const;
  QLineEdit* campo_isc(Periodo periodo) const;
  void actualizar_boton_configuracion();
  void recordar_lugar(const char* clave, const QString& ruta) const;
  void mostrar_resultado(const ResultadoTrabajo& resultado);
  void pintar_estado(QLabel* celda, const QString& marca, std::string_view texto, std::string_view fondo);

  ConfiguracionVentana configuracion_;
  Dialogos& dialogos_;

  QLineEdit* carpeta_actual_ = nullptr;
  QLineEdit* carpeta_anterior_ = nullptr;
  QLineEdit* isc_actual_ = nullptr;
  QLineEdit* isc_anterior_ = nullptr;
  QLineEdit* fecha_corte_ = nullptr;
  QLineEdit* tipo_cambio_ = nullptr;
  CampoEdad* edad_minima_ = nullptr;
  QLabel* estado_ = nullptr;
  QLabel* avance_ = nullptr;
  BarraIndeterminada* barra_ = nullptr;
  QPushButton* boton_salir_ = nullptr;
  QPushButton* boton_validar_ = nullptr;
  QPushButton* boton_cancelar_ = nullptr;
  QPushButton* boton_configuracion_ = nullptr;
  QTimer* sondeo_ = nullptr;

  std::map<Periodo, RutasDetectadas> rutas_detectadas_;
  std::map<Periodo, QString> rutas_isc_automaticas_;
  std::map<Periodo, std::map<std::string, QLabel*>> etiquetas_estado_;

  std::shared_ptr<ColaResultados> cola_resultados_;
  std::shared_ptr<ControlEjecucion> control_;
  std::function<void(const std::string&)> observador_avance_;
  bool procesando_ = false;
  bool cierre_pendiente_ = false;
};

}  // namespace zema::gui
