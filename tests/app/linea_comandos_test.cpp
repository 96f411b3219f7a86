// End-to-end runs of the command-line executable: how it reads its positional
// arguments, the workbook it writes (read back with an independent reader), and
// what a failed run leaves on disk.
#include "app/linea_comandos.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include "nucleo/sha256.h"
#include "comun/ejecucion_prueba.h"

namespace zema {
namespace {

// Runs the validator executable end to end as a child process and checks its exit status, its
// stdout and stderr, the folders it touches, and the workbook it writes, which is read back into
// JSON through the prueba helpers. Fixture CSV files are built from the field list in
// estructura.json, with every field filled with a value its type accepts unless a row overrides
// it. The _comprobar_* helpers take that JSON and assert the sheet layout and particular rows, and
// each test combines them. All tests share one temporary root per process, which holds a copied
// config.json in an executable folder and scratch folders for the process runner and reader. This
// environment variable is set to 1000 only around the unreadable-inputs test, where the 30 GiB
// input must be refused with the memory message.
constexpr const char* VARIABLE_MEMORIA_DISPONIBLE_PRUEBA = "ZEMA_MEMORIA_DISPONIBLE_MB";

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono;
using prueba::Hoja;
using prueba::Proceso;
using prueba::TablaHoja;

// Last day of the month before today's local date, computed here on its own.
year_month_day _corte_por_defecto() {
  const std::time_t ahora = std::time(nullptr);
  std::tm local{};
  // localtime_r is the reentrant POSIX form, and it uses the process's local time zone.
  localtime_r(&ahora, &local);
  // tm_year counts from 1900 and tm_mon from 0, hence the +1900 and +1; day 1 is the first of the
  // current month.
  const year_month_day primero{year(local.tm_year + 1900), month(static_cast<unsigned>(local.tm_mon + 1)), day(1)};
  // Going through sys_days lets one day back cross month and year ends: any day in January gives
  // December 31 of the year before.
  return year_month_day{sys_days(primero) - days(1)};
}

// ---------------------------------------------------------------------------
// Fixture files: every field filled with a value its declared type accepts,
// except the faults a row asks for.

struct Campo {
  // Filled from a field's "nombre" and "tipo_dato" in estructura.json.
  std::string nombre, tipo;
};

std::vector<Campo> _campos(const std::string& archivo) {
  // Parsed again on every call. The first file entry with this name, in any tipos_envio entry,
  // wins, and its field order becomes the CSV column order.
  const json estructura = json::parse(prueba::leer(fs::path(ZEMA_DIR_FUENTES) / "ValidadorZEMA" / "estructura.json"));
  for (const auto& tipo : estructura.at("tipos_envio"))
    for (const auto& a : tipo.at("archivos"))
      if (a.at("nombre") == archivo) {
        std::vector<Campo> r;
        // at() throws if an entry lacks "nombre" or "tipo_dato"; the JSON strings convert
        // implicitly to std::string.
        for (const auto& c : a.at("campos")) r.push_back({c.at("nombre"), c.at("tipo_dato")});
        return r;
      }
  // Non-fatal, so the test goes on. With no fields, _csv writes an empty header line and one empty
  // line per row.
  ADD_FAILURE() << "sin estructura para " << archivo;
  return {};
}

// int, numeric and date get unquoted values; date uses the same YYYYMMDD form as the cut-off
// argument. Any other type is treated as text and quoted, because the fixtures rely on an unquoted
// text being reported.
std::string _valor_valido(const std::string& tipo) {
  if (tipo == "int") return "1";
  if (tipo == "numeric") return "1.00";
  if (tipo == "date") return "20240101";
  return "\"A\"";
}

// A row's map values are written verbatim, so callers include the quotes for text. Map keys that
// are not fields of the file are silently ignored.
std::string _csv(const std::string& archivo, const std::vector<std::map<std::string, std::string>>& filas,
                 size_t filas_con_campo_extra = 0) {
  const auto campos = _campos(archivo);
  std::string texto;
  // Header: the field names joined with commas, in declared order.
  for (size_t i = 0; i < campos.size(); ++i) texto += (i ? "," : "") + campos[i].nombre;
  texto += "\n";
  for (size_t f = 0; f < filas.size(); ++f) {
    for (size_t i = 0; i < campos.size(); ++i) {
      const auto it = filas[f].find(campos[i].nombre);
      // Fields absent from the row's map get _valor_valido of their type.
      texto += (i ? "," : "") + (it != filas[f].end() ? it->second : _valor_valido(campos[i].tipo));
    }
    // The first filas_con_campo_extra rows get a trailing ",9", which is one field too many.
    // _persona passes 3 for 4 rows, so rows 0 to 2 get it and row 3 does not.
    if (f < filas_con_campo_extra) texto += ",9";
    texto += "\n";
  }
  return texto;
}

// Credits: three unquoted texts in two fields and one id "00123" with the value "=1+1" in a whole-number field.
std::string _credito() {
  // These rows give the counts the summary test expects. observaciones is unquoted twice and
  // cta_contable once, which makes 3 under ESTRUCTURA_VARCHAR_COMILLAS. "=1+1" is the single
  // ESTRUCTURA_TIPO_DATO finding on cantidad_cuotas. The all-digit cta_contable value later checks
  // that a number-like Valor stays a text cell.
  return _csv("ICC_Credito",
              {{{"id_credito", "\"00123\""}, {"cantidad_cuotas", "=1+1"}, {"observaciones", "sin comillas"}},
               {{"id_credito", "\"00124\""}, {"observaciones", "otra"}},
               {{"id_credito", "\"00125\""}, {"cta_contable", "14010101"}}});
}

// Persons: four unreadable "pep" values and three rows with one field too many.
std::string _persona() {
  std::vector<std::map<std::string, std::string>> filas;
  // Every row has pep "x", which gives the count of 4 for ESTRUCTURA_TIPO_DATO on pep.
  for (int i = 0; i < 4; ++i) filas.push_back({{"id_persona", fmt::format("\"P{}\"", i)}, {"pep", "x"}});
  return _csv("ICC_Persona", filas, 3);
}

// Obligations: three unreadable balances.
std::string _obligacion() {
  std::vector<std::map<std::string, std::string>> filas;
  // The summary row for these findings is expected under the upper-case name ICC_OBLIGACION, with
  // a count of 3.
  for (int i = 0; i < 3; ++i) filas.push_back({{"id_obligacion", fmt::format("\"O{}\"", i)}, {"saldo", "abc"}});
  return _csv("ICC_Obligacion", filas);
}

// ---------------------------------------------------------------------------
// The workbook as the independent reader sees it.

const std::vector<std::string> COLUMNAS_HALLAZGOS = {"Archivo", "Registro", "Regla", "Campo",
                                                     "Valor", "Valor esperado", "Detalle"};
// Chosen by _comprobar_hojas when Validaciones_Excluidas has data rows; NOTA_EXCLUIDAS_SIN_FILAS
// is used when it has none.
const std::string NOTA_EXCLUIDAS_CON_FILAS =
    "Comparaciones mensuales no ejecutadas por falta de su archivo del período anterior. Son controles omitidos, no "
    "inconsistencias de los datos del período actual.";
const std::string NOTA_EXCLUIDAS_SIN_FILAS =
    "No se excluyeron comparaciones mensuales por falta de archivos del período anterior.";
// The expected Motivo of every excluded row when no previous-period folder is given.
const std::string SIN_CARPETA_ANTERIOR = "No se seleccionó la carpeta del período anterior. La validación se omitió.";

// The ten sheets in order: header row (0-based), note (null: none; "*": the
// excluded-validations note, which depends on its rows), header names (empty:
// not checked here), and the columns whose cells are numbers.
struct HojaEsperada {
  const char* nombre;
  // 0-based. _comprobar_hojas adds 1: a value of 3 puts the header on row 4, the note merged over
  // rows 1 and 2, and row 3 blank.
  size_t fila_encabezado;
  const char* nota;
  std::vector<std::string> columnas;
  std::vector<std::string> numericas;
};

// Compared by index, so the order here is the sheet order of the workbook. On the two per-credit
// sheets the empty column list leaves names and cell types unchecked; they only get the layout and
// money-format checks.
const std::vector<HojaEsperada> HOJAS = {
    {"Resumen", 0, nullptr, {"Archivo", "Regla", "Descripción", "Campo", "Cantidad"}, {"Cantidad"}},
    {"Credito_Inconsistencias", 0, nullptr, COLUMNAS_HALLAZGOS, {}},
    {"Persona_Inconsistencias", 0, nullptr, COLUMNAS_HALLAZGOS, {}},
    {"Cruces_Inconsistencias", 0, nullptr, COLUMNAS_HALLAZGOS, {}},
    {"Otros_Inconsistencias", 0, nullptr, COLUMNAS_HALLAZGOS, {}},
    {"Clasif_Provision", 3, "Tabla de validación de clasificación, intereses por cobrar y provisión de cartera.", {}, {}},
    {"Situacion_Estado", 3,
     "Resumen operativo del archivo. Esta pestaña no valida ni genera inconsistencias; las validaciones se reportan en "
     "Resumen y en las pestañas de inconsistencias.",
     {}, {}},
    {"Cobertura", 3,
     "Estado de cobertura de las reglas ICC junto con sus criterios, configuraciones y limitaciones. Las filas con "
     "estado Informativa documentan el alcance y no generan inconsistencias.",
     {"Archivo", "Regla", "Descripción", "Criterio", "Tipo", "Estado", "Registros evaluados", "Motivo"},
     {"Registros evaluados"}},
    {"Validaciones_Excluidas", 3, "*", {"Archivo", "Regla", "Descripción", "Dependencia faltante", "Motivo"}, {}},
    {"Catalogo_Cuentas", 3,
     "Catálogo de cuentas MUC a modo informativo. La serie anual de créditos saneados 820402 se limita al año de la "
     "fecha de corte.",
     {"Cuenta", "Nombre de cuenta", "Nivel", "Naturaleza (D/C)"}, {"Nivel"}},
};

// Amount and percentage columns of the two per-credit sheets, checked on their data rows.
const std::map<std::string, std::vector<std::string>> COLUMNAS_DINERO = {
    {"Clasif_Provision", {"Saldo", "Intereses", "Base Provisionable", "Provisión Reportada", "Provisión Mínima"}},
    {"Situacion_Estado",
     {"Saldo", "Provisión", "Interés corriente", "Interés vencido", "Monto en mora", "Monto saneado"}},
};

// Layout of every sheet: names and order, header row, note and its merge,
// frozen panes, filter, header style, cell types and number formats.
void _comprobar_hojas(const json& libro) {
  const auto& hojas = libro.at("hojas");
  // ASSERT returns from this void function on a mismatch, so hojas[i] below never reads past the
  // workbook's sheets.
  ASSERT_EQ(hojas.size(), HOJAS.size());
  for (size_t i = 0; i < HOJAS.size(); ++i) {
    const HojaEsperada& e = HOJAS[i];
    const Hoja hoja(hojas[i]);
    SCOPED_TRACE(e.nombre);
    ASSERT_EQ(hoja.nombre(), e.nombre);
    // 1-based header row, the numbering the reader helpers take.
    const size_t h = e.fila_encabezado + 1;
    const TablaHoja t{hoja, h};
    const auto columnas = hoja.encabezado(h);
    ASSERT_FALSE(columnas.empty());
    if (!e.columnas.empty()) {
      EXPECT_EQ(columnas, e.columnas);
    }
    // Letter of the last column (index size-1), used for the filter and merge ranges.
    const std::string ultima_letra = prueba::letras_columna(columnas.size() - 1);

    // Panes are frozen just under the header: header row 1 gives "A2", header row 4 gives "A5".
    EXPECT_EQ(hoja.datos().at("paneles"), "A" + std::to_string(h + 1));
    // The autofilter runs from column A of the header row to the last column on the table's last
    // row.
    EXPECT_EQ(hoja.datos().at("filtro"), fmt::format("A{}:{}{}", h, ultima_letra, t.ultima()));
    for (size_t c = 0; c < columnas.size(); ++c) {
      const json* celda = hoja.celda(h, c);
      // Every header cell is bold with fill 1F4E78.
      EXPECT_TRUE(celda->at("bold").get<bool>()) << columnas[c];
      EXPECT_EQ(celda->at("relleno"), "1F4E78") << columnas[c];
    }

    if (e.nota) {
      // "*" resolves to one of two notes depending on whether the excluded sheet has data rows;
      // every other note is compared verbatim.
      const std::string nota = std::string(e.nota) != "*" ? e.nota
                               : t.filas() ? NOTA_EXCLUIDAS_CON_FILAS
                                           : NOTA_EXCLUIDAS_SIN_FILAS;
      // The note sits in A1, merged across to the last column on row 2. That merge is the only one
      // the sheet may have.
      EXPECT_EQ(hoja.texto(1, 0), nota);
      EXPECT_EQ(hoja.datos().at("fusiones"), json::array({fmt::format("A1:{}2", ultima_letra)}));
      // Row 3 stays blank between the note and the header, which all sheets with a note in HOJAS
      // place on row 4.
      for (size_t c = 0; c < columnas.size(); ++c) EXPECT_EQ(hoja.tipo(3, c), "vacia") << "fila 3";
    } else {
      // Sheets without a note must have no merged ranges at all.
      EXPECT_TRUE(hoja.datos().at("fusiones").empty());
    }

    // Texts stay texts; only the number columns hold numbers, with thousands separators.
    const bool tipos_conocidos = !e.columnas.empty();
    for (size_t f = t.primera(); f <= t.ultima(); ++f)
      for (size_t c = 0; c < columnas.size(); ++c) {
        const std::string tipo = hoja.tipo(f, c);
        // Columns are matched by header name, so a number column is found wherever it sits.
        const bool numerica = std::count(e.numericas.begin(), e.numericas.end(), columnas[c]) > 0;
        if (numerica) {
          EXPECT_EQ(tipo, "n") << prueba::coordenada(c, f);
          EXPECT_EQ(hoja.formato(f, c), "#,##0") << prueba::coordenada(c, f);
        } else if (tipos_conocidos) {
          // A non-number column may only hold text or be blank. For example, "00123" and "=1+1"
          // must not turn into a number or a formula.
          EXPECT_TRUE(tipo == "s" || tipo == "vacia") << prueba::coordenada(c, f) << " es " << tipo;
        }
      }
    if (const auto it = COLUMNAS_DINERO.find(e.nombre); it != COLUMNAS_DINERO.end()) {
      std::vector<std::string> con_formato = it->second;
      // Only Clasif_Provision adds the percentage column to its money columns.
      if (std::string(e.nombre) == "Clasif_Provision") con_formato.push_back("% Provisión");
      for (const auto& nombre : con_formato) {
        // A negative result means the header was not found. The failure is recorded and continue
        // skips the column, so the index is only cast when it is valid.
        const int c = hoja.columna(h, nombre);
        EXPECT_GE(c, 0) << nombre;
        if (c < 0) continue;
        // Names starting with "%" expect "0.00%"; every other money column expects two decimals
        // with thousands separators.
        const std::string esperado = nombre.starts_with("%") ? "0.00%" : "#,##0.00";
        for (size_t f = t.primera(); f <= t.ultima(); ++f)
          EXPECT_EQ(hoja.formato(f, static_cast<size_t>(c)), esperado) << nombre << " " << f;
      }
    }
  }
}

struct FilaExcluida {
  std::string archivo, regla;
};

// The nine credit rules excluded when no previous folder is given, in the order the sheet lists
// them.
const std::vector<FilaExcluida> EXCLUIDAS_CREDITO = {
    {"ICC_Credito", "CREDITO_ANTERIOR_NO_CANCELADO"}, {"ICC_Credito", "RENEGOCIADO_ID_REUTILIZADO"},
    {"ICC_Credito", "CANCELADO_DATOS_CONTRACTUALES"}, {"ICC_Credito", "CANCELADO_PERIODO_ANTERIOR"},
    {"ICC_Credito", "CREDITO_NO_REPORTADO"},          {"ICC_Credito", "SANEADO_MODALIDAD"},
    {"ICC_Credito", "SANEADO_FECHA_DESINCORPORACION"}, {"ICC_Credito", "SANEADO_CONTINUIDAD"},
    {"ICC_Credito", "SANEADO_CAMBIO_INVALIDO"}};
// Listed after the credit rules when an obligation file was read.
const std::vector<FilaExcluida> EXCLUIDAS_OBLIGACION = {{"ICC_Obligacion", "01.006.023"},
                                                        {"ICC_Obligacion", "01.006.025"},
                                                        {"ICC_Obligacion", "OBLIGACION_CANCELADA_PERIODO_ANTERIOR"},
                                                        {"ICC_Obligacion", "OBLIGACION_NO_REPORTADA"}};

// The excluded-validations sheet lists exactly `esperadas`, in order, for want of a previous folder.
void _comprobar_excluidas(const json& libro, const std::vector<FilaExcluida>& esperadas) {
  const Hoja hoja = prueba::hoja_libro(libro, "Validaciones_Excluidas");
  // The sheet's header is on row 4 (HOJAS gives 3, 0-based).
  const TablaHoja t{hoja, 4};
  // Stops before indexing if the row count differs; an empty expectation requires zero data rows.
  ASSERT_EQ(t.filas(), esperadas.size());
  for (size_t i = 0; i < esperadas.size(); ++i) {
    const size_t f = t.primera() + i;
    EXPECT_EQ(t.texto(f, "Archivo"), esperadas[i].archivo) << f;
    EXPECT_EQ(t.texto(f, "Regla"), esperadas[i].regla) << f;
    EXPECT_FALSE(t.texto(f, "Descripción").empty()) << f;
    // The missing dependency is the same file, from the previous period.
    EXPECT_EQ(t.texto(f, "Dependencia faltante"), esperadas[i].archivo + " del período anterior") << f;
    EXPECT_EQ(t.texto(f, "Motivo"), SIN_CARPETA_ANTERIOR) << f;
  }
}

// The year accounts of written-off credits: 01 for 2009 and before, then one per year up to the cut-off year.
void _comprobar_catalogo(const json& libro, int anio_corte) {
  const Hoja hoja = prueba::hoja_libro(libro, "Catalogo_Cuentas");
  const TablaHoja t{hoja, 4};
  std::vector<std::pair<std::string, std::string>> anuales, esperadas;
  // Collects, in sheet order, every account under the 8-2-04-02- prefix.
  for (size_t f = t.primera(); f <= t.ultima(); ++f)
    if (t.texto(f, "Cuenta").starts_with("8-2-04-02-"))
      anuales.emplace_back(t.texto(f, "Cuenta"), t.texto(f, "Nombre de cuenta"));
  esperadas.emplace_back("8-2-04-02-01", "Año 2009 y anteriores");
  // Each year from 2010 gets suffix year minus 2008, padded to two digits: 2010 gives 02 and 2025
  // gives 17. A cut-off of 2008 or 2009 leaves only 01.
  for (int anio = 2010; anio <= anio_corte; ++anio)
    esperadas.emplace_back(fmt::format("8-2-04-02-{:02}", anio - 2008), fmt::format("Año {}", anio));
  EXPECT_EQ(anuales, esperadas);
  const size_t f = t.buscar("Cuenta", "8-2-04-02-01");
  // The tests treat a buscar result of 0 as not found, since sheet rows count from 1.
  ASSERT_GT(f, 0u);
  const int c = hoja.columna(4, "Nivel");
  ASSERT_GE(c, 0);
  // Nivel is stored as the number 5, not as text.
  EXPECT_EQ(hoja.celda(f, static_cast<size_t>(c))->at("valor"), 5);
}

// Coverage state of one official rule.
void _comprobar_cobertura(const TablaHoja& t, const std::string& regla, const std::string& estado, int64_t registros,
                          const std::string& motivo) {
  // Looks up the row of the rule by its Regla text. A validated rule expects an empty Motivo.
  const size_t f = t.buscar("Regla", regla);
  ASSERT_GT(f, 0u) << regla;
  EXPECT_EQ(t.texto(f, "Estado"), estado) << regla;
  const json* celda = t.hoja.celda(f, static_cast<size_t>(t.hoja.columna(t.encabezado, "Registros evaluados")));
  ASSERT_NE(celda, nullptr) << regla;
  // Registros evaluados is compared as a number, for example 3 for the three credit rows.
  EXPECT_EQ(celda->at("valor"), registros) << regla;
  EXPECT_EQ(t.texto(f, "Motivo"), motivo) << regla;
}

// ---------------------------------------------------------------------------

class LineaComandosE2E : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // The process id keeps simultaneous runs of the test binary apart. The blanks in the name
    // exercise paths with spaces, and remove_all clears leftovers from an earlier process with the
    // same id.
    raiz_ = fs::temp_directory_path() / fmt::format("zema e2e {}", ::getpid());
    fs::remove_all(raiz_);
    fs::create_directories(raiz_ / "ejecutable");
    // The copied config.json is the file that the coverage criterion and the provenance block are
    // expected to name.
    fs::copy_file(fs::path(ZEMA_DIR_FUENTES) / "config.json", raiz_ / "ejecutable" / "config.json");
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing during teardown.
    fs::remove_all(raiz_, ec);
  }

