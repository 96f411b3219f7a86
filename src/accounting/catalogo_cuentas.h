#pragma once
// The supervisor's chart of accounts (ValidadorZEMA/cuentas_muc.json) in its two
// views: last-level accounts for the portfolio rules, the whole hierarchy for the
// balance checks and the Catalogo_Cuentas sheet. Both are read once per process.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "nucleo/tabla.h"

namespace zema {

// One account of the chart as loaded.
struct CuentaMUC {
  std::string cuenta;                         // code as written in the document
  std::string denominacion;                   // account name
  int64_t nivel = 0;                          // level 1-5; 0 when missing
  std::string cuenta_padre;                   // parent code as written (compare it trimmed)
  std::optional<std::string> codigo_nivel_1;  // `codigo` of `nivel_1`, when present
  bool heredada_nivel_4 = false;              // true on level-5 entries derived from a childless level 4
  nlohmann::ordered_json datos;               // every key of the entry as loaded
};

// Accounts by code, in ascending character order of the code.
using MapaCuentas = std::map<std::string, CuentaMUC, std::less<>>;

// Prefixes of asset accounts that carry a credit balance (allowances, depreciation).
inline const std::vector<std::string> PREFIJOS_CUENTAS_ACREEDORAS_DE_ACTIVO = {
    "1207", "1208", "1209", "1408", "1409", "1509", "1609", "1809", "190609", "190809", "191109"};

// Columns of the Catalogo_Cuentas sheet, in order.
inline const std::vector<std::string> COLUMNAS_CATALOGO_CUENTAS = {"Cuenta", "Nombre de cuenta", "Nivel",
                                                                  "Naturaleza (D/C)"};

// Last-level (8-digit) accounts from `cuentas` then `cuentas_isc`, keyed by the
// trimmed code, first entry winning. Loaded once; throws ErrorZema when the file
// is missing or malformed or holds no 8-digit code.
const MapaCuentas& cargar_cuentas_muc();

// Every account of `cuentas_isc` keyed by its code as written (all digits), a later
// entry replacing an earlier one, plus a derived "01" child for each level-4 account
// without a level-5 child. Loaded once; throws ErrorZema when unusable.
const MapaCuentas& cargar_cuentas_isc();

// Forgets both kept views of the chart so the next call reads the file again. For tests only.
void reiniciar_cache_cuentas_para_pruebas();

// Account of written-off credits of year `anio`: 82040201 up to 2009, then
// 820402 followed by anio - 2008 (02..99); nothing for an absent or later year.
std::optional<std::string> cuenta_saneado_por_anio(std::optional<int64_t> anio);

// Last-level accounts a credit of that loan group and situation may be booked in;
// a written-off credit (situation 6) only its year's account. Empty: no expectation.
std::set<std::string> cuentas_credito_esperadas(std::optional<int64_t> agrupacion, std::optional<int64_t> situacion,
                                                std::optional<int64_t> anio_saneamiento = std::nullopt);

// True when the trimmed code is a last-level account of the chart or any
// written-off year account 82040201-82040299.
bool cuenta_existe_muc(std::string_view cuenta);

// True when the trimmed code is a last-level account of class 7 (contingent).
bool cuenta_es_contingente(std::string_view cuenta);

// True when the trimmed code is an account of the hierarchy (any level, derived
// children included) or a written-off year account 82040201-82040299.
bool cuenta_existe_isc(std::string_view cuenta);

// Normal balance side of the trimmed code: "Deudora", "Acreedora", "Variable", or nothing.
std::optional<std::string_view> naturaleza_cuenta(std::string_view cuenta);

// Display form with the levels joined by hyphens: 14010101 -> 1-4-01-01-01, 1406 -> 1-4-06.
std::string cuenta_con_niveles(std::string_view cuenta);

// The chart in force at `fecha_corte`: the hierarchy with the written-off year
// accounts up to the cut-off year, one row per code in ascending order, with the
// columns COLUMNAS_CATALOGO_CUENTAS.
TablaValores crear_dataframe_catalogo_cuentas(std::chrono::year_month_day fecha_corte);

}  // namespace zema
