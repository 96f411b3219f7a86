/*
 * Builds and drives the validator's main window: a fixed-size column of bands with the period
 * folders and ledger files, a matrix of which ICC files each period's folder holds, the run
 * parameters, an action bar and a footer. Editing or picking a folder calls actualizar_matriz,
 * which repaints that period's column and may fill or clear its ISC field. al_validar checks the
 * inputs and starts a background job that shares a ColaResultados and a ControlEjecucion with the
 * window. A single-shot timer then polls that queue, shows progress lines and finally the outcome.
 * A close during a run is asked about, turns into a cancel, and happens once the result arrives.
 */
#include "gui/ventana_principal.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QVBoxLayout>

#include "coverage/documentacion.h"
#include "ejecucion/reglas_sistema.h"
#include "gui/controles.h"
#include "gui/dialogo_validaciones.h"
#include "gui/dialogos.h"
#include "gui/estilo.h"
#include "intake/archivos.h"
#include "nucleo/error.h"
#include "nucleo/fechas.h"
#include "nucleo/texto.h"
#include "reference/recursos.h"

namespace zema::gui {

namespace fs = std::filesystem;

namespace {

constexpr const char* TITULO_VENTANA = "Validador ZEMA ICC e ISC";
// Used with ALTO_VENTANA in setFixedSize, so the window cannot be resized.
constexpr int ANCHO_VENTANA = 960;
constexpr int ALTO_VENTANA = 910;
// Delay between polls of the result queue; the single-shot timer is restarted after each empty
// poll.
constexpr int INTERVALO_SONDEO_MS = 100;
// Width of the progress bar and of the fixed holder it sits in.
constexpr int ANCHO_BARRA = 110;
constexpr const char* TEXTO_VALIDAR = "Validar archivos";
constexpr const char* TEXTO_PROCESANDO = "Procesando...";
// Shown when control_->cancelar() returns true; TEXTO_GUARDANDO is shown when it returns false.
constexpr const char* TEXTO_CANCELANDO = "Cancelando la validación...";
constexpr const char* TEXTO_GUARDANDO = "Guardando el libro...";

// The places the pickers remember, per user (the toolkit's settings, not config.json).
constexpr const char* ORGANIZACION_AJUSTES = "Norvatek";
// Along with the organisation name, this picks the per-user INI file that QSettings writes.
constexpr const char* APLICACION_AJUSTES = "Validador ZEMA";
// The four LUGAR_* values are both the keys stored under "lugares/" and the selectors passed to
// inicio_selector. That function decides folder-or-file and period by comparing against them.
constexpr const char* LUGAR_CARPETA_ACTUAL = "carpeta_actual";
constexpr const char* LUGAR_CARPETA_ANTERIOR = "carpeta_anterior";
constexpr const char* LUGAR_ISC_ACTUAL = "isc_actual";
constexpr const char* LUGAR_ISC_ANTERIOR = "isc_anterior";

// The first filter is the one the picker selects at first.
const QStringList FILTROS_ISC = {
    "Archivos soportados (*.txt *.csv *.tsv *.xlsx)", "Texto (*.txt)", "CSV (*.csv)", "Excel (*.xlsx)",
    "Todos los archivos (*)"};

// Decodes UTF-8 with an explicit length, so accented labels show correctly and no terminating zero
// is needed.
QString _q(std::string_view texto) {
  return QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size()));
}

std::string _texto(const QLineEdit* campo) { return std::string(recortar(campo->text().toStdString())); }

// Any period other than actual gives "anterior". The result is used in object names and in the
// ledger picker's title.
const char* _nombre_periodo(Periodo periodo) { return periodo == Periodo::actual ? "actual" : "anterior"; }

// The label is owned by padre through Qt's parent-child tree.
QLabel* _etiqueta(const QString& texto, const QFont& fuente, std::string_view color_texto, QWidget* padre) {
  auto* etiqueta = new QLabel(texto, padre);
  etiqueta->setFont(fuente);
  etiqueta->setStyleSheet(QString("QLabel { color: %1; }").arg(qcolor_texto(color_texto)));
  return etiqueta;
}

// A white bordered frame inside a band with the given outer margins; `interior` receives its layout.
QWidget* _banda_con_marco(QWidget* padre, const QString& nombre, QMargins margenes, QVBoxLayout*& interior) {
  // The band owns the white frame, and the frame owns the layout returned through `interior`.
  // Callers reach the frame as interior->parentWidget().
  auto* banda = new QWidget(padre);
  auto* externo = new QVBoxLayout(banda);
  externo->setContentsMargins(margenes);
  auto* marco = new QFrame(banda);
  marco->setObjectName(nombre);
  marco->setStyleSheet(estilo_marco_blanco());
  interior = new QVBoxLayout(marco);
  interior->setContentsMargins(16, 10, 16, 12);
  interior->setSpacing(8);
  externo->addWidget(marco);
  return banda;
}

// The error_code overload makes a missing or unreadable path give false instead of throwing. An
// empty path is false without touching the disk.
bool _es_archivo(const std::string& ruta) {
  std::error_code ec;
  return !ruta.empty() && fs::is_regular_file(ruta, ec);
}

bool _es_carpeta(const QString& ruta) { return !ruta.isEmpty() && QFileInfo(ruta).isDir(); }

// A fresh QSettings on each call. When the unique_ptr is destroyed, QSettings writes pending
// values back.
std::unique_ptr<QSettings> _ajustes_usuario() {
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, ORGANIZACION_AJUSTES,
                                     APLICACION_AJUSTES);
}

}  // namespace

