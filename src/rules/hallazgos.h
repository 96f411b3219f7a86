#pragma once
// The one sink of the record rules: three ordered finding lists (credit, person,
// cross) and the decision, taken before the passes, of which codes are disabled.
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "nucleo/inconsistencia.h"
#include "rules/regla.h"

namespace zema {

// Which rule codes the user disabled. Declared codes are decided once when the
// filter is built; any other code is looked up in the disabled set when it reports.
class FiltroReglas {
public:
  FiltroReglas() = default;
  FiltroReglas(std::set<std::string> excluidas, const ReglasDeclaradas& declaradas);

  // False when the code is disabled by name or by a pattern ending in '*'.
  bool activa(std::string_view codigo) const {
    if (excluidas_.empty()) return true;
    if (const auto it = decision_.find(codigo); it != decision_.end()) return it->second;
    return _activa_sin_declarar(codigo);
  }

private:
  bool _activa_sin_declarar(std::string_view codigo) const;

  std::set<std::string> excluidas_;
  std::unordered_map<std::string_view, bool> decision_;
};

// The finding lists the record rules append to.
enum class Lista : uint8_t { credito, persona, cruces };

class Hallazgos {
public:
  explicit Hallazgos(const FiltroReglas& filtro) : filtro_(&filtro) {}
  // The sink keeps a pointer to the filter: a temporary would dangle.
  explicit Hallazgos(const FiltroReglas&&) = delete;

  bool activa(const Regla& regla) const { return filtro_->activa(regla.codigo); }
  // An empty sink deciding by the same filter.
  Hallazgos vacia() const { return Hallazgos(*filtro_); }

  // Appends one finding unless the rule is disabled; empty texts take the rule's.
  void agregar(Lista lista, std::string_view archivo, std::string_view registro, const Regla& regla, Textos textos);

  // Moves the findings of `otros` to the end of these lists, keeping their order.
  void anexar(Hallazgos&& otros);

  ListaHallazgos credito;
  ListaHallazgos persona;
  ListaHallazgos cruces;

private:
  ListaHallazgos& _lista(Lista lista) {
    return lista == Lista::credito ? credito : lista == Lista::persona ? persona : cruces;
  }

  const FiltroReglas* filtro_;
};

// The sink bound to one credit record: credit findings carry "ICC_Credito" and
// the record's id_credito text.
class SalidaCredito {
public:
  SalidaCredito(Hallazgos& hallazgos, std::string_view cid) : h_(hallazgos), cid_(cid) {}

  bool activa(const Regla& regla) const { return h_.activa(regla); }
  // A credit finding of this record.
  void agregar(const Regla& regla, Textos textos = {}) {
    h_.agregar(Lista::credito, "ICC_Credito", cid_, regla, std::move(textos));
  }
  // A cross finding of this record under the file label `archivo`.
  void cruce(std::string_view archivo, const Regla& regla, Textos textos = {}) {
    h_.agregar(Lista::cruces, archivo, cid_, regla, std::move(textos));
  }
  std::string_view cid() const { return cid_; }

private:
  Hallazgos& h_;
  std::string_view cid_;
};

}  // namespace zema
