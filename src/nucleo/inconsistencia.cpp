/*
 * Builds finding rows and stores them compactly in ListaHallazgos. Each finding is a
 * HallazgoCompacto of seven 32-bit words. A word is either a shared-pool index flagged with
 * COMPARTIDO or the length of a text copied into the list's own char blocks, and those texts are
 * read back in column order from `propio`. Findings live in blocks whose starting positions are
 * kept in inicios_. When a PresupuestoHallazgos is attached, memory is charged before it is
 * allocated. anexar merges lists by moving blocks or remapping pool indices, and
 * FilasInconsistencias exposes a list as a deferred table.
 */
#include "nucleo/inconsistencia.h"
#include "nucleo/regla.h"

#include <iterator>
#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace zema {

FilaInconsistencia fila_inconsistencia(std::string archivo, std::string registro, std::string regla,
                                       std::string campo, std::string valor, std::string esperado,
                                       std::string detalle) {
  return FilaInconsistencia{std::move(archivo), std::move(registro), std::move(regla), std::move(campo),
                            std::move(valor),   std::move(esperado), std::move(detalle)};
}

// Empty campo, esperado or detalle fall back to the rule's texts. valor is kept as given, even
// when empty.
FilaInconsistencia hallazgo(std::string_view archivo, std::string_view registro, const Regla& regla, Textos textos) {
  return FilaInconsistencia{
      std::string(archivo), std::string(registro), std::string(regla.codigo),
      textos.campo.empty() ? std::string(regla.campo) : std::move(textos.campo), std::move(textos.valor),
      textos.esperado.empty() ? std::string(regla.esperado) : std::move(textos.esperado),
      textos.detalle.empty() ? std::string(regla.detalle) : std::move(textos.detalle)};
}

// The detail is chosen in this order: textos.detalle, then the `detalle` argument, then the rule's
// own detail.
void agregar_hallazgo(ListaHallazgos& lista, std::string_view archivo, std::string_view registro, const Regla& regla,
                      const Textos& textos, std::string_view detalle) {
  lista.agregar(archivo, registro, regla.codigo, textos.campo.empty() ? regla.campo : textos.campo, textos.valor,
                textos.esperado.empty() ? regla.esperado : textos.esperado,
                !textos.detalle.empty() ? std::string_view(textos.detalle) : !detalle.empty() ? detalle : regla.detalle);
}

namespace {

// Columns whose text may be shared: all but Registro and Valor.
constexpr std::array<bool, 7> COMPARTIBLE = {true, false, true, true, false, true, true};

// Own-text blocks start at 4096 bytes and double with each new block, up to 1 MiB. A single larger
// request gets a block of exactly its size.
constexpr size_t BLOQUE_PROPIO_MINIMO = 4096;
constexpr size_t BLOQUE_PROPIO_MAXIMO = size_t{1} << 20;

}  // namespace

// Texts of the pool this list used lately, and the hashes of texts it has seen
// once: a text goes to the pool the second time it comes, so the texts of one
// record stay its own. Both tables are indexed by the text's hash.
struct ListaHallazgos::Cache {
  // Must be a power of two, because slots are chosen by masking the hash with RANURAS - 1.
  static constexpr size_t RANURAS = 8192;
  struct Ranura {
    uint64_t hash = 0;
    // UINT32_MAX marks an empty slot.
    uint32_t indice = UINT32_MAX;
  };
  std::array<Ranura, RANURAS> compartidos{};
  std::array<uint64_t, RANURAS> vistos{};
};

ListaHallazgos::ListaHallazgos() = default;
ListaHallazgos::ListaHallazgos(std::shared_ptr<TextosCompartidos> textos) : textos_(std::move(textos)) {}
ListaHallazgos::ListaHallazgos(const std::vector<FilaInconsistencia>& filas) { anexar(filas); }
ListaHallazgos::ListaHallazgos(ListaHallazgos&& otra) noexcept = default;
ListaHallazgos& ListaHallazgos::operator=(ListaHallazgos&& otra) noexcept = default;
ListaHallazgos::~ListaHallazgos() = default;

// Re-adds every finding, so own texts are copied into fresh blocks and shared ones are looked up
// again in the same pool. cargar_a comes first so those additions are charged to the other list's
// budget.
ListaHallazgos::ListaHallazgos(const ListaHallazgos& otra) : textos_(otra.textos_) {
  cargar_a(otra.cargo_.presupuesto);
  for (const VistaHallazgo v : otra)
    agregar(v.archivo, v.registro, v.regla, v.campo, v.valor, v.valor_esperado, v.detalle);
}

