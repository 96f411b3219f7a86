// The benchmark month generator against the real full run (ICC files, ISC_Saldos
// and the portfolio-versus-ledger comparison): a month without planted faults
// has no finding at all; the default month has about one faulty credit in
// twenty, each with exactly one finding, and contagion findings; a month of
// systematic faults is quoted throughout and has findings on nearly every record.
#include "generador_periodo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "app/seleccion_validacion.h"
#include "app/trabajo_validacion.h"
#include "ejecucion/diseno_libro.h"
#include "ejecucion/ejecucion.h"
#include "comun/referencia_prueba.h"
#include "intake/archivos.h"
#include "nucleo/sha256.h"

namespace zema {
namespace {

namespace fs = std::filesystem;

constexpr size_t CREDITOS = 2000;

// The shipped reference data and settings, as the program finds them beside it.
class GeneradorPeriodo : public prueba::ConDatosEntregados {
protected:
  // Generates a month of CREDITOS credits with its previous month and validates it as
  // `validador_zema --completa` does; the thirteen sheets by name.
  std::map<std::string, TablaValores> validar_mes(double tasa_fallas, bool fallas_sistematicas = false) {
    OpcionesPeriodo opciones;
    opciones.carpeta = entorno.raiz / "actual";
    opciones.carpeta_anterior = entorno.raiz / "anterior";
    opciones.creditos = CREDITOS;
    opciones.tasa_fallas = tasa_fallas;
    opciones.fallas_sistematicas = fallas_sistematicas;
    rutas = generar_periodo(opciones);
    SeleccionArchivos s;
    s.carpeta_actual = opciones.carpeta.string();
    s.carpeta_anterior = opciones.carpeta_anterior.string();
    s.rutas_actuales = detectar_archivos_icc(s.carpeta_actual);
    s.rutas_anteriores = detectar_archivos_icc(s.carpeta_anterior);
    s.isc_actual = buscar_archivo_isc(s.carpeta_actual);
    s.isc_anterior = buscar_archivo_isc(s.carpeta_anterior);
    revisar_archivos_seleccionados(s);
    const ConfiguracionProvision configuracion = cargar_configuracion_provision();
    const ParametrosTrabajo trabajo =
        crear_parametros_trabajo(s, validar_parametros_interfaz("20240131", "36.6243", "18"), {},
                                 configuracion.porcentajes, configuracion.ruta);
    const Informe informe = ejecutar(trabajo);
    std::vector<TablaDiferida> espacio;
    std::map<std::string, TablaValores> hojas;
    for (const HojaLibro& h : hojas_informe(informe, espacio))
      hojas[h.nombre] = TablaValores{h.tabla.columnas(), filas_de(h.tabla)};
    return hojas;
  }