  // A fresh folder of this test, named with blanks.
  fs::path carpeta(const std::string& nombre) const {
    // Prefixing the current test's name keeps folders of different tests apart. remove_all then
    // create gives an empty folder even if the name was used before.
    const std::string prueba = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    const fs::path p = raiz_ / (prueba + " " + nombre);
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
  }

  static fs::path dir_ejecutable() { return raiz_ / "ejecutable"; }

  Proceso validar(const std::vector<std::string>& argumentos, const fs::path& trabajo = {},
                  const fs::path& dir_exe = dir_ejecutable()) const {
    // Runs the executable with the working folder (empty by default), the folder given as the
    // executable's, and a scratch folder under the root. FailedRunKeepsThePreviousWorkbook passes
    // its own executable folder.
    return prueba::ejecutar_proceso(ZEMA_EJECUTABLE, argumentos, trabajo, dir_exe, raiz_ / "salidas");
  }

  // The reader gets its own scratch folder under the root.
  json leer_libro(const fs::path& libro) const { return prueba::leer_libro(libro, raiz_ / "salidas lector"); }

  static fs::path raiz_;
};

fs::path LineaComandosE2E::raiz_;

TEST_F(LineaComandosE2E, WorkbookOfAPeriodWithFaults) {
  const fs::path periodo = carpeta("periodo actual");
  prueba::escribir(periodo / "ICC_Credito.csv", _credito());
  prueba::escribir(periodo / "ICC_Persona.csv", _persona());
  // The obligation file sits in the folder passed as the sixth argument, the additional files.
  prueba::escribir(periodo / "adicionales del mes" / "ICC_Obligacion.csv", _obligacion());
  // The workbook is named after the cut-off argument and is written beside the credit file.
  const fs::path libro = periodo / "Resultado_Validacion_ICC_20250131.xlsx";

  // Positional order as used here: credit, persona, three absent ("-") files, the additional
  // folder, minimum age, cut-off as YYYYMMDD, and the exchange rate.
  const Proceso p = validar({(periodo / "ICC_Credito.csv").string(), (periodo / "ICC_Persona.csv").string(), "-", "-",
                             "-", (periodo / "adicionales del mes").string(), "18", "20250131", "36.6243"});
  ASSERT_EQ(p.estado, 0) << p.error;
  // stdout holds exactly one line with the full workbook path.
  EXPECT_EQ(p.salida, "Resultado guardado en " + libro.string() + "\n");
  EXPECT_EQ(p.error, "");
  ASSERT_TRUE(fs::is_regular_file(libro));
  const json j = leer_libro(libro);
  _comprobar_hojas(j);

  // Summary: by count, then file, then rule, whatever order the findings came in.
  {
    const Hoja hoja = prueba::hoja_libro(j, "Resumen");
    const TablaHoja t{hoja, 1};
    // Column 4 is Cantidad, read as an integer.
    const auto cantidad = [&](size_t f) { return hoja.celda(f, 4)->at("valor").get<int64_t>(); };
    // Adjacent rows must strictly increase by (negative count, file, rule), so higher counts come
    // first, ties go by file then rule, and no file and rule pair may repeat.
    for (size_t f = t.primera(); f < t.ultima(); ++f) {
      const auto clave = [&](size_t g) { return std::make_tuple(-cantidad(g), hoja.texto(g, 0), hoja.texto(g, 1)); };
      EXPECT_LT(clave(f), clave(f + 1)) << "fila " << f;
    }
    // The three rows with count 3 sort by byte order of the file name: ICC_Credito, then
    // ICC_OBLIGACION, then ICC_Persona, because 'C' < 'O' < 'P'.
    static const struct {
      const char* archivo;
      const char* regla;
      const char* campo;
      int64_t cantidad;
    } orden[] = {
        {"ICC_Persona", "ESTRUCTURA_TIPO_DATO", "pep", 4},
        {"ICC_Credito", "ESTRUCTURA_VARCHAR_COMILLAS", "observaciones, cta_contable", 3},
        {"ICC_OBLIGACION", "ESTRUCTURA_TIPO_DATO", "saldo", 3},
        {"ICC_Persona", "ESTRUCTURA_CANTIDAD_CAMPOS", "registro", 3},
        {"ICC_Credito", "ESTRUCTURA_TIPO_DATO", "cantidad_cuotas", 1},
    };
    size_t anterior = 0;
    for (const auto& g : orden) {
      size_t f = t.primera();
      while (f <= t.ultima() && !(hoja.texto(f, 0) == g.archivo && hoja.texto(f, 1) == g.regla)) ++f;
      ASSERT_LE(f, t.ultima()) << g.archivo << " " << g.regla;
      // anterior starts at 0, below any sheet row, so each expected row must come after the
      // previous one.
      EXPECT_GT(f, anterior) << g.archivo << " " << g.regla;
      // Column 3 is Campo; when one rule hits several fields, their names are joined with ", ".
      EXPECT_EQ(hoja.texto(f, 3), g.campo) << g.archivo << " " << g.regla;
      EXPECT_EQ(cantidad(f), g.cantidad) << g.archivo << " " << g.regla;
      anterior = f;
    }
  }

  // An identifier with leading zeros and a value that looks like a formula stay texts.
  {
    const Hoja hoja = prueba::hoja_libro(j, "Credito_Inconsistencias");
    const TablaHoja t{hoja, 1};
    const size_t f = t.buscar("Valor", "=1+1");
    ASSERT_GT(f, 0u);
    // The Registro keeps its leading zeros, without the quotes of the file.
    EXPECT_EQ(t.texto(f, "Registro"), "00123");
    EXPECT_EQ(t.texto(f, "Regla"), "ESTRUCTURA_TIPO_DATO");
    const size_t g = t.buscar("Valor", "14010101");
    ASSERT_GT(g, 0u);
    // Column 4 is Valor; the all-digit value is stored as a string cell.
    EXPECT_EQ(hoja.tipo(g, 4), "s");
  }

  // Coverage: the 272 official rules first, marked from the files and parameters given; then the informative rows.
  {
    const Hoja hoja = prueba::hoja_libro(j, "Cobertura");
    const TablaHoja t{hoja, 4};
    // More than 272 rows: the official rules plus at least one informative row.
    ASSERT_GT(t.filas(), 272u);
    // Matches "01.", then 001 to 010, then "." and three digits: 01.001.108 matches but 01.011.001
    // does not.
    const std::regex oficial(R"(01\.0(0[1-9]|10)\.\d{3})");
    for (size_t f = t.primera(); f < t.primera() + 272; ++f) {
      EXPECT_TRUE(std::regex_match(t.texto(f, "Regla"), oficial)) << f << " " << t.texto(f, "Regla");
      EXPECT_EQ(t.texto(f, "Tipo"), "Oficial") << f;
    }
    for (size_t f = t.primera() + 272; f <= t.ultima(); ++f) {
      EXPECT_FALSE(std::regex_match(t.texto(f, "Regla"), oficial)) << f;
      EXPECT_EQ(t.texto(f, "Estado"), "Informativa") << f;
      EXPECT_EQ(t.texto(f, "Motivo"), "Fila documental; no genera inconsistencias.") << f;
      // Column 6 is Registros evaluados, which is 0 on informative rows.
      EXPECT_EQ(hoja.celda(f, 6)->at("valor"), 0) << f;
    }
    EXPECT_EQ(t.texto(t.ultima(), "Regla"), "AUTOR");
    const size_t config = t.buscar("Regla", "CONFIG_PROVISION");
    // CONFIG_PROVISION must lie past the official block.
    ASSERT_GT(config, t.primera() + 271);
    EXPECT_EQ(t.texto(config, "Criterio"),
              "Porcentajes cargados al abrir la aplicación desde: " + (dir_ejecutable() / "config.json").string());
    _comprobar_cobertura(t, "01.001.001", "Validada", 3, "");
    _comprobar_cobertura(t, "01.001.108", "Validada", 3, "");
    // The two ICC_Analista motives differ in wording and are checked separately.
    _comprobar_cobertura(t, "01.001.078", "No evaluada", 0, "No se seleccionó ICC_Analista.");
    _comprobar_cobertura(t, "01.003.001", "Validada", 4, "");
    _comprobar_cobertura(t, "01.005.001", "No evaluada", 0, "No se seleccionó el archivo ICC_Analista.");
  }

  // Credit rules first, then obligation rules, because an obligation file was read without a
  // previous folder.
  _comprobar_excluidas(j, [] {
    auto filas = EXCLUIDAS_CREDITO;
    filas.insert(filas.end(), EXCLUIDAS_OBLIGACION.begin(), EXCLUIDAS_OBLIGACION.end());
    return filas;
  }());
  // A cut-off year of 2025 expects yearly accounts 01 to 17.
  _comprobar_catalogo(j, 2025);

  // What produced the workbook: the parameters and every file read, with its size and SHA-256,
  // in the document properties and under the summary table.
  {
    // value() returns "" for a missing property, so an absence shows up as a failed comparison
    // instead of an exception.
    const json& propiedades = j.at("personalizadas");
    EXPECT_EQ(propiedades.value("Fecha de corte", ""), "20250131");
    EXPECT_EQ(propiedades.value("Tipo de cambio oficial", ""), "36.6243");
    EXPECT_EQ(propiedades.value("Edad mínima", ""), "18 años");
    EXPECT_EQ(propiedades.value("Validaciones desactivadas", ""), "ninguna");
    const Hoja resumen = prueba::hoja_libro(j, "Resumen");
    // The provenance block starts two rows below the last summary row, leaving one blank row.
    const size_t bloque = TablaHoja{resumen, 1}.ultima() + 2;
    EXPECT_EQ(resumen.texto(bloque, 0), "Procedencia de este libro");
    static const struct {
      const char* etiqueta;
      fs::path ruta;
    } archivos[] = {
        {"ICC_Credito", periodo / "ICC_Credito.csv"},
        {"ICC_Persona", periodo / "ICC_Persona.csv"},
        {"ICC_Obligacion", periodo / "adicionales del mes" / "ICC_Obligacion.csv"},
        {"Configuración", dir_ejecutable() / "config.json"},
    };
    for (size_t i = 0; i < std::size(archivos); ++i) {
      const auto& a = archivos[i];
      const std::string contenido = prueba::leer(a.ruta);
      const std::string etiqueta = a.etiqueta;
      EXPECT_EQ(propiedades.value(etiqueta + ": archivo", ""), a.ruta.filename().string()) << etiqueta;
      EXPECT_EQ(propiedades.value(etiqueta + ": bytes", ""), std::to_string(contenido.size())) << etiqueta;
      EXPECT_EQ(propiedades.value(etiqueta + ": SHA-256", ""), sha256_hex(contenido)) << etiqueta;
      // File lines start 7 rows below the block title, one per input in this order; the rows in
      // between are not checked here.
      EXPECT_EQ(resumen.texto(bloque + 7 + i, 0),
                fmt::format("{}: {}, {} bytes, SHA-256 {}", etiqueta, a.ruta.filename().string(), contenido.size(),
                            sha256_hex(contenido)));
    }
  }
}

