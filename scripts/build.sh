#!/usr/bin/env bash
# Configures and builds one tree: scripts/build.sh [carpeta] [opciones de cmake...] [-- objetivos...]
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build}"
shift || true
opciones=()
objetivos=()
while [ "$#" -gt 0 ]; do
  if [ "$1" = "--" ]; then
    shift
    objetivos=("$@")
    break
  fi
  opciones+=("$1")
  shift
done
if [ ! -f "$dir/build.ninja" ]; then
  # A compiler cache, when the machine has one, shares objects between trees.
  lanzador=()
  if command -v ccache >/dev/null; then lanzador=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  cmake -S . -B "$dir" -G Ninja "${lanzador[@]}" "${opciones[@]}" >/dev/null
fi
if [ "${#objetivos[@]}" -gt 0 ]; then
  cmake --build "$dir" -j "$(nproc)" --target "${objetivos[@]}"
else
  cmake --build "$dir" -j "$(nproc)"
fi
