// Assets received in payment of loans (ICC_Adjudicaciones, rules 01.009.xxx).
#include <algorithm>

#include "additional/icc_reglas_adicionales.h"
#include "nucleo/texto.h"
#include "reference/codigos.h"

namespace zema {

namespace {

using namespace adicionales;

// File label under which SalidaAdicional files every finding of this validator.
constexpr std::string_view ARCHIVO = "ICC_Adjudicaciones";

// Run by marcar_catalogo, each rule reports a cell whose text is not a code of the named
// catalogue.
constexpr Regla CATALOGOS[] = {
    regla_catalogo("01.009.002", "id_tipo_bien", "id_tipo_bien"),
    regla_catalogo("01.009.009", "id_moneda", "id_moneda"),
    regla_catalogo("01.009.015", "id_estado_bien", "id_estado_bien"),
};

// Texts every asset must carry.
constexpr Regla REQUERIDOS[] = {
    {"01.009.001", "id_bien", "Valor no vacío"},
    {"01.009.003", "descripcion", "Valor no vacío"},
    {"01.009.004", "id_creditos", "Valor no vacío"},
    {"01.009.011", "propietario_anterior", "Valor no vacío"},
    {"01.009.012", "nro_doc_propietario_anterior", "Valor no vacío"},
    {"01.009.013", "direccion", "Valor no vacío"},
};

// An own code, not an official rule: it fires when id_creditos holds a semicolon, and its Valor is
// the trimmed cell as written.
constexpr Regla FORMATO_CREDITOS = propia({"FORMATO_CREDITOS_ADJUDICACION", "id_creditos", "Identificadores separados por comas",
                                 "Los créditos asociados a una adjudicación deben separarse únicamente por comas."}, "ICC_Adjudicaciones",
    "Los créditos asociados a una adjudicación se separan por comas.",
    "Los identificadores de créditos asociados a un bien adjudicado se separan por comas");
// Checked only when the credit identifiers are known; Valor lists the unknown credits rather than
// the whole cell.
constexpr Regla CREDITOS{"01.009.005", "id_creditos", "Créditos existentes en ICC_Credito", {}, {Requisito::credito}};
constexpr Regla FECHA{"01.009.006", "fecha_adjudicacion", "Fecha yyyymmdd válida"};
// This rule has no expected text of its own; each finding gets "<= " followed by the cut-off in
// yyyymmdd form.
constexpr Regla FECHA_POSTERIOR{"01.009.007", "fecha_adjudicacion"};  // "<= {fecha_corte}"
constexpr Regla MONTO{"01.009.008", "mto_adjudicacion", "> 0"};
constexpr Regla PROVISION{"01.009.010", "provision", ">= 0"};
constexpr Regla DEPARTAMENTO{"01.009.014", "id_departamento", "Departamento existente en catálogo", {},
                             {Requisito::departamentos}};
constexpr Regla VENDIDO{"01.009.016", "mto_vendido", "> 0"};
constexpr Regla COMPRADOR{"01.009.017", "comprador", "Valor no vacío"};
constexpr Regla DOC_COMPRADOR{"01.009.018", "nro_doc_comprador", "Valor no vacío"};
constexpr Regla COMBINACION{"01.009.019", "id_tipo_bien/id_bien", "Combinación única"};
constexpr std::string_view COLUMNAS_COMBINACION[] = {"id_tipo_bien", "id_bien"};

// Department cells are padded to this many characters before they are looked up in departamentos.
constexpr size_t ANCHO_DEPARTAMENTO = 8;


// The settled loans of `id_creditos` (split at commas and semicolons) missing from
// `ids_credito`, without repetitions, ascending, joined with ", ".
std::string _creditos_desconocidos(std::string_view id_creditos, const ConsultaTextos& ids_credito) {
  // The pieces are views into id_creditos; only the joined result is a copy.
  std::vector<std::string_view> faltantes;
  size_t inicio = 0;
  // Testing inicio <= size reads the piece after the last separator, and empty pieces are skipped.
  // Example: "C2; C1,C2,X" with only C1 known gives "C2, X".
  while (inicio <= id_creditos.size()) {
    size_t fin = id_creditos.find_first_of(",;", inicio);
    if (fin == std::string_view::npos) fin = id_creditos.size();
    const std::string_view pieza = recortar(id_creditos.substr(inicio, fin - inicio));
    if (!pieza.empty() && !ids_credito.contains(pieza)) faltantes.push_back(pieza);
    inicio = fin + 1;
  }
  // Sorting first lets unique remove repeats that are not adjacent in the cell.
  std::sort(faltantes.begin(), faltantes.end());
  faltantes.erase(std::unique(faltantes.begin(), faltantes.end()), faltantes.end());
  std::string r;
  for (const std::string_view c : faltantes) {
    if (!r.empty()) r += ", ";
    r += c;
  }
  return r;
}

// The code left-padded with zeros to eight characters.
std::string _departamento(std::string_view codigo) {
  // Codes of eight characters or more are returned unchanged; "501" becomes "00000501".
  const size_t largo = contar_caracteres(codigo);
  std::string r(largo < ANCHO_DEPARTAMENTO ? ANCHO_DEPARTAMENTO - largo : 0, '0');
  r += codigo;
  return r;
}

}  // namespace

void declarar_reglas_adjudicaciones(ReglasDeclaradas& reglas) {
  declarar(reglas, CATALOGOS);
  declarar(reglas, REQUERIDOS);
  for (const Regla* r : {&FORMATO_CREDITOS, &CREDITOS, &FECHA, &FECHA_POSTERIOR, &MONTO, &PROVISION, &DEPARTAMENTO,
                         &VENDIDO, &COMPRADOR, &DOC_COMPRADOR, &COMBINACION})
    reglas.push_back(r);
}

void validar_adjudicaciones(const Tabla& tabla, ConsultaTextos ids_credito, const CatalogosLocales& catalogos,
                            const std::set<std::string>& departamentos, Fecha fecha_corte, Hallazgos& hallazgos) {
  SalidaAdicional s(hallazgos, ARCHIVO);
  const size_t n = tabla.num_filas();
  const Columna id_bien(tabla, "id_bien");
  // A finding's Registro is the asset's id_bien, or the row number when that cell is empty.
  const auto registro = [&](size_t fila) { return registro_fila(id_bien, fila); };

  for (const Regla& c : CATALOGOS) marcar_catalogo(tabla, c, id_bien, catalogos, s);

  // requeridos[i] is the column of REQUERIDOS[i], so the shared index pairs each empty cell with
  // its rule.
  const std::vector<Columna> requeridos = columnas_de(tabla, REQUERIDOS);
  const Columna id_creditos(tabla, "id_creditos"), fecha(tabla, "fecha_adjudicacion"),
      monto(tabla, "mto_adjudicacion"), provision(tabla, "provision"), departamento(tabla, "id_departamento"),
      estado(tabla, "id_estado_bien"), vendido(tabla, "mto_vendido"), comprador(tabla, "comprador"),
      doc_comprador(tabla, "nro_doc_comprador");
  // Built once, outside the row loop, as the expected text of FECHA_POSTERIOR.
  const std::string no_posterior = "<= " + texto_yyyymmdd(fecha_corte);

  for (size_t fila = 0; fila < n; ++fila) {
    for (size_t i = 0; i < requeridos.size(); ++i)
      if (texto_celda(requeridos[i](fila)).empty()) s.error(registro(fila), REQUERIDOS[i], requeridos[i](fila));

    const std::string_view creditos = texto_celda(id_creditos(fila));
    // A semicolon is reported as a format fault, yet the existence check below still splits at
    // semicolons, so those credits are looked up too.
    if (creditos.find(';') != std::string_view::npos)
      s.error_personalizado(registro(fila), FORMATO_CREDITOS, std::string(recortar(id_creditos(fila))));
    // An empty ConsultaTextos means the credit identifiers are not known, and the existence rule
    // is not run.
    if (ids_credito)
      if (std::string desconocidos = _creditos_desconocidos(creditos, ids_credito); !desconocidos.empty())
        s.error(registro(fila), CREDITOS, desconocidos);

    // An unreadable date raises only FECHA; the cut-off comparison runs only on a real date.
    const auto f = fecha_celda(fecha(fila));
    if (!f) s.error(registro(fila), FECHA, fecha(fila));
    else if (*f > fecha_corte) s.error(registro(fila), FECHA_POSTERIOR, fecha(fila), no_posterior);

    // Empty or unreadable amounts read as 0 and are reported, while an empty provision reads as 0
    // and passes.
    if (decimal_celda(monto(fila)) <= 0) s.error(registro(fila), MONTO, monto(fila));
    if (decimal_celda(provision(fila)) < 0) s.error(registro(fila), PROVISION, provision(fila));
    // An empty department becomes eight zeros, which no catalogue holds.
    if (!departamentos.empty() && !departamentos.count(_departamento(texto_celda(departamento(fila)))))
      s.error(registro(fila), DEPARTAMENTO, departamento(fila));

    // An unreadable state gives nothing, which never equals vendido, so the sale checks are
    // skipped.
    if (entero_celda(estado(fila)) == estado_bien::vendido) {
      if (decimal_celda(vendido(fila)) <= 0) s.error(registro(fila), VENDIDO, vendido(fila));
      if (texto_celda(comprador(fila)).empty()) s.error(registro(fila), COMPRADOR, comprador(fila));
      if (texto_celda(doc_comprador(fila)).empty()) s.error(registro(fila), DOC_COMPRADOR, doc_comprador(fila));
    }
  }

  // Every row of a repeated id_tipo_bien/id_bien pair is reported, not only the later ones.
  const std::vector<Columna> combinacion = columnas_de(tabla, COLUMNAS_COMBINACION);
  for (const size_t fila : filas_duplicadas(tabla, combinacion))
    s.error(registro(fila), COMBINACION, textos_unidos(combinacion, fila));
}

}  // namespace zema
