#pragma once
// A rule as declared beside its condition: its code, the finding texts that do
// not depend on the record, what it needs to be evaluated and, for the system's
// own codes, how the catalogue of validations and the coverage sheet describe
// it. Every family of checks (structure, record rules, additional files,
// ledger) declares its rules this way; the run marks coverage, filters disabled
// codes and writes the documentation from the same declarations.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/inconsistencia.h"

namespace zema {

// What a rule needs besides its own file before the run may mark it evaluated.
enum class Requisito : uint8_t {
  ninguno,
  credito,              // ICC_Credito was loaded
  persona,              // ICC_Persona was loaded
  credito_persona,      // ICC_Credito_Persona was loaded
  linea_credito,        // ICC_Linea_Credito was loaded
  analista,             // ICC_Analista was loaded
  obligacion,           // the current ICC_Obligacion was loaded
  transacciones,        // ICC_Trx_Obligaciones was loaded
  obligacion_anterior,  // the previous period's ICC_Obligacion was loaded
  isc_anterior,         // the previous month's ISC_Saldos was loaded
  tipo_cambio,          // the official exchange rate at the cut-off date was given
  catalogo,             // the code catalogue the rule names (Regla::catalogo) has codes
  departamentos,        // the catalogue of departments has codes
  nunca,                // never evaluated; the reason is the rule's `motivo`
};

// One need of a rule and what its coverage says when it is not met.
struct Necesidad {
  Requisito requisito = Requisito::ninguno;
  bool parcial = false;        // unmet: "Parcial" over the rows, instead of "No evaluada"
  std::string_view motivo = {};  // unmet: the reason (empty: the requirement's usual one)
};

// Code and fixed texts of a finding. Empty texts are given by the check itself.
struct Regla {
  std::string_view codigo;
  std::string_view campo = {};
  std::string_view esperado = {};
  std::string_view detalle = {};
  // What the rule needs; the second need is looked at only when the first is met.
  Necesidad necesita = {};
  Necesidad tambien = {};
  std::string_view catalogo = {};          // with Requisito::catalogo: the catalogue it looks up
  std::string_view motivo_evaluada = {};   // the coverage reason once evaluated (empty: none)

  // Documentation, on one declaration of each code that has it. A code of the
  // system's own gives its file label and description (the catalogue of
  // validations); any code may give the criterion the coverage sheet shows.
  std::string_view archivo_catalogo = {};
  std::string_view descripcion = {};
  std::string_view criterio = {};

  bool documentada() const { return !descripcion.empty() || !criterio.empty(); }
};

// `regla` documented as a code of the system's own: the file label and
// description the catalogue of validations shows and, when given, the criterion
// of the coverage sheet. One declaration of each own code carries them.
constexpr Regla propia(Regla regla, std::string_view archivo, std::string_view descripcion,
                       std::string_view criterio = {}) {
  regla.archivo_catalogo = archivo;
  regla.descripcion = descripcion;
  regla.criterio = criterio;
  return regla;
}

// `regla` with the criterion the coverage sheet documents for its code.
constexpr Regla con_criterio(Regla regla, std::string_view criterio) {
  regla.criterio = criterio;
  return regla;
}

// Texts of one finding that the record decides. An empty `campo`, `esperado` or
// `detalle` takes the rule's fixed text; `valor` is always the record's.
struct Textos {
  std::string campo = {};
  std::string valor = {};
  std::string esperado = {};
  std::string detalle = {};
};

// The finding of `regla` on record `registro` of the file labelled `archivo`.
FilaInconsistencia hallazgo(std::string_view archivo, std::string_view registro, const Regla& regla,
                            Textos textos = {});

// Appends that finding to `lista` without making the plain value: the rule's
// fixed texts and the texts a list sees again are shared, not copied. A
// non-empty `detalle` stands in for the rule's own Detalle (the check's still
// comes first).
void agregar_hallazgo(ListaHallazgos& lista, std::string_view archivo, std::string_view registro, const Regla& regla,
                      const Textos& textos = {}, std::string_view detalle = {});

// The rules of one or more families, in declaration order.
using ReglasDeclaradas = std::vector<const Regla*>;

// Every rule the system declares: those of the ICC files (structure and field
// checks, record rules, additional files) and those of the ledger.
struct ReglasSistema {
  ReglasDeclaradas icc;
  ReglasDeclaradas isc;
  ReglasDeclaradas todas;  // those of `icc`, then those of `isc`
};

// Adds every rule of an array of declarations.
template <size_t N>
void declarar(ReglasDeclaradas& reglas, const Regla (&declaradas)[N]) {
  for (const Regla& r : declaradas) reglas.push_back(&r);
}
template <size_t N>
void declarar(ReglasDeclaradas& reglas, const std::array<Regla, N>& declaradas) {
  for (const Regla& r : declaradas) reglas.push_back(&r);
}

}  // namespace zema