  // The files the last validar_mes generated.
  std::vector<fs::path> rutas;
};

// The texts of one column of a sheet, row by row.
std::vector<std::string> _columna(const TablaValores& t, std::string_view columna) {
  const int c = t.indice_columna(columna);
  EXPECT_GE(c, 0) << columna;
  std::vector<std::string> r;
  if (c >= 0)
    for (const auto& fila : filas_de(t)) r.push_back(texto_valor(fila[static_cast<size_t>(c)]));
  return r;
}

std::set<std::string> _distintos(const std::vector<std::string>& textos) {
  return std::set<std::string>(textos.begin(), textos.end());
}

TEST_F(GeneradorPeriodo, MonthWithoutFaultsPassesEveryRule) {
  const auto hojas = validar_mes(0.0);
  // No finding of any rule: credits, persons, relations, additional files, previous month, ledger, comparison.
  const TablaValores& resumen = hojas.at("Resumen");
  std::vector<std::string> reglas;
  for (const auto& fila : resumen.filas) reglas.push_back(texto_valor(fila[0]) + " " + texto_valor(fila[1]));
  EXPECT_EQ(reglas, std::vector<std::string>{});
  for (const char* hoja : {"Credito_Inconsistencias", "Persona_Inconsistencias", "Cruces_Inconsistencias",
                           "Otros_Inconsistencias", "ISC_Inconsistencias"})
    EXPECT_TRUE(hojas.at(hoja).sin_filas()) << hoja;

  // ... and not for want of content: every stage of a credit's life, every class and
  // contagion are there, and the comparison agrees on real amounts.
  const TablaValores& clasificacion = hojas.at("Clasif_Provision");
  EXPECT_EQ(clasificacion.num_filas(), CREDITOS);
  EXPECT_EQ(_distintos(_columna(clasificacion, "id_situacion_credito")),
            (std::set<std::string>{"1", "2", "3", "4", "5", "6"}));
  EXPECT_EQ(_distintos(_columna(clasificacion, "id_estado_credito")), (std::set<std::string>{"6", "7", "10"}));
  EXPECT_EQ(_distintos(_columna(clasificacion, "Clas Reportada")), (std::set<std::string>{"1", "2", "3", "4", "5"}));
  const auto fuentes = _columna(clasificacion, "Creditos Contagio");
  EXPECT_GE(std::count_if(fuentes.begin(), fuentes.end(), [](const std::string& f) { return !f.empty(); }), 12);
  const TablaValores& cuadre = hojas.at("Cuadre_ICC_ISC");
  ASSERT_EQ(cuadre.filas.size(), 14u);
  for (const auto& fila : cuadre.filas) {
    EXPECT_EQ(texto_valor(fila[4]), "0") << texto_valor(fila[1]);
    if (texto_valor(fila[0]) != "11") {
      EXPECT_GT(std::get<double>(fila[3]), 0.0) << texto_valor(fila[1]);
    }
  }
}

TEST_F(GeneradorPeriodo, DefaultMonthHasAboutOneFaultyCreditInTwenty) {
  const auto hojas = validar_mes(OpcionesPeriodo().tasa_fallas);
  const TablaValores& credito = hojas.at("Credito_Inconsistencias");
  const std::vector<std::string> registros = _columna(credito, "Registro");
  const std::vector<std::string> reglas = _columna(credito, "Regla");
  EXPECT_GE(registros.size(), CREDITOS * 35 / 1000);
  EXPECT_LE(registros.size(), CREDITOS * 65 / 1000);
  // Exactly one finding per faulty credit.
  EXPECT_EQ(_distintos(registros).size(), registros.size());

  // The faults reach every family of credit rules.
  const std::map<std::string, std::set<std::string>> familias = {
      {"campos", {"01.001.002", "01.001.004", "01.001.018", "01.001.071", "01.001.085", "01.001.106", "01.001.108",
                  "01.001.115"}},
      {"ciclo de vida", {"01.001.052", "01.001.076", "CANCELADO_DIAS_MORA", "OBSERVACION_NOVACION_REFINANCIADO",
                         "PRORROGA_FECHA", "PRORROGA_VALORES"}},
      {"periodo anterior", {"CANCELADO_DATOS_CONTRACTUALES", "CREDITO_NO_REPORTADO", "RENEGOCIADO_ID_REUTILIZADO"}},
      {"cuentas y tramos", {"01.001.065", "01.001.066", "01.001.067", "01.001.068", "01.001.069", "01.001.073"}},
      {"clasificacion y provision",
       {"CLASIFICACION_DIAS", "PROVISION_MINIMA", "01.001.075", "01.001.120", "01.001.121", "01.001.122",
        "01.001.128", "01.001.136"}},
  };
  const std::set<std::string> halladas = _distintos(reglas);
  for (const auto& [familia, codigos] : familias) {
    std::vector<std::string> comunes;
    std::set_intersection(codigos.begin(), codigos.end(), halladas.begin(), halladas.end(),
                          std::back_inserter(comunes));
    EXPECT_FALSE(comunes.empty()) << familia;
  }

  // Contagion: some credits of a debtor with a worse credit are reported under-classified,
  // others with the class contagion gives them.
  const TablaValores& clasificacion = hojas.at("Clasif_Provision");
  const auto ids = _columna(clasificacion, "id_credito");
  const auto fuentes = _columna(clasificacion, "Creditos Contagio");
  const auto correcta = _columna(clasificacion, "Clasificacion OK");
  std::set<std::string> mal_por_contagio;
  size_t bien_por_contagio = 0;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (fuentes[i].empty()) continue;
    if (correcta[i] == "False") mal_por_contagio.insert(ids[i]);
    else ++bien_por_contagio;
  }
  EXPECT_FALSE(mal_por_contagio.empty());
  EXPECT_GT(bien_por_contagio, 0u);
  for (const std::string& id : mal_por_contagio) {
    const auto it = std::find(registros.begin(), registros.end(), id);
    ASSERT_NE(it, registros.end()) << id;
    EXPECT_EQ(reglas[static_cast<size_t>(it - registros.begin())], "CLASIFICACION_DIAS") << id;
  }

