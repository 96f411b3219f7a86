// The named catalogue codes against the catalogue the program ships: a rule that
// names a code must mean the code the catalogue gives that label.
#include "reference/codigos.h"

#include <gtest/gtest.h>

#include <charconv>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "comun/entorno_prueba.h"
#include "reference/catalogos.h"
#include "reference/recursos.h"

namespace zema {
namespace {

// Ties a constant of reference/codigos.h to its catalogue and the exact label it must carry there.
struct CodigoNombrado {
  const char* catalogo;
  // Looked up through std::to_string, so it matches a key written as a plain decimal with no
  // padding.
  int64_t codigo;
  const char* etiqueta;
};

// Every row is checked by EachNameIsTheCodeItsCatalogueLabelsSo against the shipped catalogue, and
// labels must match character for character, accents and case included. Rows for
// id_periodo_cobro_principal are also checked against id_periodo_cobro_interes.
constexpr CodigoNombrado CODIGOS[] = {
    {"id_estado_credito", estado::recibida, "Recibida"},
    {"id_estado_credito", estado::en_estudio, "En Estudio"},
    {"id_estado_credito", estado::aprobada, "Aprobada"},
    {"id_estado_credito", estado::negada, "Negada"},
    {"id_estado_credito", estado::protocolizada, "Protocolizada"},
    {"id_estado_credito", estado::activo, "Activo"},
    {"id_estado_credito", estado::cancelado, "Cancelado"},
    {"id_estado_credito", estado::vendido_activo, "Vendido-Activo"},
    {"id_estado_credito", estado::adquirido_activo, "Adquirido-Activo"},
    {"id_estado_credito", estado::desincorporado, "Desincorporado"},
    {"id_estado_credito", estado::adquirido_desincorporado, "Adquirido-Desincorporado"},
    {"id_situacion_credito", situacion::no_aplica, "No Aplica"},
    {"id_situacion_credito", situacion::vigente, "Vigente"},
    {"id_situacion_credito", situacion::prorrogado, "Prorrogado"},
    {"id_situacion_credito", situacion::reestructurado, "Reestructurado"},
    {"id_situacion_credito", situacion::vencido, "Vencido"},
    {"id_situacion_credito", situacion::cobro_judicial, "Cobro Judicial"},
    {"id_situacion_credito", situacion::saneado, "Saneado"},
    {"id_tipo_agrupacion_credito", agrupacion::microcredito, "Microcrédito"},
    {"id_tipo_agrupacion_credito", agrupacion::personal, "Personal"},
    {"id_tipo_agrupacion_credito", agrupacion::hipotecario_vivienda, "Hipotecario vivienda"},
    {"id_tipo_agrupacion_credito", agrupacion::desarrollo_empresarial, "Desarrollo empresarial"},
    {"id_clasificacion_credito", clasificacion::a, "A"},
    {"id_clasificacion_credito", clasificacion::b, "B"},
    {"id_clasificacion_credito", clasificacion::c, "C"},
    {"id_clasificacion_credito", clasificacion::d, "D"},
    {"id_clasificacion_credito", clasificacion::e, "E"},
    {"id_clasificacion_credito", clasificacion::a1, "A1"},
    {"id_clasificacion_credito", clasificacion::d1, "D1"},
    {"id_clasificacion_credito", clasificacion::d2, "D2"},
    {"id_clasificacion_credito", clasificacion::d3, "D3"},
    {"id_moneda", moneda::cordoba_con_mantenimiento, "Córdoba con mantenimiento de valor"},
    {"id_moneda", moneda::cordoba, "Córdoba"},
    {"id_moneda", moneda::dolar, "Dólar estadounidense"},
    {"id_tipo_credito", tipo_credito::empresarial, "Empresarial"},
    {"id_tipo_credito", tipo_credito::consumo, "Consumo"},
    {"id_met_atencion", metodologia::individual, "Individual"},
    {"id_met_atencion", metodologia::grupo_solidario, "Grupo solidario"},
    {"id_met_atencion", metodologia::asociacion_comunal, "Asociación comunal"},
    {"id_periodo_cobro_principal", periodo_cobro::no_aplica, "No aplica"},
    {"id_periodo_cobro_principal", periodo_cobro::diario, "Diario"},
    {"id_periodo_cobro_principal", periodo_cobro::semanal, "Semanal"},
    {"id_periodo_cobro_principal", periodo_cobro::catorcenal, "Catorcenal"},
    {"id_periodo_cobro_principal", periodo_cobro::quincenal, "Quincenal"},
    {"id_periodo_cobro_principal", periodo_cobro::mensual, "Mensual"},
    {"id_periodo_cobro_principal", periodo_cobro::bimestral, "Bimestral"},
    {"id_periodo_cobro_principal", periodo_cobro::trimestral, "Trimestral"},
    {"id_periodo_cobro_principal", periodo_cobro::cuatrimestral, "Cuatrimestral"},
    {"id_periodo_cobro_principal", periodo_cobro::semestral, "Semestral"},
    {"id_periodo_cobro_principal", periodo_cobro::anual, "Anual"},
    {"id_periodo_cobro_principal", periodo_cobro::al_vencimiento, "Al vencimiento"},
    {"id_periodo_cobro_principal", periodo_cobro::irregular, "Irregular"},
    {"id_tipo_persona", tipo_persona::natural_nacional, "Persona natural nacional"},
    {"id_tipo_persona", tipo_persona::natural_extranjera, "Persona natural extranjera"},
    {"id_tipo_persona", tipo_persona::juridica_nacional, "Persona jurídica nacional"},
    {"id_tipo_persona", tipo_persona::juridica_extranjera, "Persona jurídica extranjera"},
    {"id_tipo_persona_juridica", tipo_persona_juridica::no_aplica, "No Aplica"},
    {"id_tipo_persona_juridica", tipo_persona_juridica::con_fines_de_lucro, "Con fines de lucro"},
    {"id_tipo_persona_juridica", tipo_persona_juridica::sin_fines_de_lucro, "Sin fines de lucro"},
    {"id_genero", genero::no_aplica, "No Aplica"},
    {"id_genero", genero::masculino, "Masculino"},
    {"id_genero", genero::femenino, "Femenino"},
    {"id_estado_civil", estado_civil::no_aplica, "No Aplica"},
    {"id_estado_civil", estado_civil::soltero, "Soltero(a)"},
    {"id_estado_civil", estado_civil::casado, "Casado(a)"},
    {"id_estado_civil", estado_civil::union_de_hecho, "Unión de hecho estable"},
    {"id_estado_civil", estado_civil::divorciado, "Divorciado(a)"},
    {"id_estado_civil", estado_civil::viudo, "Viudo(a)"},
    {"id_tipo_documento", tipo_documento::cedula_identidad, "Cédula de identidad nicaragüense"},
    {"id_tipo_documento", tipo_documento::ruc, "Registro Único de Contribuyente (RUC)"},
    {"id_tipo_documento", tipo_documento::cedula_residencia, "Cédula de residencia"},
    {"id_tipo_documento", tipo_documento::pasaporte_nacional, "Pasaporte nacional"},
    {"id_tipo_documento", tipo_documento::pasaporte_extranjero, "Pasaporte extranjero"},
    {"id_tipo_documento", tipo_documento::carne_cancilleria, "Carné de Cancillería"},
    {"id_tipo_documento", tipo_documento::decreto_creacion, "Decreto o acuerdo de creación"},
    {"id_tipo_documento", tipo_documento::otra_identificacion, "Otra identificación"},
    {"id_tipo_trx_obligacion", tipo_trx_obligacion::pago, "Pago"},
    {"id_tipo_trx_obligacion", tipo_trx_obligacion::desembolso, "Desembolso"},
    {"id_estado_bien", estado_bien::en_posesion, "En posesión"},
    {"id_estado_bien", estado_bien::vendido, "Vendido"},
    {"id_estado_bien", estado_bien::en_proceso_venta, "En proceso de venta"},
    {"id_estado_bien", estado_bien::dado_de_baja, "Dado de baja"},
    {"id_tipo_fondo_colocacion", tipo_fondo_colocacion::fondos_propios, "Fondos propios"},
    {"id_tipo_fondo_colocacion", tipo_fondo_colocacion::instituciones_pais,
     "Fondos de instituciones financieras del país"},
    {"id_tipo_fondo_colocacion", tipo_fondo_colocacion::instituciones_exterior,
     "Fondos de instituciones financieras del exterior"},
    {"id_tipo_fondo_colocacion", tipo_fondo_colocacion::gubernamentales, "Fondos gubernamentales"},
    {"id_tipo_fondo_colocacion", tipo_fondo_colocacion::fideicomisos, "Fideicomisos"},
    {"id_tipo_fondo_colocacion", tipo_fondo_colocacion::otras_fuentes, "Otras fuentes"},
};

// A named set and the labels that make a code belong to it.
struct ConjuntoNombrado {
  // Shown only in failure messages.
  const char* nombre;
  const char* catalogo;
  // The constant array under test, compared as a set, so its order and repeats do not matter.
  std::span<const int64_t> codigos;
  // Decides from a label alone whether that code must be in the set.
  bool (*pertenece)(std::string_view etiqueta);
};

// Each set must equal all catalogue codes whose label passes pertenece. As far as the labels in
// CODIGOS go, CARTERA_ACTIVA is Activo, Vendido-Activo and Adquirido-Activo, and
// CANCELADOS_O_DESINCORPORADOS is Cancelado, Desincorporado and Adquirido-Desincorporado. NORMALES
// is A and A1, D_O_E is D, D1, D2, D3 and E, and CORDOBAS is both Córdoba labels. The TODAS sets
// accept every label, so they must hold every numeric code of their catalogue.
const ConjuntoNombrado CONJUNTOS[] = {
    {"estado::CARTERA_ACTIVA", "id_estado_credito", estado::CARTERA_ACTIVA,
     [](std::string_view et) { return et.ends_with("Activo"); }},
    {"estado::DESINCORPORADOS", "id_estado_credito", estado::DESINCORPORADOS,
     [](std::string_view et) { return et.ends_with("Desincorporado"); }},
    {"estado::CANCELADOS_O_DESINCORPORADOS", "id_estado_credito", estado::CANCELADOS_O_DESINCORPORADOS,
     [](std::string_view et) { return et == "Cancelado" || et.ends_with("Desincorporado"); }},
    {"agrupacion::TODAS", "id_tipo_agrupacion_credito", agrupacion::TODAS, [](std::string_view) { return true; }},
    {"clasificacion::TODAS", "id_clasificacion_credito", clasificacion::TODAS, [](std::string_view) { return true; }},
    {"clasificacion::NORMALES", "id_clasificacion_credito", clasificacion::NORMALES,
     [](std::string_view et) { return et.starts_with("A"); }},
    {"clasificacion::D_O_E", "id_clasificacion_credito", clasificacion::D_O_E,
     [](std::string_view et) { return et.starts_with("D") || et == "E"; }},
    {"moneda::CORDOBAS", "id_moneda", moneda::CORDOBAS, [](std::string_view et) { return et.starts_with("Córdoba"); }},
    {"tipo_persona::NATURALES", "id_tipo_persona", tipo_persona::NATURALES,
     [](std::string_view et) { return et.starts_with("Persona natural"); }},
    {"tipo_persona::JURIDICAS", "id_tipo_persona", tipo_persona::JURIDICAS,
     [](std::string_view et) { return et.starts_with("Persona jurídica"); }},
};

class CodigosNombrados : public ::testing::Test {
protected:
  // Points the resources variable at the source tree, so the catalogue read is the one in the
  // sources. Members initialise in declaration order, so this must stay above etiquetas_, which is
  // loaded with the variable already set.
  prueba::VariableEntorno recursos_{VARIABLE_DIR_RECURSOS, ZEMA_DIR_FUENTES};
  // Loaded once for each test, since gtest builds a new fixture per test.
  const EtiquetasCatalogos etiquetas_ = cargar_etiquetas_catalogos_locales();

