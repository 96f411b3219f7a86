// End-to-end runs of the full job through the executable's named options: the
// thirteen-sheet workbook of the sample period, every selection and parameter
// check with its message, the usage errors, and a run with only ISC_Saldos.
#include "app/linea_comandos_completa.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "comun/ejecucion_prueba.h"
#include "nucleo/sha256.h"

namespace zema {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using prueba::Hoja;
using prueba::Proceso;
using prueba::TablaHoja;

// The thirteen sheets in the order the workbook must list them. The full sample run and the run
// with only ISC_Saldos both expect this same list, so every sheet is written even when one side
// has no data.
const std::vector<std::string> HOJAS_COMPLETAS = {
    "Resumen",          "Credito_Inconsistencias", "Persona_Inconsistencias", "Cruces_Inconsistencias",
    "Otros_Inconsistencias", "ISC_Inconsistencias", "Cuadre_ICC_ISC",        "Clasif_Provision",
    "Situacion_Estado", "Cobertura",               "ISC_Cobertura",           "Validaciones_Excluidas",
    "Catalogo_Cuentas"};

// The sample period folders are copied into a fresh folder before use, so runs write their
// workbooks into the copies.
const fs::path EJEMPLOS = fs::path(ZEMA_DIR_FUENTES) / "examples";

// One temporary root per test process holds a folder "ejecutable" with a copy of config.json,
// which validar passes as the executable's directory. It also holds one folder per test, where
// each test's input folders are created.
class ValidacionCompletaE2E : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // The process id keeps separate test processes apart, and the blank in the name makes every
    // path used by the suite contain a space.
    raiz_ = fs::temp_directory_path() / fmt::format("zema completa {}", ::getpid());
    // Removes anything left under the same name before creating the folders.
    fs::remove_all(raiz_);
    fs::create_directories(raiz_ / "ejecutable");
    fs::copy_file(fs::path(ZEMA_DIR_FUENTES) / "config.json", raiz_ / "ejecutable" / "config.json");
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    // The error_code overload keeps teardown from throwing when removal fails.
    fs::remove_all(raiz_, ec);
  }

  // A fresh folder of this test, named with blanks.
  fs::path carpeta(const std::string& nombre) const {
    // Folders sit under the current test's name, so tests never share input folders.
    const std::string prueba = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const fs::path p = raiz_ / prueba / nombre;
    // Wiping before creating means a second call with the same name in the same test returns an
    // empty folder again.
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
  }
  // A copy of a sample period folder.
  fs::path copia_ejemplo(const std::string& periodo, const std::string& nombre) const {
    const fs::path destino = carpeta(nombre);
    // carpeta has already created the destination, so the recursive copy places the sample's files
    // directly inside it.
    fs::copy(EJEMPLOS / periodo, destino, fs::copy_options::recursive);
    return destino;
  }

  Proceso validar(const std::vector<std::string>& argumentos, const fs::path& dir_exe = raiz_ / "ejecutable") const {
    // Runs the executable with the default executable folder and its config.json.
    // OnlyISCSaldosWritesTheWorkbookBesideIt fills the empty third argument with a working folder,
    // from which the relative --isc-actual path is resolved.
    return prueba::ejecutar_proceso(ZEMA_EJECUTABLE, argumentos, {}, dir_exe, raiz_ / "salidas");
  }
  // The workbook is read back as JSON with the sheets, their cells and the custom properties.
  json leer_libro(const fs::path& libro) const { return prueba::leer_libro(libro, raiz_ / "salidas lector"); }

  // Shared by every test of the suite, and set once in SetUpTestSuite.
  static fs::path raiz_;
};

fs::path ValidacionCompletaE2E::raiz_;

std::vector<std::string> _nombres_hojas(const json& libro) {
  std::vector<std::string> nombres;
  // Keeps the workbook's order, so the comparison with HOJAS_COMPLETAS also checks the sheet
  // order.
  for (const auto& h : libro.at("hojas")) nombres.push_back(h.at("nombre"));
  return nombres;
}