// cola_resultados_ is held by shared_ptr because the background job and the progress callback keep
// their own copies of it.
VentanaPrincipal::VentanaPrincipal(ConfiguracionVentana configuracion, Dialogos& dialogos, QWidget* padre)
    : QWidget(padre),
      configuracion_(std::move(configuracion)),
      dialogos_(dialogos),
      cola_resultados_(std::make_shared<ColaResultados>()) {
  setObjectName("ventana_principal");
  setWindowTitle(TITULO_VENTANA);
  setFixedSize(ANCHO_VENTANA, ALTO_VENTANA);
  setFont(fuente(9));
  QPalette paleta = palette();
  paleta.setColor(QPalette::Window, QColor(qcolor_texto(color("fondo"))));
  setPalette(paleta);
  setAutoFillBackground(true);

  // Both periods get a detection result for an empty folder and no automatic ISC path, so both
  // maps have entries before any folder is typed.
  for (Periodo p : {Periodo::actual, Periodo::anterior}) {
    rutas_detectadas_[p] = detectar_archivos_icc("");
    rutas_isc_automaticas_[p] = QString();
  }

  // Bands are stacked top to bottom with no gaps. The stretch before the footer keeps the footer
  // at the bottom edge.
  auto* columna = new QVBoxLayout(this);
  columna->setContentsMargins(0, 0, 0, 0);
  columna->setSpacing(0);
  columna->addWidget(crear_encabezado());
  columna->addWidget(crear_periodos());
  columna->addWidget(crear_matriz());
  columna->addWidget(crear_parametros());
  columna->addWidget(crear_acciones());
  columna->addStretch(1);
  columna->addWidget(crear_pie());

  // Single-shot, so polls never overlap and stop once revisar_resultado_validacion takes a result
  // without restarting the timer.
  sondeo_ = new QTimer(this);
  sondeo_->setObjectName("sondeo_resultado");
  sondeo_->setSingleShot(true);
  sondeo_->setInterval(INTERVALO_SONDEO_MS);
  connect(sondeo_, &QTimer::timeout, this, [this] { revisar_resultado_validacion(); });

  // Tab goes top to bottom, each row left to right; Enter on the last parameter starts the run.
  const char* const orden[] = {"carpeta_actual",   "boton_carpeta_actual", "carpeta_anterior", "boton_carpeta_anterior",
                               "isc_actual",       "boton_isc_actual",     "isc_anterior",     "boton_isc_anterior",
                               "fecha_corte",      "tipo_cambio",          "edad_minima",      "boton_salir",
                               "boton_configuracion", "boton_cancelar",    "boton_validar"};
  // Widgets are found by object name. A name with no widget is skipped, and the chain continues
  // from the last one found.
  QWidget* anterior = nullptr;
  for (const char* nombre : orden) {
    auto* w = findChild<QWidget*>(nombre);
    if (anterior && w) setTabOrder(anterior, w);
    if (w) anterior = w;
  }
  // Lets eventFilter catch Enter in the age field.
  edad_minima_->installEventFilter(this);
}

VentanaPrincipal::~VentanaPrincipal() = default;

QWidget* VentanaPrincipal::crear_encabezado() {
  auto* marco = new QFrame(this);
  marco->setObjectName("encabezado");
  marco->setStyleSheet(estilo_marco_blanco());
  auto* fila = new QHBoxLayout(marco);
  fila->setContentsMargins(0, 0, 0, 0);
  fila->setSpacing(0);
  // A missing or unreadable logo leaves the title alone.
  QPixmap imagen(QString::fromStdString(ruta_recurso("assets/norvatek_logo.png").string()));
  // With no logo, the title gets a 24-pixel left margin instead.
  if (!imagen.isNull()) {
    auto* logo = new QLabel(marco);
    logo->setObjectName("logo");
    logo->setPixmap(imagen);
    logo->setContentsMargins(24, 4, 18, 4);
    fila->addWidget(logo);
  }
  auto* titulo = _etiqueta(TITULO_VENTANA, fuente(20, true), color("tinta"), marco);
  titulo->setObjectName("titulo");
  titulo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  titulo->setContentsMargins(imagen.isNull() ? 24 : 0, 0, 24, 0);
  fila->addWidget(titulo, 1);
  return marco;
}

// The minimum width is `ancho` times the width of "0" in the field's font.
QLineEdit* VentanaPrincipal::crear_entrada(QWidget* contenedor, const QString& nombre, int ancho) {
  auto* campo = new QLineEdit(contenedor);
  campo->setObjectName(nombre);
  campo->setFont(fuente(9));
  campo->setStyleSheet(estilo_entrada(4));
  campo->setMinimumWidth(ancho_caracteres(campo->font(), ancho));
  return campo;
}

// The command is moved into the click handler, which owns it for the button's life.
QPushButton* VentanaPrincipal::crear_boton_seleccion(QWidget* contenedor, const QString& nombre,
                                                     std::function<void()> comando) {
  auto* boton = new QPushButton("Seleccionar", contenedor);
  boton->setObjectName(nombre);
  boton->setFont(fuente(9, true));
  boton->setStyleSheet(estilo_boton(color("azul"), color("blanco"), color("azul_oscuro"), false));
  boton->setCursor(Qt::PointingHandCursor);
  boton->setMinimumWidth(ancho_caracteres(boton->font(), 13));
  connect(boton, &QPushButton::clicked, this, [comando = std::move(comando)] { comando(); });
  return boton;
}

