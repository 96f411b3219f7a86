// Files through Windows: names as UTF-16, C runtime descriptors over Windows handles,
// and the replace in one step with MoveFileExW, retried while another program
// (an antivirus, Excel) holds the file for a moment.
#include "plataforma/archivos.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <random>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "plataforma/windows/sistema_windows.h"

namespace zema {

namespace fs = std::filesystem;

namespace {

constexpr size_t MAXIMO_POR_LLAMADA = size_t{1} << 30;  // the C runtime counts in unsigned int

int _escribir_y_volcar(int fd, std::string_view contenido) {
  size_t escrito = 0;
  while (escrito < contenido.size()) {
    const unsigned n = static_cast<unsigned>(std::min(contenido.size() - escrito, MAXIMO_POR_LLAMADA));
    const int r = ::_write(fd, contenido.data() + escrito, n);
    if (r < 0) return errno;
    escrito += static_cast<size_t>(r);
  }
  if (::_commit(fd) != 0) return errno;
  return 0;
}

// Writes a new file at `ruta` with the exact content; 0 or the errno. Leaves no file behind on failure.
int _crear_con_contenido(const fs::path& ruta, std::string_view contenido, int banderas) {
  const int fd = ::_wopen(ruta.c_str(), O_WRONLY | O_CREAT | O_BINARY | O_NOINHERIT | banderas, S_IREAD | S_IWRITE);
  if (fd < 0) return errno;
  int error = _escribir_y_volcar(fd, contenido);
  if (::_close(fd) != 0 && error == 0) error = errno;
  if (error != 0) ::_wunlink(ruta.c_str());
  return error;
}

class TemporalBorrado {
public:
  explicit TemporalBorrado(fs::path ruta) : ruta_(std::move(ruta)) {}
  ~TemporalBorrado() { ::DeleteFileW(ruta_.c_str()); }
  TemporalBorrado(const TemporalBorrado&) = delete;
  TemporalBorrado& operator=(const TemporalBorrado&) = delete;

private:
  fs::path ruta_;
};

// True when another process has `ruta` open without letting it be replaced (Excel
// keeps an open workbook so), as opposed to a file this user may not replace.
bool _abierto_por_otro(const fs::path& ruta) {
  const HANDLE h = ::CreateFileW(ruta.c_str(), DELETE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    ::CloseHandle(h);
    return false;
  }
  return ::GetLastError() == ERROR_SHARING_VIOLATION;
}

std::wstring _aleatorio() {
  std::random_device azar;
  return windows::a_utf16(fmt::format("{:08x}", azar()));
}

}  // namespace

void escribir_todo(int fd, const void* datos, size_t n) {
  const char* p = static_cast<const char*>(datos);
  while (n > 0) {
    const int r = ::_write(fd, p, static_cast<unsigned>(std::min(n, MAXIMO_POR_LLAMADA)));
    if (r < 0) throw std::system_error(errno, std::generic_category());
    p += r;
    n -= static_cast<size_t>(r);
  }
}

void escribir_en(int fd, const void* datos, size_t n, uint64_t desplazamiento) {
  const HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (h == INVALID_HANDLE_VALUE) throw std::system_error(EBADF, std::generic_category());
  // A write at an offset moves the handle's position: it is put back afterwards.
  LARGE_INTEGER cero{}, posicion{};
  if (!::SetFilePointerEx(h, cero, &posicion, FILE_CURRENT))
    throw std::system_error(windows::errno_de(::GetLastError()), std::generic_category());
  const char* p = static_cast<const char*>(datos);
  int error = 0;
  while (n > 0 && error == 0) {
    OVERLAPPED en{};
    en.Offset = static_cast<DWORD>(desplazamiento);
    en.OffsetHigh = static_cast<DWORD>(desplazamiento >> 32);
    DWORD escritos = 0;
    if (!::WriteFile(h, p, static_cast<DWORD>(std::min(n, MAXIMO_POR_LLAMADA)), &escritos, &en)) {
      error = windows::errno_de(::GetLastError());
      break;
    }
    p += escritos;
    n -= escritos;
    desplazamiento += escritos;
  }
  if (!::SetFilePointerEx(h, posicion, nullptr, FILE_BEGIN) && error == 0)
    error = windows::errno_de(::GetLastError());
  if (error != 0) throw std::system_error(error, std::generic_category());
}

void leer_en_bloques(const fs::path& ruta, size_t bloque,
                     const std::function<void(const uint8_t* datos, size_t n)>& recibir) {
  const int fd = ::_wopen(ruta.c_str(), O_RDONLY | O_BINARY | O_NOINHERIT);
  if (fd < 0) throw std::system_error(errno, std::generic_category());
  const auto cerrar = [](const int* f) { ::_close(*f); };
  std::unique_ptr<const int, decltype(cerrar)> guardia(&fd, cerrar);
  auto buffer = std::make_unique<uint8_t[]>(bloque);
  const unsigned por_lectura = static_cast<unsigned>(std::min(bloque, MAXIMO_POR_LLAMADA));
  for (;;) {
    const int n = ::_read(fd, buffer.get(), por_lectura);
    if (n < 0) throw std::system_error(errno, std::generic_category());
    if (n == 0) break;
    recibir(buffer.get(), static_cast<size_t>(n));
  }
}

std::FILE* abrir_para_leer(const fs::path& ruta) { return ::_wfopen(ruta.c_str(), L"rb"); }

int reemplazar_archivo(const fs::path& origen, const fs::path& destino) {
  // Another program may hold the old file for a moment (an antivirus scanning it, a
  // backup): up to about three seconds of retries before giving up.
  DWORD error = ERROR_SUCCESS;
  for (int intento = 0; intento < 30; ++intento) {
    if (::MoveFileExW(origen.c_str(), destino.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    error = ::GetLastError();
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED && error != ERROR_LOCK_VIOLATION) break;
    if (error == ERROR_ACCESS_DENIED && !_abierto_por_otro(destino)) break;
    ::Sleep(100);
  }
  if (error == ERROR_ACCESS_DENIED && _abierto_por_otro(destino)) return EBUSY;
  return windows::errno_de(error);
}

int reemplazar_con_contenido(const fs::path& ruta, std::string_view contenido) {
  fs::path temporal = ruta;
  temporal += L".tmp";
  TemporalBorrado borrado{temporal};
  int error = _crear_con_contenido(temporal, contenido, O_TRUNC);
  if (error == 0) error = reemplazar_archivo(temporal, ruta);
  return error;
}

int crear_con_contenido(const fs::path& ruta, std::string_view contenido) {
  // The content is complete in a private file before it takes the name; the move
  // without MOVEFILE_REPLACE_EXISTING fails when the name is taken.
  for (int intento = 0; intento < 100; ++intento) {
    fs::path temporal = ruta;
    temporal += L"." + _aleatorio();
    int error = _crear_con_contenido(temporal, contenido, O_EXCL);
    if (error == EEXIST) continue;
    if (error != 0) return error;
    TemporalBorrado borrado{temporal};
    if (::MoveFileExW(temporal.c_str(), ruta.c_str(), MOVEFILE_WRITE_THROUGH)) return 0;
    return windows::errno_de(::GetLastError());
  }
  return EEXIST;
}

bool carpeta_escribible(const fs::path& carpeta) {
  // Windows' access rights are not permission bits: a file created and removed at once tells.
  for (int intento = 0; intento < 10; ++intento) {
    const fs::path prueba = carpeta / (L".zema-escritura-" + _aleatorio());
    const HANDLE h = ::CreateFileW(prueba.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      ::CloseHandle(h);
      return true;
    }
    if (::GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  return false;
}

fs::path crear_temporal_vacio(std::string_view prefijo, std::string_view sufijo) {
  std::error_code ec;
  const fs::path carpeta = fs::temp_directory_path(ec);
  if (ec) return {};
  for (int intento = 0; intento < 100; ++intento) {
    const fs::path ruta = carpeta / (windows::a_utf16(prefijo) + _aleatorio() + windows::a_utf16(sufijo));
    const int fd = ::_wopen(ruta.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_BINARY | O_NOINHERIT, S_IREAD | S_IWRITE);
    if (fd >= 0) {
      ::_close(fd);
      return ruta;
    }
    if (errno != EEXIST) return {};
  }
  return {};
}

}  // namespace zema
