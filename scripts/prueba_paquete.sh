#!/usr/bin/env bash
# Tries the Debian package as a user of the machine would: builds it (scripts/paquete.sh), checks the desktop
# entry (desktop-file-validate) and the package (lintian, errors fail), installs it with apt-get, and as an
# ordinary user created for the purpose runs --version and the sample period, disables a rule in that user's
# config.json and finds it excluded from the workbook; then removes the package and checks nothing of it is
# left under /usr. Needs root (as CI runs); installs desktop-file-utils and lintian when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "$(id -u)" -ne 0 ]; then
  echo "scripts/prueba_paquete.sh instala y quita un paquete y crea un usuario: ejecútelo como root." >&2
  exit 2
fi
export DEBIAN_FRONTEND=noninteractive
PAQUETE=validador-zema
USUARIO=zema-prueba
PYTHON=/usr/bin/python3
REGLA=01.003.009  # a rule the sample period breaks (a name with a digit in ICC_Persona)

# apt-get install, refreshing the package lists once when they are missing or stale.
instalar() {
  apt-get install -y -qq --no-install-recommends "$@" >/dev/null ||
    { apt-get update -qq && apt-get install -y -qq --no-install-recommends "$@" >/dev/null; }
}
for herramienta in desktop-file-utils lintian; do
  if ! dpkg-query -W -f='${Status}' "$herramienta" 2>/dev/null | grep -q 'install ok installed'; then
    instalar "$herramienta"
  fi
done

deb="$(./scripts/paquete.sh | tail -n 1)"
version="$(dpkg-deb -f "$deb" Version)"
echo "== Paquete: $deb ($(du -k "$deb" | cut -f1) KiB) =="

trabajo="$(mktemp -d)"
casa="/home/$USUARIO"
limpiar() {
  if id "$USUARIO" >/dev/null 2>&1; then userdel -r "$USUARIO" >/dev/null 2>&1 || true; fi
  if dpkg-query -W -f='${Status}' "$PAQUETE" 2>/dev/null | grep -q 'install ok installed'; then
    apt-get purge -y -qq "$PAQUETE" >/dev/null || true
  fi
  rm -rf "$trabajo"
}
trap limpiar EXIT

echo "== desktop-file-validate =="
dpkg-deb -x "$deb" "$trabajo/contenido"
desktop-file-validate "$trabajo/contenido/usr/share/applications/$PAQUETE.desktop"
echo "correcto"

echo "== lintian =="
fallo=0
informe="$(lintian --fail-on error --pedantic "$deb" 2>&1)" || fallo=1
grep -v 'running with root privileges' <<<"$informe" || true
[ "$fallo" -eq 0 ] || { echo "lintian encontró errores" >&2; exit 1; }
echo "sin errores"

# A leftover of an interrupted run is removed first, so the package installs from nothing.
limpiar
trabajo="$(mktemp -d)"
dpkg-deb -c "$deb" | awk '{print substr($6, 2)}' | sed 's#/$##' | sort >"$trabajo/rutas"
while read -r ruta; do [ -e "$ruta" ] && echo "$ruta"; done <"$trabajo/rutas" >"$trabajo/existian"

# On a fresh machine apt brings every dependency from Debian's archive: the install is simulated
# against an empty list of installed packages (the package lists are refreshed once when stale).
echo "== Dependencias en una máquina sin nada instalado =="
: >"$trabajo/estado_vacio"
simular() {
  apt-get -s -o Dir::State::status="$trabajo/estado_vacio" install --no-install-recommends "$(realpath "$deb")" \
    >"$trabajo/simulacion" 2>&1
}
simular || { apt-get update -qq && simular; } || { cat "$trabajo/simulacion" >&2; exit 1; }
for dependencia in libqt6widgets6 qt6-qpa-plugins libpoppler-cpp0v5 libisal2; do
  grep -q "^Inst $dependencia " "$trabajo/simulacion" || { echo "apt no instalaría $dependencia" >&2; exit 1; }
done
echo "$(grep -c '^Inst ' "$trabajo/simulacion") paquetes: $(dpkg-deb -f "$deb" Depends)"

