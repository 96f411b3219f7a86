/*
 * Keeps each report cell as an offset and length into the table's single text buffer, with one
 * reference vector per column. `guardar` either reuses bytes already in the buffer or appends new
 * ones, and the row and column adders keep every column the same length. `texto_valor` turns typed
 * result cells into text.
 */
#include "intake/tabla.h"

#include "intake/conversiones.h"

namespace zema {

// `datos_` is declared after `columnas_`, so `columnas_.size()` is already the moved-in count
// here. This gives one empty reference vector per column.
Tabla::Tabla(std::vector<std::string> columnas) : columnas_(std::move(columnas)), datos_(columnas_.size()) {}

int Tabla::indice_columna(std::string_view nombre) const {
  for (size_t i = 0; i < columnas_.size(); ++i)
    if (columnas_[i] == nombre) return static_cast<int>(i);
  return -1;
}

std::string_view Tabla::celda(size_t fila, std::string_view columna) const {
  const int c = indice_columna(columna);
  // A column name that is not found (-1) yields an empty view.
  return c < 0 ? std::string_view() : celda(fila, static_cast<size_t>(c));
}

Tabla::Ref Tabla::guardar(std::string_view valor) {
  // The cap keeps the length within the 26-bit `largo` field.
  if (valor.size() > LARGO_MAXIMO_CELDA) valor = valor.substr(0, LARGO_MAXIMO_CELDA);
  // Empty values need no buffer bytes: offset 0, length 0.
  if (valor.empty()) return Ref{};
  const char* base = texto_.data();
  // A view lying wholly inside the buffer is referenced in place. This is checked before any
  // append could move the buffer.
  if (valor.data() >= base && valor.data() + valor.size() <= base + texto_.size())
    return Ref{static_cast<uint64_t>(valor.data() - base), valor.size()};
  const size_t inicio = texto_.size();
  texto_.append(valor);
  return Ref{inicio, valor.size()};
}

void Tabla::fijar_celda(size_t fila, size_t columna, std::string_view valor) {
  datos_[columna][fila] = guardar(valor);
}

void Tabla::agregar_fila(const std::vector<std::string_view>& valores) {
  for (size_t c = 0; c < columnas_.size(); ++c)
    datos_[c].push_back(c < valores.size() ? guardar(valores[c]) : Ref{});
  ++num_filas_;
}

void Tabla::agregar_columna(const std::string& nombre) {
  columnas_.push_back(nombre);
  // Fills the new column with one empty cell per existing row, so it matches the other columns.
  datos_.emplace_back(num_filas_, Ref{});
}

void Tabla::reservar_filas(size_t n) {
  for (auto& col : datos_) col.reserve(n);
}

void Tabla::agregar_fila_refs(const std::vector<std::pair<size_t, size_t>>& refs) {
  for (size_t c = 0; c < columnas_.size(); ++c) {
    if (c < refs.size()) {
      // Lengths are clamped as in `guardar`; offsets are used as given.
      size_t largo = refs[c].second > LARGO_MAXIMO_CELDA ? LARGO_MAXIMO_CELDA : refs[c].second;
      datos_[c].push_back(Ref{refs[c].first, largo});
    } else {
      datos_[c].push_back(Ref{});
    }
  }
  ++num_filas_;
}

int TablaValores::indice_columna(std::string_view nombre) const {
  for (size_t i = 0; i < columnas.size(); ++i)
    if (columnas[i] == nombre) return static_cast<int>(i);
  return -1;
}

std::string texto_valor(const Valor& v) {
  if (std::holds_alternative<Vacio>(v)) return {};
  if (const auto* t = std::get_if<std::string>(&v)) return std::string(limpiar_texto(*t));
  if (const auto* e = std::get_if<int64_t>(&v)) return limpiar_texto(*e);
  if (const auto* d = std::get_if<double>(&v)) return limpiar_texto(*d);
  // After the other alternatives, only `bool` remains.
  return std::get<bool>(v) ? "True" : "False";
}

}  // namespace zema
