/*
 * Converts between text and numbers for the tables. Doubles are written in one fixed textual form.
 * Numbers are read through a fast path for plain digits first, falling back to cleaning and a
 * general parse, and null markers and unreadable text give the caller's default. Column names are
 * mapped to canonical ones through an alias list.
 */
#include "nucleo/conversiones.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstring>

#include "nucleo/texto.h"

namespace zema {

// Starts from the shortest scientific form from to_chars, then splits it into significant digits
// and a decimal exponent and lays them out again.
std::string texto_decimal(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  if (v == 0.0) return std::signbit(v) ? "-0.0" : "0.0";
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
  // sci = [-]d[.ddd]e(+|-)XX
  const bool negativo = sci.front() == '-';
  if (negativo) sci.remove_prefix(1);
  const size_t pos_e = sci.find('e');
  std::string digitos;
  for (char c : sci.substr(0, pos_e))
    if (c != '.') digitos.push_back(c);
  int exponente = 0;
  std::string_view exp_txt = sci.substr(pos_e + 1);
  if (exp_txt.front() == '+') exp_txt.remove_prefix(1);
  std::from_chars(exp_txt.data(), exp_txt.data() + exp_txt.size(), exponente);

  std::string r = negativo ? "-" : "";
  // Exponents of 16 or more, or below -4, stay scientific: 1e20 gives "1e+20", 1.5e-7 gives
  // "1.5e-07".
  if (exponente >= 16 || exponente < -4) {
    r += digitos[0];
    if (digitos.size() > 1) {
      r += '.';
      r.append(digitos, 1);
    }
    r += 'e';
    r += exponente < 0 ? '-' : '+';
    const int abs_exp = std::abs(exponente);
    if (abs_exp < 10) r += '0';
    r += std::to_string(abs_exp);
    return r;
  }
  if (exponente < 0) {
    r += "0.";
    // Leading zeros after the point number minus the exponent minus one: 0.00012 has exponent -4,
    // so "0." + "000" + "12" gives "0.00012".
    r.append(static_cast<size_t>(-exponente - 1), '0');
    r += digitos;
    return r;
  }
  const size_t enteros = static_cast<size_t>(exponente) + 1;
  // When the digits do not reach the point, zeros fill it and ".0" ends it: 1200 has digits "12"
  // and exponent 3, so 4 integer places give "1200.0". With 1234.5 the digits "12345" split after
  // four, giving "1234.5".
  if (digitos.size() <= enteros) {
    r += digitos;
    r.append(enteros - digitos.size(), '0');
    r += ".0";
  } else {
    r.append(digitos, 0, enteros);
    r += '.';
    r.append(digitos, enteros);
  }
  return r;
}

std::string_view limpiar_texto_completo(std::string_view v) {
  std::string_view s = recortar(v);
  // ".0" is dropped only when everything before it is a digit: "12.0" gives "12", but "-12.0"
  // keeps it.
  if (s.size() > 2 && s.substr(s.size() - 2) == ".0") {
    bool digitos = true;
    for (size_t i = 0; i + 2 < s.size(); ++i)
      if (s[i] < '0' || s[i] > '9') {
        digitos = false;
        break;
      }
    if (digitos) s.remove_suffix(2);
  }
  // Quotes are stripped after the ".0" check, so "\"12.0\"" gives "12.0", and a lone quote gives
  // an empty text. The last trim removes spaces that were inside the quotes.
  if (!s.empty() && s.front() == '"' && s.back() == '"') {
    s = s.size() == 1 ? s.substr(0, 0) : s.substr(1, s.size() - 2);
  }
  return recortar(s);
}

std::string limpiar_texto(int64_t v) { return std::to_string(v); }

// The number goes through texto_decimal's text and is then cleaned like any text cell.
std::string limpiar_texto(double v) { return std::string(limpiar_texto(std::string_view(texto_decimal(v)))); }

// An empty optional gives an empty string.
std::string limpiar_texto(const std::optional<int64_t>& v) { return v ? limpiar_texto(*v) : std::string(); }

std::string limpiar_texto(const std::optional<double>& v) { return v ? limpiar_texto(*v) : std::string(); }

namespace {
bool _es_digito(char c) { return c >= '0' && c <= '9'; }

// Validates the notation and copies it without the permitted underscores.
bool _normalizar_notacion(std::string_view t, std::string& salida) {
  // An underscore is skipped only between two digits, so "1_000.5" becomes "1000.5", while "1__0"
  // stops at the second underscore and fails. There must be digits on at least one side of the
  // point, an exponent needs digits, and the whole text must be consumed.
  salida.clear();
  size_t i = 0;
  auto digitos = [&](bool& alguno) {
    alguno = false;
    while (i < t.size()) {
      if (_es_digito(t[i])) {
        salida.push_back(t[i++]);
        alguno = true;
      } else if (t[i] == '_' && alguno && i + 1 < t.size() && _es_digito(t[i + 1])) {
        ++i;
      } else {
        break;
      }
    }
  };
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) salida.push_back(t[i++]);
  bool enteros = false, decimales = false;
  digitos(enteros);
  if (i < t.size() && t[i] == '.') {
    salida.push_back(t[i++]);
    digitos(decimales);
  }
  if (!enteros && !decimales) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    salida.push_back('e');
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) salida.push_back(t[i++]);
    bool exp = false;
    digitos(exp);
    if (!exp) return false;
  }
  return i == t.size();
}
}  // namespace

