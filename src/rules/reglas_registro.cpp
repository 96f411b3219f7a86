#include "rules/reglas_registro.h"

#include <algorithm>
#include <functional>
#include <vector>

#include <fmt/format.h>

#include "nucleo/control.h"
#include "nucleo/error.h"
#include "nucleo/hilos.h"
#include "rules/campos_credito.h"
#include "rules/ciclo_vida.h"
#include "rules/clasificacion_provision.h"
#include "rules/cruces.h"
#include "rules/cuentas_tramos.h"
#include "rules/periodo_anterior.h"
#include "rules/personas.h"

namespace zema {

namespace {

// Slices of the record passes: enough for both threads to end together, each
// large enough that its own sink and the append cost nothing next to its work.
constexpr size_t RODAJAS_CREDITO = 16;
constexpr size_t RODAJAS_PERSONA = 8;
constexpr size_t RODAJAS_RELACION = 4;
constexpr size_t FILAS_MINIMAS_RODAJA = 2048;

}  // namespace

const ReglasDeclaradas& reglas_declaradas() {
  static const ReglasDeclaradas reglas = [] {
    ReglasDeclaradas r;
    declarar_reglas_campos_credito(r);
    declarar_reglas_ciclo_vida(r);
    declarar_reglas_periodo_anterior(r);
    declarar_reglas_cuentas_tramos(r);
    declarar_reglas_clasificacion_provision(r);
    declarar_reglas_personas(r);
    declarar_reglas_cruces(r);
    return r;
  }();
  return reglas;
}

void pasada_credito(const EntornoReglas& e, Hallazgos& h, size_t desde, size_t hasta) {
  for (size_t fila = desde; fila < hasta; ++fila) {
    comprobar_cada(fila);
    const FilaCredito f(e.credito, fila);
    SalidaCredito s(h, f.cid);
    paso_identificador_vacio(e, f, s);                  // 1
    paso_catalogos_credito(e, f, s);                    // 2
    paso_municipio(e, f, s);                            // 3
    paso_destino(e, f, s);                              // 4
    paso_fechas(e, f, s);                               // 5
    paso_monto_original(e, f, s);                       // 6
    paso_no_negativos_primero(e, f, s);                 // 7
    paso_tipo_cambio(e, f, s);                          // 8
    paso_clasificacion_saldo_estado(e, f, s);           // 9
    paso_tasa_contrato(e, f, s);                        // 10
    paso_creditos_origen(e, f, s);                      // 11
    paso_periodos_cobro(e, f, s);                       // 12
    paso_modo_pago_intereses(e, f, s);                  // 13
    paso_estado_situacion(e, f, s);                     // 14
    paso_formato_cuenta(e, f, s);                       // 15
    paso_prorroga_datos(e, f, s);                       // 16
    paso_monto_saneado(e, f, s);                        // 17
    paso_modalidad_empresarial(e, f, s);                // 18
    paso_credito_grupal(e, f, s);                       // 19
    paso_provision_cartera_activa(e, f, s);             // 20
    paso_analista(e, f, s);                             // 21
    paso_cuotas_comision(e, f, s);                      // 22
    paso_tipo_cambio_oficina_sindicado(e, f, s);        // 23
    paso_no_negativos_segundo(e, f, s);                 // 24
    paso_prorroga_fechas(e, f, s);                      // 25
    paso_tasas_tipo_cambio_oficial(e, f, s);            // 26
    paso_moneda_linea(e, f, s);                         // 27
    paso_grupo_credito_individual(e, f, s);             // 28
    paso_vencimiento_posterior(e, f, s);                // 29
    paso_situacion_no_aplica(e, f, s);                  // 30
    paso_mora_mayor_90(e, f, s);                        // 31
    paso_clasificacion_situacion(e, f, s);              // 32
    paso_modalidad_consumo(e, f, s);                    // 33
    paso_clasificacion_provision(e, f, s);              // 34
    paso_monto_mora(e, f, s);                           // 35
    paso_cancelados(e, f, s);                           // 36
    paso_desincorporados(e, f, s);                      // 37
    paso_saneados(e, f, s);                             // 38
    paso_saldo_tramos(e, f, s);                         // 39
    paso_cuenta_contable(e, f, s);                      // 40
    paso_analista_existente(e, f, s);                   // 41
    paso_credito_en_relacion(e, f, s);                  // 42
    paso_linea_credito(e, f, s);                        // 43
  }
}

void ejecutar_reglas_registro(const EntornoReglas& e, Hallazgos& h) {
  // Every piece reads only the environment and writes into a sink of its own;
  // the sinks are appended in the order of one thread running the rules in turn
  // (duplicates, credits, previous period, persons, relations), so the findings
  // come out exactly as that thread would give them. The passes over records are
  // cut into slices so both threads stay busy to the end; the whole-file pieces
  // (duplicates, previous period) are taken first, the slices fill in after them.
  struct Pieza {
    size_t orden;  // position of its findings in the one-thread order
    std::function<void(Hallazgos&)> hacer;
  };
  std::vector<Pieza> por_filas;  // the slices, in one-thread order
  size_t orden = 3;  // after the three duplicate checks
  const auto en_rodajas = [&](size_t filas, size_t rodajas, auto pasada) {
    rodajas = std::max<size_t>(1, std::min(rodajas, filas / FILAS_MINIMAS_RODAJA));
    for (size_t r = 0; r < rodajas; ++r) {
      const size_t desde = filas * r / rodajas, hasta = filas * (r + 1) / rodajas;
      por_filas.push_back({orden++, [&e, pasada, desde, hasta](Hallazgos& s) { pasada(e, s, desde, hasta); }});
    }
  };
  en_rodajas(e.credito.num_filas(), RODAJAS_CREDITO, pasada_credito);
  const size_t periodo = orden++;
  en_rodajas(e.entradas.persona ? e.entradas.persona->num_filas() : 0, RODAJAS_PERSONA,
             [](const EntornoReglas& en, Hallazgos& s, size_t d, size_t a) { pasada_persona(en, s, d, a); });
  en_rodajas(e.entradas.credito_persona ? e.entradas.credito_persona->num_filas() : 0, RODAJAS_RELACION,
             [](const EntornoReglas& en, Hallazgos& s, size_t d, size_t a) { pasada_credito_persona(en, s, d, a); });
  std::vector<Pieza> piezas = {{0, [&e](Hallazgos& s) { duplicados_credito(e, s); }},
                                {1, [&e](Hallazgos& s) { duplicados_persona(e, s); }},
                                {2, [&e](Hallazgos& s) { duplicados_credito_persona(e, s); }},
                                {periodo, [&e](Hallazgos& s) { pasada_periodo_anterior(e, s); }}};
  piezas.insert(piezas.end(), por_filas.begin(), por_filas.end());

  std::vector<Hallazgos> salidas(piezas.size(), h.vacia());
  repartir_tareas(piezas.size(), 2, [&](size_t i) { piezas[i].hacer(salidas[piezas[i].orden]); });
  for (Hallazgos& s : salidas) h.anexar(std::move(s));
}

}  // namespace zema
