/*
 * Findings go to one of five lists chosen by Lista, but only when the filter leaves the rule's
 * code active. FiltroReglas decides every declared code when it is built and checks any other code
 * against the disabled set when it reports. agregar_oficial uses the catalogue wording when the
 * check gave no Detalle. vacia and anexar let a check fill a separate sink, which is later merged
 * back under the same filter and budget.
 */
#include "coverage/hallazgos.h"

#include "reference/configuracion.h"

namespace zema {

FiltroReglas::FiltroReglas(std::set<std::string> excluidas, const ReglasDeclaradas& declaradas)
    : excluidas_(std::move(excluidas)) {
  // With nothing excluded, decision_ stays empty and activa answers true before looking at it. Its
  // keys are views of the rules' codes, not copies, so those codes must outlive the filter.
  if (excluidas_.empty()) return;
  for (const Regla* regla : declaradas)
    decision_.emplace(regla->codigo, !validacion_esta_excluida(regla->codigo, excluidas_));
}

bool FiltroReglas::_activa_sin_declarar(std::string_view codigo) const {
  return !validacion_esta_excluida(codigo, excluidas_);
}

ListaHallazgos& Hallazgos::lista(Lista lista) {
  switch (lista) {
    case Lista::credito: return credito;
    case Lista::persona: return persona;
    case Lista::cruces: return cruces;
    case Lista::otras: return otras;
    case Lista::isc: return isc;
  }
  return otras;
}

Hallazgos Hallazgos::vacia() const {
  // The budget is read from credito alone; after cargar_a all five lists hold the same one.
  Hallazgos h(*filtro_, oficial_);
  h.cargar_a(credito.presupuesto());
  return h;
}

void Hallazgos::cargar_a(const std::shared_ptr<PresupuestoHallazgos>& presupuesto) {
  for (const Lista l : {Lista::credito, Lista::persona, Lista::cruces, Lista::otras, Lista::isc})
    lista(l).cargar_a(presupuesto);
}

void Hallazgos::agregar(Lista destino, std::string_view archivo, std::string_view registro, const Regla& regla,
                        Textos textos) {
  if (!filtro_->activa(regla.codigo)) return;
  agregar_hallazgo(lista(destino), archivo, registro, regla, textos);
}

void Hallazgos::agregar_oficial(Lista destino, std::string_view archivo, std::string_view registro,
                                const Regla& regla, Textos textos) {
  if (!filtro_->activa(regla.codigo)) return;
  // The catalogue wording is used only when the check left Detalle empty and a catalogue was
  // given; a code missing from it takes the plain path below.
  if (textos.detalle.empty() && oficial_)
    if (const auto it = oficial_->find(regla.codigo); it != oficial_->end()) {
      agregar_hallazgo(lista(destino), archivo, registro, regla, textos, it->second);
      return;
    }
  agregar_hallazgo(lista(destino), archivo, registro, regla, textos);
}

void Hallazgos::anexar(Hallazgos&& otros) {
  for (const Lista l : {Lista::credito, Lista::persona, Lista::cruces, Lista::otras, Lista::isc})
    lista(l).anexar(std::move(otros.lista(l)));
  // A code counted in both sinks keeps the count from `otros`.
  for (auto& [codigo, registros] : otros.registros_) registros_.insert_or_assign(codigo, registros);
}

}  // namespace zema
