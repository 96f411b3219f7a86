/*
 * Builds the run's Modelo from the reference data and the run options. It first checks the credit
 * count and fault rate, then derives every file size from the credit count. It sorts the chart's
 * eight-character accounts into credit, contingent and obligation accounts, using the ISC
 * hierarchy to confirm the companion accounts exist. It splits municipality codes from departments
 * and picks codes absent from the catalogues for faulty records. fecha_yyyymmdd turns day counts
 * into calendar dates for the file writers.
 */
#include "generador/modelo.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <string_view>

#include "generador/identificadores.h"

namespace zema::generador {

namespace {

// A code of eight digits from `inicial` up that `catalogo` lacks.
std::string _codigo_ausente(const std::vector<std::string>& catalogo, int64_t inicial) {
  // Counts up from `inicial` and returns the first formatted code not in the catalogue. The loop
  // has no other exit.
  const std::set<std::string> presentes(catalogo.begin(), catalogo.end());
  for (int64_t c = inicial;; ++c)
    if (std::string ausente = codigo("", c, 8); !presentes.count(ausente)) return ausente;
}

}  // namespace

int64_t fecha_yyyymmdd(int64_t dias) {
  // Moves the epoch to a March-based year so the leap day falls last; era counts 400-year cycles,
  // floored for negative days. For example, 19753 gives 20240131.
  dias += 719468;
  const int64_t era = (dias >= 0 ? dias : dias - 146096) / 146097;
  const int64_t doe = dias - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  // mp counts months from March, so mp 10 and 11 are January and February of the following year,
  // hence the (m <= 2) added to y.
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = yoe + era * 400 + (m <= 2);
  return y * 10000 + m * 100 + d;
}

Modelo construir_modelo(const Referencia& ref, const OpcionesPeriodo& opciones) {
  if (opciones.creditos == 0) throw std::runtime_error("El período generado necesita al menos un crédito.");
  if (!(opciones.tasa_fallas >= 0.0 && opciones.tasa_fallas <= 1.0))
    throw std::runtime_error("La tasa de fallas debe estar entre 0 y 1.");
  Modelo m;
  m.ref = &ref;
  m.semilla = opciones.semilla;
  m.comillas_en_todo = m.fallas_sistematicas = opciones.fallas_sistematicas;
  m.umbral_fallas = opciones.tasa_fallas >= 1.0 ? UINT64_MAX
                                                : static_cast<uint64_t>(std::ldexp(opciones.tasa_fallas, 64));
  const size_t n = opciones.creditos;
  m.creditos = n;
  // With n = 10000: solo_anteriores 200, universo 10200, lineas 200, analistas 20, obligaciones
  // clamp(12, 10, 400) = 12, adjudicaciones 40, grupos min(1250, 12) = 12, separacion 833.
  m.solo_anteriores = n / 50;
  m.universo = n + m.solo_anteriores;
  m.lineas = std::max<size_t>(1, n / 50);
  m.analistas = std::max<size_t>(1, n / 500);
  m.obligaciones = std::clamp<size_t>(n / 800, 10, 400);
  m.adjudicaciones = std::max<size_t>(5, n / 250);
  // Under 16 credits there are no groups, and separacion stays 0 instead of dividing by zero.
  m.grupos = n >= 16 ? std::min(n / 8, std::max<size_t>(12, n / 1000)) : 0;
  m.separacion = m.grupos ? n / m.grupos : 0;
  std::set<std::string_view> cuentas_mayor;
  for (const auto& [cuenta, padre] : ref.jerarquia) cuentas_mayor.insert(cuenta);
  for (const auto& cuenta : ref.cuentas) {
    // Credit accounts have the form 140S0G with S from 1 to 5. They are keyed S * 10 + G, so
    // "14030201" lands under 32.
    if (cuenta.size() == 8 && cuenta.compare(0, 3, "140") == 0 && cuenta[4] == '0' && cuenta[3] >= '1' &&
        cuenta[3] <= '5')
      m.cuentas_credito[(cuenta[3] - '0') * 10 + (cuenta[5] - '0')].push_back(cuenta);
    // Any account starting with '7' is contingent, whatever its length.
    if (cuenta[0] == '7') m.cuentas_contingentes.push_back(cuenta);
    // Obligations are booked where the ledger keeps loans received: financial obligations,
    // institutions (within a year and beyond it) and subordinated debt.
    if (cuenta.size() != 8) continue;
    CuentaObligacion o;
    o.cuenta = cuenta;
    size_t clase = 0;
    if (cuenta.starts_with("2101") || cuenta.starts_with("2102")) {
      o.intereses = cuenta.starts_with("2101") ? "21030101" : "21030201";
      // A financial obligation is kept only if its interest account appears in the ISC hierarchy.
      if (!cuentas_mayor.count(o.intereses)) continue;
    } else if (cuenta.starts_with("2201") || cuenta.starts_with("2202")) {
      // Institution accounts need both the within-a-year and beyond-a-year siblings (same suffix,
      // prefix 2201 and 2202) in the hierarchy.
      o.hasta_anio = "2201" + cuenta.substr(4);
      o.mayor_anio = "2202" + cuenta.substr(4);
      if (!cuentas_mayor.count(o.hasta_anio) || !cuentas_mayor.count(o.mayor_anio)) continue;
      clase = 1;
    } else if (cuenta.starts_with("2801") || cuenta.starts_with("2803")) {
      clase = 2;
    } else {
      continue;
    }
    // Accounts ending in "02" go to foreign currency and the rest to national.
    m.cuentas_obligacion[clase][cuenta.ends_with("02") ? 1 : 0].push_back(std::move(o));
  }
  // A class lacking one currency borrows the other's list. Afterwards both lists of every class
  // are non-empty, which fila_obligacion relies on when it indexes them.
  for (auto& clase : m.cuentas_obligacion) {
    if (clase[0].empty()) clase[0] = clase[1];
    if (clase[1].empty()) clase[1] = clase[0];
    if (clase[0].empty()) throw std::runtime_error("cuentas_muc.json no tiene cuentas para las obligaciones.");
  }
  for (int situacion = 1; situacion <= 5; ++situacion)
    for (int grupo = 1; grupo <= 4; ++grupo)
      if (!m.cuentas_credito.count(situacion * 10 + grupo))
        throw std::runtime_error("cuentas_muc.json no tiene cuentas de cartera para cada situación y agrupación.");
  if (const auto* mun = ref.catalogo("id_municipio"))
    for (const auto& codigo_municipio : *mun) {
      const auto nivel = ref.niveles_municipio.find(codigo_municipio);
      // Codes whose level is "Departamento" are departments. Every other code, including one with
      // no level, is a municipality.
      const bool departamento = nivel != ref.niveles_municipio.end() && nivel->second == "Departamento";
      (departamento ? m.departamentos : m.municipios).push_back(codigo_municipio);
    }
  if (const auto* act = ref.catalogo("id_actividad_economica"))
    for (const auto& actividad : *act)
      if (actividad.size() < 2 || actividad.compare(actividad.size() - 2, 2, "00") != 0)
        m.actividades.push_back(actividad);
  // Fallback codes keep the random draws from indexing an empty list when a catalogue is absent or
  // filtered empty.
  if (m.municipios.empty()) m.municipios = {"05010000"};
  if (m.departamentos.empty()) m.departamentos = {"05000000"};
  if (m.actividades.empty()) m.actividades = {"01110001"};
  const auto* actividades = ref.catalogo("id_actividad_economica");
  const auto* municipios = ref.catalogo("id_municipio");
  // The absent code is searched in the full catalogue when there is one, so a faulty record never
  // reuses a real code.
  m.actividad_inexistente = _codigo_ausente(actividades ? *actividades : m.actividades, 9'990'001);
  m.municipio_inexistente = _codigo_ausente(municipios ? *municipios : m.municipios, 5'990'000);
  for (int situacion = 1; situacion <= 5; ++situacion)
    for (int grupo = 1; grupo <= 4; ++grupo)
      m.cuentas_interes[situacion][grupo] = codigo("14060", situacion * 100 + grupo, 3);
  m.cuenta_comision = "14060601";
  for (int grupo = 1; grupo <= 4; ++grupo) m.cuentas_provision[grupo] = codigo("14080", grupo * 100 + 1, 3);
  // k = 0 and k = 1 share suffix 1.
  for (int k = 0; k < 100; ++k) m.cuentas_saneados.push_back(codigo("820402", std::max(1, k), 2));
  return m;
}

}  // namespace zema::generador
