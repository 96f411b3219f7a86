#pragma once
// Official ICC rule catalogue (ValidadorZEMA/reglas_icc.json) and the coverage
// tracker of one run.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/regla.h"
#include "nucleo/tabla.h"

namespace zema {

// A map from code to record that iterates in insertion order. Setting a code
// again keeps its first position and takes the new record.
template <typename R>
class MapaOrdenado {
public:
  using Entrada = std::pair<std::string, R>;

  // Inserts `valor` under `codigo`, or replaces the record in place.
  void fijar(const std::string& codigo, R valor) {
    auto it = indice_.find(codigo);
    if (it != indice_.end()) {
      entradas_[it->second].second = std::move(valor);
      return;
    }
    indice_.emplace(codigo, entradas_.size());
    entradas_.emplace_back(codigo, std::move(valor));
  }
  // The record of `codigo`, or nullptr.
  const R* buscar(std::string_view codigo) const {
    auto it = indice_.find(codigo);
    return it == indice_.end() ? nullptr : &entradas_[it->second].second;
  }
  // True when `codigo` is in the map.
  bool contiene(std::string_view codigo) const { return indice_.find(codigo) != indice_.end(); }
  // Number of distinct codes.
  size_t size() const { return entradas_.size(); }
  // True when the map holds no code.
  bool empty() const { return entradas_.empty(); }
  // Entries (code, record) in insertion order.
  typename std::vector<Entrada>::const_iterator begin() const { return entradas_.begin(); }
  // End of the entries.
  typename std::vector<Entrada>::const_iterator end() const { return entradas_.end(); }

private:
  std::vector<Entrada> entradas_;
  std::map<std::string, size_t, std::less<>> indice_;
};

// One official ICC rule: code, file label and wording.
struct ReglaICC {
  std::string codigo;
  std::string archivo;
  std::string descripcion;
  bool operator==(const ReglaICC&) const = default;
};

// Official ICC rules by code, in catalogue order.
using MapaReglasICC = MapaOrdenado<ReglaICC>;

// Number of official rules the catalogue must hold.
inline constexpr size_t CANTIDAD_REGLAS_ICC = 272;

// Reads ValidadorZEMA/reglas_icc.json anew (executable's directory first, then
// the resource directory). Throws ErrorZema when missing, malformed, or when it
// does not hold exactly 272 distinct codes.
MapaReglasICC cargar_reglas_icc();

// Coverage states and the reasons the tracker writes itself.
inline constexpr std::string_view ESTADO_NO_EVALUADA = "No evaluada";
inline constexpr std::string_view ESTADO_VALIDADA = "Validada";
inline constexpr std::string_view ESTADO_PARCIAL = "Parcial";
inline constexpr std::string_view ESTADO_EXCLUIDA = "Excluida";
inline constexpr std::string_view MOTIVO_NO_EJECUTADA = "La regla todavía no fue ejecutada.";
inline constexpr std::string_view MOTIVO_EXCLUIDA = "Validación desactivada en config.json.";

// Columns of a coverage table, in order.
inline const std::vector<std::string> COLUMNAS_COBERTURA = {
    "Archivo", "Regla", "Descripción", "Estado", "Registros evaluados", "Motivo"};

// Coverage of one rule in a run.
struct EntradaCobertura {
  std::string estado;
  int64_t registros_evaluados = 0;
  std::string motivo;
  bool operator==(const EntradaCobertura&) const = default;
};

// What a run had, for marking the coverage of the declared rules.
struct Disponibles {
  std::map<std::string, int64_t, std::less<>> filas;  // rows of each file the run loaded, by its label
  std::set<Requisito> requisitos;                      // the requirements the run met
  std::function<bool(std::string_view)> hay_catalogo;  // whether the named code catalogue has codes
  std::map<std::string, int64_t, std::less<>> registros;  // records of rules evaluated over part of their file

