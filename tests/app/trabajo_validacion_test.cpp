#include "app/trabajo_validacion.h"
#include "ejecucion/diseno_libro.h"
#include "ejecucion/ejecucion.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "comun/ejecucion_prueba.h"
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

TEST_F(TrabajoValidacion, JobGivenUpWritesNothingAndSaysSo) {
  const fs::path carpeta = entorno.raiz / "mes";
  prueba::escribir(carpeta / "ISC_Saldos.txt",
                   prueba::leer(fs::path(ZEMA_DIR_FUENTES) / "examples" / "periodo_actual" / "ISC_Saldos.txt"));
  ParametrosTrabajo p = parametros(carpeta);
  p.ruta_isc_actual = (carpeta / "ISC_Saldos.txt").string();
  const auto antes = prueba::instantanea(carpeta);
  CancelacionTrabajo cancelacion;
  cancelacion.cancelar();
  ColaResultados cola;
  ejecutar_validacion_en_segundo_plano(p, cola, &cancelacion);
  EXPECT_EQ(cola.tomar(), (ResultadoTrabajo{ResultadoTrabajo::Estado::error, MENSAJE_VALIDACION_CANCELADA}));
  EXPECT_EQ(prueba::instantanea(carpeta), antes);
  // Not given up, the same job writes its workbook.
  CancelacionTrabajo sin_cancelar;
  ejecutar_validacion_en_segundo_plano(p, cola, &sin_cancelar);
  EXPECT_EQ(cola.tomar(), (ResultadoTrabajo{ResultadoTrabajo::Estado::completado,
                                            (carpeta / "Resultado_Validacion_ICC_20261130.xlsx").string()}));
}

TEST(CancelacionTrabajo, GivingUpWaitsForTheWriteInProgress) {
  CancelacionTrabajo cancelacion;
  std::atomic<bool> cancelada{false};
  std::thread otra;
  {
    std::unique_lock<std::mutex> permiso = cancelacion.permiso_escritura();
    ASSERT_TRUE(permiso.owns_lock());
    otra = std::thread([&] {
      cancelacion.cancelar();
      cancelada = true;
    });
    // Whatever the scheduling, the cancellation cannot return while the permission is held.
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_FALSE(cancelada);
  }
  otra.join();
  EXPECT_TRUE(cancelada);
  EXPECT_TRUE(cancelacion.cancelada());
  EXPECT_FALSE(cancelacion.permiso_escritura().owns_lock());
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
