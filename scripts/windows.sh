#!/usr/bin/env bash
# Windows x86-64 build of Validador ZEMA, cross-compiled here with MinGW-w64.
#
#   scripts/windows.sh              libraries (cached), program with its window, dist/ValidadorZEMA-<v>-windows-x64.zip
#   scripts/windows.sh --motor      the same without the window (no Qt): dist/ValidadorZEMA-<v>-windows-x64-consola.zip
#   scripts/windows.sh --pruebas    the engine's tests and the sample period under Wine, compared with the Linux build
#   scripts/windows.sh --ejemplo    only the sample period under Wine against Linux (no test suite build)
#   scripts/windows.sh --capturas   the window under Wine inside Xvfb: screenshots in build-windows/capturas/
#   scripts/windows.sh --bibliotecas  only the libraries (the long Qt build resumes where it stopped)
#
# The libraries Debian does not ship for MinGW are built from Debian's own source packages
# (apt-get source, with a deb-src line for the machine's own Debian suites) into a cache
# outside the clone: $ZEMA_CACHE_WINDOWS, by default ~/.cache/validador-zema-windows.
set -euo pipefail
cd "$(dirname "$0")/.."
RAIZ="$PWD"

modo=zip
ventana=1
for argumento in "$@"; do
  case "$argumento" in
    --pruebas) modo=pruebas ;;
    --ejemplo) modo=ejemplo ;;
    --capturas) modo=capturas ;;
    --bibliotecas) modo=bibliotecas ;;
    --motor) ventana=0 ;;
    *)
      sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//' >&2
      exit 2
      ;;
  esac
done
# The tests under Wine need only the engine; the screenshots need the window.
if { [ "$modo" = pruebas ] || [ "$modo" = ejemplo ]; } && [ -z "${ZEMA_WINDOWS_VENTANA:-}" ]; then ventana=0; fi
if [ "$modo" = capturas ]; then ventana=1; fi

CACHE="${ZEMA_CACHE_WINDOWS:-$HOME/.cache/validador-zema-windows}"
FUENTES="$CACHE/fuentes"
PREFIJO="$CACHE/mingw64"      # static libraries and headers
QT_PREFIJO="$CACHE/qt6"       # Qt for MinGW (shared)
TRIPLETE=x86_64-w64-mingw32
TOOLCHAIN="$RAIZ/cmake/mingw-w64-x86_64.cmake"
CONSTRUCCION="$RAIZ/build-windows"
if [ "$ventana" = 0 ]; then CONSTRUCCION="$RAIZ/build-windows-motor"; fi
HILOS="${ZEMA_HILOS_WINDOWS:-2}"
# Qt's long build yields to everything else on the machine.
LENTO=(nice -n 19)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

