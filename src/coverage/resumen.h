#pragma once
// The summary of a run's findings: one row per file label and rule code with
// the rule's description, the fields it named and how many findings it gave.
#include <map>
#include <string>
#include <vector>

#include "nucleo/inconsistencia.h"
#include "nucleo/tabla.h"

namespace zema {

// Columns of a finding summary.
inline const std::vector<std::string> COLUMNAS_RESUMEN = {"Archivo", "Regla", "Descripción", "Campo", "Cantidad"};

// How the rows of a summary are ordered and its fields combined.
enum class OrdenResumen {
  // The ICC files: most findings first, then by file label and code; the fields are the
  // distinct comma-separated names in order of first appearance; a rule without a
  // description takes the Detalle of the first finding of its row.
  por_cantidad,
  // The ledger: by file label and code; the fields are the distinct trimmed Campo texts
  // in ascending order; a rule without a description takes the Detalle of its code's
  // first finding in any file.
  por_codigo,
};

// Distinct comma-separated field names of a summary group, in order of first appearance.
std::string combinar_campos_resumen(const std::vector<std::string>& campos);

// Findings counted per file and rule; `descripciones` gives a rule's description by code.
// Texts are compared by code point.
TablaValores construir_resumen(const std::vector<const ListaHallazgos*>& listas,
                               const std::map<std::string, std::string>& descripciones,
                               OrdenResumen orden = OrdenResumen::por_cantidad);

}  // namespace zema
