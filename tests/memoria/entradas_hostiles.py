"""Runs the program on hostile inputs of a few kilobytes to tens of megabytes
under a memory limit and reports, for each, its exit status, peak memory and
message. Every run must end by itself, with exit status 0, or 1 and a Spanish
message; never killed by the system. A case given a budget of its own
(PRESUPUESTOS) must stop with the budget's message.

Usage: entradas_hostiles.py PROGRAMA CARPETA_TRABAJO [LIMITE_MB] [CASO...]
The limit is on the address space (prlimit --as), 1536 MB unless given.
"""
import json
import os
import shutil
import subprocess
import sys
import zipfile

RAIZ = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PAQ = "http://schemas.openxmlformats.org/package/2006/relationships"


def columnas_credito():
    with open(os.path.join(RAIZ, "ValidadorZEMA", "estructura.json"), encoding="utf-8") as f:
        estructura = json.load(f)
    for tipo in estructura["tipos_envio"]:
        for archivo in tipo["archivos"]:
            if archivo["nombre"] == "ICC_Credito":
                return [c["nombre"] for c in archivo["campos"]]
    raise SystemExit("sin ICC_Credito en estructura.json")


def letras(c):
    r = ""
    c += 1
    while c:
        c, m = divmod(c - 1, 26)
        r = chr(65 + m) + r
    return r


