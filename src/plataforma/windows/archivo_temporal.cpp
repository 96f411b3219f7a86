// The hidden temporary file on Windows: opened so it can be deleted while open, and
// removed by a console control handler when Ctrl-C, Ctrl-Break or closing the
// console (or logging off, shutting down) ends the process before it is in place.
#include "plataforma/archivo_temporal.h"

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cerrno>
#include <cwchar>
#include <mutex>
#include <random>
#include <system_error>

#include <fmt/format.h>

#include "plataforma/archivos.h"
#include "plataforma/windows/sistema_windows.h"

namespace zema {

namespace {

namespace fs = std::filesystem;

constexpr int NUM_RANURAS = 8;

struct Ranura {
  std::atomic<bool> ocupada{false};
  std::atomic<bool> lista{false};
  wchar_t ruta[32768];
};

Ranura g_ranuras[NUM_RANURAS];
std::atomic<bool> g_interrumpida{false};
std::mutex g_mutex_manejador;
int g_temporales_abiertos = 0;

// Runs on a thread of its own: marks the files for deletion (Windows deletes them
// when the last handle closes, at the latest when the process ends) and lets the
// next handler, by default the one that ends the process, do its work.
BOOL WINAPI _al_recibir_control(DWORD) {
  for (Ranura& r : g_ranuras)
    if (r.lista.load()) ::DeleteFileW(r.ruta);
  g_interrumpida = true;
  return FALSE;
}

void _activar_manejador() {
  std::lock_guard g(g_mutex_manejador);
  if (g_temporales_abiertos++ == 0) ::SetConsoleCtrlHandler(_al_recibir_control, TRUE);
}

void _desactivar_manejador() {
  std::lock_guard g(g_mutex_manejador);
  if (--g_temporales_abiertos == 0) ::SetConsoleCtrlHandler(_al_recibir_control, FALSE);
}

int _reservar_ranura(const fs::path& ruta) {
  const std::wstring& texto = ruta.native();
  if (texto.size() >= std::size(Ranura{}.ruta)) return -1;
  for (int i = 0; i < NUM_RANURAS; ++i) {
    bool libre = false;
    if (!g_ranuras[i].ocupada.compare_exchange_strong(libre, true)) continue;
    std::wmemcpy(g_ranuras[i].ruta, texto.c_str(), texto.size() + 1);
    g_ranuras[i].lista.store(true);
    return i;
  }
  return -1;
}

void _liberar_ranura(int i) {
  if (i < 0) return;
  g_ranuras[i].lista.store(false);
  g_ranuras[i].ocupada.store(false);
}

}  // namespace

ArchivoTemporal::ArchivoTemporal(const fs::path& destino) : destino_(destino) {
  fs::path carpeta = destino.parent_path();
  if (carpeta.empty()) carpeta = ".";
  std::error_code ec;
  const fs::path absoluta = fs::absolute(carpeta, ec);
  if (!ec) carpeta = absoluta;
  _activar_manejador();
  std::random_device azar;
  for (int intento = 0;; ++intento) {
    fs::path candidato = carpeta / L".";
    candidato += destino.filename().native();
    candidato += windows::a_utf16(fmt::format(".tmp-{:08x}", azar()));
    const int ranura = _reservar_ranura(candidato);
    const HANDLE h = ::CreateFileW(candidato.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                   CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    const DWORD error_sistema = h == INVALID_HANDLE_VALUE ? ::GetLastError() : ERROR_SUCCESS;
    if (h != INVALID_HANDLE_VALUE) {
      const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), O_WRONLY | O_BINARY);
      if (fd >= 0) {
        fd_ = fd;
        ruta_ = candidato;
        ranura_ = ranura;
        return;
      }
      ::CloseHandle(h);
      ::DeleteFileW(candidato.c_str());
    }
    _liberar_ranura(ranura);
    const int error = h == INVALID_HANDLE_VALUE ? windows::errno_de(error_sistema) : EMFILE;
    if (error != EEXIST || intento > 100) {
      _desactivar_manejador();
      throw std::system_error(error, std::generic_category());
    }
  }
}

ArchivoTemporal::~ArchivoTemporal() {
  if (fd_ >= 0) ::_close(fd_);
  if (!ruta_.empty()) ::DeleteFileW(ruta_.c_str());
  _liberar_ranura(ranura_);
  _desactivar_manejador();
}

void ArchivoTemporal::confirmar() {
  const auto fallar = [](int error) { throw std::system_error(error, std::generic_category()); };
  if (::_commit(fd_) != 0) fallar(errno);
  const int fd = fd_;
  fd_ = -1;
  if (::_close(fd) != 0) fallar(errno);
  // The file keeps its hidden attribute from creation until it takes the workbook's name.
  ::SetFileAttributesW(ruta_.c_str(), FILE_ATTRIBUTE_NORMAL);
  if (const int error = reemplazar_archivo(ruta_, destino_); error != 0)
    fallar(error == ENOENT && g_interrumpida ? EINTR : error);
  ruta_.clear();
  _liberar_ranura(ranura_);
  ranura_ = -1;
}

}  // namespace zema