TEST_F(LineaComandosE2E, WorkbookOfA2008CutOffWithOnlyCredits) {
  const fs::path periodo = carpeta("periodo 2008");
  prueba::escribir(periodo / "ICC_Credito.csv", _credito());
  // Empty strings stand for absent files, and the exchange rate is left out, so rule 01.001.108 is
  // not evaluated.
  const Proceso p = validar({(periodo / "ICC_Credito.csv").string(), "", "", "", "", "", "18", "20081231"});
  ASSERT_EQ(p.estado, 0) << p.error;
  const json j = leer_libro(periodo / "Resultado_Validacion_ICC_20081231.xlsx");
  _comprobar_hojas(j);
  _comprobar_excluidas(j, EXCLUIDAS_CREDITO);
  // A 2008 cut-off leaves only the "2009 and earlier" account.
  _comprobar_catalogo(j, 2008);
  const Hoja cobertura = prueba::hoja_libro(j, "Cobertura");
  const TablaHoja t{cobertura, 4};
  _comprobar_cobertura(t, "01.001.108", "No evaluada", 0, "No se proporcionó el tipo de cambio oficial de corte.");
  _comprobar_cobertura(t, "01.003.001", "No evaluada", 0, "No se seleccionó el archivo ICC_Persona.");
  EXPECT_EQ(TablaHoja(prueba::hoja_libro(j, "Otros_Inconsistencias"), 1).filas(), 0u);
}

