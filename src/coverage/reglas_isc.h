#pragma once
// Catalogue of the official ISC rules (ValidadorZEMA/reglas_isc.json) and the
// constants of the ISC_Saldos checks: file label, columns and own codes.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "coverage/cobertura.h"

namespace zema {

// File label written in `Archivo` of every ISC finding.
inline constexpr std::string_view ARCHIVO_ISC = "ISC_Saldos";
// Label of the previous month's file in its structure findings.
inline constexpr std::string_view ARCHIVO_ISC_ANTERIOR = "ISC_Saldos_Anterior";

// Columns of ISC_Saldos, in order.
inline const std::vector<std::string> COLUMNAS_ISC_ESPERADAS = {"cta_contable", "id_moneda",   "saldo_inicial",
                                                               "creditos_mes", "debitos_mes", "saldo"};

// Own ISC codes: continuity with the previous month, balance equation, portfolio-versus-ledger.
inline constexpr std::string_view REGLA_CONTINUIDAD_ISC = "ISC_SALDO_INICIAL_ANTERIOR";
inline constexpr std::string_view REGLA_ECUACION_SALDO_ISC = "ISC_ECUACION_SALDO";
inline constexpr std::string_view REGLA_CUADRE_ICC_ISC = "CUADRE_ICC_ISC";

// One official ISC rule: file label (`Archivo`), code (`Regla`) and wording (`Descripción`).
struct ReglaISC {
  std::string archivo;
  std::string regla;
  std::string descripcion;
  bool operator==(const ReglaISC&) const = default;
};

// Official ISC rules by code, in catalogue order.
using MapaReglasISC = MapaOrdenado<ReglaISC>;

// Number of official ISC rules the catalogue must hold.
inline constexpr size_t CANTIDAD_REGLAS_ISC = 9;

// The official ISC rules, read once per process from ValidadorZEMA/reglas_isc.json
// and then kept. Throws ErrorZema when the file is missing or malformed or does
// not hold exactly nine distinct codes; a failed load keeps nothing.
const MapaReglasISC& cargar_reglas_isc();

// The official rule `codigo` of the kept catalogue (loading it if needed).
// Throws ErrorZema naming the code when the catalogue does not hold it.
const ReglaISC& buscar_regla_isc(std::string_view codigo);

// Forgets the kept ISC catalogue so the next call reads the file again. For tests only.
void reiniciar_cache_reglas_isc_para_pruebas();

}  // namespace zema