namespace {

// Every power up to 1e15 is an exact double.
constexpr double POTENCIAS_DIEZ[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The plain decimals that fill a report ("-1234.50": a sign, digits, a point and
// digits, at most 15 digits in all) read without the general path: their digits
// as a whole number and the power of ten are exact doubles, so one division
// gives the correctly rounded value, the same as the general reading.
bool _decimal_simple(std::string_view t, double& valor) {
  size_t i = 0;
  const bool negativo = !t.empty() && t[0] == '-';
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) ++i;
  uint64_t digitos = 0;
  size_t enteros = 0, decimales = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++enteros) digitos = digitos * 10 + (t[i] - '0');
  if (enteros == 0) return false;
  if (i < t.size()) {
    if (t[i] != '.') return false;
    for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++decimales)
      digitos = digitos * 10 + (t[i] - '0');
    // A point must be followed by digits that end the text; "12." and "1.2e3" go to the general
    // path.
    if (decimales == 0 || i < t.size()) return false;
  }
  // Fifteen digits keep the whole number below 2^53, so its double is exact. For example,
  // "-1234.50" gives 123450 / 1e2 = 1234.5, then negated.
  if (enteros + decimales > 15) return false;
  const double v = static_cast<double>(digitos) / POTENCIAS_DIEZ[decimales];
  valor = negativo ? -v : v;
  return true;
}

}  // namespace

std::optional<double> leer_decimal(std::string_view texto) {
  if (double v; _decimal_simple(texto, v)) return v;
  std::string normal;
  if (!_normalizar_notacion(texto, normal)) return std::nullopt;
  const char* inicio = normal.data();
  // from_chars does not accept a leading '+', so it is skipped.
  if (*inicio == '+') ++inicio;
  double v = 0;
  const auto res = std::from_chars(inicio, normal.data() + normal.size(), v);
  if (res.ec == std::errc::result_out_of_range) {
    // Underflow reads as zero; overflow is not finite.
    const size_t e = normal.find('e');
    // An out-of-range result with a negative exponent is an underflow, as in "1e-400", and reads
    // as a zero with the text's sign.
    if (e != std::string::npos && normal[e + 1] == '-') return normal[0] == '-' ? -0.0 : 0.0;
    return std::nullopt;
  }
  if (res.ec != std::errc() || res.ptr != normal.data() + normal.size()) return std::nullopt;
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

namespace {
// These texts count as no value and give the caller's default.
bool _es_marcador_nulo(std::string_view t) { return t.empty() || t == "N/D" || t == "N/A" || t == "NA"; }
}  // namespace

std::optional<int64_t> a_entero(std::string_view v, std::optional<int64_t> defecto) {
  // Most codes are a few plain digits: nothing to clean, read directly.
  if (!v.empty() && v.size() <= 18) {
    uint64_t n = 0;
    size_t i = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) n = n * 10 + static_cast<uint64_t>(v[i] - '0');
    if (i == v.size()) return static_cast<int64_t>(n);
  }
  const std::string_view t = limpiar_texto(v);
  if (_es_marcador_nulo(t)) return defecto;
  // Plain digit strings read exactly, without passing through a double.
  if (t.size() <= 18) {
    int64_t entero = 0;
    const auto res = std::from_chars(t.data(), t.data() + t.size(), entero);
    if (res.ec == std::errc() && res.ptr == t.data() + t.size()) return entero;
  }
  // Anything else is read as a decimal and truncated toward zero: "12.9" gives 12, and "-12.9"
  // gives -12.
  const auto d = leer_decimal(t);
  if (!d) return defecto;
  const double truncado = std::trunc(*d);
  // The bound is 2^63; a value outside the int64 range gives the default.
  if (truncado >= 9.2233720368547758e18 || truncado < -9.2233720368547758e18) return defecto;
  return static_cast<int64_t>(truncado);
}

std::optional<double> a_decimal_opcional(std::string_view v, std::optional<double> defecto) {
  // A plain decimal needs no cleaning (a trailing ".0" leaves its value as it is).
  if (double d; _decimal_simple(v, d)) return d;
  const std::string_view t = limpiar_texto(v);
  if (_es_marcador_nulo(t)) return defecto;
  if (t.find(',') == std::string_view::npos) {
    const auto d = leer_decimal(t);
    return d ? d : defecto;
  }
  std::string sin_comas;
  sin_comas.reserve(t.size());
  // Every comma is dropped, so "1,234.5" reads 1234.5.
  for (char c : t)
    if (c != ',') sin_comas.push_back(c);
  const auto d = leer_decimal(sin_comas);
  return d ? d : defecto;
}

// The optional always holds a value here, since the fallback passed in is a plain double.
double a_decimal(std::string_view v, double defecto) { return *a_decimal_opcional(v, defecto); }

// Always two decimals: 2.5 gives "2.50".
std::string formato_monto(double v) { return fmt::format("{:.2f}", v); }

namespace {
std::string _reemplazar(std::string_view nombre, const MapaAlias* aliases) {
  // A linear search where the first match wins; with no map, or no match, the name is kept.
  if (aliases)
    for (const auto& [de, a] : *aliases)
      if (de == nombre) return a;
  return std::string(nombre);
}
}  // namespace

std::string nombre_canonico(std::string_view nombre) { return _reemplazar(recortar(nombre), &ALIAS_CAMPOS); }

void normalizar_columnas(Tabla& tabla, const MapaAlias* aliases) {
  // Each column is renamed in place to its trimmed name, passed through `aliases` when given.
  for (size_t i = 0; i < tabla.num_columnas(); ++i)
    tabla.renombrar_columna(i, _reemplazar(recortar(tabla.columnas()[i]), aliases));
}

}  // namespace zema