TEST_F(LineaComandosE2E, MissingCreditFileStillWritesIntoItsFolder) {
  const fs::path periodo = carpeta("sin credito");
  const std::string credito = (periodo / "ICC_Credito.csv").string();
  // The credit path does not exist, yet the run succeeds and writes into that path's folder.
  const Proceso p = validar({credito, "-", "-", "-", "-", "-", "18", "20250131"});
  ASSERT_EQ(p.estado, 0) << p.error;
  const fs::path libro = periodo / "Resultado_Validacion_ICC_20250131.xlsx";
  EXPECT_EQ(p.salida, "Resultado guardado en " + libro.string() + "\n");
  // The workbook is the only entry in the folder.
  EXPECT_EQ(prueba::nombres_entradas(prueba::instantanea(periodo)), std::vector<std::string>{libro.filename().string()});
  const json j = leer_libro(libro);
  _comprobar_hojas(j);
  // No excluded rows without a credit file; _comprobar_hojas above then expects
  // NOTA_EXCLUIDAS_SIN_FILAS.
  _comprobar_excluidas(j, {});
  EXPECT_EQ(TablaHoja(prueba::hoja_libro(j, "Resumen"), 1).filas(), 0u);
  _comprobar_cobertura(TablaHoja{prueba::hoja_libro(j, "Cobertura"), 4}, "01.001.001", "No evaluada", 0,
                       "No se seleccionó el archivo ICC_Credito.");
}