instalar_paquetes() {
  local faltan=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then faltan+=("$p"); fi
  done
  [ ${#faltan[@]} -eq 0 ] && return 0
  echo "Instalando paquetes que faltan: ${faltan[*]}"
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${faltan[@]}"
}

# A deb-src entry for every Debian suite the machine already installs from, with the
# same addresses and keys, so apt-get source takes the same versions as the binaries.
activar_fuentes_deb() {
  local destino=/etc/apt/sources.list.d/validador-zema-fuentes.sources
  local contenido
  contenido="$(python3 - <<'PY'
import glob, os, re
codigo = ""
for linea in open("/etc/os-release", encoding="utf-8"):
    if linea.startswith("VERSION_CODENAME="):
        codigo = linea.split("=", 1)[1].strip().strip('"')
entradas, fuentes = [], set()
def suites_propias(suites):
    return [s for s in suites if codigo and (s == codigo or s.startswith(codigo + "-") or s.startswith(codigo + "/"))]
def una_linea(ruta):
    for linea in open(ruta, encoding="utf-8"):
        linea = linea.split("#", 1)[0].strip()
        m = re.match(r"^(deb|deb-src)\s+(\[[^\]]*\]\s+)?(\S+)\s+(\S+)\s*(.*)$", linea)
        if not m:
            continue
        tipo, opciones, uri, suite, componentes = m.groups()
        firma = re.search(r"signed-by=(\S+?)\]?(\s|$)", opciones or "")
        if tipo == "deb-src":
            fuentes.add((uri, suite))
        elif suites_propias([suite]):
            entradas.append((uri, [suite], componentes.split(), firma.group(1) if firma else ""))
def deb822(ruta):
    for bloque in re.split(r"\n\s*\n", open(ruta, encoding="utf-8").read()):
        campos = {}
        for linea in bloque.splitlines():
            if linea.startswith("#") or ":" not in linea or linea[:1].isspace():
                continue
            k, v = linea.split(":", 1)
            campos[k.strip().lower()] = v.strip()
        if campos.get("enabled", "yes").lower() == "no":
            continue
        tipos = campos.get("types", "").split()
        for uri in campos.get("uris", "").split():
            suites = campos.get("suites", "").split()
            if "deb-src" in tipos:
                fuentes.update((uri, s) for s in suites)
            propias = suites_propias(suites)
            if "deb" in tipos and propias:
                entradas.append((uri, propias, campos.get("components", "").split(), campos.get("signed-by", "")))
if os.path.exists("/etc/apt/sources.list"):
    una_linea("/etc/apt/sources.list")
for ruta in sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
    una_linea(ruta)
for ruta in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
    if not ruta.endswith("validador-zema-fuentes.sources"):
        deb822(ruta)
bloques = []
for uri, suites, componentes, firma in entradas:
    suites = [s for s in suites if (uri, s) not in fuentes]
    if not suites:
        continue
    b = ["Types: deb-src", "URIs: " + uri, "Suites: " + " ".join(suites), "Components: " + " ".join(componentes)]
    if firma:
        b.append("Signed-By: " + firma)
    bloques.append("\n".join(b))
print("\n\n".join(bloques))
PY
)"
  if [ -z "$contenido" ]; then return 0; fi
  if [ -f "$destino" ] && [ "$(cat "$destino")" = "$contenido" ] && [ -f "$CACHE/.fuentes-deb" ]; then return 0; fi
  echo "Agregando fuentes deb-src de las mismas suites de Debian ($destino)" >&2
  printf '%s\n' "$contenido" | $SUDO tee "$destino" >/dev/null
  $SUDO apt-get update -qq >&2
  mkdir -p "$CACHE"
  touch "$CACHE/.fuentes-deb"
}

# The unpacked Debian source of a package in $FUENTES/<paquete>; its folder on stdout.
fuente() {
  local paquete="$1" carpeta
  mkdir -p "$FUENTES"
  carpeta="$(find "$FUENTES/$paquete" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | head -n1 || true)"
  if [ -z "$carpeta" ]; then
    activar_fuentes_deb
    rm -rf "$FUENTES/$paquete.tmp"
    mkdir -p "$FUENTES/$paquete.tmp"
    # The newest version first; when a mirror lacks an update's source, the release's own.
    if ! (cd "$FUENTES/$paquete.tmp" && apt-get source -qq "$paquete" >&2 2>/dev/null); then
      rm -rf "$FUENTES/$paquete.tmp" && mkdir -p "$FUENTES/$paquete.tmp"
      (cd "$FUENTES/$paquete.tmp" && apt-get source -qq "$paquete/$(. /etc/os-release && echo "$VERSION_CODENAME")" >&2)
    fi
    rm -rf "$FUENTES/$paquete"
    mv "$FUENTES/$paquete.tmp" "$FUENTES/$paquete"
    carpeta="$(find "$FUENTES/$paquete" -mindepth 1 -maxdepth 1 -type d | head -n1)"
  fi
  printf '%s\n' "$carpeta"
}

# Marks a library as built for one version of its source, so the next run skips it.
hecho() { [ -f "$1/.hecho-$2" ]; }
marcar_hecho() { mkdir -p "$1" && touch "$1/.hecho-$2"; }

# Three edits of the Windows platform plugin's source, made once:
# - Debian's qt6-base leaves out Wacom's wintab.h (its licence forbids changes), which the plugin
#   needs for pen tablets through Wintab: without it the plugin is built without Wintab (pens
#   still work through Windows' own pointer messages);
# - built without OpenGL, the plugin still asks the dynamic OpenGL loader in one place;
# - built without Direct2D, Qt Gui has no DirectWrite font database, which the plugin still
#   offers: it keeps the GDI one, which shows Segoe UI the same.
parchear_qt_windows() {
  local src="$1" plugin="$1/src/plugins/platforms/windows"
  if ! grep -q 'dynamicgl) && QT_CONFIG(opengl)' "$plugin/qwindowswindow.cpp"; then
    sed -i 's|^#if QT_CONFIG(dynamicgl)$|#if QT_CONFIG(dynamicgl) \&\& QT_CONFIG(opengl)|' "$plugin/qwindowswindow.cpp"
  fi
  if ! grep -q 'directwrite3) && QT_CONFIG(direct2d)' "$plugin/qwindowsintegration.cpp"; then
    sed -i 's|^#if QT_CONFIG(directwrite3)$|#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)|' "$plugin/qwindowsintegration.cpp"
  fi
  [ -f "$src/src/3rdparty/wintab/wintab.h" ] && return 0
  grep -q '__has_include(<wintab.h>)' "$plugin/qwindowscontext.cpp" && return 0
  sed -i 's|^#if QT_CONFIG(tabletevent)$|#if QT_CONFIG(tabletevent) \&\& __has_include(<wintab.h>)|' "$plugin/qwindowscontext.cpp"
  sed -i 's|^#  include "qwindowstabletsupport.h"$|#  if __has_include(<wintab.h>)\n#    include "qwindowstabletsupport.h"\n#  endif|' \
    "$plugin/qwindowspointerhandler.cpp"
  sed -i 's|CONDITION QT_FEATURE_tabletevent$|CONDITION QT_FEATURE_tabletevent AND EXISTS "${QtBase_SOURCE_DIR}/src/3rdparty/wintab/wintab.h"|' \
    "$plugin/CMakeLists.txt"
}

# Qt 6 for MinGW from Debian's qt6-base: Core, Gui, Widgets and the Windows platform plugin
# (no OpenGL, SQL, network, D-Bus, printing or XML); the host tools (moc, rcc, uic) are
# Debian's own qt6-base-dev of the same version. The Ninja tree stays in the cache, so an
# interrupted build resumes where it stopped.
construir_qt() {
  local src version
  src="$(fuente qt6-base)"
  version="$(basename "$src")"
  hecho "$QT_PREFIJO" "$version" && return 0
  parchear_qt_windows "$src"
  local version_host
  version_host="$(dpkg-query -W -f='${Version}' qt6-base-dev)"
  case "$version" in
    *"${version_host%%+*}"*) ;;
    *) echo "Qt para MinGW ($version) y qt6-base-dev ($version_host) deben ser de la misma versión." >&2; exit 1 ;;
  esac
  local arbol="$CACHE/construccion/qt6-base"
  mkdir -p "$arbol"
  local inicio=$SECONDS
  if [ ! -f "$arbol/build.ninja" ]; then
    echo "Configurando Qt $version para Windows"
    "${LENTO[@]}" cmake -S "$src" -B "$arbol" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DZEMA_CACHE_WINDOWS="$CACHE" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$QT_PREFIJO" -DBUILD_SHARED_LIBS=ON \
      -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
      -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
      -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF -DQT_GENERATE_SBOM=OFF \
      -DFEATURE_opengl=OFF -DFEATURE_opengles2=OFF -DFEATURE_vulkan=OFF -DFEATURE_sql=OFF \
      -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF \
      -DFEATURE_xml=OFF -DFEATURE_testlib=OFF -DFEATURE_sql=OFF \
      -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
      -DFEATURE_system_png=OFF -DFEATURE_system_freetype=OFF -DFEATURE_freetype=OFF \
      -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF -DFEATURE_pkg_config=OFF \
      -DFEATURE_direct2d=OFF -DFEATURE_zstd=OFF -DFEATURE_glib=OFF -DFEATURE_icu=OFF \
      > "$arbol/configuracion.log" 2>&1 || { tail -40 "$arbol/configuracion.log" >&2; exit 1; }
  fi
  echo "Compilando Qt $version para Windows (largo; se reanuda si se interrumpe)"
  "${LENTO[@]}" cmake --build "$arbol" -j "$HILOS"
  cmake --install "$arbol" >/dev/null
  marcar_hecho "$QT_PREFIJO" "$version"
  echo "Qt para Windows: $((SECONDS - inicio)) s"
}

