#pragma once
// The one sink every family of checks reports to: the run's ordered finding
// lists, the decision (taken before the checks run) of which codes are
// disabled, and the number of records a rule was evaluated over when it is not
// its whole file.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "nucleo/inconsistencia.h"
#include "nucleo/regla.h"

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

// The finding lists of a run, each a sheet of the workbook.
enum class Lista : uint8_t { credito, persona, cruces, otras, isc };

// The wording of the official rules in their catalogues, for the families whose
// findings carry it as their Detalle: code -> wording.
using RedaccionOficial = std::map<std::string, std::string, std::less<>>;

class Hallazgos {
public:
  explicit Hallazgos(const FiltroReglas& filtro, const RedaccionOficial* oficial = nullptr)
      : filtro_(&filtro), oficial_(oficial) {}
  // The sink keeps a pointer to the filter: a temporary would dangle.
  explicit Hallazgos(const FiltroReglas&&, const RedaccionOficial* = nullptr) = delete;

  bool activa(const Regla& regla) const { return filtro_->activa(regla.codigo); }
  // An empty sink deciding by the same filter and wording, charging the same budget.
  Hallazgos vacia() const;

  // Every list charges its growth from now on to `presupuesto` (ListaHallazgos::cargar_a).
  void cargar_a(const std::shared_ptr<PresupuestoHallazgos>& presupuesto);

  // Appends one finding unless the rule is disabled; empty texts take the rule's.
  void agregar(Lista lista, std::string_view archivo, std::string_view registro, const Regla& regla, Textos textos);
  // The same, with the Detalle of an official rule taken from its catalogue's wording
  // (the rule's own `detalle` when the code is not an official one).
  void agregar_oficial(Lista lista, std::string_view archivo, std::string_view registro, const Regla& regla,
                       Textos textos);

  // The rule was evaluated over `registros` records rather than its whole file.
  void evaluada_sobre(const Regla& regla, int64_t registros) { registros_.insert_or_assign(std::string(regla.codigo), registros); }
  const std::map<std::string, int64_t, std::less<>>& registros_evaluados() const { return registros_; }

  // Moves the findings of `otros` to the end of these lists, keeping their order.
  void anexar(Hallazgos&& otros);

  ListaHallazgos& lista(Lista lista);
  const ListaHallazgos& lista(Lista lista) const { return const_cast<Hallazgos*>(this)->lista(lista); }

  ListaHallazgos credito;
  ListaHallazgos persona;
  ListaHallazgos cruces;
  ListaHallazgos otras;
  ListaHallazgos isc;

private:
  const FiltroReglas* filtro_;
  const RedaccionOficial* oficial_;
  std::map<std::string, int64_t, std::less<>> registros_;
};

// The sink bound to one file: its findings go to one list under its label.
class SalidaArchivo {
public:
  SalidaArchivo(Hallazgos& hallazgos, Lista lista, std::string_view archivo)
      : h_(hallazgos), lista_(lista), archivo_(archivo) {}

  bool activa(const Regla& regla) const { return h_.activa(regla); }
  // A finding with the rule's fixed texts where the check gives none.
  void agregar(std::string_view registro, const Regla& regla, Textos textos = {}) {
    h_.agregar(lista_, archivo_, registro, regla, std::move(textos));
  }
  // A finding whose Detalle is the official wording of its rule.
  void agregar_oficial(std::string_view registro, const Regla& regla, Textos textos = {}) {
    h_.agregar_oficial(lista_, archivo_, registro, regla, std::move(textos));
  }
  void evaluada_sobre(const Regla& regla, int64_t registros) { h_.evaluada_sobre(regla, registros); }
  Hallazgos& hallazgos() { return h_; }

private:
  Hallazgos& h_;
  Lista lista_;
  std::string_view archivo_;
};

}  // namespace zema
