/*
 * Supplies ContextoValidacion's helpers: lookup of additional tables, the three finding appenders
 * that share one exclusion filter, and catalogue descriptions that attach labels to codes. It also
 * builds the value a credit field is compared by across periods. decimal_exacto turns numeric text
 * into one canonical exact spelling, so values that differ only in format compare equal.
 * describir_valores_contractuales renders chosen cells of a row as text.
 */
#include "app/contexto_validacion.h"

#include "intake/conversiones.h"

namespace zema {

// Linear search in load order; with a repeated key the first entry wins, and the pointer stays
// valid only while dfs_adicionales is not modified.
const Tabla* ContextoValidacion::tabla_adicional(std::string_view clave) const {
  for (const auto& [k, t] : dfs_adicionales)
    if (k == clave) return &t;
  return nullptr;
}

namespace {
// Appends the finding to `lista` unless its rule is disabled.
void _agregar_si_activa(std::vector<FilaInconsistencia>& lista, const std::set<std::string>& excluidas,
                        std::string archivo, std::string registro, std::string regla, std::string campo,
                        std::string valor, std::string esperado, std::string detalle) {
  // An excluded code is dropped before the row is built, so disabled rules never reach any finding
  // list.
  if (validacion_esta_excluida(regla, excluidas)) return;
  lista.push_back(fila_inconsistencia(std::move(archivo), std::move(registro), std::move(regla), std::move(campo),
                                      std::move(valor), std::move(esperado), std::move(detalle)));
}
}  // namespace

void ContextoValidacion::agregar_inconsistencia_credito(std::string cid, std::string regla, std::string campo,
                                                        std::string valor, std::string esperado,
                                                        std::string detalle) {
  // Credit and person findings use a fixed file label, while cross findings take theirs from the
  // caller.
  _agregar_si_activa(inconsistencias_credito, validaciones_excluidas, "ICC_Credito", std::move(cid), std::move(regla),
                     std::move(campo), std::move(valor), std::move(esperado), std::move(detalle));
}

void ContextoValidacion::agregar_inconsistencia_persona(std::string pid, std::string regla, std::string campo,
                                                        std::string valor, std::string esperado,
                                                        std::string detalle) {
  _agregar_si_activa(inconsistencias_persona, validaciones_excluidas, "ICC_Persona", std::move(pid), std::move(regla),
                     std::move(campo), std::move(valor), std::move(esperado), std::move(detalle));
}

void ContextoValidacion::agregar_inconsistencia_cruce(std::string file_label, std::string id_, std::string regla,
                                                      std::string campo, std::string valor, std::string esperado,
                                                      std::string detalle) {
  _agregar_si_activa(inconsistencias_cruces, validaciones_excluidas, std::move(file_label), std::move(id_),
                     std::move(regla), std::move(campo), std::move(valor), std::move(esperado), std::move(detalle));
}

std::string ContextoValidacion::valor_catalogo_descrito(std::string_view nombre_catalogo,
                                                        std::string_view valor) const {
  // The code is cleaned before the lookup; an unknown catalogue, an unknown code or an empty label
  // all return just the cleaned code.
  std::string codigo(limpiar_texto(valor));
  if (auto cat = etiquetas_catalogos_locales.find(std::string(nombre_catalogo));
      cat != etiquetas_catalogos_locales.end()) {
    if (auto et = cat->second.find(codigo); et != cat->second.end() && !et->second.empty())
      return codigo + " (" + et->second + ")";
  }
  return codigo;
}

std::string ContextoValidacion::valor_catalogo_descrito(std::string_view nombre_catalogo,
                                                        std::optional<int64_t> valor) const {
  return valor_catalogo_descrito(nombre_catalogo, limpiar_texto(valor));
}

std::string ContextoValidacion::lista_catalogo_descrita(std::string_view nombre_catalogo,
                                                        const std::vector<std::string>& codigos) const {
  // Each code is described on its own and the results are joined with ", ".
  std::string r;
  for (size_t i = 0; i < codigos.size(); ++i) {
    if (i) r += ", ";
    r += valor_catalogo_descrito(nombre_catalogo, codigos[i]);
  }
  return r;
}

std::optional<std::string> decimal_exacto(std::string_view texto) {
  std::string t;
  // Commas are treated as thousands separators and removed, so "1,234.50" is read as "1234.50".
  for (char c : texto)
    if (c != ',') t.push_back(c);
  // Text that leer_decimal rejects yields no value, and the caller then falls back to comparing
  // text.
  if (!leer_decimal(t)) return std::nullopt;
  // Collect sign, digits and exponent exactly, without passing through a double.
  size_t i = 0;
  bool negativo = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negativo = t[i++] == '-';
  std::string digitos;
  long long exponente = 0;
  bool en_decimales = false;
  // Every digit after the point lowers the exponent by one: "1234.50" gives digits 123450 with
  // exponent -2.
  for (; i < t.size() && t[i] != 'e' && t[i] != 'E'; ++i) {
    if (t[i] == '.') en_decimales = true;
    else if (t[i] >= '0' && t[i] <= '9') {
      digitos.push_back(t[i]);
      if (en_decimales) --exponente;
    }
  }
  if (i < t.size()) {
    ++i;
    bool exp_negativo = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) exp_negativo = t[i++] == '-';
    long long e = 0;
    for (; i < t.size(); ++i)
      if (t[i] >= '0' && t[i] <= '9' && e < 1000000000LL) e = e * 10 + (t[i] - '0');
    exponente += exp_negativo ? -e : e;
  }
  const size_t primero = digitos.find_first_not_of('0');
  // Any all-zero value, of either sign, becomes "0", so "-0.00" equals "0".
  if (primero == std::string::npos) return std::string("0");
  digitos.erase(0, primero);
  // Trailing zeros move into the exponent: 123450 with exponent -2 becomes 12345E-1, the same
  // result "1234.5" gives. The loop ends because a non-zero digit remains.
  while (digitos.back() == '0') {
    digitos.pop_back();
    ++exponente;
  }
  return (negativo ? "-" : "") + digitos + "E" + std::to_string(exponente);
}

// Only fields declared in the icc_credito specification as int or numeric are compared
// numerically; the first entry with the field's name decides, and unparsable numbers fall back to
// text.
ValorComparable ContextoValidacion::valor_comparable_periodo(std::string_view campo, std::string_view valor) const {
  const std::string texto(limpiar_texto(valor));
  if (auto it = especificaciones_icc.find("icc_credito"); it != especificaciones_icc.end()) {
    for (const auto& e : it->second) {
      if (e.nombre != campo) continue;
      if (e.tipo_dato == "int" || e.tipo_dato == "numeric") {
        if (auto d = decimal_exacto(texto)) return ValorComparable{true, *d};
      }
      break;
    }
  }
  return ValorComparable{false, texto};
}

std::string describir_valores_contractuales(std::string_view etiqueta, const Tabla& tabla, size_t fila,
                                            const std::vector<std::string>& columnas) {
  // Produces, for example, "Label: a=1; b=\"\"" when column b is empty after cleaning.
  std::string r(etiqueta);
  r += ": ";
  for (size_t i = 0; i < columnas.size(); ++i) {
    if (i) r += "; ";
    const std::string_view v = limpiar_texto(tabla.celda(fila, columnas[i]));
    r += columnas[i];
    r += '=';
    if (v.empty()) r += "\"\"";
    else r += v;
  }
  return r;
}

}  // namespace zema
