#pragma once
// Test helpers: the 272 official ICC rule codes with their file labels, as a
// rule list, a rule map and a reglas_icc.json document.
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "coverage/cobertura.h"

namespace zema::prueba {

// The 272 official rules, in code order; each wording is "Descripción {codigo}".
inline std::vector<ReglaICC> reglas_icc_de_prueba() {
  struct Archivo {
    const char* etiqueta;
    int numero;
    int ultima;
    std::vector<int> ausentes;
  };
  static const Archivo archivos[] = {
      {"ICC_Credito", 1, 146, {35, 42, 43, 44, 45, 46, 48, 61, 62, 81, 82, 105}},
      {"ICC_Linea_Credito", 2, 15, {}},
      {"ICC_Persona", 3, 33, {8}},
      {"ICC_Credito_Persona", 4, 12, {}},
      {"ICC_Analista", 5, 8, {}},
      {"ICC_Obligacion", 6, 25, {}},
      {"ICC_Recuperaciones", 7, 9, {}},
      {"ICC_Colocaciones", 8, 11, {}},
      {"ICC_Adjudicaciones", 9, 19, {}},
      {"ICC_Trx_Obligaciones", 10, 7, {}},
  };
  std::vector<ReglaICC> reglas;
  for (const Archivo& archivo : archivos)
    for (int n = 1; n <= archivo.ultima; ++n) {
      bool ausente = false;
      for (int a : archivo.ausentes) ausente = ausente || a == n;
      if (ausente) continue;
      const std::string codigo = fmt::format("01.{:03d}.{:03d}", archivo.numero, n);
      reglas.push_back(ReglaICC{codigo, archivo.etiqueta, "Descripción " + codigo});
    }
  return reglas;
}

// The rules of reglas_icc_de_prueba as a rule map.
inline MapaReglasICC mapa_reglas_icc_de_prueba() {
  MapaReglasICC mapa;
  for (ReglaICC& regla : reglas_icc_de_prueba()) {
    const std::string codigo = regla.codigo;
    mapa.fijar(codigo, std::move(regla));
  }
  return mapa;
}

// A reglas_icc.json document listing `reglas` in order.
inline nlohmann::ordered_json documento_reglas_icc(const std::vector<ReglaICC>& reglas) {
  nlohmann::ordered_json lista = nlohmann::ordered_json::array();
  for (const ReglaICC& r : reglas)
    lista.push_back({{"codigo", r.codigo}, {"archivo", r.archivo}, {"descripcion", r.descripcion}});
  return {{"reglas", lista}};
}

}  // namespace zema::prueba