// The rows of a finding or summary sheet (header in row 1) as "col0 | col1 | ...", for the first `columnas` columns.
std::vector<std::string> _filas(const Hoja& hoja, size_t encabezado, size_t columnas) {
  std::vector<std::string> filas;
  const TablaHoja t{hoja, encabezado};
  for (size_t f = t.primera(); f <= t.ultima(); ++f) {
    std::string fila;
    for (size_t c = 0; c < columnas; ++c) {
      const json* celda = hoja.celda(f, c);
      std::string texto;
      // String cells are used as they are, and numbers as their JSON text: an integer count reads
      // "1", a balance 1548491.95. Missing cells, or cells of any other type, leave the column
      // empty.
      if (celda && celda->at("t") == "s") texto = celda->at("valor");
      else if (celda && celda->at("t") == "n") texto = celda->at("valor").dump();
      // Columns are joined with " | ", with no separator before the first.
      fila += (c ? " | " : "") + texto;
    }
    filas.push_back(fila);
  }
  return filas;
}

// Coverage row of a rule: "estado | registros | motivo".
std::string _cobertura(const Hoja& hoja, size_t encabezado, const std::string& regla) {
  const TablaHoja t{hoja, encabezado};
  // A result of 0 means no row holds this rule. The placeholder returned then makes the comparison
  // fail with the rule's name.
  const size_t f = t.buscar("Regla", regla);
  if (f == 0) return "<sin fila " + regla + ">";
  // The count is read as a number and dumped, so 295 compares as "295". A missing cell gives an
  // empty middle field.
  const json* registros = hoja.celda(f, static_cast<size_t>(hoja.columna(encabezado, "Registros evaluados")));
  return fmt::format("{} | {} | {}", t.texto(f, "Estado"), registros ? registros->at("valor").dump() : "",
                     t.texto(f, "Motivo"));
}

