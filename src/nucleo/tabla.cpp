/*
 * Keeps a loaded report as one text buffer plus cell references, and offers helpers for result
 * sheets. A row is first tried in the two-byte contiguous layout (fines_ plus base_fila_). The
 * first row or cell change that does not fit calls _separar_columnas, which re-encodes every row
 * into five-byte per-column cells. A column whose cell exceeds the five-byte limits moves to
 * absolute Ref entries through _ensanchar, and neither switch is undone. fijar_celda places the
 * text with _guardar, then records it with _poner.
 */
#include "nucleo/tabla.h"

#include "nucleo/conversiones.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace zema {

Tabla::Tabla(std::vector<std::string> columnas) : columnas_(std::move(columnas)), datos_(columnas_.size()) {}

int Tabla::indice_columna(std::string_view nombre) const {
  for (size_t i = 0; i < columnas_.size(); ++i)
    if (columnas_[i] == nombre) return static_cast<int>(i);
  return -1;
}

std::string_view Tabla::celda(size_t fila, std::string_view columna) const {
  const int c = indice_columna(columna);
  return c < 0 ? std::string_view() : celda(fila, static_cast<size_t>(c));
}

// An empty cell always fits because it is stored as offset 0. Otherwise the start must lie at or
// after the row base, less than 2^24 bytes past it, with a length below 2^16. With base 1000, a
// cell at 900 fails and forces the column wide.
bool Tabla::_cabe_compacta(size_t fila, uint64_t inicio, uint64_t largo) const {
  if (largo == 0) return true;
  const uint64_t base = base_fila_[fila];
  return inicio >= base && inicio - base < (uint64_t{1} << 24) && largo < (uint64_t{1} << 16);
}

// Reads every cell through celda while ancha_activa is still false, so the copy decodes the
// compact bytes; the flag may be set only after the copy. The reserve keeps the room that
// _reservar_filas asked for.
void Tabla::_ensanchar(Columna& col) {
  const size_t c = static_cast<size_t>(&col - datos_.data());
  std::vector<Ref> ancha;
  ancha.reserve(std::max(col.compacta.capacity() / 5, base_fila_.size()));
  const size_t filas = col.compacta.size() / 5;
  for (size_t f = 0; f < filas; ++f) {
    const std::string_view v = celda(f, c);
    ancha.emplace_back(_posicion(v), v.size());
  }
  col.ancha = std::move(ancha);
  col.ancha_activa = true;
  col.compacta.liberar();
}

// Does nothing once separated. Each cell becomes an offset from its row base plus a length; both
// come from 16-bit ends, so every cell fits the five-byte form. contigua_ is cleared and fines_ is
// freed only after the loop, because _limites_contiguos still reads fines_.
void Tabla::_separar_columnas() {
  if (!contigua_) return;
  const size_t filas = base_fila_.size();
  for (size_t c = 0; c < datos_.size(); ++c) {
    Columna& col = datos_[c];
    col.compacta.reserve(base_fila_.capacity() * 5);
    for (size_t f = 0; f < filas; ++f) {
      const auto [inicio, fin] = _limites_contiguos(f, c);
      const uint64_t largo = fin - inicio;
      col.compacta.agregar5((largo == 0 ? 0 : inicio) | largo << 24);
    }
  }
  contigua_ = false;
  fines_.liberar();
}

// Checks everything first and writes afterwards, so a rejected row leaves fines_ and base_fila_
// untouched. Empty cells are skipped, and each later non-empty cell must start where the previous
// one ended. Example: refs (100,3),(0,0),(103,5) give base 100 and ends 3, 3, 8. Columns past refs
// repeat the last end, and leading empty columns end at 0.
bool Tabla::_agregar_contigua(const std::vector<std::pair<size_t, size_t>>& refs) {
  const size_t n = columnas_.size(), comunes = std::min(n, refs.size());
  uint64_t base = 0, fin = 0;
  bool hay = false;
  for (size_t c = 0; c < comunes; ++c) {
    const auto [inicio, largo] = refs[c];
    if (largo == 0) continue;
    if (!hay) {
      base = fin = inicio;
      hay = true;
    } else if (inicio != fin) {
      return false;
    }
    fin += largo;
    if (fin - base > Llenado::LARGO_MAXIMO_FILA) return false;
  }
  uint8_t* p = fines_.ampliar(n * 2);
  uint16_t pos = 0;
  for (size_t c = 0; c < n; ++c) {
    if (c < comunes && refs[c].second) pos = static_cast<uint16_t>(refs[c].first + refs[c].second - base);
    std::memcpy(p + 2 * c, &pos, 2);
  }
  base_fila_.push_back(base);
  return true;
}

