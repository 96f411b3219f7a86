/*
 * Writes bytes to descriptors, reads files in blocks, and replaces or creates whole files so the
 * final name only ever points at complete content. The two public whole-file writers share the
 * helpers below: each writes and flushes a temporary name, then either renames it over the target
 * or hard-links it to a name that must not exist yet. A TemporalBorrado bound to the temporary
 * name removes it on every way out; after a successful rename or link the temporary name is gone
 * or no longer needed, so only leftovers are removed.
 */
#include "plataforma/archivos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>

namespace zema {

namespace fs = std::filesystem;

namespace {

// Writes every byte to the descriptor and flushes it to disk; 0 or the errno.
// File systems that cannot flush (EINVAL) or are read-only count as flushed.
int _escribir_y_volcar(int fd, std::string_view contenido) {
  // Counts bytes already accepted, so a short write resumes at the first unwritten byte instead of
  // writing the whole buffer again.
  size_t escrito = 0;
  while (escrito < contenido.size()) {
    const ssize_t n = ::write(fd, contenido.data() + escrito, contenido.size() - escrito);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    escrito += static_cast<size_t>(n);
  }
  // A file system that cannot flush or is read-only returns EINVAL or EROFS here; those count as
  // success and the other fsync errors are returned.
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) return errno;
  return 0;
}

// Writes a new file at `ruta` with the exact content; 0 or the errno. Leaves no file behind on failure.
int _crear_con_contenido(const std::string& ruta, std::string_view contenido, int banderas, mode_t modo) {
  const int fd = ::open(ruta.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | banderas, modo);
  if (fd < 0) return errno;
  int error = _escribir_y_volcar(fd, contenido);
  // A close error counts only when nothing failed earlier, so the first errno is the one returned.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) ::unlink(ruta.c_str());
  return error;
}

// Removes a temporary file when the scope ends, whatever happened.
class TemporalBorrado {
public:
  explicit TemporalBorrado(fs::path ruta) : ruta_(std::move(ruta)) {}
  ~TemporalBorrado() {
    std::error_code ec;
    // symlink_status checks the name itself without following a link, and the error_code forms
    // keep the destructor from throwing.
    if (fs::exists(fs::symlink_status(ruta_, ec))) fs::remove(ruta_, ec);
  }
  TemporalBorrado(const TemporalBorrado&) = delete;
  TemporalBorrado& operator=(const TemporalBorrado&) = delete;

private:
  fs::path ruta_;
};

}  // namespace

void escribir_todo(int fd, const void* datos, size_t n) {
  const char* p = static_cast<const char*>(datos);
  while (n > 0) {
    const ssize_t r = ::write(fd, p, n);
    if (r < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category());
    }
    p += r;
    n -= static_cast<size_t>(r);
  }
}

void escribir_en(int fd, const void* datos, size_t n, uint64_t desplazamiento) {
  const char* p = static_cast<const char*>(datos);
  while (n > 0) {
    // pwrite does not move the descriptor's position, so the offset is advanced by hand after each
    // short write.
    const ssize_t r = ::pwrite(fd, p, n, static_cast<off_t>(desplazamiento));
    if (r < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category());
    }
    p += r;
    n -= static_cast<size_t>(r);
    desplazamiento += static_cast<uint64_t>(r);
  }
}

void leer_en_bloques(const fs::path& ruta, size_t bloque,
                     const std::function<void(const uint8_t* datos, size_t n)>& recibir) {
  const int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category());
  const auto cerrar = [](const int* f) { ::close(*f); };
  // Closes the descriptor on every way out, including an exception thrown by `recibir`.
  std::unique_ptr<const int, decltype(cerrar)> guardia(&fd, cerrar);
  auto buffer = std::make_unique<uint8_t[]>(bloque);
  for (;;) {
    const ssize_t n = ::read(fd, buffer.get(), bloque);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category());
    }
    if (n == 0) break;
    // The same buffer is refilled on the next read, so `recibir` must copy any bytes it keeps.
    recibir(buffer.get(), static_cast<size_t>(n));
  }
}

std::FILE* abrir_para_leer(const fs::path& ruta) { return std::fopen(ruta.c_str(), "rb"); }

int reemplazar_archivo(const fs::path& origen, const fs::path& destino) {
  return std::rename(origen.c_str(), destino.c_str()) == 0 ? 0 : errno;
}

int reemplazar_con_contenido(const fs::path& ruta, std::string_view contenido) {
  // The temporary name is fixed, so two writers of the same `ruta` use the same one; O_TRUNC
  // discards whatever a failed run left there, and O_NOFOLLOW refuses it when it is a symbolic
  // link.
  const fs::path temporal = fs::path(ruta.string() + ".tmp");
  TemporalBorrado borrado{temporal};
  struct stat datos{};
  // Keeps the permission bits of the file being replaced, including setuid, setgid and sticky;
  // stat follows links.
  const mode_t modo = ::stat(ruta.c_str(), &datos) == 0 ? (datos.st_mode & 07777) : 0644;
  int error = _crear_con_contenido(temporal.string(), contenido, O_TRUNC | O_NOFOLLOW, modo);
  if (error == 0) error = reemplazar_archivo(temporal, ruta);
  return error;
}

int crear_con_contenido(const fs::path& ruta, std::string_view contenido) {
  const std::string nombre = ruta.string();
  // The link fails when the name exists, so nothing is overwritten.
  std::string temporal = nombre + ".XXXXXX";
  const int fd = ::mkostemp(temporal.data(), O_CLOEXEC);
  if (fd >= 0) {
    TemporalBorrado borrado{fs::path(temporal)};
    ::fchmod(fd, 0644);
    int error = _escribir_y_volcar(fd, contenido);
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::link(temporal.c_str(), nombre.c_str()) != 0) error = errno;
    // Success (0), EEXIST and ordinary write errors are returned as they are; only errors meaning
    // the file system cannot link (such as EPERM or EXDEV) fall through to exclusive creation.
    if (error != EPERM && error != ENOTSUP && error != EXDEV && error != EMLINK && error != ENOSYS) return error;
  }
  // File systems without hard links: exclusive creation of the final name.
  return _crear_con_contenido(nombre, contenido, O_EXCL, 0644);
}

bool carpeta_escribible(const fs::path& carpeta) { return ::access(carpeta.c_str(), W_OK | X_OK) == 0; }

fs::path crear_temporal_vacio(std::string_view prefijo, std::string_view sufijo) {
  std::error_code ec;
  fs::path carpeta = fs::temp_directory_path(ec);
  // Without a usable temporary folder from the environment, /tmp is used.
  if (ec) carpeta = "/tmp";
  std::string plantilla = (carpeta / (std::string(prefijo) + "XXXXXX" + std::string(sufijo))).string();
  // The suffix length tells mkostemps that the six X's sit just before `sufijo`, so "informe" and
  // ".xlsx" give a name like informeA1b2C3.xlsx.
  const int fd = ::mkostemps(plantilla.data(), static_cast<int>(sufijo.size()), O_CLOEXEC);
  if (fd < 0) return {};
  ::close(fd);
  return plantilla;
}

}  // namespace zema
