// The month's movements on the funding obligations (ICC_Trx_Obligaciones, rules 01.010.xxx).
#include <fmt/format.h>

#include "additional/icc_reglas_adicionales.h"
#include "nucleo/texto.h"

namespace zema {

namespace {

using namespace adicionales;

// Label given to SalidaAdicional together with the finding list, so every finding this file raises
// is filed under it.
constexpr std::string_view ARCHIVO = "ICC_Trx_Obligaciones";

// Both declarar_reglas_transacciones_obligaciones and validar_transacciones_obligaciones walk this
// same array, so an entry added here is declared and checked by marcar_catalogo without further
// changes.
constexpr Regla CATALOGOS[] = {
    regla_catalogo("01.010.003", "id_moneda", "id_moneda"),
    regla_catalogo("01.010.006", "id_tipo_movimiento", "id_tipo_trx_obligacion"),
};

// Checked only when validar_transacciones_obligaciones receives a non-null ids_obligacion; with
// null the existence check is skipped for every row.
constexpr Regla OBLIGACION{"01.010.001", "id_obligacion", "Obligación existente en ICC_Obligacion", {},
                           {Requisito::obligacion}};
// Strictly positive: a value that decimal_celda reads as 0 is reported just like a negative one.
constexpr Regla MONTO{"01.010.002", "mto_mto_principal", "> 0"};
constexpr Regla FECHA{"01.010.004", "fecha", "Fecha yyyymmdd válida"};
// Its expected text depends on the cut-off date, so validar_transacciones_obligaciones builds it
// at run time as no_posterior.
constexpr Regla FECHA_POSTERIOR{"01.010.005", "fecha"};  // "<= {fecha_corte}"
// Its expected text is built at run time as en_periodo: a four-digit year, then the month padded
// to two digits, so month 3 gives "...03".
constexpr Regla FUERA_PERIODO = propia({"TRX_FUERA_PERIODO", "fecha", {},
                              "La transacción debe pertenecer al mes de la fecha de corte."}, "ICC_Trx_Obligaciones",
    "Las transacciones deben pertenecer al mes de la fecha de corte.",
    "Las transacciones de obligaciones deben pertenecer al mes de la fecha de corte");  // "Fecha dentro de {yyyymm}"
// Checked against the id_tipo_fondo catalogue only; when that catalogue is missing or empty, no
// row gets this finding.
constexpr Regla ORIGEN_FONDO = propia({"TRX_ORIGEN_FONDO", "id_origen_recursos", "Valor existente en id_tipo_fondo",
                             "El origen de recursos debe existir en el catálogo de tipos de fondo."}, "ICC_Trx_Obligaciones",
    "El origen de fondos debe ser coherente con la transacción.");
// Raised only when both the row's currency and the obligation's registered currency are known and
// they differ.
constexpr Regla MONEDA_OBLIGACION = propia({"TRX_MONEDA_OBLIGACION", "id_moneda", {},
                                  "La moneda de la transacción debe coincidir con la obligación."}, "ICC_Trx_Obligaciones",
    "La moneda de la transacción debe coincidir con la obligación.");
constexpr Regla COMBINACION{"01.010.007", "fecha/id_obligacion/id_tipo_movimiento/id_moneda/id_origen_recursos",
                            "Combinación única"};

constexpr std::string_view CATALOGO_ORIGEN = "id_tipo_fondo";

// Columns whose texts together must not repeat (01.010.007), in the order of its Campo.
constexpr std::string_view COLUMNAS_COMBINACION[] = {"fecha", "id_obligacion", "id_tipo_movimiento", "id_moneda",
                                                     "id_origen_recursos"};

}  // namespace

// The catalogue rules go first, then the others in this order; a rule checked in
// validar_transacciones_obligaciones must also be listed here to be declared.
void declarar_reglas_transacciones_obligaciones(ReglasDeclaradas& reglas) {
  declarar(reglas, CATALOGOS);
  for (const Regla* r : {&OBLIGACION, &MONTO, &FECHA, &FECHA_POSTERIOR, &FUERA_PERIODO, &ORIGEN_FONDO,
                         &MONEDA_OBLIGACION, &COMBINACION})
    reglas.push_back(r);
}

// Checks run in three stages: catalogue columns, then per-row checks in row order, then duplicate
// combinations over the whole table, so findings come out grouped in that order.
void validar_transacciones_obligaciones(const Tabla& tabla, const ConjuntoTextos* ids_obligacion,
                                        const CatalogosLocales& catalogos, Fecha fecha_corte, Hallazgos& hallazgos,
                                        const MonedasObligacion& monedas_obligacion) {
  SalidaAdicional s(hallazgos, ARCHIVO);
  const size_t n = tabla.num_filas();
  const Columna id_obligacion(tabla, "id_obligacion");
  // Every finding identifies its row through the row's id_obligacion cell.
  const auto registro = [&](size_t fila) { return registro_fila(id_obligacion, fila); };

  for (const Regla& c : CATALOGOS) marcar_catalogo(tabla, c, id_obligacion, catalogos, s);

  const Columna mto(tabla, "mto_mto_principal"), fecha(tabla, "fecha"), origen(tabla, "id_origen_recursos"),
      id_moneda(tabla, "id_moneda");
  // May be null when the catalogue is not loaded; hay_origenes guards each dereference in the
  // loop.
  const std::set<std::string>* origenes = codigos_catalogo(catalogos, CATALOGO_ORIGEN);
  const bool hay_origenes = origenes && !origenes->empty();
  // Built once before the loop because they depend only on the cut-off date.
  const std::string no_posterior = "<= " + texto_yyyymmdd(fecha_corte);
  const std::string en_periodo = fmt::format("Fecha dentro de {:04}{:02}", static_cast<int>(fecha_corte.year()),
                                             static_cast<unsigned>(fecha_corte.month()));

  for (size_t fila = 0; fila < n; ++fila) {
    const std::string_view obligacion = texto_celda(id_obligacion(fila));
    if (ids_obligacion && !ids_obligacion->contains(obligacion)) s.error(registro(fila), OBLIGACION, obligacion);
    if (decimal_celda(mto(fila)) <= 0) s.error(registro(fila), MONTO, mto(fila));

    // The three date findings exclude one another.
    const auto f = fecha_celda(fecha(fila));
    // The else-if chain makes the date findings exclusive: an unreadable date gets only FECHA, a
    // date after the cut-off only FECHA_POSTERIOR, and an earlier date outside the cut-off month
    // only FUERA_PERIODO.
    if (!f) s.error(registro(fila), FECHA, fecha(fila));
    else if (*f > fecha_corte) s.error(registro(fila), FECHA_POSTERIOR, fecha(fila), no_posterior);
    else if (f->year() != fecha_corte.year() || f->month() != fecha_corte.month())
      s.error_personalizado(registro(fila), FUERA_PERIODO, std::string(fecha(fila)), en_periodo);

    // The trimmed text is what the finding reports, while the lookup uses texto_celda of it as a
    // std::string key.
    const std::string_view origen_recursos = recortar(origen(fila));
    if (hay_origenes && !origenes->count(std::string(texto_celda(origen_recursos))))
      s.error_personalizado(registro(fila), ORIGEN_FONDO, std::string(origen_recursos));

    // Skipped when the cell does not read as an integer, when the obligation is not in
    // monedas_obligacion, or when its mapped currency is empty; the finding shows the obligation's
    // currency as the expected value.
    const auto moneda = entero_celda(id_moneda(fila));
    if (moneda)
      if (const auto it = monedas_obligacion.find(obligacion); it != monedas_obligacion.end() && it->second &&
                                                                *it->second != *moneda)
        s.error_personalizado(registro(fila), MONEDA_OBLIGACION, std::string(id_moneda(fila)),
                              std::to_string(*it->second));
  }

  // Columns are built in COLUMNAS_COMBINACION order, so the joined text of each duplicate follows
  // the order of COMBINACION's field list.
  std::vector<Columna> combinacion;
  for (const std::string_view c : COLUMNAS_COMBINACION) combinacion.emplace_back(tabla, c);
  for (const size_t fila : filas_duplicadas(tabla, combinacion))
    s.error(registro(fila), COMBINACION, textos_unidos(combinacion, fila));
}

}  // namespace zema