QWidget* VentanaPrincipal::crear_periodos() {
  QVBoxLayout* interior = nullptr;
  QWidget* banda = _banda_con_marco(this, "marco_periodos", QMargins(24, 16, 24, 8), interior);
  // The frame is the parent of every label, field and button of the band.
  QWidget* marco = interior->parentWidget();
  interior->addWidget(_etiqueta("Periodos de validación", fuente(11, true), color("tinta"), marco));
  auto* rejilla = new QGridLayout();
  rejilla->setHorizontalSpacing(10);
  rejilla->setVerticalSpacing(10);
  rejilla->setColumnStretch(1, 1);

  struct Fila {
    const char* etiqueta;
    const char* campo;
    const char* boton;
    std::function<void()> comando;
  };
  // The order of these four rows decides which element of campos becomes which member below.
  const Fila filas[] = {
      {"Carpeta ICC actual", "carpeta_actual", "boton_carpeta_actual", [this] { seleccionar_carpeta(); }},
      {"Carpeta ICC anterior", "carpeta_anterior", "boton_carpeta_anterior",
       [this] { seleccionar_periodo_anterior(); }},
      {"ISC_Saldos actual", "isc_actual", "boton_isc_actual", [this] { seleccionar_archivo_isc(Periodo::actual); }},
      {"ISC_Saldos anterior", "isc_anterior", "boton_isc_anterior",
       [this] { seleccionar_archivo_isc(Periodo::anterior); }},
  };
  QLineEdit* campos[4] = {};
  for (int i = 0; i < 4; ++i) {
    auto* etiqueta = _etiqueta(filas[i].etiqueta, fuente(9, true), color("tinta_secundaria"), marco);
    campos[i] = crear_entrada(marco, filas[i].campo, 72);
    QPushButton* boton = crear_boton_seleccion(marco, filas[i].boton, filas[i].comando);
    rejilla->addWidget(etiqueta, i, 0, Qt::AlignLeft | Qt::AlignVCenter);
    rejilla->addWidget(campos[i], i, 1);
    rejilla->addWidget(boton, i, 2);
  }
  carpeta_actual_ = campos[0];
  carpeta_anterior_ = campos[1];
  isc_actual_ = campos[2];
  isc_anterior_ = campos[3];
  interior->addLayout(rejilla);

  // Enter in a folder field, or leaving it, refreshes that period's column.
  connect(carpeta_actual_, &QLineEdit::returnPressed, this, [this] { actualizar_matriz(Periodo::actual); });
  connect(carpeta_anterior_, &QLineEdit::returnPressed, this, [this] { actualizar_matriz(Periodo::anterior); });
  // Along with returnPressed, FocusOut on a folder field refreshes that period's column through
  // eventFilter.
  carpeta_actual_->installEventFilter(this);
  carpeta_anterior_->installEventFilter(this);
  return banda;
}

// Row 0 is the dark header. Each entry of ARCHIVOS_ICC then gets a row, with the anterior column
// at 1 and the actual column at 2.
QWidget* VentanaPrincipal::crear_matriz() {
  QVBoxLayout* interior = nullptr;
  QWidget* banda = _banda_con_marco(this, "marco_matriz", QMargins(24, 6, 24, 6), interior);
  QWidget* marco = interior->parentWidget();
  interior->addWidget(_etiqueta("Disponibilidad de archivos ICC", fuente(11, true), color("tinta"), marco));

  auto* rejilla = new QGridLayout();
  rejilla->setSpacing(0);
  rejilla->setColumnStretch(0, 1);
  const QFont negrita = fuente(9, true);
  const QFont marca = fuente(11, true);
  const auto celda_encabezado = [&](const QString& texto, int columna, Qt::Alignment alineacion, int ancho) {
    auto* c = new QLabel(texto, marco);
    c->setFont(negrita);
    c->setAlignment(alineacion | Qt::AlignVCenter);
    c->setStyleSheet(QString("QLabel { background-color: %1; color: %2; padding: 5px 8px; }")
                         .arg(qcolor_texto(color("tinta")), qcolor_texto(color("blanco"))));
    c->setMinimumWidth(ancho_caracteres(negrita, ancho));
    rejilla->addWidget(c, 0, columna);
  };
  celda_encabezado("Archivo ICC", 0, Qt::AlignLeft, 48);
  celda_encabezado("Anterior", 1, Qt::AlignHCenter, 15);
  celda_encabezado("Actual", 2, Qt::AlignHCenter, 15);

  int fila = 1;
  for (const auto& [clave, etiqueta] : ARCHIVOS_ICC) {
    // Data rows start at 1, so odd rows are tinted. For example, rows 1, 3 and 5 use fila_alterna
    // and rows 2 and 4 use white.
    const std::string_view fondo = fila % 2 == 1 ? color("fila_alterna") : color("blanco");
    auto* nombre = new QLabel(_q(etiqueta), marco);
    nombre->setObjectName(_q("archivo_" + clave));
    nombre->setFont(fuente(9));
    nombre->setStyleSheet(QString("QLabel { background-color: %1; color: %2; padding: 5px 8px; }")
                              .arg(qcolor_texto(fondo), qcolor_texto(color("tinta_secundaria"))));
    nombre->setMinimumWidth(ancho_caracteres(nombre->font(), 48));
    rejilla->addWidget(nombre, fila, 0);
    int columna = 1;
    for (Periodo p : {Periodo::anterior, Periodo::actual}) {
      auto* celda = new QLabel(marco);
      // For example, the actual period and key clave give "estado_actual_" followed by the key.
      celda->setObjectName(_q(std::string("estado_") + _nombre_periodo(p) + "_" + clave));
      celda->setFont(marca);
      celda->setAlignment(Qt::AlignCenter);
      celda->setMinimumWidth(ancho_caracteres(marca, 15));
      // actualizar_matriz later finds each cell here by period and then key.
      etiquetas_estado_[p][clave] = celda;
      // The starting state shows the anterior column as "—" and every actual file as missing,
      // matching what actualizar_matriz paints for empty folders.
      if (p == Periodo::anterior)
        pintar_estado(celda, "—", color("texto_secundario"), color("fila_alterna"));
      else
        pintar_estado(celda, "✗", color("rojo"), color("rojo_fondo"));
      rejilla->addWidget(celda, fila, columna++);
    }
    ++fila;
  }
  interior->addLayout(rejilla);
  return banda;
}

