#pragma once
// The memory a reader or a check may still take while it works: measured once
// when it starts (what the system, the control group, the address-space limit
// or ZEMA_MEMORIA_DISPONIBLE_MB leave), then charged with what it holds as it
// grows, so the run stops with a message naming the file long before the
// system would kill the process.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace zema {

class PresupuestoMemoria {
public:
  // What the process may still take now, for the file labelled `archivo` at `ruta`.
  PresupuestoMemoria(std::string archivo, std::string ruta);
  PresupuestoMemoria(std::string archivo, std::string ruta, uint64_t disponible);

  // The memory available when the budget was made.
  uint64_t disponible() const { return disponible_; }
  // What the charges may reach: the memory available less an eighth for what
  // the estimates leave out: the allocator's own bookkeeping and blocks, the
  // threads' stacks, the rest of the run.
  uint64_t limite() const { return limite_; }

  // Throws ErrorZema when holding `bytes` passes the budget; `para` says what
  // for ("guardar sus registros", "las inconsistencias de sus campos", ...).
  void comprobar(uint64_t bytes, std::string_view para) const {
    if (bytes > limite_) _agotado(bytes, para);
  }

private:
  [[noreturn]] void _agotado(uint64_t bytes, std::string_view para) const;

  std::string archivo_;
  std::string ruta_;
  uint64_t disponible_;
  uint64_t limite_;
};

// The memory that findings lists take as they grow, shared by the lists of one
// check or one phase and charged from any thread: a list charges each block it
// is about to take (ListaHallazgos::cargar_a) and gives its blocks back when it
// is freed, so the cost is one atomic add per block, never one per finding.
// Measured once, when made, like PresupuestoMemoria.
class PresupuestoHallazgos {
public:
  // `para` says what the findings are kept for ("guardar las inconsistencias de sus campos").
  explicit PresupuestoHallazgos(std::string para);
  PresupuestoHallazgos(std::string para, uint64_t disponible);

  uint64_t disponible() const { return disponible_; }
  uint64_t limite() const { return limite_; }
  // Bytes charged and not given back.
  uint64_t cargados() const { return bytes_.load(std::memory_order_relaxed); }

  // Charges `bytes` more, held from now on, and `hallazgos` more findings kept;
  // `transitorios` bytes are held only while the block grows (the old block
  // while it is copied). Past the limit it charges nothing and throws ErrorZema
  // naming `archivo`, the file of the finding that needed the block.
  void cargar(uint64_t bytes, uint64_t transitorios, uint64_t hallazgos, std::string_view archivo);
  void liberar(uint64_t bytes) { bytes_.fetch_sub(bytes, std::memory_order_relaxed); }

private:
  std::string para_;
  uint64_t disponible_;
  uint64_t limite_;
  std::atomic<uint64_t> bytes_{0};
  std::atomic<uint64_t> hallazgos_{0};
};

// Spanish message of a file that needs more than the `disponible` bytes for `para`.
std::string mensaje_presupuesto_agotado(std::string_view archivo, std::string_view ruta, std::string_view para,
                                        uint64_t disponible);

}  // namespace zema
