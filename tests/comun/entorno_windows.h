#pragma once
// The few POSIX calls the tests use that MinGW's C runtime lacks, for the Windows
// build of the tests (included in every test file there by tests/CMakeLists.txt).
#ifdef _WIN32
#include <cstdlib>

inline int setenv(const char* nombre, const char* valor, int reemplazar) {
  if (!reemplazar && std::getenv(nombre) != nullptr) return 0;
  return _putenv_s(nombre, valor);
}
inline int unsetenv(const char* nombre) { return _putenv_s(nombre, ""); }
#endif