QWidget* VentanaPrincipal::crear_parametros() {
  QVBoxLayout* interior = nullptr;
  QWidget* banda = _banda_con_marco(this, "marco_parametros", QMargins(24, 6, 24, 6), interior);
  QWidget* marco = interior->parentWidget();
  interior->addWidget(_etiqueta("Parámetros requeridos", fuente(11, true), color("tinta"), marco));
  auto* fila = new QHBoxLayout();
  fila->setSpacing(10);
  const auto etiqueta = [&](const char* texto) {
    fila->addWidget(_etiqueta(texto, fuente(9, true), color("tinta_secundaria"), marco));
  };
  etiqueta("Fecha de corte (yyyymmdd)");
  fecha_corte_ = crear_entrada(marco, "fecha_corte", 12);
  // Prefilled from ultimo_dia_mes_anterior in yyyymmdd form; aplicar_valores_iniciales may replace
  // it.
  fecha_corte_->setText(_q(texto_yyyymmdd(ultimo_dia_mes_anterior())));
  fila->addWidget(fecha_corte_, 1);
  fila->addSpacing(8);
  etiqueta("Tipo de cambio oficial");
  tipo_cambio_ = crear_entrada(marco, "tipo_cambio", 12);
  fila->addWidget(tipo_cambio_, 1);
  fila->addSpacing(8);
  etiqueta("Edad mínima");
  // CampoEdad is limited to the range 0 to 120.
  edad_minima_ = new CampoEdad(0, 120, marco);
  edad_minima_->setObjectName("edad_minima");
  edad_minima_->setFont(fuente(9));
  edad_minima_->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  // The arrows are drawn as CSS triangles. Side borders in the button's celeste colour, with one
  // tinta border, leave a tinta triangle pointing up or down.
  edad_minima_->setStyleSheet(
      estilo_entrada(3) +
      QString(" QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { background-color: %1; width: 16px;"
              " border: none; }"
              " QAbstractSpinBox::up-arrow { image: none; width: 0; height: 0; border-left: 4px solid %1;"
              " border-right: 4px solid %1; border-bottom: 5px solid %2; }"
              " QAbstractSpinBox::down-arrow { image: none; width: 0; height: 0; border-left: 4px solid %1;"
              " border-right: 4px solid %1; border-top: 5px solid %2; }")
          .arg(qcolor_texto(color("celeste")), qcolor_texto(color("tinta"))));
  // Eight characters plus 24 pixels, enough for the 16-pixel-wide arrow buttons set in the style
  // sheet.
  edad_minima_->setMinimumWidth(ancho_caracteres(edad_minima_->font(), 8) + 24);
  // 18 is the default age; aplicar_valores_iniciales may replace it.
  edad_minima_->establecer_texto("18");
  fila->addWidget(edad_minima_, 1);
  interior->addLayout(fila);
  return banda;
}

