// The run with the additional files: what it hands to each validator, where their
// findings go, and the coverage of a month with all ten files (the sample period).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "accounting/catalogo_cuentas.h"
#include "ejecucion/validacion_icc.h"
#include "comun/entorno_prueba.h"
#include "intake/archivos.h"
#include "reference/recursos.h"

namespace zema {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// Runs on the shipped reference data of the source tree, without reading the user's settings.
class ValidacionAdicionales : public ::testing::Test {
protected:
  void SetUp() override { reiniciar_cache_cuentas_para_pruebas(); }
  void TearDown() override { reiniciar_cache_cuentas_para_pruebas(); }

  static Seleccion parametros() {
    Seleccion p;
    p.fecha_corte = Fecha{year{2026}, November, day{30}};
    p.tipo_cambio_oficial_corte = 36.6243;
    PorcentajesProvision porcentajes;
    for (int grupo = 1; grupo <= 4; ++grupo)
      for (int clase = 1; clase <= 9; ++clase) porcentajes[grupo][clase] = 0.01;
    p.porcentajes_provision = porcentajes;
    return p;
  }

  prueba::EntornoTemporal entorno_;
  prueba::VariableEntorno recursos_{VARIABLE_DIR_RECURSOS, ZEMA_DIR_FUENTES};
};

// A findings list as its sheet shows it.
TablaValores _tabla(const ListaHallazgos& l) { return tabla_inconsistencias(l.a_vector()); }

// Column `columna` of every row of a result table, as text.
std::vector<std::string> _columna(const TablaValores& t, const std::string& columna) {
  std::vector<std::string> r;
  const int c = t.indice_columna(columna);
  for (const auto& fila : filas_de(t)) r.push_back(texto_valor(fila[static_cast<size_t>(c)]));
  return r;
}

// "Archivo|Registro|Regla|Campo|Valor|Valor esperado" of the findings whose Regla is one of `reglas`.
std::vector<std::string> _hallazgos(const TablaValores& t, const std::set<std::string>& reglas) {
  std::vector<std::string> r;
  for (const auto& fila : filas_de(t)) {
    std::vector<std::string> textos;
    for (const Valor& v : fila) textos.push_back(texto_valor(v));
    if (!reglas.count(textos[2])) continue;
    r.push_back(textos[0] + "|" + textos[1] + "|" + textos[2] + "|" + textos[3] + "|" + textos[4] + "|" + textos[5]);
  }
  return r;
}

TEST_F(ValidacionAdicionales, EachValidatorGetsWhatTheRunBuilds) {
  const fs::path actual = entorno_.raiz / "noviembre", anterior = entorno_.raiz / "octubre";
  // Credits name analysts A1 and "na" (not an analyst), and one credit has none.
  prueba::escribir(actual / "ICC_Credito.csv", "id_credito,id_analista\n\"C1\",\"A1\"\n\"C2\",\"na\"\n\"C3\",\"\"\n");
  prueba::escribir(actual / "ICC_Analista.csv",
                   "id_analista,id_tipo_documento,nombre,id_genero\n\"A1\",9,\"Ana Ruiz\",2\n\"NA\",9,\"Beto Díaz\",1\n");
  // O1 is listed twice: its later currency (3) is the one transactions are compared with.
  prueba::escribir(actual / "adicionales" / "ICC_Obligacion.csv",
                   "id_obligacion;id_moneda;saldo\n\"O1\";2;5\n\"O1\";3;5\n");
  prueba::escribir(actual / "adicionales" / "ICC_Trx_Obligaciones.csv",
                   "id_obligacion;fecha;id_tipo_movimiento;id_moneda;id_origen_recursos;mto_mto_principal\n"
                   "\"O1\";20261115;1;2;1;5\n\"O9\";20261115;1;3;1;5\n");
  prueba::escribir(actual / "adicionales" / "ICC_Adjudicaciones.csv", "id_bien;id_creditos\n\"B1\";\"C1, C4\"\n");
  prueba::escribir(actual / "adicionales" / "ICC_Linea_Credito.csv", "id_linea;id_persona\n\"L1\";\"P1\"\n");
  // October's O7 had a balance and is gone: the obligation validator reports it, not the run.
  prueba::escribir(anterior / "ICC_Obligacion.csv", "id_obligacion;saldo\n\"O1\";5\n\"O7\";10\n");

  Seleccion p = parametros();
  p.ruta_credito = (actual / "ICC_Credito.csv").string();
  p.ruta_analista = (actual / "ICC_Analista.csv").string();
  for (const auto& [clave, etiqueta] : ARCHIVOS_ICC_ADICIONALES) {
    const std::string ruta = buscar_archivo_icc((actual / "adicionales").string(), clave);
    if (!ruta.empty()) p.rutas_adicionales.emplace_back(clave, ruta);
  }
  p.ruta_periodo_anterior = anterior.string();
  const ResultadoValidacion r = validar_icc(p);

  EXPECT_EQ(_hallazgos(_tabla(r.cruces), {"01.005.005"}),
            (std::vector<std::string>{"ICC_Analista|NA|01.005.005|id_analista|NA|Analista asignado al menos a un crédito"}));
  // The analyst findings follow every finding of the record rules in the cross list.
  EXPECT_EQ(_columna(_tabla(r.cruces), "Archivo").back(), "ICC_Analista");
  EXPECT_EQ(_hallazgos(_tabla(r.otras), {"01.010.001", "TRX_MONEDA_OBLIGACION", "01.009.005", "OBLIGACION_NO_REPORTADA"}),
            (std::vector<std::string>{
                "ICC_Obligacion|O7|OBLIGACION_NO_REPORTADA|id_obligacion|O7|Obligación presente en el periodo actual",
                "ICC_Adjudicaciones|B1|01.009.005|id_creditos|C4|Créditos existentes en ICC_Credito",
                "ICC_Trx_Obligaciones|O1|TRX_MONEDA_OBLIGACION|id_moneda|2|3",
                "ICC_Trx_Obligaciones|O9|01.010.001|id_obligacion|O9|Obligación existente en ICC_Obligacion",
            }));

  std::map<std::string, std::pair<std::string, std::string>> cobertura;
  const TablaValores& c = r.cobertura;
  for (size_t f = 0; f < c.filas.size(); ++f)
    cobertura[_columna(c, "Regla")[f]] = {_columna(c, "Estado")[f], _columna(c, "Motivo")[f]};
  EXPECT_EQ(cobertura["01.002.010"], (std::pair<std::string, std::string>{"No evaluada", "No se seleccionó ICC_Persona."}));
  EXPECT_EQ(cobertura["01.002.014"].first, "Validada");
  EXPECT_EQ(cobertura["01.006.023"].first, "Validada");
  EXPECT_EQ(cobertura["01.007.001"],
            (std::pair<std::string, std::string>{"No evaluada", "No se seleccionó el archivo ICC_Recuperaciones."}));
}

TEST_F(ValidacionAdicionales, TheSamplePeriodLeavesNoAdditionalRuleUnevaluatedAndShowsFindingsOfEveryValidator) {
  const fs::path ejemplos = fs::path(ZEMA_DIR_FUENTES) / "examples";
  const std::string actual = (ejemplos / "periodo_actual").string();
  Seleccion p = parametros();
  p.ruta_credito = buscar_archivo_icc(actual, "icc_credito");
  p.ruta_persona = buscar_archivo_icc(actual, "icc_persona");
  p.ruta_credito_persona = buscar_archivo_icc(actual, "icc_credito_persona");
  p.ruta_analista = buscar_archivo_icc(actual, "icc_analista");
  for (const auto& [clave, etiqueta] : ARCHIVOS_ICC_ADICIONALES) {
    const std::string ruta = buscar_archivo_icc(actual, clave);
    ASSERT_FALSE(ruta.empty()) << clave;
    p.rutas_adicionales.emplace_back(clave, ruta);
  }
  p.ruta_periodo_anterior = (ejemplos / "periodo_anterior").string();
  const ResultadoValidacion r = validar_icc(p);

  // Rules the structure of their file cannot support, and the one checked only by convention.
  const std::set<std::string> sin_campo = {"01.005.006", "01.005.007", "01.005.008"};
  const std::set<std::string> archivos = {"ICC_Linea_Credito",  "ICC_Analista",      "ICC_Obligacion",
                                          "ICC_Recuperaciones", "ICC_Colocaciones",  "ICC_Adjudicaciones",
                                          "ICC_Trx_Obligaciones"};
  const auto archivo = _columna(r.cobertura, "Archivo"), regla = _columna(r.cobertura, "Regla"),
             estado = _columna(r.cobertura, "Estado");
  size_t revisadas = 0;
  for (size_t f = 0; f < regla.size(); ++f) {
    if (!archivos.count(archivo[f])) continue;
    ++revisadas;
    const std::string esperado = sin_campo.count(regla[f]) ? "No evaluada" : regla[f] == "01.008.008" ? "Parcial" : "Validada";
    EXPECT_EQ(estado[f], esperado) << regla[f];
  }
  EXPECT_EQ(revisadas, 15u + 8u + 25u + 9u + 11u + 19u + 7u);

  // Findings of official rules from each validator (the planted faults of the sample month).
  std::map<std::string, size_t> por_archivo;
  for (const ListaHallazgos* t : {&r.cruces, &r.otras}) {
    const auto a = _columna(_tabla(*t), "Archivo"), g = _columna(_tabla(*t), "Regla");
    for (size_t f = 0; f < a.size(); ++f)
      if (g[f].starts_with("01.0")) ++por_archivo[a[f]];
  }
  for (const std::string& a : archivos) EXPECT_GT(por_archivo[a], 0u) << a;
}

}  // namespace
}  // namespace zema
