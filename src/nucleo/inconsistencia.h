#pragma once
// One finding about the data, and the column names of finding tables.
#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>
#include <string>
#include <utility>
#include <vector>

#include "nucleo/presupuesto_memoria.h"
#include "nucleo/tabla.h"
#include "nucleo/textos_compartidos.h"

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

// A finding as a list holds it: its seven texts as views into the list's
// storage, valid while the list is not changed. It converts to the plain value.
struct VistaHallazgo {
  std::string_view archivo;
  std::string_view registro;
  std::string_view regla;
  std::string_view campo;
  std::string_view valor;
  std::string_view valor_esperado;
  std::string_view detalle;

  FilaInconsistencia fila() const {
    return {std::string(archivo), std::string(registro), std::string(regla),         std::string(campo),
            std::string(valor),   std::string(valor_esperado), std::string(detalle)};
  }
  operator FilaInconsistencia() const { return fila(); }
  bool operator==(const VistaHallazgo&) const = default;
  bool operator==(const FilaInconsistencia& f) const {
    return archivo == f.archivo && registro == f.registro && regla == f.regla && campo == f.campo &&
           valor == f.valor && valor_esperado == f.valor_esperado && detalle == f.detalle;
  }
};

// One finding in a list: for each of its seven texts, either the index of a
// text of the list's pool (COMPARTIDO set) or the length of a text of its own;
// its own texts lie one after another from `propio`, in the list's text blocks.
struct HallazgoCompacto {
  static constexpr uint32_t COMPARTIDO = uint32_t{1} << 31;
  const char* propio = nullptr;
  std::array<uint32_t, 7> textos{};
};

// Findings in one block of about 40 MB: lists of millions are kept in blocks
// this size, which are mappings of their own that go back to the system when
// freed (smaller blocks stay with the allocator).
inline constexpr size_t HALLAZGOS_POR_TROZO = (size_t{40} << 20) / sizeof(HallazgoCompacto);

// A findings list of any length, in order, held compactly: the texts a finding
// shares with many others (file label, rule code, field, the rule's fixed
// texts, catalogue lists) are indices into a pool of texts (TextosCompartidos)
// that the lists of one run share, and only the record's own texts (Registro,
// Valor, a Detalle with values) are copied, into blocks of text of the list.
// Archivo, Regla, Campo, Valor esperado and Detalle go to the pool from the
// second time a list sees them; Registro and Valor never do. The findings grow
// as a vector until HALLAZGOS_POR_TROZO and then continue in new blocks of that
// size, so a list of millions never copies itself into a block twice its size
// and appending a list to another moves blocks, not findings. A list may charge
// its growth to a budget (cargar_a): each block of findings or of own text
// before it is taken, so a month with more findings than memory stops with a
// message instead of being killed.
class ListaHallazgos {
public:
  ListaHallazgos();
  // An empty list whose shared texts go to `textos`.
  explicit ListaHallazgos(std::shared_ptr<TextosCompartidos> textos);
  explicit ListaHallazgos(const std::vector<FilaInconsistencia>& filas);
  ListaHallazgos(const ListaHallazgos& otra);
  ListaHallazgos& operator=(const ListaHallazgos& otra);
  ListaHallazgos(ListaHallazgos&& otra) noexcept;
  ListaHallazgos& operator=(ListaHallazgos&& otra) noexcept;
  ~ListaHallazgos();

  // Appends one finding, its texts in column order.
  void agregar(std::string_view archivo, std::string_view registro, std::string_view regla, std::string_view campo,
               std::string_view valor, std::string_view esperado, std::string_view detalle);
  void push_back(const FilaInconsistencia& f) {
    agregar(f.archivo, f.registro, f.regla, f.campo, f.valor, f.valor_esperado, f.detalle);
  }
  size_t size() const { return bloques_.empty() ? 0 : inicios_.back() + bloques_.back().size(); }
  bool empty() const { return size() == 0; }
  VistaHallazgo operator[](size_t i) const;
  // The finding at `i`; throws std::out_of_range past the end.
  VistaHallazgo at(size_t i) const;
  VistaHallazgo front() const { return (*this)[0]; }
  VistaHallazgo back() const { return vista(bloques_.back().back()); }

  // Moves the findings of `otra` after these, in order; `otra` is left empty.
  void anexar(ListaHallazgos&& otra);
  void anexar(const std::vector<FilaInconsistencia>& otra);
  // Removes the findings for which `quitar(VistaHallazgo)` is true, keeping the order of the rest.
  template <typename Predicado>
  void quitar_si(Predicado&& quitar) {
    for (auto& bloque : bloques_) std::erase_if(bloque, [&](const HallazgoCompacto& h) { return quitar(vista(h)); });
    _recontar();
  }
  // Every finding in one vector (for small lists and tests).
  std::vector<FilaInconsistencia> a_vector() const;
  // The same findings in the same order.
  bool operator==(const ListaHallazgos& otra) const {
    return size() == otra.size() && std::equal(begin(), end(), otra.begin());
  }

