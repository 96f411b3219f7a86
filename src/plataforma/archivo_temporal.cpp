#include "plataforma/archivo_temporal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <random>
#include <system_error>

#include <fmt/format.h>

#include "plataforma/archivos.h"

namespace zema {

namespace {

namespace fs = std::filesystem;

// Files to remove when a signal stops the process. The handler reads only
// lock-free atomics and fixed buffers, so it stays async-signal-safe.
constexpr int SENALES[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t NUM_SENALES = std::size(SENALES);
constexpr int NUM_RANURAS = 8;

struct Ranura {
  std::atomic<bool> ocupada{false};  // taken by a temporary file
  std::atomic<bool> lista{false};    // `ruta` is complete
  char ruta[4096];
};

Ranura g_ranuras[NUM_RANURAS];
struct sigaction g_previas[NUM_SENALES];
bool g_instaladas[NUM_SENALES] = {};
volatile sig_atomic_t g_interrumpida = 0;
std::mutex g_mutex_manejadores;
int g_temporales_abiertos = 0;

void _al_recibir_senal(int senal) {
  const int error = errno;
  for (Ranura& r : g_ranuras)
    if (r.lista.load()) ::unlink(r.ruta);
  g_interrumpida = 1;
  for (size_t i = 0; i < NUM_SENALES; ++i)
    if (SENALES[i] == senal) ::sigaction(senal, &g_previas[i], nullptr);
  errno = error;
  ::raise(senal);  // handled now as before: by default the process ends
}

// Installs the handler while at least one temporary file is open; a signal the
// process ignores stays ignored.
void _activar_manejadores() {
  std::lock_guard g(g_mutex_manejadores);
  if (g_temporales_abiertos++ > 0) return;
  struct sigaction nueva {};
  nueva.sa_handler = _al_recibir_senal;
  sigfillset(&nueva.sa_mask);
  for (size_t i = 0; i < NUM_SENALES; ++i) {
    g_instaladas[i] = false;
    if (::sigaction(SENALES[i], nullptr, &g_previas[i]) != 0) continue;
    if (!(g_previas[i].sa_flags & SA_SIGINFO) && g_previas[i].sa_handler == SIG_IGN) continue;
    g_instaladas[i] = ::sigaction(SENALES[i], &nueva, nullptr) == 0;
  }
}

void _desactivar_manejadores() {
  std::lock_guard g(g_mutex_manejadores);
  if (--g_temporales_abiertos > 0) return;
  for (size_t i = 0; i < NUM_SENALES; ++i) {
    if (!g_instaladas[i]) continue;
    struct sigaction actual {};
    // Put the previous handling back unless someone replaced ours meanwhile.
    if (::sigaction(SENALES[i], nullptr, &actual) == 0 && !(actual.sa_flags & SA_SIGINFO) &&
        actual.sa_handler == _al_recibir_senal)
      ::sigaction(SENALES[i], &g_previas[i], nullptr);
    g_instaladas[i] = false;
  }
}

int _reservar_ranura(const fs::path& ruta) {
  const std::string texto = ruta.string();
  if (texto.size() >= sizeof(Ranura::ruta)) return -1;
  for (int i = 0; i < NUM_RANURAS; ++i) {
    bool libre = false;
    if (!g_ranuras[i].ocupada.compare_exchange_strong(libre, true)) continue;
    std::memcpy(g_ranuras[i].ruta, texto.c_str(), texto.size() + 1);
    g_ranuras[i].lista.store(true);
    return i;
  }
  return -1;  // more simultaneous writes than places: that file is only removed on errors
}

void _liberar_ranura(int i) {
  if (i < 0) return;
  g_ranuras[i].lista.store(false);
  g_ranuras[i].ocupada.store(false);
}

// Start of the names of the temporary files of `destino`; eight hexadecimal digits follow.
std::string _prefijo(const fs::path& destino) { return "." + destino.filename().string() + ".tmp-"; }

bool _mismo_archivo(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes the temporary files of `destino` that a run killed before it could
// clean up (SIGKILL, out of memory) left in `carpeta`. A live writer holds a
// lock on its file from creation to rename, so only files nobody holds go.
void _borrar_abandonados(const fs::path& carpeta, const fs::path& destino) {
  const std::string prefijo = _prefijo(destino);
  std::error_code ec;
  for (fs::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
    const std::string nombre = it->path().filename().string();
    if (nombre.size() != prefijo.size() + 8 || nombre.compare(0, prefijo.size(), prefijo) != 0 ||
        nombre.find_first_not_of("0123456789abcdef", prefijo.size()) != std::string::npos)
      continue;
    const int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat abierto {}, nombrado {};
    if (::fstat(fd, &abierto) == 0 && S_ISREG(abierto.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(it->path().c_str(), &nombrado) == 0 && _mismo_archivo(abierto, nombrado))
      ::unlink(it->path().c_str());
    ::close(fd);
  }
}

// Takes the lock that marks `fd` as a live writer's file and checks that the
// name still leads to it: a sweep of another run may have removed it between
// its creation and the lock.
bool _tomar(int fd, const fs::path& ruta) {
  struct stat abierto {}, nombrado {};
  return ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &abierto) == 0 && ::lstat(ruta.c_str(), &nombrado) == 0 &&
         _mismo_archivo(abierto, nombrado);
}

}  // namespace

ArchivoTemporal::ArchivoTemporal(const fs::path& destino) : destino_(destino) {
  fs::path carpeta = destino.parent_path();
  if (carpeta.empty()) carpeta = ".";
  std::error_code ec;
  const fs::path absoluta = fs::absolute(carpeta, ec);
  if (!ec) carpeta = absoluta;
  _borrar_abandonados(carpeta, destino);
  _activar_manejadores();
  std::random_device azar;
  for (int intento = 0;; ++intento) {
    const fs::path candidato = carpeta / fmt::format("{}{:08x}", _prefijo(destino), azar());
    // Listed before it exists, so a signal right after its creation still removes it.
    const int ranura = _reservar_ranura(candidato);
    const int fd = ::open(candidato.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 && _tomar(fd, candidato)) {
      fd_ = fd;
      ruta_ = candidato;
      ranura_ = ranura;
      return;
    }
    int error = errno;
    if (fd >= 0) {
      // Taken away before it was locked (or not lockable): try another name.
      struct stat abierto {}, nombrado {};
      if (::fstat(fd, &abierto) == 0 && ::lstat(candidato.c_str(), &nombrado) == 0 && _mismo_archivo(abierto, nombrado))
        ::unlink(candidato.c_str());
      ::close(fd);
      error = EEXIST;
    }
    _liberar_ranura(ranura);
    if (error != EEXIST || intento > 100) {
      _desactivar_manejadores();
      throw std::system_error(error, std::generic_category());
    }
  }
}

ArchivoTemporal::~ArchivoTemporal() {
  if (fd_ >= 0) ::close(fd_);
  if (!ruta_.empty()) ::unlink(ruta_.c_str());
  _liberar_ranura(ranura_);
  _desactivar_manejadores();
}

void ArchivoTemporal::confirmar() {
  const auto fallar = [](int error) { throw std::system_error(error, std::generic_category()); };
  if (::fsync(fd_) != 0) fallar(errno);
  // Renamed while still open: the lock marks it as a live writer's file up to the rename.
  if (const int error = reemplazar_archivo(ruta_, destino_); error != 0)
    fallar(error == ENOENT && g_interrumpida ? EINTR : error);
  ruta_.clear();
  // The data reached the disk with fsync: closing can no longer lose it.
  ::close(fd_);
  fd_ = -1;
  _liberar_ranura(ranura_);
  ranura_ = -1;
}

}  // namespace zema
