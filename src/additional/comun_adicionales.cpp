/*
 * Reads the cells of the additional tables and applies the rule helpers built on those readings.
 * Every reader first passes the cell through texto_celda, so surrounding blanks and one pair of
 * enclosing double quotes never change a number, date, code or name. Numbers go through
 * leer_decimal and fall back to the nan and inf words. SalidaAdicional forwards official rules to
 * agregar_oficial and own codes to agregar. marcar_catalogo, filas_duplicadas and the column
 * helpers build each table's checks on these readers.
 */
#include "additional/comun_adicionales.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "nucleo/conversiones.h"
#include "intake/identidad.h"
#include "nucleo/texto.h"
#include "reference/codigos.h"

namespace zema::adicionales {

namespace {

bool _es_digito(char c) { return c >= '0' && c <= '9'; }

// Only `a` is lowered, and only for ASCII letters, so `b` must already be lower case, as every
// literal passed here is.
bool _igual_sin_mayusculas(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char c = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    if (c != b[i]) return false;
  }
  return true;
}

// nan, inf and infinity in any case, with an optional sign; nothing for any other text.
std::optional<double> _palabra_numerica(std::string_view t) {
  // The sign is taken off before the word is matched; it changes infinity but not nan, so "-nan"
  // reads as a plain quiet NaN.
  bool negativo = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negativo = t.front() == '-';
    t.remove_prefix(1);
  }
  if (_igual_sin_mayusculas(t, "nan")) return std::numeric_limits<double>::quiet_NaN();
  if (_igual_sin_mayusculas(t, "inf") || _igual_sin_mayusculas(t, "infinity"))
    return negativo ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  return std::nullopt;
}

// The decimal number of a text in plain notation or one of the number words.
std::optional<double> _leer_numero(std::string_view t) {
  if (t.empty()) return std::nullopt;
  // Plain notation is tried first; the words are tried only when leer_decimal gives nothing.
  if (auto d = leer_decimal(t)) return d;
  return _palabra_numerica(t);
}

// The document tests of intake, on the cell as these validators read it.
bool _cedula_valida(std::string_view valor) { return cedula_nicaraguense_valida_sin_limpiar(texto_celda(valor)); }
bool _ruc_valido(std::string_view valor) { return ruc_valido_sin_limpiar(texto_celda(valor)); }
bool _pasaporte_valido(std::string_view valor) { return pasaporte_valido_sin_limpiar(texto_celda(valor)); }
bool _identificacion_generica_valida(std::string_view valor) {
  return identificacion_generica_valida_sin_limpiar(texto_celda(valor));
}

int _dos_digitos(std::string_view t, size_t pos) { return (t[pos] - '0') * 10 + (t[pos + 1] - '0'); }

// Texts of the catalogue rule family.
constexpr std::string_view ESPERADO_CATALOGO = "Valor existente en {}";
}  // namespace

std::string_view texto_celda(std::string_view valor) {
  std::string_view t = recortar(valor);
  // Both ends must be quotes and the text at least two long, so a lone quote stays; '  " A "  '
  // becomes 'A'.
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = recortar(t.substr(1, t.size() - 2));
  return t;
}

double decimal_celda(std::string_view valor, double predeterminado) {
  const std::string_view t = texto_celda(valor);
  // Without commas the trimmed view is read directly; otherwise a comma-free copy is read, so
  // "1,234.5" gives 1234.5 and "," gives predeterminado.
  if (t.find(',') == std::string_view::npos) return _leer_numero(t).value_or(predeterminado);
  std::string sin_comas;
  sin_comas.reserve(t.size());
  for (const char c : t)
    if (c != ',') sin_comas.push_back(c);
  return _leer_numero(sin_comas).value_or(predeterminado);
}

std::optional<int64_t> entero_celda(std::string_view valor) {
  const auto d = _leer_numero(texto_celda(valor));
  if (!d || !std::isfinite(*d)) return std::nullopt;
  const double truncado = std::trunc(*d);
  // The bounds are -2^63 and 2^63: the upper one is excluded because 2^63 does not fit in int64_t,
  // while -2^63 does. For example, "-2.7" gives -2.
  if (truncado >= 9.2233720368547758e18 || truncado < -9.2233720368547758e18) return std::nullopt;
  return static_cast<int64_t>(truncado);
}

std::optional<Fecha> fecha_celda(std::string_view valor) {
  const std::string_view t = texto_celda(valor);
  if (t.size() != 8 || !std::all_of(t.begin(), t.end(), _es_digito)) return std::nullopt;
  // The year is built from the first four digits, then the month and day. Year 0, and any value
  // std::chrono rejects, such as month 13 or day 00, give nothing.
  const int anio = _dos_digitos(t, 0) * 100 + _dos_digitos(t, 2);
  const Fecha f{std::chrono::year(anio), std::chrono::month(static_cast<unsigned>(_dos_digitos(t, 4))),
                std::chrono::day(static_cast<unsigned>(_dos_digitos(t, 6)))};
  if (anio < 1 || !f.ok()) return std::nullopt;
  return f;
}

std::string texto_numero(double valor) { return std::isnan(valor) ? std::string() : texto_decimal(valor); }

bool nombre_valido(std::string_view valor) {
  const std::string_view t = texto_celda(valor);
  if (t.empty()) return false;
  size_t pos = 0;
  while (pos < t.size()) {
    const char32_t c = siguiente_codigo(t, pos);
    // Each pass decodes one character at pos and moves pos past it; separators are skipped, and
    // anything else must be a letter.
    if (c == ' ' || c == '.' || c == '-' || c == '\'') continue;
    if (!es_letra(c)) return false;
  }
  return true;
}

