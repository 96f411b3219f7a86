#pragma once
// Tables of the system: `Tabla` holds a loaded report file (text only, one
// buffer per table); `TablaValores` holds a result sheet (typed cells).
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <utility>
#include <vector>

namespace zema {

// A loaded report file. Cells are views (offset and length) into one text
// buffer owned by the table, so a month of a million credits costs no heap
// object per cell. While every row's cells lie one after another in the buffer
// (as the text reader leaves them), a cell takes 2 bytes: where it ends within
// its row's text, row by row; it starts where the cell before it ends. The
// first row that is not laid out so, or the first change of a cell, moves the
// table to cells stored column by column: 5 bytes (offset from the start of
// its row's text, 24 bits, and length, 16 bits), and a column holding a cell
// that does not fit switches to 8-byte absolute references.
class Tabla {
public:
  Tabla() = default;
  explicit Tabla(std::vector<std::string> columnas);

  const std::vector<std::string>& columnas() const { return columnas_; }
  size_t num_columnas() const { return columnas_.size(); }
  size_t num_filas() const { return base_fila_.size(); }
  bool vacia() const { return base_fila_.empty(); }

  // Position of the column named exactly `nombre`, or -1.
  int indice_columna(std::string_view nombre) const;
  bool tiene_columna(std::string_view nombre) const { return indice_columna(nombre) >= 0; }

  std::string_view celda(size_t fila, size_t columna) const {
    if (contigua_) {
      const auto [inicio, fin] = _limites_contiguos(fila, columna);
      return std::string_view(texto_.data() + base_fila_[fila] + inicio, fin - inicio);
    }
    const Columna& col = datos_[columna];
    if (!col.ancha_activa) {
      const uint8_t* p = col.compacta.data() + fila * 5;
      const uint64_t desplazamiento = uint64_t{p[0]} | uint64_t{p[1]} << 8 | uint64_t{p[2]} << 16;
      const size_t largo = size_t{p[3]} | size_t{p[4]} << 8;
      return std::string_view(texto_.data() + base_fila_[fila] + desplazamiento, largo);
    }
    const Ref r = col.ancha[fila];
    return std::string_view(texto_.data() + r.inicio, r.largo);
  }
  // Cell of the named column, or empty text when the column does not exist.
  std::string_view celda(size_t fila, std::string_view columna) const;

  // Replaces a cell. A value that lies inside the table's buffer (a view
  // obtained from this table) is stored without copying; anything else is
  // appended to the buffer.
  void fijar_celda(size_t fila, size_t columna, std::string_view valor);

  // Appends a row; missing values are empty, extra values are dropped.
  void agregar_fila(const std::vector<std::string_view>& valores);
  // Appends a column whose cells are all empty.
  void agregar_columna(const std::string& nombre);
  void renombrar_columna(size_t columna, const std::string& nombre) { columnas_[columna] = nombre; }

  // Applies `f` (a function from view to narrower view of the same text) to every cell.
  template <typename F>
  void transformar_celdas(F&& f) {
    transformar_columnas(0, datos_.size(), f);
  }
  // The same over the columns [desde, hasta). After Llenado::separar_columnas,
  // calls on disjoint column ranges touch disjoint data, so they may run on
  // different threads at once.
  template <typename F>
  void transformar_columnas(size_t desde, size_t hasta, F&& f) {
    for (size_t c = desde; c < hasta && c < datos_.size(); ++c)
      for (size_t fila = 0; fila < base_fila_.size(); ++fila) {
        const std::string_view v = celda(fila, c);
        const std::string_view n = f(v);
        if (n.data() != v.data() || n.size() != v.size()) _poner(fila, c, _posicion(n), n.size());
      }
  }

  // True while every row's cells lie one after another in the buffer (2 bytes a cell).
  bool celdas_contiguas() const { return contigua_; }

  // What a reader that fills the table's text itself may do: write the buffer and
  // add rows as references into it. The cell layout stays inside the table.
  class Llenado {
  public:
    explicit Llenado(Tabla& tabla) : t_(tabla) {}

    std::string& buffer() { return t_.texto_; }
    void reservar_filas(size_t n) { t_._reservar_filas(n); }
    // Appends a row whose cells are (offset, length) pairs into the buffer; a row
    // whose non-empty cells follow one another, within 64 KiB, keeps the table's
    // two-byte cells.
    void agregar_fila_refs(const std::vector<std::pair<size_t, size_t>>& refs) { t_._agregar_fila_refs(refs); }
    bool contigua() const { return t_.contigua_; }
    // Appends a row whose cells lie one after another from buffer offset `base`:
    // `fines` holds, for each column, where its cell ends counted from `base`
    // (an empty cell ends where the one before it does). Only while contigua(),
    // for a row of at most LARGO_MAXIMO_FILA bytes.
    void agregar_fila_contigua(uint64_t base, const uint16_t* fines) {
      std::memcpy(t_.fines_.ampliar(t_.columnas_.size() * 2), fines, t_.columnas_.size() * 2);
      t_.base_fila_.push_back(base);
    }
    // Stores the cells column by column from now on (see transformar_columnas).
    void separar_columnas() { t_._separar_columnas(); }
    // Longest row text kept in two-byte cells.
    static constexpr size_t LARGO_MAXIMO_FILA = UINT16_MAX;

