#!/usr/bin/env bash
# Builds the Debian package build-paquete/validador-zema_<versión>_amd64.deb with CPack and prints its path.
# The tree of its own is configured for /usr and compiles only the program (with the compiler cache, the
# objects of build/ are reused: only the file that locates resources differs).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh
dir=build-paquete
# Full RELRO (-z now) as Debian builds programs; CMAKE_SKIP_INSTALL_ALL_DEPENDENCY: packaging installs what
# was built instead of building every target first.
./scripts/build.sh "$dir" -DCMAKE_INSTALL_PREFIX=/usr -DZEMA_BENCH=OFF \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_EXE_LINKER_FLAGS="-Wl,-z,relro,-z,now" \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -- validador_zema
rm -f "$dir"/validador-zema_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
ls "$PWD/$dir"/validador-zema_*_amd64.deb
