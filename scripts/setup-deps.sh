#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need; runs
# apt-get update only when something is missing. ccache lets a second tree (the
# package's, build-paquete/) reuse the objects of build/.
set -euo pipefail

PAQUETES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev qt6-translations-l10n
  fonts-open-sans fonts-dejavu-core
  libisal-dev zlib1g-dev libzip-dev libexpat1-dev
  nlohmann-json3-dev libutf8proc-dev libfmt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  poppler-utils libpoppler-cpp-dev
  python3 python3-openpyxl
  ccache
)

faltan=()
for p in "${PAQUETES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    faltan+=("$p")
  fi
done

if [ ${#faltan[@]} -eq 0 ]; then
  exit 0
fi

echo "Instalando paquetes que faltan: ${faltan[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${faltan[@]}"