// A full run over both sample periods. It uses the "--carpeta-anterior=" form and a decimal comma
// in "36,6243", which the properties show as "36.6243". No --edad-minima is given, and the
// properties report "18 años".
TEST_F(ValidacionCompletaE2E, SamplePeriodWritesTheThirteenSheets) {
  const fs::path actual = copia_ejemplo("periodo_actual", "noviembre 2026");
  const fs::path anterior = copia_ejemplo("periodo_anterior", "octubre 2026");
  const Proceso p = validar({"--completa", "--carpeta-actual", actual.string(),
                             "--carpeta-anterior=" + anterior.string(), "--fecha-corte", "20261130", "--tipo-cambio",
                             "36,6243"});
  // The workbook is written into the current folder and named after the cut-off date.
  const fs::path libro = actual / "Resultado_Validacion_ICC_20261130.xlsx";
  ASSERT_EQ(p.estado, 0) << p.error;
  EXPECT_EQ(p.salida, "Resultado guardado en " + libro.string() + "\n");
  EXPECT_EQ(p.error, "");
  const json j = leer_libro(libro);
  EXPECT_EQ(_nombres_hojas(j), HOJAS_COMPLETAS);

  // The planted ledger fault, and nothing else in the ledger.
  const Hoja isc = prueba::hoja_libro(j, "ISC_Inconsistencias");
  // The ledger yields exactly one finding: account 11010101 fails the balance equation with
  // 1548491.95 against 1549991.95.
  EXPECT_EQ(_filas(isc, 1, 6),
            std::vector<std::string>{"ISC_Saldos | 11010101 | ISC_ECUACION_SALDO | saldo | 1548491.95 | 1549991.95"})
      << "revise la falla sembrada en examples/periodo_actual/ISC_Saldos.txt";

  // Summary: the ICC rows, then the ISC rows appended in file and rule order; the comparison adds none.
  const Hoja resumen = prueba::hoja_libro(j, "Resumen");
  const auto filas = _filas(resumen, 1, 5);
  ASSERT_FALSE(filas.empty());
  EXPECT_EQ(filas.back(),
            "ISC_Saldos | ISC_ECUACION_SALDO | El saldo final debe conciliar con el saldo inicial y los débitos y "
            "créditos del mes según la naturaleza de la cuenta. | saldo | 1");
  // Only one summary row comes from ISC_Saldos. No row starts with "ICC / ", so the comparison
  // adds nothing to the summary.
  EXPECT_EQ(std::count_if(filas.begin(), filas.end(), [](const std::string& f) { return f.starts_with("ISC_"); }), 1);
  EXPECT_EQ(std::count_if(filas.begin(), filas.end(), [](const std::string& f) { return f.starts_with("ICC / "); }), 0);

  // The comparison: fourteen concepts that all agree, under its note, with its highlight.
  const Hoja cuadre = prueba::hoja_libro(j, "Cuadre_ICC_ISC");
  // The comparison's header sits in row 4, below a note that begins in row 1.
  EXPECT_EQ(cuadre.encabezado(4), (std::vector<std::string>{"#", "Concepto", "Datos Cartera", "Datos Contables",
                                                            "Diferencia"}));
  EXPECT_TRUE(cuadre.texto(1, 0).starts_with("Comparativo regulatorio entre ICC_Credito"));
  const TablaHoja t{cuadre, 4};
  ASSERT_EQ(t.filas(), 14u);
  for (size_t f = t.primera(); f <= t.ultima(); ++f) {
    // Column 4 is the difference, which is zero for each of the fourteen concepts. Column 2 must
    // hold numbers, not text.
    EXPECT_EQ(cuadre.celda(f, 4)->at("valor"), 0.0) << f;
    EXPECT_EQ(cuadre.tipo(f, 2), "n") << f;
  }
  EXPECT_EQ(cuadre.datos().at("condicionales").size(), 2u);

  const Hoja cobertura_isc = prueba::hoja_libro(j, "ISC_Cobertura");
  EXPECT_EQ(cobertura_isc.encabezado(1),
            (std::vector<std::string>{"Archivo", "Regla", "Descripción", "Estado", "Registros evaluados", "Motivo"}));
  // The official ISC rules and the previous-balance control count 295 evaluated rows. The
  // comparison counts its 14 concepts instead.
  EXPECT_EQ(_cobertura(cobertura_isc, 1, "02.001.001"), "Validada | 295 | Regla oficial ISC ejecutada.");
  EXPECT_EQ(_cobertura(cobertura_isc, 1, "ISC_SALDO_INICIAL_ANTERIOR"),
            "Validada | 295 | Control complementario ejecutado.");
  EXPECT_EQ(_cobertura(cobertura_isc, 1, "CUADRE_ICC_ISC"),
            "Validada | 14 | Se ejecutaron los 14 conceptos del comparativo.");
  // The stock config.json excludes no validation, so the excluded sheet has no rows below its
  // header.
  EXPECT_EQ(TablaHoja(prueba::hoja_libro(j, "Validaciones_Excluidas"), 4).filas(), 0u);

  // What produced the workbook, ledgers included, in its properties and under the summary table.
  const json& propiedades = j.at("personalizadas");
  EXPECT_EQ(propiedades.value("Fecha de corte", ""), "20261130");
  EXPECT_EQ(propiedades.value("Tipo de cambio oficial", ""), "36.6243");
  EXPECT_EQ(propiedades.value("Edad mínima", ""), "18 años");
  // The provenance block starts two rows below the summary table's last row. Its lines are read
  // until the first row without cells.
  const size_t bloque = TablaHoja{resumen, 1}.ultima() + 2;
  EXPECT_EQ(resumen.texto(bloque, 0), "Procedencia de este libro");
  std::vector<std::string> lineas;
  for (size_t f = bloque + 1; resumen.con_celdas(f); ++f) lineas.push_back(resumen.texto(f, 0));
  for (const auto& [etiqueta, ruta] : std::vector<std::pair<std::string, fs::path>>{
           {"ICC_Credito", actual / "ICC_Credito.txt"},
           {"ICC_Obligacion del período anterior", anterior / "ICC_Obligacion.csv"},
           {"ISC_Saldos", actual / "ISC_Saldos.txt"},
           {"ISC_Saldos del período anterior", anterior / "ISC_Saldos.csv"}}) {
    const std::string contenido = prueba::leer(ruta);
    // The property and the provenance line must both carry the SHA-256 of the file's exact bytes.
    // Each line is looked up anywhere in the block, so only the configuration line's place, the
    // last one, is checked.
    EXPECT_EQ(propiedades.value(etiqueta + ": SHA-256", ""), sha256_hex(contenido)) << etiqueta;
    const std::string linea = fmt::format("{}: {}, {} bytes, SHA-256 {}", etiqueta, ruta.filename().string(),
                                          contenido.size(), sha256_hex(contenido));
    EXPECT_NE(std::find(lineas.begin(), lineas.end(), linea), lineas.end()) << linea;
  }
  EXPECT_TRUE(lineas.back().starts_with("Configuración: config.json, ")) << lineas.back();
}