QWidget* VentanaPrincipal::crear_acciones() {
  auto* banda = new QWidget(this);
  banda->setObjectName("barra_acciones");
  auto* fila = new QHBoxLayout(banda);
  fila->setContentsMargins(24, 6, 24, 10);
  fila->setSpacing(10);

  // The processing state and, beneath it, the running job's phase and how far it is.
  auto* columna_estado = new QVBoxLayout();
  columna_estado->setSpacing(2);
  auto* fila_estado = new QHBoxLayout();
  fila_estado->setSpacing(10);
  // Idle text; iniciar_estado_procesando and finalizar_estado_procesando rewrite it and its
  // colour.
  estado_ = _etiqueta("Listo para validar", fuente(9, true), color("texto_secundario"), banda);
  estado_->setObjectName("estado");
  fila_estado->addWidget(estado_);

  // The holder keeps its fixed size while the bar inside it is hidden, so the status row does not
  // shift when a run starts or ends.
  auto* soporte = new QWidget(banda);
  soporte->setObjectName("soporte_progreso");
  soporte->setFixedSize(ANCHO_BARRA, 12);
  barra_ = new BarraIndeterminada(soporte);
  barra_->setObjectName("barra_progreso");
  barra_->setGeometry(0, 3, ANCHO_BARRA, 6);
  barra_->hide();
  fila_estado->addWidget(soporte);
  fila_estado->addStretch(1);
  columna_estado->addLayout(fila_estado);
  avance_ = _etiqueta("", fuente(8), color("texto_secundario"), banda);
  avance_->setObjectName("avance");
  // As wide as the status row leaves it; a longer line is cut at its end, never widening the row.
  avance_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  // One line of height is reserved even when the label is empty, so the bar does not jump when
  // text appears.
  avance_->setMinimumHeight(QFontMetrics(avance_->font()).height());
  columna_estado->addWidget(avance_);
  fila->addLayout(columna_estado, 1);

  auto* salir = new QPushButton("Salir", banda);
  boton_salir_ = salir;
  salir->setObjectName("boton_salir");
  salir->setFont(fuente(10, true));
  salir->setStyleSheet(estilo_boton(color("blanco"), color("tinta"), color("celeste"), true));
  salir->setCursor(Qt::PointingHandCursor);
  salir->setMinimumWidth(ancho_caracteres(salir->font(), 10));
  // close() goes through closeEvent, which during a run asks first and may defer the close.
  connect(salir, &QPushButton::clicked, this, [this] { close(); });

  boton_cancelar_ = new QPushButton("Cancelar validación", banda);
  boton_cancelar_->setObjectName("boton_cancelar");
  boton_cancelar_->setFont(fuente(9, true));
  boton_cancelar_->setStyleSheet(estilo_boton(color("blanco"), color("rojo"), color("rojo_fondo"), true));
  boton_cancelar_->setCursor(Qt::PointingHandCursor);
  // Shown only while a run is in progress, by iniciar_estado_procesando.
  boton_cancelar_->hide();
  connect(boton_cancelar_, &QPushButton::clicked, this, [this] { cancelar_validacion(); });

  boton_configuracion_ = new QPushButton(banda);
  boton_configuracion_->setObjectName("boton_configuracion");
  boton_configuracion_->setFont(fuente(9, true));
  boton_configuracion_->setStyleSheet(estilo_boton(color("azul"), color("blanco"), color("azul_oscuro"), false));
  boton_configuracion_->setCursor(Qt::PointingHandCursor);
  boton_configuracion_->setMinimumWidth(ancho_caracteres(boton_configuracion_->font(), 24));
  connect(boton_configuracion_, &QPushButton::clicked, this, [this] { abrir_configuracion_validaciones(); });
  // Sets the button's first text from the number of excluded validations.
  actualizar_boton_configuracion();

  boton_validar_ = new QPushButton(TEXTO_VALIDAR, banda);
  boton_validar_->setObjectName("boton_validar");
  boton_validar_->setFont(fuente(10, true));
  boton_validar_->setStyleSheet(estilo_boton(color("tinta"), color("blanco"), color("azul_oscuro"), false));
  boton_validar_->setCursor(Qt::PointingHandCursor);
  boton_validar_->setMinimumWidth(ancho_caracteres(boton_validar_->font(), 18));
  connect(boton_validar_, &QPushButton::clicked, this, [this] { al_validar(); });

  // The action buttons share one height whatever their font.
  const int alto = std::max({salir->sizeHint().height(), boton_configuracion_->sizeHint().height(),
                             boton_validar_->sizeHint().height(), boton_cancelar_->sizeHint().height()});
  // Applied to all four buttons, including the hidden cancel button, so showing it does not change
  // the row's height.
  for (QPushButton* b : {salir, boton_configuracion_, boton_cancelar_, boton_validar_}) b->setFixedHeight(alto);

  fila->addWidget(salir);
  fila->addWidget(boton_configuracion_);
  fila->addWidget(boton_cancelar_);
  fila->addWidget(boton_validar_);
  return banda;
}

QWidget* VentanaPrincipal::crear_pie() {
  auto* pie = new QWidget(this);
  pie->setObjectName("pie");
  QPalette paleta = pie->palette();
  paleta.setColor(QPalette::Window, QColor(qcolor_texto(color("tinta"))));
  pie->setPalette(paleta);
  pie->setAutoFillBackground(true);
  auto* fila = new QHBoxLayout(pie);
  fila->setContentsMargins(24, 9, 24, 9);
  fila->setSpacing(0);
  auto* credito = _etiqueta(_q(pie_autor_vigente()) + " | Web: ", fuente(8), COLOR_PIE_CREDITO, pie);
  credito->setObjectName("credito");
  auto* enlace = _etiqueta(_q(sitio_web_vigente()), fuente(8, false, true), color("menta"), pie);
  enlace->setObjectName("enlace_sitio");
  enlace->setCursor(Qt::PointingHandCursor);
  // eventFilter opens the site when this label gets a left-button release.
  enlace->installEventFilter(this);
  fila->addWidget(credito);
  fila->addWidget(enlace);
  fila->addStretch(1);
  return pie;
}

// Enter in the age field starts a run unless one is running, and is consumed either way. Focus
// leaving a folder field refreshes its column and passes on. A left-click release on the footer
// link opens the site.
bool VentanaPrincipal::eventFilter(QObject* objeto, QEvent* evento) {
  if (evento->type() == QEvent::KeyPress && objeto == edad_minima_) {
    const int tecla = static_cast<QKeyEvent*>(evento)->key();
    if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
      if (!procesando_) al_validar();
      return true;
    }
  } else if (evento->type() == QEvent::FocusOut) {
    if (objeto == carpeta_actual_) actualizar_matriz(Periodo::actual);
    if (objeto == carpeta_anterior_) actualizar_matriz(Periodo::anterior);
  } else if (evento->type() == QEvent::MouseButtonRelease && objeto->objectName() == "enlace_sitio") {
    if (static_cast<QMouseEvent*>(evento)->button() == Qt::LeftButton) {
      dialogos_.abrir_direccion(_q(sitio_web_vigente()));
      return true;
    }
  }
  return QWidget::eventFilter(objeto, evento);
}

