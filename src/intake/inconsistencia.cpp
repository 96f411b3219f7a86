/*
 * Builds finding rows and turns a list of them into a value table whose columns come from
 * COLUMNAS_INCONSISTENCIAS.
 */
#include "intake/inconsistencia.h"

namespace zema {

FilaInconsistencia fila_inconsistencia(std::string archivo, std::string registro, std::string regla,
                                       std::string campo, std::string valor, std::string esperado,
                                       std::string detalle) {
  return FilaInconsistencia{std::move(archivo), std::move(registro), std::move(regla), std::move(campo),
                            std::move(valor),   std::move(esperado), std::move(detalle)};
}

TablaValores tabla_inconsistencias(const std::vector<FilaInconsistencia>& filas) {
  // Copies the list and reuses the moving overload, so the caller's vector is untouched.
  return tabla_inconsistencias(std::vector<FilaInconsistencia>(filas));
}

TablaValores tabla_inconsistencias(std::vector<FilaInconsistencia>&& filas) {
  TablaValores t;
  t.columnas.assign(COLUMNAS_INCONSISTENCIAS.begin(), COLUMNAS_INCONSISTENCIAS.end());
  t.filas.reserve(filas.size());
  // Each row's seven values take the order of the FilaInconsistencia members, position by position
  // under the columns.
  for (auto& f : filas)
    t.filas.push_back({std::move(f.archivo), std::move(f.registro), std::move(f.regla), std::move(f.campo),
                       std::move(f.valor), std::move(f.valor_esperado), std::move(f.detalle)});
  // Swapping with an empty vector releases the moved-from rows' storage before the table is
  // returned.
  std::vector<FilaInconsistencia>().swap(filas);
  return t;
}

}  // namespace zema