  // A few faults in persons and relations; none in the other files, the ledger or the comparison.
  const size_t personas = hojas.at("Persona_Inconsistencias").num_filas();
  const size_t cruces = hojas.at("Cruces_Inconsistencias").num_filas();
  EXPECT_GT(personas + cruces, 0u);
  EXPECT_LT(personas + cruces, registros.size() / 4);
  EXPECT_TRUE(hojas.at("Otros_Inconsistencias").sin_filas());
  EXPECT_TRUE(hojas.at("ISC_Inconsistencias").sin_filas());
  for (const auto& fila : hojas.at("Cuadre_ICC_ISC").filas) EXPECT_EQ(texto_valor(fila[4]), "0");
}

// Whether every field of a delimited line is in double quotes (a quote inside doubled).
bool _todo_entre_comillas(std::string_view linea) {
  size_t i = 0;
  while (true) {
    if (i >= linea.size() || linea[i] != '"') return false;
    for (++i;; ++i) {
      if (i >= linea.size()) return false;
      if (linea[i] != '"') continue;
      if (i + 1 < linea.size() && linea[i + 1] == '"') {
        ++i;
        continue;
      }
      break;
    }
    if (++i == linea.size()) return true;
    if (linea[i++] != '|') return false;
  }
}

TEST_F(GeneradorPeriodo, SystematicFaultsQuoteEveryFieldAndMarkNearlyEveryRecord) {
  EXPECT_TRUE(_todo_entre_comillas(R"("a"|"Crédito ""preferente"""|"")"));
  EXPECT_FALSE(_todo_entre_comillas(R"("a"|1|"b")"));
  EXPECT_FALSE(_todo_entre_comillas(R"("a"|"b)"));

  const auto hojas = validar_mes(0.0, true);
  // Every line of every file of both months, header included, quotes every field.
  ASSERT_EQ(rutas.size(), 22u);
  for (const fs::path& ruta : rutas) {
    std::ifstream entrada(ruta, std::ios::binary);
    std::string linea;
    size_t numero = 0;
    while (std::getline(entrada, linea)) {
      ++numero;
      if (!_todo_entre_comillas(linea)) {
        ADD_FAILURE() << ruta << " línea " << numero << ": " << linea;
        break;
      }
    }
    EXPECT_GT(numero, 1u) << ruta;
  }

  // Quoted numbers and dates read as well as bare ones: the additional files, the ledger
  // and the comparison still agree.
  EXPECT_TRUE(hojas.at("Otros_Inconsistencias").sin_filas());
  EXPECT_TRUE(hojas.at("ISC_Inconsistencias").sin_filas());
  for (const auto& fila : hojas.at("Cuadre_ICC_ISC").filas) EXPECT_EQ(texto_valor(fila[4]), "0");

  // Nearly every credit, person and relation carries a finding of its fault.
  const std::vector<std::string> creditos = _columna(hojas.at("Clasif_Provision"), "id_credito");
  const auto registros_con = [&](const char* hoja, std::string_view campo) {
    const TablaValores& t = hojas.at(hoja);
    const auto registros = _columna(t, "Registro"), campos = _columna(t, "Campo");
    std::set<std::string> r;
    for (size_t i = 0; i < registros.size(); ++i)
      if (campos[i] == campo) r.insert(registros[i]);
    return r;
  };
  const size_t casi_todos = creditos.size() * 95 / 100;
  EXPECT_EQ(registros_con("Credito_Inconsistencias", "fecha_otorgamiento").size(), creditos.size());
  EXPECT_GE(registros_con("Credito_Inconsistencias", "cta_contable").size(), casi_todos);
  EXPECT_GE(registros_con("Persona_Inconsistencias", "id_estado_civil").size(), casi_todos);
  EXPECT_GE(registros_con("Cruces_Inconsistencias", "id_moneda").size(), casi_todos);
}

std::string _leer(const fs::path& ruta) {
  std::ifstream entrada(ruta, std::ios::binary);
  std::stringstream texto;
  texto << entrada.rdbuf();
  return texto.str();
}

TEST_F(GeneradorPeriodo, SameOptionsWriteTheSameBytes) {
  OpcionesPeriodo opciones;
  opciones.creditos = 300;
  const auto escribir = [&](const std::string& nombre, uint64_t semilla) {
    opciones.carpeta = entorno.raiz / nombre / "actual";
    opciones.carpeta_anterior = entorno.raiz / nombre / "anterior";
    opciones.semilla = semilla;
    std::map<std::string, std::string> archivos;
    for (const fs::path& ruta : generar_periodo(opciones))
      archivos[ruta.parent_path().filename().string() + "/" + ruta.filename().string()] = _leer(ruta);
    return archivos;
  };
  const auto primera = escribir("a", 7), segunda = escribir("b", 7), otra = escribir("c", 8);
  ASSERT_EQ(primera.size(), 22u);
  EXPECT_EQ(primera, segunda);
  EXPECT_NE(primera.at("actual/ICC_Credito.txt"), otra.at("actual/ICC_Credito.txt"));
}

// The benchmarks keep their generated months under the generator's version, so bytes
// that change without a new version would have them measure stale months.
TEST_F(GeneradorPeriodo, BytesChangeOnlyWithTheGeneratorVersion) {
  struct Caso {
    size_t creditos;
    uint64_t semilla;
    double tasa_fallas;
    bool anterior;
    bool fallas_sistematicas = false;
  };
  Sha256 huella;
  for (const Caso caso : {Caso{300, 7, 0.05, true}, Caso{400, 11, 0.0, true}, Caso{250, 3, 1.0, false},
                          Caso{200, 5, 0.05, true, true}}) {
    OpcionesPeriodo opciones;
    const fs::path carpeta = entorno.raiz / ("mes_" + std::to_string(caso.semilla));
    opciones.carpeta = carpeta / "actual";
    if (caso.anterior) opciones.carpeta_anterior = carpeta / "anterior";
    opciones.creditos = caso.creditos;
    opciones.semilla = caso.semilla;
    opciones.tasa_fallas = caso.tasa_fallas;
    opciones.fallas_sistematicas = caso.fallas_sistematicas;
    for (const fs::path& ruta : generar_periodo(opciones)) {
      huella.agregar(fs::relative(ruta, carpeta).generic_string());
      huella.agregar(_leer(ruta));
    }
  }
  // Whoever changes what the generator writes raises VERSION_GENERADOR and records both here.
  EXPECT_EQ(VERSION_GENERADOR, 4);
  EXPECT_EQ(huella.terminar_hex(), "15f58286a4e415f8232118e8403e69da97f1d024e2f2083afce098e2d51a9c29");
}

TEST_F(GeneradorPeriodo, RefusesNoCreditsOrARateOutsideZeroToOne) {
  struct Caso {
    size_t creditos;
    double tasa_fallas;
  };
  for (const Caso caso : {Caso{0, 0.05}, Caso{10, -0.1}, Caso{10, 1.5}, Caso{10, std::nan("")}}) {
    OpcionesPeriodo opciones;
    opciones.carpeta = entorno.raiz / "mes";
    opciones.creditos = caso.creditos;
    opciones.tasa_fallas = caso.tasa_fallas;
    EXPECT_THROW(generar_periodo(opciones), std::runtime_error) << caso.creditos << " " << caso.tasa_fallas;
    EXPECT_FALSE(fs::exists(opciones.carpeta)) << caso.creditos << " " << caso.tasa_fallas;
  }
}

}  // namespace
}  // namespace zema