// Empty values leave the defaults, such as the prefilled date and the age 18. Both columns are
// then refreshed, which may also fill the ISC fields.
void VentanaPrincipal::aplicar_valores_iniciales(const ValoresVentana& v) {
  const auto poner = [](QLineEdit* campo, const std::string& texto) {
    if (!texto.empty()) campo->setText(QString::fromStdString(texto));
  };
  poner(carpeta_actual_, v.carpeta_actual);
  poner(carpeta_anterior_, v.carpeta_anterior);
  poner(isc_actual_, v.isc_actual);
  poner(isc_anterior_, v.isc_anterior);
  poner(fecha_corte_, v.fecha_corte);
  poner(tipo_cambio_, v.tipo_cambio);
  if (!v.edad_minima.empty()) edad_minima_->establecer_texto(QString::fromStdString(v.edad_minima));
  actualizar_matriz(Periodo::actual);
  actualizar_matriz(Periodo::anterior);
}

QLineEdit* VentanaPrincipal::campo_carpeta(Periodo periodo) const {
  return periodo == Periodo::actual ? carpeta_actual_ : carpeta_anterior_;
}

QLineEdit* VentanaPrincipal::campo_isc(Periodo periodo) const {
  return periodo == Periodo::actual ? isc_actual_ : isc_anterior_;
}

void VentanaPrincipal::pintar_estado(QLabel* celda, const QString& marca, std::string_view texto,
                                     std::string_view fondo) {
  celda->setText(marca);
  celda->setStyleSheet(QString("QLabel { background-color: %1; color: %2; padding: 3px 8px; }")
                           .arg(qcolor_texto(fondo), qcolor_texto(texto)));
}

// The ISC field is overwritten with the ledger found in the folder when it is empty, still holds
// the last automatic path, or does not name an existing file. For example, folder A with a ledger
// fills the field and records it as automatic. Switching to a folder without one then clears both.
// A user's own existing file is kept, and its automatic record is dropped.
void VentanaPrincipal::actualizar_matriz(Periodo periodo) {
  const std::string carpeta = _texto(campo_carpeta(periodo));
  const std::string encontrado = carpeta.empty() ? std::string() : buscar_archivo_isc(carpeta);

  QLineEdit* campo = campo_isc(periodo);
  QString& automatica = rutas_isc_automaticas_[periodo];
  const std::string actual = _texto(campo);
  // misma_carpeta compares any two paths once absolute and normalised.
  const bool es_automatica =
      !automatica.isEmpty() && !actual.empty() && misma_carpeta(actual, automatica.toStdString());
  if (!encontrado.empty() && (actual.empty() || es_automatica || !_es_archivo(actual))) {
    campo->setText(QString::fromStdString(encontrado));
    automatica = QString::fromStdString(encontrado);
  } else if (encontrado.empty() && es_automatica) {
    campo->clear();
    automatica.clear();
  } else if (!es_automatica) {
    automatica.clear();
  }

  RutasDetectadas& rutas = rutas_detectadas_[periodo];
  // The detected paths are rebuilt from the current folder text, including the empty one.
  rutas = detectar_archivos_icc(carpeta);
  for (const auto& [clave, etiqueta] : ARCHIVOS_ICC) {
    QLabel* celda = etiquetas_estado_[periodo][clave];
    // An empty anterior folder shows "—". Otherwise each file shows ✓ when its key has a non-empty
    // detected path, and ✗ when it does not.
    if (periodo == Periodo::anterior && carpeta.empty())
      pintar_estado(celda, "—", color("texto_secundario"), color("fila_alterna"));
    else if (!rutas[clave].empty())
      pintar_estado(celda, "✓", color("verde"), color("verde_fondo"));
    else
      pintar_estado(celda, "✗", color("rojo"), color("rojo_fondo"));
  }
}

// Starting place, in order: the field's own value if it is an existing folder (or file, for a
// ledger). Next, for a ledger, its period's folder. Then the remembered place if it still exists,
// then the parent of the other period's folder, and finally empty, which leaves the choice to the
// toolkit.
QString VentanaPrincipal::inicio_selector(const char* clave) const {
  const std::string_view c = clave;
  const bool carpeta = c == LUGAR_CARPETA_ACTUAL || c == LUGAR_CARPETA_ANTERIOR;
  const Periodo periodo = c == LUGAR_CARPETA_ACTUAL || c == LUGAR_ISC_ACTUAL ? Periodo::actual : Periodo::anterior;
  const QString propia = (carpeta ? campo_carpeta(periodo) : campo_isc(periodo))->text().trimmed();
  if (carpeta ? _es_carpeta(propia) : _es_archivo(propia.toStdString())) return propia;
  // A ledger file's picker opens in its period's folder.
  if (!carpeta) {
    const QString carpeta_periodo = campo_carpeta(periodo)->text().trimmed();
    if (_es_carpeta(carpeta_periodo)) return carpeta_periodo;
  }
  // Stored under keys such as "lugares/isc_actual".
  const QString recordado = _ajustes_usuario()->value(QString("lugares/") + clave).toString();
  if (!recordado.isEmpty() && QFileInfo::exists(recordado)) return recordado;
  // The other period's folder, whose sibling the chosen one usually is.
  const QString otra = campo_carpeta(periodo == Periodo::actual ? Periodo::anterior : Periodo::actual)->text().trimmed();
  // absolutePath of a folder is its parent. For example, another period at /datos/mes_b starts the
  // picker at /datos.
  if (_es_carpeta(otra)) return QFileInfo(otra).absolutePath();
  return {};
}

void VentanaPrincipal::recordar_lugar(const char* clave, const QString& ruta) const {
  _ajustes_usuario()->setValue(QString("lugares/") + clave, ruta);
}

