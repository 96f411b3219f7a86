// Placements (ICC_Colocaciones, rules 01.008.xxx): loans granted, totalled per
// placement type, fund, form of delivery and place. Rows have no identifier:
// findings carry the row number, except those of the catalogue rules.
#include "additional/icc_reglas_adicionales.h"
#include "reference/codigos.h"

namespace zema {

namespace {

using namespace adicionales;

constexpr std::string_view ARCHIVO = "ICC_Colocaciones";

constexpr Regla CATALOGOS[] = {
    regla_catalogo("01.008.002", "id_tipo_colocacion", "id_tipo_colocacion"),
    regla_catalogo("01.008.007", "id_tipo_fondo", "id_tipo_fondo_colocacion"),
    regla_catalogo("01.008.009", "id_forma_entrega", "id_forma_pago"),
    regla_catalogo("01.008.010", "id_tipo_lugar", "id_tipo_lugar"),
};

constexpr Regla CANTIDAD_CREDITOS{"01.008.001", "cantidad_creditos", "> 0 cuando existe monto"};

// The four amounts, each strictly positive (zero and empty are reported, unlike recoveries).
constexpr Regla MONTOS[] = {
    {"01.008.003", "mto_prestamo_cor", "> 0"},
    {"01.008.004", "mto_prestamo_dol", "> 0"},
    {"01.008.005", "mto_desembolsado_cor", "> 0"},
    {"01.008.006", "mto_desembolsado_dol", "> 0"},
};

// A fund of "other sources" names it in otro_fondo. The manual publishes no code
// for that value, so the conventional 99 is checked and the rule stays partial.
constexpr Regla OTRO_FONDO{
    "01.008.008", "otro_fondo", "Descripción no vacía", {},
    {Requisito::nunca, true,
     "La regla menciona OTRAS FUENTES, pero el catálogo id_tipo_fondo_colocacion del Manual V1.9 no publica un "
     "código para ese valor; se comprueba el código convencional 99."}};

constexpr Regla COMBINACION{"01.008.011", "id_tipo_colocacion/id_tipo_fondo/id_forma_entrega/id_tipo_lugar",
                            "Combinación única"};
constexpr std::string_view COLUMNAS_COMBINACION[] = {"id_tipo_colocacion", "id_tipo_fondo", "id_forma_entrega",
                                                     "id_tipo_lugar"};

}  // namespace

void declarar_reglas_colocaciones(ReglasDeclaradas& reglas) {
  declarar(reglas, CATALOGOS);
  reglas.push_back(&CANTIDAD_CREDITOS);
  declarar(reglas, MONTOS);
  reglas.push_back(&OTRO_FONDO);
  reglas.push_back(&COMBINACION);
}

void validar_colocaciones(const Tabla& tabla, const CatalogosLocales& catalogos, Hallazgos& hallazgos) {
  SalidaAdicional s(hallazgos, ARCHIVO);
  const size_t n = tabla.num_filas();

  const Columna tipo_colocacion(tabla, "id_tipo_colocacion");
  for (const Regla& c : CATALOGOS) marcar_catalogo(tabla, c, tipo_colocacion, catalogos, s);

  const Columna cantidad(tabla, CANTIDAD_CREDITOS.campo), tipo_fondo(tabla, "id_tipo_fondo"),
      otro_fondo(tabla, OTRO_FONDO.campo);
  const std::vector<Columna> montos = columnas_de(tabla, MONTOS);
  for (size_t fila = 0; fila < n; ++fila) {
    const std::string registro = std::to_string(fila + 1);
    if (hay_monto_positivo(montos, fila) && decimal_celda(cantidad(fila)) <= 0)
      s.error(registro, CANTIDAD_CREDITOS, cantidad(fila));
    for (size_t i = 0; i < montos.size(); ++i)
      if (decimal_celda(montos[i](fila)) <= 0) s.error(registro, MONTOS[i], montos[i](fila));
    if (entero_celda(tipo_fondo(fila)) == tipo_fondo_colocacion::otras_fuentes && texto_celda(otro_fondo(fila)).empty())
      s.error(registro, OTRO_FONDO, otro_fondo(fila));
  }

  const std::vector<Columna> combinacion = columnas_de(tabla, COLUMNAS_COMBINACION);
  for (const size_t fila : filas_duplicadas(tabla, combinacion))
    s.error(std::to_string(fila + 1), COMBINACION, textos_unidos(combinacion, fila));
}

}  // namespace zema