// In the contiguous layout, a write that repeats the cell exactly is dropped, so the table keeps
// its two-byte cells; any real change separates all columns first. The compact store is three
// little-endian bytes of offset from the row base and two bytes of length.
void Tabla::_poner(size_t fila, size_t columna, uint64_t inicio, uint64_t largo) {
  if (contigua_) {
    const std::string_view actual = celda(fila, columna);
    if (largo == actual.size() && (largo == 0 || inicio == _posicion(actual))) return;
    _separar_columnas();
  }
  Columna& col = datos_[columna];
  if (largo == 0) inicio = 0;
  if (!col.ancha_activa && !_cabe_compacta(fila, inicio, largo)) _ensanchar(col);
  if (col.ancha_activa) {
    col.ancha[fila] = Ref{inicio, largo};
    return;
  }
  const uint64_t d = largo == 0 ? 0 : inicio - base_fila_[fila];
  uint8_t* p = col.compacta.data() + fila * 5;
  p[0] = static_cast<uint8_t>(d);
  p[1] = static_cast<uint8_t>(d >> 8);
  p[2] = static_cast<uint8_t>(d >> 16);
  p[3] = static_cast<uint8_t>(largo);
  p[4] = static_cast<uint8_t>(largo >> 8);
}

// usado_ is cleared before reserve, so a regrow copies none of the old bytes.
Tabla::BytesCeldas& Tabla::BytesCeldas::operator=(const BytesCeldas& otro) {
  if (this == &otro) return *this;
  usado_ = 0;
  reserve(otro.usado_);
  if (otro.usado_) std::memcpy(datos_.get(), otro.datos_.get(), otro.usado_);
  usado_ = otro.usado_;
  return *this;
}

Tabla::BytesCeldas& Tabla::BytesCeldas::operator=(BytesCeldas&& otro) noexcept {
  datos_ = std::move(otro.datos_);
  usado_ = std::exchange(otro.usado_, 0);
  capacidad_ = std::exchange(otro.capacidad_, 0);
  return *this;
}

void Tabla::BytesCeldas::_crecer(size_t minimo) {
  const size_t nueva = std::max({minimo, capacidad_ * 2, size_t{64}});
  auto datos = std::make_unique_for_overwrite<uint8_t[]>(nueva);
  if (usado_) std::memcpy(datos.get(), datos_.get(), usado_);
  datos_ = std::move(datos);
  capacidad_ = nueva;
}

// Adds HOLGURA so that agregar5's eight-byte store on the last requested cell stays inside the
// allocation.
void Tabla::BytesCeldas::reserve(size_t n) {
  if (n + HOLGURA > capacidad_) _crecer(n + HOLGURA);
}

// Zero bytes decode as offset 0 and length 0, so n/5 empty cells; agregar_columna relies on this.
void Tabla::BytesCeldas::asignar_ceros(size_t n) {
  usado_ = 0;
  reserve(n);
  if (n) std::memset(datos_.get(), 0, n);
  usado_ = n;
}

void Tabla::BytesCeldas::liberar() {
  datos_.reset();
  usado_ = capacidad_ = 0;
}

// Longer text is cut to LARGO_MAXIMO_CELDA. A view lying wholly inside texto_ is referenced in
// place; any other view is appended, and that append may reallocate texto_, invalidating views
// that celda returned earlier.
std::pair<uint64_t, uint64_t> Tabla::_guardar(std::string_view valor) {
  if (valor.size() > LARGO_MAXIMO_CELDA) valor = valor.substr(0, LARGO_MAXIMO_CELDA);
  if (valor.empty()) return {0, 0};
  const char* base = texto_.data();
  if (valor.data() >= base && valor.data() + valor.size() <= base + texto_.size())
    return {static_cast<uint64_t>(valor.data() - base), valor.size()};
  const size_t inicio = texto_.size();
  texto_.append(valor);
  return {inicio, valor.size()};
}

void Tabla::fijar_celda(size_t fila, size_t columna, std::string_view valor) {
  const auto [inicio, largo] = _guardar(valor);
  _poner(fila, columna, inicio, largo);
}

void Tabla::agregar_fila(const std::vector<std::string_view>& valores) {
  std::vector<std::pair<size_t, size_t>> refs;
  refs.reserve(columnas_.size());
  for (size_t c = 0; c < columnas_.size() && c < valores.size(); ++c) refs.push_back(_guardar(valores[c]));
  _agregar_fila_refs(refs);
}

// fines_ stores columnas_.size() ends per row, so with rows present a new column would break that
// stride; the table is separated first. With no rows the layout is left as it is. Once separated,
// the new column gets zeroed cells for the existing rows.
void Tabla::agregar_columna(const std::string& nombre) {
  if (!base_fila_.empty()) _separar_columnas();
  columnas_.push_back(nombre);
  Columna col;
  if (!contigua_) col.compacta.asignar_ceros(base_fila_.size() * 5);
  datos_.push_back(std::move(col));
}

