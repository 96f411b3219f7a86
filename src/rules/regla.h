#pragma once
// A record rule as declared beside its condition: its code and the finding
// texts that do not depend on the record. Each family lists its rules so the
// run marks coverage from the same declarations the checks report with.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "nucleo/error.h"

namespace zema {

// What a rule needs besides its own file before the run may mark it evaluated.
enum class Requisito : uint8_t {
  ninguno,
  credito,          // ICC_Credito was loaded
  persona,          // ICC_Persona was loaded
  credito_persona,  // ICC_Credito_Persona was loaded
  linea_credito,    // ICC_Linea_Credito was loaded
  analista,         // ICC_Analista was loaded
  tipo_cambio,      // the official exchange rate at the cut-off date was given
  no_evaluable,     // never evaluated: the manual does not define it
};

// Code and fixed texts of a finding. Empty texts are given by the check itself.
struct Regla {
  std::string_view codigo;
  std::string_view campo = {};
  std::string_view esperado = {};
  std::string_view detalle = {};
  Requisito requisito = Requisito::ninguno;
};

// Texts of one finding that the record decides. An empty `campo`, `esperado` or
// `detalle` takes the rule's fixed text; `valor` is always the record's.
struct Textos {
  std::string campo = {};
  std::string valor = {};
  std::string esperado = {};
  std::string detalle = {};
};

// Rules declared by the record-rule families, in declaration order.
using ReglasDeclaradas = std::vector<const Regla*>;

// Stops the run (ErrorZema) when a declared official code (01.*) is missing from
// the official catalogue, before any work is done.
template <typename Catalogo>
void verificar_reglas_declaradas(const ReglasDeclaradas& reglas, const Catalogo& catalogo) {
  for (const Regla* regla : reglas)
    if (regla->codigo.starts_with("01.") && !catalogo.contiene(regla->codigo))
      throw ErrorZema(fmt::format("La regla {} no existe en el Manual ICC V1.9.", regla->codigo));
}

}  // namespace zema
