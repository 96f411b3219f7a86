/*
 * Exercises the main validator window end to end through its own widgets, on the fixture's window,
 * helpers and temporary folder tree. Tests click and type with QTest, then read labels, fields and
 * the detection matrix by object name. `dialogos` works both ways. Tests preload it with picker
 * answers (`carpetas`, `archivos`), question answers (`respuestas`) and result-box actions
 * (`acciones`), and afterwards compare the boxes, titles, filters and start places it recorded.
 * For runs, `retener_en` holds the background job at a named phase so the window's mid-run state
 * can be checked. `soltar` then lets the job go, and `esperar_fin_trabajo` waits for its outcome.
 * `Latido` measures whether the window's event loop kept turning meanwhile.
 */
#include "gui/ventana_principal.h"

#include <algorithm>
#include <functional>

#include <QAbstractSpinBox>
#include <QFocusEvent>
#include <QMessageBox>
#include <QTimer>

#include "coverage/documentacion.h"
#include "gui/controles.h"
#include "gui/ventana_prueba.h"
#include "nucleo/fechas.h"

namespace zema::gui::prueba {
namespace {

using zema::prueba::escribir;

// Each matrix column is compared as a list of ten marks: "✓" found, "✗" missing, "—" no folder
// chosen for that period.
const std::vector<std::string> TODAS_PRESENTES(10, "✓");
const std::vector<std::string> TODAS_AUSENTES(10, "✗");
const std::vector<std::string> SIN_CARPETA(10, "—");

// Sends the field the event of losing the focus, as leaving it with the mouse or Tab does.
void salir_del_campo(QLineEdit* c) {
  // Sent straight to the widget, so the field reacts as if it lost focus even though no real focus
  // change happens on the offscreen platform.
  QFocusEvent evento(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(c, &evento);
}

TEST_F(VentanaPrueba, OpensWithItsStartValues) {
  abrir_ventana();
  EXPECT_EQ(ventana->windowTitle(), "Validador ZEMA ICC e ISC");
  EXPECT_EQ(ventana->minimumSize(), QSize(960, 910));
  EXPECT_EQ(ventana->maximumSize(), QSize(960, 910));
  for (const char* nombre : {"carpeta_actual", "carpeta_anterior", "isc_actual", "isc_anterior", "tipo_cambio"})
    EXPECT_EQ(texto(nombre), "") << nombre;
  // The default cut-off is computed when the test runs, so the expectation holds in any month.
  EXPECT_EQ(texto("fecha_corte"), texto_yyyymmdd(ultimo_dia_mes_anterior()));
  EXPECT_EQ(hijo<CampoEdad>("edad_minima")->texto(), "18");
  // With no previous folder the column shows dashes, while the current column already reports
  // every file as missing.
  EXPECT_EQ(columna("anterior"), SIN_CARPETA);
  EXPECT_EQ(columna("actual"), TODAS_AUSENTES);
  EXPECT_EQ(texto("estado"), "Listo para validar");
  EXPECT_EQ(texto("boton_validar"), "Validar archivos");
  EXPECT_EQ(texto("boton_configuracion"), "Validaciones");
  EXPECT_EQ(texto("boton_salir"), "Salir");
  EXPECT_FALSE(hijo<QWidget>("barra_progreso")->isVisible());
  EXPECT_TRUE(hijo<QLabel>("logo"));
  // The credit label ends with " | Web: " and the link sits in its own label beside it.
  EXPECT_EQ(texto("credito"), pie_autor_vigente() + " | Web: ");
  EXPECT_EQ(texto("enlace_sitio"), sitio_web_vigente());

  // The footer link opens the address in the browser.
  QTest::mouseClick(hijo<QLabel>("enlace_sitio"), Qt::LeftButton);
  // Clicking the link records exactly one opened address and shows no box.
  EXPECT_EQ(dialogos.direcciones, std::vector<std::string>{sitio_web_vigente()});
  EXPECT_TRUE(dialogos.cajas.empty());
}

TEST_F(VentanaPrueba, SettingsButtonCountsTheDisabledCodes) {
  // Three entries, two of them wildcard patterns, give "3" in the label, so the count follows the
  // list entries.
  escribir_config(R"(["01.001.017", "CATALOGO_*", "01.002.*"])");
  abrir_ventana();
  EXPECT_EQ(texto("boton_configuracion"), "Validaciones (3 desact.)");
}

TEST_F(VentanaPrueba, UnusableSettingsShowTheirMessageAndNoWindow) {
  std::string texto_config = zema::prueba::leer(fs::path(ZEMA_DIR_FUENTES) / "config.json");
  // 12 is the length of "\"porcentaje\"" with both quotes. Only the first occurrence is replaced,
  // which makes the unit declaration unusable.
  texto_config.replace(texto_config.find("\"porcentaje\""), 12, "\"fraccion\"");
  escribir(config(), texto_config);
  // With unusable settings no window is created, and the reason goes to exactly one error box.
  EXPECT_EQ(crear_ventana_principal(dialogos), nullptr);
  ASSERT_EQ(dialogos.cajas.size(), 1u);
  EXPECT_EQ(dialogos.cajas[0],
            (Caja{"error", "Configuración inválida", "config.json debe declarar \"unidad\": \"porcentaje\"."}));
}

TEST_F(VentanaPrueba, PickingTheSampleFoldersFillsTheMatrixAndTheLedgerFields) {
  const fs::path actual = copiar_ejemplo("periodo_actual");
  const fs::path anterior = copiar_ejemplo("periodo_anterior");
  abrir_ventana();
  // The queued folders answer the pickers in order: the first click gets `actual`, the second
  // `anterior`. The third click below finds the queue empty and counts as a cancelled picker.
  dialogos.carpetas = {actual.string(), anterior.string()};
  QTest::mouseClick(boton("boton_carpeta_actual"), Qt::LeftButton);
  QTest::mouseClick(boton("boton_carpeta_anterior"), Qt::LeftButton);
  EXPECT_EQ(dialogos.titulos_selectores,
            (std::vector<std::string>{"Seleccionar carpeta ICC del periodo actual",
                                      "Seleccionar carpeta ICC del periodo anterior"}));
  EXPECT_EQ(texto("carpeta_actual"), actual.string());
  EXPECT_EQ(texto("carpeta_anterior"), anterior.string());
  EXPECT_EQ(columna("actual"), TODAS_PRESENTES);
  EXPECT_EQ(columna("anterior"), TODAS_PRESENTES);
  // Detection fills the ledger fields from either extension: a .txt file in the current sample and
  // a .csv file in the previous one.
  EXPECT_EQ(texto("isc_actual"), (actual / "ISC_Saldos.txt").string());
  EXPECT_EQ(texto("isc_anterior"), (anterior / "ISC_Saldos.csv").string());
  // The detected paths are also exposed per period, keyed by file, with the full path inside the
  // chosen folder.
  EXPECT_EQ(ventana->rutas_detectadas(Periodo::actual).at("icc_credito"), (actual / "ICC_Credito.txt").string());

  // A cancelled picker changes nothing.
  QTest::mouseClick(boton("boton_carpeta_actual"), Qt::LeftButton);
  EXPECT_EQ(texto("carpeta_actual"), actual.string());
  EXPECT_EQ(columna("actual"), TODAS_PRESENTES);
}

TEST_F(VentanaPrueba, PreviousColumnFollowsItsTypedFolder) {
  const fs::path anterior = entorno.raiz / "anterior";
  // The file is named in lower case with an upper-case extension and still counts as ICC_Persona,
  // so matching ignores case.
  escribir(anterior / "ICC_Credito.txt", "id_credito\n");
  escribir(anterior / "icc_persona.CSV", "id_persona\n");
  abrir_ventana();
  QLineEdit* c = campo("carpeta_anterior");
  QTest::keyClicks(c, QString::fromStdString(anterior.string()));
  // Keystrokes alone leave the column untouched; only Return, or leaving the field, applies the
  // typed folder.
  EXPECT_EQ(columna("anterior"), SIN_CARPETA) << "typing alone refreshes nothing";
  QTest::keyClick(c, Qt::Key_Return);
  std::vector<std::string> esperadas = TODAS_AUSENTES;
  esperadas[0] = "✓";  // ICC_Credito
  esperadas[2] = "✓";  // ICC_Persona
  EXPECT_EQ(columna("anterior"), esperadas);

  // Clearing the field and leaving it puts the column back to dashes, not to all missing.
  escribir_campo(c, "");
  salir_del_campo(c);
  EXPECT_EQ(columna("anterior"), SIN_CARPETA);

  // A folder that does not exist: every file missing.
  escribir_campo(c, (entorno.raiz / "no_existe").string());
  salir_del_campo(c);
  // A folder that does not exist differs from no folder at all: it gives ✗ for every file.
  EXPECT_EQ(columna("anterior"), TODAS_AUSENTES);
}

TEST_F(VentanaPrueba, LedgerFieldFollowsTheFolderUnlessTheUserChoseAFile) {
  const fs::path con_sub = entorno.raiz / "con_sub";
  escribir(con_sub / "ICC_Credito.txt", "id_credito\n");
  escribir(con_sub / "contabilidad" / "ISC_Saldos.csv", "x\n");
  const fs::path otra = entorno.raiz / "otra";
  escribir(otra / "ISC_Saldos.txt", "x\n");
  const fs::path sin_isc = entorno.raiz / "sin_isc";
  escribir(sin_isc / "ICC_Credito.txt", "id_credito\n");
  const fs::path propio = entorno.raiz / "propio" / "mi_ISC.xlsx";
  escribir(propio, "x");
  abrir_ventana();
  QLineEdit* carpeta = campo("carpeta_actual");
  QLineEdit* isc = campo("isc_actual");
  // Each move types a folder and presses Return, so detection runs as it would for a user.
  const auto ir_a = [&](const fs::path& p) {
    escribir_campo(carpeta, p.string());
    QTest::keyClick(carpeta, Qt::Key_Return);
  };

  // Found in a sub-folder, filled in; followed to another folder; cleared where there is none.
  ir_a(con_sub);
  // The ledger file is searched in the "contabilidad" sub-folder as well as in the folder itself.
  EXPECT_EQ(isc->text().toStdString(), (con_sub / "contabilidad" / "ISC_Saldos.csv").string());
  ir_a(otra);
  EXPECT_EQ(isc->text().toStdString(), (otra / "ISC_Saldos.txt").string());
  ir_a(sin_isc);
  // When the new folder holds no ledger file, the auto-filled path is cleared rather than left
  // pointing at the old folder.
  EXPECT_EQ(isc->text().toStdString(), "");

  // A typed path naming no file gives way to the file found.
  escribir_campo(isc, (entorno.raiz / "no_existe.txt").string());
  ir_a(otra);
  // A typed path to a file that does not exist is not treated as the user's choice, so detection
  // overwrites it.
  EXPECT_EQ(isc->text().toStdString(), (otra / "ISC_Saldos.txt").string());

  // A picked file stays while it exists, whatever the folder holds.
  dialogos.archivos = {propio.string()};
  QTest::mouseClick(boton("boton_isc_actual"), Qt::LeftButton);
  EXPECT_EQ(dialogos.titulos_selectores.back(), "Seleccionar ISC_Saldos del período actual");
  // The filter list starts with the combined supported types, so all four formats show by default.
  EXPECT_EQ(dialogos.ultimos_filtros,
            (QStringList{"Archivos soportados (*.txt *.csv *.tsv *.xlsx)", "Texto (*.txt)", "CSV (*.csv)",
                         "Excel (*.xlsx)", "Todos los archivos (*)"}));
  EXPECT_EQ(isc->text().toStdString(), propio.string());
  ir_a(con_sub);
  // A picked file that exists wins over detection, both where the folder has another ledger file
  // and where it has none.
  EXPECT_EQ(isc->text().toStdString(), propio.string());
  ir_a(sin_isc);
  EXPECT_EQ(isc->text().toStdString(), propio.string());

  // The previous period's picker has its own title; cancelled, it changes nothing.
  QTest::mouseClick(boton("boton_isc_anterior"), Qt::LeftButton);
  EXPECT_EQ(dialogos.titulos_selectores.back(), "Seleccionar ISC_Saldos del período anterior");
  // The file queue is now empty, so this picker is cancelled and the previous period's field stays
  // blank.
  EXPECT_EQ(texto("isc_anterior"), "");
}

// One situation of the button's checks: folders to create, field texts, and the box expected.
struct CasoBoton {
  const char* nombre;
  std::function<void(const fs::path& raiz)> preparar;  // files under the temporary tree
  // Any "{raiz}" in these four texts becomes the case's temporary root before typing.
  std::string carpeta_actual, carpeta_anterior, isc_actual, isc_anterior;  // "{raiz}" is replaced
  std::string fecha, tipo, edad;
  Caja caja;
};

// Replaces only the first "{raiz}", which is enough since each text holds at most one. For
// example, "{raiz}/no_existe" becomes the root path plus "/no_existe"; text without the marker is
// returned unchanged.
std::string _con_raiz(std::string texto, const fs::path& raiz) {
  const std::string marca = "{raiz}";
  if (const size_t i = texto.find(marca); i != std::string::npos) texto.replace(i, marca.size(), raiz.string());
  return texto;
}

// Walks a table of inputs, each meant to trip one check of "Validar archivos", and verifies the
// box and that no run starts.
TEST_F(VentanaPrueba, EachFailedCheckShowsItsBoxAndStartsNothing) {
  const auto credito = [](const fs::path& carpeta) { escribir(carpeta / "ICC_Credito.txt", "id_credito\n"); };
  const auto isc = [](const fs::path& carpeta) { escribir(carpeta / "ISC_Saldos.txt", "x\n"); };
  // Every case gets valid parameters unless it is testing them, so the only failure is the
  // intended one. The files come first because the file checks are listed before the parameter
  // ones.
  const std::string ok_fecha = "20261130", ok_tipo = "36.6243", ok_edad = "18";
  // The box text tells which check fired. Where several checks could apply, the case is built so
  // the file layout passes all the earlier ones.
  const CasoBoton casos[] = {
      {"nada elegido", [](const fs::path&) {}, "", "", "", "", ok_fecha, ok_tipo, ok_edad,
       {"error", "Error", "Seleccione una carpeta ICC actual, ISC_Saldos actual o ambos."}},
      {"carpeta actual inexistente", [](const fs::path&) {}, "{raiz}/no_existe", "", "", "", ok_fecha, ok_tipo, ok_edad,
       {"error", "Error", "La ruta de la carpeta ICC actual no es válida."}},
      {"carpeta anterior inexistente", credito, "{raiz}", "{raiz}/no_existe", "", "", ok_fecha, ok_tipo, ok_edad,
       {"error", "Error", "La ruta del periodo anterior no es una carpeta válida."}},
      {"carpeta actual sin archivos", [](const fs::path& r) { escribir(r / "otro.txt", "x"); }, "{raiz}", "", "", "",
       ok_fecha, ok_tipo, ok_edad, {"error", "Error", "La carpeta ICC actual no contiene archivos soportados."}},
      {"ISC actual de otro formato", [](const fs::path& r) { escribir(r / "ISC_Saldos.ods", "x"); }, "",
       "", "{raiz}/ISC_Saldos.ods", "", ok_fecha, ok_tipo, ok_edad,
       {"error", "Error", "ISC_Saldos actual debe ser un archivo TXT, CSV, TSV o XLSX válido."}},
      {"ISC anterior inexistente", isc, "", "", "{raiz}/ISC_Saldos.txt", "{raiz}/no_existe.txt", ok_fecha, ok_tipo,
       ok_edad, {"error", "Error", "ISC_Saldos anterior debe ser un archivo TXT, CSV, TSV o XLSX válido."}},
      {"ISC anterior sin actual",
       [&](const fs::path& r) {
         // The credit file and the ledger file sit in separate folders, so only the previous
         // ledger field is set while the current one stays empty.
         credito(r / "actual");
         isc(r / "aparte");
       },
       "{raiz}/actual", "", "", "{raiz}/aparte/ISC_Saldos.txt", ok_fecha, ok_tipo, ok_edad,
       {"error", "Error", "Debe seleccionar ISC_Saldos actual para comparar el mes anterior."}},
      {"anterior sin archivos",
       [&](const fs::path& r) {
         // The previous folder exists but holds only an unrecognised file, so it has nothing to
         // compare.
         credito(r / "actual");
         escribir(r / "anterior" / "nota.txt", "x");
       },
       "{raiz}/actual", "{raiz}/anterior", "", "", ok_fecha, ok_tipo, ok_edad,
       {"error", "Error", "La carpeta ICC anterior no contiene archivos soportados."}},
      {"anterior sin ICC actual",
       [&](const fs::path& r) {
         // Only the current ledger file is given with a previous ICC folder, which is neither
         // pairing the check accepts.
         isc(r / "isc");
         credito(r / "anterior");
       },
       "", "{raiz}/anterior", "{raiz}/isc/ISC_Saldos.txt", "", ok_fecha, ok_tipo, ok_edad,
       {"error", "Error", "La carpeta anterior requiere archivos ICC actuales o ISC_Saldos actual y anterior."}},
      {"misma carpeta escrita de otro modo", [&](const fs::path& r) { credito(r / "mes"); }, "{raiz}/mes",
       "{raiz}/mes/", "", "", ok_fecha, ok_tipo, ok_edad,
       {"error", "Error", "Las carpetas del periodo actual y anterior deben ser diferentes."}},
      {"falta la obligación anterior",
       [&](const fs::path& r) {
         credito(r / "actual");
         // The current folder has ICC_Obligacion and the previous one does not, so the box names
         // that file.
         escribir(r / "actual" / "ICC_Obligacion.txt", "x\n");
         credito(r / "anterior");
       },
       "{raiz}/actual", "{raiz}/anterior", "", "", ok_fecha, ok_tipo, ok_edad,
       {"error", "Error", "Falta en la carpeta del periodo anterior: ICC_Obligacion."}},
      {"anterior con solo ISC_Saldos",
       [&](const fs::path& r) {
         // The previous folder's ledger file does not stand in for its ICC files, so the box names
         // the ICC_Credito file the current folder has.
         credito(r / "actual");
         isc(r / "actual");
         isc(r / "anterior");
       },
       "{raiz}/actual", "{raiz}/anterior", "", "", ok_fecha, ok_tipo, ok_edad,
       {"error", "Error", "Falta en la carpeta del periodo anterior: ICC_Credito."}},
      {"parámetros vacíos", credito, "{raiz}", "", "", "", "", "", "",
       {"error", "Parámetros incompletos",
        "Debe completar los parámetros requeridos: Fecha de corte, Tipo de cambio oficial, Edad mínima."}},
      {"fecha imposible", credito, "{raiz}", "", "", "", "20260231", ok_tipo, ok_edad,
       {"error", "Parámetros incompletos", "La fecha de corte debe tener formato yyyymmdd y ser una fecha válida."}},
      // A forgotten zero would otherwise be read as another day (3 November).
      {"fecha de siete cifras", credito, "{raiz}", "", "", "", "2026113", ok_tipo, ok_edad,
       {"error", "Parámetros incompletos", "La fecha de corte debe tener formato yyyymmdd y ser una fecha válida."}},
      {"tipo de cambio con separador de miles", credito, "{raiz}", "", "", "", ok_fecha, "1,234.5", ok_edad,
       {"error", "Parámetros incompletos", "El tipo de cambio oficial de corte debe ser un número mayor que cero."}},
      {"edad decimal", credito, "{raiz}", "", "", "", ok_fecha, ok_tipo, "18.5",
       {"error", "Parámetros incompletos", "La edad mínima debe ser un número entero entre 0 y 120."}},
      {"edad sobre el límite", credito, "{raiz}", "", "", "", ok_fecha, ok_tipo, "121",
       {"error", "Parámetros incompletos", "La edad mínima debe ser un número entero entre 0 y 120."}},
  };
  for (const auto& caso : casos) {
    const fs::path raiz = entorno.raiz / "caso";
    // The case root is wiped and recreated so files from the previous case cannot satisfy or trip
    // this one.
    fs::remove_all(raiz);
    fs::create_directories(raiz);
    caso.preparar(raiz);
    // Boxes from the previous case are dropped so the comparison below sees only this case's box.
    dialogos.cajas.clear();
    // A fresh window per case keeps fields and detection from carrying over.
    abrir_ventana();
    escribir_campo(campo("carpeta_actual"), _con_raiz(caso.carpeta_actual, raiz));
    escribir_campo(campo("carpeta_anterior"), _con_raiz(caso.carpeta_anterior, raiz));
    escribir_campo(campo("isc_actual"), _con_raiz(caso.isc_actual, raiz));
    escribir_campo(campo("isc_anterior"), _con_raiz(caso.isc_anterior, raiz));
    escribir_campo(campo("fecha_corte"), caso.fecha);
    escribir_campo(campo("tipo_cambio"), caso.tipo);
    hijo<CampoEdad>("edad_minima")->establecer_texto(QString::fromStdString(caso.edad));

    QTest::mouseClick(boton("boton_validar"), Qt::LeftButton);
    EXPECT_EQ(dialogos.cajas, std::vector<Caja>{caso.caja}) << caso.nombre;
    // A failed check must leave the idle state untouched: no run, the same button label and the
    // same status.
    EXPECT_FALSE(ventana->procesando()) << caso.nombre;
    EXPECT_EQ(texto("boton_validar"), "Validar archivos") << caso.nombre;
    EXPECT_EQ(texto("estado"), "Listo para validar") << caso.nombre;
    // The window keeps what the user typed.
    EXPECT_EQ(texto("tipo_cambio"), caso.tipo) << caso.nombre;
  }
}

// Runs the full job on the sample periods and checks the busy state, the result box and the saved
// workbook.
TEST_F(VentanaPrueba, ValidatingTheSamplePeriodEndsWithTheWorkbookAndItsBox) {
  const fs::path actual = copiar_ejemplo("periodo_actual");
  const fs::path anterior = copiar_ejemplo("periodo_anterior");
  abrir_ventana();
  dialogos.carpetas = {actual.string(), anterior.string()};
  QTest::mouseClick(boton("boton_carpeta_actual"), Qt::LeftButton);
  QTest::mouseClick(boton("boton_carpeta_anterior"), Qt::LeftButton);
  escribir_campo(campo("fecha_corte"), "20261130");
  // A comma decimal separator is accepted here, while "1,234.5" is rejected by the checks above.
  escribir_campo(campo("tipo_cambio"), "36,6243");
  // The window is shown so that isVisible on its children reflects their own state; Qt reports no
  // widget as visible while its window is hidden.
  ventana->show();
  QTest::mouseClick(boton("boton_validar"), Qt::LeftButton);

  // The processing state, until the poller receives the outcome.
  EXPECT_TRUE(ventana->procesando());
  EXPECT_FALSE(boton("boton_validar")->isEnabled());
  EXPECT_EQ(texto("boton_validar"), "Procesando...");
  EXPECT_EQ(texto("estado"), "Procesando archivos ICC e ISC...");
  EXPECT_TRUE(hijo<BarraIndeterminada>("barra_progreso")->en_movimiento());
  EXPECT_TRUE(hijo<QWidget>("barra_progreso")->isVisible());
  EXPECT_EQ(ventana->cursor().shape(), Qt::WaitCursor);
  // The other controls stay usable.
  EXPECT_TRUE(boton("boton_configuracion")->isEnabled());
  EXPECT_TRUE(boton("boton_salir")->isEnabled());
  EXPECT_TRUE(dialogos.cajas.empty());

  // The box's "Abrir carpeta" opens the workbook's folder.
  dialogos.acciones = {AccionResultado::abrir_carpeta};
  ASSERT_TRUE(esperar_fin_trabajo());
  // The workbook is named after the cut-off date and saved in the current folder.
  const fs::path libro = actual / "Resultado_Validacion_ICC_20261130.xlsx";
  ASSERT_EQ(dialogos.cajas.size(), 1u);
  EXPECT_EQ(dialogos.cajas[0],
            (Caja{"resultado", "Validación completa", "Archivo de resultados guardado en:\n" + libro.string()}));
  EXPECT_EQ(dialogos.rutas_abiertas, std::vector<std::string>{actual.string()});
  EXPECT_TRUE(fs::is_regular_file(libro));
  // An xlsx workbook is a ZIP archive, so its first two bytes are "PK".
  EXPECT_EQ(zema::prueba::leer(libro).substr(0, 2), "PK");
  // No temporary file may remain once the workbook is in place.
  for (const auto& e : fs::directory_iterator(actual))
    EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
  EXPECT_EQ(texto("estado"), "Validación completada");
  EXPECT_TRUE(boton("boton_validar")->isEnabled());
  EXPECT_EQ(texto("boton_validar"), "Validar archivos");
  EXPECT_FALSE(hijo<BarraIndeterminada>("barra_progreso")->en_movimiento());
  EXPECT_FALSE(hijo<QWidget>("barra_progreso")->isVisible());
  EXPECT_EQ(ventana->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(VentanaPrueba, JobErrorEndsWithTheErrorBoxAndAnIdleWindow) {
  // An ISC_Saldos workbook that is not one: the job stops reading it.
  const fs::path carpeta = entorno.raiz / "mes";
  // The .xlsx extension passes the pre-run checks, so the failure only comes when the job reads
  // the file.
  escribir(carpeta / "ISC_Saldos.xlsx", "esto no es un libro");
  abrir_ventana();
  escribir_campo(campo("carpeta_actual"), carpeta.string());
  QTest::keyClick(campo("carpeta_actual"), Qt::Key_Return);
  escribir_campo(campo("tipo_cambio"), "36.6243");
  QTest::mouseClick(boton("boton_validar"), Qt::LeftButton);
  // If a check rejected the input instead, the message shows that box's text.
  ASSERT_TRUE(ventana->procesando()) << (dialogos.cajas.empty() ? "" : dialogos.cajas[0].texto);
  ASSERT_TRUE(esperar_fin_trabajo());
  ASSERT_EQ(dialogos.cajas.size(), 1u);
  EXPECT_EQ(dialogos.cajas[0].tipo, "error");
  EXPECT_EQ(dialogos.cajas[0].titulo, "Error");
  EXPECT_TRUE(dialogos.cajas[0].texto.starts_with("Error al validar: ")) << dialogos.cajas[0].texto;
  EXPECT_EQ(texto("estado"), "La validación no pudo completarse");
  EXPECT_EQ(texto("boton_validar"), "Validar archivos");
  EXPECT_TRUE(boton("boton_validar")->isEnabled());
}

// Counts the gaps between the beats of a 10 ms timer on the window's thread: any
// wait on that thread shows as a long gap.
class Latido {
public:
  Latido() {
    // With 10 ms between beats, a gap near 100 ms means the window's thread stopped handling
    // events for that long.
    temporizador_.setInterval(10);
    QObject::connect(&temporizador_, &QTimer::timeout, [this] {
      const auto ahora = std::chrono::steady_clock::now();
      // Each beat compares the time since the previous one with the largest gap so far.
      mayor_ = std::max(mayor_, ahora - anterior_);
      anterior_ = ahora;
      ++latidos_;
    });
    // The start time is taken just before the timer starts, so the first gap is measured from
    // construction.
    anterior_ = std::chrono::steady_clock::now();
    temporizador_.start();
  }
  long mayor_pausa_ms() const {
    // Whole milliseconds, truncated.
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(mayor_).count());
  }
  int latidos() const { return latidos_; }

private:
  QTimer temporizador_;
  std::chrono::steady_clock::time_point anterior_;
  std::chrono::steady_clock::duration mayor_{};
  int latidos_ = 0;
};

// Looks only at the folder's top level, since directory_iterator does not recurse, and matches
// ".tmp" anywhere in a file name.
bool _hay_temporal(const fs::path& carpeta) {
  for (const auto& e : fs::directory_iterator(carpeta))
    if (e.path().filename().string().find(".tmp") != std::string::npos) return true;
  return false;
}

// Lets the window's events run until `condicion` holds (or two minutes pass).
bool _esperar(const std::function<bool()>& condicion) {
  // The two-minute limit keeps a hung run from stalling the suite.
  const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!condicion() && std::chrono::steady_clock::now() < limite) QTest::qWait(10);
  // The condition is checked once more, so one that turns true exactly at the limit still passes.
  return condicion();
}

// Cancels the run while it is held at each of three phases: reading, rules and writing sheets. It
// checks the folder ends byte for byte as it started.
TEST_F(VentanaPrueba, CancellingAtAnyPhaseStopsTheRunAndLeavesTheFolderAsItWas) {
  const fs::path actual = copiar_ejemplo("periodo_actual");
  abrir_ventana();
  ventana->show();
  preparar_ejemplo(actual);
  EXPECT_FALSE(boton("boton_cancelar")->isVisible());
  // Snapshot of the folder before any run, compared after each cancelled run.
  const auto antes = zema::prueba::instantanea(actual);
  for (const char* fase : {"Leyendo ICC_Credito", "Reglas de crédito", "Escribiendo Credito_Inconsistencias"}) {
    Retencion& r = retener_en(fase);
    QTest::mouseClick(boton("boton_validar"), Qt::LeftButton);
    // Only once the job has reached the held phase is the window's running state checked.
    ASSERT_TRUE(r.esperar_llegada()) << fase;
    // The running state: the disabled button, the cancel button beside it, the phase under the bar.
    EXPECT_FALSE(boton("boton_validar")->isEnabled()) << fase;
    EXPECT_TRUE(boton("boton_cancelar")->isVisible()) << fase;
    EXPECT_TRUE(boton("boton_cancelar")->isEnabled()) << fase;
    // The phase label is updated from the job asynchronously, so the check waits for it instead of
    // reading it once.
    EXPECT_TRUE(_esperar([&] { return texto("avance").starts_with(fase); })) << fase << ": " << texto("avance");
    // Only during the writing phase has the job already created a temporary file, which cancelling
    // must remove.
    if (std::string_view(fase).starts_with("Escribiendo")) EXPECT_TRUE(_hay_temporal(actual)) << fase;

    QTest::mouseClick(boton("boton_cancelar"), Qt::LeftButton);
    EXPECT_EQ(texto("estado"), "Cancelando la validación...") << fase;
    // After one click the cancel button is disabled, so repeated clicks cannot send a second
    // request.
    EXPECT_FALSE(boton("boton_cancelar")->isEnabled()) << fase;
    // Releasing the job after the cancel request lets it notice the request at its next step.
    r.soltar();
    ASSERT_TRUE(esperar_fin_trabajo()) << fase;
    EXPECT_EQ(texto("estado"), "Validación cancelada.") << fase;
    EXPECT_EQ(texto("avance"), "") << fase;
    EXPECT_TRUE(dialogos.cajas.empty()) << fase;
    EXPECT_FALSE(boton("boton_cancelar")->isVisible()) << fase;
    EXPECT_TRUE(boton("boton_validar")->isEnabled()) << fase;
    // The folder matches the pre-run snapshot, so no partial workbook or temporary file remains.
    EXPECT_TRUE(zema::prueba::instantanea(actual) == antes) << fase << ": a file of the folder changed";
  }
}

TEST_F(VentanaPrueba, ClosingDuringARunAsksAndNeverBlocksTheWindow) {
  const fs::path actual = copiar_ejemplo("periodo_actual");
  abrir_ventana();
  ventana->show();
  const fs::path libro = preparar_ejemplo(actual);
  const auto antes = zema::prueba::instantanea(actual);

  // Answered no: the window stays and the run goes on to its box.
  Retencion* r = &retener_en("Reglas de crédito");
  QTest::mouseClick(boton("boton_validar"), Qt::LeftButton);
  ASSERT_TRUE(r->esperar_llegada());
  // Answering no to the close question leaves the window open and the run going.
  dialogos.respuestas = {false};
  QTest::mouseClick(boton("boton_salir"), Qt::LeftButton);
  EXPECT_TRUE(ventana->isVisible());
  EXPECT_FALSE(ventana->cierre_pendiente());
  ASSERT_EQ(dialogos.cajas.size(), 1u);
  EXPECT_EQ(dialogos.cajas[0].tipo, "pregunta");
  EXPECT_EQ(dialogos.cajas[0].titulo, "Validación en curso");
  r->soltar();
  ASSERT_TRUE(esperar_fin_trabajo());
  EXPECT_EQ(dialogos.cajas.back().titulo, "Validación completa");
  EXPECT_TRUE(ventana->isVisible());

  // Answered yes while the sheets are written: the run stops, the window stays responsive
  // until it has, then closes with nothing written and no box.
  escribir(libro, "libro de una validación anterior");
  dialogos.cajas.clear();
  r = &retener_en("Escribiendo Credito_Inconsistencias");
  QTest::mouseClick(boton("boton_validar"), Qt::LeftButton);
  ASSERT_TRUE(r->esperar_llegada());
  {
    // Inside a block so its timer only measures this stretch and stops when the block ends.
    Latido latido;
    dialogos.respuestas = {true};
    // close() returns false: the window stays until the job has stopped, and only a pending close
    // is recorded.
    EXPECT_FALSE(ventana->close());
    EXPECT_TRUE(ventana->cierre_pendiente());
    EXPECT_EQ(texto("estado"), "Cancelando la validación...");
    // The job is held for 300 ms here, about 30 beats. With 10 as the floor and a largest gap
    // under 100 ms, the window kept handling events while waiting.
    QTest::qWait(300);
    r->soltar();
    ASSERT_TRUE(_esperar([&] { return !ventana->isVisible(); }));
    EXPECT_GE(latido.latidos(), 10);
    EXPECT_LT(latido.mayor_pausa_ms(), 100);
  }
  EXPECT_FALSE(ventana->procesando());
  // The single box is the close question; a cancelled run adds no result or error box.
  ASSERT_EQ(dialogos.cajas.size(), 1u) << "no box after the question";
  EXPECT_TRUE(zema::prueba::instantanea(actual) == antes) << "a file of the folder changed";

  // Answered yes while the workbook replaces the earlier one: "Guardando el libro...",
  // then a box that says it was saved, then the window closes.
  abrir_ventana();
  ventana->show();
  preparar_ejemplo(actual);
  dialogos.cajas.clear();
  r = &retener_en("Guardando el libro...");
  QTest::mouseClick(boton("boton_validar"), Qt::LeftButton);
  ASSERT_TRUE(r->esperar_llegada());
  {
    Latido latido;
    dialogos.respuestas = {true};
    EXPECT_FALSE(ventana->close());
    // Once saving has begun, answering yes does not cancel: the status shows the save, and the
    // close waits for it to finish.
    EXPECT_EQ(texto("estado"), "Guardando el libro...");
    QTest::qWait(300);
    EXPECT_TRUE(ventana->isVisible());
    r->soltar();
    ASSERT_TRUE(_esperar([&] { return !ventana->isVisible(); }));
    EXPECT_GE(latido.latidos(), 10);
    EXPECT_LT(latido.mayor_pausa_ms(), 100);
  }
  // The close question, then the notice that the workbook finished saving.
  ASSERT_EQ(dialogos.cajas.size(), 2u);
  EXPECT_EQ(dialogos.cajas[1],
            (Caja{"informacion", "Validación completa",
                  "El libro de resultados se terminó de guardar antes de salir:\n" + libro.string()}));
  EXPECT_EQ(zema::prueba::leer(libro).substr(0, 2), "PK");
  // The save completed, so the workbook is a real ZIP and no temporary file is left.
  EXPECT_FALSE(_hay_temporal(actual));

  // Without a run, the window closes without asking.
  abrir_ventana();
  dialogos.cajas.clear();
  ventana->show();
  QTest::mouseClick(boton("boton_salir"), Qt::LeftButton);
  // With no run, the exit button closes at once and asks nothing.
  EXPECT_FALSE(ventana->isVisible());
  EXPECT_TRUE(dialogos.cajas.empty());
}

// Checks where each picker opens and that the last choice per picker carries over to a new window.
TEST_F(VentanaPrueba, PickersOpenNearTheChosenPlaceAndRememberIt) {
  const fs::path actual = copiar_ejemplo("periodo_actual");
  const fs::path anterior = copiar_ejemplo("periodo_anterior");
  const fs::path isc_aparte = entorno.raiz / "aparte" / "ISC_Saldos.txt";
  escribir(isc_aparte, "x\n");
  abrir_ventana();
  // Nothing chosen yet: the toolkit's own place.
  dialogos.carpetas = {actual.string()};
  QTest::mouseClick(boton("boton_carpeta_actual"), Qt::LeftButton);
  // The previous period's picker opens beside the current folder; the ledger file's at its field's file.
  QTest::mouseClick(boton("boton_carpeta_anterior"), Qt::LeftButton);
  QTest::mouseClick(boton("boton_isc_actual"), Qt::LeftButton);
  dialogos.archivos = {isc_aparte.string()};
  QTest::mouseClick(boton("boton_isc_anterior"), Qt::LeftButton);
  // The previous-folder picker starts in the current folder's parent. The current ledger picker
  // starts at its field's detected file, and the previous ledger picker at the current folder's
  // parent.
  EXPECT_EQ(dialogos.inicios_selectores,
            (std::vector<std::string>{"", actual.parent_path().string(), (actual / "ISC_Saldos.txt").string(),
                                      actual.parent_path().string()}));

  // A new window (the next session) opens each picker at the place chosen last with it.
  abrir_ventana();
  dialogos.inicios_selectores.clear();
  QTest::mouseClick(boton("boton_carpeta_actual"), Qt::LeftButton);
  QTest::mouseClick(boton("boton_isc_anterior"), Qt::LeftButton);
  // A folder typed in the field wins over the remembered one.
  escribir_campo(campo("carpeta_actual"), anterior.string());
  // A folder typed in the field wins over the remembered place.
  QTest::mouseClick(boton("boton_carpeta_actual"), Qt::LeftButton);
  EXPECT_EQ(dialogos.inicios_selectores,
            (std::vector<std::string>{actual.string(), isc_aparte.string(), anterior.string()}));
}

TEST_F(VentanaPrueba, KeyboardReachesEveryControlInOrderAndEnterOnTheAgeStartsTheRun) {
  abrir_ventana();
  ventana->show();
  std::vector<std::string> orden;
  // Follows the focus chain from the first field, for at most 20 steps, stopping when it comes
  // back to the first name recorded.
  for (QWidget* w = campo("carpeta_actual"); orden.size() < 20; w = w->nextInFocusChain()) {
    // Skips widgets that Tab cannot reach and unnamed internals such as a spin box's inner editor.
    if (!(w->focusPolicy() & Qt::TabFocus) || w->objectName().isEmpty()) continue;
    const std::string nombre = w->objectName().toStdString();
    if (!orden.empty() && nombre == orden.front()) break;
    orden.push_back(nombre);
  }
  const std::vector<std::string> esperado = {
      "carpeta_actual", "boton_carpeta_actual", "carpeta_anterior", "boton_carpeta_anterior", "isc_actual",
      "boton_isc_actual", "isc_anterior", "boton_isc_anterior", "fecha_corte", "tipo_cambio", "edad_minima",
      "boton_salir", "boton_configuracion", "boton_cancelar", "boton_validar"};
  std::vector<std::string> visibles;
  // Names outside the expected list are dropped, so only the relative order of these fifteen
  // controls is compared.
  for (const auto& n : orden)
    if (std::find(esperado.begin(), esperado.end(), n) != esperado.end()) visibles.push_back(n);
  EXPECT_EQ(visibles, esperado);
  // The action buttons have one height.
  EXPECT_EQ(boton("boton_salir")->height(), boton("boton_validar")->height());
  EXPECT_EQ(boton("boton_configuracion")->height(), boton("boton_validar")->height());
  // The cancel button is hidden outside a run, so its height cap is compared instead of its
  // current height.
  EXPECT_EQ(boton("boton_cancelar")->maximumHeight(), boton("boton_validar")->height());

  // Enter on the minimum age runs the checks of "Validar archivos".
  QTest::keyClick(hijo<CampoEdad>("edad_minima"), Qt::Key_Return);
  ASSERT_EQ(dialogos.cajas.size(), 1u);
  EXPECT_EQ(dialogos.cajas[0], (Caja{"error", "Error", "Seleccione una carpeta ICC actual, ISC_Saldos actual o ambos."}));
}

// Builds the result box directly, without a parent window or the fixture.
TEST(CajaResultado, OffersTheWorkbookAndItsFolderAndASelectablePath) {
  const auto caja = crear_caja_resultado(nullptr, "Validación completa", "Archivo de resultados guardado en:",
                                         "/datos/mes/Resultado_Validacion_ICC_20261130.xlsx");
  std::vector<std::string> botones;
  for (QAbstractButton* b : caja->buttons()) botones.push_back(b->text().toStdString());
  // Sorted so the comparison does not depend on the order buttons() returns, which follows the
  // platform's button layout.
  std::sort(botones.begin(), botones.end());
  EXPECT_EQ(botones, (std::vector<std::string>{"Abrir carpeta", "Abrir libro", "Cerrar"}));
  EXPECT_EQ(caja->defaultButton()->text(), "Cerrar");
  // The path goes in the informative text and is selectable, so the user can copy it.
  EXPECT_EQ(caja->informativeText(), "/datos/mes/Resultado_Validacion_ICC_20261130.xlsx");
  EXPECT_TRUE(caja->textInteractionFlags() & Qt::TextSelectableByMouse);
}

TEST_F(VentanaPrueba, AgeFieldKeepsWhatWasTypedAndStepsWithinItsLimits) {
  abrir_ventana();
  CampoEdad* edad = hijo<CampoEdad>("edad_minima");
  // Steps up from the default 18.
  edad->stepBy(1);
  EXPECT_EQ(edad->texto(), "19");
  edad->establecer_texto("120");
  edad->stepBy(1);
  // Stepping stops at 120 and, below, at 0; neither wraps nor goes past the limit.
  EXPECT_EQ(edad->texto(), "120");
  edad->establecer_texto("0");
  edad->stepBy(-1);
  EXPECT_EQ(edad->texto(), "0");
  // Text the run will reject stays as typed until the run's own check reports it.
  edad->establecer_texto("");
  // The field does not fix or reject "18.5" as it is typed; the run's own check reports it, as the
  // table test above shows.
  QTest::keyClicks(edad, "18.5");
  EXPECT_EQ(edad->texto(), "18.5");
}

}  // namespace
}  // namespace zema::gui::prueba
