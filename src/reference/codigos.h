#pragma once
// Names of the catalogue codes the rules branch on, one small namespace per
// catalogue of catalogos.json, with the sets of codes several rules share. The
// comment of each code is the catalogue's label.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>

namespace zema {

// A code read from a cell: a whole number, absent when the cell is empty, a
// null marker ("N/D", "N/A", "NA") or not a number. Absent matches no code.
using Codigo = std::optional<int64_t>;

// True when the code is present and equal to one of `codigos`.
constexpr bool es_uno_de(Codigo codigo, std::initializer_list<int64_t> codigos) {
  if (!codigo) return false;
  for (int64_t c : codigos)
    if (*codigo == c) return true;
  return false;
}
constexpr bool es_uno_de(Codigo codigo, std::span<const int64_t> codigos) {
  if (!codigo) return false;
  for (int64_t c : codigos)
    if (*codigo == c) return true;
  return false;
}

namespace estado {  // id_estado_credito
inline constexpr int64_t recibida = 1;                   // Recibida
inline constexpr int64_t en_estudio = 2;                 // En Estudio
inline constexpr int64_t aprobada = 3;                   // Aprobada
inline constexpr int64_t negada = 4;                     // Negada
inline constexpr int64_t protocolizada = 5;              // Protocolizada
inline constexpr int64_t activo = 6;                     // Activo
inline constexpr int64_t cancelado = 7;                  // Cancelado
inline constexpr int64_t vendido_activo = 8;             // Vendido-Activo
inline constexpr int64_t adquirido_activo = 9;           // Adquirido-Activo
inline constexpr int64_t desincorporado = 10;            // Desincorporado
inline constexpr int64_t adquirido_desincorporado = 11;  // Adquirido-Desincorporado

// The request states, before the credit enters the portfolio.
inline constexpr std::array<int64_t, 5> PREVIOS_A_CARTERA = {recibida, en_estudio, aprobada, negada, protocolizada};
// The states a portfolio report may carry.
inline constexpr std::array<int64_t, 6> REPORTABLES = {activo,           cancelado,      vendido_activo,
                                                       adquirido_activo, desincorporado, adquirido_desincorporado};
// The active portfolio: the credit is on the balance sheet with a balance.
inline constexpr std::array<int64_t, 3> CARTERA_ACTIVA = {activo, vendido_activo, adquirido_activo};
// Removed from the balance sheet.
inline constexpr std::array<int64_t, 2> DESINCORPORADOS = {desincorporado, adquirido_desincorporado};
// Closed: no balance is left to carry.
inline constexpr std::array<int64_t, 3> CANCELADOS_O_DESINCORPORADOS = {cancelado, desincorporado,
                                                                        adquirido_desincorporado};
}  // namespace estado

constexpr bool es_previo_a_cartera(Codigo e) { return es_uno_de(e, estado::PREVIOS_A_CARTERA); }
constexpr bool es_reportable(Codigo e) { return es_uno_de(e, estado::REPORTABLES); }
constexpr bool es_cartera_activa(Codigo e) { return es_uno_de(e, estado::CARTERA_ACTIVA); }
constexpr bool es_desincorporado(Codigo e) { return es_uno_de(e, estado::DESINCORPORADOS); }
constexpr bool es_cancelado_o_desincorporado(Codigo e) { return es_uno_de(e, estado::CANCELADOS_O_DESINCORPORADOS); }

namespace situacion {  // id_situacion_credito
inline constexpr int64_t no_aplica = 0;       // No Aplica
inline constexpr int64_t vigente = 1;         // Vigente
inline constexpr int64_t prorrogado = 2;      // Prorrogado
inline constexpr int64_t reestructurado = 3;  // Reestructurado
inline constexpr int64_t vencido = 4;         // Vencido
inline constexpr int64_t cobro_judicial = 5;  // Cobro Judicial
inline constexpr int64_t saneado = 6;         // Saneado

// The situations of a credit still in the loan portfolio (accounts 1401 to 1405).
inline constexpr std::array<int64_t, 5> EN_CARTERA = {vigente, prorrogado, reestructurado, vencido, cobro_judicial};
}  // namespace situacion

constexpr bool es_situacion_en_cartera(Codigo s) { return es_uno_de(s, situacion::EN_CARTERA); }

namespace agrupacion {  // id_tipo_agrupacion_credito
inline constexpr int64_t microcredito = 1;            // Microcrédito
inline constexpr int64_t personal = 2;                // Personal
inline constexpr int64_t hipotecario_vivienda = 3;    // Hipotecario vivienda
inline constexpr int64_t desarrollo_empresarial = 4;  // Desarrollo empresarial

// Every loan group of the catalogue.
inline constexpr std::array<int64_t, 4> TODAS = {microcredito, personal, hipotecario_vivienda, desarrollo_empresarial};
}  // namespace agrupacion

// True for a loan group of the catalogue, the ones with accounts, provision and day tables.
constexpr bool es_agrupacion_conocida(Codigo g) { return es_uno_de(g, agrupacion::TODAS); }

namespace clasificacion {  // id_clasificacion_credito
inline constexpr int64_t a = 1;   // A
inline constexpr int64_t b = 2;   // B
inline constexpr int64_t c = 3;   // C
inline constexpr int64_t d = 4;   // D
inline constexpr int64_t e = 5;   // E
inline constexpr int64_t a1 = 6;  // A1
inline constexpr int64_t d1 = 7;  // D1
inline constexpr int64_t d2 = 8;  // D2
inline constexpr int64_t d3 = 9;  // D3

// Every classification of the catalogue.
inline constexpr std::array<int64_t, 9> TODAS = {a, b, c, d, e, a1, d1, d2, d3};
// Normal risk: A and A1.
inline constexpr std::array<int64_t, 2> NORMALES = {a, a1};
// The D and E family: D, E, D1, D2 and D3.
inline constexpr std::array<int64_t, 5> D_O_E = {d, e, d1, d2, d3};
}  // namespace clasificacion

constexpr bool es_clasificacion_normal(Codigo c) { return es_uno_de(c, clasificacion::NORMALES); }
constexpr bool es_clasificacion_d_o_e(Codigo c) { return es_uno_de(c, clasificacion::D_O_E); }

namespace moneda {  // id_moneda
// Not in the catalogue: the balance sheet's row that consolidates every currency.
inline constexpr int64_t integradora = 0;
inline constexpr int64_t cordoba_con_mantenimiento = 1;  // Córdoba con mantenimiento de valor
inline constexpr int64_t cordoba = 2;                    // Córdoba
inline constexpr int64_t dolar = 3;                      // Dólar estadounidense

// Amounts converted to córdobas at the exchange rate.
inline constexpr std::array<int64_t, 2> CON_TIPO_CAMBIO = {cordoba_con_mantenimiento, dolar};
// The national currency, with or without maintenance of value.
inline constexpr std::array<int64_t, 2> CORDOBAS = {cordoba_con_mantenimiento, cordoba};
}  // namespace moneda

constexpr bool es_moneda_con_tipo_cambio(Codigo m) { return es_uno_de(m, moneda::CON_TIPO_CAMBIO); }

namespace tipo_credito {  // id_tipo_credito
inline constexpr int64_t empresarial = 1;  // Empresarial
inline constexpr int64_t consumo = 2;      // Consumo
}  // namespace tipo_credito

namespace metodologia {  // id_met_atencion
inline constexpr int64_t individual = 1;          // Individual
inline constexpr int64_t grupo_solidario = 2;     // Grupo solidario
inline constexpr int64_t asociacion_comunal = 3;  // Asociación comunal
}  // namespace metodologia

namespace periodo_cobro {  // id_periodo_cobro_principal and id_periodo_cobro_interes
inline constexpr int64_t no_aplica = 0;       // No aplica
inline constexpr int64_t diario = 1;          // Diario
inline constexpr int64_t semanal = 2;         // Semanal
inline constexpr int64_t catorcenal = 3;      // Catorcenal
inline constexpr int64_t quincenal = 4;       // Quincenal
inline constexpr int64_t mensual = 5;         // Mensual
inline constexpr int64_t bimestral = 6;       // Bimestral
inline constexpr int64_t trimestral = 7;      // Trimestral
inline constexpr int64_t cuatrimestral = 8;   // Cuatrimestral
inline constexpr int64_t semestral = 9;       // Semestral
inline constexpr int64_t anual = 10;          // Anual
inline constexpr int64_t al_vencimiento = 11;  // Al vencimiento
inline constexpr int64_t irregular = 12;      // Irregular
}  // namespace periodo_cobro

namespace tipo_persona {  // id_tipo_persona
inline constexpr int64_t natural_nacional = 1;    // Persona natural nacional
inline constexpr int64_t natural_extranjera = 2;  // Persona natural extranjera
inline constexpr int64_t juridica_nacional = 3;   // Persona jurídica nacional
inline constexpr int64_t juridica_extranjera = 4;  // Persona jurídica extranjera

inline constexpr std::array<int64_t, 2> NATURALES = {natural_nacional, natural_extranjera};
inline constexpr std::array<int64_t, 2> JURIDICAS = {juridica_nacional, juridica_extranjera};
}  // namespace tipo_persona

namespace tipo_persona_juridica {  // id_tipo_persona_juridica
inline constexpr int64_t no_aplica = 0;           // No Aplica
inline constexpr int64_t con_fines_de_lucro = 1;  // Con fines de lucro
inline constexpr int64_t sin_fines_de_lucro = 2;  // Sin fines de lucro
}  // namespace tipo_persona_juridica

namespace genero {  // id_genero
inline constexpr int64_t no_aplica = 0;  // No Aplica
inline constexpr int64_t masculino = 1;  // Masculino
inline constexpr int64_t femenino = 2;   // Femenino
}  // namespace genero

namespace estado_civil {  // id_estado_civil
inline constexpr int64_t no_aplica = 0;       // No Aplica
inline constexpr int64_t soltero = 1;         // Soltero(a)
inline constexpr int64_t casado = 2;          // Casado(a)
inline constexpr int64_t union_de_hecho = 3;  // Unión de hecho estable
inline constexpr int64_t divorciado = 4;      // Divorciado(a)
inline constexpr int64_t viudo = 5;           // Viudo(a)
}  // namespace estado_civil

namespace tipo_documento {  // id_tipo_documento
inline constexpr int64_t cedula_identidad = 1;      // Cédula de identidad nicaragüense
inline constexpr int64_t ruc = 2;                   // Registro Único de Contribuyente (RUC)
inline constexpr int64_t cedula_residencia = 3;     // Cédula de residencia
inline constexpr int64_t pasaporte_nacional = 4;    // Pasaporte nacional
inline constexpr int64_t pasaporte_extranjero = 5;  // Pasaporte extranjero
inline constexpr int64_t carne_cancilleria = 6;     // Carné de Cancillería
inline constexpr int64_t decreto_creacion = 7;      // Decreto o acuerdo de creación
inline constexpr int64_t otra_identificacion = 9;   // Otra identificación

// The documents of a natural person and of a legal person.
inline constexpr std::array<int64_t, 5> DE_PERSONA_NATURAL = {cedula_identidad, cedula_residencia, pasaporte_nacional,
                                                              pasaporte_extranjero, carne_cancilleria};
inline constexpr std::array<int64_t, 3> DE_PERSONA_JURIDICA = {ruc, decreto_creacion, otra_identificacion};
// Residence card or passport: the identifier repeats in id_cedula_residencia.
inline constexpr std::array<int64_t, 3> RESIDENCIA_O_PASAPORTE = {cedula_residencia, pasaporte_nacional,
                                                                  pasaporte_extranjero};
}  // namespace tipo_documento

namespace tipo_trx_obligacion {  // id_tipo_trx_obligacion
inline constexpr int64_t pago = 1;        // Pago
inline constexpr int64_t desembolso = 2;  // Desembolso
}  // namespace tipo_trx_obligacion

namespace estado_bien {  // id_estado_bien
inline constexpr int64_t en_posesion = 1;        // En posesión
inline constexpr int64_t vendido = 2;            // Vendido
inline constexpr int64_t en_proceso_venta = 3;   // En proceso de venta
inline constexpr int64_t dado_de_baja = 4;       // Dado de baja
}  // namespace estado_bien

namespace tipo_fondo_colocacion {  // id_tipo_fondo_colocacion
inline constexpr int64_t fondos_propios = 1;            // Fondos propios
inline constexpr int64_t instituciones_pais = 2;        // Fondos de instituciones financieras del país
inline constexpr int64_t instituciones_exterior = 3;    // Fondos de instituciones financieras del exterior
inline constexpr int64_t gubernamentales = 4;           // Fondos gubernamentales
inline constexpr int64_t fideicomisos = 5;              // Fideicomisos
inline constexpr int64_t otras_fuentes = 99;            // Otras fuentes
}  // namespace tipo_fondo_colocacion

}  // namespace zema
