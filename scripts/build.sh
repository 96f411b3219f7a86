#!/usr/bin/env bash
# Configures and builds one tree: scripts/build.sh [carpeta] [opciones de cmake...]
# With OBJETIVOS="a b" in the environment only those targets are built (the demo builds the program alone).
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build}"
shift || true
if [ ! -f "$dir/build.ninja" ]; then
  # A compiler cache, when the machine has one, shares objects between trees.
  lanzador=()
  if command -v ccache >/dev/null; then lanzador=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  cmake -S . -B "$dir" -G Ninja "${lanzador[@]}" "$@" >/dev/null
fi
objetivos=()
for objetivo in ${OBJETIVOS:-}; do objetivos+=(--target "$objetivo"); done
cmake --build "$dir" -j "$(nproc)" "${objetivos[@]}"
