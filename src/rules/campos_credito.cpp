/*
 * Runs the field-by-field checks on each record of the credit table and a whole-table check for
 * repeated credit identifiers. Each rule is a constant `Regla` grouped under the numbered step
 * that reports it, and `declarar_reglas_campos_credito` lists them all in step order. Each
 * `paso_*` function reads one `FilaCredito`, with its already parsed dates, codes and amounts. It
 * appends zero or more findings to the `SalidaCredito`, independently of the other steps. The
 * `EntornoReglas` supplies the shared inputs: code sets per coded field, the column positions
 * built by `construir_indice_campos_credito`, the cut-off date and the optional official exchange
 * rate.
 */
#include "rules/campos_credito.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "nucleo/control.h"
#include "nucleo/conversiones.h"
#include "intake/identidad.h"
#include "intake/validacion_campos.h"
#include "rules/entorno.h"
#include "rules/tabla_hash.h"

namespace zema {

namespace {

using C = ColCredito;
using F = CampoCatalogo;

// Checked across the whole table by `duplicados_credito`, not by any per-record step.
constexpr Regla CREDITO_DUPLICADO{"01.001.032", "id_credito", "Único",
                                  "El crédito se encuentra duplicado en la tabla de créditos."};

// Step 1.
constexpr Regla IDENTIFICADOR_VACIO{"01.001.030", "id_credito", "No vacío",
                                    "El número del crédito siempre debe ser registrado"};

// Step 2: every coded field of `catalogos`, in the order of the check. The expected
// text lists the run's code set; fields without an official rule report under "CATALOGO_" + field.
struct CampoCatalogado {
  // Indexes both the column positions in `e.campos` and the code sets in `e.catalogos`, so its
  // numeric value must equal the row's position in the table below.
  CampoCatalogo campo;
  // Carries the field name that `_catalogo_en_orden` compares with `NOMBRES_CAMPOS_CATALOGO`, and
  // the code reported when the cell is not in its set.
  Regla regla;
};

// Row i must describe `CampoCatalogo` value i; both asserts below enforce this at compile time.
// The row order is also the order in which one record's catalogue findings are appended and the
// rules declared.
constexpr CampoCatalogado CATALOGOS_CREDITO[] = {
    {F::id_estado_credito, {"01.001.003", "id_estado_credito", {}, "Valor fuera de catálogo para id_estado_credito"}},
    {F::id_situacion_credito,
     {"01.001.009", "id_situacion_credito", {}, "Valor fuera de catálogo para id_situacion_credito"}},
    {F::id_clasificacion_credito,
     {"01.001.011", "id_clasificacion_credito", {}, "Valor fuera de catálogo para id_clasificacion_credito"}},
    {F::id_tipo_credito, {"01.001.006", "id_tipo_credito", {}, "Valor fuera de catálogo para id_tipo_credito"}},
    {F::id_tipo_agrupacion_credito,
     {"01.001.017", "id_tipo_agrupacion_credito", {}, "Valor fuera de catálogo para id_tipo_agrupacion_credito"}},
    {F::id_modalidad_credito,
     {"01.001.010", "id_modalidad_credito", {}, "Valor fuera de catálogo para id_modalidad_credito"}},
    {F::id_moneda, {"01.001.005", "id_moneda", {}, "Valor fuera de catálogo para id_moneda"}},
    {F::id_periodo_cobro_principal,
     {"01.001.007", "id_periodo_cobro_principal", {}, "Valor fuera de catálogo para id_periodo_cobro_principal"}},
    {F::id_periodo_cobro_interes,
     {"01.001.008", "id_periodo_cobro_interes", {}, "Valor fuera de catálogo para id_periodo_cobro_interes"}},
    {F::id_origen_recursos,
     {"01.001.001", "id_origen_recursos", {}, "Valor fuera de catálogo para id_origen_recursos"}},
    {F::id_garantia, {"01.001.031", "id_garantia", {}, "Valor fuera de catálogo para id_garantia"}},
    {F::id_sector_economico,
     {"01.001.012", "id_sector_economico", {}, "Valor fuera de catálogo para id_sector_economico"}},
    {F::id_met_atencion, {"01.001.013", "id_met_atencion", {}, "Valor fuera de catálogo para id_met_atencion"}},
    {F::id_tipo_zona, {"01.001.014", "id_tipo_zona", {}, "Valor fuera de catálogo para id_tipo_zona"}},
    {F::id_genero, {"CATALOGO_id_genero", "id_genero", {}, "Valor fuera de catálogo para id_genero"}},
    {F::id_estado_civil,
     {"CATALOGO_id_estado_civil", "id_estado_civil", {}, "Valor fuera de catálogo para id_estado_civil"}},
    {F::id_pais, {"CATALOGO_id_pais", "id_pais", {}, "Valor fuera de catálogo para id_pais"}},
    {F::id_tipo_grupo, {"CATALOGO_id_tipo_grupo", "id_tipo_grupo", {}, "Valor fuera de catálogo para id_tipo_grupo"}},
    {F::id_tipo_persona_juridica,
     {"CATALOGO_id_tipo_persona_juridica", "id_tipo_persona_juridica", {},
      "Valor fuera de catálogo para id_tipo_persona_juridica"}},
    {F::pep, {"CATALOGO_pep", "pep", {}, "Valor fuera de catálogo para pep"}},
    {F::id_tipo_persona,
     {"CATALOGO_id_tipo_persona", "id_tipo_persona", {}, "Valor fuera de catálogo para id_tipo_persona"}},
    {F::id_tipo_documento,
     {"CATALOGO_id_tipo_documento", "id_tipo_documento", {}, "Valor fuera de catálogo para id_tipo_documento"}},
};
// Adding a value to `CampoCatalogo` without a row here stops the build.
static_assert(std::size(CATALOGOS_CREDITO) == NUM_CAMPOS_CATALOGO);

// The documentation of the "CATALOGO_" codes of the fields above, as one pattern.
constexpr Regla CATALOGO_GENERICO = propia({"CATALOGO_*"}, "Estructura",
                                           "Los controles genéricos de catálogo deben encontrar códigos válidos.");

// Evaluated at compile time: each row's enum value must equal its index, and its rule's field name
// must equal the column name that `construir_indice_campos_credito` looks up for that index.
constexpr bool _catalogo_en_orden() {
  for (size_t i = 0; i < NUM_CAMPOS_CATALOGO; ++i)
    if (static_cast<size_t>(CATALOGOS_CREDITO[i].campo) != i ||
        CATALOGOS_CREDITO[i].regla.campo != NOMBRES_CAMPOS_CATALOGO[i])
      return false;
  return true;
}
// Without this, a reordered row would report a finding under the wrong field's rule.
static_assert(_catalogo_en_orden(), "CATALOGOS_CREDITO follows CampoCatalogo");

// Step 3.
constexpr Regla MUNICIPIO_FORMATO = con_criterio({"01.001.004", "id_municipio", "8 dígitos",
                                  "Código de municipio con formato inválido"},
    "El código de Municipio del crédito debe existir como nivel Municipio en el Catálogo de "
    "Municipios");
// Shares its code with the format rule but is reached only when the format passes, so one record
// gets at most one of the two.
constexpr Regla MUNICIPIO_NO_EXISTE{"01.001.004", "id_municipio", "Código del catálogo",
                                    "Municipio no existe en catálogo"};

// Step 4.
constexpr Regla DESTINO_VACIO{"01.001.002", "id_destino_credito", "Código de actividad válido",
                              "Destino de crédito vacío"};
// Seven or eight ASCII digits; "1234567" passes and "12-34567" or a nine-digit code fails here.
constexpr Regla DESTINO_FORMATO{"01.001.002", "id_destino_credito", "7 u 8 dígitos",
                                "Destino de crédito con formato inválido"};
// Checked against the padded eight-digit form, so a seven-digit report is found if its padded form
// is in the catalogue.
constexpr Regla DESTINO_NO_EXISTE{"01.001.002", "id_destino_credito", "Código del catálogo",
                                  "Destino de crédito no existe en catálogo"};
// Reported when the padded code ends in "00", and only after the code is found (or the catalogue
// is absent or empty).
constexpr Regla DESTINO_ULTIMO_NIVEL{"01.001.146", "id_destino_credito", "Código de último nivel",
                                     "Destino de crédito no es de último nivel"};

// Step 5.
constexpr Regla OTORGAMIENTO_INVALIDA{"01.001.116", "fecha_otorgamiento", "Fecha yyyymmdd válida desde 19000101",
                                      "La fecha de otorgamiento no puede ser nula ni inválida."};
// Compared against `PRIMERO_1900`; 18991231 reads as a date but fails here, while 19000101 passes.
constexpr Regla OTORGAMIENTO_ANTES_1900{"01.001.116", "fecha_otorgamiento", ">= 19000101",
                                        "La fecha de otorgamiento no puede ser anterior a 1900."};
constexpr Regla VENCIMIENTO_INVALIDA{"01.001.040", "fecha_vencimiento_credito", "Fecha yyyymmdd válida",
                                     "La fecha de vencimiento no puede ser nula ni inválida."};
// The expected text is "<= " followed by the run's cut-off text.
constexpr Regla OTORGAMIENTO_POSTERIOR_CORTE{"01.001.020", "fecha_otorgamiento", {},
                                             "La fecha de otorgamiento debe ser menor o igual a la fecha de corte."};
constexpr Regla ESTADO_INVALIDA{"01.001.111", "fecha_estado", "Fecha yyyymmdd válida",
                                "La fecha de estado debe ser válida."};
// Needs both dates to read; the expected text is ">= " followed by the grant date as reported.
constexpr Regla ESTADO_ANTES_OTORGAMIENTO{"01.001.111", "fecha_estado", {},
                                          "La fecha de estado debe ser mayor o igual a la fecha de otorgamiento."};
// Has a code of its own, distinct from the other fecha_estado rules.
constexpr Regla ESTADO_POSTERIOR_CORTE{"01.001.112", "fecha_estado", {},
                                       "fecha_estado no debe ser posterior a la fecha de corte."};

// Step 6.
constexpr Regla MONTO_ORIGINAL{"01.001.033", "mto_original", "> 0", "Monto original debe ser mayor a cero"};

// A field that may not be negative, with its rule.
struct NoNegativo {
  // Read through `FilaCredito::decimal`, so the column must hold an amount.
  ColCredito campo;
  // Reported with the amount formatted by `formato_monto`.
  Regla regla;
};

// Step 7: balances and counts of the record.
constexpr NoNegativo NO_NEGATIVOS_PRIMERO[] = {
    {C::provision, {"01.001.037", "provision", ">= 0", "provision no puede ser negativo"}},
    {C::interes_corriente, {"01.001.038", "interes_corriente", ">= 0", "interes_corriente no puede ser negativo"}},
    {C::interes_vencidos, propia({"VALOR_NEGATIVO", "interes_vencidos", ">= 0", "interes_vencidos no puede ser negativo"}, "ICC_Credito",
        "Los montos que representan saldos no pueden ser negativos.")},
    {C::dias_mora_principal,
     {"01.001.063", "dias_mora_principal", ">= 0", "dias_mora_principal no puede ser negativo"}},
    {C::dias_mora_interes, {"01.001.063", "dias_mora_interes", ">= 0", "dias_mora_interes no puede ser negativo"}},
    {C::mto_en_mora, {"01.001.114", "mto_en_mora", ">= 0", "mto_en_mora no puede ser negativo"}},
    {C::saldo, {"01.001.104", "saldo", ">= 0", "saldo no puede ser negativo"}},
};

// Step 10.
constexpr NoNegativo NO_NEGATIVO_TASA_CONTRATO[] = {
    {C::tasa_contrato, {"01.001.021", "tasa_contrato", ">= 0", "La tasa contractual no puede ser negativa."}},
};

// Step 22.
constexpr NoNegativo NO_NEGATIVOS_CUOTAS_COMISION[] = {
    {C::cantidad_cuotas, {"01.001.079", "cantidad_cuotas", ">= 0", "La cantidad de cuotas no puede ser negativa."}},
    {C::comision_acumulada_por_cobrar,
     {"01.001.080", "comision_acumulada_por_cobrar", ">= 0", "La comisión acumulada no puede ser negativa."}},
};

// Step 24: interest buckets, principal buckets, then adjudicated and extended amounts.
constexpr NoNegativo NO_NEGATIVOS_SEGUNDO[] = {
    {C::mto_intereses_por_vencer_030,
     {"01.001.087", "mto_intereses_por_vencer_030", ">= 0", "mto_intereses_por_vencer_030 no puede ser negativo."}},
    {C::mto_intereses_por_vencer_060,
     {"01.001.088", "mto_intereses_por_vencer_060", ">= 0", "mto_intereses_por_vencer_060 no puede ser negativo."}},
    {C::mto_intereses_por_vencer_090,
     {"01.001.089", "mto_intereses_por_vencer_090", ">= 0", "mto_intereses_por_vencer_090 no puede ser negativo."}},
    {C::mto_intereses_por_vencer_120,
     {"01.001.090", "mto_intereses_por_vencer_120", ">= 0", "mto_intereses_por_vencer_120 no puede ser negativo."}},
    {C::mto_intereses_por_vencer_180,
     {"01.001.091", "mto_intereses_por_vencer_180", ">= 0", "mto_intereses_por_vencer_180 no puede ser negativo."}},
    {C::mto_intereses_por_vencer_360,
     {"01.001.092", "mto_intereses_por_vencer_360", ">= 0", "mto_intereses_por_vencer_360 no puede ser negativo."}},
    {C::mto_intereses_por_vencer_mas_360,
     {"01.001.093", "mto_intereses_por_vencer_mas_360", ">= 0",
      "mto_intereses_por_vencer_mas_360 no puede ser negativo."}},
    {C::mto_por_vencer_030, {"01.001.095", "mto_por_vencer_030", ">= 0", "mto_por_vencer_030 no puede ser negativo."}},
    {C::mto_por_vencer_060, {"01.001.096", "mto_por_vencer_060", ">= 0", "mto_por_vencer_060 no puede ser negativo."}},
    {C::mto_por_vencer_090, {"01.001.097", "mto_por_vencer_090", ">= 0", "mto_por_vencer_090 no puede ser negativo."}},
    {C::mto_por_vencer_120, {"01.001.098", "mto_por_vencer_120", ">= 0", "mto_por_vencer_120 no puede ser negativo."}},
    {C::mto_por_vencer_180, {"01.001.099", "mto_por_vencer_180", ">= 0", "mto_por_vencer_180 no puede ser negativo."}},
    {C::mto_por_vencer_360, {"01.001.100", "mto_por_vencer_360", ">= 0", "mto_por_vencer_360 no puede ser negativo."}},
    {C::mto_por_vencer_mas_360,
     {"01.001.101", "mto_por_vencer_mas_360", ">= 0", "mto_por_vencer_mas_360 no puede ser negativo."}},
    {C::mto_adjudicacion_credito,
     {"01.001.094", "mto_adjudicacion_credito", ">= 0", "mto_adjudicacion_credito no puede ser negativo."}},
    {C::mto_prorrogado, {"01.001.102", "mto_prorrogado", ">= 0", "mto_prorrogado no puede ser negativo."}},
};

// Step 8.
constexpr Regla TIPO_CAMBIO_REQUERIDO = con_criterio({"01.001.023", "tipo_cambio_oficial", "> 0",
                                      "Moneda con mantenimiento o extranjera debe tener tipo de cambio >0"},
    "Moneda extranjera o con MV debe tener tipo_cambio>0");
// A value within `TOLERANCIA_TASA` of zero counts as zero, so 0.00005 passes and 0.0002 fails.
constexpr Regla TIPO_CAMBIO_CERO = con_criterio({"01.001.018", "tipo_cambio_oficial", "0.0000",
                                 "El Tipo de Cambio Oficial debe ser cero si la moneda del crédito es nacional sin "
                                 "mantenimiento de valor."},
    "Moneda nacional sin mantenimiento de valor debe reportar tipo_cambio_oficial igual a 0");

// Step 12.
constexpr Regla PERIODOS_COBRO{"01.001.036", "id_periodo_cobro_principal/id_periodo_cobro_interes",
                               "Ambos períodos informados", "Los períodos de cobro no pueden estar vacíos."};

// Steps 18 and 33.
constexpr Regla MODALIDAD_EMPRESARIAL{"01.001.071", "id_modalidad_credito", {},
                                      "El crédito empresarial debe usar una modalidad empresarial."};
// Declared last, after the step 28 and 29 rules, because it belongs to step 33.
constexpr Regla MODALIDAD_CONSUMO = con_criterio({"01.001.070", "id_modalidad_credito", {},
                                  "El crédito de Consumo solo puede reflejar una modalidad de préstamo Personal."},
    "Crédito de Consumo solo puede reflejar modalidad de préstamo Personal");
// Codes compared with the record's parsed modality through `es_uno_de`; the expected text lists
// them with their catalogue descriptions.
constexpr std::array<int64_t, 11> MODALIDADES_EMPRESARIALES = {1, 2, 5, 6, 7, 9, 12, 13, 14, 15, 16};
// The set a consumer credit's modality must fall in; any other code, or an absent modality, is
// reported.
constexpr std::array<int64_t, 3> MODALIDADES_CONSUMO = {3, 4, 8};

// Step 19.
constexpr Regla GRUPAL_SIN_CREDITO_GRUPO{"01.001.072", "id_credito_grupo", "Identificador de crédito grupal",
                                         "La metodología grupal debe indicar el crédito de grupo."};
// Carries its own documentation text and criterion through `propia`, as no official code exists
// for it.
constexpr Regla CREDITO_GRUPAL_AGRUPACION = propia({
    "CREDITO_GRUPAL_AGRUPACION", "id_tipo_agrupacion_credito", {},
    "Las metodologías de grupo solidario y asociación comunal corresponden a microcréditos grupales."}, "ICC_Credito",
    "Los créditos grupales deben reportarse como microcréditos.",
    "Grupo solidario y asociación comunal deben reportarse como microcréditos");

// Step 21.
constexpr Regla ANALISTA_VACIO{"01.001.077", "id_analista", "Cédula válida o NA",
                               "El analista no puede estar vacío, N/A ni N/D."};
// Reached only when the analyst is not empty, "N/A", "N/D" or "NA" in any letter case.
constexpr Regla ANALISTA_INVALIDO{"01.001.077", "id_analista", "Cédula válida o NA",
                                  "El identificador del analista no es válido."};

// Step 23.
constexpr Regla TIPO_CAMBIO_NO_INFORMADO{"01.001.084", "tipo_cambio_oficial", "Valor informado, incluso 0.0000",
                                         "Debe reportarse el tipo de cambio para moneda nacional."};
// Compared as text, so "000" or " 0" does not trigger it.
constexpr Regla OFICINA_CERO{"01.001.085", "id_oficina", "Identificador diferente de 0 o 00",
                             "El identificador de oficina no puede ser cero."};
// Only the exact text "0" triggers it.
constexpr Regla SINDICADO_CERO{"01.001.086", "id_sindicado", "Valor diferente de 0",
                               "El indicador sindicado no puede ser cero."};

// Step 26.
constexpr Regla TASA_COSTO_EFECTIVA{"01.001.106", "tasa_costo_efectiva", "Diferente de 0",
                                    "La tasa de costo efectiva debe informarse cuando la tasa es positiva."};
// Reported when the credit's rate is within `TOLERANCIA_TASA` of zero but the contract rate is
// above zero.
constexpr Regla TASA_CONTRATO_CERO{"01.001.107", "tasa_contrato", "0.00",
                                   "La tasa contractual debe ser cero cuando la tasa del crédito es cero."};
// Checked only when the run supplies an official rate and the currency needs one.
constexpr Regla TIPO_CAMBIO_OFICIAL_CORTE{"01.001.108", "tipo_cambio_oficial", {},
                                          "El tipo de cambio debe coincidir con el oficial de corte.",
                                          Requisito::tipo_cambio};

// Step 27.
constexpr Regla MONEDA_LINEA{"01.001.113", "id_moneda_linea", {}, "La moneda de la línea no es válida."};

// Step 28.
constexpr Regla GRUPO_EN_INDIVIDUAL = con_criterio({"01.001.115", "id_credito_grupo", "Vacío \"\"",
                                    "La metodología individual no debe reportar id_credito_grupo."},
    "id_credito_grupo se deja vacío para metodología individual y debe contener un identificador "
    "válido para metodología grupal");
// Used for any credit not marked individual whose group text is "0", "N/A" or "N/D".
constexpr Regla GRUPO_INVALIDO{"01.001.115", "id_credito_grupo", "Identificador válido",
                               "El identificador del grupo de créditos no es válido."};

// Step 29.
constexpr Regla VENCIMIENTO_SITUACION_6{"01.001.117", "fecha_vencimiento_credito", {},
                                        "La fecha de vencimiento debe ser posterior a la de otorgamiento."};
// Step 29 picks this code for current credits and the one above for written-off credits.
constexpr Regla VENCIMIENTO_SITUACION_1{"01.001.118", "fecha_vencimiento_credito", {},
                                        "La fecha de vencimiento debe ser posterior a la de otorgamiento."};

// Rates and exchange rates are equal within this tolerance.
constexpr double TOLERANCIA_TASA = 0.0001;

// The earliest grant date accepted.
constexpr Fecha PRIMERO_1900{std::chrono::year{1900}, std::chrono::January, std::chrono::day{1}};

// Reports every field of `tabla` whose amount is below zero, in table order.
template <size_t N>
void _no_negativos(const NoNegativo (&tabla)[N], const FilaCredito& f, SalidaCredito& s) {
  // Rows are visited in table order, so one record's findings follow the table's field order.
  for (const NoNegativo& n : tabla) {
    const double valor = f.decimal(n.campo);
    // An empty cell reads as 0 (as step 6 relies on) and so passes; zero passes too.
    if (valor < 0) s.agregar(n.regla, {.valor = formato_monto(valor)});
  }
}

// Pushes the address of each row's rule; the tables are namespace-scope constants, so the pointers
// stay valid for the whole program.
template <size_t N>
void _declarar(const NoNegativo (&tabla)[N], ReglasDeclaradas& reglas) {
  for (const NoNegativo& n : tabla) reglas.push_back(&n.regla);
}

// Empty text yields true, so each caller checks the length first.
bool _solo_digitos(std::string_view t) {
  return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Equal ignoring the letter case of ASCII letters (the markers compared are ASCII).
bool _igual_sin_mayusculas(std::string_view a, std::string_view b) {
  // Different lengths can never match, which also keeps the index within both views below.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Only A to Z are lowered; other bytes, including UTF-8 sequences, must match exactly.
    const auto baja = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (baja(a[i]) != baja(b[i])) return false;
  }
  return true;
}

// An empty or missing code set switches the catalogue branch off.
bool _catalogo_carece(const std::set<std::string>* catalogo, std::string_view codigo) {
  // The finding fires only for a present, non-empty set without the code. For example, a null or
  // empty municipality set passes every eight-digit code.
  return catalogo && !catalogo->empty() && !catalogo->contains(std::string(codigo));
}

// Both group methodologies count; any other value, individual included, is not grupal.
bool _metodologia_grupal(const FilaCredito& f) {
  return es_uno_de(f.metodologia, {metodologia::grupo_solidario, metodologia::asociacion_comunal});
}

}  // namespace

// Looks up each coded field's column by name once, so step 2 does not search the header for every
// record.
IndiceCamposCredito construir_indice_campos_credito(const Tabla& credito) {
  IndiceCamposCredito indice;
  for (size_t i = 0; i < NUM_CAMPOS_CATALOGO; ++i)
    indice.columna_catalogo[i] = credito.indice_columna(NOMBRES_CAMPOS_CATALOGO[i]);
  return indice;
}

// The declared list follows step order and holds one pointer per rule, including each row of every
// table.
void declarar_reglas_campos_credito(ReglasDeclaradas& reglas) {
  reglas.push_back(&CREDITO_DUPLICADO);
  reglas.push_back(&IDENTIFICADOR_VACIO);
  for (const CampoCatalogado& c : CATALOGOS_CREDITO) reglas.push_back(&c.regla);
  reglas.push_back(&CATALOGO_GENERICO);
  for (const Regla* r : {&MUNICIPIO_FORMATO, &MUNICIPIO_NO_EXISTE, &DESTINO_VACIO, &DESTINO_FORMATO,
                         &DESTINO_NO_EXISTE, &DESTINO_ULTIMO_NIVEL, &OTORGAMIENTO_INVALIDA, &OTORGAMIENTO_ANTES_1900,
                         &VENCIMIENTO_INVALIDA, &OTORGAMIENTO_POSTERIOR_CORTE, &ESTADO_INVALIDA,
                         &ESTADO_ANTES_OTORGAMIENTO, &ESTADO_POSTERIOR_CORTE, &MONTO_ORIGINAL})
    reglas.push_back(r);
  // Step 7's table sits between step 6 and step 8, matching the step order.
  _declarar(NO_NEGATIVOS_PRIMERO, reglas);
  reglas.push_back(&TIPO_CAMBIO_REQUERIDO);
  reglas.push_back(&TIPO_CAMBIO_CERO);
  _declarar(NO_NEGATIVO_TASA_CONTRATO, reglas);
  for (const Regla* r : {&PERIODOS_COBRO, &MODALIDAD_EMPRESARIAL, &GRUPAL_SIN_CREDITO_GRUPO,
                         &CREDITO_GRUPAL_AGRUPACION, &ANALISTA_VACIO, &ANALISTA_INVALIDO})
    reglas.push_back(r);
  _declarar(NO_NEGATIVOS_CUOTAS_COMISION, reglas);
  for (const Regla* r : {&TIPO_CAMBIO_NO_INFORMADO, &OFICINA_CERO, &SINDICADO_CERO}) reglas.push_back(r);
  // Step 24's sixteen balances come after step 23's rules and before step 26's.
  _declarar(NO_NEGATIVOS_SEGUNDO, reglas);
  for (const Regla* r : {&TASA_COSTO_EFECTIVA, &TASA_CONTRATO_CERO, &TIPO_CAMBIO_OFICIAL_CORTE, &MONEDA_LINEA,
                         &GRUPO_EN_INDIVIDUAL, &GRUPO_INVALIDO, &VENCIMIENTO_SITUACION_6, &VENCIMIENTO_SITUACION_1,
                         &MODALIDAD_CONSUMO})
    reglas.push_back(r);
}

// Each repeated identifier gives one finding, not one per extra record. For example, ids A, B, A,
// A give `orden` [A, B], counts A=3 and B=1, and a single finding for A.
void duplicados_credito(const EntornoReglas& e, Hallazgos& h) {
  // Identifiers in order of first occurrence, with how many records carry each.
  TablaHash<std::string_view, size_t> veces;
  // Views into the table's cells, valid while `e.credito` lives, which covers this whole call.
  std::vector<std::string_view> orden;
  const size_t n = e.credito.num_filas();
  // Reserving for every row up front avoids rehashing when all identifiers differ.
  veces.reservar(n);
  for (size_t fila = 0; fila < n; ++fila) {
    comprobar_cada(fila);
    const std::string_view id = e.credito.texto(fila, C::id_credito);
    // The count before the increment is 0 only on an identifier's first appearance, so each
    // identifier enters `orden` once.
    if (veces.insertar(id).first++ == 0) orden.push_back(id);
  }
  // Walking `orden`, not the hash table, keeps the findings in first-occurrence order whatever the
  // hash layout.
  for (const std::string_view id : orden)
    if (*veces.buscar(id) > 1)
      h.agregar(Lista::credito, "ICC_Credito", id, CREDITO_DUPLICADO, {.valor = std::string(id)});
}

// Step 1.
void paso_identificador_vacio(const EntornoReglas&, const FilaCredito& f, SalidaCredito& s) {
  // Uses the record's parsed identifier, so it depends on how `FilaCredito` fills `cid`.
  if (f.cid.empty()) s.agregar(IDENTIFICADOR_VACIO);
}

// Step 2: a coded field that is a column of the table must read as a code of its set.
void paso_catalogos_credito(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s) {
  for (const CampoCatalogado& c : CATALOGOS_CREDITO) {
    // Position found by `construir_indice_campos_credito` for this field.
    const int columna = e.campos.columna_catalogo[static_cast<size_t>(c.campo)];
    // A coded field that is not a column of this table is not checked at all.
    if (columna < 0) continue;
    const std::string_view texto = e.credito.tabla().celda(f.fila, static_cast<size_t>(columna));
    const ConjuntoCodigos& conjunto = e.catalogos[c.campo];
    // The cell's text is turned into an integer with `a_entero` before the membership test, so the
    // check works on the number, not the exact characters.
    if (conjunto.contiene(a_entero(texto))) continue;
    // The expected text is "Uno de " followed by the set's codes as `texto_lista` renders them.
    s.agregar(c.regla, {.valor = std::string(texto), .esperado = "Uno de " + conjunto.texto_lista()});
  }
}

// Step 3: eight digits as reported (never padded), then the municipality catalogue.
void paso_municipio(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s) {
  // Raw text, never padded, so "1234567" fails the length check rather than being read as
  // "01234567".
  const std::string_view municipio = f.texto(C::id_municipio);
  // Format failure stops here, so a malformed code is never looked up in the catalogue.
  if (municipio.size() != 8 || !_solo_digitos(municipio))
    s.agregar(MUNICIPIO_FORMATO, {.valor = std::string(municipio)});
  else if (_catalogo_carece(e.entradas.municipios, municipio))
    s.agregar(MUNICIPIO_NO_EXISTE, {.valor = std::string(municipio)});
}

// Step 4: the first branch that applies gives the only finding; the catalogue
// form pads a seven-digit code to eight.
void paso_destino(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s) {
  const std::string_view destino = f.texto(C::id_destino_credito);
  // Each branch returns through this helper, so a record gets at most one destination finding.
  const auto reportar = [&](const Regla& regla) { s.agregar(regla, {.valor = std::string(destino)}); };
  // "N/D" counts as empty, not as a malformed code.
  if (destino.empty() || destino == "N/D") return reportar(DESTINO_VACIO);
  if ((destino.size() != 7 && destino.size() != 8) || !_solo_digitos(destino)) return reportar(DESTINO_FORMATO);
  // The padded form is used both for the catalogue lookup and for the last-level test.
  const std::string forma = normalizar_codigo_actividad(destino);
  if (_catalogo_carece(e.entradas.actividades, forma)) return reportar(DESTINO_NO_EXISTE);
  // For example, "12345600" ends in "00" and is reported as not last level, after being found in
  // the catalogue or with no catalogue.
  if (forma.ends_with("00")) reportar(DESTINO_ULTIMO_NIVEL);
}

// Step 5: a date that does not read gives its own finding and skips every comparison it is part of.
void paso_fechas(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s) {
  // `e.corte` holds the same cut-off as text for the expected values below.
  const Fecha corte = e.entradas.fecha_corte;
  const std::string_view fo = f.texto(C::fecha_otorgamiento);
  const std::string_view fe = f.texto(C::fecha_estado);
  const auto& otorgamiento = f.fecha_otorgamiento;
  const auto& estado = f.fecha_estado;
  // An unreadable grant date is reported once, and every test below that needs it is skipped.
  if (!otorgamiento) s.agregar(OTORGAMIENTO_INVALIDA, {.valor = std::string(fo)});
  if (!f.fecha_vencimiento)
    s.agregar(VENCIMIENTO_INVALIDA, {.valor = std::string(f.texto(C::fecha_vencimiento_credito))});
  // Only a grant date that reads reaches the 1900 and cut-off tests; a date before 1900 is also
  // before the cut-off, but only one finding comes from each test.
  if (otorgamiento && *otorgamiento < PRIMERO_1900) s.agregar(OTORGAMIENTO_ANTES_1900, {.valor = std::string(fo)});
  if (otorgamiento && *otorgamiento > corte)
    s.agregar(OTORGAMIENTO_POSTERIOR_CORTE, {.valor = std::string(fo), .esperado = "<= " + e.corte});
  if (!estado) s.agregar(ESTADO_INVALIDA, {.valor = std::string(fe)});
  // An unreadable status date gives only `ESTADO_INVALIDA`, not this or the next finding.
  if (estado && *estado > corte)
    s.agregar(ESTADO_POSTERIOR_CORTE, {.valor = std::string(fe), .esperado = "<= " + e.corte});
  // Needs both dates; a status date equal to the grant date passes.
  if (estado && otorgamiento && *estado < *otorgamiento)
    s.agregar(ESTADO_ANTES_OTORGAMIENTO, {.valor = std::string(fe), .esperado = ">= " + std::string(fo)});
}

// Step 6: an empty original amount reads as 0 and fails.
void paso_monto_original(const EntornoReglas&, const FilaCredito& f, SalidaCredito& s) {
  const double monto = f.decimal(C::mto_original);
  // Zero and negative amounts both fail, unlike the non-negative tables, which accept zero.
  if (monto <= 0) s.agregar(MONTO_ORIGINAL, {.valor = formato_monto(monto)});
}

// Step 7.
void paso_no_negativos_primero(const EntornoReglas&, const FilaCredito& f, SalidaCredito& s) {
  _no_negativos(NO_NEGATIVOS_PRIMERO, f, s);
}

// Step 8: córdobas with maintenance of value and dollars need a rate; plain córdobas must carry zero.
void paso_tipo_cambio(const EntornoReglas&, const FilaCredito& f, SalidaCredito& s) {
  const double tipo_cambio = f.decimal(C::tipo_cambio_oficial);
  // For a currency that needs a rate, zero, a negative rate or an empty cell all fail.
  if (es_moneda_con_tipo_cambio(f.moneda) && tipo_cambio <= 0)
    s.agregar(TIPO_CAMBIO_REQUERIDO, {.valor = formato_monto(tipo_cambio)});
  // Plain córdobas only: 0.0001 passes, while 36.6243 gives a finding.
  if (f.moneda == moneda::cordoba && std::fabs(tipo_cambio) > TOLERANCIA_TASA)
    s.agregar(TIPO_CAMBIO_CERO, {.valor = formato_monto(tipo_cambio)});
}

// Step 10.
void paso_tasa_contrato(const EntornoReglas&, const FilaCredito& f, SalidaCredito& s) {
  _no_negativos(NO_NEGATIVO_TASA_CONTRATO, f, s);
}

// Step 12: both payment periods must read as codes.
void paso_periodos_cobro(const EntornoReglas&, const FilaCredito& f, SalidaCredito& s) {
  // Each period must have parsed as a code; one missing period is enough for a single finding.
  if (f.periodo_principal && f.periodo_interes) return;
  // The value shows both reported texts as "principal/interés", even when only one is missing.
  s.agregar(PERIODOS_COBRO, {.valor = fmt::format("{}/{}", f.texto(C::id_periodo_cobro_principal),
                                                  f.texto(C::id_periodo_cobro_interes))});
}

namespace {
// A credit of type `tipo` whose modality is not one of `modalidades` (absent included).
void _modalidad_de_tipo(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s, int64_t tipo,
                        std::span<const int64_t> modalidades, const Regla& regla) {
  // Credits of other types return at once; an absent modality is not in the list and so is
  // reported.
  if (f.tipo_credito != tipo || es_uno_de(f.modalidad, modalidades)) return;
  // Both the reported value and the expected list carry the catalogue descriptions of the codes.
  s.agregar(regla, {.valor = e.descrito("id_modalidad_credito", f.texto(C::id_modalidad_credito)),
                    .esperado = e.lista_descrita("id_modalidad_credito", modalidades)});
}
}  // namespace

// Step 18: a business credit uses a business modality.
void paso_modalidad_empresarial(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s) {
  // The allowed business modality codes are listed in `MODALIDADES_EMPRESARIALES`.
  _modalidad_de_tipo(e, f, s, tipo_credito::empresarial, MODALIDADES_EMPRESARIALES, MODALIDAD_EMPRESARIAL);
}

// Step 19: solidarity groups and communal associations name their group credit and are microcredits.
void paso_credito_grupal(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s) {
  // Individual and any other methodology skip both checks of this step.
  if (!_metodologia_grupal(f)) return;
  const std::string_view grupo = f.texto(C::id_credito_grupo);
  // "0", "NA", "N/A" and "N/D" are exact, case-sensitive matches; any other text, "na" included,
  // counts as a group credit here.
  if (grupo.empty() || grupo == "0" || grupo == "NA" || grupo == "N/A" || grupo == "N/D")
    s.agregar(GRUPAL_SIN_CREDITO_GRUPO, {.valor = std::string(grupo)});
  // Independent of the group check above, so one record can get both findings.
  if (f.grupo != agrupacion::microcredito)
    s.agregar(CREDITO_GRUPAL_AGRUPACION,
              {.valor = e.descrito("id_tipo_agrupacion_credito", f.texto(C::id_tipo_agrupacion_credito)),
               .esperado = e.descrito("id_tipo_agrupacion_credito", Codigo(agrupacion::microcredito))});
}

// Step 21: the analyst is an identity card or "NA"; empty, N/A and N/D are refused first.
void paso_analista(const EntornoReglas&, const FilaCredito& f, SalidaCredito& s) {
  // Uses the raw cell text, so surrounding spaces make it neither empty nor a marker.
  const std::string_view analista = f.texto(C::id_analista);
  // Markers are compared without regard to letter case, so "n/a" and "N/d" count as empty.
  if (analista.empty() || _igual_sin_mayusculas(analista, "N/A") || _igual_sin_mayusculas(analista, "N/D"))
    s.agregar(ANALISTA_VACIO, {.valor = std::string(analista)});
  else if (!_igual_sin_mayusculas(analista, "NA") && !cedula_nicaraguense_valida(analista))
    s.agregar(ANALISTA_INVALIDO, {.valor = std::string(analista)});
}

// Step 22.
void paso_cuotas_comision(const EntornoReglas&, const FilaCredito& f, SalidaCredito& s) {
  _no_negativos(NO_NEGATIVOS_CUOTAS_COMISION, f, s);
}

// Step 23: the rate is reported for córdobas (with or without maintenance of value), even as zero; office and
// syndication are not zero.
void paso_tipo_cambio_oficina_sindicado(const EntornoReglas&, const FilaCredito& f, SalidaCredito& s) {
  // `moneda::CORDOBAS` covers both córdoba kinds; only an empty cell fails, so "0" or "0.0000"
  // passes.
  if (es_uno_de(f.moneda, moneda::CORDOBAS) && f.texto(C::tipo_cambio_oficial).empty())
    s.agregar(TIPO_CAMBIO_NO_INFORMADO);
  const std::string_view oficina = f.texto(C::id_oficina);
  // Exact texts only; "000" passes.
  if (oficina == "0" || oficina == "00") s.agregar(OFICINA_CERO, {.valor = std::string(oficina)});
  const std::string_view sindicado = f.texto(C::id_sindicado);
  // Exact text only; "00" passes.
  if (sindicado == "0") s.agregar(SINDICADO_CERO, {.valor = std::string(sindicado)});
}

// Step 24.
void paso_no_negativos_segundo(const EntornoReglas&, const FilaCredito& f, SalidaCredito& s) {
  _no_negativos(NO_NEGATIVOS_SEGUNDO, f, s);
}

// Step 26: rates against each other, then the exchange rate against the official one when the run has it.
void paso_tasas_tipo_cambio_oficial(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s) {
  // Read with `decimal`, so an empty cell counts as 0 in the tests below.
  const double tasa = f.decimal(C::tasa);
  const double tasa_costo_efectiva = f.decimal(C::tasa_costo_efectiva);
  const double tasa_contrato = f.decimal(C::tasa_contrato);
  // For example, a rate of 12.5 with an effective cost of 0.00005 is reported, since 0.00005 is
  // within the tolerance of zero.
  if (tasa > 0 && std::fabs(tasa_costo_efectiva) <= TOLERANCIA_TASA)
    s.agregar(TASA_COSTO_EFECTIVA, {.valor = formato_monto(tasa_costo_efectiva)});
  // A contract rate of 0 passes, and a negative one is left to step 10.
  if (std::fabs(tasa) <= TOLERANCIA_TASA && tasa_contrato > 0)
    s.agregar(TASA_CONTRATO_CERO, {.valor = formato_monto(tasa_contrato)});
  const std::optional<double> oficial = e.entradas.tipo_cambio_oficial_corte;
  // Without an official rate for the run, or for currencies that need none, the exchange-rate
  // comparison is skipped.
  if (!oficial || !es_moneda_con_tipo_cambio(f.moneda)) return;
  const double tipo_cambio = f.decimal(C::tipo_cambio_oficial);
  // For example, an official rate of 36.6243 against a reported 36.62 differs by 0.0043 and is
  // reported with the expected value "36.6243".
  if (std::fabs(tipo_cambio - *oficial) > TOLERANCIA_TASA)
    s.agregar(TIPO_CAMBIO_OFICIAL_CORTE,
              {.valor = formato_monto(tipo_cambio), .esperado = fmt::format("{:.4f}", *oficial)});
}

// Step 27: a reported line (any text, markers included) carries a currency of the id_moneda set.
void paso_moneda_linea(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s) {
  // Any non-empty line text, markers included, triggers the currency check.
  if (f.texto(C::id_linea).empty()) return;
  const ConjuntoCodigos& monedas = e.catalogos[F::id_moneda];
  // The line currency is read as an integer and must be in the same code set used for `id_moneda`.
  if (monedas.contiene(f.entero(C::id_moneda_linea))) return;
  s.agregar(MONEDA_LINEA, {.valor = e.descrito("id_moneda", f.texto(C::id_moneda_linea)),
                           .esperado = e.lista_descrita("id_moneda", monedas.codigos())});
}

// Step 28: an individual credit reports no group credit; "0", "N/A" and "N/D" are never group credits.
void paso_grupo_credito_individual(const EntornoReglas&, const FilaCredito& f, SalidaCredito& s) {
  // Raw text; spaces make it non-empty.
  const std::string_view grupo = f.texto(C::id_credito_grupo);
  const bool individual = f.metodologia == metodologia::individual;
  // An individual credit with any group text gives `GRUPO_EN_INDIVIDUAL`. Any other credit with
  // "0", "N/A" or "N/D" gives `GRUPO_INVALIDO`, so one record gets at most one finding.
  if ((individual && !grupo.empty()) || grupo == "0" || grupo == "N/A" || grupo == "N/D")
    s.agregar(individual ? GRUPO_EN_INDIVIDUAL : GRUPO_INVALIDO, {.valor = std::string(grupo)});
}

// Step 29: only current and written-off credits are checked, and only when both dates read.
void paso_vencimiento_posterior(const EntornoReglas&, const FilaCredito& f, SalidaCredito& s) {
  // Returns when either date failed to read or when maturity falls strictly after the grant; equal
  // dates are reported.
  if (!f.fecha_otorgamiento || !f.fecha_vencimiento || *f.fecha_otorgamiento < *f.fecha_vencimiento) return;
  // Any other situation leaves the pointer null, and nothing is reported.
  const Regla* regla = f.situ == situacion::saneado   ? &VENCIMIENTO_SITUACION_6
                       : f.situ == situacion::vigente ? &VENCIMIENTO_SITUACION_1
                                                      : nullptr;
  if (regla)
    s.agregar(*regla, {.valor = std::string(f.texto(C::fecha_vencimiento_credito)),
                       .esperado = "> " + std::string(f.texto(C::fecha_otorgamiento))});
}

// Step 33: a consumer credit uses a personal-loan modality.
void paso_modalidad_consumo(const EntornoReglas& e, const FilaCredito& f, SalidaCredito& s) {
  // The allowed personal-loan modality codes are listed in `MODALIDADES_CONSUMO`.
  _modalidad_de_tipo(e, f, s, tipo_credito::consumo, MODALIDADES_CONSUMO, MODALIDAD_CONSUMO);
}

}  // namespace zema