ListaHallazgos& ListaHallazgos::operator=(const ListaHallazgos& otra) {
  // Builds a full copy, then move-assigns it.
  if (this != &otra) *this = ListaHallazgos(otra);
  return *this;
}

// Returns a pool index only from the second sighting of a text. The first sighting just records
// its hash in vistos and returns nothing, so the caller stores the text as its own. The pool's
// indice may still decline, and then the text also stays the caller's own.
std::optional<uint32_t> ListaHallazgos::_compartir(std::string_view texto) {
  if (texto.empty()) return std::nullopt;
  const uint64_t h = hash_texto(texto);
  Cache::Ranura& r = cache_->compartidos[h & (Cache::RANURAS - 1)];
  // The text is compared as well, so two different texts with the same 64-bit hash are never
  // merged.
  if (r.hash == h && r.indice != UINT32_MAX && textos_->texto(r.indice) == texto) return r.indice;
  // The upper hash bits pick this slot, so it is independent of the compartidos slot.
  uint64_t& visto = cache_->vistos[(h >> 32) & (Cache::RANURAS - 1)];
  if (visto != h) {
    visto = h;
    return std::nullopt;
  }
  const std::optional<uint32_t> i = textos_->indice(texto);
  if (i) r = {h, *i};
  return i;
}

// Bump allocation. When the current block lacks n bytes, a new one is started and the old block's
// tail goes unused. Example: tamano_ultimo_ 0 gives clamp(0, 4096, 1 MiB) = 4096, then 8192, and
// so on. The new block is charged before it is allocated.
char* ListaHallazgos::_espacio_propio(size_t n, std::string_view archivo) {
  if (n == 0) return nullptr;
  if (libre_ < n) {
    const size_t tamano = std::max(n, std::clamp(tamano_ultimo_ * 2, BLOQUE_PROPIO_MINIMO, BLOQUE_PROPIO_MAXIMO));
    _cargar(tamano, 0, archivo);
    propios_.push_back(std::make_unique_for_overwrite<char[]>(tamano));
    cursor_ = propios_.back().get();
    libre_ = tamano;
    tamano_ultimo_ = tamano;
    bytes_propios_ += tamano;
  }
  char* p = cursor_;
  cursor_ += n;
  libre_ -= n;
  return p;
}

void ListaHallazgos::agregar(std::string_view archivo, std::string_view registro, std::string_view regla,
                             std::string_view campo, std::string_view valor, std::string_view esperado,
                             std::string_view detalle) {
  // The pool and the cache are created on the first finding. The cache is charged to the budget
  // before it is built.
  if (!textos_) textos_ = std::make_shared<TextosCompartidos>();
  if (!cache_) {
    _cargar(sizeof(Cache), 0, archivo);
    cache_ = std::make_unique<Cache>();
  }
  const std::array<std::string_view, 7> t = {archivo, registro, regla, campo, valor, esperado, detalle};
  HallazgoCompacto h;
  size_t propio = 0;
  // First pass: each column gets either a pool index or its own length, and `propio` sums those
  // lengths for a single allocation.
  for (size_t c = 0; c < 7; ++c) {
    if (COMPARTIBLE[c])
      if (const std::optional<uint32_t> i = _compartir(t[c])) {
        h.textos[c] = HallazgoCompacto::COMPARTIDO | *i;
        continue;
      }
    // A length is capped below COMPARTIDO so the flag bit stays clear. Only that many bytes of a
    // longer text are kept.
    h.textos[c] = static_cast<uint32_t>(std::min<size_t>(t[c].size(), HallazgoCompacto::COMPARTIDO - 1));
    propio += h.textos[c];
  }
  char* p = _espacio_propio(propio, archivo);
  h.propio = p;
  // Second pass: own texts are laid out back to back in column order, which is the order vista and
  // llenar_compartidos read them in.
  for (size_t c = 0; c < 7; ++c)
    if (!(h.textos[c] & HallazgoCompacto::COMPARTIDO) && h.textos[c]) {
      std::memcpy(p, t[c].data(), h.textos[c]);
      p += h.textos[c];
    }
  // A new block starts when there is none or when _lleno reports the last one full.
  if (bloques_.empty() || _lleno(bloques_.back())) _nuevo_bloque(archivo);
  std::vector<HallazgoCompacto>& bloque = bloques_.back();
  // Only under a budget is growth done here, so it can be charged first. Example: capacity 4 grows
  // to 8, charging 4 new entries plus 4 transient ones for the old buffer during the copy.
  if (bloque.size() == bloque.capacity() && cargo_.presupuesto) {
    // The first block doubles as a vector would, charged before it does.
    const size_t antes = bloque.capacity(), despues = antes ? 2 * antes : 1;
    _cargar((despues - antes) * sizeof(HallazgoCompacto), antes * sizeof(HallazgoCompacto), archivo);
    bloque.reserve(despues);
  }
  bloque.push_back(h);
}

