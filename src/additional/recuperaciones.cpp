// Recoveries (ICC_Recuperaciones, rules 01.007.xxx): payments received, totalled
// per portfolio type, place and form of payment. Rows have no identifier: findings
// carry the row number, except those of the catalogue rules.
#include "additional/icc_reglas_adicionales.h"

namespace zema {

namespace {

using namespace adicionales;

constexpr std::string_view ARCHIVO = "ICC_Recuperaciones";

// Checked over the whole table before the row loop; id_lugar_pago is looked up in the
// id_tipo_lugar catalogue.
constexpr Regla CATALOGOS[] = {
    regla_catalogo("01.007.006", "id_forma_pago", "id_forma_pago"),
    regla_catalogo("01.007.007", "id_lugar_pago", "id_tipo_lugar"),
    regla_catalogo("01.007.008", "id_tipo_cartera", "id_tipo_cartera"),
};

constexpr Regla CANTIDAD_PAGOS{"01.007.001", "cantidad_pagos", "> 0 cuando existe monto"};

// The four amounts, none negative (zero is accepted).
constexpr Regla MONTOS[] = {
    {"01.007.002", "mto_principal_cor", ">= 0"},
    {"01.007.003", "mto_interes_cor", ">= 0"},
    {"01.007.004", "mto_principal_dol", ">= 0"},
    {"01.007.005", "mto_interes_dol", ">= 0"},
};

constexpr Regla COMBINACION{"01.007.009", "id_tipo_cartera/id_lugar_pago/id_forma_pago", "Combinación única"};
constexpr std::string_view COLUMNAS_COMBINACION[] = {"id_tipo_cartera", "id_lugar_pago", "id_forma_pago"};

}  // namespace

// Declaration order: catalogue rules, cantidad_pagos, the four amounts, then the combination rule.
void declarar_reglas_recuperaciones(ReglasDeclaradas& reglas) {
  declarar(reglas, CATALOGOS);
  reglas.push_back(&CANTIDAD_PAGOS);
  declarar(reglas, MONTOS);
  reglas.push_back(&COMBINACION);
}

void validar_recuperaciones(const Tabla& tabla, const CatalogosLocales& catalogos, Hallazgos& hallazgos) {
  SalidaAdicional s(hallazgos, ARCHIVO);
  const size_t n = tabla.num_filas();

  const Columna tipo_cartera(tabla, "id_tipo_cartera");
  // Catalogue findings are keyed by the id_tipo_cartera column, the only findings here not keyed
  // by row number.
  for (const Regla& c : CATALOGOS) marcar_catalogo(tabla, c, tipo_cartera, catalogos, s);

  const Columna cantidad(tabla, CANTIDAD_PAGOS.campo);
  const std::vector<Columna> montos = columnas_de(tabla, MONTOS);
  for (size_t fila = 0; fila < n; ++fila) {
    // Row numbers start at 1: the first data row is reported as "1".
    const std::string registro = std::to_string(fila + 1);
    // A cantidad_pagos of 0 or less is reported only on rows where hay_monto_positivo finds an
    // amount; otherwise the count is not checked.
    if (hay_monto_positivo(montos, fila) && decimal_celda(cantidad(fila)) <= 0)
      s.error(registro, CANTIDAD_PAGOS, cantidad(fila));
    // montos[i] is judged with rule MONTOS[i]; zero passes and only negatives are reported.
    for (size_t i = 0; i < montos.size(); ++i)
      if (decimal_celda(montos[i](fila)) < 0) s.error(registro, MONTOS[i], montos[i](fila));
  }

  const std::vector<Columna> combinacion = columnas_de(tabla, COLUMNAS_COMBINACION);
  // Rows sharing portfolio type, place and form of payment are reported with the three values
  // joined as the value.
  for (const size_t fila : filas_duplicadas(tabla, combinacion))
    s.error(std::to_string(fila + 1), COMBINACION, textos_unidos(combinacion, fila));
}

}  // namespace zema
