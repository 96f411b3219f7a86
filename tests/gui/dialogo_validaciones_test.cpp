/*
 * Drives the validation settings dialog as a user would, through the main window built by the
 * VentanaPrueba fixture and the settings file it writes. The fixture gathers the catalogue's codes
 * once and opens the dialog from the window's button. It finds child widgets by object name and
 * clicks table cells at positions computed from the header and row geometry. The tests check the
 * state shown at opening from the excluded list, the layout, search, toggling and the bulk
 * buttons. They also check what saving, a failed save, cancelling and an unreadable catalogue
 * leave in the file, the window and the message boxes.
 */
#include "gui/dialogo_validaciones.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QScrollBar>
#include <QPointer>
#include <QTreeWidget>
#include <nlohmann/json.hpp>

#include "ejecucion/reglas_sistema.h"
#include "gui/ventana_prueba.h"

namespace zema::gui::prueba {
namespace {

class DialogoPrueba : public VentanaPrueba {
protected:
  void SetUp() override {
    VentanaPrueba::SetUp();
    // A code the catalogue lists more than once is kept once, at its first position, so codigos
    // matches the row order the tests compare the table with.
    for (const auto& e : obtener_catalogo_validaciones(reglas_del_sistema()))
      if (std::find(codigos.begin(), codigos.end(), e.regla) == codigos.end()) codigos.push_back(e.regla);
  }

  // Opens the dialog from the window's button and returns it.
  DialogoValidaciones* abrir_dialogo() {
    // A dialog closed before is deleted once posted events run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::mouseClick(boton("boton_configuracion"), Qt::LeftButton);
    // Cleared first so the result is null when no visible dialog is found, which the tests'
    // ASSERT_TRUE on the return relies on; a hidden dialog left over from before is skipped.
    dialogo = nullptr;
    for (QDialog* d : ventana->findChildren<QDialog*>("dialogo_validaciones"))
      if (d->isVisible()) dialogo = dynamic_cast<DialogoValidaciones*>(d);
    return dialogo;
  }
  template <typename T>
  T* del_dialogo(const char* nombre) const {
    // A missing widget records a non-fatal failure naming it, and the pointer is still returned.
    T* w = dialogo->findChild<T*>(nombre);
    EXPECT_TRUE(w) << nombre;
    return w;
  }
  QTreeWidget* tabla() const { return del_dialogo<QTreeWidget>("tabla_validaciones"); }
  std::string conteo() const { return del_dialogo<QLabel>("conteo")->text().toStdString(); }
  void pulsar(const char* nombre) const { QTest::mouseClick(del_dialogo<QPushButton>(nombre), Qt::LeftButton); }
  void buscar(const std::string& termino) const {
    QLineEdit* b = del_dialogo<QLineEdit>("busqueda");
    // Clearing before inserting makes each call replace the search term rather than append to it.
    b->clear();
    b->insert(QString::fromStdString(termino));
  }
  // The codes of the shown rows, in order.
  std::vector<std::string> filas() const {
    std::vector<std::string> r;
    // Column 1 holds the code; column 0 is the active mark and column 4 the description.
    for (int i = 0; i < tabla()->topLevelItemCount(); ++i)
      r.push_back(tabla()->topLevelItem(i)->text(1).toStdString());
    return r;
  }
  int fila_de(const std::string& codigo) const {
    for (int i = 0; i < tabla()->topLevelItemCount(); ++i)
      if (tabla()->topLevelItem(i)->text(1).toStdString() == codigo) return i;
    // Returns row 0 after recording the failure, so the test carries on instead of stopping.
    ADD_FAILURE() << "fila no mostrada: " << codigo;
    return 0;
  }
  // Clicks the cell of a shown row and column, with the given modifiers.
  void clic(int fila, int columna, Qt::KeyboardModifiers modificadores = Qt::NoModifier) const {
    QTreeWidget* t = tabla();
    const QRect r = t->visualItemRect(t->topLevelItem(fila));
    // x is the middle of the column in viewport coordinates, taken from the header; y is the
    // vertical centre of the row.
    const int x = t->header()->sectionViewportPosition(columna) + t->columnWidth(columna) / 2;
    QTest::mouseClick(t->viewport(), Qt::LeftButton, modificadores, QPoint(x, r.center().y()));
  }
  std::string conteo_esperado(size_t activas) const {
    // With 120 codes and 118 active it gives "118 activas | 2 desactivadas"; the total is always
    // the catalogue size.
    return std::to_string(activas) + " activas | " + std::to_string(codigos.size() - activas) + " desactivadas";
  }
  std::vector<std::string> lista_guardada() const {
    // Reads the excluded list back from the settings file on disk, not from the window.
    return nlohmann::json::parse(zema::prueba::leer(config()))["validaciones_excluidas"].get<std::vector<std::string>>();
  }