// Only --isc-actual is given, as a path relative to the working folder. The workbook must be
// written beside the ISC file, under its canonical path, and the working folder must stay empty.
TEST_F(ValidacionCompletaE2E, OnlyISCSaldosWritesTheWorkbookBesideIt) {
  const fs::path solo = carpeta("solo isc");
  fs::copy_file(EJEMPLOS / "periodo_actual" / "ISC_Saldos.txt", solo / "ISC_Saldos.txt");
  const fs::path trabajo = carpeta("trabajo");
  const Proceso p = prueba::ejecutar_proceso(
      ZEMA_EJECUTABLE, {"--completa", "--isc-actual", "../solo isc/ISC_Saldos.txt", "--fecha-corte", "20261130",
                        "--tipo-cambio", "36.6243"},
      trabajo, raiz_ / "ejecutable", raiz_ / "salidas");
  ASSERT_EQ(p.estado, 0) << p.error;
  const fs::path libro = fs::canonical(solo) / "Resultado_Validacion_ICC_20261130.xlsx";
  EXPECT_EQ(p.salida, "Resultado guardado en " + libro.string() + "\n");
  EXPECT_TRUE(prueba::instantanea(trabajo).empty());
  const json j = leer_libro(libro);
  EXPECT_EQ(_nombres_hojas(j), HOJAS_COMPLETAS);
  // The ICC rules, the comparison and the previous-month control are each "No evaluada" with 0
  // rows and the reason for the missing input.
  EXPECT_EQ(_cobertura(prueba::hoja_libro(j, "Cobertura"), 4, "01.001.001"),
            "No evaluada | 0 | No se seleccionó el archivo ICC_Credito.");
  const Hoja isc = prueba::hoja_libro(j, "ISC_Cobertura");
  EXPECT_EQ(_cobertura(isc, 1, "CUADRE_ICC_ISC"),
            "No evaluada | 0 | Se requiere ICC_Credito actual para ejecutar el cuadre.");
  EXPECT_EQ(_cobertura(isc, 1, "ISC_SALDO_INICIAL_ANTERIOR"),
            "No evaluada | 0 | No se seleccionó ISC_Saldos del período anterior.");
  EXPECT_EQ(TablaHoja(prueba::hoja_libro(j, "Cuadre_ICC_ISC"), 4).filas(), 0u);
  EXPECT_EQ(_filas(prueba::hoja_libro(j, "Resumen"), 1, 2),
            std::vector<std::string>{"ISC_Saldos | ISC_ECUACION_SALDO"});
  // The sheets without an ICC side have no columns; the comparison keeps its five.
  EXPECT_TRUE(prueba::hoja_libro(j, "Clasif_Provision").encabezado(4).empty());
  EXPECT_EQ(prueba::hoja_libro(j, "Cuadre_ICC_ISC").encabezado(4).size(), 5u);
}

// The current folder has no ICC files, and ISC_Saldos sits two folders down. The workbook goes
// beside the file found, not into the folder given. An age of 0 is accepted as the lower bound.
TEST_F(ValidacionCompletaE2E, ISCSaldosFoundInASubfolderOfAFolderWithoutICC) {
  const fs::path actual = carpeta("mes");
  fs::create_directories(actual / "contabilidad" / "mayor");
  fs::copy_file(EJEMPLOS / "periodo_actual" / "ISC_Saldos.txt", actual / "contabilidad" / "mayor" / "ISC_Saldos.txt");
  const Proceso p = validar({"--completa", "--carpeta-actual", actual.string(), "--fecha-corte", "20261130",
                             "--tipo-cambio", "36.6243", "--edad-minima", "0"});
  ASSERT_EQ(p.estado, 0) << p.error;
  EXPECT_EQ(p.salida, "Resultado guardado en " +
                          (actual / "contabilidad" / "mayor" / "Resultado_Validacion_ICC_20261130.xlsx").string() +
                          "\n");
}