TEST_F(LineaComandosE2E, PositionalArguments) {
  // The working folder holds the credit file and two folders named "-" and " ",
  // each with an obligation file: an optional path that were not taken as absent
  // would pick them up (or fail to load a folder as a main file).
  const fs::path trabajo = carpeta("trabajo");
  prueba::escribir(trabajo / "ICC_Credito.csv", _credito());
  prueba::escribir(trabajo / "-" / "ICC_Obligacion.csv", _obligacion());
  prueba::escribir(trabajo / " " / "ICC_Obligacion.csv", _obligacion());
  // Additional files come only from the folder itself, and never the main ones.
  prueba::escribir(trabajo / "adicionales" / "ICC_Persona.csv", _persona());
  prueba::escribir(trabajo / "adicionales" / "sub" / "ICC_Obligacion.csv", _obligacion());
  prueba::escribir(trabajo / "periodo 1" / "ICC_Credito.csv", _credito());
  // Every case is compared against this snapshot; successful cases delete their workbook first.
  const auto base = prueba::instantanea(trabajo);
  // The cut-off used when the run gets no cut-off argument.
  const year_month_day corte = _corte_por_defecto();
  // YYYYMMDD, the same form the workbook name carries.
  const std::string por_defecto = fmt::format("{:04}{:02}{:02}", static_cast<int>(corte.year()),
                                              static_cast<unsigned>(corte.month()), static_cast<unsigned>(corte.day()));

  // A relative name, resolved against the working folder passed to validar.
  static const std::string c = "ICC_Credito.csv";
  static const std::string edad_fuera = "La edad minima debe estar entre 0 y 120.\n";
  // Age is accepted from 0 to 120 with blanks and a sign allowed; a seven-digit cut-off like
  // 2024131 is read as 20240131; a negative exchange rate passes while 1e308 and inf stop; an
  // eleventh argument is ignored; "-" as the credit path stops on its empty extension.
  static const struct {
    const char* nombre;
    std::vector<std::string> argumentos;
    const char* libro;        // cut-off of the workbook written ("" today's default), or null when the run must stop
    std::string mensaje;      // stop: the exact message, or a part of it after "~"
    bool leer = false;        // read the workbook: nothing found beyond the credit file
    const char* carpeta = "";  // folder of the workbook inside the working folder
  } casos[] = {
      {"guiones como ausentes", {c, "-", "-", "-", "-", "-", "18", "20250131", "36.5", "-"}, "20250131", "", true},
      {"blancos como ausentes", {c, " ", "", "\t", " - ", " ", "18", "20250131", "36.5", "  "}, "20250131", "", true},
      {"solo el credito", {c}, "", ""},
      {"edad 0", {c, "-", "-", "-", "-", "-", "0", "20250131"}, "20250131", ""},
      {"edad 120", {c, "-", "-", "-", "-", "-", "120", "20250131"}, "20250131", ""},
      {"edad con blancos y signo", {c, "-", "-", "-", "-", "-", " +18 ", "20250131"}, "20250131", ""},
      {"edad -1", {c, "-", "-", "-", "-", "-", "-1", "20250131"}, nullptr, edad_fuera},
      {"edad 121", {c, "-", "-", "-", "-", "-", "121", "20250131"}, nullptr, edad_fuera},
      {"edad enorme", {c, "-", "-", "-", "-", "-", "99999999999999999999", "20250131"}, nullptr, edad_fuera},
      {"edad con dos signos", {c, "-", "-", "-", "-", "-", "+-0", "20250131"}, nullptr, "~+-0"},
      {"guion como edad", {c, "-", "-", "-", "-", "-", "-", "20250131"}, nullptr, "~edad"},
      {"edad decimal", {c, "-", "-", "-", "-", "-", "18.5", "20250131"}, nullptr, "~18.5"},
      {"fecha imposible", {c, "-", "-", "-", "-", "-", "18", "20240230"}, nullptr, "~20240230"},
      {"fecha con guiones", {c, "-", "-", "-", "-", "-", "18", "2024-01-31"}, nullptr, "~2024-01-31"},
      {"fecha con blanco", {c, "-", "-", "-", "-", "-", "18", "20240131 "}, nullptr, "~20240131"},
      {"guion como fecha", {c, "-", "-", "-", "-", "-", "18", "-"}, nullptr, "~Fecha"},
      {"fecha de siete cifras", {c, "-", "-", "-", "-", "-", "18", "2024131"}, "20240131", ""},
      {"tipo de cambio no numerico", {c, "-", "-", "-", "-", "-", "18", "20250131", "abc"}, nullptr, "~abc"},
      {"tipo de cambio vacio", {c, "-", "-", "-", "-", "-", "18", "20250131", ""}, nullptr, "~cambio"},
      {"tipo de cambio negativo", {c, "-", "-", "-", "-", "-", "18", "20250131", "-3"}, "20250131", ""},
      {"tipo de cambio absurdo", {c, "-", "-", "-", "-", "-", "18", "20250131", "1e308"}, nullptr, "~1000000: '1e308'"},
      {"tipo de cambio infinito", {c, "-", "-", "-", "-", "-", "18", "20250131", "inf"}, nullptr, "~inf"},
      {"adicionales solo de la carpeta", {c, "-", "-", "-", "-", "adicionales", "18", "20250131"}, "20250131", "",
       true},
      {"adicionales en un archivo", {c, "-", "-", "-", "-", c, "18", "20250131"}, "20250131", "", true},
      {"ruta relativa", {"periodo 1/ICC_Credito.csv", "-", "-", "-", "-", "-", "18", "20250131"}, "20250131", "",
       false, "periodo 1"},
      {"credito que es una carpeta", {"-", "-", "-", "-", "-", "-", "18", "20250131"}, nullptr,
       "Formato no soportado para ICC_Credito: . Use .txt, .csv, .tsv o .xlsx.\n"},
      {"carpeta del credito inexistente", {"no existe/ICC_Credito.csv", "-", "-", "-", "-", "-", "18", "20250131"},
       nullptr, "~no existe/Resultado_Validacion_ICC_20250131.xlsx"},
      {"argumento 11 ignorado", {c, "-", "-", "-", "-", "-", "18", "20250131", "36.5", "-", "sobra"}, "20250131", ""},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    // Run in the working folder, so relative paths and the bare credit name resolve there.
    const Proceso p = validar(caso.argumentos, trabajo);
    auto despues = prueba::instantanea(trabajo);
    if (caso.libro) {
      // The expected path is relative to the working folder; an empty libro means the default
      // cut-off.
      const std::string nombre =
          (fs::path(caso.carpeta) /
           fmt::format("Resultado_Validacion_ICC_{}.xlsx", *caso.libro ? caso.libro : por_defecto.c_str()))
              .string();
      EXPECT_EQ(p.estado, 0) << caso.nombre << ": " << p.error;
      EXPECT_EQ(p.salida, "Resultado guardado en " + nombre + "\n") << caso.nombre;
      EXPECT_EQ(p.error, "") << caso.nombre;
      // Snapshot keys are paths relative to the working folder.
      ASSERT_TRUE(despues.count(nombre)) << caso.nombre;
      if (caso.leer) {
        const json j = leer_libro(trabajo / nombre);
        // Only credit rules are excluded and no findings appear beyond credit, so no obligation or
        // persona file was taken from "-", " ", the adicionales folder's subfolder, or the main
        // files.
        _comprobar_excluidas(j, EXCLUIDAS_CREDITO);
        EXPECT_EQ(TablaHoja(prueba::hoja_libro(j, "Otros_Inconsistencias"), 1).filas(), 0u) << caso.nombre;
        EXPECT_EQ(TablaHoja(prueba::hoja_libro(j, "Persona_Inconsistencias"), 1).filas(), 0u) << caso.nombre;
      }
      despues.erase(nombre);
      // Removed so that the next case starts from the base snapshot.
      fs::remove(trabajo / nombre);
    } else {
      EXPECT_NE(p.estado, 0) << caso.nombre;
      // A stopped run prints nothing to stdout; "~" expectations only need the text somewhere in
      // stderr.
      EXPECT_EQ(p.salida, "") << caso.nombre;
      if (caso.mensaje.starts_with("~")) {
        EXPECT_NE(p.error.find(caso.mensaje.substr(1)), std::string::npos) << caso.nombre << ": " << p.error;
      } else {
        EXPECT_EQ(p.error, caso.mensaje) << caso.nombre;
      }
    }
    EXPECT_EQ(prueba::nombres_entradas(despues), prueba::nombres_entradas(base)) << caso.nombre;
    // Beyond the names, the snapshots must compare equal, so no existing file changed.
    EXPECT_TRUE(despues == base) << caso.nombre << ": a file changed";
  }
}