void Tabla::_reservar_filas(size_t n) {
  base_fila_.reserve(n);
  if (contigua_) {
    fines_.reserve(n * columnas_.size() * 2);
    return;
  }
  for (auto& col : datos_) {
    if (col.ancha_activa) col.ancha.reserve(n);
    else col.compacta.reserve(n * 5);
  }
}

// Falls back to column storage when the contiguous append refuses. Separation runs before
// push_back, so it converts only the existing rows. The row base is the lowest start among
// non-empty cells, which keeps every offset non-negative: refs (500,4),(200,10) give base 200 and
// offsets 300 and 0. An all-empty row uses base 0.
void Tabla::_agregar_fila_refs(const std::vector<std::pair<size_t, size_t>>& refs) {
  if (contigua_) {
    if (_agregar_contigua(refs)) return;
    _separar_columnas();
  }
  const size_t num_columnas = columnas_.size(), comunes = std::min(num_columnas, refs.size());
  uint64_t base = UINT64_MAX;
  for (size_t c = 0; c < comunes; ++c)
    if (refs[c].second > 0 && refs[c].first < base) base = refs[c].first;
  if (base == UINT64_MAX) base = 0;
  base_fila_.push_back(base);
  // This runs for every cell of every loaded file: five bytes appended by one store.
  for (size_t c = 0; c < num_columnas; ++c) {
    const uint64_t largo = c < comunes ? std::min<uint64_t>(refs[c].second, LARGO_MAXIMO_CELDA) : 0;
    const uint64_t inicio = largo == 0 ? 0 : refs[c].first;
    Columna& col = datos_[c];
    if (!col.ancha_activa) {
      const uint64_t d = largo == 0 ? 0 : inicio - base;
      if (d < (uint64_t{1} << 24) && largo < (uint64_t{1} << 16)) {
        col.compacta.agregar5(d | largo << 24);
        continue;
      }
      // Widens the column, carrying its earlier rows, then falls through to store this cell as a
      // Ref.
      _ensanchar(col);
    }
    col.ancha.emplace_back(inicio, largo);
  }
}

int TablaValores::indice_columna(std::string_view nombre) const {
  for (size_t i = 0; i < columnas.size(); ++i)
    if (columnas[i] == nombre) return static_cast<int>(i);
  return -1;
}

// Builds each row in one reused vector and sums only the string cells, so the cost grows with the
// number of rows read.
uint64_t FilasDiferidas::bytes_texto(size_t desde, size_t hasta) const {
  uint64_t total = 0;
  std::vector<Valor> fila;
  for (size_t i = desde; i < hasta; ++i) {
    llenar(i, fila);
    for (const Valor& v : fila)
      if (const auto* s = std::get_if<std::string>(&v)) total += s->size();
  }
  return total;
}

uint64_t VistaTabla::bytes_texto(size_t desde, size_t hasta) const {
  if (diferida_) return diferida_->bytes_texto(desde, hasta);
  uint64_t total = 0;
  if (!guardada_) return total;
  for (size_t i = desde; i < hasta; ++i)
    for (const Valor& v : guardada_->filas[i])
      if (const auto* s = std::get_if<std::string>(&v)) total += s->size();
  return total;
}

int VistaTabla::indice_columna(std::string_view nombre) const {
  for (size_t i = 0; i < columnas_->size(); ++i)
    if ((*columnas_)[i] == nombre) return static_cast<int>(i);
  return -1;
}

// Deferred rows come back in espacio, which is moved out (fila resizes it on the next call);
// stored rows are copied.
std::vector<std::vector<Valor>> filas_de(VistaTabla tabla) {
  std::vector<std::vector<Valor>> filas(tabla.num_filas());
  std::vector<Valor> espacio;
  for (size_t i = 0; i < filas.size(); ++i) {
    const std::vector<Valor>& f = tabla.fila(i, espacio);
    filas[i] = &f == &espacio ? std::move(espacio) : f;
  }
  return filas;
}

// Empty gives empty text and booleans give True or False; text and numbers go through
// limpiar_texto.
std::string texto_valor(const Valor& v) {
  if (std::holds_alternative<Vacio>(v)) return {};
  if (const auto* t = std::get_if<std::string>(&v)) return std::string(limpiar_texto(*t));
  if (const auto* e = std::get_if<int64_t>(&v)) return limpiar_texto(*e);
  if (const auto* d = std::get_if<double>(&v)) return limpiar_texto(*d);
  return std::get<bool>(v) ? "True" : "False";
}

}  // namespace zema