  bool cumple(const Necesidad& n, std::string_view catalogo) const;
};

// Stops the run (ErrorZema) when a declared official ICC code (01.*) is missing
// from the catalogue, before any work is done.
void verificar_reglas_declaradas(const ReglasDeclaradas& reglas, const MapaReglasICC& catalogo);

// The coverage reason of an unmet need: its own, or the usual one of its requirement.
std::string motivo_requisito(const Necesidad& necesidad, std::string_view catalogo = {});

// Label of ISC_Saldos, whose rows the ISC rules are evaluated over.
inline constexpr std::string_view ARCHIVO_COBERTURA_ISC = "ISC_Saldos";

// Coverage of every official ICC rule during one run and, once added, of the
// official ISC rules and the ledger's own checks. Every mark on a code outside
// the catalogues throws ErrorZema; the last mark of a code wins.
class SeguimientoCobertura {
public:
  // Starts every rule "No evaluada"; an empty map loads the catalogue with cargar_reglas_icc.
  explicit SeguimientoCobertura(MapaReglasICC reglas = {});
  // A tracker without ICC rules, for the ledger's rules alone (agregar_isc).
  struct SoloIsc {};
  explicit SeguimientoCobertura(SoloIsc) {}

  // Adds the ISC rules: the official ones of `oficiales` (code, file label, wording), then
  // the ledger's own codes of `propias` (each declaration with a description), in order.
  void agregar_isc(const std::vector<std::array<std::string, 3>>& oficiales, const ReglasDeclaradas& propias);

  // The ICC rule catalogue the tracker covers.
  const MapaReglasICC& reglas() const { return reglas_; }
  // True when `codigo` is a rule of the tracker (ICC, or ISC once added).
  bool contiene(std::string_view codigo) const { return entradas_.find(codigo) != entradas_.end(); }
  // The current entry of `codigo` (throws ErrorZema for an unknown code).
  const EntradaCobertura& entrada(std::string_view codigo) const;

  // "Validada" with `registros` (cut toward zero, at least 0) and `motivo`.
  void marcar_evaluada(std::string_view codigo, double registros, std::string_view motivo = "");
  // "Parcial" with `registros` and the reason why only part was checked.
  void marcar_parcial(std::string_view codigo, double registros, std::string_view motivo);
  // "No evaluada" with 0 records and the reason.
  void marcar_no_evaluable(std::string_view codigo, std::string_view motivo);
  // "Excluida" with 0 records: the user disabled the rule.
  void marcar_excluida(std::string_view codigo);
  // Marks every still-untouched rule of the file label `archivo` as not evaluable
  // because the file was not selected; rules already marked keep their mark.
  void marcar_archivo_no_seleccionado(std::string_view archivo);
  // The same for every file of the ICC rules that `disponibles` does not list as loaded.
  void marcar_archivos_no_cargados(const Disponibles& disponibles);

  // Marks every declared rule of the tracker whose file the run loaded: evaluated
  // over its file's rows (or the records it reported), or, when what it needs is
  // missing, not evaluable or partial with the reason. Rules are marked in
  // declaration order, so a later declaration of a code decides its mark.
  void marcar_declaradas(const ReglasDeclaradas& reglas, const Disponibles& disponibles);
  // Marks "Excluida" every ICC rule whose full code is in `excluidas` (a pattern
  // ending in '*' removes findings but marks no ICC rule).
  void marcar_excluidas_icc(const std::set<std::string>& excluidas);
  // Marks "Excluida" every ISC rule that `excluidas` disables, by code or pattern.
  void marcar_excluidas_isc(const std::set<std::string>& excluidas);
  // No current ISC_Saldos: the ISC table lists only the official rules, each not selected.
  void marcar_isc_no_seleccionado();

  // One row per ICC rule in catalogue order, with the columns COLUMNAS_COBERTURA.
  TablaValores a_dataframe() const;
  // The same for the ISC rules.
  TablaValores tabla_isc() const;

private:
  struct FilaIsc {
    std::string codigo, archivo, descripcion;
    bool oficial = true;
  };
  void _marcar(std::string_view codigo, std::string_view estado, double registros, std::string_view motivo);
  std::string_view _archivo(std::string_view codigo) const;

  MapaReglasICC reglas_;
  std::vector<FilaIsc> isc_;
  bool isc_no_seleccionado_ = false;
  std::map<std::string, EntradaCobertura, std::less<>> entradas_;
};

}  // namespace zema
