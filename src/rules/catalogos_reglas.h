#pragma once
// `catalogos`: the code sets of the coded fields that the record rules check,
// built into the program and replaced by the run's code catalogues.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reference/catalogos.h"
#include "rules/fila_credito.h"

namespace zema {

// A set of whole-number codes, kept in ascending order.
class ConjuntoCodigos {
public:
  ConjuntoCodigos() = default;
  explicit ConjuntoCodigos(std::vector<int64_t> codigos);

  // False for an absent code.
  bool contiene(Codigo codigo) const;
  // The codes in ascending order.
  const std::vector<int64_t>& codigos() const { return codigos_; }
  // The codes as a bracketed list: "[1, 2, 3]"; "[]" when empty.
  std::string texto_lista() const;

private:
  std::vector<int64_t> codigos_;
};

// The coded fields of `catalogos`, in the order of the catalogue check.
enum class CampoCatalogo : uint8_t {
  id_estado_credito,
  id_situacion_credito,
  id_clasificacion_credito,
  id_tipo_credito,
  id_tipo_agrupacion_credito,
  id_modalidad_credito,
  id_moneda,
  id_periodo_cobro_principal,
  id_periodo_cobro_interes,
  id_origen_recursos,
  id_garantia,
  id_sector_economico,
  id_met_atencion,
  id_tipo_zona,
  id_genero,
  id_estado_civil,
  id_pais,
  id_tipo_grupo,
  id_tipo_persona_juridica,
  pep,
  id_tipo_persona,
  id_tipo_documento,
};

inline constexpr size_t NUM_CAMPOS_CATALOGO = 22;

// Field names, in the order of CampoCatalogo.
inline constexpr std::array<std::string_view, NUM_CAMPOS_CATALOGO> NOMBRES_CAMPOS_CATALOGO = {
    "id_estado_credito",   "id_situacion_credito",       "id_clasificacion_credito", "id_tipo_credito",
    "id_tipo_agrupacion_credito", "id_modalidad_credito", "id_moneda",              "id_periodo_cobro_principal",
    "id_periodo_cobro_interes",   "id_origen_recursos",   "id_garantia",            "id_sector_economico",
    "id_met_atencion",     "id_tipo_zona",               "id_genero",                "id_estado_civil",
    "id_pais",             "id_tipo_grupo",              "id_tipo_persona_juridica", "pep",
    "id_tipo_persona",     "id_tipo_documento",
};

constexpr std::string_view nombre_campo(CampoCatalogo c) { return NOMBRES_CAMPOS_CATALOGO[static_cast<size_t>(c)]; }

// The code set of every field of CampoCatalogo.
class CatalogosReglas {
public:
  const ConjuntoCodigos& operator[](CampoCatalogo c) const { return conjuntos_[static_cast<size_t>(c)]; }
  ConjuntoCodigos& operator[](CampoCatalogo c) { return conjuntos_[static_cast<size_t>(c)]; }

private:
  std::array<ConjuntoCodigos, NUM_CAMPOS_CATALOGO> conjuntos_;
};

// The built-in sets, each replaced by the whole-number identifiers of the code
// catalogue of the same name when the run has one (identifiers that are not
// whole numbers are left out, so a catalogue without any leaves an empty set).
CatalogosReglas construir_catalogos(const CatalogosLocales& catalogos_locales);

}  // namespace zema
