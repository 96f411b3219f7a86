// Checks the reference files the program ships against what the code requires of them.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "accounting/catalogo_cuentas.h"
#include "coverage/reglas_isc.h"
#include "coverage/cobertura.h"
#include "reference/catalogos.h"
#include "reference/estructura.h"
#include "reference/recursos.h"
#include "comun/entorno_prueba.h"

namespace zema {
namespace {

// Points both program directories at the repository's own shipped files.
class DatosEntregados : public ::testing::Test {
protected:
  // Cached ISC rules and accounts are cleared before and after each test, so data loaded from
  // other tests' folders is not reused here and these files don't carry over to later tests.
  void SetUp() override {
    reiniciar_cache_reglas_isc_para_pruebas();
    reiniciar_cache_cuentas_para_pruebas();
  }
  void TearDown() override {
    reiniciar_cache_reglas_isc_para_pruebas();
    reiniciar_cache_cuentas_para_pruebas();
  }
  // Members are built before SetUp runs, so both variables are in place before the first load.
  prueba::VariableEntorno recursos_{VARIABLE_DIR_RECURSOS, ZEMA_DIR_FUENTES};
  prueba::VariableEntorno ejecutable_{VARIABLE_DIR_EJECUTABLE, ZEMA_DIR_FUENTES};
};

TEST_F(DatosEntregados, OfficialIccCatalogueHoldsTheCodesOfEveryFile) {
  const MapaReglasICC reglas = cargar_reglas_icc();
  // 134+15+32+12+8+25+9+11+19+7 is 272, so every code falls under one of the ten prefixes below.
  ASSERT_EQ(reglas.size(), 272u);
  static const struct {
    const char* prefijo;
    const char* archivo;
    size_t cantidad;
  } archivos[] = {
      {"01.001.", "ICC_Credito", 134},         {"01.002.", "ICC_Linea_Credito", 15},
      {"01.003.", "ICC_Persona", 32},          {"01.004.", "ICC_Credito_Persona", 12},
      {"01.005.", "ICC_Analista", 8},          {"01.006.", "ICC_Obligacion", 25},
      {"01.007.", "ICC_Recuperaciones", 9},    {"01.008.", "ICC_Colocaciones", 11},
      {"01.009.", "ICC_Adjudicaciones", 19},   {"01.010.", "ICC_Trx_Obligaciones", 7},
  };
  for (const auto& a : archivos) {
    size_t n = 0;
    for (const auto& [codigo, regla] : reglas)
      if (codigo.rfind(a.prefijo, 0) == 0) {
        ++n;
        EXPECT_EQ(regla.archivo, a.archivo) << codigo;
        EXPECT_FALSE(regla.descripcion.empty()) << codigo;
      }
    EXPECT_EQ(n, a.cantidad) << a.archivo;
  }
  // Codes the run leaves unmarked are not official rules of the catalogue.
  for (const char* ausente : {"01.001.035", "01.001.042", "01.001.046", "01.001.105", "01.003.008"})
    EXPECT_FALSE(reglas.contiene(ausente)) << ausente;
}

// marcar_evaluada must accept every 01.001 code from 1 to 146 except the listed numbers, and all
// twelve 01.004 codes.
TEST_F(DatosEntregados, EveryCodeTheRunMarksExists) {
  SeguimientoCobertura cobertura;
  for (int n = 1; n <= 146; ++n) {
    static const std::set<int> fuera = {35, 42, 43, 44, 45, 46, 48, 61, 62, 81, 82, 105};
    if (fuera.count(n)) continue;
    // {:03d} zero-pads to three digits, so 7 gives "01.001.007".
    const std::string codigo = fmt::format("01.001.{:03d}", n);
    EXPECT_NO_THROW(cobertura.marcar_evaluada(codigo, 1)) << codigo;
  }
  for (int n = 1; n <= 12; ++n) {
    const std::string codigo = fmt::format("01.004.{:03d}", n);
    EXPECT_NO_THROW(cobertura.marcar_evaluada(codigo, 1)) << codigo;
  }
}

TEST_F(DatosEntregados, IscCatalogueHoldsItsNineRules) {
  const MapaReglasISC& reglas = cargar_reglas_isc();
  ASSERT_EQ(reglas.size(), 9u);
  for (int n = 1; n <= 9; ++n) {
    const std::string codigo = fmt::format("02.001.{:03d}", n);
    // Looking up each code by buscar_regla_isc checks retrieval, not just the map size.
    EXPECT_EQ(buscar_regla_isc(codigo).archivo, "ISC_Saldos") << codigo;
  }
}

// File layouts are keyed by lowercase file name; each check's required fields must be declared.
TEST_F(DatosEntregados, LayoutsDeclareEveryFieldTheChecksRead) {
  const MapaEspecificaciones icc = cargar_especificaciones_archivos_icc();
  const MapaEspecificaciones isc = cargar_especificaciones_archivos("02");
  auto nombres = [](const EspecificacionesArchivo& campos) {
    std::set<std::string> r;
    for (const auto& c : campos) r.insert(c.nombre);
    return r;
  };
  static const std::map<std::string, std::set<std::string>> requeridos = {
      {"icc_linea_credito", {"id_linea", "id_persona", "id_tipo_linea", "id_estado_linea", "id_moneda",
                             "id_moneda_linea", "tipo_cambio_oficial", "cta_contable"}},
      {"icc_obligacion", {"id_obligacion", "id_tipo_persona", "id_tipo_fondo", "id_origen_fondo", "id_moneda",
                          "id_situacion_obligacion", "subordinada", "saldo", "cta_contable", "fecha_otorgamiento",
                          "mto_por_vencer_360", "mto_por_vencer_mas_360"}},
      {"icc_recuperaciones", {"id_tipo_cartera", "id_forma_pago"}},
      {"icc_colocaciones", {"id_tipo_colocacion", "id_tipo_fondo", "otro_fondo"}},
      {"icc_adjudicaciones", {"id_bien", "id_tipo_bien", "id_creditos", "id_departamento", "id_estado_bien"}},
      {"icc_trx_obligaciones", {"id_obligacion", "fecha", "id_moneda"}},
      {"icc_credito_persona", {"id_credito", "id_persona", "id_tipo_documento", "id_moneda"}},
      {"icc_analista", {"id_analista", "id_tipo_documento", "nombre", "id_genero"}},
  };
  for (const auto& [clave, campos] : requeridos) {
    ASSERT_TRUE(icc.count(clave)) << clave;
    const auto declarados = nombres(icc.at(clave));
    for (const auto& campo : campos) EXPECT_TRUE(declarados.count(campo)) << clave << "." << campo;
  }
  ASSERT_TRUE(icc.count("icc_credito"));
  EXPECT_EQ(icc.at("icc_credito").size(), 73u);
  EXPECT_EQ(icc.at("icc_persona").size(), 14u);
  ASSERT_TRUE(isc.count("isc_saldos"));
  // isc_saldos must declare as many fields as COLUMNAS_ISC_ESPERADAS lists.
  EXPECT_EQ(isc.at("isc_saldos").size(), COLUMNAS_ISC_ESPERADAS.size());
  for (const auto& [clave, campos] : icc)
    for (const auto& c : campos) {
      static const std::set<std::string> tipos = {"int", "numeric", "date", "char", "varchar"};
      EXPECT_TRUE(tipos.count(c.tipo_dato)) << clave << "." << c.nombre << " " << c.tipo_dato;
      if (c.tipo_dato == "numeric") {
        // For numeric fields the total length must exceed the number of decimals.
        EXPECT_GT(c.longitud, c.precision) << clave << "." << c.nombre;
      }
    }
}

// Every catalogue name the rules read must be present and non-empty.
TEST_F(DatosEntregados, CataloguesCoverEveryNameTheRulesRead) {
  const CatalogosLocales catalogos = cargar_catalogos_locales();
  for (const char* nombre :
       {"id_municipio", "id_actividad_economica", "id_estado_credito", "id_situacion_credito",
        "id_clasificacion_credito", "id_tipo_credito", "id_tipo_agrupacion_credito", "id_modalidad_credito",
        "id_periodo_cobro_principal", "id_periodo_cobro_interes", "id_origen_recursos", "id_sector_economico",
        "id_met_atencion", "id_tipo_zona", "id_estado_civil", "id_tipo_grupo", "pep", "id_tipo_persona", "id_moneda",
        "id_garantia", "id_genero", "id_pais", "id_tipo_persona_juridica", "id_tipo_documento", "id_estado_linea",
        "id_tipo_linea", "id_tipo_fondo", "id_origen_fondo", "id_situacion_obligacion", "id_tipo_trx_obligacion",
        "id_forma_pago", "id_tipo_lugar", "id_tipo_cartera", "id_tipo_colocacion", "id_tipo_fondo_colocacion",
        "id_tipo_bien", "id_estado_bien"}) {
    ASSERT_TRUE(catalogos.count(nombre)) << nombre;
    EXPECT_FALSE(catalogos.at(nombre).empty()) << nombre;
  }
  // The document-type catalogue is pinned exactly, so adding or removing a code fails here.
  EXPECT_EQ(catalogos.at("id_tipo_documento"), (std::set<std::string>{"1", "2", "3", "4", "5", "6", "7", "9"}));
  EXPECT_EQ(cargar_departamentos_validos().size(), 17u);
  EXPECT_GE(cargar_municipios_validos().size(), 150u);
  // Every municipality code is eight characters long.
  for (const auto& codigo : cargar_municipios_validos()) EXPECT_EQ(codigo.size(), 8u) << codigo;
  const EtiquetasCatalogos etiquetas = cargar_etiquetas_catalogos_locales();
  EXPECT_EQ(etiquetas.at("id_estado_credito").at("7"), "Cancelado");
  EXPECT_EQ(etiquetas.at("id_situacion_credito").at("6"), "Saneado");
}

// Code length is fixed per level (1, 2, 4, 6, 8 characters). Above level 1, the parent must exist
// and be a prefix, so a level-3 code like "1406" sits under a 2-character parent.
TEST_F(DatosEntregados, ChartOfAccountsIsAConsistentHierarchy) {
  const MapaCuentas& isc = cargar_cuentas_isc();
  ASSERT_FALSE(isc.empty());
  static const std::map<int64_t, size_t> largo_por_nivel = {{1, 1}, {2, 2}, {3, 4}, {4, 6}, {5, 8}};
  for (const auto& [codigo, cuenta] : isc) {
    ASSERT_TRUE(largo_por_nivel.count(cuenta.nivel)) << codigo;
    EXPECT_EQ(codigo.size(), largo_por_nivel.at(cuenta.nivel)) << codigo;
    if (cuenta.nivel > 1) {
      EXPECT_TRUE(isc.count(cuenta.cuenta_padre)) << codigo << " padre " << cuenta.cuenta_padre;
      EXPECT_EQ(codigo.rfind(cuenta.cuenta_padre, 0), 0u) << codigo;
    }
  }
  // Each account expected for loans of groups 1–4 and situations 1–5 must exist in the MUC chart.
  for (int64_t grupo = 1; grupo <= 4; ++grupo)
    for (int64_t situacion = 1; situacion <= 5; ++situacion)
      for (const auto& cuenta : cuentas_credito_esperadas(grupo, situacion))
        EXPECT_TRUE(cuenta_existe_muc(cuenta)) << grupo << "/" << situacion << " " << cuenta;
  // cuenta_saneado_por_anio must return an account for every year in the loop's range, and that
  // account must exist.
  for (int64_t anio = 2009; anio <= 2030; ++anio) {
    const auto cuenta = cuenta_saneado_por_anio(anio);
    ASSERT_TRUE(cuenta) << anio;
    EXPECT_TRUE(cuenta_existe_isc(*cuenta)) << *cuenta;
  }
  for (const char* prefijo : {"220101", "220103", "220105", "220108", "220199", "220201", "220203", "220205",
                              "220208", "220299", "220102", "220104", "220106", "220107", "220202", "220204",
                              "220206", "220207", "2101", "2102", "2103", "2801", "2803", "1406", "1408", "1409"})
    EXPECT_TRUE(cuenta_existe_isc(prefijo)) << prefijo;
}


}  // namespace
}  // namespace zema
