// Windows build of the tests: files they open with open() or fopen() are binary, as on Linux.
#include <fcntl.h>

#include <cstdlib>

namespace {
const int MODO_ARCHIVOS = (_fmode = O_BINARY);
}  // namespace
