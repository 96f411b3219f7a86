#!/usr/bin/env bash
# Runs one fuzz target for a bounded time under AddressSanitizer and
# UndefinedBehaviorSanitizer: scripts/fuzz.sh OBJETIVO SEGUNDOS
# Targets: lector_texto lector_texto_vias lector_xlsx lector_xlsx_partes lector_xlsx_crecimiento configuracion
# estructura catalogos reglas_icc reglas_isc cuentas_muc conversiones.
# The committed seeds (tests/fuzz/corpus/OBJETIVO) are read, never written; new
# inputs go to build-fuzz/corpus/OBJETIVO and faults to build-fuzz/hallazgos/OBJETIVO.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ne 2 ]; then
  echo "Uso: scripts/fuzz.sh OBJETIVO SEGUNDOS" >&2
  exit 2
fi
objetivo="$1"
segundos="$2"
if [ ! -d "tests/fuzz/corpus/$objetivo" ]; then
  echo "Objetivo desconocido: $objetivo (ver tests/fuzz/corpus/)" >&2
  exit 2
fi

./scripts/setup-deps.sh
if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1; then
  echo "Instalando clang y libFuzzer"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends clang libclang-rt-14-dev
fi

if [ ! -f build-fuzz/build.ninja ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZEMA_FUZZ=ON -DZEMA_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build-fuzz --target "fuzz_$objetivo"

case "$objetivo" in
  lector_texto|lector_texto_vias) diccionario=fuzz/diccionarios/texto.dict ;;
  lector_xlsx|lector_xlsx_partes|lector_xlsx_crecimiento) diccionario=fuzz/diccionarios/xml.dict ;;
  configuracion|estructura|catalogos|reglas_icc|reglas_isc|cuentas_muc) diccionario=fuzz/diccionarios/json.dict ;;
  *) diccionario="" ;;
esac

corpus="build-fuzz/corpus/$objetivo"
hallazgos="build-fuzz/hallazgos/$objetivo"
mkdir -p "$corpus" "$hallazgos"
# The growing workbooks are read under a budget of a few tens of MB: their
# memory stays far below the usual limit, so they get a tight one.
limite_mb=2560
if [ "$objetivo" = lector_xlsx_crecimiento ]; then limite_mb=768; fi
opciones=(-max_total_time="$segundos" -timeout=20 -rss_limit_mb="$limite_mb" -malloc_limit_mb="$limite_mb" -max_len=65536
          -print_final_stats=1 -artifact_prefix="$hallazgos/")
if [ -n "$diccionario" ]; then opciones+=(-dict="$diccionario"); fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
exec "build-fuzz/fuzz/fuzz_$objetivo" "${opciones[@]}" "$corpus" "tests/fuzz/corpus/$objetivo"
