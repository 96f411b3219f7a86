/*
 * Shows the catalogue's validations in a modal dialog of three bands (search, table and buttons)
 * over state keyed by code. orden_ holds the display order, definiciones_ each code's texts and
 * folded search text, and activas_ each code's on or off state. Every change goes through activas_
 * and then refrescar_tabla, which rebuilds all rows for the current search instead of editing them
 * in place. Each row keeps its code in column 0's UserRole data, which the click, space-key and
 * selection paths read back. Saving writes the inactive codes to the settings file, then calls
 * al_guardar and closes.
 */
#include "gui/dialogo_validaciones.h"

#include <algorithm>
#include <array>
#include <utility>

#include <QFontMetrics>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "gui/dialogos.h"
#include "gui/estilo.h"
#include "nucleo/texto.h"
#include "reference/configuracion.h"

namespace zema::gui {

namespace {

// Converts with an explicit length, so a view that isn't null-terminated converts correctly.
QString _q(std::string_view texto) {
  return QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size()));
}

// One column of the table: heading, width, minimum width and alignment.
struct Columna {
  const char* encabezado;
  int ancho;
  int minimo;
  Qt::Alignment alineacion;
};

// Widths are in pixels. Columns 0, 1 and 4 are fixed. The minimums are enforced only when columns
// 2 and 3 are dragged, and column 4's minimum is the floor for ajustar_descripcion and for the
// dialog's minimum width.
constexpr std::array<Columna, 5> COLUMNAS = {{
    {"Activa", 70, 70, Qt::AlignHCenter},
    {"Regla", 175, 135, Qt::AlignLeft},
    {"Archivo", 180, 140, Qt::AlignLeft},
    {"Tipo", 100, 90, Qt::AlignHCenter},
    {"Descripción", 480, 260, Qt::AlignLeft},
}};
// Clicks toggle the state only on this column.
constexpr int COLUMNA_ACTIVA = 0;

}  // namespace

