#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test twice: in the normal
# build and in a build with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh

./scripts/build.sh build
# At -O1 the sanitizers' reports stay readable and the end-to-end tests run several times faster.
./scripts/build.sh build-asan -DZEMA_SANITIZERS=ON -DZEMA_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1"

export QT_QPA_PLATFORM=offscreen
# Both suites run even when the first fails, so sanitizer faults are never hidden.
fallo=0
echo "== Pruebas =="
ctest --test-dir build --output-on-failure -j "$(nproc)" || fallo=1
echo "== Pruebas con sanitizadores =="
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$(nproc)" || fallo=1
exit "$fallo"
