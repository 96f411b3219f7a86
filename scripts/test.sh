#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. With --sanitizadores it
# also runs every test again in a build with AddressSanitizer and
# UndefinedBehaviorSanitizer; that second build doubles the time, more than the
# CI allows, so it is asked for (before a merge, after touching a reader or a
# thread) rather than run each time.
set -euo pipefail
cd "$(dirname "$0")/.."
sanitizadores=0
for argumento in "$@"; do
  case "$argumento" in
    --sanitizadores) sanitizadores=1 ;;
    *) echo "Uso: scripts/test.sh [--sanitizadores]" >&2; exit 2 ;;
  esac
done
./scripts/setup-deps.sh

# Full debug information takes a third of the compile time and no test needs it; the
# sanitizer build keeps line tables (-g1) for its reports, and at -O1 its end-to-end
# tests run several times faster than unoptimised.
./scripts/build.sh build -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG"
if [ "$sanitizadores" = 1 ]; then
  ./scripts/build.sh build-asan -DZEMA_SANITIZERS=ON -DZEMA_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1"
fi

export QT_QPA_PLATFORM=offscreen
# Both suites run even when the first fails, so sanitizer faults are never hidden.
fallo=0
echo "== Pruebas =="
ctest --test-dir build --output-on-failure -j "$(nproc)" || fallo=1
if [ "$sanitizadores" = 1 ]; then
  echo "== Pruebas con sanitizadores =="
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j "$(nproc)" || fallo=1
fi
exit "$fallo"
