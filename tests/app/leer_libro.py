"""Dumps an xlsx workbook as JSON, read with openpyxl, for the workbook tests.

Usage: leer_libro.py LIBRO.xlsx
For each sheet in order: name, cells (value, type, number format, alignment,
wrap, bold, font and fill colours), merged ranges, frozen panes, filter, zoom,
row heights, column widths and formats, conditional formats. Then the document
properties and the custom properties (name to text).
"""
import json
import sys
import zipfile
import xml.etree.ElementTree as ET

import openpyxl
from openpyxl.utils import get_column_letter
from openpyxl.utils.escape import unescape


def color(c):
    if c is None or c.type != "rgb" or c.rgb in (None, "00000000"):
        return None
    return str(c.rgb)[-6:].upper()


def ancho_excel(ancho):
    # Width as Excel shows it (characters of the default font), from the stored width.
    if ancho is None:
        return None
    pixeles = int(ancho * 7 + 0.5)
    return round((pixeles - 5) / 7, 2)


def estilo(objeto):
    fill = objeto.fill
    relleno = color(fill.fgColor) if fill is not None and fill.fill_type == "solid" else None
    return {
        "nf": objeto.number_format,
        "h": objeto.alignment.horizontal,
        "v": objeto.alignment.vertical,
        "wrap": bool(objeto.alignment.wrap_text),
        "bold": bool(objeto.font.b),
        "fuente": color(objeto.font.color),
        "relleno": relleno,
        "borde": objeto.border.left.style if objeto.border is not None else None,
    }


def valor(celda):
    v = celda.value
    if isinstance(v, bool):
        return "b", v
    if isinstance(v, (int, float)):
        return "n", v
    if isinstance(v, str):
        # Texts as a spreadsheet shows them: _xHHHH_ is the character HHHH
        # (openpyxl leaves the escape of inline strings as it is).
        return "s", unescape(v)
    return "vacia", None


def hoja(ws):
    celdas = {}
    for fila in ws.iter_rows():
        for celda in fila:
            if celda.value is None and not celda.has_style:
                continue
            tipo, v = valor(celda)
            celdas[celda.coordinate] = {"t": tipo, "valor": v, **estilo(celda)}
    columnas = {}
    for dim in ws.column_dimensions.values():
        if dim.min is None:
            continue
        for i in range(dim.min, dim.max + 1):
            columnas[get_column_letter(i)] = {"ancho": ancho_excel(dim.width), **estilo(dim)}
    condicionales = []
    for rango in ws.conditional_formatting:
        for regla in rango.rules:
            dxf = regla.dxf
            condicionales.append({
                "rango": str(rango.sqref),
                "tipo": regla.type,
                "operador": regla.operator,
                "formula": list(regla.formula or []),
                "relleno": color(dxf.fill.bgColor) if dxf and dxf.fill else None,
                "fuente": color(dxf.font.color) if dxf and dxf.font else None,
            })
    alturas = {str(i): d.height for i, d in ws.row_dimensions.items() if d.height is not None}
    return {
        "nombre": ws.title,
        "celdas": celdas,
        "fusiones": sorted(str(r) for r in ws.merged_cells.ranges),
        "paneles": ws.freeze_panes,
        "filtro": ws.auto_filter.ref,
        "zoom": ws.sheet_view.zoomScale,
        "alturas": alturas,
        "columnas": columnas,
        "condicionales": condicionales,
    }


def propiedades(libro):
    p = libro.properties
    return {
        "titulo": p.title,
        "asunto": p.subject,
        "autor": p.creator,
        "descripcion": p.description,
        "creado": p.created.isoformat() if p.created else None,
    }


def personalizadas(ruta):
    with zipfile.ZipFile(ruta) as z:
        if "docProps/custom.xml" not in z.namelist():
            return {}
        raiz = ET.fromstring(z.read("docProps/custom.xml"))
    r = {}
    for prop in raiz:
        r[prop.get("name")] = "".join(prop.itertext())
    return r


def main():
    libro = openpyxl.load_workbook(sys.argv[1])
    json.dump({
        "hojas": [hoja(ws) for ws in libro.worksheets],
        "propiedades": propiedades(libro),
        "personalizadas": personalizadas(sys.argv[1]),
    }, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