  private:
    Tabla& t_;
  };

private:
  void _reservar_filas(size_t n);
  void _agregar_fila_refs(const std::vector<std::pair<size_t, size_t>>& refs);
  void _separar_columnas();

  struct Ref {
    uint64_t inicio : 38;
    uint64_t largo : 26;
    Ref() : inicio(0), largo(0) {}
    Ref(uint64_t i, uint64_t l) : inicio(i), largo(l) {}
  };
  // Growable bytes that are not zero-filled, so appending a cell is one store.
  class BytesCeldas {
  public:
    BytesCeldas() = default;
    BytesCeldas(const BytesCeldas& otro) { *this = otro; }
    BytesCeldas(BytesCeldas&& otro) noexcept { *this = std::move(otro); }
    BytesCeldas& operator=(const BytesCeldas& otro);
    BytesCeldas& operator=(BytesCeldas&& otro) noexcept;

    const uint8_t* data() const { return datos_.get(); }
    uint8_t* data() { return datos_.get(); }
    size_t size() const { return usado_; }
    size_t capacity() const { return capacidad_ > HOLGURA ? capacidad_ - HOLGURA : 0; }
    void reserve(size_t n);
    void asignar_ceros(size_t n);
    void liberar();
    // Appends `n` bytes left for the caller to write.
    uint8_t* ampliar(size_t n) {
      if (usado_ + n > capacidad_) _crecer(usado_ + n);
      uint8_t* p = datos_.get() + usado_;
      usado_ += n;
      return p;
    }
    // Appends the low five bytes of `valor`, lowest first.
    void agregar5(uint64_t valor) {
      if (usado_ + 8 > capacidad_) _crecer(usado_ + 8);
      uint8_t* p = datos_.get() + usado_;
      if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &valor, 8);
      } else {
        for (int i = 0; i < 5; ++i) p[i] = static_cast<uint8_t>(valor >> (8 * i));
      }
      usado_ += 5;
    }

  private:
    static constexpr size_t HOLGURA = 3;  // room for the whole eight-byte store of the last cell
    void _crecer(size_t minimo);
    std::unique_ptr<uint8_t[]> datos_;
    size_t usado_ = 0, capacidad_ = 0;
  };
  struct Columna {
    BytesCeldas compacta;           // 5 bytes per cell while !ancha_activa
    std::vector<Ref> ancha;         // absolute references once ancha_activa
    bool ancha_activa = false;
  };

  // Start and end of a cell counted from its row's base, while contigua_.
  std::pair<uint16_t, uint16_t> _limites_contiguos(size_t fila, size_t columna) const {
    const uint8_t* f = fines_.data() + (fila * columnas_.size() + columna) * 2;
    uint16_t inicio = 0, fin;
    std::memcpy(&fin, f, 2);
    if (columna) std::memcpy(&inicio, f - 2, 2);
    return {inicio, fin};
  }
  uint64_t _posicion(std::string_view valor) const {
    return valor.empty() ? 0 : static_cast<uint64_t>(valor.data() - texto_.data());
  }
  // Stores (inicio, largo) in an existing cell / appends it to a column.
  void _poner(size_t fila, size_t columna, uint64_t inicio, uint64_t largo);
  bool _cabe_compacta(size_t fila, uint64_t inicio, uint64_t largo) const;
  void _ensanchar(Columna& col);
  // Offset of `valor` in the buffer, copying it to the end when it lies outside.
  std::pair<uint64_t, uint64_t> _guardar(std::string_view valor);
  // Appends the row if its cells follow one another; false when they do not.
  bool _agregar_contigua(const std::vector<std::pair<size_t, size_t>>& refs);

  std::vector<std::string> columnas_;
  bool contigua_ = true;
  BytesCeldas fines_;                // while contigua_: per row, the end of each cell (2 bytes)
  std::vector<Columna> datos_;       // once !contigua_: the cells column by column
  std::vector<uint64_t> base_fila_;  // buffer offset each row's compact offsets count from
  std::string texto_;
};

// Longest cell text a table keeps (the rest of a longer cell is cut).
inline constexpr size_t LARGO_MAXIMO_CELDA = (size_t{1} << 26) - 1;

