#pragma once
// A fixture for tests that run the whole validation: the shipped reference data
// as resource directory, a temporary executable directory holding the shipped
// settings file, and the catalogues the program keeps forgotten before and after.
#include <filesystem>

#include <gtest/gtest.h>

#include "accounting/catalogo_cuentas.h"
#include "comun/entorno_prueba.h"
#include "coverage/reglas_isc.h"

namespace zema::prueba {

class ConDatosEntregados : public ::testing::Test {
protected:
  void SetUp() override {
    reiniciar_cache_cuentas_para_pruebas();
    reiniciar_cache_reglas_isc_para_pruebas();
    std::filesystem::copy_file(std::filesystem::path(ZEMA_DIR_FUENTES) / "config.json",
                               entorno.ejecutable / "config.json");
  }
  void TearDown() override {
    reiniciar_cache_cuentas_para_pruebas();
    reiniciar_cache_reglas_isc_para_pruebas();
  }

  EntornoTemporal entorno;
  VariableEntorno recursos_{VARIABLE_DIR_RECURSOS, ZEMA_DIR_FUENTES};
};

}  // namespace zema::prueba
