#pragma once
// The read-only environment of the record rules: the loaded tables, the run's
// parameters and reference data, and the indexes built once before the passes.
#include <initializer_list>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "intake/especificacion.h"
#include "nucleo/fechas.h"
#include "nucleo/tabla.h"
#include "reference/catalogos.h"
#include "reference/configuracion.h"
#include "rules/campos_credito.h"
#include "rules/catalogos_reglas.h"
#include "rules/clasificacion_provision.h"
#include "rules/cruces.h"
#include "rules/cuentas_tramos.h"
#include "rules/fila_credito.h"
#include "rules/periodo_anterior.h"

namespace zema {

// What the run hands to the record rules. Tables must outlive the environment
// and stay where they are: indexes hold views into their text.
struct EntradasReglas {
  const Tabla* credito = nullptr;
  const Tabla* persona = nullptr;
  const Tabla* credito_persona = nullptr;
  const Tabla* analista = nullptr;
  const Tabla* linea_credito = nullptr;     // null when ICC_Linea_Credito was not loaded
  const Tabla* credito_anterior = nullptr;  // null when no previous-period credit table was loaded
  bool hay_credito = false, hay_persona = false, hay_credito_persona = false, hay_analista = false;

  Fecha fecha_corte;
  Fecha fecha_ejecucion;  // the day the run executes (minimum age is counted from it)
  std::optional<double> tipo_cambio_oficial_corte;
  int64_t edad_minima_nacimiento_anios = 18;

  const CatalogosLocales* catalogos_locales = nullptr;
  const EtiquetasCatalogos* etiquetas = nullptr;
  const std::set<std::string>* municipios = nullptr;
  const std::set<std::string>* actividades = nullptr;
  const PorcentajesProvision* porcentajes = nullptr;
  const EspecificacionesArchivo* especificacion_credito = nullptr;  // null when the layout has none
};

struct EntornoReglas {
  explicit EntornoReglas(const EntradasReglas& entradas);
  EntornoReglas(const EntornoReglas&) = delete;
  EntornoReglas& operator=(const EntornoReglas&) = delete;

  EntradasReglas entradas;
  VistaCredito credito;
  std::string corte;  // the cut-off date as yyyymmdd
  CatalogosReglas catalogos;
  IndiceCamposCredito campos;

  BaseClasificacion clasificacion;
  IndicePeriodoAnterior periodo;
  IndicesCruce cruces;
  CuentasEsperadas cuentas_esperadas;  // filled on first use, once per distinct key

  const Tabla& persona() const { return *entradas.persona; }
  const Tabla& credito_persona() const { return *entradas.credito_persona; }
  const Tabla& analista() const { return *entradas.analista; }

  // "{codigo} ({etiqueta})" when the code catalogue `catalogo` labels the code, else the code.
  std::string descrito(std::string_view catalogo, std::string_view valor) const;
  std::string descrito(std::string_view catalogo, Codigo valor) const;
  std::string descrito(std::string_view catalogo, double valor) const = delete;
  // The described codes joined with ", ".
  std::string lista_descrita(std::string_view catalogo, std::span<const int64_t> codigos) const;
  std::string lista_descrita(std::string_view catalogo, std::initializer_list<int64_t> codigos) const {
    return lista_descrita(catalogo, std::span<const int64_t>(codigos.begin(), codigos.size()));
  }
};

}  // namespace zema