DialogoValidaciones::DialogoValidaciones(std::vector<EntradaCatalogo> catalogo, const std::set<std::string>& excluidas,
                                         std::filesystem::path ruta_configuracion, Dialogos& dialogos, QWidget* padre)
    : QDialog(padre), ruta_configuracion_(std::move(ruta_configuracion)), dialogos_(dialogos) {
  // A code listed twice keeps its first place and the texts of its last entry.
  for (auto& entrada : catalogo) {
    // The code is copied because entrada, and with it regla, is moved into the Definicion below.
    const std::string codigo = entrada.regla;
    // Only a first sighting enters orden_, while the map assignment overwrites: entries A, B, A
    // give orden_ A, B, with A's texts taken from the third entry.
    if (!definiciones_.count(codigo)) orden_.push_back(codigo);
    // Joining the four texts with spaces lets a term match within any field, or across the space
    // where two fields meet.
    std::string busqueda =
        plegar_mayusculas(entrada.regla + " " + entrada.archivo + " " + entrada.tipo + " " + entrada.descripcion);
    definiciones_[codigo] = Definicion{std::move(entrada), std::move(busqueda)};
  }
  // Every catalogue code gets an entry here, which the at() lookups elsewhere rely on; excluded
  // codes that aren't in the catalogue are ignored.
  for (const auto& codigo : orden_) activas_[codigo] = !excluidas.count(codigo);

  setObjectName("dialogo_validaciones");
  setWindowTitle("Configurar validaciones");
  setModal(true);
  resize(1040, 680);
  setMinimumSize(820, 520);
  setFont(fuente(9));
  QPalette paleta = palette();
  paleta.setColor(QPalette::Window, QColor(qcolor_texto(color("fondo"))));
  setPalette(paleta);
  setAutoFillBackground(true);

  auto* columna = new QVBoxLayout(this);
  columna->setContentsMargins(0, 0, 0, 0);
  columna->setSpacing(0);

  // Filter band.
  auto* banda_filtro = new QWidget(this);
  auto* externo_filtro = new QVBoxLayout(banda_filtro);
  externo_filtro->setContentsMargins(18, 18, 18, 8);
  auto* marco_filtro = new QFrame(banda_filtro);
  marco_filtro->setStyleSheet(estilo_marco_blanco());
  auto* fila_filtro = new QHBoxLayout(marco_filtro);
  fila_filtro->setContentsMargins(14, 10, 14, 10);
  fila_filtro->setSpacing(12);
  auto* titulo = new QLabel("Validaciones", marco_filtro);
  titulo->setFont(fuente(12, true));
  titulo->setStyleSheet(QString("QLabel { color: %1; }").arg(qcolor_texto(color("tinta"))));
  busqueda_ = new QLineEdit(marco_filtro);
  busqueda_->setObjectName("busqueda");
  busqueda_->setFont(fuente(9));
  busqueda_->setStyleSheet(estilo_entrada(5));
  busqueda_->setMinimumWidth(ancho_caracteres(busqueda_->font(), 48));
  conteo_ = new QLabel(marco_filtro);
  conteo_->setObjectName("conteo");
  conteo_->setFont(fuente(9, true));
  conteo_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  conteo_->setMinimumWidth(ancho_caracteres(conteo_->font(), 26));
  conteo_->setStyleSheet(QString("QLabel { color: %1; }").arg(qcolor_texto(color("texto_secundario"))));
  fila_filtro->addWidget(titulo);
  fila_filtro->addWidget(busqueda_, 1);
  fila_filtro->addWidget(conteo_);
  externo_filtro->addWidget(marco_filtro);
  columna->addWidget(banda_filtro);

  // Table band.
  auto* banda_tabla = new QWidget(this);
  auto* externo_tabla = new QVBoxLayout(banda_tabla);
  externo_tabla->setContentsMargins(18, 8, 18, 8);
  auto* marco_tabla = new QFrame(banda_tabla);
  marco_tabla->setStyleSheet(estilo_marco_blanco());
  auto* interior_tabla = new QVBoxLayout(marco_tabla);
  interior_tabla->setContentsMargins(1, 1, 1, 1);
  tabla_ = new QTreeWidget(marco_tabla);
  tabla_->setObjectName("tabla_validaciones");
  tabla_->setRootIsDecorated(false);
  tabla_->setItemsExpandable(false);
  tabla_->setUniformRowHeights(true);
  tabla_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  tabla_->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The description column takes the width left, so the table never scrolls sideways
  // (a click on a long description once moved "Activa" out of sight).
  tabla_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tabla_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  tabla_->setFrameShape(QFrame::NoFrame);
  tabla_->setColumnCount(static_cast<int>(COLUMNAS.size()));
  QTreeWidgetItem* encabezado = tabla_->headerItem();
  for (int i = 0; i < static_cast<int>(COLUMNAS.size()); ++i) {
    encabezado->setText(i, COLUMNAS[i].encabezado);
    encabezado->setTextAlignment(i, COLUMNAS[i].alineacion | Qt::AlignVCenter);
    tabla_->setColumnWidth(i, COLUMNAS[i].ancho);
  }
  tabla_->header()->setStretchLastSection(false);
  tabla_->header()->setSectionsMovable(false);
  tabla_->header()->setFont(fuente(9, true));
  // The code column fits the longest code of the whole catalogue (filtering never narrows it).
  const QFontMetrics medidas(tabla_->font());
  // The column starts at the default 175 and widens to the widest code plus 24 px; a code
  // measuring 200 px makes it 224.
  int ancho_codigo = COLUMNAS[1].ancho;
  for (const auto& codigo : orden_) ancho_codigo = std::max(ancho_codigo, medidas.horizontalAdvance(_q(codigo)) + 24);
  tabla_->setColumnWidth(1, ancho_codigo);
  // Only columns 2 and 3 stay user-resizable; the description is Fixed because ajustar_descripcion
  // sets its width.
  tabla_->header()->setSectionResizeMode(QHeaderView::Interactive);
  tabla_->header()->setSectionResizeMode(0, QHeaderView::Fixed);
  tabla_->header()->setSectionResizeMode(1, QHeaderView::Fixed);
  tabla_->header()->setSectionResizeMode(4, QHeaderView::Fixed);
  // The minimum dialog width is the four left columns, the description's minimum 260, 18 px
  // margins on both sides and 40 px more. With default widths and codes up to 151 px wide, that is
  // 70+175+180+100+260+36+40 = 861.
  int fijas = 0;
  for (int i = 0; i < 4; ++i) fijas += tabla_->columnWidth(i);
  setMinimumWidth(std::max(minimumWidth(), fijas + COLUMNAS[4].minimo + 2 * 18 + 40));
  // The initial 1040 width grows only when that minimum is larger, as with a very long code.
  if (width() < minimumWidth()) resize(minimumWidth(), height());
  // Each column keeps its own minimum width when the user drags its edge.
  connect(tabla_->header(), &QHeaderView::sectionResized, this, [this](int seccion, int, int nuevo) {
    // Fixed sections 0, 1 and 4 return early; after a drag of column 2 or 3, the description
    // refills the remaining width.
    if (seccion < 2 || seccion >= 4) return;
    if (nuevo < COLUMNAS[seccion].minimo) tabla_->setColumnWidth(seccion, COLUMNAS[seccion].minimo);
    ajustar_descripcion();
  });
  // Resizes of the viewport refit the description column in eventFilter.
  tabla_->viewport()->installEventFilter(this);
  connect(tabla_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* fila, int columna_clic) {
    if (columna_clic != COLUMNA_ACTIVA) return;
    // The code comes from the row's UserRole data rather than the shown text, and the flip
    // rebuilds every row.
    const std::string codigo = fila->data(0, Qt::UserRole).toString().toStdString();
    cambiar_estado({codigo}, !activas_.at(codigo));
  });
  // The table itself is filtered for the space key, which flips the selected rows.
  tabla_->installEventFilter(this);
  interior_tabla->addWidget(tabla_);
  externo_tabla->addWidget(marco_tabla);
  columna->addWidget(banda_tabla, 1);

  // Button band.
  auto* banda_botones = new QWidget(this);
  auto* fila_botones = new QHBoxLayout(banda_botones);
  fila_botones->setContentsMargins(18, 8, 18, 18);
  fila_botones->setSpacing(8);
  const std::string_view blanco = color("blanco");
  const std::string_view tinta = color("tinta");
  // The selection buttons act on the selected rows; the "todas" buttons act on all of orden_,
  // including codes the search hides.
  fila_botones->addWidget(crear_boton_configuracion(
      "Activar seleccionadas", "boton_activar_seleccionadas",
      [this] { cambiar_estado(codigos_seleccionados(), true); }, blanco, tinta));
  fila_botones->addWidget(crear_boton_configuracion(
      "Desactivar seleccionadas", "boton_desactivar_seleccionadas",
      [this] { cambiar_estado(codigos_seleccionados(), false); }, blanco, tinta));
  fila_botones->addWidget(crear_boton_configuracion(
      "Activar todas", "boton_activar_todas", [this] { cambiar_estado(todos_los_codigos(), true); }, blanco, tinta));
  fila_botones->addWidget(crear_boton_configuracion(
      "Desactivar todas", "boton_desactivar_todas", [this] { cambiar_estado(todos_los_codigos(), false); }, blanco,
      tinta));
  fila_botones->addStretch(1);
  fila_botones->addWidget(
      crear_boton_configuracion("Cancelar", "boton_cancelar", [this] { reject(); }, blanco, tinta));
  fila_botones->addWidget(crear_boton_configuracion(
      "Guardar", "boton_guardar", [this] { guardar_configuracion_validaciones(); }, tinta, blanco));
  columna->addWidget(banda_botones);

  // Each edit of the search rebuilds the table; the first call fills it and sets the count.
  connect(busqueda_, &QLineEdit::textChanged, this, [this] { refrescar_tabla(); });
  refrescar_tabla();
  busqueda_->setFocus();
}

