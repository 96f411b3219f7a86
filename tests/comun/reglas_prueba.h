#pragma once
// Small fixtures for record-rule tests: a credit table written as a few named
// columns, an environment over it with the shipped defaults, and the findings
// of one step or of the whole per-credit pass.
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "nucleo/tabla.h"
#include "rules/entorno.h"
#include "coverage/hallazgos.h"
#include "rules/reglas_registro.h"

namespace zema::prueba {

// A table with every built-in credit column; each row sets only the columns it names.
inline Tabla tabla_credito(std::initializer_list<std::map<std::string, std::string>> filas) {
  Tabla t(std::vector<std::string>(NOMBRES_COLUMNAS_CREDITO.begin(), NOMBRES_COLUMNAS_CREDITO.end()));
  for (const auto& fila : filas) {
    std::vector<std::string> valores(NUM_COLUMNAS_CREDITO);
    for (const auto& [columna, valor] : fila) {
      const int i = t.indice_columna(columna);
      if (i < 0) throw std::invalid_argument("columna desconocida: " + columna);
      valores[static_cast<size_t>(i)] = valor;
    }
    t.agregar_fila(std::vector<std::string_view>(valores.begin(), valores.end()));
  }
  return t;
}

// A table with the given columns and rows of texts.
inline Tabla tabla(std::vector<std::string> columnas, std::initializer_list<std::vector<std::string>> filas) {
  Tabla t(std::move(columnas));
  for (const auto& fila : filas) t.agregar_fila(std::vector<std::string_view>(fila.begin(), fila.end()));
  return t;
}

// Inputs of a rule environment with the usual parameters: cut-off 20261130,
// run day 20261214, minimum age 18, default provision percentages, no catalogues.
struct EntradasPrueba {
  EntradasReglas entradas;
  CatalogosLocales catalogos_locales;
  EtiquetasCatalogos etiquetas;
  std::set<std::string> municipios, actividades;
  PorcentajesProvision porcentajes;

  EntradasPrueba() {
    entradas.fecha_corte = Fecha{std::chrono::year{2026}, std::chrono::November, std::chrono::day{30}};
    entradas.fecha_ejecucion = Fecha{std::chrono::year{2026}, std::chrono::December, std::chrono::day{14}};
    // Default percentages of the shipped settings, as fractions.
    const std::map<int, std::vector<double>> por_grupo = {
        {1, {0.01, 0.05, 0.20, 0.50, 1.00, 0.01, 0.50, 0.50, 0.50}},
        {2, {0.02, 0.05, 0.20, 0.50, 1.00, 0.02, 0.50, 0.50, 0.50}},
        {3, {0.01, 0.05, 0.20, 0.50, 1.00, 0.01, 0.50, 0.50, 0.50}},
        {4, {0.01, 0.05, 0.20, 0.50, 1.00, 0.01, 0.50, 0.50, 0.50}},
    };
    for (const auto& [grupo, fracciones] : por_grupo)
      for (size_t i = 0; i < fracciones.size(); ++i) porcentajes[grupo][static_cast<int>(i) + 1] = fracciones[i];
  }

  // The inputs with the reference data of this object wired in.
  EntradasReglas listas() const {
    EntradasReglas e = entradas;
    e.catalogos_locales = &catalogos_locales;
    e.etiquetas = &etiquetas;
    e.municipios = &municipios;
    e.actividades = &actividades;
    e.porcentajes = &porcentajes;
    return e;
  }
};

// Findings of every record rule over the environment's tables, nothing disabled.
inline Hallazgos ejecutar_reglas(const EntornoReglas& e) {
  static const FiltroReglas sin_filtro;
  Hallazgos h(sin_filtro);
  ejecutar_reglas_registro(e, h);
  return h;
}

// Findings of one step of the per-credit pass on row `fila`.
inline std::vector<FilaInconsistencia> ejecutar_paso(const EntornoReglas& e, PasoCredito paso, size_t fila = 0) {
  static const FiltroReglas sin_filtro;
  Hallazgos h(sin_filtro);
  const FilaCredito f(e.credito, fila);
  SalidaCredito s(h, f.cid);
  paso(e, f, s);
  return h.credito.a_vector();
}

// The Regla of each finding, in order.
template <typename Lista>
inline std::vector<std::string> reglas_de(const Lista& filas) {
  std::vector<std::string> r;
  for (const auto& f : filas) r.emplace_back(f.regla);
  return r;
}

}  // namespace zema::prueba