struct Vacio {
  bool operator==(const Vacio&) const = default;
};
// A result cell: empty, text, whole number, decimal number or boolean.
using Valor = std::variant<Vacio, std::string, int64_t, double, bool>;

class TextosCompartidos;

// A cell that holds no text of a pool of shared texts.
inline constexpr uint32_t SIN_COMPARTIDO = UINT32_MAX;

// Rows of a large result sheet kept in a compact form of their own and made
// into cells only when they are read, so a month of a million credits never
// holds millions of cells at once. `llenar` may run on several threads at once.
class FilasDiferidas {
public:
  virtual ~FilasDiferidas() = default;
  virtual size_t num_filas() const = 0;
  // Writes row `i` into `fila`, one value per column, reusing the storage of
  // the texts already there.
  virtual void llenar(size_t i, std::vector<Valor>& fila) const = 0;
  // The pool of texts (nucleo/textos_compartidos.h) that cells of these rows
  // may name instead of holding a text; null when they name none.
  virtual const TextosCompartidos* compartidos() const { return nullptr; }
  // Row `i` as `llenar` gives it, except that a cell holding a text of
  // compartidos() gets that text's index in `indices` (its value in `fila`
  // left as it was); every other cell gets SIN_COMPARTIDO.
  virtual void llenar_compartidos(size_t i, std::vector<Valor>& fila, std::vector<uint32_t>& indices) const {
    llenar(i, fila);
    indices.assign(fila.size(), SIN_COMPARTIDO);
  }
  // Bytes of the texts of rows [desde, hasta).
  virtual uint64_t bytes_texto(size_t desde, size_t hasta) const;
};

// A result sheet: ordered columns and every row as stored cells.
struct TablaValores {
  std::vector<std::string> columnas;
  std::vector<std::vector<Valor>> filas;

  int indice_columna(std::string_view nombre) const;
  size_t num_filas() const { return filas.size(); }
  bool sin_filas() const { return filas.empty(); }
};

// A result sheet whose rows are made only when read (`filas` may be null: no rows).
struct TablaDiferida {
  std::vector<std::string> columnas;
  std::shared_ptr<const FilasDiferidas> filas;

  size_t num_filas() const { return filas ? filas->num_filas() : 0; }
  bool sin_filas() const { return num_filas() == 0; }
};

// Read-only view of either kind of result sheet, as the workbook reads it. It
// refers to the table, which must outlive it.
class VistaTabla {
public:
  VistaTabla(const TablaValores& tabla) : columnas_(&tabla.columnas), guardada_(&tabla) {}
  VistaTabla(const TablaDiferida& tabla) : columnas_(&tabla.columnas), diferida_(tabla.filas.get()) {}

  const std::vector<std::string>& columnas() const { return *columnas_; }
  int indice_columna(std::string_view nombre) const;
  size_t num_filas() const {
    return guardada_ ? guardada_->filas.size() : diferida_ ? diferida_->num_filas() : 0;
  }
  bool sin_filas() const { return num_filas() == 0; }
  // Row `i`: the stored one, or one made in `espacio`.
  const std::vector<Valor>& fila(size_t i, std::vector<Valor>& espacio) const {
    if (guardada_) return guardada_->filas[i];
    espacio.resize(columnas_->size());
    diferida_->llenar(i, espacio);
    return espacio;
  }
  // The pool whose texts fila_compartida names; null when none.
  const TextosCompartidos* compartidos() const { return diferida_ ? diferida_->compartidos() : nullptr; }
  // Row `i` with the cells that hold a text of compartidos() given by index (see FilasDiferidas).
  const std::vector<Valor>& fila_compartida(size_t i, std::vector<Valor>& espacio, std::vector<uint32_t>& indices) const {
    if (!diferida_) {
      indices.assign(columnas_->size(), SIN_COMPARTIDO);
      return fila(i, espacio);
    }
    espacio.resize(columnas_->size());
    diferida_->llenar_compartidos(i, espacio, indices);
    return espacio;
  }
  // Bytes of the texts of rows [desde, hasta).
  uint64_t bytes_texto(size_t desde, size_t hasta) const;

private:
  const std::vector<std::string>* columnas_;
  const TablaValores* guardada_ = nullptr;
  const FilasDiferidas* diferida_ = nullptr;
};

// Every row of the table as stored cells.
std::vector<std::vector<Valor>> filas_de(VistaTabla tabla);

// Puts a text into a cell, reusing the cell's text storage when it holds one.
inline void poner_texto(Valor& celda, std::string_view texto) {
  if (auto* s = std::get_if<std::string>(&celda)) s->assign(texto);
  else celda.emplace<std::string>(texto);
}

// Text of a result cell as `limpiar_texto` would give it.
std::string texto_valor(const Valor& v);

}  // namespace zema