# A CMake project of a Debian source built as a static library into $PREFIJO.
construir_cmake() {
  local paquete="$1" subcarpeta="$2"
  shift 2
  local src version arbol
  src="$(fuente "$paquete")"
  version="$(basename "$src")"
  hecho "$PREFIJO" "$version" && return 0
  echo "Compilando $version para Windows"
  arbol="$CACHE/construccion/$paquete"
  rm -rf "$arbol"
  mkdir -p "$CACHE/construccion"
  cmake -S "$src/$subcarpeta" -B "$arbol" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DZEMA_CACHE_WINDOWS="$CACHE" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIJO" -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@" > "$arbol.log" 2>&1 || { tail -30 "$arbol.log" >&2; exit 1; }
  cmake --build "$arbol" -j "$HILOS" >> "$arbol.log" 2>&1 || { tail -30 "$arbol.log" >&2; exit 1; }
  cmake --install "$arbol" >> "$arbol.log" 2>&1
  marcar_hecho "$PREFIJO" "$version"
}

# ISA-L's own makefile for MinGW (nasm for its assembly): igzip's deflate and the CRCs.
construir_isal() {
  local src version
  src="$(fuente libisal)"
  version="$(basename "$src")"
  hecho "$PREFIJO" "$version" && return 0
  echo "Compilando $version para Windows"
  local arbol="$CACHE/construccion/libisal"
  rm -rf "$arbol"
  mkdir -p "$CACHE/construccion"
  cp -a "$src" "$arbol"
  make -C "$arbol" -f Makefile.unx -j "$HILOS" arch=mingw host_cpu=x86_64 AS=nasm \
    CC="$TRIPLETE-gcc-posix" AR="$TRIPLETE-ar" lib > "$arbol.log" 2>&1 || { tail -30 "$arbol.log" >&2; exit 1; }
  mkdir -p "$PREFIJO/lib/pkgconfig" "$PREFIJO/include/isa-l"
  cp "$arbol/bin/isa-l.a" "$PREFIJO/lib/libisal.a"
  cp "$arbol"/include/*.h "$PREFIJO/include/isa-l/"
  cp "$arbol/isa-l.h" "$PREFIJO/include/" 2>/dev/null || true
  local v="${version#*-}"
  cat > "$PREFIJO/lib/pkgconfig/libisal.pc" <<PC
prefix=$PREFIJO
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: libisal
Description: Intel(R) ISA-L (static, MinGW)
Version: ${v%%+*}
Libs: -L\${libdir} -lisal
Cflags: -I\${includedir}
PC
  marcar_hecho "$PREFIJO" "$version"
}

# nlohmann-json is headers only: the machine's own package, copied beside the libraries.
copiar_nlohmann() {
  hecho "$PREFIJO" nlohmann-json && return 0
  mkdir -p "$PREFIJO/include" "$PREFIJO/share/cmake"
  cp -a /usr/include/nlohmann "$PREFIJO/include/"
  cp -a /usr/share/cmake/nlohmann_json "$PREFIJO/share/cmake/"
  marcar_hecho "$PREFIJO" nlohmann-json
}

construir_bibliotecas() {
  local inicio=$SECONDS
  # Debian's security fixes of expat 2.5 test XML_DTD's value, which its CMake
  # configuration leaves empty: give it the value its autotools build gives it.
  sed -i 's/^#cmakedefine XML_DTD$/#cmakedefine XML_DTD 1/' "$(fuente expat)/expat/expat_config.h.cmake"
  # zlib (for libzip and the CRC joins) comes as a Debian package built for MinGW.
  construir_cmake expat expat -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF \
    -DEXPAT_BUILD_DOCS=OFF -DEXPAT_SHARED_LIBS=OFF -DEXPAT_MSVC_STATIC_CRT=OFF
  construir_cmake libzip . -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF -DENABLE_OPENSSL=OFF \
    -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_COMMONCRYPTO=OFF -DENABLE_WINDOWS_CRYPTO=OFF \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
  construir_cmake fmtlib . -DFMT_DOC=OFF -DFMT_TEST=OFF
  construir_cmake utf8proc . -DUTF8PROC_ENABLE_TESTING=OFF
  construir_cmake googletest . -DINSTALL_GTEST=ON -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=OFF
  construir_isal
  copiar_nlohmann
  echo "Bibliotecas para Windows listas en $PREFIJO ($((SECONDS - inicio)) s)"
}

VERSION="$(sed -n 's/^project(ValidadorZEMA VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
# The zip's folder and name; the build without the window says so.
NOMBRE_PAQUETE="ValidadorZEMA-$VERSION-windows-x64"
if [ "$ventana" = 0 ]; then NOMBRE_PAQUETE="$NOMBRE_PAQUETE-consola"; fi

# The program, with its window or without it, in $CONSTRUCCION.
construir_programa() {
  local inicio=$SECONDS lanzador=()
  if command -v ccache >/dev/null; then lanzador=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache); fi
  if [ ! -f "$CONSTRUCCION/build.ninja" ]; then
    cmake -S . -B "$CONSTRUCCION" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DZEMA_CACHE_WINDOWS="$CACHE" \
      -DCMAKE_BUILD_TYPE=Release -DZEMA_BENCH=OFF -DZEMA_VENTANA="$( [ "$ventana" = 1 ] && echo ON || echo OFF)" \
      "${lanzador[@]}" >/dev/null
  fi
  cmake --build "$CONSTRUCCION" -j "$HILOS" --target validador_zema "$@"
  echo "Programa para Windows: $((SECONDS - inicio)) s"
}

# The DLLs the executable needs beyond the system's own, followed through the ones they need.
dlls_necesarias() {
  local pendientes=("$@") vistas=() buscar=("$QT_PREFIJO/bin" "$(dirname "$($TRIPLETE-g++-posix -print-libgcc-file-name)")"
                   "/usr/$TRIPLETE/lib" "/usr/lib/gcc/$TRIPLETE/$($TRIPLETE-g++-posix -dumpversion)")
  while [ ${#pendientes[@]} -gt 0 ]; do
    local archivo="${pendientes[0]}" nombre carpeta
    pendientes=("${pendientes[@]:1}")
    for nombre in $($TRIPLETE-objdump -p "$archivo" | sed -n 's/^\s*DLL Name: //p'); do
      for carpeta in "${buscar[@]}"; do
        if [ -f "$carpeta/$nombre" ] && [[ ! " ${vistas[*]} " =~ " $carpeta/$nombre " ]]; then
          vistas+=("$carpeta/$nombre")
          pendientes+=("$carpeta/$nombre")
          printf '%s\n' "$carpeta/$nombre"
        fi
      done
    done
  done
}

# dist/ValidadorZEMA-<version>-windows-x64.zip: the executable, its DLLs, the shipped data and LEEME.txt.
empaquetar() {
  local nombre="$NOMBRE_PAQUETE" exe="$CONSTRUCCION/validador_zema.exe"
  local carpeta="$CONSTRUCCION/zip/$nombre"
  rm -rf "$CONSTRUCCION/zip"
  mkdir -p "$carpeta" dist
  cp "$exe" "$carpeta/"
  $TRIPLETE-strip "$carpeta/validador_zema.exe"
  local dll
  while read -r dll; do [ -n "$dll" ] && cp "$dll" "$carpeta/"; done < <(dlls_necesarias "$exe")
  if [ "$ventana" = 1 ]; then
    # Qt's Windows platform plugin and the native style, beside the executable where Qt looks for them.
    mkdir -p "$carpeta/platforms" "$carpeta/styles"
    cp "$QT_PREFIJO/plugins/platforms/qwindows.dll" "$carpeta/platforms/"
    cp "$QT_PREFIJO/plugins/styles/"*.dll "$carpeta/styles/" 2>/dev/null || true
    for dll in "$carpeta"/platforms/*.dll "$carpeta"/styles/*.dll; do
      while read -r d; do [ -n "$d" ] && cp -n "$d" "$carpeta/"; done < <(dlls_necesarias "$dll")
    done
  fi
  cp -r ValidadorZEMA assets config.json "$carpeta/"
  sed "s/@VERSION@/$VERSION/g" packaging/windows/LEEME.txt | sed 's/$/\r/' > "$carpeta/LEEME.txt"
  rm -f "dist/$nombre.zip"
  (cd "$CONSTRUCCION/zip" && zip -qr9 "$RAIZ/dist/$nombre.zip" "$nombre")
  echo "dist/$nombre.zip ($(du -h "dist/$nombre.zip" | cut -f1))"
}

# Wine in its own prefix inside the cache, quiet, without its first-run dialogs.
preparar_wine() {
  export WINEPREFIX="$CACHE/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Preparando Wine en $WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    wineserver -w || true
  fi
}

# Ctrl-C (a console control event under Wine) while the workbook is being written, over a
# generated month whose workbook takes a moment: sent as soon as the hidden temporary file
# appears. Afterwards no temporary file is left, the earlier workbook is intact and the
# run did not report a saved workbook.
interrumpir_escritura() {
  local exe="$1" carpeta="$CONSTRUCCION/ejemplo/Mes grande ñ" fallo=0
  local libro=Resultado_Validacion_ICC_20261130.xlsx
  if [ ! -x build/tools/generar_periodo ]; then ./scripts/build.sh build -- generar_periodo; fi
  rm -rf "$carpeta" && mkdir -p "$carpeta"
  ./build/tools/generar_periodo "$carpeta/actual" 150000 7 "$carpeta/anterior" >/dev/null
  local vez
  for vez in 1 2 3; do
    printf 'libro anterior' > "$carpeta/actual/$libro"
    (cd "$carpeta/actual" && exec wine "$exe" --completa --carpeta-actual . --carpeta-anterior ../anterior \
       --fecha-corte 20261130 --tipo-cambio 36.6243 > "$carpeta/salida.txt" 2>&1) &
    local pid=$! visto=0 i
    # Looked for every 10 ms: the workbook of this month is written in well under a second.
    for i in $(seq 1 9000); do
      if find "$carpeta/actual" -maxdepth 1 -name ".$libro.tmp-*" | grep -q .; then
        visto=1
        kill -INT "$pid" 2>/dev/null || true
        break
      fi
      sleep 0.01
    done
    wait "$pid" 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    local restos estado
    restos="$(find "$carpeta/actual" -maxdepth 1 -name ".$libro.tmp-*" | wc -l)"
    if [ "$(cat "$carpeta/actual/$libro")" = "libro anterior" ]; then estado="libro anterior intacto"
    else estado="LIBRO ANTERIOR REEMPLAZADO"; fi
    if [ "$visto" = 0 ]; then estado="$estado (la escritura terminó antes de la interrupción)"; fi
    if grep -q "Resultado guardado" "$carpeta/salida.txt"; then estado="$estado, la ejecución dijo haber guardado"; fi
    echo "Ctrl-C durante la escritura ($vez): $restos temporales, $estado"
    if [ "$restos" != 0 ] || [ "$visto" = 0 ] || [ "$estado" != "libro anterior intacto" ]; then fallo=1; fi
  done
  return "$fallo"
}

# The engine's tests under Wine, then the sample period validated by the Windows
# executable (positional and --completa) from a folder with accents and spaces,
# each workbook compared cell by cell with the Linux build's.
pruebas_wine() {
  preparar_wine
  local fallo=0 inicio=$SECONDS
  if [ "$modo" = pruebas ]; then
  echo "== Pruebas del motor bajo Wine =="
  # Tests that need what only Linux has (fork and POSIX signals, file permission bits,
  # /dev/full, resource limits) stay out; the filter names them by suite.
  local excluidas
  excluidas="$(grep -v '^\s*\(#\|$\)' "$RAIZ/scripts/windows-pruebas-excluidas.txt" | cut -d' ' -f1 | paste -sd:)"
  (cd "$CONSTRUCCION/tests" && timeout 3600 wine zema_tests.exe --gtest_brief=1 "--gtest_filter=-$excluidas") \
    || fallo=1
  fi

  echo "== Período de ejemplo: Windows contra Linux =="
  if [ ! -x build/validador_zema ]; then ./scripts/build.sh build -- validador_zema zema_datos; fi
  local base="$CONSTRUCCION/ejemplo" linux="$CONSTRUCCION/ejemplo/linux"
  local win="$base/Reportes de crédito/Año 2026"
  rm -rf "$base"
  mkdir -p "$linux" "$win"
  local paquete="$CONSTRUCCION/zip/$NOMBRE_PAQUETE"
  local exe="$paquete/validador_zema.exe"
  cp -r examples/periodo_actual examples/periodo_anterior "$linux/"
  cp -r examples/periodo_actual "$win/Noviembre"
  cp -r examples/periodo_anterior "$win/Octubre"
  buscar() { find "$1" -maxdepth 1 -iname "$2.*" | sort | head -n 1; }
  w() { winepath -w "$1" 2>/dev/null; }
  local act="$linux/periodo_actual" ant="$linux/periodo_anterior"
  # Paths differ between the two (the folders read, the program's own folder): each is one mark.
  comparar() {
    python3 tools/comparar_libros.py "$1" "$2" --ruta-a "$linux" --ruta-a "$RAIZ/build" \
      --ruta-b "$(w "$win")" --ruta-b "$(w "$paquete")"
  }
  local wact="$win/Noviembre" want="$win/Octubre"
  # Positional: the ICC files, the ten sheets, written beside ICC_Credito.
  ./build/validador_zema "$(buscar "$act" ICC_Credito)" "$(buscar "$act" ICC_Persona)" \
    "$(buscar "$act" ICC_Credito_Persona)" "$(buscar "$act" ICC_Analista)" - "$act" 18 20261130 36.6243 "$ant" >/dev/null
  wine "$exe" "$(w "$(buscar "$wact" ICC_Credito)")" "$(w "$(buscar "$wact" ICC_Persona)")" \
    "$(w "$(buscar "$wact" ICC_Credito_Persona)")" "$(w "$(buscar "$wact" ICC_Analista)")" - "$(w "$wact")" \
    18 20261130 36.6243 "$(w "$want")" | tr -d '\r'
  local libro=Resultado_Validacion_ICC_20261130.xlsx
  echo "-- posicional"
  comparar "$act/$libro" "$wact/$libro" || fallo=1
  # --completa writes into the current folder: each on a fresh copy.
  mv "$act/$libro" "$linux/posicional.xlsx"
  mv "$wact/$libro" "$win/posicional.xlsx"
  ./build/validador_zema --completa --carpeta-actual "$act" --carpeta-anterior "$ant" \
    --fecha-corte 20261130 --tipo-cambio 36.6243 --edad-minima 18 >/dev/null
  wine "$exe" --completa --carpeta-actual "$(w "$wact")" --carpeta-anterior "$(w "$want")" \
    --fecha-corte 20261130 --tipo-cambio 36.6243 --edad-minima 18 | tr -d '\r'
  echo "-- --completa"
  comparar "$act/$libro" "$wact/$libro" || fallo=1

  echo "== Ctrl-C durante la escritura =="
  interrumpir_escritura "$exe" "$wact" "$want" || fallo=1
  echo "Pruebas bajo Wine: $((SECONDS - inicio)) s"
  if [ "$fallo" = 0 ]; then echo "Pruebas bajo Wine: todo correcto"; else echo "Pruebas bajo Wine: HAY FALLOS"; fi
  return "$fallo"
}

# The window under Wine inside Xvfb, on a copy of the sample period: the main window,
# the processing state, the completion box and the settings dialog, in $CONSTRUCCION/capturas/.
capturas_wine() {
  preparar_wine
  local salida="$CONSTRUCCION/capturas" paquete="$CONSTRUCCION/zip/$NOMBRE_PAQUETE"
  rm -rf "$salida"
  mkdir -p "$salida/instalacion"
  cp -r examples/periodo_actual examples/periodo_anterior "$salida"/
  cp "$CONSTRUCCION/tools/captura_ventana.exe" "$paquete/"
  # The program's own resources and an empty folder for its settings, so the user's are never touched.
  export ZEMA_DIR_RECURSOS="$(winepath -w "$paquete")" ZEMA_DIR_EJECUTABLE="$(winepath -w "$salida/instalacion")"
  xvfb-run -a -s "-screen 0 2100x1000x24" wine "$paquete/captura_ventana.exe" "$(winepath -w "$salida")" \
    "$(winepath -w "$salida/periodo_actual")" "$(winepath -w "$salida/periodo_anterior")" | tr -d '\r'
  rm -f "$paquete/captura_ventana.exe"
  ls -1 "$salida"/*.png
}

instalar_paquetes g++-mingw-w64-x86-64-posix libz-mingw-w64-dev mingw-w64-tools nasm dpkg-dev zip ninja-build cmake
if [ "$ventana" = 1 ]; then instalar_paquetes qt6-base-dev; fi
construir_bibliotecas
if [ "$ventana" = 1 ]; then construir_qt; fi
case "$modo" in
  bibliotecas) exit 0 ;;
  zip)
    construir_programa
    empaquetar
    ;;
  pruebas)
    instalar_paquetes wine64 wine
    construir_programa zema_tests
    empaquetar
    pruebas_wine
    ;;
  ejemplo)
    instalar_paquetes wine64 wine
    construir_programa
    empaquetar
    pruebas_wine
    ;;
  capturas)
    instalar_paquetes wine64 wine xvfb xauth imagemagick
    construir_programa captura_ventana
    empaquetar
    capturas_wine
    ;;
esac
