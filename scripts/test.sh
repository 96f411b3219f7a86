#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. With --sanitizadores it
# also runs every test again in a build with AddressSanitizer and
# UndefinedBehaviorSanitizer; with --hilos it runs the tests that split work over
# threads in a build with ThreadSanitizer. Each extra build costs about as much
# as the first; the CI asks for both.
set -euo pipefail
cd "$(dirname "$0")/.."
sanitizadores=0
hilos=0
for argumento in "$@"; do
  case "$argumento" in
    --sanitizadores) sanitizadores=1 ;;
    --hilos) hilos=1 ;;
    *)
      echo "Uso: scripts/test.sh [--sanitizadores] [--hilos]" >&2
      echo "  --sanitizadores  repite todas las pruebas con AddressSanitizer y UndefinedBehaviorSanitizer" >&2
      echo "  --hilos          ejecuta con ThreadSanitizer las pruebas que reparten trabajo entre hilos" >&2
      exit 2
      ;;
  esac
done
./scripts/setup-deps.sh

# Tests whose code runs on more than one thread: the helpers of nucleo/hilos.h
# and every place that uses them (loading, record rules, workbook writing, the
# whole run), the window's job queue and the catalogues first read at once.
PRUEBAS_HILOS='^(RepartirTareas|EnSegundoPlano|EscribirZip|EscribirLibroResultado|LibroPasadoElLimite|ReglasRegistro|EntornoReglas|PeriodoAnterior|Cruces|ClasificacionProvision|ValidarDatosGenericos|CargarTabla|TrabajoValidacion|ControlEjecucion|ControlConsola|ColaResultados|CatalogoCuentas|CargarReglasISC|MesDeEjemplo|ValidacionAdicionales|GeneradorPeriodo|LineaComandosE2E)\.'

# Full debug information takes a third of the compile time and no test needs it; the
# sanitizer builds keep line tables (-g1) for their reports, and at -O1 their end-to-end
# tests run several times faster than unoptimised.
./scripts/build.sh build -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG"
if [ "$sanitizadores" = 1 ]; then
  ./scripts/build.sh build-asan -DZEMA_SANITIZERS=ON -DZEMA_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1"
fi
if [ "$hilos" = 1 ]; then
  # Only the test executable and what it runs: the window's tests stay out.
  ./scripts/build.sh build-tsan -DZEMA_TSAN=ON -DZEMA_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -- zema_tests
fi

export QT_QPA_PLATFORM=offscreen
# Every suite runs even when an earlier one fails, so sanitizer faults are never hidden.
fallo=0
echo "== Pruebas =="
ctest --test-dir build --output-on-failure -j "$(nproc)" || fallo=1
if [ "$sanitizadores" = 1 ]; then
  echo "== Pruebas con sanitizadores =="
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j "$(nproc)" || fallo=1
fi
if [ "$hilos" = 1 ]; then
  echo "== Pruebas de hilos con ThreadSanitizer =="
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    ctest --test-dir build-tsan --output-on-failure -j "$(nproc)" -R "$PRUEBAS_HILOS" || fallo=1
fi
exit "$fallo"
