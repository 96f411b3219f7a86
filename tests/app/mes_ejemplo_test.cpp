// The bundled sample month through the whole run: its person and cross-file
// findings are exactly the faults planted in it (examples/LEEME.md).
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/validacion_icc.h"
#include "comun/entorno_prueba.h"

namespace zema {
namespace {

namespace fs = std::filesystem;
using V = std::vector<std::string>;

// "Registro Regla" of the rows whose Regla is one of `codigos`, in order.
V _hallazgos(const TablaValores& t, const V& codigos) {
  const int registro = t.indice_columna("Registro"), regla = t.indice_columna("Regla");
  V r;
  for (const auto& fila : t.filas) {
    const std::string codigo = texto_valor(fila[static_cast<size_t>(regla)]);
    if (std::find(codigos.begin(), codigos.end(), codigo) != codigos.end())
      r.push_back(texto_valor(fila[static_cast<size_t>(registro)]) + " " + codigo);
  }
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
  ParametrosValidacion p;
  p.ruta_credito = (a / "ICC_Credito.txt").string();
  p.ruta_persona = (a / "ICC_Persona.txt").string();
  p.ruta_credito_persona = (a / "ICC_Credito_Persona.csv").string();
  p.ruta_analista = (a / "ICC_Analista.xlsx").string();
  p.rutas_adicionales = {{"icc_linea_credito", (a / "ICC_Linea_Credito.txt").string()}};
  p.fecha_corte = parsear_fecha_yyyymmdd("20261130");
  p.tipo_cambio_oficial_corte = 36.6243;
  p.ruta_periodo_anterior = (ejemplos / "periodo_anterior").string();
  p.validaciones_excluidas = std::set<std::string>{};
  const ResultadoValidacion r = validar_icc(p);

  V personas = {"4411509653321S 01.003.009", "2812004787563D 01.003.003"};
  // Born on 14 June 2012: a minor until 2030 (the age counts from the day of the run).
  if (fecha_hoy() < parsear_fecha_yyyymmdd("20300615"))
    personas.push_back("2810711831059Y FECHA_NACIMIENTO_EDAD_MINIMA");
  personas.push_back("0080803630668Q 01.003.012");
  EXPECT_EQ(_hallazgos(r.persona, _codigos("01.003.", 33, {"FECHA_NACIMIENTO_EDAD_MINIMA"})), personas);

  EXPECT_EQ(_hallazgos(r.cruces, _codigos("01.004.", 12,
                                          {"01.001.029", "01.001.064", "CREDITO_PERSONA", "MONEDA_NO_COINCIDE",
                                           "DOCUMENTO_NO_COINCIDE"})),
            (V{"MC-2026-02158 01.004.011", "MC-2026-02191 01.004.008"}));
  EXPECT_EQ(_hallazgos(r.credito, {"01.001.078", "ID_LINEA_SIN_LINEA"}), V{});
}

}  // namespace
}  // namespace zema
