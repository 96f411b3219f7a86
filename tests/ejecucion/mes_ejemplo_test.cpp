// The bundled sample month through the whole run: its findings are exactly the
// faults planted in it (examples/LEEME.md), in process for the person and
// cross-file rules, and through the executable for every finding sheet.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <sstream>

#include "ejecucion/validacion_icc.h"
#include "comun/ejecucion_prueba.h"
#include "comun/entorno_prueba.h"

namespace zema {
namespace {

namespace fs = std::filesystem;
using V = std::vector<std::string>;

// "Registro Regla" of the rows whose Regla is one of `codigos`, in order.
V _hallazgos(const ListaHallazgos& hallazgos, const V& codigos) {
  V r;
  for (const FilaInconsistencia& f : hallazgos)
    if (std::find(codigos.begin(), codigos.end(), f.regla) != codigos.end()) r.push_back(f.registro + " " + f.regla);
  return r;
}

V _codigos(const char* prefijo, int hasta, const V& propios) {
  V r = propios;
  for (int n = 1; n <= hasta; ++n) r.push_back(fmt::format("{}{:03d}", prefijo, n));
  return r;
}

TEST(MesDeEjemplo, PersonAndCrossFindingsAreThePlantedOnes) {
  const prueba::VariableEntorno recursos(VARIABLE_DIR_RECURSOS, ZEMA_DIR_FUENTES);
  const prueba::VariableEntorno ejecutable(VARIABLE_DIR_EJECUTABLE, ZEMA_DIR_FUENTES);
  const fs::path ejemplos = fs::path(ZEMA_DIR_FUENTES) / "examples";
  const fs::path a = ejemplos / "periodo_actual";
  Seleccion p;
  p.ruta_credito = (a / "ICC_Credito.txt").string();
  p.ruta_persona = (a / "ICC_Persona.txt").string();
  p.ruta_credito_persona = (a / "ICC_Credito_Persona.csv").string();
  p.ruta_analista = (a / "ICC_Analista.xlsx").string();
  p.rutas_adicionales = {{"icc_linea_credito", (a / "ICC_Linea_Credito.txt").string()}};
  p.fecha_corte = parsear_fecha_yyyymmdd("20261130");
  p.tipo_cambio_oficial_corte = 36.6243;
  p.ruta_periodo_anterior = (ejemplos / "periodo_anterior").string();
  // The minimum age counts from the day of the run: the person born on 14 June 2012
  // is a minor on a run of 14 June 2030 and of age from the next day on.
  const auto dia = [](const char* fecha) {
    return std::chrono::sys_days(parsear_fecha_yyyymmdd(fecha)) + std::chrono::hours(12);
  };
  p.momento_ejecucion = dia("20300615");
  EXPECT_EQ(_hallazgos(validar_icc(p).persona, {"FECHA_NACIMIENTO_EDAD_MINIMA"}), V{});
  p.momento_ejecucion = dia("20300614");
  const ResultadoValidacion r = validar_icc(p);
  EXPECT_EQ(_hallazgos(r.persona, _codigos("01.003.", 33, {"FECHA_NACIMIENTO_EDAD_MINIMA"})),
            (V{"4411509653321S 01.003.009", "2812004787563D 01.003.003", "2810711831059Y FECHA_NACIMIENTO_EDAD_MINIMA",
               "0080803630668Q 01.003.012"}));

  EXPECT_EQ(_hallazgos(r.cruces, _codigos("01.004.", 12,
                                          {"01.001.029", "01.001.064", "CREDITO_PERSONA", "MONEDA_NO_COINCIDE",
                                           "DOCUMENTO_NO_COINCIDE"})),
            (V{"MC-2026-02158 01.004.011", "MC-2026-02191 01.004.008"}));
  EXPECT_EQ(_hallazgos(r.credito, {"01.001.078", "ID_LINEA_SIN_LINEA"}), V{});
}

// ---------------------------------------------------------------------------
// Every finding sheet of the workbook that the demo writes, against the list of
// planted faults in tests/datos/mes_ejemplo/hallazgos_esperados.tsv: one line per
// finding row, "Hoja" and then the seven finding columns, tab-separated, in sheet
// and row order. In "Valor esperado" the mark {fecha_maxima_nacimiento} stands for
// the latest birth date of an adult on the day of the run; a row with the mark is
// expected only while its "Valor" (a birth date) is later than that date.

const std::vector<std::string> COLUMNAS_HALLAZGOS = {"Archivo", "Registro", "Regla", "Campo",
                                                     "Valor", "Valor esperado", "Detalle"};
constexpr std::string_view MARCA_EDAD = "{fecha_maxima_nacimiento}";

// Day before today's local date moved back 18 years (29 February becoming 28 February), as yyyymmdd.
std::string _fecha_maxima_nacimiento_hoy() {
  using namespace std::chrono;
  const std::time_t ahora = std::time(nullptr);
  std::tm local{};
  localtime_r(&ahora, &local);
  year_month_day d{year(local.tm_year + 1900 - 18), month(static_cast<unsigned>(local.tm_mon + 1)),
                   day(static_cast<unsigned>(local.tm_mday))};
  if (!d.ok()) d = year_month_day{d.year(), d.month(), day(28)};
  const year_month_day r{sys_days(d) - days(1)};
  return fmt::format("{:04}{:02}{:02}", static_cast<int>(r.year()), static_cast<unsigned>(r.month()),
                     static_cast<unsigned>(r.day()));
}

V _separar(const std::string& linea, char separador) {
  V r;
  size_t inicio = 0;
  for (size_t fin; (fin = linea.find(separador, inicio)) != std::string::npos; inicio = fin + 1)
    r.push_back(linea.substr(inicio, fin - inicio));
  r.push_back(linea.substr(inicio));
  return r;
}

std::string _unir(const V& partes) {
  std::string r;
  for (size_t i = 0; i < partes.size(); ++i) r += (i ? "\t" : "") + partes[i];
  return r;
}

// The expected lines, header first, with the age mark resolved for today.
V _lineas_esperadas(const fs::path& archivo) {
  const std::string limite = _fecha_maxima_nacimiento_hoy();
  std::istringstream texto(prueba::leer(archivo));
  V r;
  for (std::string linea; std::getline(texto, linea);) {
    if (linea.empty()) continue;
    V celdas = _separar(linea, '\t');
    // Hoja, Archivo, Registro, Regla, Campo, Valor, Valor esperado, Detalle
    if (celdas.size() == 8 && celdas[6] == "<= " + std::string(MARCA_EDAD)) {
      if (!(celdas[5] > limite)) continue;  // an adult by now: no finding
      celdas[6] = "<= " + limite;
    }
    r.push_back(_unir(celdas));
  }
  return r;
}

// One line per finding row of every sheet whose header (row 1) names Registro and
// Regla, in sheet order; a cell that is not text shows its type, so it never matches.
V _lineas_libro(const nlohmann::json& libro) {
  V r = {"Hoja\t" + _unir(COLUMNAS_HALLAZGOS)};
  for (const auto& datos : libro.at("hojas")) {
    const prueba::Hoja hoja(datos);
    const V encabezado = hoja.encabezado(1);
    if (std::find(encabezado.begin(), encabezado.end(), "Registro") == encabezado.end() ||
        std::find(encabezado.begin(), encabezado.end(), "Regla") == encabezado.end())
      continue;
    EXPECT_EQ(encabezado, COLUMNAS_HALLAZGOS) << hoja.nombre();
    const prueba::TablaHoja tabla{hoja, 1};
    for (size_t f = tabla.primera(); f <= tabla.ultima(); ++f) {
      V celdas = {hoja.nombre()};
      for (size_t c = 0; c < COLUMNAS_HALLAZGOS.size(); ++c) {
        const std::string tipo = hoja.tipo(f, c);
        celdas.push_back(tipo == "s" ? hoja.texto(f, c)
                         : tipo == "vacia" ? std::string()
                                           : fmt::format("<{} {}>", tipo, hoja.celda(f, c)->at("valor").dump()));
      }
      r.push_back(_unir(celdas));
    }
  }
  return r;
}

// Empty when both lists are equal; otherwise the first line where they part.
std::string _primera_diferencia(const V& esperadas, const V& obtenidas) {
  size_t i = 0;
  while (i < esperadas.size() && i < obtenidas.size() && esperadas[i] == obtenidas[i]) ++i;
  if (i == esperadas.size() && i == obtenidas.size()) return {};
  const auto mostrar = [i](const V& lineas) {
    if (i >= lineas.size()) return std::string("<no hay>");
    std::string r;
    for (const char c : lineas[i]) r += c == '\t' ? std::string(" | ") : std::string(1, c);
    return r;
  };
  return fmt::format(
      "{} filas esperadas, {} en el libro; primera diferencia en la fila {} (sin contar el encabezado)\n"
      "  esperada: {}\n  obtenida: {}",
      esperadas.size() - 1, obtenidas.size() - 1, i, mostrar(esperadas), mostrar(obtenidas));
}

TEST(MesDeEjemplo, WorkbookFindingsAreExactlyThePlantedOnes) {
  const prueba::EntornoTemporal entorno;
  fs::copy_file(fs::path(ZEMA_DIR_FUENTES) / "config.json", entorno.ejecutable / "config.json");
  const fs::path ejemplos = fs::path(ZEMA_DIR_FUENTES) / "examples";
  const fs::path actual = entorno.raiz / "periodo_actual", anterior = entorno.raiz / "periodo_anterior";
  fs::copy(ejemplos / "periodo_actual", actual, fs::copy_options::recursive);
  fs::copy(ejemplos / "periodo_anterior", anterior, fs::copy_options::recursive);
  fs::remove(actual / "Resultado_Validacion_ICC_20261130.xlsx");  // left by a demo run, if any

  // The positional command line of scripts/demo.sh.
  const prueba::Proceso p = prueba::ejecutar_proceso(
      ZEMA_EJECUTABLE,
      {(actual / "ICC_Credito.txt").string(), (actual / "ICC_Persona.txt").string(),
       (actual / "ICC_Credito_Persona.csv").string(), (actual / "ICC_Analista.xlsx").string(), "-", actual.string(),
       "18", "20261130", "36.6243", anterior.string()},
      {}, entorno.ejecutable, entorno.raiz / "salidas");
  ASSERT_EQ(p.estado, 0) << p.error;
  const nlohmann::json libro =
      prueba::leer_libro(actual / "Resultado_Validacion_ICC_20261130.xlsx", entorno.raiz / "salidas lector");

  const V esperadas = _lineas_esperadas(fs::path(ZEMA_DIR_DATOS_PRUEBA) / "mes_ejemplo" / "hallazgos_esperados.tsv");
  const V obtenidas = _lineas_libro(libro);
  const std::string diferencia = _primera_diferencia(esperadas, obtenidas);
  EXPECT_TRUE(diferencia.empty()) << diferencia
                                  << "\nCada fila de hallazgos_esperados.tsv corresponde a un error sembrado de "
                                     "examples/LEEME.md.";
}

}  // namespace
}  // namespace zema