def libro(ruta, hoja, cadenas=None):
    """Writes an xlsx whose sheet part and shared strings are the given
    iterables of byte chunks, each compressed as it streams."""
    with zipfile.ZipFile(ruta, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr("[Content_Types].xml",
                   '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                   '<Default Extension="xml" ContentType="application/xml"/></Types>')
        z.writestr("_rels/.rels", f'<Relationships xmlns="{PAQ}"><Relationship Id="r1" '
                   f'Type="{REL}/officeDocument" Target="xl/workbook.xml"/></Relationships>')
        z.writestr("xl/workbook.xml", f'<workbook xmlns="{MAIN}" xmlns:r="{REL}"><sheets>'
                   '<sheet name="Hoja1" sheetId="1" r:id="rId1"/></sheets></workbook>')
        rels = f'<Relationship Id="rId1" Type="{REL}/worksheet" Target="worksheets/sheet1.xml"/>'
        if cadenas is not None:
            rels += f'<Relationship Id="rId2" Type="{REL}/sharedStrings" Target="sharedStrings.xml"/>'
        z.writestr("xl/_rels/workbook.xml.rels", f'<Relationships xmlns="{PAQ}">{rels}</Relationships>')
        for nombre, partes in (("xl/worksheets/sheet1.xml", hoja), ("xl/sharedStrings.xml", cadenas)):
            if partes is None:
                continue
            with z.open(nombre, "w", force_zip64=True) as f:
                for p in partes:
                    f.write(p)


def caso_cadena_compartida(carpeta):
    """One shared string of 8 MB used by 100 cells (the record id and a field)."""
    cols = columnas_credito()
    def hoja():
        yield f'<worksheet xmlns="{MAIN}"><sheetData><row r="1">'.encode()
        yield "".join(f'<c r="{letras(i)}1" t="inlineStr"><is><t>{c}</t></is></c>'
                      for i, c in enumerate(cols)).encode()
        yield b"</row>"
        for r in range(2, 52):
            yield f'<row r="{r}"><c r="A{r}" t="s"><v>0</v></c><c r="B{r}" t="s"><v>0</v></c></row>'.encode()
        yield b"</sheetData></worksheet>"
    def cadenas():
        yield f'<sst xmlns="{MAIN}"><si><t>'.encode()
        for _ in range(8):
            yield b"9" * (1 << 20)
        yield b"</t></si></sst>"
    ruta = os.path.join(carpeta, "ICC_Credito.xlsx")
    libro(ruta, hoja(), cadenas())
    return [ruta]


def caso_anidado(carpeta):
    """Twelve million elements one inside another in the sheet."""
    def hoja():
        yield f'<worksheet xmlns="{MAIN}"><sheetData>'.encode()
        for _ in range(12):
            yield b"<a>" * 1_000_000
        for _ in range(12):
            yield b"</a>" * 1_000_000
        yield b"</sheetData></worksheet>"
    ruta = os.path.join(carpeta, "ICC_Credito.xlsx")
    libro(ruta, hoja())
    return [ruta]


def caso_cadenas_vacias(carpeta):
    """Eighty million empty shared strings."""
    def hoja():
        yield f'<worksheet xmlns="{MAIN}"><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c></row>' \
              f'</sheetData></worksheet>'.encode()
    def cadenas():
        yield f'<sst xmlns="{MAIN}">'.encode()
        for _ in range(80):
            yield b"<si/>" * 1_000_000
        yield b"</sst>"
    ruta = os.path.join(carpeta, "ICC_Credito.xlsx")
    libro(ruta, hoja(), cadenas())
    return [ruta]


def texto(carpeta, nombre, partes):
    ruta = os.path.join(carpeta, nombre)
    with open(ruta, "wb") as f:
        for p in partes:
            f.write(p)
    return ruta


def caso_registros_de_un_campo(carpeta):
    """A header and 100 000 records of one field each."""
    cols = columnas_credito()
    return [texto(carpeta, "ICC_Credito.txt", ["|".join(cols).encode() + b"\n", b"X1\n" * 100_000])]


def caso_lineas_cortas(carpeta):
    """Fifteen million short lines."""
    return [texto(carpeta, "ICC_Credito.txt", [b"a|\n" * 15_000_000])]


def caso_una_linea(carpeta):
    """One line of forty million delimiters."""
    return [texto(carpeta, "ICC_Credito.txt", [b"|" * 40_000_000, b"\n"])]


def caso_mes_con_tilde(carpeta, generador):
    """A generated month of about 43 MB whose delimiter is '~'."""
    origen = os.path.join(carpeta, "mes")
    if not os.path.isdir(origen):
        subprocess.run([generador, origen, "85000", "7"], check=True, stdout=subprocess.DEVNULL)
    rutas = []
    for nombre in ("ICC_Credito", "ICC_Persona", "ICC_Credito_Persona", "ICC_Analista"):
        for ext in (".txt", ".csv"):
            p = os.path.join(origen, nombre + ext)
            if os.path.exists(p):
                with open(p, "rb") as f:
                    datos = f.read().replace(b"|", b"~")
                rutas.append(texto(carpeta, nombre + ".txt", [datos]))
                break
    return rutas


def caso_registros_sobre_la_memoria(carpeta, generador):
    """A month of 20 000 credits with a systematic fault on nearly every record,
    given 12 MB: each file fits when read (the credit file, the largest, needs
    about 11 MB) but the record rules' findings, about 180 000, need more."""
    origen = os.path.join(carpeta, "mes")
    if not os.path.isdir(origen):
        subprocess.run([generador, "--fallas-sistematicas", origen, "20000", "7"], check=True,
                       stdout=subprocess.DEVNULL)
    return [os.path.join(origen, n + ".txt")
            for n in ("ICC_Credito", "ICC_Persona", "ICC_Credito_Persona", "ICC_Analista")]


CASOS = {
    "cadena_compartida_8mb": caso_cadena_compartida,
    "anidado_12m": caso_anidado,
    "cadenas_vacias_80m": caso_cadenas_vacias,
    "registros_de_un_campo_100k": caso_registros_de_un_campo,
    "lineas_cortas_15m": caso_lineas_cortas,
    "una_linea_40m": caso_una_linea,
    "mes_con_tilde": caso_mes_con_tilde,
    "registros_sobre_la_memoria": caso_registros_sobre_la_memoria,
}

# Cases run with a memory budget of their own (ZEMA_MEMORIA_DISPONIBLE_MB) that
# must stop with the budget's message.
PRESUPUESTOS = {
    "registros_sobre_la_memoria": ("12", "para guardar las inconsistencias de sus registros (más de "),
}


def main():
    if shutil.which("prlimit") is None:
        print("sin prlimit: no se puede limitar la memoria")
        sys.exit(77)
    programa, trabajo = sys.argv[1], sys.argv[2]
    limite = int(sys.argv[3]) if len(sys.argv) > 3 else 1536
    elegidos = sys.argv[4:] or list(CASOS)
    generador = os.path.join(os.path.dirname(programa), "tools", "generar_periodo")
    fallos = 0
    for nombre in elegidos:
        carpeta = os.path.join(trabajo, nombre)
        os.makedirs(carpeta, exist_ok=True)
        if nombre in ("mes_con_tilde", "registros_sobre_la_memoria"):
            rutas = CASOS[nombre](carpeta, generador)
        else:
            rutas = CASOS[nombre](carpeta)
        tamano = sum(os.path.getsize(r) for r in rutas)
        # Credit, person, credit-person, analyst, manual, additional files' folder, age, cut-off.
        argumentos = (rutas[:4] + ["-"] * 6)[:6] + ["18", "20250131"]
        medir = ["/usr/bin/time", "-f", "PICO_KB %M"] if os.path.exists("/usr/bin/time") else []
        orden = ["prlimit", f"--as={limite << 20}"] + medir + [programa] + argumentos
        entorno = dict(os.environ)
        presupuesto, esperado = PRESUPUESTOS.get(nombre, (None, None))
        if presupuesto:
            entorno["ZEMA_MEMORIA_DISPONIBLE_MB"] = presupuesto
        r = subprocess.run(orden, capture_output=True, text=True, errors="replace", timeout=1800, env=entorno)
        pico = [l for l in r.stderr.splitlines() if l.startswith("PICO_KB ")]
        mensaje = "\n".join(l for l in r.stderr.splitlines() if not l.startswith(("PICO_KB ", "Command exited")))
        mensaje = mensaje.strip()
        if r.returncode == 0:
            mensaje = r.stdout.strip()
        # Ended by itself, with its workbook or a Spanish message (no text of the C++ library).
        bien = r.returncode in (0, 1) and mensaje != "" and "std::" not in mensaje and "bad_alloc" not in mensaje
        if esperado:
            bien = bien and r.returncode == 1 and mensaje.startswith("Memoria insuficiente") and esperado in mensaje
        fallos += not bien
        print(json.dumps({"caso": nombre, "bytes_entrada": tamano, "estado": r.returncode,
                          "pico_mb": int(pico[0].split()[1]) // 1024 if pico else None,
                          "mensaje": mensaje[:400], "bien": bien}, ensure_ascii=False), flush=True)
    sys.exit(1 if fallos else 0)


if __name__ == "__main__":
    main()
