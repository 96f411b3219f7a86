#!/usr/bin/env bash
# Installs what is missing, builds, and validates the bundled sample period.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh
./scripts/build.sh build
echo "La validación del período de ejemplo aún no está disponible en esta versión."