TEST_F(LineaComandosE2E, NoArgumentStopsWithAMessageAndWritesNothing) {
  const fs::path trabajo = carpeta("vacia");
  const Proceso p = validar({}, trabajo);
  EXPECT_NE(p.estado, 0);
  EXPECT_NE(p.error, "");
  EXPECT_EQ(p.salida, "");
  // The working folder stays empty.
  EXPECT_TRUE(prueba::instantanea(trabajo).empty());
}

TEST_F(LineaComandosE2E, UnsupportedCreditFormatStopsBeforeWriting) {
  const fs::path periodo = carpeta("pdf");
  prueba::escribir(periodo / "ICC_Credito.pdf", _credito());
  const auto antes = prueba::instantanea(periodo);
  const Proceso p = validar({(periodo / "ICC_Credito.pdf").string(), "-", "-", "-", "-", "-", "18", "20250131"});
  EXPECT_NE(p.estado, 0);
  EXPECT_EQ(p.error, "Formato no soportado para ICC_Credito: .pdf. Use .txt, .csv, .tsv o .xlsx.\n");
  EXPECT_EQ(p.salida, "");
  // The unsupported extension is caught before anything is written.
  EXPECT_TRUE(prueba::instantanea(periodo) == antes);
}

// Inputs that are no regular file, or far too large, stop the run with the
// file system's reason or the memory message at once: neither the reading nor
// the fingerprints of the inputs wait on them (a pipe never ends, nor does a device).
TEST_F(LineaComandosE2E, InputsThatCannotBeReadStopAtOnce) {
  const fs::path periodo = carpeta("no regulares");
  const fs::path carpeta_credito = periodo / "carpeta" / "ICC_Credito.txt";
  // A folder named like a credit text file.
  fs::create_directories(carpeta_credito);
  const fs::path fifo = periodo / "tuberia" / "ICC_Credito.txt";
  fs::create_directories(fifo.parent_path());
  // A named pipe; reading it would wait for a writer that never comes.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path pdf = periodo / "pdf" / "ICC_Credito.pdf";
  fs::create_directories(pdf.parent_path());
  // A .pdf link to /dev/zero is refused on its extension, before any read.
  fs::create_symlink("/dev/zero", pdf);
  // 30 GiB without a byte on disk: refused for memory, never read nor hashed whole.
  const fs::path enorme = periodo / "enorme" / "ICC_Credito.txt";
  fs::create_directories(enorme.parent_path());
  prueba::escribir(enorme, "");
  // resize_file makes a sparse file of 30 GiB (30 << 30 bytes).
  fs::resize_file(enorme, uint64_t{30} << 30);
  const fs::path persona_fifo = periodo / "persona" / "ICC_Persona.txt";
  fs::create_directories(persona_fifo.parent_path());
  ASSERT_EQ(::mkfifo(persona_fifo.c_str(), 0600), 0);
  // A valid credit file beside the persona pipe lets the run reach the second argument.
  prueba::escribir(periodo / "persona" / "ICC_Credito.csv", _credito());

  // Here "~" means stderr must start with the text, not merely contain it.
  const struct {
    const char* nombre;
    std::vector<std::string> argumentos;
    std::string mensaje;
  } casos[] = {
      {"carpeta", {carpeta_credito.string()},
       "No se pudo leer el archivo ICC_Credito (" + carpeta_credito.string() + "): la ruta es una carpeta, no un archivo.\n"},
      {"tubería", {fifo.string()},
       "No se pudo leer el archivo ICC_Credito (" + fifo.string() +
           "): la ruta es una tubería con nombre (FIFO), no un archivo.\n"},
      {"persona en una tubería", {(periodo / "persona" / "ICC_Credito.csv").string(), persona_fifo.string()},
       "No se pudo leer el archivo ICC_Persona (" + persona_fifo.string() +
           "): la ruta es una tubería con nombre (FIFO), no un archivo.\n"},
      {"pdf que es un dispositivo", {pdf.string()}, "Formato no soportado para ICC_Credito: .pdf. Use .txt, .csv, .tsv o .xlsx.\n"},
      {"30 GiB", {enorme.string()}, "~El archivo ICC_Credito (" + enorme.string() + ") necesita unos 30"},
  };
  ::setenv(VARIABLE_MEMORIA_DISPONIBLE_PRUEBA, "1000", 1);
  for (const auto& caso : casos) {
    const Proceso p = validar(caso.argumentos);
    // The exit status must be exactly 1, not just nonzero.
    EXPECT_EQ(p.estado, 1) << caso.nombre;
    if (caso.mensaje.starts_with("~")) {
      // rfind at position 0 returns 0 only when stderr starts with the text.
      EXPECT_EQ(p.error.rfind(caso.mensaje.substr(1), 0), 0u) << caso.nombre << ": " << p.error;
    } else {
      EXPECT_EQ(p.error, caso.mensaje) << caso.nombre;
    }
  }
  ::unsetenv(VARIABLE_MEMORIA_DISPONIBLE_PRUEBA);
}

