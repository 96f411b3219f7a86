#pragma once
// Comparisons of ICC_Credito with the previous period's ICC_Credito: the
// indexes of both periods, the rules that run inside the per-credit pass and
// the previous-period pass.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "intake/especificacion.h"
#include "intake/tabla.h"
#include "rules/paso.h"

namespace zema {

void declarar_reglas_periodo_anterior(ReglasDeclaradas& reglas);

// Indexes of both periods, built once per run. Empty when there is no previous table.
struct IndicePeriodoAnterior {
  std::optional<VistaCredito> anterior;  // the previous-period credit table, when loaded
  // Previous identifiers in order of first occurrence, each with the row of its last record.
  std::vector<std::pair<std::string_view, size_t>> creditos_anteriores;
  std::unordered_map<std::string_view, size_t> fila_anterior;  // identifier -> row of its last previous record
  std::unordered_map<std::string_view, size_t> creditos_actuales;  // identifier -> row of its last current record
  std::unordered_set<std::string_view> ids_cancelados_actuales;
  std::array<bool, NUM_COLUMNAS_CREDITO> campo_numerico{};  // layout type "int" or "numeric"
};

IndicePeriodoAnterior construir_indice_periodo_anterior(const VistaCredito& actual, const Tabla* anterior,
                                                        const EspecificacionesArchivo* especificacion_credito);

// A value compared between periods: an exact decimal (canonical text) or a text.
struct ValorComparable {
  bool numerico = false;
  std::string texto;
  bool operator==(const ValorComparable&) const = default;
};

// The value of a credit field as compared between periods: for a field the
// credit layout types "int" or "numeric", the exact decimal its text denotes
// (1.50 equals 1.5); otherwise, or when it is not a number, the cleaned text.
ValorComparable valor_comparable_periodo(const IndicePeriodoAnterior& indice, ColCredito campo,
                                         std::string_view valor);

// Canonical text of the exact decimal a text denotes (commas removed), or
// absent when it is not a finite number in plain notation.
std::optional<std::string> decimal_exacto(std::string_view texto);

// The label, ": ", then "{campo}={valor}" for each column joined with "; ";
// an empty value is written as two double quotes.
std::string describir_valores_contractuales(std::string_view etiqueta, const VistaCredito& vista, size_t fila,
                                            const std::vector<ColCredito>& columnas);

// The previous-period pass, after the per-credit pass; nothing without a previous table.
void pasada_periodo_anterior(const EntornoReglas& e, Hallazgos& h);

}  // namespace zema
