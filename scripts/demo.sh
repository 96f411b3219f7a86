#!/usr/bin/env bash
# Installs what is missing, builds, and validates the bundled sample period
# (November 2026, compared with October 2026).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh
./scripts/build.sh build

actual=examples/periodo_actual
anterior=examples/periodo_anterior
buscar() { find "$actual" -maxdepth 1 -iname "$1.*" | sort | head -n 1; }

./build/validador_zema \
  "$(buscar ICC_Credito)" "$(buscar ICC_Persona)" "$(buscar ICC_Credito_Persona)" "$(buscar ICC_Analista)" \
  - "$actual" 18 20261130 36.6243 "$anterior"
