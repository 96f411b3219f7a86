#pragma once
// Fixtures for the validators of the additional files: tables written as named
// cells over each file's layout, small code catalogues, a two-account chart and
// a coverage tracker over the 272 test rules.
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "accounting/catalogo_cuentas.h"
#include "comun/entorno_prueba.h"
#include "additional/icc_reglas_adicionales.h"
#include "coverage/cobertura.h"
#include "coverage/hallazgos.h"
#include "coverage/reglas_prueba.h"
#include "nucleo/inconsistencia.h"
#include "nucleo/tabla.h"
#include "reference/catalogos.h"

namespace zema::prueba {

// The layouts of the additional files, as estructura.json declares them.
inline const std::vector<std::string> COLUMNAS_LINEA = {
    "id_linea", "id_persona", "id_tipo_documento", "id_tipo_linea", "id_estado_linea", "id_moneda",
    "id_moneda_linea", "tipo_cambio_oficial", "mto_linea", "saldo_disponible_linea", "cta_contable"};
inline const std::vector<std::string> COLUMNAS_ANALISTA = {"id_analista", "id_tipo_documento", "nombre",
                                                           "id_genero"};
inline const std::vector<std::string> COLUMNAS_OBLIGACION = {
    "id_obligacion", "propietario", "id_tipo_persona", "id_pais_residencia", "nombre_fondo", "id_tipo_fondo",
    "id_origen_fondo", "id_moneda", "id_garantia", "id_situacion_obligacion", "subordinada", "fecha_otorgamiento",
    "fecha_vcto", "mto_solicitado", "mto_aprobado", "tasa_contrato", "id_periodo_cobro_interes",
    "id_periodo_cobro_principal", "cantidad_cuotas", "saldo", "mto_principal_vencido", "mto_por_vencer_030",
    "mto_por_vencer_060", "mto_por_vencer_mas_360", "interes_corriente", "interes_vencidos", "cta_contable"};
inline const std::vector<std::string> COLUMNAS_TRX = {"id_obligacion", "fecha",     "id_tipo_movimiento",
                                                      "id_moneda",     "id_origen_recursos", "mto_mto_principal"};
inline const std::vector<std::string> COLUMNAS_RECUPERACION = {
    "id_tipo_cartera", "id_lugar_pago",   "id_forma_pago",     "cantidad_pagos",
    "mto_principal_cor", "mto_interes_cor", "mto_principal_dol", "mto_interes_dol"};
inline const std::vector<std::string> COLUMNAS_COLOCACION = {
    "id_tipo_colocacion", "id_tipo_fondo",    "otro_fondo",       "id_forma_entrega",     "id_tipo_lugar",
    "cantidad_creditos",  "mto_prestamo_cor", "mto_prestamo_dol", "mto_desembolsado_cor", "mto_desembolsado_dol"};
inline const std::vector<std::string> COLUMNAS_ADJUDICACION = {
    "id_bien",        "id_tipo_bien", "descripcion",      "id_creditos",      "propietario_anterior",
    "nro_doc_propietario_anterior", "direccion", "id_departamento", "fecha_adjudicacion", "id_moneda",
    "mto_adjudicacion", "provision",  "id_estado_bien",   "mto_vendido",      "comprador",
    "nro_doc_comprador"};

using Celdas = std::map<std::string, std::string>;

// A table with `columnas`; each row is `base` overridden by its own cells (a
// named column outside `columnas` is a mistake of the test).
inline Tabla tabla_celdas(const std::vector<std::string>& columnas, const Celdas& base,
                          std::initializer_list<Celdas> filas) {
  Tabla t(columnas);
  for (const Celdas& fila : filas) {
    std::vector<std::string> valores(columnas.size());
    for (const Celdas* celdas : {&base, &fila})
      for (const auto& [columna, valor] : *celdas) {
        const int i = t.indice_columna(columna);
        if (i < 0) throw std::invalid_argument("columna desconocida: " + columna);
        valores[static_cast<size_t>(i)] = valor;
      }
    t.agregar_fila(std::vector<std::string_view>(valores.begin(), valores.end()));
  }
  return t;
}

// Code sets of every catalogue the validators read, a few codes each.
inline CatalogosLocales catalogos_prueba() {
  return {
      {"id_moneda", {"1", "2", "3"}},
      {"id_estado_linea", {"1", "2"}},
      {"id_tipo_documento", {"1", "2", "3", "4", "5", "6", "7", "9"}},
      {"id_tipo_linea", {"1", "2"}},
      {"id_genero", {"0", "1", "2"}},
      {"id_garantia", {"0", "1"}},
      {"id_periodo_cobro_interes", {"0", "5"}},
      {"id_periodo_cobro_principal", {"0", "5", "7", "11"}},
      {"id_tipo_fondo", {"1", "2", "3", "99"}},
      {"id_origen_fondo", {"1", "2"}},
      {"id_situacion_obligacion", {"1", "5"}},
      {"id_pais", {"159", "89"}},
      {"id_tipo_persona_juridica", {"0", "1", "2"}},
      {"id_tipo_trx_obligacion", {"1", "2"}},
      {"id_forma_pago", {"1", "3", "4"}},
      {"id_tipo_lugar", {"1", "2"}},
      {"id_tipo_cartera", {"1", "2", "3", "4"}},
      {"id_tipo_colocacion", {"1", "2", "3", "4"}},
      {"id_tipo_fondo_colocacion", {"1", "3", "99"}},
      {"id_tipo_bien", {"1", "3"}},
      {"id_estado_bien", {"1", "2"}},
  };
}

// Last-level accounts of the test chart.
inline constexpr const char* CUENTA_LINEA = "71010401";
inline constexpr const char* CUENTA_OBLIGACION = "22010101";

// Validators read the chart of accounts and report with the official wording:
// each test gets a two-account chart and a tracker over the 272 test rules
// ("Descripción {codigo}").
class PruebaAdicionales : public ::testing::Test {
protected:
  void SetUp() override {
    reiniciar_cache_cuentas_para_pruebas();
    entorno_.escribir_recurso("cuentas_muc.json", R"({"cuentas": [
      {"cuenta": "71010401", "denominacion": "Líneas de crédito otorgadas", "nivel": 5},
      {"cuenta": "22010101", "denominacion": "Préstamos de instituciones financieras", "nivel": 5}]})");
  }
  void TearDown() override { reiniciar_cache_cuentas_para_pruebas(); }

  // The coverage state and records of one rule.
  std::pair<std::string, int64_t> estado(std::string_view codigo) const {
    const EntradaCobertura& e = cobertura.entrada(codigo);
    return {e.estado, e.registros_evaluados};
  }

  // Runs `validador` on a sink that disables nothing and reports the official
  // wording of the test rules, then marks the coverage of the additional files'
  // rules as the run would with the file `archivo` holding `tabla` and the
  // requirements `requisitos` met. Returns the findings, in order.
  template <typename Validador>
  std::vector<FilaInconsistencia> ejecutar(Validador&& validador, std::string_view archivo, const Tabla& tabla,
                                           std::set<Requisito> requisitos = {}) {
    Hallazgos h(sin_filtro_, &redaccion_);
    validador(h);
    Disponibles d;
    d.filas.emplace(archivo, static_cast<int64_t>(tabla.num_filas()));
    d.requisitos = std::move(requisitos);
    d.hay_catalogo = [this](std::string_view nombre) {
      const std::set<std::string>* codigos = adicionales::codigos_catalogo(catalogos, nombre);
      return codigos && !codigos->empty();
    };
    d.registros = h.registros_evaluados();
    cobertura.marcar_declaradas(reglas_adicionales_declaradas(), d);
    std::vector<FilaInconsistencia> r = h.otras.a_vector();
    for (const FilaInconsistencia& f : h.cruces) r.push_back(f);
    return r;
  }

  SeguimientoCobertura cobertura{mapa_reglas_icc_de_prueba()};
  CatalogosLocales catalogos = catalogos_prueba();

private:
  EntornoReferenciaPrueba entorno_;
  FiltroReglas sin_filtro_;
  RedaccionOficial redaccion_ = [this] {
    RedaccionOficial r;
    for (const auto& [codigo, regla] : cobertura.reglas()) r.emplace(codigo, regla.descripcion);
    return r;
  }();
};

// "Regla|Registro|Campo|Valor|Valor esperado" of each finding, for compact comparisons.
template <typename Lista>
inline std::vector<std::string> resumen_hallazgos(const Lista& filas) {
  std::vector<std::string> r;
  for (const FilaInconsistencia& f : filas)
    r.push_back(f.regla + "|" + f.registro + "|" + f.campo + "|" + f.valor + "|" + f.valor_esperado);
  return r;
}

// The findings of one rule code, in order.
template <typename Lista>
inline std::vector<FilaInconsistencia> de_regla(const Lista& filas,
                                                std::string_view regla) {
  std::vector<FilaInconsistencia> r;
  for (const FilaInconsistencia& f : filas)
    if (f.regla == regla) r.push_back(f);
  return r;
}

}  // namespace zema::prueba
