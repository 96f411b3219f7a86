// The declarations of every family against the shipped rule catalogues: every
// declared code is an official rule or a documented code of the system's own,
// and every official rule and every own code is declared and documented once.
#include "ejecucion/reglas_sistema.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "comun/referencia_prueba.h"
#include "coverage/cobertura.h"
#include "coverage/documentacion.h"
#include "coverage/reglas_isc.h"

namespace zema {
namespace {

class ReglasSistema : public prueba::ConDatosEntregados {};

// True when `codigo` is `propio` or falls under it, a pattern ending in '*'.
bool _cubre(std::string_view propio, std::string_view codigo) {
  if (propio.ends_with('*')) return codigo.starts_with(propio.substr(0, propio.size() - 1));
  return propio == codigo;
}

TEST_F(ReglasSistema, EveryDeclaredCodeIsOfficialOrDocumentedAndEveryOfficialRuleIsDeclared) {
  const MapaReglasICC icc = cargar_reglas_icc();
  const MapaReglasISC& isc = cargar_reglas_isc();
  const auto& todas = reglas_del_sistema().todas;

  // The codes of the system's own, each documented on exactly one declaration.
  std::map<std::string, int> propios;
  for (const Regla* r : todas)
    if (!r->descripcion.empty()) {
      ++propios[std::string(r->codigo)];
      EXPECT_FALSE(r->archivo_catalogo.empty()) << r->codigo;
      EXPECT_FALSE(r->codigo.starts_with("01.") || r->codigo.starts_with("02.")) << r->codigo << " es oficial";
    }
  for (const auto& [codigo, veces] : propios) EXPECT_EQ(veces, 1) << codigo << " documentado más de una vez";

  std::set<std::string> declarados;
  for (const Regla* r : todas) {
    const std::string codigo(r->codigo);
    declarados.insert(codigo);
    if (codigo.starts_with("01.")) {
      EXPECT_TRUE(icc.contiene(codigo)) << codigo << " no está en reglas_icc.json";
    } else if (codigo.starts_with("02.")) {
      EXPECT_TRUE(isc.contiene(codigo)) << codigo << " no está en reglas_isc.json";
    } else {
      bool documentado = false;
      for (const auto& [propio, veces] : propios) documentado = documentado || _cubre(propio, codigo);
      EXPECT_TRUE(documentado) << codigo << " no es un código propio documentado";
    }
  }
  for (const auto& [codigo, regla] : icc) EXPECT_TRUE(declarados.contains(codigo)) << codigo << " sin declarar";
  for (const auto& [codigo, regla] : isc) EXPECT_TRUE(declarados.contains(codigo)) << codigo << " sin declarar";
}

TEST_F(ReglasSistema, EveryDeclaredCriterionIsInTheDocumentationOnce) {
  const TablaValores documentacion = crear_dataframe_documentacion_cobertura("config.json", reglas_del_sistema());
  std::map<std::string, std::string> filas;
  for (const auto& fila : documentacion.filas) {
    const auto [it, nueva] = filas.emplace(std::get<std::string>(fila[0]), std::get<std::string>(fila[1]));
    EXPECT_TRUE(nueva) << it->first << " repetido en la documentación";
  }
  std::set<std::string> con_criterio;
  for (const Regla* r : reglas_del_sistema().todas) {
    if (r->criterio.empty()) continue;
    EXPECT_TRUE(con_criterio.insert(std::string(r->codigo)).second) << r->codigo << " con dos criterios";
    const auto it = filas.find(std::string(r->codigo));
    ASSERT_NE(it, filas.end()) << r->codigo << " tiene criterio pero no está en la documentación";
    EXPECT_EQ(it->second, r->criterio) << r->codigo;
  }
}

}  // namespace
}  // namespace zema
