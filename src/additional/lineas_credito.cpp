// Credit lines (ICC_Linea_Credito, rules 01.002.xxx).
#include <fmt/format.h>

#include <cmath>

#include "accounting/catalogo_cuentas.h"
#include "additional/icc_reglas_adicionales.h"
#include "nucleo/conversiones.h"
#include "nucleo/texto.h"
#include "reference/codigos.h"

namespace zema {

namespace {

using namespace adicionales;

constexpr std::string_view ARCHIVO = "ICC_Linea_Credito";

// Catalogue rules checked over the whole table by marcar_catalogo before any row loop; each pairs
// a rule code, the file's column and the catalogue it is looked up in.
constexpr Regla CATALOGOS[] = {
    regla_catalogo("01.002.001", "id_moneda", "id_moneda"),
    regla_catalogo("01.002.002", "id_estado_linea", "id_estado_linea"),
    regla_catalogo("01.002.003", "id_tipo_documento", "id_tipo_documento"),
    regla_catalogo("01.002.004", "id_tipo_linea", "id_tipo_linea"),
};

constexpr Regla CUENTA{"01.002.005", "cta_contable", "Cuenta de último nivel existente en el MUC"};
constexpr Regla CAMBIO_DOLARES{"01.002.006", "tipo_cambio_oficial", "> 0"};
// Shares code 01.002.001 with the first catalogue rule but reads id_moneda_linea and differs only
// in its expected text; it is checked row by row below, not by marcar_catalogo.
constexpr Regla MONEDA_LINEA = [] {
  // Looks the currency up in the same catalogue as 01.002.001's catalogue rule.
  Regla r = regla_catalogo("01.002.001", "id_moneda_linea", "id_moneda");
  r.esperado = "Valor existente en id_moneda";
  return r;
}();
constexpr Regla RUC{"01.002.007", "id_persona", "RUC válido de 14 caracteres"};
constexpr Regla CEDULA{"01.002.008", "id_persona", "Cédula nicaragüense válida"};
constexpr Regla MONTO{"01.002.011", "mto_linea", ">= 0"};
constexpr Regla RESIDENCIA{"01.002.012", "id_persona", "Longitud entre 9 y 11"};
constexpr Regla MONTOS{"01.002.013", "mto_linea/saldo_disponible_linea", "Ambos valores >= 0"};
constexpr Regla DISPONIBLE{"01.002.015", "saldo_disponible_linea"};  // "<= {monto}"
constexpr Regla LINEA_UNICA{"01.002.009", "id_linea", "Identificador único"};
// Declared with the persona requirement so the run can mark coverage from it; the check itself
// runs only when ids_persona is set.
constexpr Regla PERSONA{"01.002.010", "id_persona", "Persona existente en ICC_Persona", {}, {Requisito::persona}};
constexpr Regla CAMBIO_CORTE{"01.002.014", "tipo_cambio_oficial", {}, {}, {Requisito::tipo_cambio}};  // the official rate, four decimals


}  // namespace

// Declaration order: the four catalogue rules, then the others in the listed order; the list
// stores pointers to these file-scope constants.
void declarar_reglas_lineas_credito(ReglasDeclaradas& reglas) {
  declarar(reglas, CATALOGOS);
  for (const Regla* r : {&CUENTA, &CAMBIO_DOLARES, &MONEDA_LINEA, &RUC, &CEDULA, &MONTO, &RESIDENCIA, &MONTOS,
                         &DISPONIBLE, &LINEA_UNICA, &PERSONA, &CAMBIO_CORTE})
    reglas.push_back(r);
}

void validar_lineas_credito(const Tabla& tabla, ConsultaTextos ids_persona, const CatalogosLocales& catalogos,
                            Hallazgos& hallazgos, std::optional<double> tipo_cambio_corte) {
  SalidaAdicional s(hallazgos, ARCHIVO);
  const size_t n = tabla.num_filas();
  const Columna id_linea(tabla, "id_linea");

  for (const Regla& c : CATALOGOS) marcar_catalogo(tabla, c, id_linea, catalogos, s);

  const Columna cta_contable(tabla, "cta_contable"), id_moneda(tabla, "id_moneda"),
      id_moneda_linea(tabla, "id_moneda_linea"), id_tipo_documento(tabla, "id_tipo_documento"),
      id_persona(tabla, "id_persona"), tipo_cambio_oficial(tabla, "tipo_cambio_oficial"),
      mto_linea(tabla, "mto_linea"), saldo_disponible_linea(tabla, "saldo_disponible_linea");
  // Null or empty when the run has no id_moneda catalogue; then the id_moneda_linea check is
  // skipped for every row.
  const std::set<std::string>* monedas = codigos_catalogo(catalogos, "id_moneda");

  for (size_t fila = 0; fila < n; ++fila) {
    const auto moneda = entero_celda(id_moneda(fila));
    const auto documento = entero_celda(id_tipo_documento(fila));
    const std::string_view persona = texto_celda(id_persona(fila));
    const double cambio = decimal_celda(tipo_cambio_oficial(fila));
    const double monto = decimal_celda(mto_linea(fila));
    const double disponible = decimal_celda(saldo_disponible_linea(fila));
    // A lambda, so the row's record text is produced only when a finding is reported.
    const auto registro = [&] { return registro_fila(id_linea, fila); };

    if (!cuenta_existe_muc(texto_celda(cta_contable(fila)))) s.error(registro(), CUENTA, cta_contable(fila));
    // Only dollar rows need a positive rate here; rows in other currencies are not checked by this
    // rule.
    if (moneda == moneda::dolar && cambio <= 0) s.error(registro(), CAMBIO_DOLARES, tipo_cambio_oficial(fila));
    if (monedas && !monedas->empty()) {
      const auto moneda_linea = entero_celda(id_moneda_linea(fila));
      // A blank or non-integer cell is looked up as an empty code rather than being skipped.
      if (!monedas->count(moneda_linea ? std::to_string(*moneda_linea) : std::string()))
        s.error(registro(), MONEDA_LINEA, id_moneda_linea(fila));
    }
    // RUC of a company, identity card of a person.
    if (documento == tipo_documento::ruc && !identificacion_valida(persona, documento))
      s.error(registro(), RUC, persona);
    if (documento == tipo_documento::cedula_identidad && !identificacion_valida(persona, documento))
      s.error(registro(), CEDULA, persona);
    // A negative amount is reported twice: here under 01.002.011 and again below under 01.002.013.
    if (monto < 0) s.error(registro(), MONTO, texto_numero(monto));
    if (documento == tipo_documento::cedula_residencia) {
      const size_t largo = contar_caracteres(persona);
      // Example: a value of 8 or 12 characters is reported; 9, 10 or 11 pass.
      if (largo < 9 || largo > 11) s.error(registro(), RESIDENCIA, persona);
    }
    if (monto < 0 || disponible < 0)
      s.error(registro(), MONTOS, formato_monto(monto) + "/" + formato_monto(disponible));
    // Example: mto_linea 1000 with saldo_disponible_linea 1200 is reported, with "<= " and the
    // formatted 1000 as expected; equal values pass.
    if (disponible > monto) s.error(registro(), DISPONIBLE, texto_numero(disponible), "<= " + formato_monto(monto));
  }

  // Identifiers used by more than one line, only when the file has the column.
  if (id_linea.existe())
    for (const size_t fila : filas_duplicadas(tabla, {id_linea}))
      s.error(registro_fila(id_linea, fila), LINEA_UNICA, id_linea(fila));

  // Runs only when ids_persona tests true; it is empty when ICC_Persona was not loaded, and then
  // 01.002.010 is not checked at all.
  if (ids_persona) {
    for (size_t fila = 0; fila < n; ++fila) {
      const std::string_view persona = texto_celda(id_persona(fila));
      if (!ids_persona->contains(persona)) s.error(registro_fila(id_linea, fila), PERSONA, persona);
    }
  }

  // Every line carries the official rate of the cut-off date, whatever its currency.
  if (tipo_cambio_corte) {
    // The expected text shows the run's rate with four decimals, while the comparison below uses
    // the full value.
    const std::string esperado = fmt::format("{:.4f}", *tipo_cambio_corte);
    for (size_t fila = 0; fila < n; ++fila) {
      const double cambio = decimal_celda(tipo_cambio_oficial(fila));
      // Example: with a run rate of 36.6243, a cell of 36.62 differs by 0.0043, above the 0.0001
      // margin, and is reported; 36.62431 passes.
      if (std::abs(cambio - *tipo_cambio_corte) > 0.0001)
        s.error(registro_fila(id_linea, fila), CAMBIO_CORTE, texto_numero(cambio), esperado);
    }
  }
}

}  // namespace zema
