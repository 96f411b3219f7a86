/*
 * Tests the coverage documentation builders: the table of excluded validations, the merged
 * validation catalogue, the documentation table of criteria, and the merge of that table into the
 * coverage table. The Documentacion fixture gives each test fresh reglas_icc.json and
 * reglas_isc.json resources and clears the two author variables. It resets the cached ISC rules
 * whenever a resource changes, and restores the author variables afterwards. Helper functions read
 * columns and cells of a TablaValores by header name and list the period-comparison codes from
 * VALIDACIONES_PERIODO_ANTERIOR. Expected rows are therefore derived from the same sources the
 * builders use.
 */
#include "coverage/documentacion.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "coverage/reglas_isc.h"
#include "coverage/cobertura.h"
#include "ejecucion/reglas_sistema.h"
#include "comun/entorno_prueba.h"
#include "nucleo/error.h"
#include "reglas_prueba.h"

namespace zema {
namespace {

namespace fs = std::filesystem;

// These are the motives expected in excluded rows: no prior-period folder selected, a prior path
// that is not a usable folder, and a code disabled in config.json.
const std::string kSinCarpeta = "No se seleccionó la carpeta del período anterior. La validación se omitió.";
const std::string kRutaInvalida = "La ruta del período anterior no es una carpeta válida. La validación se omitió.";
const std::string kDesactivada = "Validación desactivada en config.json.";

// The codes of the system's own that the rules declare.
size_t _propias() {
  // Only system rules with a non-empty description are counted; the catalogue size checks below
  // add this number to the official and ISC counts.
  size_t n = 0;
  for (const Regla* r : reglas_del_sistema().todas) n += !r->descripcion.empty();
  return n;
}

// The description declared for a code of the system's own.
std::string _descripcion(std::string_view codigo) {
  // Returns the description of the first system rule with this code; an unmatched code yields a
  // '<sin descripción ...>' placeholder, so a wrong lookup shows up as a mismatch.
  for (const Regla* r : reglas_del_sistema().todas)
    if (r->codigo == codigo && !r->descripcion.empty()) return std::string(r->descripcion);
  return "<sin descripción " + std::string(codigo) + ">";
}

// Nine ISC rules; `archivo` is the file label of every one.
nlohmann::ordered_json _reglas_isc(const std::string& archivo = "ISC_Saldos") {
  nlohmann::ordered_json lista = nlohmann::ordered_json::array();
  // The codes run from 02.001.001 to 02.001.009, each described as 'Descripción ' followed by its
  // code.
  for (int n = 1; n <= 9; ++n) {
    const std::string codigo = fmt::format("02.001.{:03d}", n);
    lista.push_back({{"codigo", codigo}, {"archivo", archivo}, {"descripcion", "Descripción " + codigo}});
  }
  return {{"reglas", lista}};
}

// The values of one column as text (empty for a non-text cell).
std::vector<std::string> _columna(const TablaValores& t, const std::string& nombre) {
  // indice_columna gives a negative index for an unknown header; every value is then empty instead
  // of an out-of-range access.
  const int c = t.indice_columna(nombre);
  std::vector<std::string> valores;
  for (const auto& fila : t.filas) {
    // Numeric cells also come back empty, so only text columns are meaningful here.
    const auto* texto = c >= 0 ? std::get_if<std::string>(&fila[static_cast<size_t>(c)]) : nullptr;
    valores.push_back(texto ? *texto : std::string());
  }
  return valores;
}

// The cell of `columna` in row `fila`, as text.
std::string _celda(const TablaValores& t, size_t fila, const std::string& columna) {
  // A missing row, a missing column (its negative index cast to a huge size_t) or a non-text cell
  // throws from at or std::get, failing the test.
  return std::get<std::string>(t.filas.at(fila).at(static_cast<size_t>(t.indice_columna(columna))));
}

// Every test runs against its own installation: reglas_icc.json (272 rules) and
// reglas_isc.json in a temporary resource directory, no author overrides.
class Documentacion : public ::testing::Test {
 protected:
  // The author variables are saved and cleared first, so the default footer is expected unless a
  // test sets them.
  void SetUp() override {
    for (const char* nombre : {VARIABLE_TEXTO_AUTOR, VARIABLE_WEB_AUTOR}) {
      const char* v = std::getenv(nombre);
      autor_anterior_[nombre] = v ? std::optional<std::string>(v) : std::nullopt;
      unsetenv(nombre);
    }
    // The catalogues are written through the fixture's escribir_recurso, which also resets the ISC
    // cache.
    escribir_recurso("reglas_icc.json", prueba::documento_reglas_icc(prueba::reglas_icc_de_prueba()).dump());
    escribir_recurso("reglas_isc.json", _reglas_isc().dump());
  }

  // Restores each author variable to its saved value, or unsets it if it was absent. It then drops
  // the ISC cache so the next test reloads reglas_isc.json.
  void TearDown() override {
    for (const auto& [nombre, valor] : autor_anterior_) {
      if (valor)
        setenv(nombre.c_str(), valor->c_str(), 1);
      else
        unsetenv(nombre.c_str());
    }
    reiniciar_cache_reglas_isc_para_pruebas();
  }

