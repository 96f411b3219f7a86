#pragma once
// The layout of the result workbook, declared once: every sheet, in order, with
// the part of the report it shows, its header row, note, number formats, widths
// and highlights. The ten-sheet workbook of the ICC-only run and the
// thirteen-sheet one of the run with the ledger are both written from it.
#include <filesystem>
#include <string_view>
#include <variant>
#include <vector>

#include "ejecucion/informe.h"
#include "libro/formato_libro.h"
#include "libro/libro_resultado.h"
#include "nucleo/control.h"

namespace zema {

// Where a sheet's rows come from in the report.
using FuenteHoja = std::variant<TablaValores Informe::*, TablaDiferida Informe::*, ListaHallazgos Informe::*>;

struct HojaDiseno {
  std::string_view nombre;
  FuenteHoja fuente;
  bool solo_con_contabilidad = false;  // only in the workbook of a run with the ledger
  size_t fila_encabezado = 0;          // 0-based; 3 leaves room for the note above it
  bool con_procedencia = false;        // the record of the run goes under this table
  DisenoHoja diseno;
};

// Every sheet the workbook may hold, in workbook order.
const std::vector<HojaDiseno>& diseno_libro();

// The declared sheet named `nombre`, or null.
const HojaDiseno* buscar_hoja_diseno(std::string_view nombre);

// The sheets of `informe`, in order: all of them for a run with the ledger, else
// those that do not need it. They refer to the report, which must outlive them;
// `espacio` keeps the row views of the finding lists.
std::vector<HojaLibro> hojas_informe(const Informe& informe, std::vector<TablaDiferida>& espacio);

// Writes the workbook of `informe` at `ruta` (see escribir_libro_resultado). With a
// `control`, the writing reports each sheet and stops with EjecucionCancelada on a
// request to stop made before the workbook starts to replace the file at `ruta`.
void escribir_informe(const Informe& informe, const std::filesystem::path& ruta, OpcionesLibro opciones = {},
                      ControlEjecucion* control = nullptr);

}  // namespace zema
