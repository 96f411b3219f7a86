#pragma once
// Fixtures for person and cross-file rule tests: person tables written as the
// changes to a valid person, relation tables, and the findings of one credit
// step in every list.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "comun/reglas_prueba.h"
#include "rules/personas.h"

namespace zema::prueba {

using Campos = std::map<std::string, std::string>;

// A filter that disables nothing; it must outlive the sinks that use it.
inline const FiltroReglas SIN_FILTRO;

// A natural person that passes every person rule with the default environment.
inline const Campos PERSONA_NATURAL = {
    {"fecha_nacimiento", "19900101"}, {"id_actividad_economica", "01110101"}, {"id_cedula_residencia", ""},
    {"id_estado_civil", "1"},         {"id_genero", "1"},                     {"id_municipio", "55000001"},
    {"id_persona", "001-010190-0001N"}, {"id_tipo_persona", "1"},             {"id_tipo_documento", "1"},
    {"id_tipo_grupo", "1"},           {"nombre", "Ana María Pérez"},          {"id_pais", "1"},
    {"pep", "0"},                     {"id_tipo_persona_juridica", "0"},
};

// A legal person that passes every person rule.
inline const Campos PERSONA_JURIDICA = [] {
  Campos c = PERSONA_NATURAL;
  c["id_persona"] = "J0310000000001";
  c["id_tipo_persona"] = "3";
  c["id_tipo_documento"] = "2";
  c["id_genero"] = "0";
  c["id_estado_civil"] = "0";
  c["id_tipo_persona_juridica"] = "1";
  c["nombre"] = "Microfinanzas del Norte, S.A.";
  c["fecha_nacimiento"] = "20050315";
  return c;
}();

// The record `base` with the given fields replaced.
inline Campos con(const Campos& base, const Campos& cambios) {
  Campos c = base;
  for (const auto& [k, v] : cambios) c[k] = v;
  return c;
}

// A person table with every built-in person column, or those `columnas` names.
inline Tabla tabla_persona(const std::vector<Campos>& filas, std::vector<std::string> columnas = {}) {
  if (columnas.empty()) columnas.assign(NOMBRES_COLUMNAS_PERSONA.begin(), NOMBRES_COLUMNAS_PERSONA.end());
  Tabla t(columnas);
  for (const Campos& fila : filas) {
    std::vector<std::string> valores;
    for (const auto& columna : columnas) {
      const auto it = fila.find(columna);
      valores.push_back(it == fila.end() ? std::string() : it->second);
    }
    t.agregar_fila(std::vector<std::string_view>(valores.begin(), valores.end()));
  }
  return t;
}

// A relation table: id_credito, id_persona, id_tipo_documento, id_moneda.
inline Tabla tabla_relacion(std::initializer_list<std::vector<std::string>> filas) {
  return tabla({"id_credito", "id_persona", "id_tipo_documento", "id_moneda"}, filas);
}

// Findings of one step of the per-credit pass on row `fila`, in every list.
inline Hallazgos hallazgos_paso(const EntornoReglas& e, PasoCredito paso, size_t fila = 0) {
  Hallazgos h(SIN_FILTRO);
  const FilaCredito f(e.credito, fila);
  SalidaCredito s(h, f.cid);
  paso(e, f, s);
  return h;
}

// The findings whose Regla is one of `codigos`, in order, as "Regla Registro".
template <typename Lista>
inline std::vector<std::string> solo(const Lista& filas,
                                     const std::vector<std::string>& codigos) {
  std::vector<std::string> r;
  for (const auto& f : filas)
    if (std::find(codigos.begin(), codigos.end(), f.regla) != codigos.end()) r.push_back(std::string(f.regla) + " " + std::string(f.registro));
  return r;
}

}  // namespace zema::prueba
