/*
 * FiltroReglas decides, by rule code, whether a rule is excluded. Hallazgos appends one row per
 * finding of an active rule, filling each blank text from the rule's defaults.
 */
#include "rules/hallazgos.h"


#include "reference/configuracion.h"

namespace zema {

FiltroReglas::FiltroReglas(std::set<std::string> excluidas, const ReglasDeclaradas& declaradas)
    : excluidas_(std::move(excluidas)) {
  // With no exclusions, no decisions are stored. Otherwise each declared code is decided once, up
  // front.
  if (excluidas_.empty()) return;
  for (const Regla* regla : declaradas)
    decision_.emplace(regla->codigo, !validacion_esta_excluida(regla->codigo, excluidas_));
}

bool FiltroReglas::_activa_sin_declarar(std::string_view codigo) const {
  return !validacion_esta_excluida(codigo, excluidas_);
}

void Hallazgos::agregar(Lista lista, std::string_view archivo, std::string_view registro, const Regla& regla,
                        Textos textos) {
  // A finding of an excluded rule is dropped without trace.
  if (!filtro_->activa(regla.codigo)) return;
  _lista(lista).push_back(FilaInconsistencia{
      std::string(archivo), std::string(registro), std::string(regla.codigo),
      textos.campo.empty() ? std::string(regla.campo) : std::move(textos.campo), std::move(textos.valor),
      textos.esperado.empty() ? std::string(regla.esperado) : std::move(textos.esperado),
      textos.detalle.empty() ? std::string(regla.detalle) : std::move(textos.detalle)});
}

// Each list of the other results is appended after this one's existing rows.
void Hallazgos::anexar(Hallazgos&& otros) {
  credito.anexar(std::move(otros.credito));
  persona.anexar(std::move(otros.persona));
  cruces.anexar(std::move(otros.cruces));
}

}  // namespace zema
