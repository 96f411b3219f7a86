#include "app/trabajo_validacion.h"
#include "app/seleccion_validacion.h"
#include "ejecucion/diseno_libro.h"
#include "ejecucion/ejecucion.h"

#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <thread>

#include "comun/ejecucion_prueba.h"
#include "intake/archivos.h"
#include "comun/referencia_prueba.h"

namespace zema {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// The job over the shipped reference data and settings.
class TrabajoValidacion : public prueba::ConDatosEntregados {
protected:
  // Parameters of a job over `carpeta` with only the given files.
  ParametrosTrabajo parametros(const fs::path& carpeta) const {
    ParametrosTrabajo p;
    p.carpeta_actual = carpeta;
    p.fecha_corte = Fecha{year(2026), month(11), day(30)};
    p.tipo_cambio_oficial_corte = 36.6243;
    p.porcentajes_provision = cargar_configuracion_provision().porcentajes;
    p.ruta_configuracion = entorno.ejecutable / "config.json";
    return p;
  }
};

// Waits for the job's outcome as the window does, polling the queue.
std::optional<ResultadoTrabajo> _esperar(ColaResultados& cola) {
  const auto limite = steady_clock::now() + minutes(1);
  while (steady_clock::now() < limite) {
    if (auto r = cola.tomar()) return r;
    std::this_thread::sleep_for(milliseconds(10));
  }
  return std::nullopt;
}

TEST(ColaResultados, FirstInFirstOutWithoutWaiting) {
  ColaResultados cola;
  EXPECT_EQ(cola.tomar(), std::nullopt);
  cola.poner({ResultadoTrabajo::Estado::completado, "a"});
  cola.poner({ResultadoTrabajo::Estado::error, "b"});
  EXPECT_EQ(cola.tomar(), (ResultadoTrabajo{ResultadoTrabajo::Estado::completado, "a"}));
  EXPECT_EQ(cola.tomar(), (ResultadoTrabajo{ResultadoTrabajo::Estado::error, "b"}));
  EXPECT_EQ(cola.tomar(), std::nullopt);
}

TEST_F(TrabajoValidacion, BackgroundJobReportsItsWorkbookOrItsError) {
  const fs::path carpeta = entorno.raiz / "mes";
  prueba::escribir(carpeta / "ISC_Saldos.txt",
                   prueba::leer(fs::path(ZEMA_DIR_FUENTES) / "examples" / "periodo_actual" / "ISC_Saldos.txt"));
  ParametrosTrabajo p = parametros(carpeta);
  p.ruta_isc_actual = (carpeta / "ISC_Saldos.txt").string();
  auto cola = std::make_shared<ColaResultados>();
  iniciar_validacion_en_segundo_plano(p, cola);
  const auto completado = _esperar(*cola);
  ASSERT_TRUE(completado);
  EXPECT_EQ(*completado, (ResultadoTrabajo{ResultadoTrabajo::Estado::completado,
                                           (carpeta / "Resultado_Validacion_ICC_20261130.xlsx").string()}));
  EXPECT_TRUE(fs::is_regular_file(completado->detalle));

  // A file of another format stops the job with its message, and nothing more is written.
  prueba::escribir(carpeta / "ISC_Saldos.ods", "x");
  p.ruta_isc_actual = (carpeta / "ISC_Saldos.ods").string();
  p.fecha_corte = Fecha{year(2026), month(12), day(31)};
  iniciar_validacion_en_segundo_plano(p, cola);
  EXPECT_EQ(_esperar(*cola), (ResultadoTrabajo{ResultadoTrabajo::Estado::error,
                                               "Formato no soportado para ISC_Saldos: .ods. Use .txt, .csv, .tsv o "
                                               ".xlsx."}));
  EXPECT_FALSE(fs::exists(carpeta / "Resultado_Validacion_ICC_20261231.xlsx"));
  EXPECT_EQ(cola->tomar(), std::nullopt);
}

// The sample period in `carpeta`, as the window would start its job on it.
ParametrosTrabajo _parametros_ejemplo(const fs::path& carpeta, const fs::path& configuracion) {
  fs::create_directories(carpeta);
  for (const auto& e : fs::directory_iterator(fs::path(ZEMA_DIR_FUENTES) / "examples" / "periodo_actual"))
    if (!e.path().filename().string().starts_with("Resultado_Validacion_")) fs::copy(e.path(), carpeta / e.path().filename());
  SeleccionArchivos s;
  s.carpeta_actual = carpeta.string();
  s.rutas_actuales = detectar_archivos_icc(s.carpeta_actual);
  s.isc_actual = buscar_archivo_isc(s.carpeta_actual);
  return crear_parametros_trabajo(s, validar_parametros_interfaz("20261130", "36.6243", "18"), {},
                                  cargar_configuracion_provision().porcentajes, configuracion);
}

// A request to stop made at any phase before the workbook replaces the file ends
// the job as cancelled: no temporary file, the earlier workbook byte for byte as it was.
// Made while the workbook is being put in place, it is refused and the workbook is saved.
TEST_F(TrabajoValidacion, StopRequestAtEachPhaseLeavesTheFolderAsItWas) {
  struct Caso {
    const char* fase;  // the request is made when the first line starting with it arrives
    ResultadoTrabajo::Estado estado;
  };
  const Caso casos[] = {
      {"Preparando la validación", ResultadoTrabajo::Estado::cancelado},
      {"Leyendo ICC_Credito", ResultadoTrabajo::Estado::cancelado},
      {"Revisando los campos de ICC_Persona", ResultadoTrabajo::Estado::cancelado},
      {"Reglas de crédito", ResultadoTrabajo::Estado::cancelado},
      {"Validando ISC_Saldos", ResultadoTrabajo::Estado::cancelado},
      {"Escribiendo ", ResultadoTrabajo::Estado::cancelado},
      {"Escribiendo Cobertura", ResultadoTrabajo::Estado::cancelado},
      {"Guardando el libro...", ResultadoTrabajo::Estado::completado},
  };
  const fs::path carpeta = entorno.raiz / "mes";
  const ParametrosTrabajo p = _parametros_ejemplo(carpeta, entorno.ejecutable / "config.json");
  const fs::path libro = carpeta / "Resultado_Validacion_ICC_20261130.xlsx";
  for (const Caso& caso : casos) {
    prueba::escribir(libro, "libro de una validación anterior");
    const auto antes = prueba::instantanea(carpeta);
    ControlEjecucion* control = nullptr;
    bool pedido = false, aceptado = false;
    ControlEjecucion propio([&](const std::string& linea) {
      if (pedido || !linea.starts_with(caso.fase)) return;
      pedido = true;
      aceptado = control->cancelar();
    });
    control = &propio;
    ColaResultados cola;
    ejecutar_validacion_en_segundo_plano(p, cola, control);
    const auto r = cola.tomar();
    ASSERT_TRUE(r) << caso.fase;
    EXPECT_TRUE(pedido) << caso.fase << " never came";
    if (caso.estado == ResultadoTrabajo::Estado::cancelado) {
      EXPECT_TRUE(aceptado) << caso.fase;
      EXPECT_EQ(*r, (ResultadoTrabajo{ResultadoTrabajo::Estado::cancelado, "Validación cancelada."})) << caso.fase;
      EXPECT_TRUE(prueba::instantanea(carpeta) == antes) << caso.fase << ": a file of the folder changed";
    } else {
      EXPECT_FALSE(aceptado) << caso.fase;
      EXPECT_EQ(*r, (ResultadoTrabajo{ResultadoTrabajo::Estado::completado, libro.string()})) << caso.fase;
      EXPECT_EQ(prueba::leer(libro).substr(0, 2), "PK");
      EXPECT_EQ(prueba::nombres_entradas(prueba::instantanea(carpeta)), prueba::nombres_entradas(antes));
    }
  }
}

// The phases arrive in the run's order, each percentage of a phase after its name
// and never going back, and the last line is the saving of the workbook.
TEST_F(TrabajoValidacion, ProgressLinesArriveInTheRunsOrder) {
  const ParametrosTrabajo p = _parametros_ejemplo(entorno.raiz / "mes", entorno.ejecutable / "config.json");
  std::vector<std::string> lineas;
  ControlEjecucion control([&](const std::string& linea) { lineas.push_back(linea); }, milliseconds(0));
  ColaResultados cola;
  ejecutar_validacion_en_segundo_plano(p, cola, &control);
  ASSERT_EQ(cola.tomar()->estado, ResultadoTrabajo::Estado::completado);
  ASSERT_FALSE(lineas.empty());
  EXPECT_EQ(lineas.back(), "Guardando el libro...");
  const std::vector<std::string> fases = {
      "Preparando la validación", "Leyendo ICC_Credito",    "Revisando los campos de ICC_Credito",
      "Preparando las reglas",    "Reglas de crédito",      "Validando archivos adicionales",
      "Validando ISC_Saldos",     "Comparando cartera y contabilidad", "Documentación del libro",
      "Escribiendo el libro",     "Escribiendo Resumen",    "Escribiendo Credito_Inconsistencias",
      "Escribiendo Cobertura",    "Guardando el libro..."};
  size_t siguiente = 0;
  std::string fase;
  int porcentaje = -1;
  for (const std::string& linea : lineas) {
    const size_t dos_puntos = linea.rfind(": ");
    if (dos_puntos != std::string::npos && linea.ends_with(" %")) {
      // A percentage belongs to the phase named just before it and only grows.
      EXPECT_EQ(linea.substr(0, dos_puntos), fase) << linea;
      int p = -1;
      std::from_chars(linea.data() + dos_puntos + 2, linea.data() + linea.size() - 2, p);
      EXPECT_GT(p, porcentaje) << linea;
      EXPECT_LE(p, 100) << linea;
      porcentaje = p;
      continue;
    }
    fase = linea;
    porcentaje = -1;
    if (siguiente < fases.size() && linea == fases[siguiente]) ++siguiente;
  }
  EXPECT_EQ(siguiente, fases.size()) << "missing or out of order: " << (siguiente < fases.size() ? fases[siguiente] : "");
}

TEST_F(TrabajoValidacion, ComparisonFindingsJoinTheCrossSheetAndTheSummary) {
  const fs::path carpeta = entorno.raiz / "mes";
  // One current credit of 749.50 córdobas against 1000.00 in the ledger: concept 1 differs.
  prueba::escribir(carpeta / "ICC_Credito.csv",
                   "id_credito,id_situacion_credito,id_moneda,tipo_cambio_oficial,saldo,interes_corriente,"
                   "interes_vencidos,comision_acumulada_por_cobrar,provision\n"
                   "\"C1\",1,2,0,749.50,0,0,0,0\n");
  prueba::escribir(carpeta / "ISC_Saldos.txt",
                   "cta_contable|id_moneda|saldo_inicial|creditos_mes|debitos_mes|saldo\n"
                   "\"1401\"|0|1000|0|0|1000\n\"1401\"|2|1000|0|0|1000\n");
  ParametrosTrabajo p = parametros(carpeta);
  p.ruta_credito = (carpeta / "ICC_Credito.csv").string();
  p.ruta_isc_actual = (carpeta / "ISC_Saldos.txt").string();
  const Informe informe = ejecutar(p);
  std::vector<TablaDiferida> espacio;
  EXPECT_EQ(hojas_informe(informe, espacio).size(), 13u);

  ASSERT_FALSE(informe.cruces.empty());
  EXPECT_EQ(informe.cruces.back().regla, "CUADRE_ICC_ISC");
  EXPECT_EQ(informe.cruces.back().registro, "1");

  const TablaValores& resumen = informe.resumen;
  ASSERT_FALSE(resumen.filas.empty());
  const auto& ultima = resumen.filas.back();
  EXPECT_EQ(texto_valor(ultima[0]), "ICC / ISC_Saldos");
  EXPECT_EQ(texto_valor(ultima[1]), "CUADRE_ICC_ISC");
  EXPECT_EQ(texto_valor(ultima[2]),
            "Los saldos regulatorios calculados con ICC_Credito e ICC_Obligacion deben coincidir por concepto con "
            "ISC_Saldos en moneda integradora (0).");
  EXPECT_EQ(texto_valor(ultima[3]), "saldo");
  EXPECT_EQ(std::get<int64_t>(ultima[4]), 1);
  // The ISC rows come between the ICC rows and the comparison row.
  EXPECT_EQ(texto_valor(resumen.filas[resumen.filas.size() - 2][0]), "ISC_Saldos");
}

TEST_F(TrabajoValidacion, ComparisonReadsTheCreditsAsItsOwnLoaderWould) {
  // The ICC run does not rename "Saldo"; the comparison's own reading does, so it reads the file again.
  const fs::path carpeta = entorno.raiz / "mes";
  prueba::escribir(carpeta / "ICC_Credito.csv",
                   "id_credito,id_situacion_credito,id_moneda,tipo_cambio_oficial,Saldo,interes_corriente,"
                   "interes_vencidos,comision_acumulada_por_cobrar,provision\n"
                   "\"C1\",1,2,0,749.50,0,0,0,0\n");
  prueba::escribir(carpeta / "ISC_Saldos.txt",
                   "cta_contable|id_moneda|saldo_inicial|creditos_mes|debitos_mes|saldo\n\"1401\"|0|0|0|0|749.5\n");
  ParametrosTrabajo p = parametros(carpeta);
  p.ruta_credito = (carpeta / "ICC_Credito.csv").string();
  p.ruta_isc_actual = (carpeta / "ISC_Saldos.txt").string();
  const TablaValores& cuadre = ejecutar(p).cuadre;
  ASSERT_EQ(cuadre.filas.size(), 14u);
  EXPECT_EQ(std::get<double>(cuadre.filas[0][2]), 749.5);
  EXPECT_EQ(std::get<double>(cuadre.filas[0][4]), 0.0);
}

}  // namespace
}  // namespace zema
