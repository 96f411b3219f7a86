/*
 * Tests the ISC rule catalogue loader against reglas_isc.json files written into a temporary
 * installation that the fixture's environment object creates and points to. The loader keeps its
 * first successful catalogue, so each test clears that cache before and after it runs. The tests
 * cover file order and duplicate codes, caching after a success and retrying after a failure,
 * precedence of the executable's copy, malformed catalogues, and two threads racing on the first
 * load.
 */
#include "coverage/reglas_isc.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "comun/entorno_prueba.h"
#include "nucleo/error.h"

namespace zema {
namespace {

using prueba::mensaje_error;

using prueba::EntornoReferenciaPrueba;

// A reglas_isc.json document with the rules 02.001.001 to 02.001.{cantidad}.
nlohmann::ordered_json documento_reglas_isc(int cantidad, const std::string& prefijo = "Regla") {
  nlohmann::ordered_json lista = nlohmann::ordered_json::array();
  for (int n = 1; n <= cantidad; ++n) {
    // The code is zero-padded to three digits, so n = 7 gives "02.001.007".
    const std::string codigo = fmt::format("02.001.{:03d}", n);
    lista.push_back({{"codigo", codigo}, {"archivo", "ISC_Saldos"}, {"descripcion", prefijo + " " + codigo}});
  }
  return {{"reglas", lista}};
}

class CargarReglasISC : public ::testing::Test {
protected:
  // Without this reset, a catalogue cached by an earlier test would be returned and the file
  // written here would never be read.
  void SetUp() override { reiniciar_cache_reglas_isc_para_pruebas(); }
  void TearDown() override { reiniciar_cache_reglas_isc_para_pruebas(); }
  EntornoReferenciaPrueba entorno;
};

TEST_F(CargarReglasISC, ReadsNineRulesInOrderWithTheirThreeTexts) {
  nlohmann::ordered_json documento = documento_reglas_isc(9);
  // The swap puts 02.001.009 first and 02.001.001 last, so file order is distinguishable from code
  // order.
  std::swap(documento["reglas"][0], documento["reglas"][8]);
  // A repeated code replaces the earlier entry in place: the count stays 9, and position 3 (after
  // 009, 002, 003) still holds 02.001.004, now with archivo "ISC" and the new wording.
  documento["reglas"].push_back({{"codigo", "02.001.004"}, {"archivo", "ISC"}, {"descripcion", "Corregida"}});
  entorno.escribir_recurso("reglas_isc.json", "\xEF\xBB\xBF" + documento.dump());

  const MapaReglasISC& reglas = cargar_reglas_isc();
  ASSERT_EQ(reglas.size(), 9u);
  EXPECT_EQ(reglas.begin()->first, "02.001.009");
  EXPECT_EQ((reglas.begin() + 3)->first, "02.001.004");
  EXPECT_EQ(*reglas.buscar("02.001.004"), (ReglaISC{"ISC", "02.001.004", "Corregida"}));
  EXPECT_EQ(*reglas.buscar("02.001.002"), (ReglaISC{"ISC_Saldos", "02.001.002", "Regla 02.001.002"}));
  EXPECT_EQ(&buscar_regla_isc("02.001.007"), reglas.buscar("02.001.007"));
  EXPECT_EQ(mensaje_error([] { buscar_regla_isc("02.001.010"); }),
            "La regla 02.001.010 no existe en ValidadorZEMA/reglas_isc.json.");
}

// The two failed loads cache nothing, so the third load reads the file afresh. After that success,
// rewriting the file has no effect: the same object comes back with the old wording.
TEST_F(CargarReglasISC, ReadsOnceAndRetriesAfterAFailedLoad) {
  EXPECT_EQ(mensaje_error([] { cargar_reglas_isc(); }), "No se encontró ValidadorZEMA/reglas_isc.json.");
  entorno.escribir_recurso("reglas_isc.json", documento_reglas_isc(8).dump());
  EXPECT_EQ(mensaje_error([] { cargar_reglas_isc(); }), "El catálogo ISC debe contener 9 reglas oficiales; contiene 8.");

  entorno.escribir_recurso("reglas_isc.json", documento_reglas_isc(9).dump());
  const MapaReglasISC& primera = cargar_reglas_isc();
  entorno.escribir_recurso("reglas_isc.json", documento_reglas_isc(9, "Cambiada").dump());
  const MapaReglasISC& segunda = cargar_reglas_isc();
  EXPECT_EQ(&primera, &segunda);
  EXPECT_EQ(segunda.buscar("02.001.001")->descripcion, "Regla 02.001.001");
}

// Both directories hold a catalogue, and the wording shows the executable directory's copy is the
// one read.
TEST_F(CargarReglasISC, ExecutableCopyOverridesTheShippedOne) {
  entorno.escribir_recurso("reglas_isc.json", documento_reglas_isc(9).dump());
  entorno.escribir_ejecutable("reglas_isc.json", documento_reglas_isc(9, "Local").dump());
  EXPECT_EQ(cargar_reglas_isc().buscar("02.001.005")->descripcion, "Local 02.001.005");
}

TEST_F(CargarReglasISC, MalformedCataloguesStop) {
  nlohmann::ordered_json sin_archivo = documento_reglas_isc(9);
  // The third rule is index 2, and the expected message counts rules from 1.
  sin_archivo["reglas"][2].erase("archivo");
  const struct {
    const char* nombre;
    std::string contenido;
    const char* mensaje;
  } casos[] = {
      {"regla sin archivo", sin_archivo.dump(), "La regla 3 de ValidadorZEMA/reglas_isc.json no tiene el campo archivo."},
      {"sin lista", "{}", "El catálogo ISC debe contener 9 reglas oficiales; contiene 0."},
      {"diez reglas", documento_reglas_isc(10).dump(), "El catálogo ISC debe contener 9 reglas oficiales; contiene 10."},
  };
  for (const auto& caso : casos) {
    entorno.escribir_recurso("reglas_isc.json", caso.contenido);
    EXPECT_EQ(mensaje_error([] { cargar_reglas_isc(); }), caso.mensaje) << caso.nombre;
  }
  // The JSON is truncated; only the exception type is checked, not its message.
  entorno.escribir_recurso("reglas_isc.json", "{\"reglas\": ");
  EXPECT_THROW(cargar_reglas_isc(), ErrorZema) << "JSON inválido";
}

// Both threads must receive the same object's address, so a racing first load never yields two
// separate catalogues.
TEST_F(CargarReglasISC, TwoThreadsRacingOnTheFirstLoadShareOneCatalogue) {
  entorno.escribir_recurso("reglas_isc.json", documento_reglas_isc(9).dump());
  const MapaReglasISC* vistos[2] = {nullptr, nullptr};
  std::thread a([&] { vistos[0] = &cargar_reglas_isc(); });
  std::thread b([&] { vistos[1] = &cargar_reglas_isc(); });
  a.join();
  b.join();
  ASSERT_NE(vistos[0], nullptr);
  EXPECT_EQ(vistos[0], vistos[1]);
  EXPECT_EQ(vistos[0]->size(), 9u);
}

}  // namespace
}  // namespace zema
