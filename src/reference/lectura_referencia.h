#pragma once
// Helpers shared by the reference loaders read once per process: where their JSON files
// live, how a JSON value reads as text, and the per-process cache that keeps
// each loaded catalogue.
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>


namespace zema {

// Path of ValidadorZEMA/{nombre}, a reference file a user may override: the first
// copy found in the personal folders, else the shipped one (see rutas_personales).
// Each file is looked for on its own, so a file missing from an overriding folder
// comes from the next one. Throws ErrorZema "No se encontró ValidadorZEMA/{nombre}."
// when there is none.
std::filesystem::path ubicar_referencia(std::string_view nombre);

// A value loaded once per process and then only read. The first load is safe
// from any thread; a load that throws keeps nothing, so the next call retries.
template <typename T>
class CacheProceso {
public:
  // The kept value, loading it with `cargar()` on first use.
  template <typename F>
  const T& obtener(F&& cargar) {
    if (const T* valor = valor_.load(std::memory_order_acquire)) return *valor;
    std::lock_guard<std::mutex> bloqueo(mutex_);
    if (const T* valor = valor_.load(std::memory_order_relaxed)) return *valor;
    auto nuevo = std::make_unique<const T>(cargar());
    valor_.store(nuevo.get(), std::memory_order_release);
    guardados_.push_back(std::move(nuevo));
    return *guardados_.back();
  }
  // Forgets the kept value so the next call loads again. Earlier values stay
  // alive, so references handed out before remain valid. For tests only.
  void reiniciar() {
    std::lock_guard<std::mutex> bloqueo(mutex_);
    valor_.store(nullptr, std::memory_order_release);
  }

private:
  std::mutex mutex_;
  std::atomic<const T*> valor_{nullptr};
  std::vector<std::unique_ptr<const T>> guardados_;
};

}  // namespace zema