// Passes the number of findings added since the last charge. Example: 10 already charged with size
// 25 reports 15.
void ListaHallazgos::_cargar(uint64_t bytes, uint64_t transitorios, std::string_view archivo) {
  if (!cargo_.presupuesto) return;
  const size_t n = size();
  cargo_.presupuesto->cargar(bytes, transitorios, n > cargo_.hallazgos ? n - cargo_.hallazgos : 0, archivo);
  cargo_.bytes += bytes;
  cargo_.hallazgos = n;
}

// Switching budgets calls cargo_.liberar() on the old charge. The findings already held count as
// charged, so only later additions are reported to the new budget.
void ListaHallazgos::cargar_a(std::shared_ptr<PresupuestoHallazgos> presupuesto) {
  if (presupuesto == cargo_.presupuesto) return;
  cargo_.liberar();
  cargo_.presupuesto = std::move(presupuesto);
  cargo_.hallazgos = size();
}

// Own texts are consumed from `propio` in column order, each advancing the cursor by its length.
// An empty own text gets "" so no view is built on a null pointer.
VistaHallazgo ListaHallazgos::vista(const HallazgoCompacto& h) const {
  std::array<std::string_view, 7> t;
  const char* p = h.propio;
  for (size_t c = 0; c < 7; ++c) {
    const uint32_t x = h.textos[c];
    if (x & HallazgoCompacto::COMPARTIDO) {
      t[c] = textos_->texto(x & ~HallazgoCompacto::COMPARTIDO);
    } else {
      t[c] = std::string_view(x ? p : "", x);
      p += x;
    }
  }
  return {t[0], t[1], t[2], t[3], t[4], t[5], t[6]};
}

const HallazgoCompacto& ListaHallazgos::compacto(size_t i) const {
  // Finds the last block whose start is not above i. Example: inicios_ {0, 100, 4196} with i 150
  // gives block 1, offset 50. No range check is made here; at() does it.
  const size_t b = static_cast<size_t>(std::upper_bound(inicios_.begin(), inicios_.end(), i) - inicios_.begin()) - 1;
  return bloques_[b][i - inicios_[b]];
}

VistaHallazgo ListaHallazgos::operator[](size_t i) const { return vista(compacto(i)); }

VistaHallazgo ListaHallazgos::at(size_t i) const {
  if (i >= size()) throw std::out_of_range("ListaHallazgos::at");
  return (*this)[i];
}

// Counts full block capacities, whole own blocks including unused tails, and the cache.
size_t ListaHallazgos::bytes() const {
  size_t total = bytes_propios_ + (cache_ ? sizeof(Cache) : 0);
  for (const auto& b : bloques_) total += b.capacity() * sizeof(HallazgoCompacto);
  return total;
}

// Records the new block's starting index. Only blocks after the first reserve and are charged a
// whole HALLAZGOS_POR_TROZO.
void ListaHallazgos::_nuevo_bloque(std::string_view archivo) {
  const size_t total = size();
  // The first block grows as a vector; later ones take a whole block at once.
  if (!bloques_.empty()) _cargar(HALLAZGOS_POR_TROZO * sizeof(HallazgoCompacto), 0, archivo);
  bloques_.emplace_back();
  if (bloques_.size() > 1) bloques_.back().reserve(HALLAZGOS_POR_TROZO);
  inicios_.push_back(total);
}

// Drops empty blocks, rebuilds the starting indices and keeps the charged count no larger than the
// findings left.
void ListaHallazgos::_recontar() {
  std::erase_if(bloques_, [](const std::vector<HallazgoCompacto>& b) { return b.empty(); });
  inicios_.resize(bloques_.size());
  size_t total = 0;
  for (size_t b = 0; b < bloques_.size(); ++b) {
    inicios_[b] = total;
    total += bloques_[b].size();
  }
  cargo_.hallazgos = std::min(cargo_.hallazgos, total);
}

