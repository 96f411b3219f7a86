#pragma once
// One finding about the data, and the column names of finding tables.
#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "nucleo/tabla.h"

namespace zema {

struct FilaInconsistencia {
  std::string archivo;
  std::string registro;
  std::string regla;
  std::string campo;
  std::string valor;
  std::string valor_esperado;
  std::string detalle;
  bool operator==(const FilaInconsistencia&) const = default;
};

inline const std::array<std::string, 7> COLUMNAS_INCONSISTENCIAS = {
    "Archivo", "Registro", "Regla", "Campo", "Valor", "Valor esperado", "Detalle"};

// Builds a finding from its seven texts, in column order; filters nothing.
FilaInconsistencia fila_inconsistencia(std::string archivo, std::string registro, std::string regla,
                                       std::string campo, std::string valor, std::string esperado,
                                       std::string detalle);

// Findings in one block of about 40 MB: lists of millions are kept in blocks
// this size, which are mappings of their own that go back to the system when
// freed (smaller blocks stay with the allocator).
inline constexpr size_t HALLAZGOS_POR_TROZO = (size_t{40} << 20) / sizeof(FilaInconsistencia);

// A findings list of any length, in order. It grows as a vector until it holds
// HALLAZGOS_POR_TROZO findings and then continues in new blocks of that size,
// so a list of millions never copies itself into a block twice its size and
// appending a list to another moves blocks, not findings.
class ListaHallazgos {
public:
  ListaHallazgos() = default;
  explicit ListaHallazgos(std::vector<FilaInconsistencia> filas) { anexar(std::move(filas)); }

  void push_back(FilaInconsistencia f) {
    if (bloques_.empty() || _lleno(bloques_.back())) _nuevo_bloque();
    bloques_.back().push_back(std::move(f));
  }
  size_t size() const { return bloques_.empty() ? 0 : inicios_.back() + bloques_.back().size(); }
  bool empty() const { return size() == 0; }
  const FilaInconsistencia& operator[](size_t i) const;
  // The finding at `i`; throws std::out_of_range past the end.
  const FilaInconsistencia& at(size_t i) const;
  const FilaInconsistencia& front() const { return (*this)[0]; }
  const FilaInconsistencia& back() const { return bloques_.back().back(); }

  // Moves the findings of `otra` after these, in order; `otra` is left empty.
  void anexar(ListaHallazgos&& otra);
  void anexar(std::vector<FilaInconsistencia>&& otra);
  // Removes the findings for which `quitar` is true, keeping the order of the rest.
  template <typename Predicado>
  void quitar_si(Predicado&& quitar) {
    for (auto& bloque : bloques_) std::erase_if(bloque, quitar);
    _recontar();
  }
  // Every finding in one vector (for small lists and tests).
  std::vector<FilaInconsistencia> a_vector() const;
  // The same findings in the same order.
  bool operator==(const ListaHallazgos& otra) const { return size() == otra.size() && std::equal(begin(), end(), otra.begin()); }

  class const_iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = FilaInconsistencia;
    using difference_type = std::ptrdiff_t;
    using pointer = const FilaInconsistencia*;
    using reference = const FilaInconsistencia&;
    const_iterator() = default;
    const_iterator(const std::vector<std::vector<FilaInconsistencia>>* bloques, size_t bloque, size_t posicion)
        : bloques_(bloques), bloque_(bloque), posicion_(posicion) {
      _saltar_vacios();
    }
    reference operator*() const { return (*bloques_)[bloque_][posicion_]; }
    pointer operator->() const { return &**this; }
    const_iterator& operator++() {
      ++posicion_;
      _saltar_vacios();
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator antes = *this;
      ++*this;
      return antes;
    }
    bool operator==(const const_iterator& o) const { return bloque_ == o.bloque_ && posicion_ == o.posicion_; }

  private:
    void _saltar_vacios() {
      while (bloques_ && bloque_ < bloques_->size() && posicion_ >= (*bloques_)[bloque_].size()) {
        ++bloque_;
        posicion_ = 0;
      }
    }
    const std::vector<std::vector<FilaInconsistencia>>* bloques_ = nullptr;
    size_t bloque_ = 0, posicion_ = 0;
  };
  const_iterator begin() const { return const_iterator(&bloques_, 0, 0); }
  const_iterator end() const { return const_iterator(&bloques_, bloques_.size(), 0); }

private:
  static bool _lleno(const std::vector<FilaInconsistencia>& bloque) {
    return bloque.size() == bloque.capacity() && bloque.size() >= HALLAZGOS_POR_TROZO;
  }
  void _nuevo_bloque();
  void _recontar();

  std::vector<std::vector<FilaInconsistencia>> bloques_;
  std::vector<size_t> inicios_;  // position of the first finding of each block
};

// A finding table: the seven columns and one text row per finding, in order.
TablaValores tabla_inconsistencias(const std::vector<FilaInconsistencia>& filas);
// The same over a list kept elsewhere, which must outlive the table: each row is
// made only when it is read, so a large month's findings are held once, not again as cells.
TablaDiferida vista_inconsistencias(const ListaHallazgos& filas);

}  // namespace zema