TEST_F(LineaComandosE2E, OutputTakenByAFolderStopsNamingThePath) {
  const fs::path periodo = carpeta("ocupada");
  prueba::escribir(periodo / "ICC_Credito.csv", _credito());
  const fs::path libro = periodo / "Resultado_Validacion_ICC_20250131.xlsx";
  // A folder holds the workbook's name, so the write must fail.
  fs::create_directory(libro);
  const auto antes = prueba::instantanea(periodo);
  const Proceso p = validar({(periodo / "ICC_Credito.csv").string(), "-", "-", "-", "-", "-", "18", "20250131"});
  EXPECT_NE(p.estado, 0);
  EXPECT_NE(p.error.find(libro.string()), std::string::npos) << p.error;
  EXPECT_EQ(p.salida, "");
  // Entry names are unchanged: no workbook or leftover file appears.
  EXPECT_EQ(prueba::nombres_entradas(prueba::instantanea(periodo)), prueba::nombres_entradas(antes));
}

TEST_F(LineaComandosE2E, SecondRunWithTheSameCutOffReplacesTheWorkbook) {
  const fs::path periodo = carpeta("repetida");
  prueba::escribir(periodo / "ICC_Credito.csv", _credito());
  const std::vector<std::string> args = {(periodo / "ICC_Credito.csv").string(), "-", "-", "-", "-", "-", "18",
                                         "20250131"};
  const fs::path libro = periodo / "Resultado_Validacion_ICC_20250131.xlsx";
  ASSERT_EQ(validar(args).estado, 0);
  // Replaced with content that is no workbook, to see whether the next run rewrites it.
  prueba::escribir(libro, "libro anterior");
  const Proceso p = validar(args);
  ASSERT_EQ(p.estado, 0) << p.error;
  // An xlsx file is a ZIP archive starting with "PK", so the second run replaced the file.
  EXPECT_TRUE(prueba::leer(libro).starts_with("PK"));
  // Only the input and the workbook remain; no stray file is left beside them.
  EXPECT_EQ(prueba::nombres_entradas(prueba::instantanea(periodo)), (std::vector<std::string>{"ICC_Credito.csv", libro.filename().string()}));
}