void VentanaPrincipal::seleccionar_carpeta() {
  const QString carpeta = dialogos_.elegir_carpeta(this, "Seleccionar carpeta ICC del periodo actual",
                                                   inicio_selector(LUGAR_CARPETA_ACTUAL));
  // Cancelling the picker changes neither the field nor the remembered place.
  if (carpeta.isEmpty()) return;
  recordar_lugar(LUGAR_CARPETA_ACTUAL, carpeta);
  carpeta_actual_->setText(carpeta);
  actualizar_matriz(Periodo::actual);
}

void VentanaPrincipal::seleccionar_periodo_anterior() {
  const QString carpeta = dialogos_.elegir_carpeta(this, "Seleccionar carpeta ICC del periodo anterior",
                                                   inicio_selector(LUGAR_CARPETA_ANTERIOR));
  if (carpeta.isEmpty()) return;
  recordar_lugar(LUGAR_CARPETA_ANTERIOR, carpeta);
  carpeta_anterior_->setText(carpeta);
  actualizar_matriz(Periodo::anterior);
}

void VentanaPrincipal::seleccionar_archivo_isc(Periodo periodo) {
  const char* clave = periodo == Periodo::actual ? LUGAR_ISC_ACTUAL : LUGAR_ISC_ANTERIOR;
  const QString archivo = dialogos_.elegir_archivo(
      this, QString("Seleccionar ISC_Saldos del período %1").arg(_nombre_periodo(periodo)), FILTROS_ISC,
      inicio_selector(clave));
  if (archivo.isEmpty()) return;
  recordar_lugar(clave, archivo);
  campo_isc(periodo)->setText(archivo);
  // A picked ledger is no longer automatic, so later refreshes keep it as long as it exists.
  rutas_isc_automaticas_[periodo].clear();
}

// Runs the checks in order: folders, then a refresh of both columns so the detected paths match
// the fields, then the files, then the parameters. Any failure shows a box and returns before the
// window enters the processing state. An exception after the state is entered restores the idle
// state.
void VentanaPrincipal::al_validar() {
  // Every failed check shows its box and leaves the window as it was.
  const auto error = [this](const QString& titulo, const std::exception& e) {
    dialogos_.mostrar_error(this, titulo, QString::fromUtf8(e.what()));
  };
  try {
    SeleccionArchivos seleccion;
    seleccion.carpeta_actual = _texto(carpeta_actual_);
    seleccion.carpeta_anterior = _texto(carpeta_anterior_);
    revisar_carpetas_seleccionadas(seleccion.carpeta_actual, seleccion.carpeta_anterior);

    actualizar_matriz(Periodo::actual);
    actualizar_matriz(Periodo::anterior);
    seleccion.isc_actual = _texto(isc_actual_);
    seleccion.isc_anterior = _texto(isc_anterior_);
    seleccion.rutas_actuales = rutas_detectadas_[Periodo::actual];
    seleccion.rutas_anteriores = rutas_detectadas_[Periodo::anterior];
    revisar_archivos_seleccionados(seleccion);

    ParametrosInterfaz parametros;
    try {
      parametros = validar_parametros_interfaz(fecha_corte_->text().toStdString(), tipo_cambio_->text().toStdString(),
                                               edad_minima_->texto().toStdString(), true);
    } catch (const ErrorZema& e) {
      // Only a parameter error gets this title; other exceptions reach the outer handler and are
      // titled "Error".
      error("Parámetros incompletos", e);
      return;
    }
    ParametrosTrabajo trabajo =
        crear_parametros_trabajo(seleccion, parametros, configuracion_.validaciones_excluidas,
                                 configuracion_.porcentajes, configuracion_.ruta_configuracion);

    iniciar_estado_procesando();
    cola_resultados_->tomar_avance();  // a line a former job left
    // The callback holds its own copies of the queue pointer and of observador_avance_ as it was
    // at this moment. Each progress line goes to the queue and then to the observer when one is
    // set.
    control_ = std::make_shared<ControlEjecucion>(
        [cola = cola_resultados_, observador = observador_avance_](const std::string& linea) {
          cola->avisar(linea);
          if (observador) observador(linea);
        });
    iniciar_validacion_en_segundo_plano(std::move(trabajo), cola_resultados_, control_);
    // The first poll comes after INTERVALO_SONDEO_MS.
    sondeo_->start();
  } catch (const std::exception& e) {
    if (procesando_) finalizar_estado_procesando("La validación no pudo completarse", color("rojo"));
    error("Error", e);
  }
}

// Disables Validar and shows the cancel button and the bar. repaint() paints at once, before
// al_validar returns to the event loop.
void VentanaPrincipal::iniciar_estado_procesando() {
  procesando_ = true;
  boton_validar_->setEnabled(false);
  boton_validar_->setText(TEXTO_PROCESANDO);
  estado_->setText("Procesando archivos ICC e ISC...");
  estado_->setStyleSheet(QString("QLabel { color: %1; }").arg(qcolor_texto(color("azul"))));
  avance_->clear();
  boton_cancelar_->setEnabled(true);
  boton_cancelar_->show();
  barra_->iniciar();
  setCursor(Qt::WaitCursor);
  repaint();
}

// Resetting control_ makes cancelar_validacion return early until the next run.
void VentanaPrincipal::finalizar_estado_procesando(const QString& texto, std::string_view color_texto) {
  procesando_ = false;
  control_.reset();
  barra_->detener();
  avance_->clear();
  // The focus leaves the button before it hides, so it does not jump elsewhere.
  if (boton_cancelar_->hasFocus()) boton_validar_->setFocus();
  boton_cancelar_->hide();
  boton_validar_->setEnabled(true);
  boton_validar_->setText(TEXTO_VALIDAR);
  estado_->setText(texto);
  estado_->setStyleSheet(QString("QLabel { color: %1; }").arg(qcolor_texto(color_texto)));
  unsetCursor();
  repaint();
}

