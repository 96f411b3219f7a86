#pragma once
// State of one ICC validation run shared with the record rules: loaded tables,
// reference data, the numeric view of the credit table, the four finding lists
// and the coverage tracker. The run owns it; rules append findings through the
// agregar_inconsistencia_* functions, which drop disabled codes at once.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/fechas.h"
#include "app/vista_numerica.h"
#include "coverage/cobertura.h"
#include "intake/especificacion.h"
#include "intake/inconsistencia.h"
#include "intake/tabla.h"
#include "reference/catalogos.h"
#include "reference/configuracion.h"

namespace zema {

// A value compared between periods: an exact decimal (canonical text) or a text.
struct ValorComparable {
  bool numerico = false;
  std::string texto;
  bool operator==(const ValorComparable&) const = default;
};

struct ContextoValidacion {
  // Parameters of the run.
  Fecha fecha_corte;
  int edad_minima_nacimiento_anios = 18;
  std::optional<double> tipo_cambio_oficial_corte;
  PorcentajesProvision porcentajes_provision;
  std::set<std::string> validaciones_excluidas;

  // Reference data.
  std::unique_ptr<SeguimientoCobertura> cobertura;
  CatalogosLocales catalogos_locales;
  EtiquetasCatalogos etiquetas_catalogos_locales;
  std::set<std::string> catalogo_municipios_validos;
  std::set<std::string> catalogo_actividades;
  MapaEspecificaciones especificaciones_icc;

  // Loaded tables (main tables always exist, with their expected columns).
  Tabla df_credito, df_persona, df_credito_persona, df_analista;
  bool hay_credito = false, hay_persona = false, hay_credito_persona = false, hay_analista = false;
  std::vector<std::pair<std::string, Tabla>> dfs_adicionales;  // key -> table, in load order
  std::optional<Tabla> df_credito_anterior;
  std::optional<Tabla> df_obligacion_anterior;
  std::unique_ptr<VistaNumerica> df_credito_numerico;

  // Finding lists, in the order the checks run.
  std::vector<FilaInconsistencia> inconsistencias_credito;
  std::vector<FilaInconsistencia> inconsistencias_persona;
  std::vector<FilaInconsistencia> inconsistencias_cruces;
  std::vector<FilaInconsistencia> otras_inconsistencias;

  // Table of an additional file that was loaded, or null.
  const Tabla* tabla_adicional(std::string_view clave) const;

  void agregar_inconsistencia_credito(std::string cid, std::string regla, std::string campo, std::string valor,
                                      std::string esperado, std::string detalle);
  void agregar_inconsistencia_persona(std::string pid, std::string regla, std::string campo, std::string valor,
                                      std::string esperado, std::string detalle);
  void agregar_inconsistencia_cruce(std::string file_label, std::string id_, std::string regla, std::string campo,
                                    std::string valor, std::string esperado, std::string detalle);

  // "{codigo} ({etiqueta})" when the catalogue labels the code, else the code.
  std::string valor_catalogo_descrito(std::string_view nombre_catalogo, std::string_view valor) const;
  std::string valor_catalogo_descrito(std::string_view nombre_catalogo, std::optional<int64_t> valor) const;
  std::string lista_catalogo_descrita(std::string_view nombre_catalogo, const std::vector<std::string>& codigos) const;
  // The value of a credit field as compared between periods.
  ValorComparable valor_comparable_periodo(std::string_view campo, std::string_view valor) const;
};

// The label, ": ", then "{campo}={valor}" for each column joined with "; ";
// an empty value is written as two double quotes.
std::string describir_valores_contractuales(std::string_view etiqueta, const Tabla& tabla, size_t fila,
                                            const std::vector<std::string>& columnas);

// Canonical text of the exact decimal a text denotes (commas removed), or
// absent when it is not a finite number in plain notation.
std::optional<std::string> decimal_exacto(std::string_view texto);

}  // namespace zema
