/*
 * Loads the chart of accounts from cuentas_muc.json into two maps and answers questions about
 * account codes. _leer_documento parses the file, _cuenta turns each entry into a CuentaMUC, and
 * _nivel normalizes its level. _leer_cuentas_muc keeps the 8-digit codes of both lists, while
 * _leer_cuentas_isc keeps every all-digit code of cuentas_isc and adds derived level-5 children.
 * Each map is obtained through its own process-wide CacheProceso, which
 * reiniciar_cache_cuentas_para_pruebas clears. The written-off year accounts under 820402 are
 * recognised by their pattern, so they exist for the queries even when the file does not list
 * them.
 */
#include "accounting/catalogo_cuentas.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <fmt/format.h>

#include "reference/lectura_referencia.h"
#include "nucleo/error.h"
#include "nucleo/texto.h"
#include "reference/codigos.h"
#include "reference/recursos.h"

namespace zema {

using json = nlohmann::ordered_json;

namespace {

// Name of the reference file, also quoted in every error message so that a malformed chart names
// its source.
constexpr std::string_view NOMBRE_CATALOGO = "cuentas_muc.json";
// Parent of the written-off year accounts: appending a two-digit year index gives an 8-digit code,
// e.g. 820402 + "03" is 82040203, the account for 2011.
constexpr std::string_view PREFIJO_SANEADOS = "820402";

// Function-local statics are built on the first call, so neither cache depends on the order in
// which static objects are initialised.
CacheProceso<MapaCuentas>& _cache_muc() {
  static CacheProceso<MapaCuentas> cache;
  return cache;
}

CacheProceso<MapaCuentas>& _cache_isc() {
  static CacheProceso<MapaCuentas> cache;
  return cache;
}

// An empty string is rejected, so an empty code never counts as numeric. Only ASCII '0'-'9' pass,
// which means signs, spaces and dots fail.
bool _son_digitos(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Number of the last two characters of an 8-digit written-off year account, or -1.
int _anio_saneado(std::string_view codigo) {
  // "82040213" gives 13 and "82040200" gives 0, which callers reject because they require at least
  // 1. A code with a different length, a non-digit or another prefix gives -1.
  if (codigo.size() != 8 || !_son_digitos(codigo) || !codigo.starts_with(PREFIJO_SANEADOS)) return -1;
  return (codigo[6] - '0') * 10 + (codigo[7] - '0');
}

// Zero-padded to two digits: 3 becomes "03" and 12 stays "12".
std::string _dos_digitos(int n) { return fmt::format("{:02d}", n); }

// `nivel` of an entry: a whole number or its digits as text; missing or null is 0.
int64_t _nivel(const json& valor, std::string_view cuenta) {
  // A null level counts as 0, the same as a missing key.
  if (valor.is_null()) return 0;
  if (valor.is_number_integer()) return valor.get<int64_t>();
  if (valor.is_number_float()) {
    const double d = valor.get<double>();
    // A float is accepted only when it is finite, whole and below 1e15 in magnitude. For example,
    // 4.0 gives 4, while 4.5 or NaN fall through to the error.
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) return static_cast<int64_t>(d);
  }
  if (valor.is_string()) {
    const std::string_view texto = recortar(valor.get_ref<const std::string&>());
    int64_t n = 0;
    const auto [fin, error] = std::from_chars(texto.data(), texto.data() + texto.size(), n);
    // After trimming, the text must be all digits and from_chars must consume it whole without
    // overflow. So "4a", "-3" and a 20-digit number are rejected.
    if (_son_digitos(texto) && error == std::errc() && fin == texto.data() + texto.size()) return n;
  }
  // Booleans, arrays, objects and every rejected number or text end here with the offending value
  // in the message.
  throw ErrorZema(fmt::format("El nivel de la cuenta {} en ValidadorZEMA/{} no es un número entero: {}.",
                              texto_visible(cuenta), NOMBRE_CATALOGO, texto_visible(valor.dump())));
}

CuentaMUC _cuenta(const json& entrada) {
  if (!entrada.is_object())
    throw ErrorZema(fmt::format("Una cuenta de ValidadorZEMA/{} no es un objeto JSON: {}.", NOMBRE_CATALOGO,
                                texto_visible(entrada.dump())));
  CuentaMUC c;
  // The whole entry is kept, so keys without their own field stay available, and the derived rows
  // can edit a copy.
  c.datos = entrada;
  // A missing key leaves the field at its default: empty text, or level 0.
  if (auto it = entrada.find("cuenta"); it != entrada.end()) c.cuenta = texto_json(*it);
  if (auto it = entrada.find("denominacion"); it != entrada.end()) c.denominacion = texto_json(*it);
  // The level is read after cuenta so that an error about it can name the account.
  if (auto it = entrada.find("nivel"); it != entrada.end()) c.nivel = _nivel(*it, c.cuenta);
  if (auto it = entrada.find("cuenta_padre"); it != entrada.end()) c.cuenta_padre = texto_json(*it);
  // A null nivel_1 is treated like a missing one. Any other non-object value throws, and a missing
  // or null codigo leaves codigo_nivel_1 empty.
  if (auto it = entrada.find("nivel_1"); it != entrada.end() && !it->is_null()) {
    if (!it->is_object())
      throw ErrorZema(fmt::format("El nivel_1 de la cuenta {} en ValidadorZEMA/{} no es un objeto JSON.",
                                  texto_visible(c.cuenta), NOMBRE_CATALOGO));
    if (auto codigo = it->find("codigo"); codigo != it->end() && !codigo->is_null())
      c.codigo_nivel_1 = texto_json(*codigo);
  }
  // Only a real JSON boolean is taken; any other type leaves the flag false.
  if (auto it = entrada.find("heredada_nivel_4"); it != entrada.end() && it->is_boolean())
    c.heredada_nivel_4 = it->get<bool>();
  return c;
}

// A list of the document (missing or null: empty).
const json& _lista(const json& documento, const char* clave) {
  // A shared static empty array lets the function return a reference for a missing key without the
  // reference dangling.
  static const json vacia = json::array();
  auto it = documento.find(clave);
  if (it == documento.end() || it->is_null()) return vacia;
  if (!it->is_array())
    throw ErrorZema(fmt::format("La clave {} de ValidadorZEMA/{} debe ser una lista.", clave, NOMBRE_CATALOGO));
  return *it;
}

json _leer_documento() {
  json documento = leer_json_referencia(ubicar_referencia(NOMBRE_CATALOGO));
  if (!documento.is_object())
    throw ErrorZema(fmt::format("ValidadorZEMA/{} debe contener un objeto JSON.", NOMBRE_CATALOGO));
  return documento;
}

MapaCuentas _leer_cuentas_muc() {
  const json documento = _leer_documento();
  MapaCuentas mapa;
  // cuentas is read before cuentas_isc and a code already present is skipped. So when both lists
  // hold the same code, the entry from cuentas wins.
  for (const char* clave : {"cuentas", "cuentas_isc"}) {
    for (const json& entrada : _lista(documento, clave)) {
      CuentaMUC cuenta = _cuenta(entrada);
      // The key is the trimmed code, while the CuentaMUC keeps the code as written.
      const std::string codigo(recortar(cuenta.cuenta));
      // Codes that are not exactly 8 digits, such as parent levels, are dropped without an error.
      if (codigo.size() == 8 && _son_digitos(codigo) && !mapa.contains(codigo)) mapa.emplace(codigo, std::move(cuenta));
    }
  }
  // A file that is valid JSON but yields no 8-digit code is still an error.
  if (mapa.empty()) throw ErrorZema("El catálogo del MUC no contiene cuentas de último nivel.");
  return mapa;
}

MapaCuentas _leer_cuentas_isc() {
  const json documento = _leer_documento();
  MapaCuentas mapa;
  for (const json& entrada : _lista(documento, "cuentas_isc")) {
    CuentaMUC cuenta = _cuenta(entrada);
    // Here the code is not trimmed, so a code with surrounding spaces fails the digit test and is
    // dropped. Codes of any length are kept.
    if (_son_digitos(cuenta.cuenta)) {
      const std::string codigo = cuenta.cuenta;
      // insert_or_assign means a later entry with the same code replaces an earlier one.
      mapa.insert_or_assign(codigo, std::move(cuenta));
    }
  }
  // These are the trimmed parents of every level-5 account; a level-4 code found here already has
  // a child.
  std::set<std::string, std::less<>> padres_nivel_5;
  for (const auto& [codigo, cuenta] : mapa)
    if (cuenta.nivel == 5) padres_nivel_5.emplace(recortar(cuenta.cuenta_padre));
  // Derived children are collected first and inserted only after the scan, so the scan sees just
  // the loaded accounts.
  std::vector<CuentaMUC> derivadas;
  for (const auto& [codigo, cuenta] : mapa) {
    // A level-4 account without a level-5 child gets one child coded with "01" appended. For
    // example, 140101 gets 14010101, which copies its name and is marked heredada_nivel_4 both in
    // the fields and in datos.
    if (cuenta.nivel != 4 || padres_nivel_5.contains(codigo)) continue;
    CuentaMUC hija = cuenta;
    hija.cuenta = codigo + "01";
    hija.nivel = 5;
    hija.cuenta_padre = codigo;
    hija.heredada_nivel_4 = true;
    hija.datos["cuenta"] = hija.cuenta;
    hija.datos["nivel"] = 5;
    hija.datos["cuenta_padre"] = codigo;
    hija.datos["heredada_nivel_4"] = true;
    derivadas.push_back(std::move(hija));
  }
  for (CuentaMUC& hija : derivadas) {
    const std::string codigo = hija.cuenta;
    // A derived child replaces any loaded entry with the same code, such as one whose level is not
    // 5 and which therefore did not mark its parent.
    mapa.insert_or_assign(codigo, std::move(hija));
  }
  if (mapa.empty()) throw ErrorZema("El catálogo MUC no contiene la jerarquía requerida para ISC.");
  return mapa;
}

// Prefix of a situation still in the portfolio (vigente to cobro judicial, in code order) and sub-code of the loan
// group (microcrédito to desarrollo empresarial).
std::optional<std::string_view> _prefijo_situacion(std::optional<int64_t> situacion) {
  // The index is the situation minus situacion::vigente, so the five prefixes follow the
  // situations' code order. es_situacion_en_cartera is checked first, so only in-portfolio
  // situations reach the table.
  static constexpr std::string_view prefijos[] = {"1401", "1402", "1403", "1404", "1405"};
  if (!es_situacion_en_cartera(situacion)) return std::nullopt;
  return prefijos[*situacion - situacion::vigente];
}

std::optional<std::string_view> _subcodigo_agrupacion(std::optional<int64_t> agrupacion) {
  // Same scheme as above: the index is the group minus agrupacion::microcredito, and only known
  // groups reach the table.
  static constexpr std::string_view subcodigos[] = {"01", "02", "03", "04"};
  if (!es_agrupacion_conocida(agrupacion)) return std::nullopt;
  return subcodigos[*agrupacion - agrupacion::microcredito];
}

bool _empieza_con_alguno(std::string_view codigo, std::initializer_list<std::string_view> prefijos) {
  return std::any_of(prefijos.begin(), prefijos.end(), [&](std::string_view p) { return codigo.starts_with(p); });
}

}  // namespace

// Returns a reference into the cache, so callers share one map and must not keep it past
// reiniciar_cache_cuentas_para_pruebas.
const MapaCuentas& cargar_cuentas_muc() { return _cache_muc().obtener(_leer_cuentas_muc); }

const MapaCuentas& cargar_cuentas_isc() { return _cache_isc().obtener(_leer_cuentas_isc); }

void reiniciar_cache_cuentas_para_pruebas() {
  _cache_muc().reiniciar();
  _cache_isc().reiniciar();
}

std::optional<std::string> cuenta_saneado_por_anio(std::optional<int64_t> anio) {
  if (!anio) return std::nullopt;
  // Every year up to 2009, however early, maps to 82040201.
  if (*anio <= 2009) return std::string(PREFIJO_SANEADOS) + "01";
  // For example, 2015 gives 7 and so 82040207, and 2107 gives 99. From 2108 the index would need
  // three digits, so the function returns nothing.
  const int64_t n = *anio - 2008;
  if (n < 2 || n > 99) return std::nullopt;
  return std::string(PREFIJO_SANEADOS) + _dos_digitos(static_cast<int>(n));
}

std::set<std::string> cuentas_credito_esperadas(std::optional<int64_t> agrupacion, std::optional<int64_t> situacion,
                                                std::optional<int64_t> anio_saneamiento) {
  // A written-off credit is judged by its write-off year alone. A missing or out-of-range year
  // gives an empty set, meaning no expectation.
  if (situacion == situacion::saneado) {
    if (auto cuenta = cuenta_saneado_por_anio(anio_saneamiento)) return {*cuenta};
    return {};
  }
  const auto prefijo_situacion = _prefijo_situacion(situacion);
  const auto subcodigo = _subcodigo_agrupacion(agrupacion);
  if (!prefijo_situacion || !subcodigo) return {};
  // For example, a vigente microcredit gives "1401" + "01" = "140101", and every last-level code
  // starting with that prefix is accepted.
  const std::string prefijo = std::string(*prefijo_situacion) + std::string(*subcodigo);
  const MapaCuentas& mapa = cargar_cuentas_muc();
  std::set<std::string> cuentas;
  // lower_bound jumps to the first code not below the prefix. Codes sharing the prefix are
  // contiguous in the ordered map, so the loop stops at the first code that does not share it.
  for (auto it = mapa.lower_bound(prefijo); it != mapa.end() && it->first.starts_with(prefijo); ++it)
    cuentas.insert(it->first);
  return cuentas;
}

bool cuenta_existe_muc(std::string_view cuenta) {
  const std::string_view codigo = recortar(cuenta);
  if (cargar_cuentas_muc().contains(codigo)) return true;
  // Year accounts 01-99 count as existing even when the chart does not list them.
  return _anio_saneado(codigo) >= 1;
}

bool cuenta_es_contingente(std::string_view cuenta) {
  const MapaCuentas& mapa = cargar_cuentas_muc();
  auto it = mapa.find(recortar(cuenta));
  if (it == mapa.end() || !it->second.codigo_nivel_1) return false;
  // Class 7 is read from the trimmed nivel_1 codigo; an account not in the map, or without that
  // codigo, is not contingent.
  return recortar(*it->second.codigo_nivel_1) == "7";
}

bool cuenta_existe_isc(std::string_view cuenta) {
  const std::string_view codigo = recortar(cuenta);
  if (cargar_cuentas_isc().contains(codigo)) return true;
  return _anio_saneado(codigo) >= 1;
}

std::optional<std::string_view> naturaleza_cuenta(std::string_view cuenta) {
  const std::string_view codigo = recortar(cuenta);
  // Order matters. These capital prefixes are checked before the generic "3" rule, which would
  // make them Acreedora. Likewise, the credit-balance asset prefixes come before the "1" rule and
  // "6301" comes before "63".
  if (_empieza_con_alguno(codigo, {"340103", "3802", "3902"})) return "Deudora";
  for (const std::string& prefijo : PREFIJOS_CUENTAS_ACREEDORAS_DE_ACTIVO)
    if (codigo.starts_with(prefijo)) return "Acreedora";
  if (codigo.starts_with("6301")) return "Variable";
  if (_empieza_con_alguno(codigo, {"1", "5", "62", "71", "81", "82"})) return "Deudora";
  if (_empieza_con_alguno(codigo, {"2", "3", "4", "61", "63", "75", "85", "86"})) return "Acreedora";
  return std::nullopt;
}

std::string cuenta_con_niveles(std::string_view cuenta) {
  const std::string_view codigo = recortar(cuenta);
  // Characters (code points) of the code, at most the first eight.
  std::vector<std::string_view> caracteres;
  // The code is split by code point through siguiente_codigo, so a multi-byte character is not
  // cut. The split stops after eight characters.
  for (size_t pos = 0; pos < codigo.size() && caracteres.size() < 8;) {
    const size_t inicio = pos;
    siguiente_codigo(codigo, pos);
    caracteres.push_back(codigo.substr(inicio, pos - inicio));
  }
  const size_t n = caracteres.size();
  std::vector<std::string> partes;
  // The parts are the first character, the second, then the pairs ending at the 4th, 6th and 8th.
  // "140101" gives 1-4-01-01. With an odd count the last character is dropped, so "14010" gives
  // 1-4-01.
  if (n >= 1) partes.emplace_back(caracteres[0]);
  if (n >= 2) partes.emplace_back(caracteres[1]);
  for (size_t fin = 4; fin <= 8; fin += 2)
    if (n >= fin) partes.push_back(std::string(caracteres[fin - 2]) + std::string(caracteres[fin - 1]));
  std::string resultado;
  for (const std::string& parte : partes) {
    if (!resultado.empty()) resultado += '-';
    resultado += parte;
  }
  return resultado;
}

TablaValores crear_dataframe_catalogo_cuentas(std::chrono::year_month_day fecha_corte) {
  // This is a copy of the cached map, so erasing and adding year accounts leaves the cache
  // unchanged.
  MapaCuentas catalogo = cargar_cuentas_isc();
  // Number of year accounts in force. A 2024 cut-off gives 16 (82040201-82040216), any year before
  // 2010 gives 1, and the count is capped at 99.
  const int anios = std::clamp(static_cast<int>(fecha_corte.year()) - 2008, 1, 99);
  // Year accounts loaded from the file that lie past the cut-off are removed. Other codes give -1
  // and stay.
  std::erase_if(catalogo, [&](const auto& par) { return _anio_saneado(par.first) > anios; });
  // Each year account from 1 to anios is rebuilt and replaces any loaded one, so its name and
  // level always come from here.
  for (int k = 1; k <= anios; ++k) {
    CuentaMUC cuenta;
    cuenta.cuenta = std::string(PREFIJO_SANEADOS) + _dos_digitos(k);
    cuenta.denominacion = k == 1 ? std::string("Año 2009 y anteriores") : fmt::format("Año {}", 2008 + k);
    cuenta.nivel = 5;
    cuenta.cuenta_padre = std::string(PREFIJO_SANEADOS);
    cuenta.datos = json{{"cuenta", cuenta.cuenta},
                        {"denominacion", cuenta.denominacion},
                        {"nivel", 5},
                        {"cuenta_padre", cuenta.cuenta_padre}};
    const std::string codigo = cuenta.cuenta;
    catalogo.insert_or_assign(codigo, std::move(cuenta));
  }
  TablaValores tabla;
  tabla.columnas = COLUMNAS_CATALOGO_CUENTAS;
  tabla.filas.reserve(catalogo.size());
  for (const auto& [codigo, cuenta] : catalogo) {
    std::string naturaleza;
    // Deudora is written D, Acreedora C and Variable D/C. A code with no side gets empty text.
    if (const auto n = naturaleza_cuenta(codigo)) naturaleza = *n == "Deudora" ? "D" : *n == "Acreedora" ? "C" : "D/C";
    // Each row holds the display code, the trimmed name, the level and the balance side, in the
    // order of COLUMNAS_CATALOGO_CUENTAS.
    tabla.filas.push_back({Valor{cuenta_con_niveles(codigo)}, Valor{std::string(recortar(cuenta.denominacion))},
                           Valor{cuenta.nivel}, Valor{std::move(naturaleza)}});
  }
  return tabla;
}

}  // namespace zema
