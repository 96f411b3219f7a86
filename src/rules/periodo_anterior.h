#pragma once
// Comparisons of ICC_Credito with the previous period's ICC_Credito: the
// indexes of both periods, the rules that run inside the per-credit pass and
// the previous-period pass.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "intake/especificacion.h"
#include "nucleo/tabla.h"
#include "rules/paso.h"
#include "rules/tabla_hash.h"

namespace zema {

void declarar_reglas_periodo_anterior(ReglasDeclaradas& reglas);

struct OrigenCredito;

// Indexes of both periods, built once per run. Empty when there is no previous
// table; an empty previous table gives an index whose every current credit is new.
struct IndicePeriodoAnterior {
  std::optional<VistaCredito> anterior;  // the previous-period credit table, when loaded
  // Previous non-empty identifiers in order of first occurrence, each with the row of its last record.
  std::vector<std::pair<std::string_view, size_t>> creditos_anteriores;
  TablaHash<std::string_view, size_t> fila_anterior;  // identifier -> row of its last previous record
  TablaHash<std::string_view, size_t> creditos_actuales;  // identifier -> row of its last current record
  std::unordered_set<std::string_view> ids_cancelados_actuales;  // current identifiers with a record in state 7
  std::array<bool, NUM_COLUMNAS_CREDITO> campo_numerico{};  // layout type "int" or "numeric"

  // Row of the last previous record of `id`; absent when the previous period lacks it.
  std::optional<size_t> fila_en_anterior(std::string_view id) const;
  // Row of the last current record of `id`; absent when the current period lacks it.
  std::optional<size_t> fila_en_actual(std::string_view id) const;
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

// Rules that run inside the per-credit pass; none reports without a previous table.
// CREDITO_ANTERIOR_NO_CANCELADO (step 11): a credit new in this period whose origin
// credits are not reported cancelled in this period.
void regla_credito_anterior_no_cancelado(const EntornoReglas& e, const FilaCredito& f, const OrigenCredito& origen,
                                         SalidaCredito& s);
// RENEGOCIADO_ID_REUTILIZADO (step 11): a restructuring, novation or refinancing
// reported under an identifier the previous period already had.
void regla_renegociado_id_reutilizado(const EntornoReglas& e, const FilaCredito& f, const OrigenCredito& origen,
                                      SalidaCredito& s);
// CANCELADO_DATOS_CONTRACTUALES (step 36, last): a cancelled credit whose contractual
// fields changed since the previous period.
void regla_cancelado_datos_contractuales(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s);

// The previous-period pass, after the per-credit pass; nothing without a previous table.
void pasada_periodo_anterior(const EntornoReglas& e, Hallazgos& h);

}  // namespace zema
