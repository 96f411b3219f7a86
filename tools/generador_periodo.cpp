// The folder orchestration: the files of each period in order, then the ledger of
// both months from what those files book. Each file's content lives in its own
// source under generador/ (see generador/archivos.h).
#include "generador_periodo.h"

#include <array>

#include "generador/archivos.h"
#include "generador/cuadre.h"
#include "generador/isc_saldos.h"
#include "generador/modelo.h"
#include "generador/referencia.h"

namespace zema {

namespace {

namespace fs = std::filesystem;
using namespace generador;

// Writes every ICC file of one period into `carpeta`, adding what the ledger books to
// `totales`; returns their paths.
std::vector<fs::path> _escribir_periodo(const Modelo& m, const fs::path& carpeta, int periodo, Totales& totales) {
  fs::create_directories(carpeta);
  std::vector<fs::path> rutas;
  rutas.push_back(escribir_creditos(m, carpeta, periodo, &totales));
  rutas.push_back(escribir_personas(m, carpeta, periodo));
  rutas.push_back(escribir_relaciones(m, carpeta, periodo));
  rutas.push_back(escribir_analistas(m, carpeta, periodo));
  rutas.push_back(escribir_lineas(m, carpeta, periodo));
  for (fs::path& ruta : escribir_obligaciones(m, carpeta, periodo, totales)) rutas.push_back(std::move(ruta));
  rutas.push_back(escribir_recuperaciones(m, carpeta, periodo));
  rutas.push_back(escribir_colocaciones(m, carpeta, periodo));
  rutas.push_back(escribir_adjudicaciones(m, carpeta, periodo));
  return rutas;
}

}  // namespace

fs::path escribir_icc_credito(const OpcionesPeriodo& opciones) {
  const Referencia ref = cargar_referencia(opciones.dir_referencia);
  const Modelo m = construir_modelo(ref, opciones);
  fs::create_directories(opciones.carpeta);
  return escribir_creditos(m, opciones.carpeta, 0, nullptr);
}

std::vector<fs::path> generar_periodo(const OpcionesPeriodo& opciones) {
  const Referencia ref = cargar_referencia(opciones.dir_referencia);
  const Modelo m = construir_modelo(ref, opciones);
  std::array<Totales, 2> totales;
  auto rutas = _escribir_periodo(m, opciones.carpeta, 0, totales[0]);
  std::vector<fs::path> anteriores;
  if (opciones.carpeta_anterior.empty()) sumar_periodo(m, 1, totales[1]);
  else anteriores = _escribir_periodo(m, opciones.carpeta_anterior, 1, totales[1]);
  const std::array<HojasMayor, 2> mayor = hojas_mayor(m, totales);
  rutas.push_back(escribir_saldos(m, opciones.carpeta, mayor[0]));
  if (!opciones.carpeta_anterior.empty()) {
    rutas.insert(rutas.end(), anteriores.begin(), anteriores.end());
    rutas.push_back(escribir_saldos(m, opciones.carpeta_anterior, mayor[1]));
  }
  return rutas;
}

}  // namespace zema