TEST_F(LineaComandosE2E, FailedRunKeepsThePreviousWorkbook) {
  // An unreadable chart of accounts beside the executable stops the run after the validation.
  const fs::path exe = carpeta("ejecutable roto");
  // The config is copied so that only the chart of accounts is broken.
  fs::copy_file(dir_ejecutable() / "config.json", exe / "config.json");
  // Invalid JSON where the executable folder's chart of accounts is read.
  prueba::escribir(exe / "ValidadorZEMA" / "cuentas_muc.json", "{ roto");
  const fs::path periodo = carpeta("periodo");
  prueba::escribir(periodo / "ICC_Credito.csv", _credito());
  prueba::escribir(periodo / "Resultado_Validacion_ICC_20250131.xlsx", "libro anterior");
  const auto antes = prueba::instantanea(periodo);
  // The run uses the broken executable folder instead of the suite's.
  const Proceso p =
      validar({(periodo / "ICC_Credito.csv").string(), "-", "-", "-", "-", "-", "18", "20250131"}, {}, exe);
  EXPECT_NE(p.estado, 0);
  EXPECT_NE(p.error.find("cuentas_muc.json"), std::string::npos) << p.error;
  EXPECT_EQ(p.salida, "");
  // The previous workbook and the input are left exactly as they were.
  EXPECT_TRUE(prueba::instantanea(periodo) == antes);
}

// The code points of a UTF-8 text (valid, as the fixtures here are).
std::vector<uint32_t> _codigos(const std::string& utf8) {
  std::vector<uint32_t> r;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the sequence length: below 0x80 one byte, below 0xE0 two, below 0xF0
    // three, otherwise four.
    const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four.
    uint32_t cp = n == 1 ? c : c & (0xFF >> (n + 1));
    // Each continuation byte adds its low 6 bits. For "ñ", bytes C3 B1 give (0x03 << 6) | 0x31 =
    // 0xF1.
    for (size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    r.push_back(cp);
    i += n;
  }
  return r;
}

// What Excel on a Spanish Windows saves as "CSV": one byte per letter (Latin-1 letters only here).
std::string _windows_1252(const std::string& utf8) {
  std::string r;
  // Keeps the low byte of each code point. For letters below 0x100, such as ñ and é, that byte
  // equals their Windows-1252 code.
  for (uint32_t cp : _codigos(utf8)) r.push_back(static_cast<char>(cp));
  return r;
}

// What it saves as "Unicode text": UTF-16 little-endian with a byte-order mark.
std::string _utf16le(const std::string& utf8) {
  // The byte-order mark FF FE marks UTF-16 little-endian.
  std::string r = "\xFF\xFE";
  for (uint32_t cp : _codigos(utf8)) {
    // Low byte then high byte; this covers code points up to 0xFFFF, which is enough for these
    // fixture letters.
    r.push_back(static_cast<char>(cp & 0xFF));
    r.push_back(static_cast<char>(cp >> 8));
  }
  return r;
}

// Spreadsheet exports keep their accented letters, and each file says how it was read.
TEST_F(LineaComandosE2E, WindowsAndUnicodeTextFilesKeepTheirAccents) {
  // The folder name itself contains a non-ASCII letter.
  const fs::path periodo = carpeta("excel en español");
  prueba::escribir(periodo / "ICC_Credito.csv",
            _windows_1252(_csv("ICC_Credito", {{{"id_credito", "\"00123\""}, {"observaciones", "Peña Muñoz"}}})));
  prueba::escribir(periodo / "ICC_Persona.txt",
            _utf16le(_csv("ICC_Persona", {{{"id_persona", "\"P1\""}, {"nombre", "José Ñandú"}}})));
  const Proceso p = validar({(periodo / "ICC_Credito.csv").string(), (periodo / "ICC_Persona.txt").string(), "-",
                             "-", "-", "-", "18", "20250131"});
  ASSERT_EQ(p.estado, 0) << p.error;
  const json j = leer_libro(periodo / "Resultado_Validacion_ICC_20250131.xlsx");

  static const struct {
    const char* hoja;
    const char* archivo;
    const char* codificacion;
    const char* campo;
    const char* valor;
  } casos[] = {
      {"Credito_Inconsistencias", "ICC_Credito", "Windows-1252", "observaciones", "Peña Muñoz"},
      {"Persona_Inconsistencias", "ICC_Persona", "UTF-16 LE", "nombre", "José Ñandú"},
  };
  const Hoja resumen = prueba::hoja_libro(j, "Resumen");
  const TablaHoja t_resumen{resumen, 1};
  for (const auto& caso : casos) {
    const Hoja hoja = prueba::hoja_libro(j, caso.hoja);
    const TablaHoja t{hoja, 1};
    const size_t f = t.buscar("Regla", "CODIFICACION_ARCHIVO");
    ASSERT_GT(f, 0u) << caso.archivo;
    // The encoding finding must be the first row of the file's sheet.
    EXPECT_EQ(f, t.primera()) << caso.archivo << ": the file's first finding";
    EXPECT_EQ(t.texto(f, "Archivo"), caso.archivo);
    EXPECT_EQ(t.texto(f, "Registro"), "archivo");
    // Valor holds the detected encoding, and Valor esperado holds UTF-8.
    EXPECT_EQ(t.texto(f, "Valor"), caso.codificacion);
    EXPECT_EQ(t.texto(f, "Valor esperado"), "UTF-8");
    // An unquoted text field shows its value, letters intact.
    size_t g = t.primera();
    // Finds the unquoted-text finding on the field that carries the accented value.
    while (g <= t.ultima() && !(t.texto(g, "Regla") == "ESTRUCTURA_VARCHAR_COMILLAS" && t.texto(g, "Campo") == caso.campo))
      ++g;
    ASSERT_LE(g, t.ultima()) << caso.archivo;
    EXPECT_EQ(t.texto(g, "Valor"), caso.valor);

    size_t r = t_resumen.primera();
    while (r <= t_resumen.ultima() &&
           !(resumen.texto(r, 0) == caso.archivo && resumen.texto(r, 1) == "CODIFICACION_ARCHIVO"))
      ++r;
    ASSERT_LE(r, t_resumen.ultima()) << caso.archivo;
    // Column 2 of the summary is the rule's description, which must not be empty.
    EXPECT_FALSE(resumen.texto(r, 2).empty()) << caso.archivo << ": la descripción del catálogo";
  }
}

}  // namespace
}  // namespace zema
