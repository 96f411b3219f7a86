#include "rules/clasificacion_provision.h"

#include "intake/conversiones.h"
#include "rules/entorno.h"

namespace zema {

void declarar_reglas_clasificacion_provision(ReglasDeclaradas&) {}

BaseClasificacion calcular_base_clasificacion(const VistaCredito& credito, const Tabla&, const PorcentajesProvision&) {
  BaseClasificacion base;
  base.contagio.resize(credito.num_filas());
  base.fuentes.resize(credito.num_filas());
  return base;
}

void paso_clasificacion_provision(const EntornoReglas&, const FilaCredito&, SalidaCredito&) {}

void construir_tablas_clasificacion(const EntornoReglas&, TablaValores& clasificacion, TablaValores& situacion) {
  clasificacion.columnas = COLUMNAS_CLASIFICACION;
  situacion.columnas = COLUMNAS_SITUACION;
}

}  // namespace zema
