#!/usr/bin/env bash
# Configures and builds one tree: scripts/build.sh [carpeta] [opciones de cmake...]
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
cmake --build "$dir" -j "$(nproc)"