void ListaHallazgos::anexar(const std::vector<FilaInconsistencia>& otra) {
  for (const FilaInconsistencia& f : otra) push_back(f);
}

// Falls back to copying each finding with agregar, then leaves `otra` empty with its own pool.
void ListaHallazgos::_anexar_uno_a_uno(ListaHallazgos&& otra) {
  for (const VistaHallazgo v : otra) agregar(v.archivo, v.registro, v.regla, v.campo, v.valor, v.valor_esperado, v.detalle);
  otra = ListaHallazgos(otra.textos_);
}

void ListaHallazgos::anexar(ListaHallazgos&& otra) {
  // Nothing to move; `otra` is only reset.
  if (otra.empty()) {
    otra = ListaHallazgos(otra.textos_);
    return;
  }
  // This list is empty, so it takes the other list whole but keeps its own budget. The other list
  // is left empty and receives this list's old pool.
  if (empty()) {
    std::shared_ptr<TextosCompartidos> propios = textos_;
    Cargo cargo = std::move(cargo_);
    const size_t n = otra.size();
    *this = std::move(otra);
    // This list keeps its budget: the blocks of another budget are not charged to it.
    if (cargo_.presupuesto != cargo.presupuesto) {
      cargo_.liberar();
      cargo_.presupuesto = std::move(cargo.presupuesto);
      cargo_.hallazgos = n;
    }
    otra = ListaHallazgos(std::move(propios));
    return;
  }
  // With a different pool, every shared index is mapped first and rewritten afterwards. If the
  // pool declines a text, the fallback therefore sees the other list unchanged.
  if (otra.textos_ != textos_) {
    // Another pool: each shared text is looked up once in this list's pool and
    // the findings' indices are rewritten; their own texts stay where they are.
    std::vector<uint32_t> nuevo(otra.textos_->size(), UINT32_MAX);
    for (auto& bloque : otra.bloques_)
      for (HallazgoCompacto& h : bloque)
        for (size_t c = 0; c < 7; ++c) {
          const uint32_t x = h.textos[c];
          if (!(x & HallazgoCompacto::COMPARTIDO)) continue;
          const uint32_t i = x & ~HallazgoCompacto::COMPARTIDO;
          if (nuevo[i] == UINT32_MAX) {
            const std::optional<uint32_t> j = textos_->indice(otra.textos_->texto(i));
            if (!j) {
              // This pool takes no more texts: the rest are added one by one.
              _anexar_uno_a_uno(std::move(otra));
              return;
            }
            nuevo[i] = *j;
          }
        }
    for (auto& bloque : otra.bloques_)
      for (HallazgoCompacto& h : bloque)
        for (uint32_t& x : h.textos)
          if (x & HallazgoCompacto::COMPARTIDO) x = HallazgoCompacto::COMPARTIDO | nuevo[x & ~HallazgoCompacto::COMPARTIDO];
  }
  // The same pool: blocks and own texts move as they are.
  const size_t n = otra.size();
  uint64_t liberados = 0;
  // A block that fits in the spare capacity of this list's last block is copied in and its memory
  // freed. Otherwise it is moved over as a new block with its starting index.
  for (auto& bloque : otra.bloques_) {
    if (bloque.empty()) continue;
    auto& ultimo = bloques_.back();
    if (ultimo.capacity() - ultimo.size() >= bloque.size()) {
      ultimo.insert(ultimo.end(), bloque.begin(), bloque.end());
      liberados += bloque.capacity() * sizeof(HallazgoCompacto);
      std::vector<HallazgoCompacto>().swap(bloque);
    } else {
      const size_t total = size();
      bloques_.push_back(std::move(bloque));
      inicios_.push_back(total);
    }
  }
  // Own blocks move as unique_ptr, so their bytes stay put and the moved findings' `propio`
  // pointers stay valid.
  for (auto& p : otra.propios_) propios_.push_back(std::move(p));
  bytes_propios_ += otra.bytes_propios_;
  // The other list's recent texts go with it.
  if (otra.cache_) liberados += sizeof(Cache);
  // Example: the other list charged 10000 bytes and 3000 were freed here. The budget gets 3000
  // back, and this list takes on 7000.
  if (cargo_.presupuesto && cargo_.presupuesto == otra.cargo_.presupuesto) {
    // Charges of the same budget come along, less the blocks just freed.
    liberados = std::min(liberados, otra.cargo_.bytes);
    cargo_.presupuesto->liberar(liberados);
    cargo_.bytes += std::exchange(otra.cargo_.bytes, 0) - liberados;
    cargo_.hallazgos += std::exchange(otra.cargo_.hallazgos, 0);
  } else {
    // Under a different budget, or none, the moved findings only count as already charged.
    cargo_.hallazgos += n;
  }
  // `otra` is left empty but keeps its pool.
  otra = ListaHallazgos(otra.textos_);
}

