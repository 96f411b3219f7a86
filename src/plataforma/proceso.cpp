/*
 * Linux versions of the process helpers: the program's arguments, the executable's path, the
 * account's home folder, CPU time and peak memory, running another program silently and waiting
 * for it, and a SIGINT handler that hands the first interrupt to a callback. soltar_consola_propia
 * has nothing to do here.
 */
#include "plataforma/proceso.h"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>

extern char** environ;

namespace zema {

namespace fs = std::filesystem;

std::vector<std::string> argumentos_programa(int argc, char** argv) {
  // min(argc, 1) drops the program name when there is one: argc 3 gives two strings, argc 0 an
  // empty vector.
  return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

void soltar_consola_propia() {}

fs::path ruta_ejecutable() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe;
}

fs::path carpeta_de_la_cuenta() {
  passwd entrada{};
  passwd* resultado = nullptr;
  // When 16384 bytes cannot hold the account entry, getpwuid_r fails and the result is an empty
  // path.
  std::vector<char> memoria(16384);
  if (::getpwuid_r(::geteuid(), &entrada, memoria.data(), memoria.size(), &resultado) != 0 || !resultado ||
      !resultado->pw_dir)
    return {};
  fs::path carpeta(resultado->pw_dir);
  // A relative home folder is treated as having none.
  return carpeta.is_absolute() ? carpeta : fs::path();
}

UsoProceso uso_proceso() {
  rusage uso{};
  ::getrusage(RUSAGE_SELF, &uso);
  const auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  UsoProceso r;
  r.cpu_segundos = s(uso.ru_utime) + s(uso.ru_stime);
  r.pico_memoria_bytes = static_cast<uint64_t>(uso.ru_maxrss) * 1024;  // KiB on Linux
  return r;
}

bool ejecutar_programa(const std::vector<std::string>& argumentos) {
  if (argumentos.empty()) return false;
  std::vector<char*> argv;
  // posix_spawnp takes non-const char*, so the strings are copied before their buffers are handed
  // out.
  std::vector<std::string> copias = argumentos;
  for (auto& a : copias) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t acciones;
  if (posix_spawn_file_actions_init(&acciones) != 0) return false;
  // The child's standard input, output and error all go to /dev/null, so it neither reads from nor
  // writes to this process's terminal.
  posix_spawn_file_actions_addopen(&acciones, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&acciones, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&acciones, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int r = posix_spawnp(&pid, argv[0], &acciones, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&acciones);
  if (r != 0) return false;
  int estado = 0;
  // Waits through interrupted calls; a child killed by a signal or exiting non-zero counts as
  // failure.
  while (::waitpid(pid, &estado, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(estado) && WEXITSTATUS(estado) == 0;
}

namespace {

std::atomic<void (*)() noexcept> g_aviso_interrupcion{nullptr};
struct sigaction g_interrupcion_previa {};

void _al_interrumpir(int senal) {
  // The first interrupt is passed on; the next ends the process as it would have.
  void (*aviso)() noexcept = g_aviso_interrupcion.exchange(nullptr);
  if (aviso) {
    aviso();
    return;
  }
  ::sigaction(senal, &g_interrupcion_previa, nullptr);
  ::raise(senal);
}

}  // namespace

InterrupcionAtendida::InterrupcionAtendida(void (*aviso)() noexcept) {
  struct sigaction nueva {};
  nueva.sa_handler = _al_interrumpir;
  sigemptyset(&nueva.sa_mask);
  // SA_RESTART resumes system calls the interrupt broke, so the run goes on after the callback.
  nueva.sa_flags = SA_RESTART;
  g_aviso_interrupcion.store(aviso);
  instalada_ = ::sigaction(SIGINT, &nueva, &g_interrupcion_previa) == 0;
}

InterrupcionAtendida::~InterrupcionAtendida() {
  // The callback is cleared before the previous handling is restored, so an interrupt arriving
  // during destruction no longer reaches it.
  g_aviso_interrupcion.store(nullptr);
  if (instalada_) ::sigaction(SIGINT, &g_interrupcion_previa, nullptr);
}

bool error_estandar_es_terminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace zema