void VentanaPrincipal::revisar_resultado_validacion() {
  // The latest progress text from tomar_avance, if any, replaces the label before the result is
  // checked.
  if (const std::optional<std::string> linea = cola_resultados_->tomar_avance()) avance_->setText(_q(*linea));
  const std::optional<ResultadoTrabajo> resultado = cola_resultados_->tomar();
  if (!resultado) {
    // No result yet: the next poll is scheduled.
    sondeo_->start();
    return;
  }
  mostrar_resultado(*resultado);
  // A close asked for during the job happens now that the job has ended.
  if (cierre_pendiente_) close();
}

// Always ends the processing state first, so the buttons are back before any box appears.
void VentanaPrincipal::mostrar_resultado(const ResultadoTrabajo& resultado) {
  const QString detalle = QString::fromStdString(resultado.detalle);
  switch (resultado.estado) {
    case ResultadoTrabajo::Estado::cancelado:
      // A cancelled run only changes the status text; no box is shown.
      finalizar_estado_procesando(_q(MENSAJE_VALIDACION_CANCELADA), color("texto_secundario"));
      return;
    case ResultadoTrabajo::Estado::completado:
      finalizar_estado_procesando("Validación completada", color("verde"));
      if (cierre_pendiente_) {
        // The job was already putting its workbook in place when the window was closed.
        dialogos_.mostrar_informacion(this, "Validación completa",
                                      "El libro de resultados se terminó de guardar antes de salir:\n" + detalle);
        return;
      }
      switch (dialogos_.mostrar_resultado(this, "Validación completa", "Archivo de resultados guardado en:",
                                          detalle)) {
        case AccionResultado::abrir_libro: dialogos_.abrir_ruta(detalle); break;
        // absolutePath of the workbook's path is the folder that holds it.
        case AccionResultado::abrir_carpeta: dialogos_.abrir_ruta(QFileInfo(detalle).absolutePath()); break;
        case AccionResultado::cerrar: break;
      }
      return;
    case ResultadoTrabajo::Estado::error:
      finalizar_estado_procesando("La validación no pudo completarse", color("rojo"));
      // After a pending close, the message adds that no workbook was saved.
      dialogos_.mostrar_error(this, "Error",
                              (cierre_pendiente_ ? "No se guardó el libro de resultados. Error al validar: "
                                                 : "Error al validar: ") +
                                  detalle);
      return;
  }
}

// Does nothing when idle or after the run's control has been dropped.
void VentanaPrincipal::cancelar_validacion() {
  if (!procesando_ || !control_) return;
  // Disabled so a second click cannot repeat the request.
  boton_cancelar_->setEnabled(false);
  // Never waits: the job sees the request at its next check and its outcome arrives as usual.
  estado_->setText(control_->cancelar() ? TEXTO_CANCELANDO : TEXTO_GUARDANDO);
}

// Idle closes at once. During a run the close is always refused here. The first confirmed request
// sets cierre_pendiente_ and cancels. revisar_resultado_validacion calls close() again once the
// result is shown, and by then procesando_ is false.
void VentanaPrincipal::closeEvent(QCloseEvent* evento) {
  if (!procesando_) {
    evento->accept();
    return;
  }
  // The window stays until the job has ended (within a fraction of a second once asked to stop).
  evento->ignore();
  // A close already pending is not asked about again.
  if (cierre_pendiente_) return;
  if (!dialogos_.preguntar(this, "Validación en curso",
                           "La validación todavía no termina.\n\nSi sale ahora, la validación se cancelará y no "
                           "se guardará el libro de resultados (si ya se está guardando, se termina de guardar "
                           "antes de salir).\n\n¿Desea salir?"))
    return;
  cierre_pendiente_ = true;
  cancelar_validacion();
}

// For example, three excluded codes give "Validaciones (3 desact.)".
void VentanaPrincipal::actualizar_boton_configuracion() {
  const size_t n = configuracion_.validaciones_excluidas.size();
  boton_configuracion_->setText(n == 0 ? QString("Validaciones") : QString("Validaciones (%1 desact.)").arg(n));
}

void VentanaPrincipal::establecer_validaciones_excluidas(std::set<std::string> codigos) {
  configuracion_.validaciones_excluidas = std::move(codigos);
  actualizar_boton_configuracion();
}

// If the catalogue cannot be built, only an error box appears. Otherwise a non-modal dialog opens
// and deletes itself when closed. Its save callback replaces the excluded set and the button text.
void VentanaPrincipal::abrir_configuracion_validaciones() {
  std::vector<EntradaCatalogo> catalogo;
  try {
    catalogo = obtener_catalogo_validaciones(reglas_del_sistema());
  } catch (const std::exception& e) {
    dialogos_.mostrar_error(this, "Error",
                            "No se pudo abrir la configuración de validaciones: " + QString::fromUtf8(e.what()));
    return;
  }
  auto* dialogo = new DialogoValidaciones(std::move(catalogo), configuracion_.validaciones_excluidas,
                                          configuracion_.ruta_configuracion, dialogos_, this);
  dialogo->al_guardar = [this](std::set<std::string> codigos) { establecer_validaciones_excluidas(std::move(codigos)); };
  dialogo->setAttribute(Qt::WA_DeleteOnClose);
  dialogo->show();
}

}  // namespace zema::gui
