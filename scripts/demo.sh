#!/usr/bin/env bash
# Installs what is missing, builds, and validates the bundled sample period
# (November 2026, compared with October 2026): first the ICC files with the
# positional command line, then the full job of the window (ICC, ISC_Saldos and
# the portfolio-versus-ledger comparison) on a copy of both folders.
# With --ventana it opens the window on a copy of the sample period instead
# (needs a desktop session).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh
# Only the program and its files: the tests, benchmarks and tools are left to
# scripts/test.sh, which configures the tree the same way and builds the rest.
./scripts/build.sh build -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -- validador_zema

if [ "${1:-}" = "--ventana" ]; then
  # The window writes its workbook into the current folder: it works on a copy.
  copia=build/ejemplo_ventana
  rm -rf "$copia"
  mkdir -p "$copia"
  cp -r examples/periodo_actual examples/periodo_anterior "$copia"/
  exec ./build/validador_zema --ventana \
    --carpeta-actual "$PWD/$copia/periodo_actual" --carpeta-anterior "$PWD/$copia/periodo_anterior" \
    --fecha-corte 20261130 --tipo-cambio 36.6243
fi

actual=examples/periodo_actual
anterior=examples/periodo_anterior
buscar() { find "$actual" -maxdepth 1 -iname "$1.*" | sort | head -n 1; }

echo "== Archivos ICC (línea de comandos por posición, diez hojas) =="
./build/validador_zema \
  "$(buscar ICC_Credito)" "$(buscar ICC_Persona)" "$(buscar ICC_Credito_Persona)" "$(buscar ICC_Analista)" \
  - "$actual" 18 20261130 36.6243 "$anterior"

# Both runs name their workbook after the cut-off date and write it into the
# current folder, so the full job works on a copy and the first workbook stays.
echo "== Validación completa (ICC e ISC_Saldos, trece hojas) =="
copia=build/ejemplo_completo
rm -rf "$copia"
mkdir -p "$copia"
cp -r "$actual" "$anterior" "$copia"/
./build/validador_zema --completa \
  --carpeta-actual "$copia/periodo_actual" --carpeta-anterior "$copia/periodo_anterior" \
  --fecha-corte 20261130 --tipo-cambio 36.6243 --edad-minima 18