  void escribir_recurso(const std::string& nombre, const std::string& contenido) {
    entorno_.escribir_recurso(nombre, contenido);
    // Without this reset, an ISC catalogue cached from an earlier write would hide the new
    // content.
    reiniciar_cache_reglas_isc_para_pruebas();
  }
  // A folder beside the installation holding small files (and sub-folders for names ending in "/").
  std::string carpeta(const std::string& nombre, const std::vector<std::string>& entradas) {
    // Folders are created beside the resource directory, inside the test environment's tree.
    const fs::path ruta = entorno_.recursos().parent_path() / nombre;
    fs::create_directories(ruta);
    for (const std::string& e : entradas) {
      // A trailing '/' makes a directory, so a folder can contain a directory whose name looks
      // like a data file.
      if (e.ends_with("/"))
        fs::create_directories(ruta / e);
      else
        std::ofstream(ruta / e, std::ios::binary) << "x";
    }
    return ruta.string();
  }

  prueba::EntornoReferenciaPrueba entorno_;
  // Saved author variables; nullopt means the variable was unset before the test.
  std::map<std::string, std::optional<std::string>> autor_anterior_;
};

// An empty key returns every comparison code in table order; otherwise only the codes whose
// clave_archivo equals the key, such as 'icc_obligacion'.
std::vector<std::string> _codigos_periodo_anterior(std::string_view clave) {
  std::vector<std::string> codigos;
  for (const auto& v : VALIDACIONES_PERIODO_ANTERIOR)
    if (clave.empty() || v.clave_archivo == clave) codigos.emplace_back(v.codigo);
  return codigos;
}

// An empty path, spaces only or a bare pair of quotes all count as no folder. With both current
// files present, all 13 comparisons are excluded, each with kSinCarpeta.
TEST_F(Documentacion, ExcluidasSinCarpetaAnteriorListaLasTreceComparaciones) {
  for (const std::string ruta : {"", "   ", "\"\""}) {
    const TablaValores t =
        crear_dataframe_validaciones_excluidas(ruta, true, true, std::nullopt, std::nullopt, std::nullopt, reglas_del_sistema());
    EXPECT_EQ(t.columnas, COLUMNAS_VALIDACIONES_EXCLUIDAS);
    ASSERT_EQ(t.filas.size(), 13u) << "ruta [" << ruta << "]";
    EXPECT_EQ(_columna(t, "Regla"), _codigos_periodo_anterior(""));
    EXPECT_EQ(_columna(t, "Motivo"), std::vector<std::string>(13, kSinCarpeta));
    // Row 0 depends on the prior ICC_Credito and row 12 on the prior ICC_Obligacion.
    EXPECT_EQ(_celda(t, 0, "Archivo"), "ICC_Credito");
    EXPECT_EQ(_celda(t, 0, "Dependencia faltante"), "ICC_Credito del período anterior");
    EXPECT_EQ(_celda(t, 0, "Descripción"), VALIDACIONES_PERIODO_ANTERIOR[0].descripcion);
    EXPECT_EQ(_celda(t, 12, "Dependencia faltante"), "ICC_Obligacion del período anterior");
  }
}

TEST_F(Documentacion, ExcluidasSegunArchivosDeLaCarpetaAnterior) {
  // Prior files are recognised by name regardless of case, with extensions such as .txt, .csv,
  // .xlsx or .tsv. A suffixed name, a .bak copy, a name without an extension and a directory named
  // like a file do not count.
  const std::string solo_credito = carpeta("solo_credito", {"ICC_CREDITO.TXT"});
  const std::string ambos = carpeta("ambos", {"icc_credito.csv", "Icc_Obligacion.xlsx"});
  const std::string enganosa = carpeta("enganosa", {"ICC_Credito_2024.txt", "ICC_Credito.txt.bak", "ICC_Credito",
                                                    "ICC_Credito.txt/", "icc_obligacion.tsv"});
  // This path names a file rather than a folder.
  const std::string archivo = (fs::path(solo_credito) / "ICC_CREDITO.TXT").string();
  const std::string sin_obligacion =
      "No se encontró ICC_Obligacion del período anterior en la carpeta seleccionada. La validación se omitió.";
  const std::string sin_credito =
      "No se encontró ICC_Credito del período anterior en la carpeta seleccionada. La validación se omitió.";
  const struct {
    const char* nombre;
    std::string ruta;
    bool credito;
    bool obligacion;
    std::vector<std::string> codigos;
    std::string motivo;  // of every row
  } casos[] = {
      {"solo ICC_Credito anterior y solo crédito actual", solo_credito, true, false, {}, ""},
      {"solo ICC_Credito anterior y ambos actuales", solo_credito, true, true,
       _codigos_periodo_anterior("icc_obligacion"), sin_obligacion},
      {"ruta entre comillas y espacios", "  \"" + solo_credito + "\" ", true, true,
       _codigos_periodo_anterior("icc_obligacion"), sin_obligacion},
      {"ambos anteriores", ambos, true, true, {}, ""},
      {"nombres que no cuentan como ICC_Credito", enganosa, true, true, _codigos_periodo_anterior("icc_credito"),
       sin_credito},
      {"ruta de un archivo", archivo, true, true, _codigos_periodo_anterior(""), kRutaInvalida},
      {"ruta inexistente", solo_credito + "_no_existe", false, true, _codigos_periodo_anterior("icc_obligacion"),
       kRutaInvalida},
      {"ningún archivo actual", "", false, false, {}, ""},
  };
  // Comparisons are excluded only for current files that are present, and the quoted, padded path
  // is trimmed before use. An invalid path lists all 13 codes, or only the obligation ones when
  // there is no current ICC_Credito; with no current files nothing is listed.
  for (const auto& caso : casos) {
    // The three nullopt arguments mean no disabled codes and no current or prior ISC file.
    const TablaValores t = crear_dataframe_validaciones_excluidas(caso.ruta, caso.credito, caso.obligacion,
                                                                  std::nullopt, std::nullopt, std::nullopt, reglas_del_sistema());
    EXPECT_EQ(t.columnas, COLUMNAS_VALIDACIONES_EXCLUIDAS) << caso.nombre;
    EXPECT_EQ(_columna(t, "Regla"), caso.codigos) << caso.nombre;
    // Every listed row of a case shares one motive.
    EXPECT_EQ(_columna(t, "Motivo"), std::vector<std::string>(caso.codigos.size(), caso.motivo)) << caso.nombre;
  }
}

TEST_F(Documentacion, ExcluidasListaLosCodigosDesactivadosConSuCatalogo) {
  // The set mixes a blank entry, a padded name, two patterns, and known and unknown codes.
  const std::set<std::string> desactivadas = {"SANEADO_CONTINUIDAD", "CATALOGO_*", "  ZZZ_DESCONOCIDA  ", "",
                                              "01.001.004",          "CREDITO_*",  "ISC_ECUACION_SALDO"};
  const TablaValores t =
      crear_dataframe_validaciones_excluidas("", true, true, desactivadas, std::nullopt, std::nullopt, reglas_del_sistema());

  // SANEADO_CONTINUIDAD is both a comparison code and disabled, so it leaves the comparison rows
  // and appears only among the disabled ones.
  std::vector<std::string> esperadas = _codigos_periodo_anterior("");
  std::erase(esperadas, "SANEADO_CONTINUIDAD");  // a pattern such as CREDITO_* removes nothing here
  // Disabled rows follow in code order after trimming and dropping the blank entry. The padded
  // ZZZ_DESCONOCIDA therefore sorts last, although the std::set places it first because of its
  // leading spaces.
  for (const char* c :
       {"01.001.004", "CATALOGO_*", "CREDITO_*", "ISC_ECUACION_SALDO", "SANEADO_CONTINUIDAD", "ZZZ_DESCONOCIDA"})
    esperadas.push_back(c);
  ASSERT_EQ(_columna(t, "Regla"), esperadas);

  const struct {
    const char* codigo;
    const char* archivo;
    std::string descripcion;
  } casos[] = {
      {"01.001.004", "ICC_Credito", "Descripción 01.001.004"},
      {"CATALOGO_*", "Estructura", "Los controles genéricos de catálogo deben encontrar códigos válidos."},
      {"CREDITO_*", "No catalogada", "Código conservado en config.json sin definición disponible."},
      {"ISC_ECUACION_SALDO", "ISC_Saldos", _descripcion("ISC_ECUACION_SALDO")},
      {"SANEADO_CONTINUIDAD", "ICC_Credito", "El saneado debe continuar reportándose durante el período de control."},
      {"ZZZ_DESCONOCIDA", "No catalogada", "Código conservado en config.json sin definición disponible."},
  };
  for (size_t i = 0; i < std::size(casos); ++i) {
    // Disabled rows start at index 12, after the 13 comparison rows minus SANEADO_CONTINUIDAD.
    const size_t fila = 12 + i;
    // Official codes take their file and description from reglas_icc.json and own codes from the
    // system rules. Anything else is 'No catalogada' with a fixed text. No disabled row names a
    // dependency.
    EXPECT_EQ(_celda(t, fila, "Archivo"), casos[i].archivo) << casos[i].codigo;
    EXPECT_EQ(_celda(t, fila, "Descripción"), casos[i].descripcion) << casos[i].codigo;
    EXPECT_EQ(_celda(t, fila, "Dependencia faltante"), "") << casos[i].codigo;
    EXPECT_EQ(_celda(t, fila, "Motivo"), kDesactivada) << casos[i].codigo;
  }
}

TEST_F(Documentacion, ExcluidasDeISCSegunArchivosCompaneros) {
  // The prior folder holds both ICC files, so no period comparison is excluded and only ISC rows
  // can appear.
  const std::string anterior = carpeta("anterior", {"ICC_Credito.txt", "ICC_Obligacion.txt"});
  const std::string continuidad = "ISC_SALDO_INICIAL_ANTERIOR";
  const std::string cuadre = "CUADRE_ICC_ISC";
  using Filas = std::vector<std::vector<std::string>>;  // Archivo, Regla, Dependencia faltante
  // Continuity is listed when a current ISC file is given but the prior one is absent or empty.
  // The ICC–ISC check is listed when current ICC files are missing, naming each one joined by ',
  // '. With no current ISC file, absent or empty, nothing is listed.
  const struct {
    const char* nombre;
    std::optional<std::string> isc_actual;
    std::optional<std::string> isc_anterior;
    bool credito;
    bool obligacion;
    std::set<std::string> desactivadas;
    Filas filas;
  } casos[] = {
      {"sin ISC anterior",
       "isc.csv",
       std::nullopt,
       true,
       true,
       {},
       {{"ISC_Saldos", continuidad, "ISC_Saldos del período anterior"}}},
      {"ISC anterior vacío",
       "isc.csv",
       "",
       true,
       true,
       {},
       {{"ISC_Saldos", continuidad, "ISC_Saldos del período anterior"}}},
      {"sin ICC_Obligacion actual",
       "isc.csv",
       "isc_ant.csv",
       true,
       false,
       {},
       {{"ICC / ISC_Saldos", cuadre, "ICC_Obligacion actual"}}},
      {"sin archivos ICC actuales",
       "isc.csv",
       std::nullopt,
       false,
       false,
       {},
       {{"ISC_Saldos", continuidad, "ISC_Saldos del período anterior"},
        {"ICC / ISC_Saldos", cuadre, "ICC_Credito actual, ICC_Obligacion actual"}}},
      {"solo ISC anterior", std::nullopt, "isc_ant.csv", false, false, {}, {}},
      {"ISC actual vacío", "", std::nullopt, false, true, {}, {}},
      {"ambas desactivadas",
       "isc.csv",
       std::nullopt,
       false,
       false,
       {continuidad, cuadre},
       {{"ICC / ISC_Saldos", cuadre, ""}, {"ISC_Saldos", continuidad, ""}}},
  };
  // All cases share the folder and pass their own ISC paths and disabled set.
  for (const auto& caso : casos) {
    const TablaValores t = crear_dataframe_validaciones_excluidas(
        anterior, caso.credito, caso.obligacion, caso.desactivadas, caso.isc_actual, caso.isc_anterior, reglas_del_sistema());
    // Each row is reduced to file, code and dependency so whole tables compare at once; the order
    // matters, and continuity precedes the check unless both are disabled.
    Filas filas;
    for (size_t i = 0; i < t.filas.size(); ++i)
      filas.push_back({_celda(t, i, "Archivo"), _celda(t, i, "Regla"), _celda(t, i, "Dependencia faltante")});
    EXPECT_EQ(filas, caso.filas) << caso.nombre;
    for (size_t i = 0; i < t.filas.size(); ++i) {
      const std::string regla = _celda(t, i, "Regla");
      // Both ISC codes take their description from the system rules.
      EXPECT_EQ(_celda(t, i, "Descripción"), _descripcion(regla)) << caso.nombre;
      // Disabled codes carry the config.json motive, so the per-rule motive check does not apply
      // to them.
      if (caso.desactivadas.count(regla)) continue;
      // Continuity and the ICC–ISC check each have their own motive.
      EXPECT_EQ(_celda(t, i, "Motivo"),
                regla == continuidad
                    ? "No se seleccionó ISC_Saldos del período anterior. La comparación de continuidad se omitió."
                    : "El comparativo no pudo ejecutar todos sus conceptos por falta de los archivos indicados.")
          << caso.nombre;
    }
  }
}

// With reglas_icc.json removed, the table still builds when nothing is disabled, because the 13
// comparison rows need no catalogue.
TEST_F(Documentacion, ExcluidasSinCatalogoLegibleFallaSoloAlListarDesactivadas) {
  entorno_.borrar_recurso("reglas_icc.json");
  EXPECT_EQ(crear_dataframe_validaciones_excluidas("", true, true, std::set<std::string>{}, std::nullopt, std::nullopt, reglas_del_sistema())
                .filas.size(),
            13u);
  // A disabled code needs a catalogue lookup and throws, and so does building the catalogue
  // itself.
  EXPECT_THROW(
      crear_dataframe_validaciones_excluidas("", true, true, std::set<std::string>{"X"}, std::nullopt, std::nullopt, reglas_del_sistema()),
      ErrorZema);
  EXPECT_THROW(obtener_catalogo_validaciones(reglas_del_sistema()), ErrorZema);
}

TEST_F(Documentacion, CatalogoFusionadoOrdenadoPorArchivoYRegla) {
  const std::vector<EntradaCatalogo> catalogo = obtener_catalogo_validaciones(reglas_del_sistema());
  // The catalogue has one entry per official ICC rule, per described own rule and per ISC rule:
  // 272 + _propias() + 9.
  ASSERT_EQ(catalogo.size(), 272u + _propias() + 9u);

  std::vector<std::string> archivos;
  // Runs of equal file labels are collapsed. Matching the list below proves each file forms a
  // single block, in label order, where the space puts 'ICC / ISC_Saldos' before the 'ICC_'
  // labels.
  for (const EntradaCatalogo& e : catalogo)
    if (archivos.empty() || archivos.back() != e.archivo) archivos.push_back(e.archivo);
  const std::vector<std::string> esperados = {
      "Cruces ICC",       "Estructura",         "ICC / ISC_Saldos",     "ICC_Adjudicaciones", "ICC_Analista",
      "ICC_Colocaciones", "ICC_Credito",        "ICC_Credito_Persona",  "ICC_Linea_Credito",  "ICC_Obligacion",
      "ICC_Persona",      "ICC_Recuperaciones", "ICC_Trx_Obligaciones", "ISC_Saldos"};
  EXPECT_EQ(archivos, esperados);

  std::map<std::string, EntradaCatalogo> por_codigo;
  // Keyed by code, so a repeated code would keep its last entry.
  for (const EntradaCatalogo& e : catalogo) por_codigo[e.regla] = e;
  EXPECT_EQ(por_codigo.at("01.001.004"),
            (EntradaCatalogo{"ICC_Credito", "01.001.004", "Descripción 01.001.004", "Oficial"}));
  // ISC rules from reglas_isc.json count as official, while the system's own codes are
  // 'Personalizada'.
  EXPECT_EQ(por_codigo.at("02.001.009").tipo, "Oficial");
  EXPECT_EQ(por_codigo.at("SANEADO_SALDO").tipo, "Personalizada");
  EXPECT_EQ(por_codigo.at("CUADRE_ICC_ISC").archivo, "ICC / ISC_Saldos");
  EXPECT_EQ(por_codigo.at("ISC_ECUACION_SALDO").tipo, "Personalizada");

  // Inside ISC_Saldos the official codes come before the own ones.
  EXPECT_EQ(catalogo[catalogo.size() - 3].regla, "02.001.009");
  // The last official ISC rule sits at size - 3, so the final two entries are own ones, ending
  // with ISC_SALDO_INICIAL_ANTERIOR.
  EXPECT_EQ(catalogo.back().regla, "ISC_SALDO_INICIAL_ANTERIOR");
}

TEST_F(Documentacion, CatalogoFusionadoIgnoraMayusculasYConservaElOrdenEntreIguales) {
  // ISC rules filed under "estructura": folded they sit among "Estructura", before "CATALOGO_*".
  nlohmann::ordered_json isc = _reglas_isc("estructura");
  // The ninth rule gets an upper-case label and a lower-case code equal, ignoring case, to the own
  // CATALOGO_* entry.
  isc["reglas"][8]["archivo"] = "ESTRUCTURA";
  isc["reglas"][8]["codigo"] = "catalogo_*";
  escribir_recurso("reglas_isc.json", isc.dump());

  const std::vector<EntradaCatalogo> catalogo = obtener_catalogo_validaciones(reglas_del_sistema());
  std::vector<std::string> estructura;
  // The loop collects every entry whose label folds to 'estructura', and fails if one appears
  // after that block has ended.
  bool en_bloque = false, bloque_cerrado = false;
  for (const EntradaCatalogo& e : catalogo) {
    const bool es = e.archivo == "Estructura" || e.archivo == "estructura" || e.archivo == "ESTRUCTURA";
    if (es) {
      EXPECT_FALSE(bloque_cerrado) << e.regla << " fuera del bloque de Estructura";
      en_bloque = true;
      estructura.push_back(e.archivo + "|" + e.regla);
    } else if (en_bloque) {
      bloque_cerrado = true;
    }
  }
  // The eight lower-case ISC rules come first, then the two CATALOGO_* entries; more own
  // Estructura entries may follow, hence at least 10.
  ASSERT_GE(estructura.size(), 10u);
  EXPECT_EQ(estructura[0], "estructura|02.001.001");
  EXPECT_EQ(estructura[7], "estructura|02.001.008");
  // The own ICC entry (listed before the ISC rules) keeps its place before the equal ISC one.
  EXPECT_EQ(estructura[8], "Estructura|CATALOGO_*");
  // Equal once case is ignored, the ISC entry stays after the own one.
  EXPECT_EQ(estructura[9], "ESTRUCTURA|catalogo_*");
}

// Codes of the documentation table, in order.
const std::vector<std::string> kCodigosDocumentados = {"01.001.004",
                                                       "01.001.018",
                                                       "01.001.023",
                                                       "01.001.065",
                                                       "01.001.067",
                                                       "01.001.070",
                                                       "01.001.049",
                                                       "01.001.075",
                                                       "01.003.004",
                                                       "01.003.009",
                                                       "01.003.012",
                                                       "01.003.018",
                                                       "01.004.011",
                                                       "01.004.012",
                                                       "PROVISION",
                                                       "CONFIG_PROVISION",
                                                       "CLASIFICACION_DIAS",
                                                       "FECHA_ESTADO_CORTE",
                                                       "FECHA_ESTADO_CANCELADO",
                                                       "CANCELADO_DIAS_MORA",
                                                       "01.001.052",
                                                       "CANCELADO_DATOS_CONTRACTUALES",
                                                       "CANCELADO_PERIODO_ANTERIOR",
                                                       "CREDITO_NO_REPORTADO",
                                                       "DESINCORPORADO_SALDO",
                                                       "DESINCORPORADO_TRAMOS",
                                                       "PRORROGA_VALORES",
                                                       "PRORROGA_FECHA",
                                                       "RENEGOCIADO_ID_REUTILIZADO",
                                                       "CREDITO_GRUPAL_AGRUPACION",
                                                       "01.001.115",
                                                       "SANEADO_SALDO",
                                                       "SANEADO_PROVISION",
                                                       "SANEADO_INTERES_CORRIENTE",
                                                       "SANEADO_POR_VENCER",
                                                       "SANEADO_BUCKET_VENCIDO",
                                                       "SANEADO_CONTINUIDAD",
                                                       "SANEADO_MODALIDAD",
                                                       "SANEADO_FECHA_DESINCORPORACION",
                                                       "01.001.064",
                                                       "CREDITO_ANTERIOR_NO_CANCELADO",
                                                       "OBLIGACION_CANCELADA_SIN_PAGO",
                                                       "01.006.022",
                                                       "01.006.023",
                                                       "OBLIGACION_NO_REPORTADA",
                                                       "PERIODO_ANTERIOR",
                                                       "TRX_FUERA_PERIODO",
                                                       "FORMATO_CREDITOS_ADJUDICACION",
                                                       "ESTRUCTURA_VARCHAR_COMILLAS",
                                                       "CODIFICACION_ARCHIVO",
                                                       "CATALOGOS",
                                                       "CUENTA_AGRUPACION_SITUACION",
                                                       "CUENTA_SANEADO_ANIO",
                                                       "01.001.022",
                                                       "LIMITACION_EEFF",
                                                       "LIMITACION_SANEAMIENTO",
                                                       "LIMITACION_GRUPALES_SINDICADOS",
                                                       "LIMITACION_CONVERSION_MONEDA",
                                                       "LIMITACION_OTRAS_FUENTES",
                                                       "CRITERIO_ESTADO_11",
                                                       "LIMITACION_TASA_RECUPERACION",
                                                       "LIMITACION_DATOS_CANCELACION",
                                                       "LIMITACION_LINEA_ENTREGAS_PARCIALES",
                                                       "02.001.001-009",
                                                       "ISC_SALDO_INICIAL_ANTERIOR",
                                                       "ISC_ECUACION_SALDO",
                                                       "ISC_MONEDA_INTEGRADORA",
                                                       "CUADRE_ICC_ISC",
                                                       "AUTOR"};

// The documentation table has two columns and 69 rows in the order of kCodigosDocumentados.
TEST_F(Documentacion, TablaDocumentalConRutaDeConfiguracionYAutor) {
  const TablaValores t = crear_dataframe_documentacion_cobertura("/opt/zema/config.json", reglas_del_sistema());
  EXPECT_EQ(t.columnas, (std::vector<std::string>{"Regla", "Criterio"}));
  EXPECT_EQ(_columna(t, "Regla"), kCodigosDocumentados);
  ASSERT_EQ(t.filas.size(), 69u);
  // Row 15 (CONFIG_PROVISION) embeds the config path it was given.
  EXPECT_EQ(_celda(t, 15, "Criterio"), "Porcentajes cargados al abrir la aplicación desde: /opt/zema/config.json");
  // SetUp cleared both author variables, so row 68 (AUTOR) shows the built-in footer.
  EXPECT_EQ(_celda(t, 68, "Criterio"), "Desarrollado por Norvatek | Web: https://www.norvatek.com");
  EXPECT_EQ(_celda(t, 0, "Criterio"),
            "El código de Municipio del crédito debe existir como nivel Municipio en el Catálogo de Municipios");

  // With both variables set, the footer becomes 'text | Web: url'; TearDown undoes these changes.
  setenv(VARIABLE_TEXTO_AUTOR, "Hecho por Ejemplo S.A.", 1);
  setenv(VARIABLE_WEB_AUTOR, "https://ejemplo.test", 1);
  EXPECT_EQ(_celda(crear_dataframe_documentacion_cobertura("", reglas_del_sistema()), 68, "Criterio"),
            "Hecho por Ejemplo S.A. | Web: https://ejemplo.test");
  setenv(VARIABLE_TEXTO_AUTOR, "", 1);
  // An empty author text falls back to PIE_AUTOR.
  EXPECT_EQ(pie_autor_vigente(), PIE_AUTOR);
}

TEST_F(Documentacion, CoberturaDocumentadaOficialesPrimeroLuegoInformativas) {
  // Default-constructed, so it loads the catalogue written by SetUp.
  SeguimientoCobertura seguimiento;
  seguimiento.marcar_evaluada("01.001.004", 5);
  seguimiento.marcar_parcial("01.006.023", 2, "Sin transacciones.");
  const TablaValores cobertura = seguimiento.a_dataframe();
  // The merged table adds Criterio and Tipo to the six coverage columns.
  const TablaValores t = integrar_documentacion_en_cobertura(cobertura, "/cfg/config.json", reglas_del_sistema());

  EXPECT_EQ(t.columnas, (std::vector<std::string>{"Archivo", "Regla", "Descripción", "Criterio", "Tipo", "Estado",
                                                  "Registros evaluados", "Motivo"}));
  ASSERT_GT(t.filas.size(), 272u);
  std::map<std::string, std::string> criterios;
  // Documented criteria by code, used to check the Criterio column of every row.
  for (const auto& fila : crear_dataframe_documentacion_cobertura("/cfg/config.json", reglas_del_sistema()).filas)
    criterios[std::get<std::string>(fila[0])] = std::get<std::string>(fila[1]);

  const int registros = t.indice_columna("Registros evaluados");
  // The first 272 rows mirror the coverage rows in order, typed 'Oficial', with state and count
  // copied. Criterio is filled only for documented codes.
  for (size_t i = 0; i < 272; ++i) {
    const std::string regla = _celda(t, i, "Regla");
    EXPECT_EQ(regla, std::get<std::string>(cobertura.filas[i][1]));
    EXPECT_EQ(_celda(t, i, "Tipo"), "Oficial") << regla;
    EXPECT_EQ(_celda(t, i, "Estado"), std::get<std::string>(cobertura.filas[i][3])) << regla;
    EXPECT_EQ(t.filas[i][static_cast<size_t>(registros)], cobertura.filas[i][4]) << regla;
    EXPECT_EQ(_celda(t, i, "Criterio"), criterios.count(regla) ? criterios[regla] : "") << regla;
  }
  // Returns the first row holding that code, or the row count when none does.
  const auto fila_de = [&](const std::string& regla) {
    for (size_t i = 0; i < t.filas.size(); ++i)
      if (_celda(t, i, "Regla") == regla) return i;
    return t.filas.size();
  };
  // The count of 5 from marcar_evaluada survives the merge.
  EXPECT_EQ(t.filas[fila_de("01.001.004")][static_cast<size_t>(registros)], Valor{int64_t{5}});
  EXPECT_EQ(_celda(t, fila_de("01.006.023"), "Criterio"),
            "La ecuación de saldo mensual requiere ICC_Obligacion anterior e ICC_Trx_Obligaciones actual");

  // Informative rows: every documentation code outside the coverage, in documentation order.
  std::vector<std::string> informativas;
  // Every documented '01.' code already has a coverage row, so the appended tail is exactly the
  // other documented codes, in documentation order.
  for (const std::string& c : kCodigosDocumentados)
    if (!c.starts_with("01.")) informativas.push_back(c);
  std::vector<std::string> reglas = _columna(t, "Regla");
  EXPECT_EQ(std::vector<std::string>(reglas.begin() + 272, reglas.end()), informativas);
  // Appended rows carry state 'Informativa', count 0, a fixed motive and their documented
  // criterion.
  for (size_t i = 272; i < t.filas.size(); ++i) {
    EXPECT_EQ(_celda(t, i, "Estado"), "Informativa");
    EXPECT_EQ(t.filas[i][static_cast<size_t>(registros)], Valor{int64_t{0}});
    EXPECT_EQ(_celda(t, i, "Motivo"), "Fila documental; no genera inconsistencias.");
    EXPECT_EQ(_celda(t, i, "Criterio"), criterios.at(_celda(t, i, "Regla")));
  }

  // The file, description and type of informative rows depend on the code. Limitations,
  // configuration and author rows each have their own type, and own rules take their description
  // from the system rules. Plain criteria are typed 'Criterio' under ISC_Saldos or General.
  static const struct {
    const char* regla;
    const char* archivo;
    const char* descripcion;
    const char* tipo;
  } casos[] = {
      {"LIMITACION_EEFF", "General", "Limitación conocida del alcance del validador.", "Limitación"},
      {"CONFIG_PROVISION", "Configuración", "Configuración utilizada durante la validación.", "Configuración"},
      {"AUTOR", "General", "Información del autor y contacto.", "Información"},
      {"CLASIFICACION_DIAS", "ICC_Credito", "La clasificación debe cubrir el riesgo mínimo por mora y contagio.",
       "Personalizada"},
      {"ESTRUCTURA_VARCHAR_COMILLAS", "Estructura",
       "Los campos varchar de TXT y CSV deben estar entre comillas dobles.", "Personalizada"},
      {"CUADRE_ICC_ISC", "ICC / ISC_Saldos", _descripcion("CUADRE_ICC_ISC").c_str(), "Personalizada"},
      {"ISC_SALDO_INICIAL_ANTERIOR", "ISC_Saldos", _descripcion("ISC_SALDO_INICIAL_ANTERIOR").c_str(),
       "Personalizada"},
      {"ISC_MONEDA_INTEGRADORA", "ISC_Saldos", "Criterio informativo relacionado con la cobertura ISC.", "Criterio"},
      {"02.001.001-009", "ISC_Saldos", "Criterio informativo relacionado con la cobertura ISC.", "Criterio"},
      {"PROVISION", "General", "Criterio complementario del validador.", "Criterio"},
      {"CRITERIO_ESTADO_11", "General", "Criterio complementario del validador.", "Criterio"},
  };
  for (const auto& caso : casos) {
    const size_t i = fila_de(caso.regla);
    ASSERT_LT(i, t.filas.size()) << caso.regla;
    EXPECT_EQ(_celda(t, i, "Archivo"), caso.archivo) << caso.regla;
    EXPECT_EQ(_celda(t, i, "Descripción"), caso.descripcion) << caso.regla;
    EXPECT_EQ(_celda(t, i, "Tipo"), caso.tipo) << caso.regla;
  }
  // The config path passed to the merge reaches the CONFIG_PROVISION criterion.
  EXPECT_EQ(_celda(t, fila_de("CONFIG_PROVISION"), "Criterio"),
            "Porcentajes cargados al abrir la aplicación desde: /cfg/config.json");
}

// This coverage table has three rows, with 01.001.004 twice; every row is kept and numbers arrive
// as doubles.
TEST_F(Documentacion, CoberturaParcialRellenaFilasRepetidasYDocumentaOficialesAusentes) {
  TablaValores cobertura;
  cobertura.columnas = COLUMNAS_COBERTURA;
  for (const char* regla : {"01.001.004", "01.001.001", "01.001.004"})
    cobertura.filas.push_back({std::string("ICC_Credito"), std::string(regla), std::string("D"),
                               std::string("Validada"), 3.9, std::string("")});
  const TablaValores t = integrar_documentacion_en_cobertura(cobertura, "c.json", reglas_del_sistema());

  // There are 68 appended rows: the 69 documented codes minus the covered 01.001.004.
  ASSERT_EQ(t.filas.size(), 3u + 68u);
  // Both 01.001.004 rows receive the same non-empty criterion, and the undocumented 01.001.001
  // gets an empty one.
  EXPECT_EQ(_columna(t, "Criterio")[0], _columna(t, "Criterio")[2]);
  EXPECT_FALSE(_celda(t, 0, "Criterio").empty());
  EXPECT_EQ(_celda(t, 1, "Criterio"), "");
  // Column 6 is 'Registros evaluados', and the double 3.9 becomes int64 3.
  EXPECT_EQ(t.filas[0][6], Valor{int64_t{3}});
  // An official code missing from the coverage becomes an informative row with its catalogue entry.
  EXPECT_EQ(_celda(t, 3, "Regla"), "01.001.018");
  EXPECT_EQ(_celda(t, 3, "Archivo"), "ICC_Credito");
  EXPECT_EQ(_celda(t, 3, "Descripción"), "Descripción 01.001.018");
  EXPECT_EQ(_celda(t, 3, "Tipo"), "Oficial");
  EXPECT_EQ(_celda(t, 3, "Estado"), "Informativa");
}

TEST_F(Documentacion, ArchivosDeReferenciaInstalados) {
  // Points ZEMA_DIR_RECURSOS at ZEMA_DIR_FUENTES so the installed reference files are read. The
  // ISC cache is reset so reglas_isc.json is reloaded from there.
  setenv("ZEMA_DIR_RECURSOS", ZEMA_DIR_FUENTES, 1);
  reiniciar_cache_reglas_isc_para_pruebas();
  const std::vector<EntradaCatalogo> catalogo = obtener_catalogo_validaciones(reglas_del_sistema());
  // The shipped catalogues must give the same total as the test ones.
  EXPECT_EQ(catalogo.size(), 272u + _propias() + 9u);

  const TablaValores t = integrar_documentacion_en_cobertura(SeguimientoCobertura().a_dataframe(), "config.json", reglas_del_sistema());
  const std::vector<std::string> reglas = _columna(t, "Regla");
  ASSERT_GT(reglas.size(), 272u);
  // Every official code of the documentation finds its rule in the shipped catalogue.
  for (size_t i = 272; i < reglas.size(); ++i) EXPECT_FALSE(reglas[i].starts_with("01.")) << reglas[i];
  EXPECT_EQ(_celda(t, 272, "Regla"), "PROVISION");
}

}  // namespace
}  // namespace zema
