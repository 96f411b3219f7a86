// The process on Windows: the UTF-16 command line, the module's path, its times and
// memory, and programs started with CreateProcessW.
#include "plataforma/proceso.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "plataforma/windows/sistema_windows.h"
// After <windows.h>, which they need.
#include <io.h>
#include <psapi.h>
#include <shellapi.h>
#include <shlobj.h>

namespace zema {

namespace fs = std::filesystem;

namespace {

// One argument quoted as CommandLineToArgvW and the C runtime read it back.
std::wstring _entre_comillas(const std::wstring& argumento) {
  // A non-empty argument with no blank or quote goes as is; an empty one falls through and becomes
  // a pair of quotes, still one argument.
  if (!argumento.empty() && argumento.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argumento;
  std::wstring r = L"\"";
  // Backslashes are counted until the next character shows what they precede: before a quote they
  // double and one more escapes it, elsewhere they stay; a\"b becomes "a\\\"b".
  size_t barras = 0;
  for (const wchar_t c : argumento) {
    if (c == L'\\') {
      ++barras;
      continue;
    }
    r.append(c == L'"' ? 2 * barras + 1 : barras, L'\\');
    barras = 0;
    r.push_back(c);
  }
  r.append(2 * barras, L'\\');
  r.push_back(L'"');
  return r;
}

// The program beside the executable, then on the PATH; empty when neither has it.
fs::path _buscar_programa(const std::string& nombre) {
  fs::path programa(windows::a_utf16(nombre));
  if (!programa.has_extension()) programa += L".exe";
  // A name with a folder part is returned without checking it exists.
  if (programa.has_parent_path()) return programa;
  std::error_code ec;
  if (const fs::path carpeta = ruta_ejecutable().parent_path(); !carpeta.empty())
    if (fs::is_regular_file(carpeta / programa, ec)) return carpeta / programa;
  std::wstring encontrado(MAX_PATH, L'\0');
  for (;;) {
    // SearchPathW returns the copied length, or the size it needs when the buffer is short; so a
    // smaller n is success, and otherwise the buffer grows to n and it searches again.
    const DWORD n = ::SearchPathW(nullptr, programa.c_str(), nullptr, static_cast<DWORD>(encontrado.size()),
                                  encontrado.data(), nullptr);
    if (n == 0) return {};
    if (n < encontrado.size()) return fs::path(encontrado.substr(0, n));
    encontrado.resize(n);
  }
}

}  // namespace

std::vector<std::string> argumentos_programa(int, char**) {
  ::SetConsoleOutputCP(CP_UTF8);
  int n = 0;
  // Element 0, the program's own name, is skipped; argv is unused.
  wchar_t** argumentos = ::CommandLineToArgvW(::GetCommandLineW(), &n);
  std::vector<std::string> r;
  for (int i = 1; i < n; ++i) r.push_back(windows::a_utf8(argumentos[i]));
  ::LocalFree(argumentos);
  return r;
}

void soltar_consola_propia() {
  DWORD procesos[2];
  // GetConsoleProcessList counts every process attached to the console; 1 means no other shares
  // it, and two slots suffice to tell.
  if (::GetConsoleProcessList(procesos, 2) == 1) ::FreeConsole();
}

fs::path ruta_ejecutable() {
  std::wstring ruta(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, ruta.data(), static_cast<DWORD>(ruta.size()));
    if (n == 0) return {};
    // A truncated path returns n equal to the buffer size, so only a smaller n is complete;
    // otherwise the buffer doubles.
    if (n < ruta.size()) return fs::path(ruta.substr(0, n));
    ruta.resize(ruta.size() * 2);
  }
}

fs::path carpeta_de_la_cuenta() {
  wchar_t* ruta = nullptr;
  fs::path carpeta;
  if (::SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &ruta) == S_OK) carpeta = fs::path(ruta);
  ::CoTaskMemFree(ruta);
  return carpeta.is_absolute() ? carpeta : fs::path();
}

