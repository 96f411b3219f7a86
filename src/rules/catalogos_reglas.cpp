/*
 * Builds the code sets that the record rules check for each coded field. Each field first gets a
 * built-in set of whole-number codes. When a field's name is also a catalogue of the run, that
 * catalogue's numeric identifiers replace the built-in set. ConjuntoCodigos sorts and deduplicates
 * once, when it is built, so a membership test is a binary search and the listing comes out
 * ascending.
 */
#include "rules/catalogos_reglas.h"

#include <algorithm>

#include "nucleo/conversiones.h"

namespace zema {

ConjuntoCodigos::ConjuntoCodigos(std::vector<int64_t> codigos) : codigos_(std::move(codigos)) {
  // Sorting, then unique plus erase, is required because contiene uses binary_search, which needs
  // ascending order. For example, {3, 1, 3} is stored as {1, 3}.
  std::sort(codigos_.begin(), codigos_.end());
  codigos_.erase(std::unique(codigos_.begin(), codigos_.end()), codigos_.end());
}

bool ConjuntoCodigos::contiene(Codigo codigo) const {
  // An empty Codigo short-circuits to false, so *codigo is read only when a value is present.
  return codigo && std::binary_search(codigos_.begin(), codigos_.end(), *codigo);
}

std::string ConjuntoCodigos::texto_lista() const {
  std::string r = "[";
  for (size_t i = 0; i < codigos_.size(); ++i) {
    // The separator goes before every element but the first, so a single code prints as "[5]" with
    // no trailing comma.
    if (i) r += ", ";
    r += std::to_string(codigos_[i]);
  }
  return r + "]";
}

namespace {
// Both ends of the range are included, and then the extras are appended. For example, _rango(1, 6,
// {99}) gives 1 to 6 followed by 99. The extras need not be ordered or distinct, because
// ConjuntoCodigos sorts them.
std::vector<int64_t> _rango(int64_t desde, int64_t hasta, std::initializer_list<int64_t> mas = {}) {
  std::vector<int64_t> r;
  for (int64_t i = desde; i <= hasta; ++i) r.push_back(i);
  r.insert(r.end(), mas);
  return r;
}
}  // namespace

CatalogosReglas construir_catalogos(const CatalogosLocales& catalogos_locales) {
  using F = CampoCatalogo;
  CatalogosReglas c;
  c[F::id_estado_credito] = ConjuntoCodigos(_rango(1, 11));
  c[F::id_situacion_credito] = ConjuntoCodigos(_rango(0, 6));
  c[F::id_clasificacion_credito] = ConjuntoCodigos(_rango(1, 9));
  c[F::id_tipo_credito] = ConjuntoCodigos({1, 2});
  c[F::id_tipo_agrupacion_credito] = ConjuntoCodigos(_rango(1, 4));
  c[F::id_modalidad_credito] = ConjuntoCodigos(_rango(1, 16));
  c[F::id_moneda] = ConjuntoCodigos({1, 2, 3});
  c[F::id_periodo_cobro_principal] = ConjuntoCodigos(_rango(0, 12));
  c[F::id_periodo_cobro_interes] = ConjuntoCodigos(_rango(0, 12));
  c[F::id_origen_recursos] = ConjuntoCodigos(_rango(1, 6, {99}));
  c[F::id_garantia] = ConjuntoCodigos({0, 1});
  c[F::id_sector_economico] = ConjuntoCodigos(_rango(1, 14));
  c[F::id_met_atencion] = ConjuntoCodigos({1, 2, 3});
  c[F::id_tipo_zona] = ConjuntoCodigos({1, 2});
  c[F::id_genero] = ConjuntoCodigos({0, 1, 2});
  c[F::id_estado_civil] = ConjuntoCodigos(_rango(0, 5));
  c[F::id_pais] = ConjuntoCodigos(_rango(1, 242));
  c[F::id_tipo_grupo] = ConjuntoCodigos({1, 2});
  c[F::id_tipo_persona_juridica] = ConjuntoCodigos({0, 1, 2});
  c[F::pep] = ConjuntoCodigos({0, 1});
  c[F::id_tipo_persona] = ConjuntoCodigos(_rango(1, 4));
  c[F::id_tipo_documento] = ConjuntoCodigos(_rango(1, 7, {9}));

  // This relies on NOMBRES_CAMPOS_CATALOGO following the order of CampoCatalogo, so index i
  // converts back to its field. A catalogue that is found replaces the whole built-in set; the two
  // are not merged.
  for (size_t i = 0; i < NUM_CAMPOS_CATALOGO; ++i) {
    const auto it = catalogos_locales.find(std::string(NOMBRES_CAMPOS_CATALOGO[i]));
    if (it == catalogos_locales.end()) continue;
    std::vector<int64_t> codigos;
    for (const std::string& identificador : it->second)
      if (const auto n = a_entero(identificador)) codigos.push_back(*n);
    c[static_cast<CampoCatalogo>(i)] = ConjuntoCodigos(std::move(codigos));
  }
  return c;
}

}  // namespace zema
