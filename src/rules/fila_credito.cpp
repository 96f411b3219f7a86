/*
 * Resolves each credit column's position once per table. Per record, it reads the codes,
 * delinquency days and dates that several rules share, so the rules do not parse them again.
 */
#include "rules/fila_credito.h"

#include <algorithm>

namespace zema {

VistaCredito::VistaCredito(const Tabla& tabla) : tabla_(&tabla) {
  // A negative position marks a column the table lacks; reads of it give empty text.
  for (size_t i = 0; i < NUM_COLUMNAS_CREDITO; ++i) posicion_[i] = tabla.indice_columna(NOMBRES_COLUMNAS_CREDITO[i]);
}

FilaCredito::FilaCredito(const VistaCredito& vista, size_t fila_) : fila(fila_), vista_(&vista) {
  using C = ColCredito;
  cid = vista.texto(fila, C::id_credito);
  estado = vista.entero(fila, C::id_estado_credito);
  situ = vista.entero(fila, C::id_situacion_credito);
  grupo = vista.entero(fila, C::id_tipo_agrupacion_credito);
  tipo_credito = vista.entero(fila, C::id_tipo_credito);
  modalidad = vista.entero(fila, C::id_modalidad_credito);
  clas = vista.entero(fila, C::id_clasificacion_credito);
  moneda = vista.entero(fila, C::id_moneda);
  metodologia = vista.entero(fila, C::id_met_atencion);
  periodo_principal = vista.entero(fila, C::id_periodo_cobro_principal);
  periodo_interes = vista.entero(fila, C::id_periodo_cobro_interes);
  // Read through decimal(), which caches them. For example, 10 principal days and 40 interest days
  // give dias_mora_maximos 40.
  dias = decimal(C::dias_mora_principal);
  dias_interes = decimal(C::dias_mora_interes);
  dias_mora_maximos = std::max(dias, dias_interes);
  // Text that does not read as yyyymmdd leaves the date empty.
  fecha_otorgamiento = leer_fecha_yyyymmdd(vista.texto(fila, C::fecha_otorgamiento));
  fecha_vencimiento = leer_fecha_yyyymmdd(vista.texto(fila, C::fecha_vencimiento_credito));
  fecha_estado = leer_fecha_yyyymmdd(vista.texto(fila, C::fecha_estado));
}

}  // namespace zema
