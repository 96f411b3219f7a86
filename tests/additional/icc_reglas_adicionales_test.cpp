/*
 * Checks two things about the additional validators' official codes, those starting with 01.
 * First, they must match one for one the catalogue entries that cargar_reglas_icc loads for the
 * seven ICC files in ARCHIVO_POR_NUMERO. Second, verificar_reglas_declaradas must throw with a
 * readable message when a declared code is absent from the catalogue.
 */
#include "additional/icc_reglas_adicionales.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "comun/entorno_prueba.h"
#include "coverage/reglas_prueba.h"
#include "reference/recursos.h"

namespace zema {
namespace {

// File label of the official codes each validator marks, by the code's file number.
const std::map<std::string, std::string> ARCHIVO_POR_NUMERO = {
    {"002", "ICC_Linea_Credito"}, {"005", "ICC_Analista"},      {"006", "ICC_Obligacion"},
    {"007", "ICC_Recuperaciones"}, {"008", "ICC_Colocaciones"}, {"009", "ICC_Adjudicaciones"},
    {"010", "ICC_Trx_Obligaciones"}};

TEST(ReglasAdicionales, DeclaredCodesAreExactlyTheShippedRulesOfTheirFiles) {
  const prueba::EntornoTemporal entorno;
  // Points the resource-directory variable at the source tree, so the shipped rule catalogue is
  // the one loaded.
  const prueba::VariableEntorno recursos(VARIABLE_DIR_RECURSOS, ZEMA_DIR_FUENTES);
  const MapaReglasICC catalogo = cargar_reglas_icc();

  std::set<std::string> declaradas;
  for (const Regla* r : reglas_adicionales_declaradas()) {
    const std::string codigo(r->codigo);
    // Only official codes are compared with the catalogue; any other declared code is skipped.
    if (!codigo.starts_with("01.")) continue;
    declaradas.insert(codigo);
    const ReglaICC* oficial = catalogo.buscar(codigo);
    ASSERT_NE(oficial, nullptr) << codigo;
    // Characters 3 to 5 of a code such as 01.008.011 give 008, the file number looked up in
    // ARCHIVO_POR_NUMERO.
    EXPECT_EQ(oficial->archivo, ARCHIVO_POR_NUMERO.at(codigo.substr(3, 3))) << codigo;
  }
  std::set<std::string> del_catalogo;
  for (const auto& [codigo, regla] : catalogo)
    for (const auto& [numero, archivo] : ARCHIVO_POR_NUMERO)
      if (regla.archivo == archivo) del_catalogo.insert(codigo);
  // Equality of the two sets means no declared code is missing from the catalogue and no catalogue
  // rule of these files goes undeclared.
  EXPECT_EQ(declaradas, del_catalogo);
  EXPECT_NO_THROW(verificar_reglas_declaradas(reglas_adicionales_declaradas(), catalogo));
}

TEST(ReglasAdicionales, ACatalogueWithoutADeclaredCodeStopsTheRun) {
  MapaReglasICC catalogo;
  // Every test rule except 01.009.019 is copied, so the check must throw and name that code.
  for (ReglaICC& r : prueba::reglas_icc_de_prueba())
    if (r.codigo != "01.009.019") catalogo.fijar(r.codigo, r);
  EXPECT_EQ(prueba::mensaje_error([&] { verificar_reglas_declaradas(reglas_adicionales_declaradas(), catalogo); }),
            "La regla 01.009.019 no existe en el Manual ICC V1.9.");
}

}  // namespace
}  // namespace zema