QPushButton* DialogoValidaciones::crear_boton_configuracion(const QString& texto, const QString& nombre,
                                                            std::function<void()> comando, std::string_view fondo,
                                                            std::string_view texto_color) {
  auto* boton = new QPushButton(texto, this);
  boton->setObjectName(nombre);
  boton->setFont(fuente(9, true));
  boton->setCursor(Qt::PointingHandCursor);
  // Without autoDefault, Enter in the search box doesn't press a button such as Guardar.
  boton->setAutoDefault(false);
  boton->setStyleSheet(QString("QPushButton { background-color: %1; color: %2; border: 1px solid %3;"
                               " padding: 6px 14px; }"
                               " QPushButton:pressed { background-color: %4; color: %5; }")
                           .arg(qcolor_texto(fondo), qcolor_texto(texto_color), qcolor_texto(color("linea")),
                                qcolor_texto(color("celeste")), qcolor_texto(color("tinta"))));
  connect(boton, &QPushButton::clicked, this, [comando = std::move(comando)] { comando(); });
  return boton;
}

void DialogoValidaciones::actualizar_conteo() {
  size_t activas = 0;
  for (const auto& [codigo, activa] : activas_) activas += activa ? 1 : 0;
  // The counts cover the whole catalogue, not only the shown rows: 120 codes with 7 off show "113
  // activas | 7 desactivadas".
  conteo_->setText(QString("%1 activas | %2 desactivadas").arg(activas).arg(activas_.size() - activas));
}

