#!/usr/bin/env python3
"""Compares two result workbooks sheet by sheet and cell by cell.

    comparar_libros.py LIBRO_A LIBRO_B [--ruta-a TEXTO] [--ruta-b TEXTO] ...

Texts given with --ruta-a / --ruta-b (the folders each run read) are replaced by one
mark before comparing, so the same run from two places compares equal; values that
are a date and time of the run (AAAA-MM-DD HH:MM[:SS]) are ignored too. Prints every
difference; exit status 1 when there is one."""
import argparse
import re
import sys
import zipfile
import xml.etree.ElementTree as ET

NS = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
      "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships"}
FECHA_HORA = re.compile(r"\d{4}-\d{2}-\d{2}[ T]\d{2}:\d{2}(:\d{2})?")


def _texto(elemento):
    return "".join(t.text or "" for t in elemento.iter("{%s}t" % NS["m"]))


def hojas(ruta):
    with zipfile.ZipFile(ruta) as z:
        compartidas = []
        if "xl/sharedStrings.xml" in z.namelist():
            raiz = ET.fromstring(z.read("xl/sharedStrings.xml"))
            compartidas = [_texto(si) for si in raiz.findall("m:si", NS)]
        libro = ET.fromstring(z.read("xl/workbook.xml"))
        relaciones = ET.fromstring(z.read("xl/_rels/workbook.xml.rels"))
        destinos = {r.get("Id"): r.get("Target") for r in relaciones}
        resultado = {}
        for hoja in libro.find("m:sheets", NS):
            destino = destinos[hoja.get("{%s}id" % NS["r"])].lstrip("/")
            if not destino.startswith("xl/"):
                destino = "xl/" + destino
            celdas = {}
            fila = 0
            for r in ET.fromstring(z.read(destino)).iter("{%s}row" % NS["m"]):
                # A row or cell may leave out its reference: it then follows the previous one.
                fila = int(r.get("r")) if r.get("r") else fila + 1
                columna = 0
                for c in r.findall("m:c", NS):
                    columna = _columna(c.get("r")) if c.get("r") else columna + 1
                    celdas[(fila, columna)] = _valor(c, compartidas)
            resultado[hoja.get("name")] = celdas
        return resultado


def _columna(ref):
    """1-based column of a reference such as "AB12"."""
    n = 0
    for ch in ref:
        if not ch.isalpha():
            break
        n = n * 26 + ord(ch.upper()) - ord("A") + 1
    return n


def _nombre_celda(fila, columna):
    letras = ""
    while columna:
        columna, resto = divmod(columna - 1, 26)
        letras = chr(ord("A") + resto) + letras
    return f"{letras}{fila}"


def _valor(c, compartidas):
    tipo, v = c.get("t"), c.find("m:v", NS)
    if tipo == "s":
        valor = compartidas[int(v.text)]
    elif tipo == "inlineStr":
        valor = _texto(c.find("m:is", NS))
    else:
        valor = v.text if v is not None else None
    f = c.find("m:f", NS)
    if f is not None:
        valor = "=" + (f.text or "") + " -> " + str(valor)
    return (valor, c.get("s"))


def normalizar(valor, rutas):
    if valor is None:
        return None
    for ruta in rutas:
        if ruta:
            valor = valor.replace(ruta, "<RUTA>")
    valor = valor.replace("\\", "/")
    return FECHA_HORA.sub("<FECHA>", valor)


def main():
    p = argparse.ArgumentParser()
    p.add_argument("a")
    p.add_argument("b")
    p.add_argument("--ruta-a", action="append", default=[])
    p.add_argument("--ruta-b", action="append", default=[])
    args = p.parse_args()
    a, b = hojas(args.a), hojas(args.b)
    diferencias = []
    if list(a) != list(b):
        diferencias.append(f"hojas distintas: {list(a)} / {list(b)}")
    celdas = 0
    for nombre in a:
        if nombre not in b:
            continue
        for ref in sorted(set(a[nombre]) | set(b[nombre])):
            va, sa = a[nombre].get(ref, (None, None))
            vb, sb = b[nombre].get(ref, (None, None))
            celdas += 1
            if normalizar(va, args.ruta_a) != normalizar(vb, args.ruta_b) or sa != sb:
                diferencias.append(f"{nombre}!{_nombre_celda(*ref)}: {va!r} (estilo {sa}) / {vb!r} (estilo {sb})")
    for d in diferencias[:50]:
        print(d)
    print(f"{len(a)} hojas, {celdas} celdas comparadas, {len(diferencias)} diferencias")
    return 1 if diferencias else 0


if __name__ == "__main__":
    sys.exit(main())
