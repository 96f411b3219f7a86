#pragma once
// What one run found, as plain data: the finding lists, the summary, the
// classification and state rows, the ledger comparison, coverage and the
// documentation tables, and the record of what produced it. The workbook is
// written from it (diseno_libro.h) and knows nothing of how it was computed.
#include "libro/libro_resultado.h"
#include "nucleo/inconsistencia.h"
#include "nucleo/tabla.h"

namespace zema {

struct Informe {
  bool con_contabilidad = false;  // the ledger was part of the run (thirteen sheets)

  TablaValores resumen;  // findings counted per file and rule
  ListaHallazgos credito;
  ListaHallazgos persona;
  ListaHallazgos cruces;
  ListaHallazgos otras;
  ListaHallazgos isc;
  TablaValores cuadre;  // the fourteen portfolio-versus-ledger concepts
  TablaDiferida clasificacion;
  TablaDiferida situacion;
  TablaValores cobertura;      // official ICC rules with their criteria, then the informative rows
  TablaValores cobertura_isc;  // official ISC rules and the ledger's own checks
  TablaValores validaciones_excluidas;
  TablaValores catalogo_cuentas;

  ProcedenciaLibro procedencia;
};

}  // namespace zema
