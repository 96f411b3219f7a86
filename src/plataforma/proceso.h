#pragma once
// The running process as the operating system sees it: where its executable is,
// what it has used, and other programs started from it.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zema {

// The program's arguments after its name, in UTF-8: `argv` as given on Linux, the
// UTF-16 command line on Windows, whose console also prints UTF-8 from then on.
std::vector<std::string> argumentos_programa(int argc, char** argv);

// Before the window opens: on Windows, a console the process got only for itself
// (started with a double click) closes; from a terminal nothing changes.
void soltar_consola_propia();

// Path of the running executable; empty when the system does not tell.
std::filesystem::path ruta_ejecutable();

// Home folder of the account running the process, from the system's account
// list (not the environment); empty when unknown or not absolute.
std::filesystem::path carpeta_de_la_cuenta();

struct UsoProceso {
  double cpu_segundos = 0.0;         // user and system time of every thread so far
  uint64_t pico_memoria_bytes = 0;   // largest resident size reached so far
};
UsoProceso uso_proceso();

// Runs the program `argumentos[0]`, found on the PATH (on Windows first beside the
// executable, as the zip ships it), with the other arguments (no shell), its input
// and output discarded, and waits for it; true when it ends with status 0.
bool ejecutar_programa(const std::vector<std::string>& argumentos);

// While it lives, an interrupt from the terminal (Ctrl-C, SIGINT) calls `aviso`
// instead of ending the process; a second one ends it as before. `aviso` runs in
// a signal handler: it may only touch lock-free atomics. One at a time.
class InterrupcionAtendida {
public:
  explicit InterrupcionAtendida(void (*aviso)() noexcept);
  ~InterrupcionAtendida();
  InterrupcionAtendida(const InterrupcionAtendida&) = delete;
  InterrupcionAtendida& operator=(const InterrupcionAtendida&) = delete;

private:
  bool instalada_ = false;
};

// True when standard error is a terminal (a person reads it, not a script).
bool error_estandar_es_terminal();

}  // namespace zema
