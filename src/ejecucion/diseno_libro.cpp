/*
 * Declares every workbook sheet once, in workbook order, with its source in the report and its
 * layout, and turns that list into the sheets of one report. hojas_informe drops the three
 * ledger-only sheets when the run had no ledger, leaving ten of the thirteen. It also builds row
 * views for the finding lists in a buffer the caller owns. escribir_informe adds the run's record
 * to the options and passes the sheets to escribir_libro_resultado.
 */
#include "ejecucion/diseno_libro.h"

namespace zema {

namespace {

using E = EstiloCelda;

// A table with a note has its header in the fourth row.
constexpr size_t CON_NOTA = 3;

std::vector<HojaDiseno> _diseno() {
  std::vector<HojaDiseno> hojas;
  // The returned reference is valid only until the next call, since push_back may move the
  // vector's elements; each sheet below is finished before the next one is declared.
  const auto hoja = [&](std::string_view nombre, FuenteHoja fuente) -> HojaDiseno& {
    hojas.push_back(HojaDiseno{nombre, fuente});
    return hojas.back();
  };

  // The order of these calls is the order of the sheets in the workbook.
  hoja("Resumen", &Informe::resumen).con_procedencia = true;
  hoja("Credito_Inconsistencias", &Informe::credito);
  hoja("Persona_Inconsistencias", &Informe::persona);
  hoja("Cruces_Inconsistencias", &Informe::cruces);
  hoja("Otros_Inconsistencias", &Informe::otras);
  hoja("ISC_Inconsistencias", &Informe::isc).solo_con_contabilidad = true;

  HojaDiseno& cuadre = hoja("Cuadre_ICC_ISC", &Informe::cuadre);
  cuadre.solo_con_contabilidad = true;
  cuadre.fila_encabezado = CON_NOTA;
  cuadre.diseno.nota =
      "Comparativo regulatorio entre ICC_Credito, ICC_Obligacion e ISC_Saldos en moneda integradora (0). Cartera y "
      "obligaciones ICC se convierten a córdobas; el saldo ISC moneda 0 se toma directamente como fue reportado, sin "
      "conversión. La diferencia es Datos Cartera menos Datos Contables.";
  // Each entry sets a column by its position, 0 to 4, with its width and cell style.
  cuadre.diseno.fijas = {{0, 6, E::numero_centrado}, {1, 72, E::texto}, {2, 18, E::dinero}, {3, 18, E::dinero},
                         {4, 18, E::dinero}};
  // Column 4 holds the difference, Datos Cartera minus Datos Contables, as the note states.
  cuadre.diseno.columna_diferencias = 4;

  HojaDiseno& clasificacion = hoja("Clasif_Provision", &Informe::clasificacion);
  clasificacion.fila_encabezado = CON_NOTA;
  clasificacion.diseno.nota = "Tabla de validación de clasificación, intereses por cobrar y provisión de cartera.";
  // Amount, percentage and centred columns are picked by groups of words from their names rather
  // than by position.
  clasificacion.diseno.montos = {
      {"saldo"}, {"intereses"}, {"base", "provisionable"}, {"provision", "reportada"}, {"provision", "minima"}};
  clasificacion.diseno.porcentajes = {{"%", "provision"}};
  clasificacion.diseno.centradas = {
      {"dias", "mora", "principal"}, {"clas", "reportada"}, {"clas", "reportada", "texto"},
      {"clas", "esperada"}, {"clas", "esperada", "texto"}, {"clas", "contagio"},
      {"clas", "contagio", "texto"}, {"clas", "provision"}, {"clas", "provision", "texto"},
      {"clasificacion", "ok"}, {"%"}, {"provisi", "ok"}, {"id_estado_credito"},
      {"id_estado_credito_texto"}, {"id_situacion_credito"}, {"id_situacion_credito_texto"}};

  HojaDiseno& situacion = hoja("Situacion_Estado", &Informe::situacion);
  situacion.fila_encabezado = CON_NOTA;
  situacion.diseno.nota =
      "Resumen operativo del archivo. Esta pestaña no valida ni genera inconsistencias; las validaciones se reportan "
      "en Resumen y en las pestañas de inconsistencias.";
  situacion.diseno.montos = {{"saldo"},           {"provision"},     {"interes", "corriente"},
                             {"interes", "vencido"}, {"monto", "mora"}, {"monto", "saneado"}};

  HojaDiseno& cobertura = hoja("Cobertura", &Informe::cobertura);
  cobertura.fila_encabezado = CON_NOTA;
  cobertura.diseno.nota =
      "Estado de cobertura de las reglas ICC junto con sus criterios, configuraciones y limitaciones. Las filas con "
      "estado Informativa documentan el alcance y no generan inconsistencias.";
  // Cobertura's columns are set by their header text, each with a width and a style.
  cobertura.diseno.nombradas = {{"Archivo", 26, E::texto},  {"Regla", 30, E::texto},
                                {"Descripción", 68, E::texto}, {"Criterio", 78, E::texto},
                                {"Tipo", 16, E::texto},     {"Estado", 16, E::texto},
                                {"Registros evaluados", 20, E::numero_centrado}, {"Motivo", 58, E::texto}};

  // With no note and no column settings, this sheet keeps its header in row 0.
  hoja("ISC_Cobertura", &Informe::cobertura_isc).solo_con_contabilidad = true;

  HojaDiseno& excluidas = hoja("Validaciones_Excluidas", &Informe::validaciones_excluidas);
  excluidas.fila_encabezado = CON_NOTA;
  excluidas.diseno.nota =
      "Comparaciones mensuales no ejecutadas por falta de su archivo del período anterior. Son controles omitidos, no "
      "inconsistencias de los datos del período actual.";
  excluidas.diseno.nota_sin_filas =
      "No se excluyeron comparaciones mensuales por falta de archivos del período anterior.";

  HojaDiseno& catalogo = hoja("Catalogo_Cuentas", &Informe::catalogo_cuentas);
  catalogo.fila_encabezado = CON_NOTA;
  catalogo.diseno.nota =
      "Catálogo de cuentas MUC a modo informativo. La serie anual de créditos saneados 820402 se limita al año de la "
      "fecha de corte.";
  catalogo.diseno.fijas = {{0, 28, E::texto}, {1, 72, E::texto}, {2, 10, E::numero_centrado}, {3, 18, E::centrado}};
  return hojas;
}

}  // namespace

const std::vector<HojaDiseno>& diseno_libro() {
  // A function-local static is built once, on first use, even across threads, and lives to the end
  // of the program, so pointers into it such as &h.diseno never dangle.
  static const std::vector<HojaDiseno> hojas = _diseno();
  return hojas;
}

const HojaDiseno* buscar_hoja_diseno(std::string_view nombre) {
  for (const HojaDiseno& h : diseno_libro())
    if (h.nombre == nombre) return &h;
  return nullptr;
}

std::vector<HojaLibro> hojas_informe(const Informe& informe, std::vector<TablaDiferida>& espacio) {
  std::vector<HojaLibro> hojas;
  // Reserving one slot per declared sheet means emplace_back never reallocates, so views already
  // taken from `espacio` stay valid. Clearing it drops the views made by any earlier call.
  espacio.clear();
  espacio.reserve(diseno_libro().size());
  for (const HojaDiseno& h : diseno_libro()) {
    if (h.solo_con_contabilidad && !informe.con_contabilidad) continue;
    const VistaTabla tabla = std::visit(
        [&](auto fuente) -> VistaTabla {
          const auto& datos = informe.*fuente;
          // Finding lists become a deferred table kept in `espacio`; the other sources are viewed
          // where they are in the report.
          if constexpr (std::is_same_v<std::decay_t<decltype(datos)>, ListaHallazgos>)
            return espacio.emplace_back(vista_inconsistencias(datos));
          else
            return VistaTabla(datos);
        },
        h.fuente);
    hojas.push_back(HojaLibro{std::string(h.nombre), tabla, &h.diseno, h.fila_encabezado, h.con_procedencia});
  }
  return hojas;
}

void escribir_informe(const Informe& informe, const std::filesystem::path& ruta, OpcionesLibro opciones,
                      ControlEjecucion* control) {
  const ControlEnCurso en_curso(control);
  fase_en_curso("Escribiendo el libro");
  // Declared before `hojas`, so it is destroyed after them and their views of it stay valid while
  // the workbook is written.
  std::vector<TablaDiferida> espacio;
  const std::vector<HojaLibro> hojas = hojas_informe(informe, espacio);
  // opciones is a copy, so this does not change the caller's options.
  opciones.procedencia = informe.procedencia;
  escribir_libro_resultado(ruta, hojas, opciones);
}

}  // namespace zema
