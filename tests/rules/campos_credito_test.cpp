/*
 * Tests the per-credit field rules of the credit family. Each Caso starts from a credit that
 * passes every step and changes a few columns. verificar runs one step through ejecutar_paso and
 * compares the findings' rule codes in order. Then it checks file, record, field, value, expected
 * value and detail where the case sets them. An optional preparer fills catalogues, labels or the
 * official exchange rate in EntradasPrueba before the rule environment is built from it. Further
 * tests run the whole pass for ordering and duplicates, compare declared codes with produced ones,
 * check negative amounts in column order, and check that a filter keeps disabled codes out of the
 * findings.
 */
#include "rules/campos_credito.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "comun/reglas_prueba.h"

namespace zema {
namespace {

using prueba::ejecutar_paso;
using prueba::reglas_de;
using Registro = std::map<std::string, std::string>;

// A credit that passes every field rule of this family: a consumer credit in
// national currency, individual attention, dates in order before the cut-off.
Registro credito_valido() {
  // Currency 2 is national without value maintenance, so the exchange rate must be 0. The
  // destination has seven digits, found padded as 01234567 in the activity catalogue. NA is an
  // accepted analyst.
  return {
      {"id_credito", "C1"},
      {"id_estado_credito", "1"},
      {"id_situacion_credito", "1"},
      {"id_clasificacion_credito", "1"},
      {"id_tipo_credito", "2"},
      {"id_tipo_agrupacion_credito", "1"},
      {"id_modalidad_credito", "3"},
      {"id_moneda", "2"},
      {"id_periodo_cobro_principal", "1"},
      {"id_periodo_cobro_interes", "1"},
      {"id_origen_recursos", "1"},
      {"id_garantia", "0"},
      {"id_sector_economico", "1"},
      {"id_met_atencion", "1"},
      {"id_tipo_zona", "1"},
      {"id_municipio", "05010101"},
      {"id_destino_credito", "1234567"},
      {"fecha_otorgamiento", "20240115"},
      {"fecha_vencimiento_credito", "20270115"},
      {"fecha_estado", "20240115"},
      {"mto_original", "1000"},
      {"saldo", "800"},
      {"tipo_cambio_oficial", "0"},
      {"tasa", "24"},
      {"tasa_costo_efectiva", "30"},
      {"tasa_contrato", "24"},
      {"id_analista", "NA"},
      {"id_oficina", "1"},
  };
}

// The steps of this family, in the order of the per-credit pass.
constexpr PasoCredito PASOS_FAMILIA[] = {
    paso_identificador_vacio,            // 1
    paso_catalogos_credito,              // 2
    paso_municipio,                      // 3
    paso_destino,                        // 4
    paso_fechas,                         // 5
    paso_monto_original,                 // 6
    paso_no_negativos_primero,           // 7
    paso_tipo_cambio,                    // 8
    paso_tasa_contrato,                  // 10
    paso_periodos_cobro,                 // 12
    paso_modalidad_empresarial,          // 18
    paso_credito_grupal,                 // 19
    paso_analista,                       // 21
    paso_cuotas_comision,                // 22
    paso_tipo_cambio_oficina_sindicado,  // 23
    paso_no_negativos_segundo,           // 24
    paso_tasas_tipo_cambio_oficial,      // 26
    paso_moneda_linea,                   // 27
    paso_grupo_credito_individual,       // 28
    paso_vencimiento_posterior,          // 29
    paso_modalidad_consumo,              // 33
};

// One expected finding; a text left unset is not checked.
struct Esperado {
  // The rule code is always compared; the other texts only when set.
  std::string regla;
  // An unset text is compared with the finding's own value through value_or, so it always matches.
  std::optional<std::string> campo = {}, valor = {}, esperado = {}, detalle = {};
};

// One step run on the valid credit with `cambios` applied.
struct Caso {
  // Shown by SCOPED_TRACE when a check fails.
  const char* nombre;
  PasoCredito paso;
  // Columns overwritten or added on top of credito_valido.
  Registro cambios;
  // Expected findings in the order the step emits them.
  std::vector<Esperado> hallazgos;
  // Runs on the inputs before the table and environment are built, so catalogues and labels it
  // sets are seen by the step.
  void (*preparar)(prueba::EntradasPrueba&) = nullptr;
};

void verificar(std::span<const Caso> casos) {
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    prueba::EntradasPrueba p;
    if (caso.preparar) caso.preparar(p);
    Registro registro = credito_valido();
    // A change can add a column the valid credit lacks, such as id_linea or cantidad_cuotas.
    for (const auto& [columna, valor] : caso.cambios) registro[columna] = valor;
    const Tabla t = prueba::tabla_credito({registro});
    // The table lives in this iteration's scope, alongside the environment that points at it
    // through the inputs.
    p.entradas.credito = &t;
    // Built after preparar and after the table is attached, because p.listas() reads both.
    const EntornoReglas e(p.listas());
    const auto f = ejecutar_paso(e, caso.paso);

    std::vector<std::string> reglas;
    for (const Esperado& h : caso.hallazgos) reglas.push_back(h.regla);
    EXPECT_EQ(reglas_de(f), reglas);
    // When the counts differ the field checks are skipped, since indexing hallazgos by the
    // finding's position could run past its end.
    if (f.size() != reglas.size()) continue;
    for (size_t i = 0; i < f.size(); ++i) {
      const Esperado& h = caso.hallazgos[i];
      // Every finding comes from the credit file and the valid credit's identifier C1.
      EXPECT_EQ(f[i].archivo, "ICC_Credito");
      EXPECT_EQ(f[i].registro, "C1");
      EXPECT_EQ(f[i].campo, h.campo.value_or(f[i].campo)) << h.regla;
      EXPECT_EQ(f[i].valor, h.valor.value_or(f[i].valor)) << h.regla;
      EXPECT_EQ(f[i].valor_esperado, h.esperado.value_or(f[i].valor_esperado)) << h.regla;
      EXPECT_EQ(f[i].detalle, h.detalle.value_or(f[i].detalle)) << h.regla;
    }
  }
}

void monedas_reducidas(prueba::EntradasPrueba& p) {
  // Currency 3 keeps its label while leaving the local catalogue, so a rejected value prints as "3
  // (Dólar)".
  p.catalogos_locales["id_moneda"] = {"1", "2"};
  p.etiquetas["id_moneda"] = {{"1", "Córdoba con mantenimiento de valor"}, {"2", "Córdoba"}, {"3", "Dólar"}};
}

void con_etiquetas(prueba::EntradasPrueba& p) {
  // Labels make findings print values as code and name, such as "3 (Personal)".
  p.etiquetas["id_modalidad_credito"] = {{"3", "Personal"}};
  p.etiquetas["id_tipo_agrupacion_credito"] = {{"1", "Microcrédito"}, {"2", "Pyme"}};
}

// 36.6244 is the rate the tolerance cases compare against: 36.62 is off, 36.62445 is within
// 0.0001.
void tipo_cambio_oficial(prueba::EntradasPrueba& p) { p.entradas.tipo_cambio_oficial_corte = 36.6244; }

void catalogos_municipio_actividad(prueba::EntradasPrueba& p) {
  // The municipality is the valid credit's. 01234567 is its destination padded to eight digits;
  // 01234500 ends in 00 and is not of the last level.
  p.municipios = {"05010101"};
  p.actividades = {"01234567", "01234500"};
}

TEST(CamposCredito, ValidCreditPassesEveryStepOfTheFamily) {
  prueba::EntradasPrueba p;
  // The official rate and catalogues are set so the steps that consult them have data to compare.
  tipo_cambio_oficial(p);
  catalogos_municipio_actividad(p);
  const Tabla t = prueba::tabla_credito({credito_valido()});
  p.entradas.credito = &t;
  const EntornoReglas e(p.listas());
  // Every step must return nothing for the valid credit, so each finding in the other tests comes
  // from its case's changes.
  for (const PasoCredito paso : PASOS_FAMILIA) EXPECT_TRUE(ejecutar_paso(e, paso).empty());
}

TEST(CamposCredito, CodedFieldsAgainstTheirCatalogue) {
  // A value such as 3.7 is read as its whole part. N/A and empty values are out of catalogue.
  // Empty fields are reported in catalogue order, not column order. A local catalogue replaces the
  // built-in set, even one with no whole numbers, which leaves "Uno de []".
  static const Caso casos[] = {
      {"currency 3.7 reads as 3", paso_catalogos_credito, {{"id_moneda", "3.7"}}, {}},
      {"currency N/A is absent",
       paso_catalogos_credito,
       {{"id_moneda", "N/A"}},
       {{.regla = "01.001.005",
         .campo = "id_moneda",
         .valor = "N/A",
         .esperado = "Uno de [1, 2, 3]",
         .detalle = "Valor fuera de catálogo para id_moneda"}}},
      {"situation 0 is in the catalogue", paso_catalogos_credito, {{"id_situacion_credito", "0"}}, {}},
      {"origin 99 passes", paso_catalogos_credito, {{"id_origen_recursos", "99"}}, {}},
      {"origin 7 fails",
       paso_catalogos_credito,
       {{"id_origen_recursos", "7"}},
       {{.regla = "01.001.001", .valor = "7", .esperado = "Uno de [1, 2, 3, 4, 5, 6, 99]"}}},
      {"every coded field empty, in catalogue order",
       paso_catalogos_credito,
       {{"id_estado_credito", ""},
        {"id_situacion_credito", ""},
        {"id_clasificacion_credito", ""},
        {"id_tipo_credito", ""},
        {"id_tipo_agrupacion_credito", ""},
        {"id_modalidad_credito", ""},
        {"id_moneda", ""},
        {"id_periodo_cobro_principal", ""},
        {"id_periodo_cobro_interes", ""},
        {"id_origen_recursos", ""},
        {"id_garantia", ""},
        {"id_sector_economico", ""},
        {"id_met_atencion", ""},
        {"id_tipo_zona", ""}},
       {{"01.001.003"}, {"01.001.009"}, {"01.001.011"}, {"01.001.006"}, {"01.001.017"}, {"01.001.010"},
        {"01.001.005"}, {"01.001.007"}, {"01.001.008"}, {"01.001.001"}, {"01.001.031"}, {"01.001.012"},
        {"01.001.013"}, {.regla = "01.001.014", .campo = "id_tipo_zona", .valor = "", .esperado = "Uno de [1, 2]"}}},
      {"a reduced currency catalogue replaces the built-in set",
       paso_catalogos_credito,
       {{"id_moneda", "3"}},
       {{.regla = "01.001.005", .valor = "3", .esperado = "Uno de [1, 2]"}},
       monedas_reducidas},
      {"a catalogue without whole numbers leaves an empty set",
       paso_catalogos_credito,
       {},
       {{.regla = "01.001.014", .valor = "1", .esperado = "Uno de []"}},
       [](prueba::EntradasPrueba& p) { p.catalogos_locales["id_tipo_zona"] = {"U", "R"}; }},
      {"the reduced currency set also governs the line currency",
       paso_moneda_linea,
       {{"id_linea", "L1"}, {"id_moneda_linea", "3"}},
       {{.regla = "01.001.113",
         .campo = "id_moneda_linea",
         .valor = "3 (Dólar)",
         .esperado = "1 (Córdoba con mantenimiento de valor), 2 (Córdoba)",
         .detalle = "La moneda de la línea no es válida."}},
       monedas_reducidas},
  };
  // Each case runs on its own inputs and table.
  verificar(casos);
}

TEST(CamposCredito, OnlyCodedColumnsOfTheTableAreChecked) {
  // A table without most credit columns but with a person field: only the
  // columns present are checked, the person field under its generated code.
  prueba::EntradasPrueba p;
  // Only the three columns given exist, so no finding is expected for the credit columns the table
  // lacks.
  const Tabla t = prueba::tabla({"id_credito", "id_moneda", "id_genero"}, {{"C1", "9", "7"}});
  p.entradas.credito = &t;
  const EntornoReglas e(p.listas());
  const auto f = ejecutar_paso(e, paso_catalogos_credito);
  // id_moneda 9 fails its fixed code. id_genero, a person field, gets a generated code of
  // CATALOGO_ plus the column name.
  ASSERT_EQ(reglas_de(f), (std::vector<std::string>{"01.001.005", "CATALOGO_id_genero"}));
  EXPECT_EQ(f[1].campo, "id_genero");
  EXPECT_EQ(f[1].valor, "7");
  // The expected set for the person field is its own catalogue, 0 to 2.
  EXPECT_EQ(f[1].valor_esperado, "Uno de [0, 1, 2]");
  EXPECT_EQ(f[1].detalle, "Valor fuera de catálogo para id_genero");
}

TEST(CamposCredito, MunicipalityAndDestination) {
  // Municipalities need eight digits and are not padded, while seven-digit destinations are padded
  // before the catalogue lookup. N/D counts as empty but n/d is a format fault. Without a
  // catalogue any well-formed code passes, yet 12345600 still fails the last-level check.
  static const Caso casos[] = {
      {"municipality of seven digits is not padded",
       paso_municipio,
       {{"id_municipio", "5010101"}},
       {{.regla = "01.001.004",
         .campo = "id_municipio",
         .valor = "5010101",
         .esperado = "8 dígitos",
         .detalle = "Código de municipio con formato inválido"}}},
      {"municipality with a letter", paso_municipio, {{"id_municipio", "0501010A"}},
       {{.regla = "01.001.004", .esperado = "8 dígitos"}}},
      {"municipality outside the catalogue",
       paso_municipio,
       {{"id_municipio", "05010102"}},
       {{.regla = "01.001.004", .esperado = "Código del catálogo", .detalle = "Municipio no existe en catálogo"}},
       catalogos_municipio_actividad},
      {"any eight digits pass without a catalogue", paso_municipio, {{"id_municipio", "99999999"}}, {}},
      {"empty destination",
       paso_destino,
       {{"id_destino_credito", ""}},
       {{.regla = "01.001.002",
         .campo = "id_destino_credito",
         .valor = "",
         .esperado = "Código de actividad válido",
         .detalle = "Destino de crédito vacío"}}},
      {"N/D is an empty destination",
       paso_destino,
       {{"id_destino_credito", "N/D"}},
       {{.regla = "01.001.002", .detalle = "Destino de crédito vacío"}}},
      {"n/d is a format fault",
       paso_destino,
       {{"id_destino_credito", "n/d"}},
       {{.regla = "01.001.002", .valor = "n/d", .esperado = "7 u 8 dígitos",
         .detalle = "Destino de crédito con formato inválido"}}},
      {"six digits", paso_destino, {{"id_destino_credito", "123456"}},
       {{.regla = "01.001.002", .esperado = "7 u 8 dígitos"}}},
      {"seven digits found padded in the catalogue", paso_destino, {}, {}, catalogos_municipio_actividad},
      {"destination outside the catalogue",
       paso_destino,
       {{"id_destino_credito", "1234568"}},
       {{.regla = "01.001.002", .valor = "1234568", .esperado = "Código del catálogo",
         .detalle = "Destino de crédito no existe en catálogo"}},
       catalogos_municipio_actividad},
      {"padded code ending in 00 is not of the last level",
       paso_destino,
       {{"id_destino_credito", "1234500"}},
       {{.regla = "01.001.146",
         .campo = "id_destino_credito",
         .valor = "1234500",
         .esperado = "Código de último nivel",
         .detalle = "Destino de crédito no es de último nivel"}},
       catalogos_municipio_actividad},
      {"last-level check without a catalogue", paso_destino, {{"id_destino_credito", "12345600"}}, {{"01.001.146"}}},
  };
  // Every case runs on the valid credit's baseline.
  verificar(casos);
}

TEST(CamposCredito, DatesAndWhatAnUnreadableDateSkips) {
  // The cut-off seen here is 20261130. An unreadable grant date suppresses every comparison that
  // uses it: a state date of 20240101, before the grant, is then not reported. Nor is a maturity
  // before the grant. Maturity is checked only for situations 1 and 6, with 118 and 117
  // respectively.
  static const Caso casos[] = {
      {"grant in 1899",
       paso_fechas,
       {{"fecha_otorgamiento", "18991231"}},
       {{.regla = "01.001.116",
         .campo = "fecha_otorgamiento",
         .valor = "18991231",
         .esperado = ">= 19000101",
         .detalle = "La fecha de otorgamiento no puede ser anterior a 1900."}}},
      {"impossible grant date skips the comparisons with it",
       paso_fechas,
       {{"fecha_otorgamiento", "20240230"}, {"fecha_estado", "20240101"}},
       {{.regla = "01.001.116",
         .valor = "20240230",
         .esperado = "Fecha yyyymmdd válida desde 19000101",
         .detalle = "La fecha de otorgamiento no puede ser nula ni inválida."}}},
      {"impossible grant date skips the maturity check",
       paso_vencimiento_posterior,
       {{"fecha_otorgamiento", "20240230"}, {"fecha_vencimiento_credito", "20240101"}},
       {}},
      {"every date empty",
       paso_fechas,
       {{"fecha_otorgamiento", ""}, {"fecha_vencimiento_credito", ""}, {"fecha_estado", ""}},
       {{"01.001.116"},
        {.regla = "01.001.040",
         .campo = "fecha_vencimiento_credito",
         .valor = "",
         .esperado = "Fecha yyyymmdd válida",
         .detalle = "La fecha de vencimiento no puede ser nula ni inválida."},
        {.regla = "01.001.111",
         .campo = "fecha_estado",
         .esperado = "Fecha yyyymmdd válida",
         .detalle = "La fecha de estado debe ser válida."}}},
      {"grant and state after the cut-off",
       paso_fechas,
       {{"fecha_otorgamiento", "20261201"}, {"fecha_estado", "20261201"}},
       {{.regla = "01.001.020",
         .valor = "20261201",
         .esperado = "<= 20261130",
         .detalle = "La fecha de otorgamiento debe ser menor o igual a la fecha de corte."},
        {.regla = "01.001.112",
         .campo = "fecha_estado",
         .esperado = "<= 20261130",
         .detalle = "fecha_estado no debe ser posterior a la fecha de corte."}}},
      {"state date on the cut-off", paso_fechas, {{"fecha_estado", "20261130"}}, {}},
      {"state date the day after", paso_fechas, {{"fecha_estado", "20261201"}}, {{"01.001.112"}}},
      {"state date before the grant",
       paso_fechas,
       {{"fecha_estado", "20240114"}},
       {{.regla = "01.001.111",
         .valor = "20240114",
         .esperado = ">= 20240115",
         .detalle = "La fecha de estado debe ser mayor o igual a la fecha de otorgamiento."}}},
      {"situation 1, maturity on the grant date",
       paso_vencimiento_posterior,
       {{"fecha_vencimiento_credito", "20240115"}},
       {{.regla = "01.001.118",
         .campo = "fecha_vencimiento_credito",
         .valor = "20240115",
         .esperado = "> 20240115",
         .detalle = "La fecha de vencimiento debe ser posterior a la de otorgamiento."}}},
      {"situation 6, maturity before the grant",
       paso_vencimiento_posterior,
       {{"id_situacion_credito", "6"}, {"fecha_vencimiento_credito", "20230101"}},
       {{"01.001.117"}}},
      {"other situations are not checked",
       paso_vencimiento_posterior,
       {{"id_situacion_credito", "2"}, {"fecha_vencimiento_credito", "20230101"}},
       {}},
  };
  // Failures name the case through SCOPED_TRACE.
  verificar(casos);
}

TEST(CamposCredito, ExchangeRateAgainstCurrencyAndOfficialRate) {
  // Rates below 0.0001 count as zero for national currency, and values print with two decimals, so
  // 0.0002 shows as 0.00. An empty rate reads as 0.00 for rule 023, but rule 084 separately
  // requires currency 1 to report some rate. The official-rate check needs that rate and skips
  // national currency 2.
  static const Caso casos[] = {
      {"national currency, 0.00009 is zero", paso_tipo_cambio, {{"tipo_cambio_oficial", "0.00009"}}, {}},
      {"national currency, 0.0002 is not",
       paso_tipo_cambio,
       {{"tipo_cambio_oficial", "0.0002"}},
       {{.regla = "01.001.018",
         .campo = "tipo_cambio_oficial",
         .valor = "0.00",
         .esperado = "0.0000",
         .detalle = "El Tipo de Cambio Oficial debe ser cero si la moneda del crédito es nacional sin mantenimiento "
                    "de valor."}}},
      {"value maintenance with an empty rate",
       paso_tipo_cambio,
       {{"id_moneda", "1"}, {"tipo_cambio_oficial", ""}},
       {{.regla = "01.001.023",
         .valor = "0.00",
         .esperado = "> 0",
         .detalle = "Moneda con mantenimiento o extranjera debe tener tipo de cambio >0"}}},
      {"currency 1 with an empty rate also lacks a reported rate",
       paso_tipo_cambio_oficina_sindicado,
       {{"id_moneda", "1"}, {"tipo_cambio_oficial", ""}},
       {{.regla = "01.001.084",
         .campo = "tipo_cambio_oficial",
         .valor = "",
         .esperado = "Valor informado, incluso 0.0000",
         .detalle = "Debe reportarse el tipo de cambio para moneda nacional."}}},
      {"foreign currency needs no reported zero",
       paso_tipo_cambio_oficina_sindicado,
       {{"id_moneda", "3"}, {"tipo_cambio_oficial", ""}},
       {}},
      {"foreign currency with a negative rate",
       paso_tipo_cambio,
       {{"id_moneda", "3"}, {"tipo_cambio_oficial", "-1"}},
       {{.regla = "01.001.023", .valor = "-1.00"}}},
      {"absent currency is not checked", paso_tipo_cambio, {{"id_moneda", "N/A"}, {"tipo_cambio_oficial", "5"}}, {}},
      {"reported rate off the official one",
       paso_tasas_tipo_cambio_oficial,
       {{"id_moneda", "3"}, {"tipo_cambio_oficial", "36.62"}},
       {{.regla = "01.001.108",
         .campo = "tipo_cambio_oficial",
         .valor = "36.62",
         .esperado = "36.6244",
         .detalle = "El tipo de cambio debe coincidir con el oficial de corte."}},
       tipo_cambio_oficial},
      {"within 0.0001 of the official rate",
       paso_tasas_tipo_cambio_oficial,
       {{"id_moneda", "1"}, {"tipo_cambio_oficial", "36.62445"}},
       {},
       tipo_cambio_oficial},
      {"without an official rate", paso_tasas_tipo_cambio_oficial,
       {{"id_moneda", "3"}, {"tipo_cambio_oficial", "36.62"}}, {}},
      {"national currency is not compared with the official rate",
       paso_tasas_tipo_cambio_oficial,
       {},
       {},
       tipo_cambio_oficial},
  };
  // Cases that need the official rate install it through tipo_cambio_oficial.
  verificar(casos);
}

TEST(CamposCredito, RatesPeriodsAndAmounts) {
  // The effective cost rate 0.00005 counts as zero against a positive rate. Periods print as
  // principal/interest, with NA treated like empty. The second non-negative group reports interest
  // buckets, then principal buckets, then adjudicated, then extended amounts: 093, 095, 094, 102.
  // Interest in arrears uses the generic VALOR_NEGATIVO code.
  static const Caso casos[] = {
      {"positive rate without effective cost rate",
       paso_tasas_tipo_cambio_oficial,
       {{"tasa_costo_efectiva", "0.00005"}},
       {{.regla = "01.001.106",
         .campo = "tasa_costo_efectiva",
         .valor = "0.00",
         .esperado = "Diferente de 0",
         .detalle = "La tasa de costo efectiva debe informarse cuando la tasa es positiva."}}},
      {"zero rate with a contract rate, then the official rate",
       paso_tasas_tipo_cambio_oficial,
       {{"tasa", "0"}, {"tasa_costo_efectiva", "0"}, {"tasa_contrato", "5"}, {"id_moneda", "1"},
        {"tipo_cambio_oficial", ""}},
       {{.regla = "01.001.107",
         .campo = "tasa_contrato",
         .valor = "5.00",
         .esperado = "0.00",
         .detalle = "La tasa contractual debe ser cero cuando la tasa del crédito es cero."},
        {.regla = "01.001.108", .valor = "0.00"}},
       tipo_cambio_oficial},
      {"negative contract rate",
       paso_tasa_contrato,
       {{"tasa_contrato", "-0.5"}},
       {{.regla = "01.001.021",
         .campo = "tasa_contrato",
         .valor = "-0.50",
         .esperado = ">= 0",
         .detalle = "La tasa contractual no puede ser negativa."}}},
      {"empty principal period",
       paso_periodos_cobro,
       {{"id_periodo_cobro_principal", ""}},
       {{.regla = "01.001.036",
         .campo = "id_periodo_cobro_principal/id_periodo_cobro_interes",
         .valor = "/1",
         .esperado = "Ambos períodos informados",
         .detalle = "Los períodos de cobro no pueden estar vacíos."}}},
      {"interest period NA", paso_periodos_cobro, {{"id_periodo_cobro_interes", "NA"}},
       {{.regla = "01.001.036", .valor = "1/NA"}}},
      {"negative instalments and commission",
       paso_cuotas_comision,
       {{"cantidad_cuotas", "-1"}, {"comision_acumulada_por_cobrar", "-2.5"}},
       {{.regla = "01.001.079", .valor = "-1.00", .detalle = "La cantidad de cuotas no puede ser negativa."},
        {.regla = "01.001.080",
         .campo = "comision_acumulada_por_cobrar",
         .valor = "-2.50",
         .esperado = ">= 0",
         .detalle = "La comisión acumulada no puede ser negativa."}}},
      {"second group: interest buckets, principal buckets, then adjudicated and extended",
       paso_no_negativos_segundo,
       {{"mto_prorrogado", "-1"},
        {"mto_adjudicacion_credito", "-1"},
        {"mto_por_vencer_030", "-1"},
        {"mto_intereses_por_vencer_mas_360", "-3"},
        {"mto_por_vencer_mas_360", "0"}},
       {{.regla = "01.001.093",
         .campo = "mto_intereses_por_vencer_mas_360",
         .valor = "-3.00",
         .esperado = ">= 0",
         .detalle = "mto_intereses_por_vencer_mas_360 no puede ser negativo."},
        {"01.001.095"},
        {.regla = "01.001.094", .detalle = "mto_adjudicacion_credito no puede ser negativo."},
        {"01.001.102"}}},
      {"first group: interest in arrears under the own code",
       paso_no_negativos_primero,
       {{"interes_vencidos", "-1"}, {"mto_en_mora", "-1"}},
       {{.regla = "VALOR_NEGATIVO", .campo = "interes_vencidos", .detalle = "interes_vencidos no puede ser negativo"},
        {"01.001.114"}}},
  };
  // Failures name the case through SCOPED_TRACE.
  verificar(casos);
}

TEST(CamposCredito, ModalityGroupLoansAnalystOfficeAndLine) {
  static const Caso casos[] = {
      {"business credit with a personal modality",
       paso_modalidad_empresarial,
       {{"id_tipo_credito", "1"}},
       {{.regla = "01.001.071",
         .campo = "id_modalidad_credito",
         .valor = "3 (Personal)",
         .esperado = "1, 2, 5, 6, 7, 9, 12, 13, 14, 15, 16",
         .detalle = "El crédito empresarial debe usar una modalidad empresarial."}},
       con_etiquetas},
      {"business credit without modality", paso_modalidad_empresarial,
       {{"id_tipo_credito", "1"}, {"id_modalidad_credito", ""}}, {{.regla = "01.001.071", .valor = ""}}},
      {"consumer credit with a business modality",
       paso_modalidad_consumo,
       {{"id_modalidad_credito", "1"}},
       {{.regla = "01.001.070",
         .valor = "1",
         .esperado = "3 (Personal), 4, 8",
         .detalle = "El crédito de Consumo solo puede reflejar una modalidad de préstamo Personal."}},
       con_etiquetas},
      {"absent credit type is not checked", paso_modalidad_consumo,
       {{"id_tipo_credito", ""}, {"id_modalidad_credito", "1"}}, {}},
      {"solidarity group with group credit 0",
       paso_credito_grupal,
       {{"id_met_atencion", "2"}, {"id_credito_grupo", "0"}},
       {{.regla = "01.001.072",
         .campo = "id_credito_grupo",
         .valor = "0",
         .esperado = "Identificador de crédito grupal",
         .detalle = "La metodología grupal debe indicar el crédito de grupo."}}},
      {"and 0 is not a valid group identifier",
       paso_grupo_credito_individual,
       {{"id_met_atencion", "2"}, {"id_credito_grupo", "0"}},
       {{.regla = "01.001.115",
         .campo = "id_credito_grupo",
         .valor = "0",
         .esperado = "Identificador válido",
         .detalle = "El identificador del grupo de créditos no es válido."}}},
      {"solidarity group with NA", paso_credito_grupal, {{"id_met_atencion", "2"}, {"id_credito_grupo", "NA"}},
       {{"01.001.072"}}},
      {"NA is not judged as a group identifier", paso_grupo_credito_individual,
       {{"id_met_atencion", "2"}, {"id_credito_grupo", "NA"}}, {}},
      {"marker comparisons are case-sensitive", paso_credito_grupal,
       {{"id_met_atencion", "2"}, {"id_credito_grupo", "n/a"}}, {}},
      {"communal association outside the microcredit group",
       paso_credito_grupal,
       {{"id_met_atencion", "3"}, {"id_credito_grupo", "G1"}, {"id_tipo_agrupacion_credito", "2"}},
       {{.regla = "CREDITO_GRUPAL_AGRUPACION",
         .campo = "id_tipo_agrupacion_credito",
         .valor = "2 (Pyme)",
         .esperado = "1 (Microcrédito)",
         .detalle = "Las metodologías de grupo solidario y asociación comunal corresponden a microcréditos "
                    "grupales."}},
       con_etiquetas},
      {"individual credit naming a group credit",
       paso_grupo_credito_individual,
       {{"id_credito_grupo", "G1"}},
       {{.regla = "01.001.115",
         .valor = "G1",
         .esperado = "Vacío \"\"",
         .detalle = "La metodología individual no debe reportar id_credito_grupo."}}},
      {"absent methodology with N/D", paso_grupo_credito_individual,
       {{"id_met_atencion", ""}, {"id_credito_grupo", "N/D"}},
       {{.regla = "01.001.115", .esperado = "Identificador válido"}}},
      {"analyst na", paso_analista, {{"id_analista", "na"}}, {}},
      {"analyst with a valid identity card", paso_analista, {{"id_analista", "001-010190-0000M"}}, {}},
      {"analyst n/a",
       paso_analista,
       {{"id_analista", "n/a"}},
       {{.regla = "01.001.077",
         .campo = "id_analista",
         .valor = "n/a",
         .esperado = "Cédula válida o NA",
         .detalle = "El analista no puede estar vacío, N/A ni N/D."}}},
      {"analyst empty", paso_analista, {{"id_analista", ""}},
       {{.regla = "01.001.077", .detalle = "El analista no puede estar vacío, N/A ni N/D."}}},
      {"analyst with a wrong check letter",
       paso_analista,
       {{"id_analista", "0010101900000A"}},
       {{.regla = "01.001.077",
         .valor = "0010101900000A",
         .esperado = "Cédula válida o NA",
         .detalle = "El identificador del analista no es válido."}}},
      {"office 000 is not zero", paso_tipo_cambio_oficina_sindicado, {{"id_oficina", "000"}}, {}},
      {"office 00 and syndication 0",
       paso_tipo_cambio_oficina_sindicado,
       {{"id_oficina", "00"}, {"id_sindicado", "0"}},
       {{.regla = "01.001.085",
         .campo = "id_oficina",
         .valor = "00",
         .esperado = "Identificador diferente de 0 o 00",
         .detalle = "El identificador de oficina no puede ser cero."},
        {.regla = "01.001.086",
         .campo = "id_sindicado",
         .valor = "0",
         .esperado = "Valor diferente de 0",
         .detalle = "El indicador sindicado no puede ser cero."}}},
      {"line 0 with an empty line currency",
       paso_moneda_linea,
       {{"id_linea", "0"}, {"id_moneda_linea", ""}},
       {{.regla = "01.001.113", .valor = "", .esperado = "1, 2, 3"}}},
      {"no line, no line currency needed", paso_moneda_linea, {{"id_moneda_linea", "9"}}, {}},
  };
  // Each case runs on its own inputs and table.
  verificar(casos);
}

TEST(CamposCredito, PassReportsDuplicatesFirstThenEachRecordInStepOrder) {
  // Two identical records without identifier, each with faults in most steps of
  // this family. Findings of other families are left out of the comparison.
  prueba::EntradasPrueba p;
  tipo_cambio_oficial(p);
  Registro r = credito_valido();
  // Each change triggers one code of the family, as listed in por_registro.
  for (const auto& [columna, valor] : Registro{{"id_credito", ""},
                                               {"id_tipo_zona", "9"},
                                               {"id_periodo_cobro_principal", ""},
                                               {"id_municipio", "123"},
                                               {"id_destino_credito", ""},
                                               {"fecha_estado", ""},
                                               {"fecha_vencimiento_credito", "20240101"},
                                               {"mto_original", "0"},
                                               {"saldo", "-1"},
                                               {"id_moneda", "1"},
                                               {"tipo_cambio_oficial", ""},
                                               {"tasa_contrato", "-1"},
                                               {"id_tipo_credito", "1"},
                                               {"id_met_atencion", "2"},
                                               {"id_credito_grupo", "0"},
                                               {"id_analista", ""},
                                               {"cantidad_cuotas", "-1"},
                                               {"id_oficina", "0"},
                                               {"mto_prorrogado", "-1"},
                                               {"id_linea", "0"}})
    r[columna] = valor;
  // Two identical records with an empty identifier make one duplicate finding and leave every
  // record unnamed.
  const Tabla t = prueba::tabla_credito({r, r});
  p.entradas.credito = &t;
  const EntornoReglas e(p.listas());
  // All rule families run, so codes outside this family are filtered out below.
  const Hallazgos h = prueba::ejecutar_reglas(e);

  ReglasDeclaradas declaradas;
  declarar_reglas_campos_credito(declaradas);
  std::set<std::string> de_familia;
  for (const Regla* regla : declaradas) de_familia.emplace(regla->codigo);
  std::vector<std::string> obtenidas;
  for (const auto& f : h.credito)
    if (de_familia.contains(std::string(f.regla)) || f.regla.starts_with("CATALOGO_")) obtenidas.emplace_back(f.regla);

  // Each record's codes come in step order; 030 first, from the empty-identifier step.
  const std::vector<std::string> por_registro = {
      "01.001.030", "01.001.007", "01.001.014", "01.001.004", "01.001.002", "01.001.111",
      "01.001.033", "01.001.104", "01.001.023", "01.001.021", "01.001.036", "01.001.071",
      "01.001.072", "01.001.077", "01.001.079", "01.001.084", "01.001.085", "01.001.102",
      "01.001.108", "01.001.113", "01.001.115", "01.001.118",
  };
  // The duplicate is reported once for both records and before either record's findings.
  std::vector<std::string> esperadas = {"01.001.032"};
  esperadas.insert(esperadas.end(), por_registro.begin(), por_registro.end());
  esperadas.insert(esperadas.end(), por_registro.begin(), por_registro.end());
  EXPECT_EQ(obtenidas, esperadas);
  ASSERT_FALSE(h.credito.empty());
  // Among the findings of every family, the duplicate is the very first.
  EXPECT_EQ(h.credito.front().regla, "01.001.032");
  // Both records lack an identifier, so every finding names the record "".
  for (const auto& f : h.credito) EXPECT_EQ(f.registro, "") << f.regla;
}

TEST(CamposCredito, DeclaresEveryCodeItProduces) {
  ReglasDeclaradas declaradas;
  declarar_reglas_campos_credito(declaradas);
  std::set<std::string> codigos;
  for (const Regla* regla : declaradas) {
    codigos.emplace(regla->codigo);
    // Only rule 108 needs the official exchange rate; every other code declares no requirement.
    EXPECT_EQ(regla->necesita.requisito,
              regla->codigo == "01.001.108" ? Requisito::tipo_cambio : Requisito::ninguno)
        << regla->codigo;
  }
  // CATALOGO_* is declared as a pattern alongside the concrete per-column codes.
  std::set<std::string> esperados = {"VALOR_NEGATIVO", "CREDITO_GRUPAL_AGRUPACION", "CATALOGO_*"};
  for (const char* campo : {"id_genero", "id_estado_civil", "id_pais", "id_tipo_grupo", "id_tipo_persona_juridica",
                            "pep", "id_tipo_persona", "id_tipo_documento"})
    esperados.insert(std::string("CATALOGO_") + campo);
  // Inserts codes for a closed range, padded to three digits: 1 gives 01.001.001.
  const auto rango = [&](int desde, int hasta) {
    for (int n = desde; n <= hasta; ++n) esperados.insert(fmt::format("01.001.{:03d}", n));
  };
  rango(1, 14);
  for (int n : {17, 18, 20, 21, 23, 40, 63, 77, 79, 80, 104, 146}) rango(n, n);
  rango(30, 33);
  rango(36, 38);
  rango(70, 72);
  rango(84, 102);
  rango(106, 108);
  rango(111, 118);
  // The declared set must match exactly, so a new or removed code shows up here.
  EXPECT_EQ(codigos, esperados);
}

TEST(CamposCredito, DuplicateIdentifiersGiveOneFindingEachBeforeThePass) {
  prueba::EntradasPrueba p;
  // C1 appears three times, C2 once and the empty identifier twice.
  const Tabla t = prueba::tabla_credito({{{"id_credito", "C1"}}, {{"id_credito", "C2"}}, {{"id_credito", "C1"}},
                                         {{"id_credito", ""}}, {{"id_credito", "C1"}}, {{"id_credito", ""}}});
  p.entradas.credito = &t;
  const EntornoReglas e(p.listas());
  const FiltroReglas sin_filtro;
  Hallazgos h(sin_filtro);
  duplicados_credito(e, h);
  // One finding per repeated identifier however often it repeats: one for C1, one for the empty
  // one; C2 gets none.
  ASSERT_EQ(reglas_de(h.credito), (std::vector<std::string>{"01.001.032", "01.001.032"}));
  EXPECT_EQ(h.credito[0].registro, "C1");
  EXPECT_EQ(h.credito[0].valor, "C1");
  // The finding names the repeated identifier as both record and value.
  EXPECT_EQ(h.credito[0].valor_esperado, "Único");
  EXPECT_EQ(h.credito[1].registro, "");
}

TEST(CamposCredito, NegativeAmountsInTableOrderWithTwoDecimals) {
  prueba::EntradasPrueba p;
  // saldo is -0.004, which still counts as negative though it prints as -0.00.
  const Tabla t = prueba::tabla_credito(
      {{{"id_credito", "C1"}, {"saldo", "-0.004"}, {"provision", "-1"}, {"dias_mora_interes", "-3"}}});
  p.entradas.credito = &t;
  const EntornoReglas e(p.listas());
  const auto f = ejecutar_paso(e, paso_no_negativos_primero);
  // Findings follow the table's column order, provision, dias_mora_interes, saldo, not the order
  // the columns are written here.
  ASSERT_EQ(reglas_de(f), (std::vector<std::string>{"01.001.037", "01.001.063", "01.001.104"}));
  EXPECT_EQ(f[0].detalle, "provision no puede ser negativo");
  EXPECT_EQ(f[1].campo, "dias_mora_interes");
  EXPECT_EQ(f[2].valor, "-0.00");
  EXPECT_EQ(f[2].registro, "C1");
}

TEST(CamposCredito, OriginalAmountMustBePositive) {
  prueba::EntradasPrueba p;
  const Tabla t = prueba::tabla_credito({{{"mto_original", ""}}, {{"mto_original", "0.01"}}});
  p.entradas.credito = &t;
  const EntornoReglas e(p.listas());
  // The last argument picks the record: an empty amount reads as 0.00 and fails, while 0.01
  // passes.
  const auto f = ejecutar_paso(e, paso_monto_original, 0);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].valor, "0.00");
  EXPECT_TRUE(ejecutar_paso(e, paso_monto_original, 1).empty());
}

TEST(Hallazgos, DisabledCodesAreNeverStored) {
  prueba::EntradasPrueba p;
  const Tabla t = prueba::tabla_credito({{{"saldo", "-1"}, {"provision", "-1"}}});
  p.entradas.credito = &t;
  const EntornoReglas e(p.listas());
  // The filter takes an exact code and a prefix pattern ending in *, checked against the declared
  // rules.
  const FiltroReglas filtro({"01.001.104", "01.001.03*"}, reglas_declaradas());
  Hallazgos h(filtro);
  // Both records' faults would give codes the filter disables, such as 104 for saldo.
  pasada_credito(e, h, 0, 1);
  for (const auto& f : h.credito) {
    // A filtered code must never be stored, even though its step still runs.
    EXPECT_NE(f.regla, "01.001.104");
    EXPECT_FALSE(f.regla.starts_with("01.001.03")) << f.regla;
  }
}

}  // namespace
}  // namespace zema