void DialogoValidaciones::refrescar_tabla() {
  // The term is folded like texto_busqueda, so matching is a plain substring search; an empty term
  // shows every code.
  const std::string termino = plegar_mayusculas(recortar(busqueda_->text().toStdString()));
  // clear() deletes all rows, dropping the selection; the rows come back in orden_ order.
  tabla_->clear();
  const QBrush fondo_activa(QColor(qcolor_texto(color("blanco"))));
  const QBrush texto_activa(QColor(qcolor_texto(color("tinta"))));
  const QBrush fondo_inactiva(QColor(qcolor_texto(color("rojo_fondo"))));
  const QBrush texto_inactiva(QColor(qcolor_texto(color("rojo"))));
  QList<QTreeWidgetItem*> filas;
  for (const auto& codigo : orden_) {
    const Definicion& d = definiciones_.at(codigo);
    if (!termino.empty() && d.texto_busqueda.find(termino) == std::string::npos) continue;
    const bool activa = activas_.at(codigo);
    auto* fila = new QTreeWidgetItem();
    fila->setText(0, activa ? "✓" : "✗");
    fila->setText(1, _q(codigo));
    fila->setText(2, _q(d.entrada.archivo));
    fila->setText(3, _q(d.entrada.tipo));
    fila->setText(4, _q(d.entrada.descripcion));
    // The click and selection handlers read the code from here, not from the shown text.
    fila->setData(0, Qt::UserRole, _q(codigo));
    // The whole texts when a column cuts them.
    fila->setToolTip(1, _q(codigo));
    fila->setToolTip(2, _q(d.entrada.archivo));
    fila->setToolTip(4, _q(d.entrada.descripcion));
    for (int i = 0; i < static_cast<int>(COLUMNAS.size()); ++i) {
      fila->setTextAlignment(i, COLUMNAS[i].alineacion | Qt::AlignVCenter);
      fila->setBackground(i, activa ? fondo_activa : fondo_inactiva);
      fila->setForeground(i, activa ? texto_activa : texto_inactiva);
    }
    filas.append(fila);
  }
  tabla_->addTopLevelItems(filas);
  actualizar_conteo();
}

void DialogoValidaciones::cambiar_estado(const std::vector<std::string>& codigos, bool estado) {
  for (const auto& codigo : codigos) {
    const auto it = activas_.find(codigo);
    // Codes not in the catalogue are ignored.
    if (it != activas_.end()) it->second = estado;
  }
  refrescar_tabla();
}

void DialogoValidaciones::alternar_seleccionados() {
  const std::vector<std::string> seleccion = codigos_seleccionados();
  // An empty selection returns before rebuilding the table.
  if (seleccion.empty()) return;
  // Each code flips on its own: with one active and one inactive row selected, space swaps them
  // rather than setting both alike.
  for (const auto& codigo : seleccion) activas_.at(codigo) = !activas_.at(codigo);
  refrescar_tabla();
}

std::vector<std::string> DialogoValidaciones::codigos_seleccionados() const {
  std::vector<std::string> codigos;
  for (const QTreeWidgetItem* fila : tabla_->selectedItems())
    codigos.push_back(fila->data(0, Qt::UserRole).toString().toStdString());
  return codigos;
}

std::vector<std::string> DialogoValidaciones::todos_los_codigos() const { return orden_; }

void DialogoValidaciones::ajustar_descripcion() {
  int otras = 0;
  // The description gets the viewport width left by the other four columns, never below 260: a
  // viewport of 900 with 525 used gives 375.
  for (int i = 0; i < 4; ++i) otras += tabla_->columnWidth(i);
  tabla_->setColumnWidth(4, std::max(COLUMNAS[4].minimo, tabla_->viewport()->width() - otras));
}

bool DialogoValidaciones::eventFilter(QObject* objeto, QEvent* evento) {
  // Resizes aren't consumed; they still reach the base filter.
  if (objeto == tabla_->viewport() && evento->type() == QEvent::Resize) ajustar_descripcion();
  // Space is consumed here, so the tree's own handling of the key doesn't also run.
  if (objeto == tabla_ && evento->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(evento)->key() == Qt::Key_Space) {
    alternar_seleccionados();
    return true;
  }
  return QDialog::eventFilter(objeto, evento);
}

void DialogoValidaciones::guardar_configuracion_validaciones() {
  std::set<std::string> inactivas;
  // Only codes from orden_ are written, so an excluded code absent from the catalogue isn't saved
  // again.
  for (const auto& codigo : orden_)
    if (!activas_.at(codigo)) inactivas.insert(codigo);
  try {
    guardar_validaciones_excluidas(inactivas, ruta_configuracion_);
  } catch (const std::exception& e) {
    // On a failed write, al_guardar isn't called and the dialog keeps its changes.
    dialogos_.mostrar_error(this, "No se pudo guardar", QString::fromUtf8(e.what()));
    return;
  }
  // al_guardar runs only after the write succeeds and before the confirmation box; then accept()
  // closes the dialog.
  if (al_guardar) al_guardar(inactivas);
  dialogos_.mostrar_informacion(this, "Configuración guardada",
                                "Las validaciones activas se aplicarán en la próxima ejecución.");
  accept();
}

}  // namespace zema::gui
