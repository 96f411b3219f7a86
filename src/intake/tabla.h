#pragma once
// Tables of the system: `Tabla` holds a loaded report file (text only, one
// buffer per table); `TablaValores` holds a result sheet (typed cells).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zema {

// A loaded report file. Cells are views (offset and length) into one text
// buffer owned by the table, stored column by column, so a month of a million
// credits costs no heap object per cell. Cleaning only ever shortens a cell,
// so a cleaned cell is a narrower view of the same bytes.
class Tabla {
public:
  Tabla() = default;
  explicit Tabla(std::vector<std::string> columnas);

  const std::vector<std::string>& columnas() const { return columnas_; }
  size_t num_columnas() const { return columnas_.size(); }
  size_t num_filas() const { return num_filas_; }
  bool vacia() const { return num_filas_ == 0; }

  // Position of the column named exactly `nombre`, or -1.
  int indice_columna(std::string_view nombre) const;
  bool tiene_columna(std::string_view nombre) const { return indice_columna(nombre) >= 0; }

  std::string_view celda(size_t fila, size_t columna) const {
    const Ref r = datos_[columna][fila];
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
    for (auto& col : datos_)
      for (auto& r : col) {
        std::string_view v(texto_.data() + r.inicio, r.largo);
        std::string_view n = f(v);
        r = Ref{static_cast<uint64_t>(n.data() - texto_.data()), n.size()};
      }
  }

  // Low-level access for readers that fill the buffer themselves.
  std::string& buffer() { return texto_; }
  const std::string& buffer() const { return texto_; }
  void reservar_filas(size_t n);
  // Appends a row whose cells are (offset, length) pairs into the buffer.
  void agregar_fila_refs(const std::vector<std::pair<size_t, size_t>>& refs);

private:
  struct Ref {
    uint64_t inicio : 38;
    uint64_t largo : 26;
    Ref() : inicio(0), largo(0) {}
    Ref(uint64_t i, uint64_t l) : inicio(i), largo(l) {}
  };
  Ref guardar(std::string_view valor);

  std::vector<std::string> columnas_;
  std::vector<std::vector<Ref>> datos_;
  std::string texto_;
  size_t num_filas_ = 0;
};

// Longest cell text a table keeps (the rest of a longer cell is cut).
inline constexpr size_t LARGO_MAXIMO_CELDA = (size_t{1} << 26) - 1;

struct Vacio {
  bool operator==(const Vacio&) const = default;
};
// A result cell: empty, text, whole number, decimal number or boolean.
using Valor = std::variant<Vacio, std::string, int64_t, double, bool>;

// A result sheet: ordered columns and rows of typed cells.
struct TablaValores {
  std::vector<std::string> columnas;
  std::vector<std::vector<Valor>> filas;

  int indice_columna(std::string_view nombre) const;
};

// Text of a result cell as `limpiar_texto` would give it.
std::string texto_valor(const Valor& v);

}  // namespace zema