UsoProceso uso_proceso() {
  UsoProceso r;
  FILETIME creacion, fin, nucleo, usuario;
  if (::GetProcessTimes(::GetCurrentProcess(), &creacion, &fin, &nucleo, &usuario)) {
    const auto s = [](const FILETIME& t) {
      // FILETIME counts 100-nanosecond ticks: 25,000,000 ticks are 2.5 seconds.
      return static_cast<double>((uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime) / 1e7;
    };
    r.cpu_segundos = s(nucleo) + s(usuario);
  }
  PROCESS_MEMORY_COUNTERS memoria{};
  if (::GetProcessMemoryInfo(::GetCurrentProcess(), &memoria, sizeof memoria))
    r.pico_memoria_bytes = memoria.PeakWorkingSetSize;
  return r;
}

bool ejecutar_programa(const std::vector<std::string>& argumentos) {
  if (argumentos.empty()) return false;
  const fs::path programa = _buscar_programa(argumentos[0]);
  if (programa.empty()) return false;
  std::wstring linea = _entre_comillas(programa.native());
  for (size_t i = 1; i < argumentos.size(); ++i) linea += L" " + _entre_comillas(windows::a_utf16(argumentos[i]));

  // NUL is opened inheritable and serves as all three standard handles; since CreateProcessW
  // passes inheritable handles, the child holds its own copy and the parent closes this one.
  SECURITY_ATTRIBUTES heredable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE nulo = ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &heredable, OPEN_EXISTING, 0, nullptr);
  if (nulo == INVALID_HANDLE_VALUE) return false;
  STARTUPINFOW inicio{};
  inicio.cb = sizeof inicio;
  inicio.dwFlags = STARTF_USESTDHANDLES;
  inicio.hStdInput = inicio.hStdOutput = inicio.hStdError = nulo;
  PROCESS_INFORMATION proceso{};
  const BOOL creado = ::CreateProcessW(programa.c_str(), linea.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                       nullptr, nullptr, &inicio, &proceso);
  ::CloseHandle(nulo);
  if (!creado) return false;
  ::CloseHandle(proceso.hThread);
  // The status starts at 1 so a failed wait or status read counts as failure.
  DWORD estado = 1;
  const bool terminado = ::WaitForSingleObject(proceso.hProcess, INFINITE) == WAIT_OBJECT_0 &&
                         ::GetExitCodeProcess(proceso.hProcess, &estado);
  ::CloseHandle(proceso.hProcess);
  return terminado && estado == 0;
}

namespace {

std::atomic<void (*)() noexcept> g_aviso_interrupcion{nullptr};

// Runs on a thread of its own: the first Ctrl-C or Ctrl-Break is passed on; the
// next one, or closing the console, goes to the next handler, which ends the process.
BOOL WINAPI _al_interrumpir(DWORD evento) {
  if (evento != CTRL_C_EVENT && evento != CTRL_BREAK_EVENT) return FALSE;
  // The exchange lets only the first interrupt take the notice: a later one finds null and returns
  // FALSE, so the next handler ends the process.
  void (*aviso)() noexcept = g_aviso_interrupcion.exchange(nullptr);
  if (!aviso) return FALSE;
  aviso();
  return TRUE;
}

}  // namespace

InterrupcionAtendida::InterrupcionAtendida(void (*aviso)() noexcept) {
  g_aviso_interrupcion.store(aviso);
  instalada_ = ::SetConsoleCtrlHandler(_al_interrumpir, TRUE) != 0;
}

InterrupcionAtendida::~InterrupcionAtendida() {
  // Cleared before the handler is removed, so an interrupt in between is passed on rather than
  // calling a stale notice.
  g_aviso_interrupcion.store(nullptr);
  if (instalada_) ::SetConsoleCtrlHandler(_al_interrumpir, FALSE);
}

bool error_estandar_es_terminal() { return ::_isatty(::_fileno(stderr)) != 0; }

}  // namespace zema
