#pragma once
// The few POSIX calls the tests use that MinGW's C runtime lacks, for the Windows
// build of the tests (included in every test file there by tests/CMakeLists.txt).
#ifdef ZEMA_WINDOWS
#include <direct.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

inline int setenv(const char* nombre, const char* valor, int reemplazar) {
  if (!reemplazar && std::getenv(nombre) != nullptr) return 0;
  return _putenv_s(nombre, valor);
}
inline int unsetenv(const char* nombre) { return _putenv_s(nombre, ""); }

inline char* mkdtemp(char* plantilla) {
  const size_t n = std::strlen(plantilla);
  if (n < 6) return nullptr;
  std::random_device azar;
  for (int intento = 0; intento < 100; ++intento) {
    for (size_t i = n - 6; i < n; ++i) plantilla[i] = "abcdefghijklmnopqrstuvwxyz0123456789"[azar() % 36];
    if (_mkdir(plantilla) == 0) return plantilla;
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}
#endif
