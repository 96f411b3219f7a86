/*
 * Checks each cell of a loaded table against the field definitions that name one of its columns,
 * and adds one finding for each fault. _resolver_campos turns the definitions into Campo records
 * once and words their fault messages up front. The per-cell checks in _falla_tipo therefore only
 * return pointers to those texts or to the fixed ones. _validar_filas walks a row range, reports a
 * missing required value or a type fault for each field, and names the row through _id_registro
 * only when the row has a finding. validar_datos_genericos_archivo splits a large table over two
 * threads and joins their findings in row order.
 */
#include "intake/validacion_campos.h"
#include "intake/reglas_estructura.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <memory>

#include "nucleo/control.h"
#include "nucleo/hilos.h"
#include "nucleo/presupuesto_memoria.h"
#include "nucleo/texto.h"

namespace zema {

namespace {

const std::string FORMATO_NUMERICO = "Dato numérico no contiene un formato válido";
const std::string ENTERO_NO_NUMERICO = "Dato entero no contiene solo números";
const std::string FECHA_FORMATO = "Fecha debe tener formato yyyymmdd";
const std::string FECHA_CALENDARIO = "Fecha no válida en el calendario";

bool _es_digito(char c) { return c >= '0' && c <= '9'; }

// True only for a non-empty run of ASCII digits: an empty value fails, and so does any sign, so
// "-5" is not digits only.
bool _solo_digitos(std::string_view v) {
  for (const char c : v)
    if (!_es_digito(c)) return false;
  return !v.empty();
}

// Null means empty after cleaning, or written exactly as NULL or null; "Null" is an ordinary
// value.
bool _es_nulo(std::string_view v) { return v.empty() || v == "NULL" || v == "null"; }

std::string _mensaje_longitud(int64_t longitud) { return fmt::format("Longitud mayor a la permitida ({})", longitud); }
std::string _mensaje_decimales(int64_t precision) {
  return fmt::format("Número de decimales mayor a la precisión permitida ({})", precision);
}
std::string _mensaje_entera(int64_t d) { return fmt::format("Parte entera mayor a la longitud permitida ({})", d); }

enum class FallaNumerica { ninguna, formato, decimales, entera };

// Classifies a numeric value without allocating; the caller words the message.
FallaNumerica _falla_numerica(std::string_view v, int64_t longitud, int64_t precision) {
  // One leading minus is allowed and left out of the counts; a plus sign or a second minus fails
  // the format check below.
  if (!v.empty() && v.front() == '-') v.remove_prefix(1);
  const size_t punto = v.find('.');
  const std::string_view entera = v.substr(0, punto);
  const std::string_view decimales = punto == std::string_view::npos ? std::string_view() : v.substr(punto + 1);
  for (const char c : entera)
    if (!_es_digito(c)) return FallaNumerica::formato;
  for (const char c : decimales)
    if (!_es_digito(c)) return FallaNumerica::formato;
  // Digits with an optional point and decimals, or a point followed by digits.
  if (entera.empty() && decimales.empty()) return FallaNumerica::formato;
  // Decimals are checked before the integer part. For numeric(5,2), "123.45" has 2 decimals and 3
  // integer digits against room for 5 - 2 = 3, so it fits. "1234.5" gives entera and "1.234" gives
  // decimales.
  if (static_cast<int64_t>(decimales.size()) > precision) return FallaNumerica::decimales;
  // A value with no integer digits, such as ".5", counts as one integer digit, as "0.5" would.
  const int64_t digitos_enteros = entera.empty() ? 1 : static_cast<int64_t>(entera.size());
  // When precision exceeds length, the integer room is clamped to 0, so a value that passes the
  // format and decimal checks then fails as entera.
  const int64_t maximo = longitud - precision < 0 ? 0 : longitud - precision;
  if (digitos_enteros > maximo) return FallaNumerica::entera;
  return FallaNumerica::ninguna;
}

bool _fecha_real(int anio, unsigned mes, unsigned dia) {
  // The calendar has no year 0.
  if (anio < 1) return false;
  // ok() rejects months outside 1 to 12 and days past the month's end, leap years included:
  // "20240229" passes and "20230229" does not.
  return std::chrono::year_month_day(std::chrono::year(anio), std::chrono::month(mes), std::chrono::day(dia)).ok();
}

int _numero(std::string_view digitos) {
  int n = 0;
  for (const char c : digitos) n = n * 10 + (c - '0');
  return n;
}

const std::string* _falla_fecha(std::string_view v) {
  // Shape comes first: exactly eight digits, or the format message. Only then are year, month and
  // day read from positions 0-3, 4-5 and 6-7, so _numero gets short digit runs only.
  if (v.size() != 8 || !_solo_digitos(v)) return &FECHA_FORMATO;
  if (!_fecha_real(_numero(v.substr(0, 4)), static_cast<unsigned>(_numero(v.substr(4, 2))),
                   static_cast<unsigned>(_numero(v.substr(6, 2)))))
    return &FECHA_CALENDARIO;
  return nullptr;
}

enum class Tipo { numerico, entero, fecha, caracter, otro };

Tipo _tipo(std::string_view tipo) {
  if (tipo == "numeric") return Tipo::numerico;
  if (tipo == "int") return Tipo::entero;
  if (tipo == "date") return Tipo::fecha;
  if (tipo == "char" || tipo == "varchar") return Tipo::caracter;
  return Tipo::otro;
}

// One definition resolved against the table, with its texts worded once.
struct Campo {
  size_t columna;
  const EspecificacionCampo* especificacion;
  Tipo tipo;
  // Any acepta_nulo other than exactly 1 makes the field required.
  bool requerido;
  std::string esperado;
  std::string mensaje_longitud;
  std::string mensaje_decimales;
  std::string mensaje_entera;
};

std::vector<Campo> _resolver_campos(const Tabla& tabla, const EspecificacionesArchivo& especificaciones) {
  std::vector<Campo> campos;
  campos.reserve(especificaciones.size());
  for (const auto& esp : especificaciones) {
    // A definition without a name, or whose name has no column in the table, is dropped and never
    // yields findings.
    if (esp.nombre.empty()) continue;
    const int columna = tabla.indice_columna(esp.nombre);
    if (columna < 0) continue;
    // Trimmed and lowercased, so "NUMERIC " and "numeric" resolve to the same type and the same
    // expected text, such as "numeric(10,2)".
    const std::string tipo_texto = a_minusculas(recortar(esp.tipo_dato));
    Campo c{static_cast<size_t>(columna), &esp, _tipo(tipo_texto), esp.acepta_nulo != 1, {}, {}, {}, {}};
    if (c.tipo != Tipo::otro) c.esperado = fmt::format("{}({},{})", tipo_texto, esp.longitud, esp.precision);
    switch (c.tipo) {
      case Tipo::numerico:
        c.mensaje_decimales = _mensaje_decimales(esp.precision);
        c.mensaje_entera = _mensaje_entera(esp.longitud - esp.precision);
        break;
      case Tipo::entero:
      case Tipo::caracter:
        c.mensaje_longitud = _mensaje_longitud(esp.longitud);
        break;
      default:
        break;
    }
    campos.push_back(std::move(c));
  }
  return campos;
}

// Message of the value's type fault, or null when it fits.
const std::string* _falla_tipo(const Campo& c, std::string_view v) {
  const int64_t longitud = c.especificacion->longitud;
  switch (c.tipo) {
    case Tipo::numerico:
      switch (_falla_numerica(v, longitud, c.especificacion->precision)) {
        case FallaNumerica::formato: return &FORMATO_NUMERICO;
        case FallaNumerica::decimales: return &c.mensaje_decimales;
        case FallaNumerica::entera: return &c.mensaje_entera;
        case FallaNumerica::ninguna: return nullptr;
      }
      return nullptr;
    case Tipo::entero:
      if (!_solo_digitos(v)) return &ENTERO_NO_NUMERICO;
      if (longitud > 0 && static_cast<int64_t>(v.size()) > longitud) return &c.mensaje_longitud;
      return nullptr;
    case Tipo::fecha:
      return _falla_fecha(v);
    case Tipo::caracter: {
      if (longitud <= 0) return nullptr;
      std::string_view contado = v;
      // A value wrapped in double quotes is measured without them; a lone quote character counts
      // as empty.
      if (!v.empty() && v.front() == '"' && v.back() == '"')
        contado = v.size() >= 2 ? v.substr(1, v.size() - 2) : std::string_view();
      // A text never has more characters than bytes: count only when it could be too long.
      if (static_cast<int64_t>(contado.size()) > longitud &&
          static_cast<int64_t>(contar_caracteres(contado)) > longitud)
        return &c.mensaje_longitud;
      return nullptr;
    }
    case Tipo::otro:
      return nullptr;
  }
  return nullptr;
}

}  // namespace

std::vector<size_t> columnas_id_registro(const Tabla& tabla) {
  std::vector<size_t> columnas;
  // Keeps COLUMNAS_ID_REGISTRO's order of preference and skips names the table lacks, so the
  // result may be empty.
  for (const std::string_view nombre : COLUMNAS_ID_REGISTRO) {
    const int c = tabla.indice_columna(nombre);
    if (c >= 0) columnas.push_back(static_cast<size_t>(c));
  }
  return columnas;
}

namespace {

// The text that names row `fila` in findings, as a view into the cell or into
// `numero` (the row number when no identifier column has a value).
std::string_view _id_registro(const Tabla& tabla, size_t fila, std::span<const size_t> columnas_id, size_t respaldo,
                              std::array<char, 24>& numero) {
  for (const size_t c : columnas_id) {
    const std::string_view v = limpiar_texto(tabla.celda(fila, c));
    // Every finding of the record repeats it: never more than a cell shows.
    if (!v.empty()) return inicio_para_hallazgo(v);
  }
  // 24 chars hold any 64-bit size_t in decimal, which is at most 20 digits. The returned view
  // points into `numero`, which must outlive its use.
  const auto r = std::to_chars(numero.data(), numero.data() + numero.size(), respaldo);
  return {numero.data(), static_cast<size_t>(r.ptr - numero.data())};
}

}  // namespace

std::string id_registro(const Tabla& tabla, size_t fila, std::span<const size_t> columnas_id, size_t respaldo) {
  std::array<char, 24> numero;
  return std::string(_id_registro(tabla, fila, columnas_id, respaldo, numero));
}

std::string id_registro(const Tabla& tabla, size_t fila, size_t respaldo) {
  return id_registro(tabla, fila, columnas_id_registro(tabla), respaldo);
}

namespace {

// Findings of the rows [desde, hasta), in row order, appended straight into
// `hallazgos` as views of the cells and of the fields' texts.
void _validar_filas(const Tabla& tabla, const std::vector<Campo>& campos, const std::vector<size_t>& columnas_id,
                    std::string_view archivo, size_t desde, size_t hasta, ListaHallazgos& hallazgos) {
  std::array<char, 24> numero;
  std::string cortado;
  for (size_t fila = desde; fila < hasta; ++fila) {
    avance_en_curso(fila - desde, hasta - desde);
    // The row's identifier is looked up only when the row has a finding.
    std::string_view registro;
    bool registro_listo = false;
    auto agregar = [&](const Campo& c, std::string_view valor, const Regla& regla, std::string_view esperado,
                       std::string_view detalle) {
      if (!registro_listo) {
        // The fallback name is the 1-based row number: row 0 is named "1".
        registro = _id_registro(tabla, fila, columnas_id, fila + 1, numero);
        registro_listo = true;
      }
      const std::string_view inicio = inicio_para_hallazgo(valor);
      // When the value is longer than a finding shows, the finding keeps only its start and the
      // detail is reworded through detalle_valor_cortado into the reused `cortado`.
      if (inicio.size() != valor.size()) {
        cortado = detalle_valor_cortado(detalle, valor);
        detalle = cortado;
      }
      hallazgos.agregar(archivo, registro, regla.codigo, c.especificacion->nombre, inicio, esperado, detalle);
    };
    for (const Campo& c : campos) {
      const std::string_view valor = limpiar_texto(tabla.celda(fila, c.columna));
      // A null value ends the field's checks: a required field gets one finding, an optional one
      // gets none, and no type check runs.
      if (_es_nulo(valor)) {
        if (c.requerido)
          agregar(c, valor, ESTRUCTURA_CAMPO_REQUERIDO, ESTRUCTURA_CAMPO_REQUERIDO.esperado,
                  ESTRUCTURA_CAMPO_REQUERIDO.detalle);
        continue;
      }
      // At most one type finding per cell. An empty message or expected text falls back to the
      // rule's own.
      if (const std::string* falla = _falla_tipo(c, valor))
        agregar(c, valor, ESTRUCTURA_TIPO_DATO, c.esperado.empty() ? ESTRUCTURA_TIPO_DATO.esperado : c.esperado,
                falla->empty() ? ESTRUCTURA_TIPO_DATO.detalle : std::string_view(*falla));
    }
  }
}

}  // namespace

void validar_datos_genericos_archivo(const Tabla& tabla, const EspecificacionesArchivo& especificaciones,
                                     const std::string& archivo, ListaHallazgos& destino) {
  const std::vector<Campo> campos = _resolver_campos(tabla, especificaciones);
  if (campos.empty()) return;
  const std::vector<size_t> columnas_id = columnas_id_registro(tabla);
  const size_t n = tabla.num_filas();
  // A large file is checked in two halves on two threads; the second half's
  // findings follow the first's, as one pass in row order gives them.
  const size_t mitad = n < 20'000 ? n : n / 2;
  // Both halves charge what they take against one budget.
  const auto presupuesto = std::make_shared<PresupuestoHallazgos>("guardar las inconsistencias de sus campos");
  ListaHallazgos primera_mitad, segunda_mitad;
  primera_mitad.cargar_a(presupuesto);
  segunda_mitad.cargar_a(presupuesto);
  repartir_tareas(mitad < n ? 2 : 1, 2, [&](size_t i) {
    if (i == 0) _validar_filas(tabla, campos, columnas_id, archivo, 0, mitad, primera_mitad);
    else _validar_filas(tabla, campos, columnas_id, archivo, mitad, n, segunda_mitad);
  });
  // First half before second keeps the joined findings in row order.
  destino.anexar(std::move(primera_mitad));
  destino.anexar(std::move(segunda_mitad));
}

ListaHallazgos validar_datos_genericos_archivo(const Tabla& tabla, const EspecificacionesArchivo& especificaciones,
                                              const std::string& archivo) {
  ListaHallazgos hallazgos;
  validar_datos_genericos_archivo(tabla, especificaciones, archivo, hallazgos);
  return hallazgos;
}

std::optional<std::string> validar_valor_numerico(std::string_view valor, int64_t longitud, int64_t precision) {
  switch (_falla_numerica(valor, longitud, precision)) {
    case FallaNumerica::formato: return FORMATO_NUMERICO;
    case FallaNumerica::decimales: return _mensaje_decimales(precision);
    case FallaNumerica::entera: return _mensaje_entera(longitud - precision);
    case FallaNumerica::ninguna: break;
  }
  return std::nullopt;
}

std::optional<std::string> validar_valor_fecha(std::string_view valor) {
  if (const std::string* falla = _falla_fecha(valor)) return *falla;
  return std::nullopt;
}

std::string normalizar_codigo_actividad(std::string_view valor) {
  // "1234567" becomes "01234567", an eight-digit code comes back as is, and "123456" or "12a4567"
  // are returned unchanged.
  if ((valor.size() == 7 || valor.size() == 8) && _solo_digitos(valor)) {
    std::string r(8 - valor.size(), '0');
    r.append(valor);
    return r;
  }
  return std::string(valor);
}

}  // namespace zema