// Without ICC_Obligacion, the comparison is "Parcial" yet still writes 14 rows. An age of 120 is
// accepted as the upper bound.
TEST_F(ValidacionCompletaE2E, PartialComparisonWithoutObligations) {
  const fs::path actual = carpeta("sin obligaciones");
  for (const char* archivo : {"ICC_Credito.txt", "ISC_Saldos.txt"})
    fs::copy_file(EJEMPLOS / "periodo_actual" / archivo, actual / archivo);
  const Proceso p = validar({"--completa", "--carpeta-actual", actual.string(), "--fecha-corte", "20261130",
                             "--tipo-cambio", "36.6243", "--edad-minima", "120"});
  ASSERT_EQ(p.estado, 0) << p.error;
  const json j = leer_libro(actual / "Resultado_Validacion_ICC_20261130.xlsx");
  EXPECT_EQ(_cobertura(prueba::hoja_libro(j, "ISC_Cobertura"), 1, "CUADRE_ICC_ISC"),
            "Parcial | 14 | Se evaluaron los conceptos de cartera; falta ICC_Obligacion para los conceptos 8 a 14.");
  const Hoja cuadre = prueba::hoja_libro(j, "Cuadre_ICC_ISC");
  const TablaHoja t{cuadre, 4};
  ASSERT_EQ(t.filas(), 14u);
  EXPECT_EQ(cuadre.tipo(t.primera(), 2), "n");
  // Concept 8, the first one that needs obligations, leaves the portfolio column empty but still
  // fills the ledger column.
  EXPECT_EQ(cuadre.tipo(t.primera() + 7, 2), "vacia");
  EXPECT_EQ(cuadre.tipo(t.primera() + 7, 3), "n");
  const Hoja excluidas = prueba::hoja_libro(j, "Validaciones_Excluidas");
  const TablaHoja e{excluidas, 4};
  const size_t f = e.buscar("Regla", "CUADRE_ICC_ISC");
  ASSERT_GT(f, 0u);
  // The partial comparison also appears among the excluded validations, naming the missing
  // dependency.
  EXPECT_EQ(e.texto(f, "Dependencia faltante"), "ICC_Obligacion actual");
}

TEST_F(ValidacionCompletaE2E, DisabledComparisonLeavesAnEmptySheet) {
  // A separate executable folder whose config.json excludes CUADRE_ICC_ISC. Passing it to validar
  // leaves the suite's shared config unchanged.
  const fs::path exe = carpeta("ejecutable");
  json config = json::parse(prueba::leer(fs::path(ZEMA_DIR_FUENTES) / "config.json"));
  config["validaciones_excluidas"] = {"CUADRE_ICC_ISC"};
  prueba::escribir(exe / "config.json", config.dump(2));
  const fs::path actual = copia_ejemplo("periodo_actual", "actual");
  const Proceso p = validar({"--completa", "--carpeta-actual", actual.string(), "--fecha-corte", "20261130",
                             "--tipo-cambio", "36.6243"},
                            exe);
  ASSERT_EQ(p.estado, 0) << p.error;
  const json j = leer_libro(actual / "Resultado_Validacion_ICC_20261130.xlsx");
  const Hoja cuadre = prueba::hoja_libro(j, "Cuadre_ICC_ISC");
  // When excluded, the comparison keeps its five-column header but writes no rows, and its
  // coverage reads "Excluida".
  EXPECT_EQ(cuadre.encabezado(4).size(), 5u);
  EXPECT_EQ(TablaHoja(cuadre, 4).filas(), 0u);
  EXPECT_EQ(_cobertura(prueba::hoja_libro(j, "ISC_Cobertura"), 1, "CUADRE_ICC_ISC"),
            "Excluida | 0 | Validación desactivada en config.json.");
}

