#include "rules/reglas_registro.h"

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
  duplicados_credito(e, h);
  duplicados_persona(e, h);
  duplicados_credito_persona(e, h);
  // The passes read only the environment: each writes into a sink of its own,
  // two threads take them in turn, and the sinks are appended in pass order, so
  // the findings come out exactly as one thread running them in order would give.
  const size_t creditos = e.credito.num_filas();
  const size_t mitad = creditos / 2;
  const std::function<void(Hallazgos&)> pasadas[] = {
      [&](Hallazgos& s) { pasada_credito(e, s, 0, mitad); },
      [&](Hallazgos& s) { pasada_credito(e, s, mitad, creditos); },
      [&](Hallazgos& s) { pasada_periodo_anterior(e, s); },
      [&](Hallazgos& s) { pasada_persona(e, s); },
      [&](Hallazgos& s) { pasada_credito_persona(e, s); },
  };
  constexpr size_t num_pasadas = std::size(pasadas);
  std::vector<Hallazgos> salidas(num_pasadas, h.vacia());
  repartir_tareas(num_pasadas, 2, [&](size_t i) { pasadas[i](salidas[i]); });
  for (size_t i = 0; i < num_pasadas; ++i) h.anexar(std::move(salidas[i]));
}

}  // namespace zema