  // The catalogue's label of the code; "(sin catálogo)" or "(sin código)" when the file lacks either.
  std::string etiqueta(const std::string& catalogo, int64_t codigo) const {
    // A missing catalogue and a missing code give distinct texts that no expected label equals, so
    // the failure message shows which one is absent.
    const auto cat = etiquetas_.find(catalogo);
    if (cat == etiquetas_.end()) return "(sin catálogo)";
    // Keys are the plain codes, as in 101 and not 00000101.
    const auto et = cat->second.find(std::to_string(codigo));
    return et == cat->second.end() ? "(sin código)" : et->second;
  }
};

TEST_F(CodigosNombrados, EachNameIsTheCodeItsCatalogueLabelsSo) {
  for (const CodigoNombrado& c : CODIGOS) {
    EXPECT_EQ(etiqueta(c.catalogo, c.codigo), c.etiqueta) << c.catalogo << " " << c.codigo;
    // Interest and principal share the periods.
    if (std::string(c.catalogo) == "id_periodo_cobro_principal") {
      // A missing id_periodo_cobro_interes catalogue shows up here as (sin catálogo) for every
      // period.
      EXPECT_EQ(etiqueta("id_periodo_cobro_interes", c.codigo), c.etiqueta) << c.codigo;
    }
  }
  // The consolidating row of the balance sheet must not collide with a currency of the catalogue.
  EXPECT_EQ(etiqueta("id_moneda", moneda::integradora), "(sin código)");
}

// The sets whose meaning the labels show hold exactly the codes with those labels.
TEST_F(CodigosNombrados, NamedSetsHoldTheCodesTheirLabelsDescribe) {
  for (const ConjuntoNombrado& c : CONJUNTOS) {
    std::set<int64_t> esperados;
    // at throws if the catalogue is absent, which fails the test rather than giving an empty
    // expected set.
    for (const auto& [codigo, et] : etiquetas_.at(c.catalogo)) {
      int64_t n = 0;
      // Keys that do not start with a number, such as an empty code, are skipped; only ec is
      // checked, so a key is taken by its leading digits.
      const auto leido = std::from_chars(codigo.data(), codigo.data() + codigo.size(), n);
      if (leido.ec == std::errc() && c.pertenece(et)) esperados.insert(n);
    }
    // Comparing as sets makes a code missing from the constant and a stray code in it fail alike.
    EXPECT_EQ(std::set<int64_t>(c.codigos.begin(), c.codigos.end()), esperados) << c.nombre;
  }
}

}  // namespace
}  // namespace zema