  // The pool of the shared texts (may be null while the list is empty).
  const std::shared_ptr<TextosCompartidos>& textos() const { return textos_; }
  // The texts of a finding of this list.
  VistaHallazgo vista(const HallazgoCompacto& h) const;
  // Text `columna` (0 to 6) of a finding: its index in textos() when shared.
  std::optional<uint32_t> compartido(const HallazgoCompacto& h, size_t columna) const {
    const uint32_t t = h.textos[columna];
    if (t & HallazgoCompacto::COMPARTIDO) return t & ~HallazgoCompacto::COMPARTIDO;
    return std::nullopt;
  }
  const HallazgoCompacto& compacto(size_t i) const;
  // Memory the findings and their own texts hold, in bytes (the pool aside).
  size_t bytes() const;

  // From now on each block this list takes is charged to `presupuesto` first
  // (null: to none); what it holds already was there when the budget was measured.
  // The blocks it charged go back to the budget when it frees them. Appending
  // a list of the same budget carries its charges along; a copy charges the same budget.
  void cargar_a(std::shared_ptr<PresupuestoHallazgos> presupuesto);
  const std::shared_ptr<PresupuestoHallazgos>& presupuesto() const { return cargo_.presupuesto; }

  class const_iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = VistaHallazgo;
    using difference_type = std::ptrdiff_t;
    using reference = VistaHallazgo;
    struct pointer {
      VistaHallazgo v;
      const VistaHallazgo* operator->() const { return &v; }
    };
    const_iterator() = default;
    const_iterator(const ListaHallazgos* lista, size_t bloque, size_t posicion)
        : lista_(lista), bloque_(bloque), posicion_(posicion) {
      _saltar_vacios();
    }
    reference operator*() const { return lista_->vista(lista_->bloques_[bloque_][posicion_]); }
    pointer operator->() const { return {**this}; }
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
      while (lista_ && bloque_ < lista_->bloques_.size() && posicion_ >= lista_->bloques_[bloque_].size()) {
        ++bloque_;
        posicion_ = 0;
      }
    }
    const ListaHallazgos* lista_ = nullptr;
    size_t bloque_ = 0, posicion_ = 0;
  };
  const_iterator begin() const { return const_iterator(this, 0, 0); }
  const_iterator end() const { return const_iterator(this, bloques_.size(), 0); }

private:
  struct Cache;
  // What this list charged to its budget, given back when it goes.
  struct Cargo {
    std::shared_ptr<PresupuestoHallazgos> presupuesto;
    uint64_t bytes = 0;      // bytes charged and still held
    size_t hallazgos = 0;    // findings already counted in the budget
    Cargo() = default;
    Cargo(Cargo&& otro) noexcept
        : presupuesto(std::move(otro.presupuesto)),
          bytes(std::exchange(otro.bytes, 0)),
          hallazgos(std::exchange(otro.hallazgos, 0)) {}
    Cargo& operator=(Cargo&& otro) noexcept {
      if (this != &otro) {
        liberar();
        presupuesto = std::move(otro.presupuesto);
        bytes = std::exchange(otro.bytes, 0);
        hallazgos = std::exchange(otro.hallazgos, 0);
      }
      return *this;
    }
    ~Cargo() { liberar(); }
    void liberar() noexcept {
      if (presupuesto && bytes) presupuesto->liberar(bytes);
      bytes = 0;
    }
  };
  static bool _lleno(const std::vector<HallazgoCompacto>& bloque) {
    return bloque.size() == bloque.capacity() && bloque.size() >= HALLAZGOS_POR_TROZO;
  }
  void _nuevo_bloque(std::string_view archivo);
  // Charges a block of `bytes` about to be taken (and `transitorios` held while it fills).
  void _cargar(uint64_t bytes, uint64_t transitorios, std::string_view archivo);
  void _recontar();
  void _anexar_uno_a_uno(ListaHallazgos&& otra);
  // Room for `n` bytes of own text that never moves.
  char* _espacio_propio(size_t n, std::string_view archivo);
  // The code of a text to keep: a pool index, or nothing to keep it as own text.
  std::optional<uint32_t> _compartir(std::string_view texto);

  std::shared_ptr<TextosCompartidos> textos_;
  std::vector<std::vector<HallazgoCompacto>> bloques_;
  std::vector<size_t> inicios_;  // position of the first finding of each block
  std::vector<std::unique_ptr<char[]>> propios_;  // blocks of own texts
  char* cursor_ = nullptr;  // where the next own text goes, with libre_ bytes after it
  size_t libre_ = 0, tamano_ultimo_ = 0, bytes_propios_ = 0;
  std::unique_ptr<Cache> cache_;  // recent shared texts and texts seen once
  Cargo cargo_;
};

// A finding table: the seven columns and one text row per finding, in order.
TablaValores tabla_inconsistencias(const std::vector<FilaInconsistencia>& filas);
// The same over a list kept elsewhere, which must outlive the table: each row is
// made only when it is read, so a large month's findings are held once, not again as cells.
TablaDiferida vista_inconsistencias(const ListaHallazgos& filas);

}  // namespace zema
