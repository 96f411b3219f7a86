#!/usr/bin/env bash
# Starts the real window on a virtual X server (Xvfb) with a copy of the sample
# period selected and saves screenshots under build/capturas/: the main window
# as it opens and with the period selected, the processing state with its progress line, a run being cancelled
# and cancelled, the final box, the window after the run and the validation settings dialog (as opened, and
# searched with two rules off).
# Installs the virtual X server when it is missing (not needed by CI).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup-deps.sh

faltan=()
for p in xvfb xauth; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then faltan+=("$p"); fi
done
if [ ${#faltan[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${faltan[@]}"
fi

if [ ! -f build/build.ninja ]; then ./scripts/build.sh build; fi
cmake --build build --target captura_ventana zema_datos

salida=build/capturas
rm -rf "$salida"
mkdir -p "$salida/instalacion"
# The workbook goes into the current folder: work on copies of the sample period.
cp -r examples/periodo_actual examples/periodo_anterior "$salida"/
# Its own settings file, so the user's are never touched.
export ZEMA_DIR_RECURSOS="$PWD/build"
export ZEMA_DIR_EJECUTABLE="$PWD/$salida/instalacion"
unset QT_QPA_PLATFORM
xvfb-run -a -s "-screen 0 2100x1000x24" \
  ./build/tools/captura_ventana "$salida" "$PWD/$salida/periodo_actual" "$PWD/$salida/periodo_anterior"
ls -1 "$salida"/*.png