// Each case must end with status 1, print only its message on the error stream, and write nothing
// to the output stream. The snapshot check at the end proves no case created or changed anything
// under the base folder.
TEST_F(ValidacionCompletaE2E, SelectionAndParameterChecksStopBeforeWriting) {
  // Folders: a full current month, one holding only ICC_Credito, one only ISC_Saldos, an empty one.
  const fs::path base = carpeta("carpetas");
  const fs::path completa = base / "completa", credito = base / "solo credito", isc = base / "solo isc",
                 vacia = base / "vacia", credito_isc = base / "credito e isc";
  for (const fs::path& c : {completa, credito, isc, vacia, credito_isc}) fs::create_directories(c);
  for (const char* archivo : {"ICC_Credito.txt", "ISC_Saldos.txt"})
    fs::copy_file(EJEMPLOS / "periodo_actual" / archivo, credito_isc / archivo);
  for (const char* archivo : {"ICC_Credito.txt", "ICC_Obligacion.txt", "ISC_Saldos.txt"})
    fs::copy_file(EJEMPLOS / "periodo_actual" / archivo, completa / archivo);
  fs::copy_file(EJEMPLOS / "periodo_actual" / "ICC_Credito.txt", credito / "ICC_Credito.txt");
  fs::copy_file(EJEMPLOS / "periodo_actual" / "ISC_Saldos.txt", isc / "ISC_Saldos.txt");
  // A file with an unsupported extension beside the folders, used as an ISC_Saldos of the wrong
  // format.
  prueba::escribir(base / "ISC_Saldos.pdf", "x");
  const std::string isc_actual = (isc / "ISC_Saldos.txt").string();
  const auto antes = prueba::instantanea(base);

  const std::vector<std::string> parametros = {"--fecha-corte", "20261130", "--tipo-cambio", "36.6243"};
  // --completa, the selection, then `extra` or else valid parameters.
  const auto con = [&](std::vector<std::string> seleccion, std::vector<std::string> extra = {}) {
    std::vector<std::string> a = {"--completa"};
    a.insert(a.end(), seleccion.begin(), seleccion.end());
    const auto& resto = extra.empty() ? parametros : extra;
    a.insert(a.end(), resto.begin(), resto.end());
    return a;
  };
  const std::string tipo_cambio = "El tipo de cambio oficial de corte debe ser un número mayor que cero.";
  const std::string edad = "La edad mínima debe ser un número entero entre 0 y 120.";
  const std::string fecha = "La fecha de corte debe tener formato yyyymmdd y ser una fecha válida.";
  const std::vector<std::string> actual = {"--carpeta-actual", credito.string()};
  // Blank and empty values count as missing, and missing parameters are listed in a fixed order.
  // "1e309" overflows and fails as not a number, while "1e308" parses but exceeds the 1000000
  // limit. A trailing "/./" still names the same folder. No ISC_Saldos.txt sits directly in base,
  // so that path does not exist.
  const struct {
    const char* nombre;
    std::vector<std::string> argumentos;
    std::string mensaje;
  } casos[] = {
      {"carpeta actual inexistente", con({"--carpeta-actual", (base / "no existe").string()}),
       "La ruta de la carpeta ICC actual no es válida."},
      {"carpeta anterior que es un archivo", con({"--carpeta-actual", completa.string(), "--carpeta-anterior",
                                                  isc_actual}),
       "La ruta del periodo anterior no es una carpeta válida."},
      {"carpeta actual sin archivos", con({"--carpeta-actual", vacia.string()}),
       "La carpeta ICC actual no contiene archivos soportados."},
      {"ISC_Saldos actual de otro formato", con({"--carpeta-actual", credito.string(), "--isc-actual",
                                                 (base / "ISC_Saldos.pdf").string()}),
       "ISC_Saldos actual debe ser un archivo TXT, CSV, TSV o XLSX válido."},
      {"ISC_Saldos actual inexistente", con({"--isc-actual", (base / "ISC_Saldos.txt").string()}),
       "ISC_Saldos actual debe ser un archivo TXT, CSV, TSV o XLSX válido."},
      {"ISC_Saldos anterior que es una carpeta", con({"--isc-actual", isc_actual, "--isc-anterior", vacia.string()}),
       "ISC_Saldos anterior debe ser un archivo TXT, CSV, TSV o XLSX válido."},
      {"mes anterior sin el actual", con({"--isc-anterior", isc_actual}),
       "Debe seleccionar ISC_Saldos actual para comparar el mes anterior."},
      {"nada seleccionado", con({}), "Seleccione una carpeta ICC actual, ISC_Saldos actual o ambos."},
      {"carpeta anterior sin archivos", con({"--carpeta-actual", credito.string(), "--carpeta-anterior",
                                             vacia.string()}),
       "La carpeta ICC anterior no contiene archivos soportados."},
      {"carpeta anterior sin ICC actual", con({"--carpeta-actual", isc.string(), "--carpeta-anterior",
                                               credito.string()}),
       "La carpeta anterior requiere archivos ICC actuales o ISC_Saldos actual y anterior."},
      {"la misma carpeta escrita de otro modo", con({"--carpeta-actual", credito.string(), "--carpeta-anterior",
                                                     credito.string() + "/./"}),
       "Las carpetas del periodo actual y anterior deben ser diferentes."},
      {"falta ICC_Obligacion en la anterior", con({"--carpeta-actual", completa.string(), "--carpeta-anterior",
                                                   credito.string()}),
       "Falta en la carpeta del periodo anterior: ICC_Obligacion."},
      {"ISC_Saldos anterior hallado en la carpeta, sin el actual", con({"--carpeta-actual", credito.string(),
                                                                         "--carpeta-anterior", isc.string()}),
       "Debe seleccionar ISC_Saldos actual para comparar el mes anterior."},
      {"la anterior solo con ISC_Saldos", con({"--carpeta-actual", credito_isc.string(), "--carpeta-anterior",
                                               isc.string()}),
       "Falta en la carpeta del periodo anterior: ICC_Credito."},
      {"sin los tres parámetros", con(actual, {"--edad-minima", " "}),
       "Debe completar los parámetros requeridos: Fecha de corte, Tipo de cambio oficial, Edad mínima."},
      {"sin tipo de cambio ni edad", con(actual, {"--fecha-corte", "20261130", "--edad-minima="}),
       "Debe completar los parámetros requeridos: Tipo de cambio oficial, Edad mínima."},
      {"fecha imposible", con(actual, {"--fecha-corte", "20240230", "--tipo-cambio", "1"}), fecha},
      {"fecha con letras", con(actual, {"--fecha-corte", "2024013a", "--tipo-cambio", "1"}), fecha},
      {"tipo de cambio cero", con(actual, {"--fecha-corte", "20261130", "--tipo-cambio", "0"}), tipo_cambio},
      {"tipo de cambio negativo", con(actual, {"--fecha-corte", "20261130", "--tipo-cambio=-1"}), tipo_cambio},
      {"tipo de cambio con letras", con(actual, {"--fecha-corte", "20261130", "--tipo-cambio", "abc"}), tipo_cambio},
      {"tipo de cambio infinito", con(actual, {"--fecha-corte", "20261130", "--tipo-cambio", "inf"}), tipo_cambio},
      {"tipo de cambio no numérico", con(actual, {"--fecha-corte", "20261130", "--tipo-cambio", "nan"}), tipo_cambio},
      {"tipo de cambio que desborda", con(actual, {"--fecha-corte", "20261130", "--tipo-cambio", "1e309"}), tipo_cambio},
      {"tipo de cambio absurdo", con(actual, {"--fecha-corte", "20261130", "--tipo-cambio", "1e308"}),
       "El tipo de cambio oficial de corte no puede ser mayor que 1000000."},
      {"separador de miles", con(actual, {"--fecha-corte", "20261130", "--tipo-cambio", "1,234.5"}), tipo_cambio},
      {"edad 121", con(actual, {"--fecha-corte", "20261130", "--tipo-cambio", "1", "--edad-minima", "121"}), edad},
      {"edad decimal", con(actual, {"--fecha-corte", "20261130", "--tipo-cambio", "1", "--edad-minima", "18.5"}),
       edad},
  };
  for (const auto& caso : casos) {
    const Proceso p = validar(caso.argumentos);
    // Status 1 marks a failed selection or parameter check, unlike status 2 for usage errors.
    EXPECT_EQ(p.estado, 1) << caso.nombre << ": " << p.error;
    EXPECT_EQ(p.error, caso.mensaje + "\n") << caso.nombre;
    EXPECT_EQ(p.salida, "") << caso.nombre;
  }
  EXPECT_TRUE(prueba::instantanea(base) == antes) << "a check wrote something";
}