  std::vector<std::string> codigos;  // every code of the catalogue, once
  // A QPointer turns null when Qt deletes the dialog, which lets the tests accept either a deleted
  // or a hidden dialog after it closes.
  QPointer<DialogoValidaciones> dialogo;
};

TEST_F(DialogoPrueba, ListsEveryValidationWithItsStateAtOpening) {
  // A pattern shows as active; a pattern that is a code of the catalogue is a row of its own.
  escribir_config(R"(["01.001.017", "01.002.*", "CATALOGO_*"])");
  abrir_ventana();
  ASSERT_TRUE(abrir_dialogo());
  EXPECT_EQ(dialogo->windowTitle(), "Configurar validaciones");
  EXPECT_TRUE(dialogo->isVisible());
  EXPECT_TRUE(dialogo->isModal());
  EXPECT_EQ(dialogo->size(), QSize(1040, 680));
  // Wide enough for the columns beside the description; never wider than it opens.
  EXPECT_LE(dialogo->minimumWidth(), 1040);
  EXPECT_EQ(dialogo->minimumHeight(), 520);
  EXPECT_EQ(dialogo->focusWidget(), del_dialogo<QLineEdit>("busqueda"));
  EXPECT_EQ(filas(), codigos);
  // Only 01.001.017 and CATALOGO_* are catalogue codes, so two rows start inactive; 01.002.* turns
  // off none.
  EXPECT_EQ(conteo(), conteo_esperado(codigos.size() - 2));

  const QTreeWidgetItem* apagada = tabla()->topLevelItem(fila_de("01.001.017"));
  // An inactive row shows ✗ with a tinted code cell and red description text; an active one shows
  // ✓ on white with dark text.
  EXPECT_EQ(apagada->text(0), "✗");
  EXPECT_EQ(apagada->background(1).color(), QColor("#FDEBEA"));
  EXPECT_EQ(apagada->foreground(4).color(), QColor("#CF433F"));
  EXPECT_EQ(tabla()->topLevelItem(fila_de("CATALOGO_*"))->text(0), "✗");
  const QTreeWidgetItem* encendida = tabla()->topLevelItem(fila_de("01.002.003"));
  EXPECT_EQ(encendida->text(0), "✓");
  EXPECT_EQ(encendida->background(1).color(), QColor("#FFFFFF"));
  EXPECT_EQ(encendida->foreground(4).color(), QColor("#0B2036"));
  EXPECT_EQ(tabla()->headerItem()->text(4), "Descripción");
}

// Codes are never cut, long texts show whole as tooltips, and a click on the
// description does not scroll the table sideways out of "Activa".
TEST_F(DialogoPrueba, CodesFitTheirColumnAndTheTableNeverScrollsSideways) {
  abrir_ventana();
  ASSERT_TRUE(abrir_dialogo());
  QTreeWidget* t = tabla();
  const QFontMetrics medidas(t->font());
  // Finds the code that renders widest in the table's font, the one most at risk of being cut.
  std::string mas_largo;
  for (const std::string& c : codigos)
    if (medidas.horizontalAdvance(QString::fromStdString(c)) >
        medidas.horizontalAdvance(QString::fromStdString(mas_largo)))
      mas_largo = c;
  EXPECT_GT(t->columnWidth(1), medidas.horizontalAdvance(QString::fromStdString(mas_largo))) << mas_largo;
  // Checked both at the opening width and at the smallest width the dialog allows.
  for (const int ancho : {1040, dialogo->minimumWidth()}) {
    dialogo->resize(ancho, 680);
    // Lets the event loop apply the resize and lay the table out again before anything is
    // measured.
    QTest::qWait(20);
    const int fila = fila_de(mas_largo);
    const QTreeWidgetItem* item = t->topLevelItem(fila);
    EXPECT_EQ(item->toolTip(4), item->text(4));
    EXPECT_EQ(item->toolTip(1), QString::fromStdString(mas_largo));
    clic(fila, 4);
    // Clicking the description must leave the view at its left edge, with column 0 at position 0
    // and the whole header inside the viewport.
    EXPECT_EQ(t->horizontalScrollBar()->value(), 0) << ancho;
    EXPECT_EQ(t->header()->sectionViewportPosition(0), 0) << ancho;
    EXPECT_LE(t->header()->length(), t->viewport()->width()) << ancho;
  }
}

TEST_F(DialogoPrueba, SearchIgnoresLetterCaseAndLeavesTheCounterAlone) {
  abrir_ventana();
  ASSERT_TRUE(abrir_dialogo());
  buscar("saldo");
  const std::vector<std::string> con_saldo = filas();
  EXPECT_FALSE(con_saldo.empty());
  EXPECT_LT(con_saldo.size(), codigos.size());
  // Each shown row must contain the term in its code or in one of columns 2 to 4.
  for (int i = 0; i < tabla()->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* f = tabla()->topLevelItem(i);
    const QString todo = f->text(1) + " " + f->text(2) + " " + f->text(3) + " " + f->text(4);
    EXPECT_TRUE(todo.contains("saldo", Qt::CaseInsensitive)) << todo.toStdString();
  }
  // Filtering hides rows without changing any state, so every code still counts as active.
  EXPECT_EQ(conteo(), conteo_esperado(codigos.size()));
  // Surrounding spaces and letter case make no difference: the same rows show.
  buscar("  SALDO ");
  EXPECT_EQ(filas(), con_saldo);
  // Letters beyond ASCII fold too.
  buscar("CRÉDITO");
  const std::vector<std::string> con_credito = filas();
  EXPECT_FALSE(con_credito.empty());
  buscar("crédito");
  EXPECT_EQ(filas(), con_credito);
  // An empty term shows every code again, in catalogue order.
  buscar("");
  EXPECT_EQ(filas(), codigos);
}

TEST_F(DialogoPrueba, ClickInTheActiveColumnAndSpaceOnTheSelectionFlipStates) {
  abrir_ventana();
  ASSERT_TRUE(abrir_dialogo());
  dialogo->show();
  const std::string primera = codigos[0], segunda = codigos[1];

  // Column 0 is the toggle: one click there turns the first code off.
  clic(0, 0);
  EXPECT_FALSE(dialogo->activa(primera));
  EXPECT_EQ(tabla()->topLevelItem(0)->text(0), "✗");
  EXPECT_EQ(conteo(), conteo_esperado(codigos.size() - 1));
  // A click elsewhere only selects.
  clic(1, 2);
  EXPECT_TRUE(dialogo->activa(segunda));
  EXPECT_TRUE(tabla()->topLevelItem(1)->isSelected());

  // Space flips each selected code on its own: one inactive and one active swap.
  clic(0, 1, Qt::ControlModifier);
  ASSERT_EQ(tabla()->selectedItems().size(), 2);
  QTest::keyClick(tabla(), Qt::Key_Space);
  EXPECT_TRUE(dialogo->activa(primera));
  EXPECT_FALSE(dialogo->activa(segunda));
  EXPECT_TRUE(tabla()->selectedItems().isEmpty()) << "rebuilding drops the selection";
  // Space with nothing selected changes nothing.
  QTest::keyClick(tabla(), Qt::Key_Space);
  EXPECT_TRUE(dialogo->activa(primera));
  EXPECT_FALSE(dialogo->activa(segunda));
}

TEST_F(DialogoPrueba, BulkButtonsReachHiddenCodesOnlyWhenTheyActOnAll) {
  abrir_ventana();
  ASSERT_TRUE(abrir_dialogo());
  dialogo->show();
  buscar("saldo");
  // The filter shows only rows mentioning saldo, yet the count drops to zero, so every code is
  // turned off, hidden ones included.
  pulsar("boton_desactivar_todas");
  EXPECT_EQ(conteo(), conteo_esperado(0));
  EXPECT_FALSE(dialogo->activa(codigos.front()));
  pulsar("boton_activar_todas");
  EXPECT_EQ(conteo(), conteo_esperado(codigos.size()));

  // Two shown rows are selected with a click and a Ctrl-click; the selection buttons change just
  // those two.
  const std::string a = filas()[0], b = filas()[1];
  clic(0, 1);
  clic(1, 1, Qt::ControlModifier);
  pulsar("boton_desactivar_seleccionadas");
  EXPECT_FALSE(dialogo->activa(a));
  EXPECT_FALSE(dialogo->activa(b));
  EXPECT_EQ(conteo(), conteo_esperado(codigos.size() - 2));
  // A plain click replaces the selection with b alone, so only b turns back on.
  clic(fila_de(b), 1);
  pulsar("boton_activar_seleccionadas");
  EXPECT_FALSE(dialogo->activa(a));
  EXPECT_TRUE(dialogo->activa(b));
  // With nothing selected they change nothing.
  pulsar("boton_activar_seleccionadas");
  EXPECT_FALSE(dialogo->activa(a));
}

TEST_F(DialogoPrueba, SavingWritesExactlyTheInactiveCodesAndUpdatesTheWindow) {
  escribir_config(R"(["01.001.*", "NO_CATALOGADA", "CATALOGO_*", "01.001.017"])");
  abrir_ventana();
  // The button counts every entry of the saved list, patterns and unknown codes included: 4 here.
  EXPECT_EQ(texto("boton_configuracion"), "Validaciones (4 desact.)");
  ASSERT_TRUE(abrir_dialogo());
  dialogo->show();
  // Narrows the table so the row to click is among the shown ones; 01.001.018 starts active
  // because a pattern in the list turns off no row.
  buscar("01.001.018");
  clic(fila_de("01.001.018"), 0);
  pulsar("boton_guardar");

  // 01.001.* and NO_CATALOGADA are not catalogue codes and are dropped. What remains is the two
  // inactive codes and CATALOGO_*, three in all, as the button now shows.
  const std::vector<std::string> esperada = {"01.001.017", "01.001.018", "CATALOGO_*"};
  EXPECT_EQ(lista_guardada(), esperada);
  EXPECT_EQ(ventana->validaciones_excluidas(), std::set<std::string>(esperada.begin(), esperada.end()));
  EXPECT_EQ(texto("boton_configuracion"), "Validaciones (3 desact.)");
  ASSERT_EQ(dialogos.cajas.size(), 1u);
  EXPECT_EQ(dialogos.cajas[0], (Caja{"informacion", "Configuración guardada",
                                     "Las validaciones activas se aplicarán en la próxima ejecución."}));
  // Closing may delete the dialog, nulling the pointer, or only hide it; either passes.
  EXPECT_TRUE(!dialogo || !dialogo->isVisible());
  // The rest of the settings file keeps its values.
  const auto documento = nlohmann::json::parse(zema::prueba::leer(config()));
  EXPECT_EQ(documento["unidad"], "porcentaje");
  EXPECT_EQ(documento["porcentajes_provision"]["2"]["A"], 2.0);

  // Reopened, the dialog starts from the saved set; everything on again empties it.
  ASSERT_TRUE(abrir_dialogo());
  EXPECT_FALSE(dialogo->activa("01.001.018"));
  pulsar("boton_activar_todas");
  pulsar("boton_guardar");
  // With nothing inactive the saved list is empty and the button loses its count.
  EXPECT_EQ(lista_guardada(), std::vector<std::string>{});
  EXPECT_EQ(texto("boton_configuracion"), "Validaciones");
}

TEST_F(DialogoPrueba, FailedSaveShowsTheErrorAndKeepsTheChangesOpen) {
  abrir_ventana();
  ASSERT_TRUE(abrir_dialogo());
  dialogo->show();
  clic(0, 0);
  // Removing the settings file makes the save fail; the message names the places that were looked
  // in.
  fs::remove(config());
  pulsar("boton_guardar");
  ASSERT_EQ(dialogos.cajas.size(), 1u);
  EXPECT_EQ(dialogos.cajas[0], (Caja{"error", "No se pudo guardar",
                                     "No se encontró config.json. Ubicaciones revisadas:\n" + config().string()}));
  // The dialog stays open with the unsaved change, while the window, its button and the disk stay
  // as they were; no settings file is recreated.
  ASSERT_TRUE(dialogo);
  EXPECT_TRUE(dialogo->isVisible());
  EXPECT_FALSE(dialogo->activa(codigos[0]));
  EXPECT_EQ(texto("boton_configuracion"), "Validaciones");
  EXPECT_TRUE(ventana->validaciones_excluidas().empty());
  EXPECT_FALSE(fs::exists(config()));
}

TEST_F(DialogoPrueba, CancellingDiscardsTheChanges) {
  escribir_config(R"(["01.001.017"])");
  abrir_ventana();
  const std::string antes = zema::prueba::leer(config());
  ASSERT_TRUE(abrir_dialogo());
  dialogo->show();
  pulsar("boton_desactivar_todas");
  // Cancelling after turning every code off must leave the file byte for byte as before, the
  // button at its count and no message box.
  pulsar("boton_cancelar");
  EXPECT_TRUE(!dialogo || !dialogo->isVisible());
  EXPECT_EQ(zema::prueba::leer(config()), antes);
  EXPECT_EQ(texto("boton_configuracion"), "Validaciones (1 desact.)");
  EXPECT_TRUE(dialogos.cajas.empty());
  ASSERT_TRUE(abrir_dialogo());
  EXPECT_EQ(conteo(), conteo_esperado(codigos.size() - 1));
  EXPECT_FALSE(dialogo->activa("01.001.017"));
}

TEST_F(DialogoPrueba, UnreadableRuleCatalogueKeepsTheDialogClosed) {
  abrir_ventana();
  // Breaks the rule catalogue after the window is open; the dialog failing afterwards shows the
  // catalogue is read when the button is pressed.
  zema::prueba::escribir(entorno.ejecutable / "ValidadorZEMA" / "reglas_icc.json", "{no es json");
  QTest::mouseClick(boton("boton_configuracion"), Qt::LeftButton);
  // No dialog is created, and a single error box gives the reason after a fixed prefix.
  EXPECT_EQ(ventana->findChild<QDialog*>("dialogo_validaciones"), nullptr);
  ASSERT_EQ(dialogos.cajas.size(), 1u);
  EXPECT_EQ(dialogos.cajas[0].titulo, "Error");
  EXPECT_TRUE(dialogos.cajas[0].texto.starts_with("No se pudo abrir la configuración de validaciones: "))
      << dialogos.cajas[0].texto;
}

}  // namespace
}  // namespace zema::gui::prueba