std::vector<FilaInconsistencia> ListaHallazgos::a_vector() const {
  std::vector<FilaInconsistencia> r;
  r.reserve(size());
  for (const VistaHallazgo v : *this) r.push_back(v.fila());
  return r;
}

namespace {

// Rows of a findings list kept elsewhere. Texts of the list's pool are handed
// out as indices when the reader asks for them so.
class FilasInconsistencias final : public FilasDiferidas {
public:
  // Holds a pointer, so the list must outlive this object and any table built on it.
  explicit FilasInconsistencias(const ListaHallazgos* filas) : filas_(filas) {}
  size_t num_filas() const override { return filas_->size(); }
  // Grows the row to the seven columns and leaves any extra cells as they are.
  void llenar(size_t i, std::vector<Valor>& fila) const override {
    const VistaHallazgo f = (*filas_)[i];
    if (fila.size() < COLUMNAS_INCONSISTENCIAS.size()) fila.resize(COLUMNAS_INCONSISTENCIAS.size());
    poner_texto(fila[0], f.archivo);
    poner_texto(fila[1], f.registro);
    poner_texto(fila[2], f.regla);
    poner_texto(fila[3], f.campo);
    poner_texto(fila[4], f.valor);
    poner_texto(fila[5], f.valor_esperado);
    poner_texto(fila[6], f.detalle);
  }
  const TextosCompartidos* compartidos() const override { return filas_->textos().get(); }
  // Shared columns give their pool index and leave their cell untouched. Own columns give
  // SIN_COMPARTIDO and write their text into the cell.
  void llenar_compartidos(size_t i, std::vector<Valor>& fila, std::vector<uint32_t>& indices) const override {
    const HallazgoCompacto& h = filas_->compacto(i);
    const size_t n = COLUMNAS_INCONSISTENCIAS.size();
    if (fila.size() < n) fila.resize(n);
    indices.resize(n);
    const char* p = h.propio;
    for (size_t c = 0; c < n; ++c) {
      const uint32_t x = h.textos[c];
      if (x & HallazgoCompacto::COMPARTIDO) {
        indices[c] = x & ~HallazgoCompacto::COMPARTIDO;
      } else {
        indices[c] = SIN_COMPARTIDO;
        poner_texto(fila[c], std::string_view(x ? p : "", x));
        p += x;
      }
    }
  }
  // Sums text lengths over [desde, hasta). A shared text counts in full at each use.
  uint64_t bytes_texto(size_t desde, size_t hasta) const override {
    const TextosCompartidos* pool = filas_->textos().get();
    uint64_t total = 0;
    for (size_t i = desde; i < hasta; ++i) {
      const HallazgoCompacto& h = filas_->compacto(i);
      for (const uint32_t x : h.textos)
        total += (x & HallazgoCompacto::COMPARTIDO) ? pool->texto(x & ~HallazgoCompacto::COMPARTIDO).size() : x;
    }
    return total;
  }

private:
  const ListaHallazgos* filas_;
};

}  // namespace

TablaValores tabla_inconsistencias(const std::vector<FilaInconsistencia>& filas) {
  TablaValores t;
  t.columnas.assign(COLUMNAS_INCONSISTENCIAS.begin(), COLUMNAS_INCONSISTENCIAS.end());
  t.filas.reserve(filas.size());
  for (const auto& f : filas)
    t.filas.push_back({f.archivo, f.registro, f.regla, f.campo, f.valor, f.valor_esperado, f.detalle});
  return t;
}

// An empty list gets no rows object. Otherwise the table refers to `filas`, which must outlive it.
TablaDiferida vista_inconsistencias(const ListaHallazgos& filas) {
  TablaDiferida t;
  t.columnas.assign(COLUMNAS_INCONSISTENCIAS.begin(), COLUMNAS_INCONSISTENCIAS.end());
  if (!filas.empty()) t.filas = std::make_shared<FilasInconsistencias>(&filas);
  return t;
}

}  // namespace zema