// With no arguments, or with --ventana, the program tries to open its window. Without a display,
// it must exit with status 1 and this message instead of aborting.
TEST_F(ValidacionCompletaE2E, WindowWithoutADisplaySaysWhyInsteadOfAborting) {
  const std::string mensaje =
      "La interfaz gráfica requiere un entorno de escritorio (no se encontró una pantalla). "
      "Use la línea de comandos: validador_zema --help.\n";
  for (const std::vector<std::string>& argumentos :
       {std::vector<std::string>{}, std::vector<std::string>{"--ventana", "--carpeta-actual", "x"}}) {
    const Proceso p = validar(argumentos);
    EXPECT_EQ(p.estado, 1) << p.error;
    EXPECT_EQ(p.error, mensaje);
    EXPECT_EQ(p.salida, "");
  }
}

TEST_F(ValidacionCompletaE2E, UsageHelpAndVersion) {
  const Proceso ayuda = validar({"--help"});
  EXPECT_EQ(ayuda.estado, 0);
  // Help goes to the output stream with status 0 and must equal texto_uso().
  EXPECT_EQ(ayuda.salida, texto_uso());
  EXPECT_TRUE(ayuda.salida.starts_with("Uso:")) << ayuda.salida;
  const Proceso version = validar({"--version"});
  EXPECT_EQ(version.estado, 0);
  // The version line joins the program name with ZEMA_VERSION_PRUEBA.
  EXPECT_EQ(version.salida, "validador_zema " ZEMA_VERSION_PRUEBA "\n");

  // Every usage error is followed by this hint.
  const std::string pista = "\nUse validador_zema --help para ver las opciones.\n";
  const struct {
    const char* nombre;
    std::vector<std::string> argumentos;
    std::string mensaje;
  } casos[] = {
      {"opción desconocida", {"--completa", "--carpeta", "x"}, "Opción desconocida: --carpeta."},
      {"opción sin valor", {"--completa", "--fecha-corte"}, "La opción --fecha-corte requiere un valor."},
      {"otra opción como valor", {"--completa", "--carpeta-actual", "--fecha-corte", "20261130"},
       "La opción --carpeta-actual requiere un valor."},
      {"valor en un indicador", {"--completa=si"}, "La opción --completa no admite un valor."},
      {"opción repetida", {"--completa", "--tipo-cambio", "1", "--tipo-cambio=2"},
       "La opción --tipo-cambio se indicó más de una vez."},
      {"argumento por posición", {"--completa", "ICC_Credito.txt"},
       "Argumento no reconocido: «ICC_Credito.txt». Con opciones no se admiten argumentos por posición."},
      {"sin --completa", {"--fecha-corte", "20261130"},
       "Indique --completa para la validación completa, --ventana para abrir la ventana, o los archivos por "
       "posición."},
      {"completa y ventana", {"--completa", "--ventana"}, "Indique --completa o --ventana, no ambas."},
  };
  for (const auto& caso : casos) {
    const Proceso p = validar(caso.argumentos);
    // Usage errors end with status 2 and print nothing to the output stream. An option placed
    // where a value belongs counts as a missing value, and a flag given with "=" is refused.
    EXPECT_EQ(p.estado, 2) << caso.nombre;
    EXPECT_EQ(p.error, caso.mensaje + pista) << caso.nombre;
    EXPECT_EQ(p.salida, "") << caso.nombre;
  }
}

}  // namespace
}  // namespace zema
