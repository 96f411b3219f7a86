/*
 * Builds the rule environment once per run. Each absent table is replaced by one shared empty
 * table, so every table reference the rules take is valid. The credit columns are then resolved,
 * and the previous-period and cross-file indexes are built while the classification base is
 * computed on a second thread. It also formats catalogue codes with their labels for the texts of
 * findings.
 */
#include "rules/entorno.h"

#include "nucleo/conversiones.h"
#include "nucleo/hilos.h"

namespace zema {

namespace {
// Function-local static: one empty table lives for the whole program and is shared by every
// environment.
const Tabla* _o_vacia(const Tabla* t) {
  static const Tabla vacia;
  return t ? t : &vacia;
}
}  // namespace

// credito is initialised through _o_vacia itself, because member initialisers run before the body
// replaces null tables.
EntornoReglas::EntornoReglas(const EntradasReglas& e)
    : entradas(e),
      credito(*_o_vacia(e.credito)),
      corte(texto_yyyymmdd(e.fecha_corte)),
      catalogos(construir_catalogos(e.catalogos_locales ? *e.catalogos_locales : CatalogosLocales{})) {
  entradas.credito = _o_vacia(entradas.credito);
  entradas.persona = _o_vacia(entradas.persona);
  entradas.credito_persona = _o_vacia(entradas.credito_persona);
  entradas.analista = _o_vacia(entradas.analista);
  campos = construir_indice_campos_credito(*entradas.credito);
  static const PorcentajesProvision sin_porcentajes;
  const PorcentajesProvision& porcentajes = entradas.porcentajes ? *entradas.porcentajes : sin_porcentajes;
  // The classification base (with contagion) needs nothing the other indexes build:
  // it is computed on a second thread meanwhile.
  auto base = en_segundo_plano([&] { return calcular_base_clasificacion(credito, credito_persona(), porcentajes); });
  periodo = construir_indice_periodo_anterior(credito, entradas.credito_anterior, entradas.especificacion_credito);
  // construir_indices_cruce reads *this, so it must follow the table substitutions; clasificacion
  // is not yet set at this point.
  cruces = construir_indices_cruce(*this);
  clasificacion = base.obtener();
}

// For example, code " 2 " with label "L" in the catalogue gives "2 (L)". A missing catalogue, code
// or label gives the bare cleaned code.
std::string EntornoReglas::descrito(std::string_view catalogo, std::string_view valor) const {
  std::string codigo(limpiar_texto(valor));
  if (!entradas.etiquetas) return codigo;
  if (const auto cat = entradas.etiquetas->find(std::string(catalogo)); cat != entradas.etiquetas->end()) {
    if (const auto et = cat->second.find(codigo); et != cat->second.end() && !et->second.empty())
      return codigo + " (" + et->second + ")";
  }
  return codigo;
}

std::string EntornoReglas::descrito(std::string_view catalogo, Codigo valor) const {
  return descrito(catalogo, std::string_view(limpiar_texto(valor)));
}

// An empty list yields an empty string.
std::string EntornoReglas::lista_descrita(std::string_view catalogo, std::span<const int64_t> codigos) const {
  std::string r;
  for (size_t i = 0; i < codigos.size(); ++i) {
    if (i) r += ", ";
    r += descrito(catalogo, Codigo(codigos[i]));
  }
  return r;
}

}  // namespace zema
