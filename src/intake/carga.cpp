/*
 * Loads one report file into a table of texts. It picks the xlsx or text reader by extension and,
 * for xlsx, optionally cleans every cell. It then normalises the column names and checks them
 * against the expected list, recording findings and adding missing columns empty. An xlsx grid
 * becomes a table by testing whether its first row is a header. Running out of memory anywhere in
 * the load becomes an ErrorZema that names the file.
 */
#include "intake/carga.h"
#include "intake/reglas_estructura.h"

#include <algorithm>
#include <filesystem>
#include <new>
#include <stdexcept>

#include "nucleo/control.h"
#include "nucleo/error.h"
#include "nucleo/conversiones.h"
#include "intake/lector_xlsx.h"
#include "nucleo/hilos.h"
#include "nucleo/texto.h"

namespace zema {

namespace {

bool _contiene(const std::vector<std::string>& lista, const std::string& valor) {
  return std::find(lista.begin(), lista.end(), valor) != lista.end();
}

}  // namespace

std::string extension_archivo(const std::string& ruta) {
  const std::string nombre = std::filesystem::path(ruta).filename().string();
  const size_t punto = nombre.rfind('.');
  // Only the file name is searched, so a dot in a folder name is ignored:
  // "datos.v2/ICC_Credito.CSV" gives ".csv", and a name with no dot gives empty text.
  return punto == std::string::npos ? std::string() : a_minusculas(std::string_view(nombre).substr(punto));
}

Tabla tabla_desde_cuadricula_xlsx(Tabla cuadricula, const std::vector<std::string>& columnas_esperadas) {
  const size_t filas = cuadricula.num_filas(), num_columnas = cuadricula.num_columnas();
  if (filas == 0 || num_columnas == 0) {
    Tabla vacia;
    for (const auto& c : columnas_esperadas) vacia.agregar_columna(c);
    return vacia;
  }
  std::vector<std::string_view> primera;
  for (size_t j = 0; j < num_columnas; ++j) primera.push_back(limpiar_texto(cuadricula.celda(0, j)));

  if (!parece_encabezado(primera, columnas_esperadas)) {
    for (size_t j = 0; j < num_columnas; ++j) {
      // The grid is kept whole with positional names: with 3 expected names and 5 columns, columns
      // 3 and 4 become "columna_extra_1" and "columna_extra_2".
      cuadricula.renombrar_columna(j, j < columnas_esperadas.size()
                                          ? columnas_esperadas[j]
                                          : "columna_extra_" + std::to_string(j - columnas_esperadas.size() + 1));
    }
    return cuadricula;
  }

  // The header row gives the names; the other rows keep their cells, which
  // stay views into the grid's buffer once it moves to the new table.
  Tabla tabla(std::vector<std::string>(primera.begin(), primera.end()));
  Tabla::Llenado llenado(tabla);
  llenado.reservar_filas(filas - 1);
  // Cells are recorded as offsets from the grid buffer's start rather than as pointers, so they
  // still resolve once that buffer is moved into the new table.
  const char* base = Tabla::Llenado(cuadricula).buffer().data();
  std::vector<std::pair<size_t, size_t>> refs(num_columnas);
  for (size_t f = 1; f < filas; ++f) {
    for (size_t j = 0; j < num_columnas; ++j) {
      const std::string_view v = cuadricula.celda(f, j);
      refs[j] = {static_cast<size_t>(v.data() - base), v.size()};
    }
    llenado.agregar_fila_refs(refs);
  }
  // The move must follow the loop: every offset is taken from the grid before its buffer changes
  // owner.
  llenado.buffer() = std::move(Tabla::Llenado(cuadricula).buffer());
  return tabla;
}

void limpiar_celdas(Tabla& tabla) {
  const auto limpiar = [](std::string_view v) { return limpiar_texto(v); };
  const size_t columnas = tabla.num_columnas();
  // Small or single-column tables stay on one thread: 50,000 rows by 3 columns is 150,000 cells,
  // under the threshold.
  if (tabla.num_filas() * columnas < 200'000 || columnas < 2) {
    tabla.transformar_celdas(limpiar);
    return;
  }
  Tabla::Llenado(tabla).separar_columnas();  // the two halves then touch disjoint data
  // With 5 columns, task 0 cleans columns 0–1 and task 1 cleans columns 2–4.
  const size_t mitad = columnas / 2;
  // Column by column, so a request to stop the run is seen between two.
  repartir_tareas(2, 2, [&](size_t i) {
    for (size_t c = i == 0 ? 0 : mitad; c < (i == 0 ? mitad : columnas); ++c) {
      comprobar_cancelacion();
      tabla.transformar_columnas(c, c + 1, limpiar);
    }
  });
}

void revisar_columnas(ResultadoCarga& carga, const std::vector<std::string>& columnas_esperadas,
                      const std::string& archivo, const MapaAlias* aliases) {
  Tabla& tabla = carga.tabla;
  normalizar_columnas(tabla, aliases);
  const std::vector<std::string> columnas = tabla.columnas();
  std::vector<std::string> faltantes, extras;
  for (const auto& e : columnas_esperadas)
    if (!_contiene(columnas, e)) faltantes.push_back(e);
  for (const auto& c : columnas)
    if (!_contiene(columnas_esperadas, c)) extras.push_back(c);

  auto& hallazgos = carga.inconsistencias;
  // An order finding is raised only when the names match as sets but differ in sequence, since
  // missing or extra names get their own findings.
  if (faltantes.empty() && extras.empty() && columnas != columnas_esperadas)
    hallazgos.push_back(hallazgo(archivo, "encabezado", ESTRUCTURA_COLUMNAS,
                                 {.valor = unir_nombres(columnas, "|"),
                                  .esperado = unir_nombres(columnas_esperadas, "|"),
                                  .detalle = "El orden de columnas no coincide exactamente con la estructura del manual."}));
  agregar_faltantes_y_extras(hallazgos, archivo, "archivo", faltantes, extras);
  // Missing columns are added after the findings are recorded, so they are still reported while
  // later code can rely on every expected column existing.
  for (const auto& f : faltantes)
    if (!tabla.tiene_columna(f)) tabla.agregar_columna(f);
}

ResultadoCarga cargar_tabla(const std::string& ruta, const std::vector<std::string>& columnas_esperadas,
                            const std::string& archivo, const MapaAlias* aliases, bool allow_empty,
                            const EspecificacionesArchivo* especificaciones, bool limpiar) {
  const std::string extension = extension_archivo(ruta);
  // The extension is checked before anything is read, so an unsupported file fails with its own
  // message rather than the memory one.
  if (extension != ".xlsx" && extension != ".txt" && extension != ".csv" && extension != ".tsv")
    throw ErrorZema("Formato no soportado para " + archivo + ": " + extension + ". Use .txt, .csv, .tsv o .xlsx.");
  // Memory runs out only past the estimates the readers check; the message
  // still names the file.
  try {
    ResultadoCarga carga;
    if (extension == ".xlsx") {
      carga.tabla = tabla_desde_cuadricula_xlsx(leer_hoja_xlsx(ruta), columnas_esperadas);
      if (limpiar) limpiar_celdas(carga.tabla);
    } else {
      carga = leer_tabla_texto(ruta, columnas_esperadas, archivo, allow_empty, especificaciones, limpiar);
    }
    revisar_columnas(carga, columnas_esperadas, archivo, aliases);
    return carga;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  // Both caught types fall through to this throw; any other exception, including the readers'
  // ErrorZema, passes out unchanged.
  throw ErrorZema("No hay memoria suficiente para leer el archivo " + archivo + " (" + ruta +
                  "). Cierre otros programas o divida el archivo.");
}

}  // namespace zema