echo "== apt-get install ./$(basename "$deb") =="
instalar "$(realpath "$deb")"
dpkg --verify "$PAQUETE"

useradd --create-home --shell /bin/bash "$USUARIO"
cp -r examples/periodo_actual examples/periodo_anterior "$casa"/
chown -R "$USUARIO:" "$casa"
# A clean environment, as a session of that user would have.
como_usuario() {
  runuser -u "$USUARIO" -- env -i -C "$casa" HOME="$casa" PATH=/usr/bin:/bin LANG=C.UTF-8 "$@"
}
validar() {
  como_usuario validador_zema --completa --carpeta-actual periodo_actual --carpeta-anterior periodo_anterior \
    --fecha-corte 20261130 --tipo-cambio 36.6243 --edad-minima 18 >/dev/null
  "$PYTHON" tests/app/leer_libro.py "$casa/periodo_actual/Resultado_Validacion_ICC_20261130.xlsx" >"$trabajo/$1.json"
}

echo "== Como $USUARIO =="
salida="$(como_usuario validador_zema --version)"
[ "$salida" = "validador_zema $version" ] || { echo "--version dio «$salida»" >&2; exit 1; }
echo "$salida"
validar antes
configuracion="$casa/.config/validador-zema/config.json"
cmp "$configuracion" /usr/share/validador-zema/config.json
echo "configuración creada en $configuracion"
como_usuario "$PYTHON" -c '
import json, sys
ruta, regla = sys.argv[1], sys.argv[2]
documento = json.load(open(ruta, encoding="utf-8"))
documento["validaciones_excluidas"] = [regla]
open(ruta, "w", encoding="utf-8").write(json.dumps(documento, ensure_ascii=False, indent=2) + "\n")
' "$configuracion" "$REGLA"
validar despues
"$PYTHON" - "$trabajo/antes.json" "$trabajo/despues.json" "$REGLA" <<'EOF'
import json
import sys

antes, despues = (json.load(open(r, encoding="utf-8")) for r in sys.argv[1:3])
regla = sys.argv[3]


def hallazgos(libro):
    # Rows of the findings sheets and of the summary that name the rule.
    return [h["nombre"] for h in libro["hojas"]
            if h["nombre"] == "Resumen" or h["nombre"].endswith("_Inconsistencias")
            for c in h["celdas"].values() if c["valor"] == regla]


def estado(libro):
    hoja = next(h for h in libro["hojas"] if h["nombre"] == "Cobertura")
    fila = next(k[1:] for k, c in hoja["celdas"].items() if k[0] == "B" and c["valor"] == regla)
    return hoja["celdas"]["F" + fila]["valor"]


assert hallazgos(antes), f"el período de ejemplo ya no incumple {regla}"
assert antes["personalizadas"]["Validaciones desactivadas"] == "ninguna"
assert not hallazgos(despues), f"{regla} sigue con hallazgos: {hallazgos(despues)}"
assert estado(despues) == "Excluida", estado(despues)
assert regla in despues["personalizadas"]["Validaciones desactivadas"]
print(f"{regla} desactivada en la configuración del usuario: sin hallazgos y «Excluida» en Cobertura")
EOF
# The program wrote nothing beside itself nor into the installed files.
dpkg --verify "$PAQUETE"
[ ! -e /usr/bin/config.json ] && [ ! -e /usr/bin/ValidadorZEMA ]

echo "== apt-get purge $PAQUETE =="
apt-get purge -y -qq "$PAQUETE" >/dev/null
while read -r ruta; do [ -e "$ruta" ] && echo "$ruta"; done <"$trabajo/rutas" >"$trabajo/quedan"
if ! diff -u "$trabajo/existian" "$trabajo/quedan"; then
  echo "El paquete dejó archivos en /usr" >&2
  exit 1
fi
restos="$(find /usr -xdev -path /usr/local -prune -o -iname '*validador*' -print)"
[ -z "$restos" ] || { echo "Quedan en /usr: $restos" >&2; exit 1; }
echo "nada del paquete queda en /usr"
