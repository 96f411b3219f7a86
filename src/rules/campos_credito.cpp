#include "rules/campos_credito.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "intake/conversiones.h"
#include "rules/entorno.h"

namespace zema {

namespace {

using C = ColCredito;

constexpr Regla CREDITO_DUPLICADO{"01.001.032", "id_credito", "Único",
                                  "El crédito se encuentra duplicado en la tabla de créditos."};

constexpr Regla IDENTIFICADOR_VACIO{"01.001.030", "id_credito", "No vacío",
                                    "El número del crédito siempre debe ser registrado"};

constexpr Regla MONTO_ORIGINAL{"01.001.033", "mto_original", "> 0", "Monto original debe ser mayor a cero"};

// A field that may not be negative, with its rule.
struct NoNegativo {
  ColCredito campo;
  Regla regla;
};

// Step 7: balances and counts of the record.
constexpr NoNegativo NO_NEGATIVOS_PRIMERO[] = {
    {C::provision, {"01.001.037", "provision", ">= 0", "provision no puede ser negativo"}},
    {C::interes_corriente, {"01.001.038", "interes_corriente", ">= 0", "interes_corriente no puede ser negativo"}},
    {C::interes_vencidos, {"VALOR_NEGATIVO", "interes_vencidos", ">= 0", "interes_vencidos no puede ser negativo"}},
    {C::dias_mora_principal,
     {"01.001.063", "dias_mora_principal", ">= 0", "dias_mora_principal no puede ser negativo"}},
    {C::dias_mora_interes, {"01.001.063", "dias_mora_interes", ">= 0", "dias_mora_interes no puede ser negativo"}},
    {C::mto_en_mora, {"01.001.114", "mto_en_mora", ">= 0", "mto_en_mora no puede ser negativo"}},
    {C::saldo, {"01.001.104", "saldo", ">= 0", "saldo no puede ser negativo"}},
};

// Reports every field of `tabla` whose amount is below zero, in table order.
template <size_t N>
void _no_negativos(const NoNegativo (&tabla)[N], const FilaCredito& f, SalidaCredito& s) {
  for (const NoNegativo& n : tabla) {
    const double valor = f.decimal(n.campo);
    if (valor < 0) s.agregar(n.regla, {.valor = formato_monto(valor)});
  }
}

}  // namespace

void declarar_reglas_campos_credito(ReglasDeclaradas& reglas) {
  reglas.push_back(&CREDITO_DUPLICADO);
  reglas.push_back(&IDENTIFICADOR_VACIO);
  reglas.push_back(&MONTO_ORIGINAL);
  for (const NoNegativo& n : NO_NEGATIVOS_PRIMERO) reglas.push_back(&n.regla);
}

void duplicados_credito(const EntornoReglas& e, Hallazgos& h) {
  // Identifiers in order of first occurrence, with how many records carry each.
  std::unordered_map<std::string_view, size_t> veces;
  std::vector<std::string_view> orden;
  const size_t n = e.credito.num_filas();
  veces.reserve(n);
  for (size_t fila = 0; fila < n; ++fila) {
    const std::string_view id = e.credito.texto(fila, C::id_credito);
    if (veces[id]++ == 0) orden.push_back(id);
  }
  for (const std::string_view id : orden)
    if (veces[id] > 1) h.agregar(Lista::credito, "ICC_Credito", id, CREDITO_DUPLICADO, {.valor = std::string(id)});
}

void paso_identificador_vacio(const EntornoReglas&, const FilaCredito& f, SalidaCredito& s) {
  if (f.cid.empty()) s.agregar(IDENTIFICADOR_VACIO);
}

void paso_catalogos_credito(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}
void paso_municipio(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}
void paso_destino(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}
void paso_fechas(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}

void paso_monto_original(const EntornoReglas&, const FilaCredito& f, SalidaCredito& s) {
  const double monto = f.decimal(C::mto_original);
  if (monto <= 0) s.agregar(MONTO_ORIGINAL, {.valor = formato_monto(monto)});
}

void paso_no_negativos_primero(const EntornoReglas&, const FilaCredito& f, SalidaCredito& s) {
  _no_negativos(NO_NEGATIVOS_PRIMERO, f, s);
}

void paso_tipo_cambio(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}
void paso_tasa_contrato(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}
void paso_periodos_cobro(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}
void paso_modalidad_empresarial(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}
void paso_credito_grupal(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}
void paso_analista(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}
void paso_cuotas_comision(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}
void paso_tipo_cambio_oficina_sindicado(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}
void paso_no_negativos_segundo(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}
void paso_tasas_tipo_cambio_oficial(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}
void paso_moneda_linea(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}
void paso_grupo_credito_individual(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}
void paso_vencimiento_posterior(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}
void paso_modalidad_consumo(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}

}  // namespace zema