bool identificacion_valida(std::string_view valor, std::optional<int64_t> tipo_documento) {
  if (!tipo_documento) return false;
  switch (*tipo_documento) {
    case tipo_documento::cedula_identidad: return _cedula_valida(valor);
    case tipo_documento::ruc: return _ruc_valido(valor);
    // The residence card is checked only by its length, counted in characters of the trimmed cell.
    case tipo_documento::cedula_residencia: {
      const size_t n = contar_caracteres(texto_celda(valor));
      return n >= 9 && n <= 12;
    }
    case tipo_documento::pasaporte_nacional:
    case tipo_documento::pasaporte_extranjero: return _pasaporte_valido(valor);
    case tipo_documento::carne_cancilleria:
    case tipo_documento::decreto_creacion:
    case tipo_documento::otra_identificacion: return _identificacion_generica_valida(valor);
    default: return false;
  }
}

std::string_view catalogo_con_alias(std::string_view nombre) {
  // This is a linear search of the five aliases; a name without an alias is looked up as it is.
  for (const AliasCatalogo& a : ALIAS_CATALOGO)
    if (a.nombre == nombre) return a.catalogo;
  return nombre;
}

const std::set<std::string>* codigos_catalogo(const CatalogosLocales& catalogos, std::string_view nombre) {
  const auto it = catalogos.find(std::string(catalogo_con_alias(nombre)));
  return it == catalogos.end() ? nullptr : &it->second;
}

bool en_catalogo(std::string_view valor, std::string_view nombre, const CatalogosLocales& catalogos) {
  const std::set<std::string>* codigos = codigos_catalogo(catalogos, nombre);
  return codigos && codigos->count(std::string(texto_celda(valor))) > 0;
}

std::string registro_fila(const Columna& identificador, size_t fila) {
  const std::string_view t = texto_celda(identificador(fila));
  return t.empty() ? std::to_string(fila + 1) : std::string(t);
}

void SalidaAdicional::error(std::string_view registro, const Regla& regla, std::string_view valor,
                            std::string esperado) {
  // The value passes through texto_celda here, so callers can hand over the raw cell.
  salida_.agregar_oficial(registro, regla, {.valor = std::string(texto_celda(valor)), .esperado = std::move(esperado)});
}

void SalidaAdicional::error_personalizado(std::string_view registro, const Regla& regla, std::string valor,
                                          std::string esperado) {
  // Unlike error, the value is kept exactly as passed.
  salida_.agregar(registro, regla, {.valor = std::move(valor), .esperado = std::move(esperado)});
}

void marcar_catalogo(const Tabla& tabla, const Regla& r, const Columna& identificador,
                     const CatalogosLocales& catalogos, SalidaAdicional& salida) {
  const std::set<std::string>* codigos = codigos_catalogo(catalogos, r.catalogo);
  // A missing catalogue and an empty one both return before any row is read, instead of failing
  // every cell.
  if (!codigos || codigos->empty()) return;
  const size_t n = tabla.num_filas();
  const Columna campo(tabla, r.campo);
  std::string codigo;
  for (size_t fila = 0; fila < n; ++fila) {
    codigo.assign(texto_celda(campo(fila)));
    if (codigos->count(codigo)) continue;
    // The expected text names the rule's own catalogue name, not the alias that was looked up.
    salida.error(registro_fila(identificador, fila), r, campo(fila),
                 fmt::format(fmt::runtime(ESPERADO_CATALOGO), r.catalogo));
  }
}

std::vector<size_t> filas_duplicadas(const Tabla& tabla, const std::vector<Columna>& columnas) {
  const size_t n = tabla.num_filas();
  // All keys are built before any view of them is taken, so the string_view keys of veces never
  // point into a string that later changes.
  std::vector<std::string> claves(n);
  std::unordered_map<std::string_view, size_t> veces;
  veces.reserve(n);
  for (size_t fila = 0; fila < n; ++fila) {
    std::string& clave = claves[fila];
    // Each text is preceded by its length, so no text can run into the next one.
    for (const Columna& c : columnas) {
      // Raw cells are used, not texto_celda, so " A" and "A" differ. With cells "1","23" and
      // "12","3", the keys are "1:12:23" and "2:121:3".
      const std::string_view v = c(fila);
      clave += std::to_string(v.size());
      clave.push_back(':');
      clave += v;
    }
  }
  // Counting and marking are separate passes, so every row of a repeated key is returned, in table
  // order.
  for (const std::string& clave : claves) ++veces[clave];
  std::vector<size_t> duplicadas;
  for (size_t fila = 0; fila < n; ++fila)
    if (veces[claves[fila]] > 1) duplicadas.push_back(fila);
  return duplicadas;
}

std::vector<Columna> columnas_de(const Tabla& tabla, std::span<const std::string_view> nombres) {
  std::vector<Columna> r;
  r.reserve(nombres.size());
  for (const std::string_view c : nombres) r.emplace_back(tabla, c);
  return r;
}

std::vector<Columna> columnas_de(const Tabla& tabla, std::span<const Regla> reglas) {
  std::vector<Columna> r;
  r.reserve(reglas.size());
  // Each rule's campo is taken in order, so result[i] belongs to reglas[i].
  for (const Regla& regla : reglas) r.emplace_back(tabla, regla.campo);
  return r;
}

bool hay_monto_positivo(const std::vector<Columna>& montos, size_t fila) {
  for (const Columna& c : montos)
    if (decimal_celda(c(fila)) > 0) return true;
  return false;
}

std::string textos_unidos(const std::vector<Columna>& columnas, size_t fila) {
  std::string r;
  for (size_t i = 0; i < columnas.size(); ++i) {
    // The separator goes only between texts; "3", "" and "B" join as "3//B".
    if (i) r.push_back('/');
    r += texto_celda(columnas[i](fila));
  }
  return r;
}

}  // namespace zema::adicionales
