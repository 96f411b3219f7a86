#!/usr/bin/python3
"""Genera el mes de ejemplo de examples/: octubre de 2026 (periodo_anterior) y
noviembre de 2026 (periodo_actual) de una microfinanciera ficticia, con los diez
archivos ICC y el ISC_Saldos de cada mes, y con unos pocos errores sembrados en
noviembre (documentados en examples/LEEME.md).

Uso:  /usr/bin/python3 tools/generar_ejemplos.py [carpeta_destino]
Sin argumento escribe en examples/ del repositorio. La salida es determinista.
"""

import datetime as dt
import json
import os
import random
import sys
import zipfile
from decimal import ROUND_CEILING, ROUND_HALF_EVEN, Decimal as D

import openpyxl

RAIZ = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REFERENCIA = os.path.join(RAIZ, "ValidadorZEMA")

CORTE_ANTERIOR = dt.date(2026, 10, 31)
CORTE_ACTUAL = dt.date(2026, 11, 30)
TIPO_CAMBIO = D("36.6243")  # tipo de cambio oficial, igual en ambos cortes
LETRAS_CEDULA = "ABCDEFGHJKLMNPQRSTUVWXY"

# Porcentajes mínimos de provisión por agrupación y clasificación (config.json por defecto).
PORCENTAJES = {
    g: {1: D(a), 2: D("5"), 3: D("20"), 4: D("50"), 5: D("100")}
    for g, a in ((1, "1"), (2, "2"), (3, "1"), (4, "1"))
}
# Días de mora máximos de A, B, C y D por agrupación; más días es E.
LIMITES_DIAS = {1: (15, 30, 60, 90), 2: (30, 60, 90, 180), 3: (60, 90, 120, 180), 4: (30, 60, 90, 180)}

azar = random.Random(20261130)


# ---------------------------------------------------------------- utilidades

def c2(x):
    return D(x).quantize(D("0.01"), ROUND_HALF_EVEN)


def arriba2(x):
    return D(x).quantize(D("0.01"), ROUND_CEILING)


def sumar_meses(f, meses):
    m = f.month - 1 + meses
    return dt.date(f.year + m // 12, m % 12 + 1, f.day)


def cedula(prefijo, nacimiento, serie):
    digitos = "%s%s%04d" % (prefijo, nacimiento.strftime("%d%m%y"), serie)
    return digitos + LETRAS_CEDULA[int(digitos) % 23]


class Crudo(str):
    """Texto que se escribe tal cual, sin comillas ni formato (errores sembrados)."""


def cargar_estructura():
    with open(os.path.join(REFERENCIA, "estructura.json"), encoding="utf-8") as f:
        doc = json.load(f)
    campos = {}
    for envio in doc["tipos_envio"]:
        for archivo in envio["archivos"]:
            campos[archivo["nombre"]] = archivo["campos"]
    return campos


ESTRUCTURA = cargar_estructura()


def cargar_jerarquia():
    with open(os.path.join(REFERENCIA, "cuentas_muc.json"), encoding="utf-8") as f:
        doc = json.load(f)
    return {str(e["cuenta"]): str(e.get("cuenta_padre") or "") for e in doc["cuentas_isc"]}


PADRES = cargar_jerarquia()


# ---------------------------------------------------------------- personas

class Persona:
    def __init__(self, pid, nombre, nacimiento, genero, municipio, actividad, tipo=1, documento=1,
                 estado_civil=2, tipo_grupo=1, pais=159, juridica=0, residencia=""):
        self.pid, self.nombre, self.nacimiento = pid, nombre, nacimiento
        self.genero, self.municipio, self.actividad = genero, municipio, actividad
        self.tipo, self.documento, self.estado_civil = tipo, documento, estado_civil
        self.tipo_grupo, self.pais, self.juridica, self.residencia = tipo_grupo, pais, juridica, residencia

    def fila(self):
        return {
            "fecha_nacimiento": self.nacimiento, "id_actividad_economica": self.actividad,
            "id_cedula_residencia": self.residencia, "id_estado_civil": self.estado_civil,
            "id_genero": self.genero, "id_municipio": self.municipio, "id_persona": self.pid,
            "id_tipo_persona": self.tipo, "id_tipo_documento": self.documento,
            "id_tipo_grupo": self.tipo_grupo, "nombre": self.nombre, "id_pais": self.pais,
            "pep": 0, "id_tipo_persona_juridica": self.juridica,
        }


# Municipio del cliente y prefijo de cédula de ese municipio.
PLAZAS = {
    "MGA": ("55010000", "001"), "TIP": ("55080000", "008"), "SAN": ("55020000", "003"),
    "LEO": ("35010000", "281"), "NAG": ("35070000", "287"), "EST": ("25010000", "161"),
    "CON": ("25020000", "163"), "MAT": ("40010000", "441"), "SEB": ("40120000", "452"),
    "MSY": ("60010000", "401"), "NIN": ("60060000", "406"),
}
OFICINA_DE_PLAZA = {"MGA": "MGA01", "TIP": "MGA01", "SAN": "MGA01", "LEO": "LEO01", "NAG": "LEO01",
                    "EST": "EST01", "CON": "EST01", "MAT": "MAT01", "SEB": "MAT01", "MSY": "MSY01",
                    "NIN": "MSY01"}
ZONA_DE_PLAZA = {"NAG": 2, "CON": 2, "SEB": 2, "NIN": 2}

NOMBRES = [
    # nombre, género, plaza, actividad, estado civil
    ("María José López Martínez", 2, "MGA", "47110001", 2),
    ("José Ramón Gutiérrez Solís", 1, "MGA", "49210002", 3),
    ("Ana Cecilia Rivas Gutiérrez", 2, "TIP", "56100002", 1),
    ("Juan Carlos Mejía Aráuz", 1, "MGA", "45200001", 2),
    ("Rosa Elena Téllez Mairena", 2, "SAN", "14100002", 5),
    ("Carlos Alberto Rugama Picado", 1, "LEO", "10710001", 2),
    ("Martha Lorena Castillo Rugama", 2, "LEO", "47210001", 3),
    ("Luis Enrique Blandón Pastora", 1, "NAG", "01110002", 2),
    ("Karla Vanessa Obando Zeledón", 2, "EST", "96020002", 1),
    ("Pedro Joaquín Martínez Zelaya", 1, "CON", "01270001", 2),
    ("Francisca del Carmen Pérez Blandón", 2, "EST", "47710002", 4),
    ("Francisco Javier Mairena López", 1, "MAT", "31000001", 2),
    ("Juana Isabel Hernández Úbeda", 2, "SEB", "10500001", 3),
    ("Denis Antonio Rivera Castro", 1, "MAT", "49210001", 1),
    ("Yamileth Auxiliadora Reyes Lanzas", 2, "MSY", "13920001", 2),
    ("Róger Alfonso Tórrez Meza", 1, "NIN", "23930001", 2),
    ("Sandra Patricia Mendoza Cruz", 2, "MSY", "47890001", 5),
    ("Julio César Aguilar Medrano", 1, "MGA", "47520001", 2),
    ("Gloria Esperanza Chavarría Rayo", 2, "MGA", "47720002", 1),
    ("Marvin José Zamora Toruño", 1, "LEO", "16220001", 3),
    ("Lesbia María Aráuz Moreno", 2, "LEO", "56100001", 2),
    ("Óscar Danilo Hurtado Molina", 1, "EST", "45300001", 2),
    ("Carmen Lucía Espinoza Baltodano", 2, "TIP", "47990001", 3),
    ("Wilmer Antonio Chavarría Gadea", 1, "SEB", "01410003", 2),
    ("Xiomara del Socorro Flores Jarquín", 2, "NIN", "10790002", 2),
    ("Ronald Ernesto Baltodano Rocha", 1, "MGA", "98100001", 2),
    ("Dania Marisol Centeno Dávila", 2, "MGA", "98100002", 1),
    ("Érick Francisco Sandino Obregón", 1, "LEO", "98100001", 2),
    ("Brenda Azucena Palacios Ortega", 2, "EST", "98100002", 3),
    ("Álvaro José Montenegro Cerda", 1, "MAT", "98100003", 5),
    ("Ileana Margarita Sevilla Cárdenas", 2, "MSY", "98100002", 1),
    ("Henry Javier Lacayo Ocón", 1, "MGA", "98100002", 2),
    ("Reyna Isabel Guevara Salgado", 2, "LEO", "98100001", 2),
    ("Eduardo Rafael Vílchez Cuadra", 1, "MGA", "46300001", 2),
    ("Fátima del Rosario Alemán Zamora", 2, "MAT", "47110002", 2),
    ("Jorge Luis Calero Somarriba", 1, "MSY", "47110001", 3),
    ("Norma Elizabeth García Tercero", 2, "MSY", "47110001", 2),
    ("Jessenia Carolina Valle Urbina", 2, "MSY", "56100003", 1),
    ("Manuel de Jesús Dávila Chamorro", 1, "LEO", "47210002", 2),
    ("Maritza de los Ángeles Pineda Orozco", 2, "MGA", "96020001", 1),
    ("Santos Faustino Úbeda Flores", 1, "CON", "01110001", 2),
    ("Scarleth Yahoska Cano Munguía", 2, "TIP", "82190001", 1),
    ("Fernando José Ruiz Larios", 1, "MGA", "95120001", 2),
    ("Auxiliadora del Carmen Suárez Pravia", 2, "LEO", "47210003", 2),
    # codeudores (cónyuges de clientes de crédito personal e hipotecario)
    ("Teresa de Jesús Bermúdez Lira", 2, "MGA", "98100002", 2),
    ("Mario Alberto Rocha Espinoza", 1, "LEO", "98100001", 2),
    ("Claudia Lissette Navarrete Sánchez", 2, "MAT", "98200001", 2),
]


def crear_personas():
    personas = []
    for i, (nombre, genero, plaza, actividad, civil) in enumerate(NOMBRES):
        nacimiento = dt.date(1962 + azar.randrange(36), 1 + azar.randrange(12), 1 + azar.randrange(28))
        municipio, prefijo = PLAZAS[plaza]
        pid = cedula(prefijo, nacimiento, 1 + azar.randrange(9000))
        p = Persona(pid, nombre, nacimiento, genero, municipio, actividad, estado_civil=civil)
        p.plaza = plaza
        personas.append(p)
    # personas jurídicas (RUC) y una residente extranjera con cédula de residencia
    empresa1 = Persona("J0310000004521", "Distribuidora El Progreso, S.A.", dt.date(2009, 4, 17), 0,
                       "55010000", "46300001", tipo=3, documento=2, estado_civil=0, juridica=1)
    empresa2 = Persona("J0310000187342", "Agroservicios Las Segovias, S.A.", dt.date(2014, 8, 5), 0,
                       "25010000", "46200001", tipo=3, documento=2, estado_civil=0, juridica=1)
    extranjera = Persona("CR0145287733", "Laura Patricia Solano Vargas", dt.date(1985, 9, 23), 2,
                         "55010000", "55100001", tipo=2, documento=3, estado_civil=1, pais=49,
                         residencia="CR0145287733")
    empresa1.plaza, empresa2.plaza, extranjera.plaza = "MGA", "EST", "MGA"
    return personas + [empresa1, empresa2, extranjera]


ANALISTAS = [
    # cédula, nombre, género, oficina
    (cedula("001", dt.date(1988, 3, 12), 41), "Rafael Antonio Gómez Lira", 1, "MGA01"),
    (cedula("281", dt.date(1991, 7, 25), 1187), "Indira Massiel Talavera Ruiz", 2, "LEO01"),
    (cedula("161", dt.date(1993, 1, 8), 305), "Kevin Josué Arróliga Benavides", 1, "EST01"),
    (cedula("441", dt.date(1990, 11, 30), 2214), "Meyling Judith Sobalvarro Rizo", 2, "MAT01"),
    (cedula("401", dt.date(1986, 5, 19), 778), "Víctor Manuel Ortiz Gaitán", 1, "MSY01"),
]
ANALISTA_DE_OFICINA = {a[3]: a[0] for a in ANALISTAS}


# ---------------------------------------------------------------- créditos

class Credito:
    """Condiciones contractuales de un crédito; los saldos se calculan en cada corte."""

    def __init__(self, cid, grupo, deudores, plaza, monto, cuotas, otorgado, tasa, modalidad,
                 destino, sector, moneda=2, metodologia=1, credito_grupo="", al_vencimiento=False,
                 linea="", garantia=0, plazo_meses=None, anterior="", observaciones=""):
        self.cid, self.grupo, self.deudores, self.plaza = cid, grupo, deudores, plaza
        self.monto, self.cuotas, self.otorgado, self.tasa = D(monto), cuotas, otorgado, D(tasa)
        self.modalidad, self.destino, self.sector = modalidad, destino, sector
        self.moneda, self.metodologia, self.credito_grupo = moneda, metodologia, credito_grupo
        self.al_vencimiento, self.linea, self.garantia = al_vencimiento, linea, garantia
        self.anterior, self.observaciones = anterior, observaciones
        meses = plazo_meses if al_vencimiento else cuotas
        self.vencimiento = sumar_meses(otorgado, meses)
        if al_vencimiento:
            self.vencimientos = [self.vencimiento]
            self.principal = [self.monto]
        else:
            cuota = c2(self.monto / cuotas)
            self.vencimientos = [sumar_meses(otorgado, i) for i in range(1, cuotas + 1)]
            self.principal = [cuota] * (cuotas - 1) + [self.monto - cuota * (cuotas - 1)]

    @property
    def tipo_credito(self):
        return 2 if self.grupo in (2, 3) else 1

    def cuenta(self, situacion):
        if situacion == 6:
            return None
        sub = {1: "02" if self.metodologia == 2 else "01", 2: "01", 3: "01", 4: "01"}[self.grupo]
        return "140%d0%d%s" % (situacion, self.grupo, sub)

    def estado_al_corte(self, corte, atrasadas=0, situacion=1, clasificacion=None):
        """Saldos, mora y tramos del crédito al corte con `atrasadas` cuotas sin pagar."""
        vencidas = sum(1 for f in self.vencimientos if f <= corte)
        pagadas = max(vencidas - atrasadas, 0)
        saldo = sum(self.principal[pagadas:], D(0))
        r = self.tasa / D(1200)
        pendiente_antes = [self.monto - sum(self.principal[:i], D(0)) for i in range(len(self.principal))]
        tramos_v = {k: D(0) for k in ("015", "030", "060", "090", "120", "180", "360", "mas_360")}
        tramos_p = {k: D(0) for k in ("030", "060", "090", "120", "180", "360", "mas_360")}
        tramos_i = {k: D(0) for k in tramos_p}
        dias = 0
        interes_vencido = D(0)
        for i in range(pagadas, vencidas):
            d = (corte - self.vencimientos[i]).days
            dias = max(dias, d)
            tramos_v[_tramo_vencido(d)] += self.principal[i]
            interes_vencido += c2(pendiente_antes[i] * r)
        for i in range(vencidas, len(self.principal)):
            d = (self.vencimientos[i] - corte).days
            tramos_p[_tramo_por_vencer(d)] += self.principal[i]
            tramos_i[_tramo_por_vencer(d)] += c2(pendiente_antes[i] * r * (12 if self.al_vencimiento else 1))
        ultimo = max([f for f in self.vencimientos if f <= corte] + [self.otorgado])
        interes_corriente = c2((saldo - sum(tramos_v.values(), D(0))) * self.tasa / D(36000) * (corte - ultimo).days)
        clas = max(clasificacion or 1, clasificacion_por_dias(self.grupo, dias))
        if clas in (4, 5):  # los intereses de créditos D y E quedan en suspenso
            interes_corriente = interes_vencido = D(0)
        base = saldo + (D(0) if clas in (4, 5) else interes_corriente + interes_vencido)
        provision = arriba2(base * PORCENTAJES[self.grupo][clas] / D(100))
        return {
            "saldo": saldo, "dias": dias, "atrasadas": vencidas - pagadas, "clas": clas,
            "interes_corriente": interes_corriente, "interes_vencidos": interes_vencido,
            "provision": provision, "tramos_v": tramos_v, "tramos_p": tramos_p, "tramos_i": tramos_i,
            "mora": sum(tramos_v.values(), D(0)) + interes_vencido, "situacion": situacion,
        }


def _tramo_vencido(d):
    for limite, k in ((15, "015"), (30, "030"), (60, "060"), (90, "090"), (120, "120"), (180, "180"), (360, "360")):
        if d <= limite:
            return k
    return "mas_360"


def _tramo_por_vencer(d):
    for limite, k in ((30, "030"), (60, "060"), (90, "090"), (120, "120"), (180, "180"), (360, "360")):
        if d <= limite:
            return k
    return "mas_360"


def clasificacion_por_dias(grupo, dias):
    for clas, limite in enumerate(LIMITES_DIAS[grupo], start=1):
        if dias <= limite:
            return clas
    return 5


def fila_credito(c, corte, situacion=1, estado=6, atrasadas=0, clasificacion=None, fecha_estado=None,
                 analista=None, saneado=None, prorroga=None):
    """Registro de ICC_Credito del crédito `c` al corte."""
    cancelado = estado == 7
    if cancelado or saneado:
        e = c.estado_al_corte(corte)
        e.update(saldo=D(0), dias=0, atrasadas=0, interes_corriente=D(0), interes_vencidos=D(0),
                 provision=D(0), mora=D(0))
        for t in ("tramos_v", "tramos_p", "tramos_i"):
            e[t] = {k: D(0) for k in e[t]}
        e["clas"] = clasificacion or 1
        if saneado:
            e["clas"] = 5
            e["atrasadas"] = 8
            e["tramos_v"]["mas_360"] = saneado["monto"]
            e["dias"] = (corte - saneado["desde"]).days
    else:
        e = c.estado_al_corte(corte, atrasadas, situacion, clasificacion)
    oficina = OFICINA_DE_PLAZA[c.plaza]
    f = {
        "cantidad_cuotas": 0 if c.al_vencimiento else c.cuotas,
        "cantidad_prorrogas": prorroga["cantidad"] if prorroga else None,
        "comision_acumulada_por_cobrar": D(0),
        "cuotas_vencidas": e["atrasadas"],
        "dias_mora_interes": e["dias"], "dias_mora_principal": e["dias"],
        "fecha_otorgamiento": c.otorgado, "fecha_vencimiento_credito": c.vencimiento,
        "id_clasificacion_credito": e["clas"], "id_tipo_credito": c.tipo_credito,
        "id_credito": c.cid, "id_credito_anterior": c.anterior, "id_destino_credito": c.destino,
        "id_garantia": c.garantia, "id_linea": c.linea, "id_modalidad_credito": c.modalidad,
        "id_moneda": c.moneda, "id_municipio": PLAZAS[c.plaza][0], "id_oficina": oficina,
        "id_origen_recursos": 1, "id_periodo_cobro_interes": 11 if c.al_vencimiento else 5,
        "id_periodo_cobro_principal": 11 if c.al_vencimiento else 5, "id_sindicado": 2,
        "id_situacion_credito": 6 if saneado else situacion, "id_tipo_agrupacion_credito": c.grupo,
        "interes_corriente": e["interes_corriente"], "interes_vencidos": e["interes_vencidos"],
        "mto_adjudicacion_credito": D(0),
    }
    for k, v in e["tramos_i"].items():
        f["mto_intereses_por_vencer_" + k] = v
    f["mto_original"] = c.monto
    for k, v in e["tramos_p"].items():
        f["mto_por_vencer_" + k] = v
    f["mto_prorrogado"] = prorroga["monto"] if prorroga else D(0)
    f["mto_saneado"] = saneado["monto"] if saneado else D(0)
    for k, v in e["tramos_v"].items():
        f["mto_vencido_" + k] = v
    f.update({
        "observaciones": c.observaciones, "otras_comisiones_por_cobrar": D(0),
        "provision": e["provision"], "saldo": e["saldo"], "tasa": c.tasa,
        "tasa_costo_efectiva": c.tasa + D("4.35"), "tasa_contrato": c.tasa,
        "tipo_cambio_oficial": TIPO_CAMBIO if c.moneda in (1, 3) else D(0),
        "id_sector_economico": c.sector, "id_met_atencion": c.metodologia,
        "id_tipo_zona": ZONA_DE_PLAZA.get(c.plaza, 1),
        "fecha_ultima_prorroga": prorroga["fecha"] if prorroga else None,
        "plazo_prorroga": prorroga["plazo"] if prorroga else None,
        "fecha_estado": fecha_estado or (saneado["fecha"] if saneado else c.otorgado),
        "id_estado_credito": 10 if saneado else estado,
        "cta_contable": saneado["cuenta"] if saneado else c.cuenta(situacion),
        "id_moneda_linea": c.moneda if c.linea else None,
        "mto_en_mora": e["mora"], "id_credito_grupo": c.credito_grupo,
        "id_analista": analista or ANALISTA_DE_OFICINA[oficina],
    })
    return f


def crear_creditos(personas):
    """Cartera de octubre: (crédito, escenario de octubre, escenario de noviembre)."""
    P = personas
    d = dt.date
    cartera = []

    def agregar(c, octubre, noviembre):
        cartera.append((c, octubre, noviembre))

    activo = {}
    # microcréditos individuales corrientes (MC)
    micro = [
        # persona, monto, cuotas, otorgado, tasa, modalidad, destino, sector, atraso oct, atraso nov
        (0, "45000.00", 18, d(2026, 2, 10), "36.0000", 1, "47110001", 7, 0, 0),
        (1, "60000.00", 24, d(2025, 9, 5), "34.0000", 12, "49210002", 10, 0, 0),
        (2, "25000.00", 12, d(2026, 5, 20), "38.0000", 1, "56100002", 7, 0, 1),
        (3, "80000.00", 24, d(2026, 1, 15), "32.0000", 7, "45200001", 8, 0, 0),
        (4, "18000.00", 12, d(2026, 3, 3), "40.0000", 6, "14100002", 6, 1, 0),
        (5, "55000.00", 18, d(2025, 12, 8), "34.0000", 6, "10710001", 6, 0, 1),
        (6, "30000.00", 12, d(2026, 4, 22), "38.0000", 1, "47210001", 7, 0, 0),
        (8, "22000.00", 12, d(2026, 10, 6), "38.0000", 7, "96020002", 8, 0, 0),
        (10, "35000.00", 18, d(2025, 11, 25), "36.0000", 1, "47710002", 7, 0, 1),
        (11, "90000.00", 24, d(2025, 7, 18), "30.0000", 6, "31000001", 6, 0, 0),
        (12, "40000.00", 18, d(2026, 10, 14), "34.0000", 6, "10500001", 6, 0, 0),
        (13, "70000.00", 24, d(2026, 6, 9), "34.0000", 12, "49210001", 10, 2, 3),
        (16, "20000.00", 10, d(2026, 10, 27), "40.0000", 1, "47890001", 7, 0, 0),
        (17, "120000.00", 24, d(2025, 10, 2), "28.0000", 1, "47520001", 7, 0, 0),
        (18, "28000.00", 12, d(2026, 7, 11), "38.0000", 1, "47720002", 7, 0, 1),
        (19, "65000.00", 18, d(2026, 2, 26), "32.0000", 6, "16220001", 6, 0, 0),
        (20, "33000.00", 12, d(2026, 3, 16), "36.0000", 1, "56100001", 7, 0, 0),
    ]
    for n, (pi, monto, cuotas, otorgado, tasa, mod, dest, sector, a_oct, a_nov) in enumerate(micro):
        p = P[pi]
        c = Credito("MC-%d-%05d" % (otorgado.year, 1040 + 37 * n), 1, [p], p.plaza, monto, cuotas, otorgado,
                    tasa, mod, dest, sector, garantia=1 if D(monto) >= 50000 else 0)
        activo[pi] = c
        agregar(c, {"atrasadas": a_oct}, {"atrasadas": a_nov})

    # crédito agrícola al vencimiento (café, Condega)
    c = Credito("MC-2026-00977", 1, [P[9]], P[9].plaza, "50000.00", 0, d(2026, 4, 28), "30.0000", 2,
                "01270001", 1, al_vencimiento=True, plazo_meses=10)
    agregar(c, {}, {})
    # crédito prorrogado
    c = Credito("MC-2025-01911", 1, [P[7]], P[7].plaza, "48000.00", 12, d(2025, 12, 1), "34.0000", 2,
                "01110002", 1)
    prorroga = {"cantidad": 1, "fecha": d(2026, 9, 1), "plazo": 90, "monto": D("16000.00")}
    agregar(c, {"situacion": 2, "prorroga": prorroga}, {"situacion": 2, "prorroga": prorroga})
    # crédito reestructurado en 2026 a partir de un crédito de 2024
    c = Credito("MC-2026-00318", 1, [P[14]], P[14].plaza, "38000.00", 18, d(2026, 2, 19), "32.0000", 6,
                "13920001", 6, anterior="MC-2024-08713",
                observaciones="Reestructuración aprobada por comité de crédito")
    agregar(c, {"situacion": 3, "clasificacion": 2}, {"situacion": 3, "clasificacion": 2})
    # vencido y en cobro judicial
    c = Credito("MC-2025-02264", 1, [P[15]], P[15].plaza, "42000.00", 12, d(2025, 12, 12), "36.0000", 6,
                "23930001", 6)
    agregar(c, {"situacion": 4, "atrasadas": 4}, {"situacion": 4, "atrasadas": 5})
    c = Credito("MC-2025-00845", 1, [P[21]], P[21].plaza, "75000.00", 18, d(2025, 4, 7), "34.0000", 1,
                "45300001", 7, garantia=1)
    agregar(c, {"situacion": 5, "atrasadas": 7}, {"situacion": 5, "atrasadas": 7})
    # en cobro judicial en octubre; se cancela en noviembre con dación en pago (ICC_Adjudicaciones)
    judicial = Credito("MC-2025-01136", 1, [P[22]], P[22].plaza, "52000.00", 12, d(2025, 6, 14), "36.0000", 1,
                       "47990001", 7, garantia=1)
    agregar(judicial, {"situacion": 5, "atrasadas": 7},
            {"situacion": 5, "estado": 7, "fecha_estado": d(2026, 11, 18), "clasificacion": 5})
    # se cancela en noviembre y se refinancia con un crédito nuevo
    refinanciado = Credito("MC-2026-00402", 1, [P[23]], P[23].plaza, "60000.00", 18, d(2026, 3, 9), "34.0000",
                           5, "01410003", 2, garantia=1)
    agregar(refinanciado, {}, {"estado": 7, "fecha_estado": d(2026, 11, 12)})
    # última cuota pagada en noviembre
    pagado = Credito("MC-2025-02390", 1, [P[24]], P[24].plaza, "24000.00", 12, d(2025, 11, 21), "38.0000", 6,
                     "10790002", 6)
    agregar(pagado, {}, {"estado": 7, "fecha_estado": d(2026, 11, 21)})
    # grupo solidario de Masaya
    for k, pi in enumerate((35, 36, 37)):
        p = P[pi]
        p.tipo_grupo = 2
        c = Credito("MC-2026-0150%d" % (k + 1), 1, [p], p.plaza, "15000.00", 12, d(2026, 6, 24), "40.0000", 1,
                    p.actividad, 7 if k < 2 else 8, metodologia=2, credito_grupo="GS-2026-0061")
        agregar(c, {}, {})
    # créditos personales con descuento o con codeudor
    personales = [
        (25, [], "80000.00", 24, d(2025, 11, 3), "26.0000", "98200001", 0, 0),
        (26, [], "45000.00", 18, d(2026, 1, 28), "28.0000", "98200005", 0, 0),
        (27, [], "60000.00", 24, d(2025, 8, 14), "26.0000", "98200001", 0, 1),
        (28, [], "35000.00", 12, d(2026, 5, 7), "28.0000", "98200006", 1, 0),
        (29, [46], "50000.00", 18, d(2026, 4, 2), "24.0000", "98200001", 0, 0),
        (30, [], "40000.00", 18, d(2026, 9, 23), "28.0000", "98200001", 0, 0),
    ]
    for n, (pi, codeudores, monto, cuotas, otorgado, tasa, dest, a_oct, a_nov) in enumerate(personales):
        p = P[pi]
        c = Credito("CP-%d-%05d" % (otorgado.year, 611 + 53 * n), 2, [p] + [P[i] for i in codeudores], p.plaza,
                    monto, cuotas, otorgado, tasa, 3, dest, 13)
        agregar(c, {"atrasadas": a_oct}, {"atrasadas": a_nov})
    # hipotecarios para vivienda
    c = Credito("CH-2024-00127", 3, [P[31], P[44]], P[31].plaza, "650000.00", 120, d(2024, 2, 16), "16.0000", 4,
                "98200002", 12, garantia=1)
    agregar(c, {}, {})
    c = Credito("CH-2025-00203", 3, [P[32], P[45]], P[32].plaza, "280000.00", 60, d(2025, 5, 28), "18.0000",
                4, "98200003", 12, garantia=1)
    agregar(c, {}, {"atrasadas": 1})
    # desarrollo empresarial: dos en dólares de la distribuidora (uno con línea), uno en dólares de
    # la extranjera y uno en córdobas con línea de Agroservicios
    empresa1, empresa2, extranjera = P[-3], P[-2], P[-1]
    c = Credito("CE-2025-00048", 4, [empresa1, P[33]], "MGA", "30000.00", 36, d(2025, 3, 11), "15.0000", 1,
                "46300001", 7, moneda=3, linea="LC-2025-003", garantia=1)
    agregar(c, {}, {})
    c = Credito("CE-2026-00091", 4, [empresa1, P[33]], "MGA", "18000.00", 24, d(2026, 6, 2), "15.0000", 1,
                "46300001", 7, moneda=3, linea="LC-2025-003", garantia=1)
    agregar(c, {}, {})
    c = Credito("CE-2026-00117", 4, [extranjera], "MGA", "12000.00", 24, d(2026, 8, 20), "16.5000", 7,
                "55100001", 11, moneda=3, garantia=1)
    agregar(c, {}, {})
    c = Credito("CE-2026-00063", 4, [empresa2], "EST", "350000.00", 24, d(2026, 4, 15), "18.0000", 1,
                "46200001", 7, linea="LC-2026-011", garantia=1)
    agregar(c, {}, {})
    # cancelado en octubre con dación en pago: solo en el mes anterior
    adjudicado_oct = Credito("MC-2025-01524", 1, [P[34]], P[34].plaza, "36000.00", 12, d(2025, 8, 8), "36.0000",
                             1, "47110002", 7, garantia=1)
    agregar(adjudicado_oct, {"situacion": 4, "estado": 7, "fecha_estado": d(2026, 10, 22), "clasificacion": 5},
            None)
    # saneado en mayo de 2025 (cuenta de orden del año de saneamiento)
    saneado = Credito("MC-2024-05517", 1, [P[38]], P[38].plaza, "30000.00", 12, d(2024, 1, 19), "38.0000", 1,
                      "47210002", 7)
    info = {"monto": D("18500.00"), "fecha": d(2025, 5, 30), "desde": d(2024, 9, 19), "cuenta": "82040217"}
    agregar(saneado, {"saneado": info}, {"saneado": info})

    # créditos nuevos de noviembre
    nuevos = [
        (Credito("MC-2026-02105", 1, [P[23]], P[23].plaza, "85000.00", 24, d(2026, 11, 12), "32.0000", 5,
                 "01410003", 2, garantia=1, anterior=refinanciado.cid,
                 observaciones="REFINANCIADO por ampliación de capital de trabajo"), "refinanciamiento"),
        (Credito("MC-2026-02131", 1, [P[39]], P[39].plaza, "26000.00", 12, d(2026, 11, 17), "38.0000", 7,
                 "96020001", 8), "recurrente"),
        (Credito("MC-2026-02158", 1, [P[41]], P[41].plaza, "32000.00", 12, d(2026, 11, 24), "36.0000", 7,
                 "82190001", 8), "nuevo"),
    ]
    return cartera, nuevos, judicial, adjudicado_oct


# ---------------------------------------------------------------- escritura

def texto_campo(valor, campo):
    """Valor con el formato de su tipo declarado; texto siempre entre comillas."""
    if isinstance(valor, Crudo):
        return str(valor)
    tipo = campo["tipo_dato"]
    if tipo in ("char", "varchar"):
        return '"%s"' % ("" if valor is None else str(valor).replace('"', '""'))
    if valor is None:
        return ""
    if tipo == "date":
        return valor.strftime("%Y%m%d")
    if tipo == "numeric":
        return format(D(valor).quantize(D(1).scaleb(-campo["precision"])), "f")
    return str(valor)


def escribir_texto(ruta, archivo, filas, delimitador="|", extras=None, bom=False, fin="\r\n"):
    """Archivo delimitado con encabezado; `extras` añade campos sobrantes a algunas filas."""
    campos = ESTRUCTURA[archivo]
    lineas = [delimitador.join(c["nombre"] for c in campos)]
    for i, fila in enumerate(filas):
        valores = [texto_campo(fila[c["nombre"]], c) for c in campos]
        valores += (extras or {}).get(i, [])
        lineas.append(delimitador.join(valores))
    with open(ruta, "w", encoding="utf-8-sig" if bom else "utf-8", newline="") as f:
        f.write(fin.join(lineas) + fin)


def escribir_xlsx(ruta, archivo, filas):
    campos = ESTRUCTURA[archivo]
    libro = openpyxl.Workbook()
    hoja = libro.active
    hoja.title = archivo
    hoja.append([c["nombre"] for c in campos])
    for fila in filas:
        celdas = []
        for c in campos:
            v = fila[c["nombre"]]
            if isinstance(v, Crudo) or c["tipo_dato"] in ("char", "varchar", "date"):
                v = texto_campo(v, c).strip('"') if not isinstance(v, Crudo) else str(v)
            elif c["tipo_dato"] == "numeric":
                v = float(v)
            celdas.append(v)
        hoja.append(celdas)
    for col in hoja.columns:
        hoja.column_dimensions[col[0].column_letter].width = max(12, len(str(col[0].value)) + 2)
    libro.properties.creator = "Validador ZEMA"
    fecha_fija = dt.datetime(2026, 12, 1, 8, 0, 0)
    libro.properties.created = libro.properties.modified = fecha_fija
    libro.save(ruta)
    # fecha fija en las entradas del zip para que el archivo no cambie de una ejecución a otra
    with zipfile.ZipFile(ruta) as z:
        entradas = [(i.filename, z.read(i.filename)) for i in z.infolist()]
    with zipfile.ZipFile(ruta, "w", zipfile.ZIP_DEFLATED) as z:
        for nombre, datos in entradas:
            z.writestr(zipfile.ZipInfo(nombre, date_time=(2026, 12, 1, 8, 0, 0)), datos,
                       compress_type=zipfile.ZIP_DEFLATED)


# ---------------------------------------------------------------- obligaciones

OBLIGACIONES = [
    # id, propietario, tipo persona, país, fondo, tipo fondo, origen, moneda, garantía, otorgada, cuotas,
    # meses entre cuotas, monto, tasa, cuenta
    ("OB-2025-014", "Banco Lafise Bancentro", 1, 159, "Línea de crédito para microempresa", 1, 1, 2, 1,
     dt.date(2025, 6, 20), 48, 1, "2400000.00", "11.5000", "22020101"),
    ("OB-2024-007", "Banco Centroamericano de Integración Económica", 2, 89,
     "Programa de apoyo a la micro y pequeña empresa", 3, 2, 3, 0, dt.date(2024, 9, 10), 20, 3, "60000.00",
     "7.2500", "22020602"),
    ("OB-2026-003", "Banco de Finanzas", 1, 159, "Préstamo de capital de trabajo", 1, 1, 2, 1,
     dt.date(2026, 5, 15), 12, 1, "720000.00", "12.0000", "21010101"),
    ("OB-2025-021", "Oikocredit Ecumenical Development Cooperative Society", 2, 167,
     "Fondo de inclusión financiera rural", 2, 2, 3, 0, dt.date(2025, 11, 28), 1, 12, "25000.00", "8.5000",
     "22010702"),
    ("OB-2026-009", "Banco de Fomento a la Producción", 1, 159, "Fondo de crédito productivo", 1, 1, 2, 0,
     dt.date(2026, 11, 5), 6, 1, "500000.00", "9.0000", "22010101"),
]


def obligaciones_al_corte(corte):
    filas, trx, extras = [], [], []
    for (oid, dueno, tp, pais, fondo, tfondo, origen, mon, gar, otorgada, cuotas, paso, monto, tasa,
         cuenta) in OBLIGACIONES:
        if otorgada > corte:
            continue
        monto, tasa = D(monto), D(tasa)
        cuota = c2(monto / cuotas)
        fechas = [sumar_meses(otorgada, paso * i) for i in range(1, cuotas + 1)]
        principal = [cuota] * (cuotas - 1) + [monto - cuota * (cuotas - 1)]
        pagadas = sum(1 for f in fechas if f <= corte)
        saldo = sum(principal[pagadas:], D(0))
        tramos = {k: D(0) for k in ("030", "060", "090", "120", "150", "180", "210", "240", "270", "300", "330",
                                    "360", "mas_360")}
        for f, p in zip(fechas[pagadas:], principal[pagadas:]):
            dias = (f - corte).days
            k = "mas_360" if dias > 360 else "%03d" % (30 * ((dias + 29) // 30))
            tramos[k] += p
        ultimo = max([f for f in fechas if f <= corte] + [otorgada])
        interes = c2(saldo * tasa / D(36000) * (corte - ultimo).days)
        fila = {
            "id_obligacion": oid, "propietario": dueno, "id_tipo_persona": tp, "id_pais_residencia": pais,
            "nombre_fondo": fondo, "id_tipo_fondo": tfondo, "id_origen_fondo": origen, "id_moneda": mon,
            "id_garantia": gar, "id_situacion_obligacion": 1 if saldo > 0 else 5, "subordinada": 0,
            "fecha_otorgamiento": otorgada, "fecha_vcto": fechas[-1], "mto_solicitado": monto,
            "mto_aprobado": monto, "tasa_contrato": tasa, "id_periodo_cobro_interes": 5,
            "id_periodo_cobro_principal": 11 if cuotas == 1 else (5 if paso == 1 else 7),
            "cantidad_cuotas": cuotas, "saldo": saldo, "mto_principal_vencido": D(0),
        }
        for k, v in tramos.items():
            fila["mto_por_vencer_" + k] = v
        fila.update({"interes_corriente": interes, "interes_vencidos": D(0), "cta_contable": cuenta})
        filas.append(fila)
        # movimientos del mes: pagos de cuota y desembolso de las obligaciones nuevas
        if otorgada.year == corte.year and otorgada.month == corte.month:
            trx.append((oid, otorgada, 2, mon, tfondo, monto))
        for f, p in zip(fechas, principal):
            if f.year == corte.year and f.month == corte.month and f <= corte:
                trx.append((oid, f, 1, mon, tfondo, p))
    movimientos = [{"id_obligacion": o, "fecha": f, "id_tipo_movimiento": t, "id_moneda": m,
                    "id_origen_recursos": r, "mto_mto_principal": v}
                   for o, f, t, m, r, v in sorted(trx, key=lambda x: (x[1], x[0]))]
    return filas, movimientos


# ---------------------------------------------------------------- contabilidad

def naturaleza(cuenta):
    if cuenta.startswith(("340103", "3802", "3902")):
        return "D"
    if cuenta.startswith(("1207", "1208", "1209", "1408", "1409", "1509", "1609", "1809", "190609", "190809",
                          "191109")):
        return "C"
    if cuenta.startswith(("1", "5")):
        return "D"
    return "C"


def mayor_desde_cartera(creditos, obligaciones):
    """Saldos contables por (cuenta, moneda) en córdobas que cuadran con la cartera."""
    crudo = {}

    def sumar(cuenta, moneda, monto):
        crudo[(cuenta, moneda)] = crudo.get((cuenta, moneda), D(0)) + monto

    for f in creditos:
        s = f["id_situacion_credito"]
        if s not in (1, 2, 3, 4, 5):
            continue
        m, g = f["id_moneda"], f["id_tipo_agrupacion_credito"]
        tc = D(f["tipo_cambio_oficial"]) if m in (1, 3) else D(1)
        sumar(str(f["cta_contable"]), m, D(f["saldo"]) * tc)
        interes = D(f["interes_corriente"]) + D(f["interes_vencidos"]) + D(f["comision_acumulada_por_cobrar"])
        sumar("14060%d0%d" % (s, g), m, interes * tc)
        sumar("14080%d01" % g, m, D(f["provision"]) * tc)
    for o in obligaciones:
        m = o["id_moneda"]
        tc = TIPO_CAMBIO if m in (1, 3) else D(1)
        cuenta = o["cta_contable"]
        corto = sum((o[k] for k in o if k.startswith("mto_por_vencer_") and k != "mto_por_vencer_mas_360"),
                    o["mto_principal_vencido"])
        largo = o["mto_por_vencer_mas_360"]
        if cuenta.startswith("21"):
            sumar(cuenta, m, o["saldo"] * tc)
            sumar("21030101", m, (o["interes_corriente"] + o["interes_vencidos"]) * tc)
        else:
            sufijo = cuenta[6:]
            sumar("2201" + cuenta[4:6] + sufijo, m, corto * tc)
            sumar("2202" + cuenta[4:6] + sufijo, m, largo * tc)
            sumar("22030101", m, (o["interes_corriente"] + o["interes_vencidos"]) * tc)
    return {k: c2(v) for k, v in crudo.items()}


# Cuentas del balance y de resultados que no vienen de la cartera (córdobas; acumulado del año).
OTRAS_CUENTAS = {
    CORTE_ANTERIOR: {
        ("11020101", 2): "452380.15", ("11020102", 3): "439491.60", ("18030101", 2): "380000.00",
        ("18040101", 2): "260000.00", ("18090102", 2): "95000.00", ("18090103", 2): "120000.00",
        ("25010201", 2): "85120.40", ("25030102", 2): "61250.00", ("31010101", 2): "1800000.00",
        ("38010101", 2): "412870.35", ("43010101", 2): "402315.80", ("43010201", 2): "71240.55",
        ("43010301", 2): "98410.20", ("43010401", 2): "118930.65", ("51020101", 2): "196420.30",
        ("52010101", 2): "84210.75", ("53010101", 2): "412500.00", ("53030101", 2): "96000.00",
        ("53030201", 2): "31245.80",
    },
    CORTE_ACTUAL: {
        ("11020101", 2): "518904.62", ("11020102", 3): "347930.85", ("18030101", 2): "380000.00",
        ("18040101", 2): "260000.00", ("18090102", 2): "98166.67", ("18090103", 2): "125416.67",
        ("25010201", 2): "92310.10", ("25030102", 2): "67375.00", ("31010101", 2): "1800000.00",
        ("38010101", 2): "412870.35", ("43010101", 2): "445108.25", ("43010201", 2): "78902.40",
        ("43010301", 2): "108215.85", ("43010401", 2): "131604.10", ("51020101", 2): "218660.95",
        ("52010101", 2): "96840.10", ("53010101", 2): "453750.00", ("53030101", 2): "105600.00",
        ("53030201", 2): "34410.25",
    },
}
CAJA = "11010101"
CAMPO_DE_MAS = "MC-2025-02264"


def hojas_del_mayor(saldos):
    """Añade la caja que cuadra el balance y suma las cuentas padre por moneda."""
    deudor = sum((v for (c, _), v in saldos.items() if naturaleza(c) == "D"), D(0))
    acreedor = sum((v for (c, _), v in saldos.items() if naturaleza(c) == "C"), D(0))
    caja = acreedor - deudor
    assert caja > 0, caja
    saldos[(CAJA, 2)] = caja
    return saldos


def construir_isc(saldos_hoja, anteriores):
    """Filas de ISC_Saldos: cada cuenta y sus ancestros por moneda y en moneda 0, con la ecuación
    saldo = saldo_inicial + débitos - créditos (deudoras) o + créditos - débitos (acreedoras)."""
    filas = {}
    for (cuenta, moneda), saldo in saldos_hoja.items():
        inicial = anteriores.get((cuenta, moneda))
        if inicial is None:
            inicial = c2(saldo * D(1 + (azar.randrange(-40, 41)) / 1000.0)) if anteriores.get("_sin") else D(0)
        movimiento = c2(abs(saldo - inicial) * D("0.15") + 1000 * (azar.randrange(2, 30)))
        neto = saldo - inicial
        propio_debe = max(neto, D(0)) + movimiento
        propio_haber = max(-neto, D(0)) + movimiento
        if naturaleza(cuenta) == "C":
            propio_debe, propio_haber = propio_haber, propio_debe
        filas[(cuenta, moneda)] = [inicial, propio_haber, propio_debe, saldo]  # inicial, créditos, débitos
    # cuentas padre: suma de las hijas; débitos y créditos vistos desde la naturaleza del padre
    hojas = sorted({c for c, _ in filas})
    for cuenta in hojas:
        for moneda in sorted({m for c, m in filas if c == cuenta}):
            valores = filas[(cuenta, moneda)]
            padre = PADRES[cuenta]
            while padre:
                acumulado = filas.setdefault((padre, moneda), [D(0)] * 4)
                mismo = naturaleza(padre) == naturaleza(cuenta)
                acumulado[0] += valores[0]
                acumulado[3] += valores[3]
                acumulado[1] += valores[1] if mismo else valores[2]
                acumulado[2] += valores[2] if mismo else valores[1]
                padre = PADRES[padre]
    consolidadas = {}
    for (cuenta, moneda), v in filas.items():
        acumulado = consolidadas.setdefault(cuenta, [D(0)] * 4)
        for i in range(4):
            acumulado[i] += v[i]
    for cuenta, v in consolidadas.items():
        filas[(cuenta, 0)] = v
    for (cuenta, moneda), (ini, cre, deb, sal) in filas.items():
        esperado = ini + deb - cre if naturaleza(cuenta) == "D" else ini + cre - deb
        assert esperado == sal, (cuenta, moneda)
    orden = sorted(filas, key=lambda k: (k[0], k[1]))
    return [{"cta_contable": c, "id_moneda": m, "saldo_inicial": filas[(c, m)][0],
             "creditos_mes": filas[(c, m)][1], "debitos_mes": filas[(c, m)][2], "saldo": filas[(c, m)][3]}
            for c, m in orden]


def revisar_cuadre(creditos, obligaciones, isc):
    """Los catorce conceptos de cartera contra el mayor en moneda 0 deben cuadrar al centavo."""
    mayor = {f["cta_contable"]: f["saldo"] for f in isc if f["id_moneda"] == 0}

    def contable(prefijos):
        sel = [c for c in mayor if c.startswith(prefijos)]
        term = [c for c in sel if not any(o != c and o.startswith(c) for o in sel)]
        return sum((mayor[c] for c in term), D(0))

    def cartera(situaciones, campos):
        total = D(0)
        for f in creditos:
            if f["id_situacion_credito"] in situaciones:
                tc = D(f["tipo_cambio_oficial"]) if f["id_moneda"] in (1, 3) else D(1)
                total += sum((D(f[k]) for k in campos), D(0)) * tc
        return total

    def pasivo(prefijos, campos):
        total = D(0)
        for o in obligaciones:
            if o["cta_contable"].startswith(prefijos):
                tc = TIPO_CAMBIO if o["id_moneda"] in (1, 3) else D(1)
                total += sum((D(o[k]) for k in campos), D(0)) * tc
        return total

    corto = ["mto_principal_vencido"] + ["mto_por_vencer_%03d" % d for d in range(30, 361, 30)]
    local_c = ("220101", "220103", "220105", "220108", "220199")
    local_l = ("220201", "220203", "220205", "220208", "220299")
    ext_c = ("220102", "220104", "220106", "220107")
    ext_l = ("220202", "220204", "220206", "220207")
    conceptos = [(cartera((s,), ["saldo"]), contable(("140%d" % s,))) for s in range(1, 6)]
    conceptos += [
        (cartera((1, 2, 3, 4, 5), ["interes_corriente", "interes_vencidos", "comision_acumulada_por_cobrar"]),
         contable(("1406",))),
        (cartera((1, 2, 3, 4, 5), ["provision"]), contable(("1408",))),
        (pasivo(("21",), ["saldo"]), contable(("2101", "2102"))),
        (pasivo(local_c + local_l, corto), contable(local_c)),
        (pasivo(local_c + local_l, ["mto_por_vencer_mas_360"]), contable(local_l)),
        (pasivo(("2801", "2803"), ["saldo"]), contable(("2801", "2803"))),
        (pasivo(("21",), ["interes_corriente", "interes_vencidos"]), contable(("2103",))),
        (pasivo(ext_c + ext_l, corto), contable(ext_c)),
        (pasivo(ext_c + ext_l, ["mto_por_vencer_mas_360"]), contable(ext_l)),
    ]
    for n, (a, b) in enumerate(conceptos, start=1):
        assert abs(a - b) < D("0.005"), (n, a, b)
    # balance de comprobación de las cuentas hoja en moneda 0
    padres = {PADRES[c] for c in mayor}
    deudor = sum((v for c, v in mayor.items() if c not in padres and naturaleza(c) == "D"), D(0))
    acreedor = sum((v for c, v in mayor.items() if c not in padres and naturaleza(c) == "C"), D(0))
    assert deudor == acreedor, (deudor, acreedor)


# ---------------------------------------------------------------- archivos adicionales

def lineas_credito(creditos):
    usado = {}
    for f in creditos:
        if f["id_linea"] and f["id_estado_credito"] in (6, 8, 9):
            usado[f["id_linea"]] = usado.get(f["id_linea"], D(0)) + D(f["saldo"])
    lineas = [("LC-2025-003", "J0310000004521", 2, 3, D("60000.00"), "71010401"),
              ("LC-2026-011", "J0310000187342", 2, 2, D("600000.00"), "71010401")]
    return [{"id_linea": lid, "id_persona": pid, "id_tipo_documento": doc, "id_tipo_linea": 1,
             "id_estado_linea": 1, "id_moneda": mon, "id_moneda_linea": mon, "tipo_cambio_oficial": TIPO_CAMBIO,
             "mto_linea": monto, "saldo_disponible_linea": monto - usado.get(lid, D(0)), "cta_contable": cta}
            for lid, pid, doc, mon, monto, cta in lineas]


def recuperaciones(anteriores, actuales):
    """Pagos del mes por tipo de cartera, lugar y forma de pago."""
    previos = {f["id_credito"]: f for f in anteriores}
    grupos = {}
    for f in actuales:
        p = previos.get(f["id_credito"])
        if p is None or f["id_situacion_credito"] == 6:
            continue
        principal = D(p["saldo"]) - D(f["saldo"])
        if principal <= 0:
            continue
        interes = c2(D(p["saldo"]) * D(f["tasa"]) / D(1200))
        forma = 3 if f["id_tipo_agrupacion_credito"] in (3, 4) else (1 if len(grupos) % 2 == 0 else 4)
        lugar = 1 if forma in (1, 3) else 2
        clave = (f["id_tipo_agrupacion_credito"], lugar, forma)
        g = grupos.setdefault(clave, [0, D(0), D(0), D(0), D(0)])
        g[0] += 1
        if f["id_moneda"] == 3:
            g[3] += principal
            g[4] += interes
        else:
            g[1] += principal
            g[2] += interes
    return [{"id_tipo_cartera": t, "id_lugar_pago": l, "id_forma_pago": fp, "cantidad_pagos": g[0],
             "mto_principal_cor": g[1], "mto_interes_cor": g[2], "mto_principal_dol": g[3], "mto_interes_dol": g[4]}
            for (t, l, fp), g in sorted(grupos.items())]


def colocaciones(desembolsos):
    """Créditos desembolsados en el mes por tipo de colocación, fondo, forma de entrega y lugar."""
    grupos = {}
    for tipo, forma, credito in desembolsos:
        monto = credito.monto * (TIPO_CAMBIO if credito.moneda == 3 else 1)
        g = grupos.setdefault((tipo, 1, forma, 1), [0, D(0)])
        g[0] += 1
        g[1] += monto
    filas = []
    for (tipo, fondo, forma, lugar), (n, cor) in sorted(grupos.items()):
        dol = c2(cor / TIPO_CAMBIO)
        filas.append({"id_tipo_colocacion": tipo, "id_tipo_fondo": fondo, "otro_fondo": "",
                      "id_forma_entrega": forma, "id_tipo_lugar": lugar, "cantidad_creditos": n,
                      "mto_prestamo_cor": cor, "mto_prestamo_dol": dol, "mto_desembolsado_cor": cor,
                      "mto_desembolsado_dol": dol})
    return filas


def adjudicacion(bien, tipo, descripcion, credito, persona, direccion, departamento, fecha, monto):
    return {"id_bien": bien, "id_tipo_bien": tipo, "descripcion": descripcion, "id_creditos": credito.cid,
            "propietario_anterior": persona.nombre, "nro_doc_propietario_anterior": persona.pid,
            "direccion": direccion, "id_departamento": departamento, "fecha_adjudicacion": fecha,
            "id_moneda": 2, "mto_adjudicacion": D(monto), "provision": c2(D(monto) * D("0.30")),
            "id_estado_bien": 1, "mto_vendido": None, "comprador": "", "nro_doc_comprador": ""}


# ---------------------------------------------------------------- período

def main():
    destino = sys.argv[1] if len(sys.argv) > 1 else os.path.join(RAIZ, "examples")
    personas = crear_personas()
    cartera, nuevos, judicial, adjudicado_oct = crear_creditos(personas)
    persona_minima = personas[:]  # orden de salida de ICC_Persona

    def filas_del_mes(corte, indice):
        filas, relaciones = [], []
        for c, oct_, nov in cartera:
            esc = (oct_, nov)[indice]
            if esc is None:
                continue
            f = fila_credito(c, corte, **esc)
            filas.append(f)
            relaciones.append(c)
        if indice == 1:
            for c, _ in nuevos:
                filas.append(fila_credito(c, corte))
                relaciones.append(c)
        return filas, relaciones

    creditos_oct, rel_oct = filas_del_mes(CORTE_ANTERIOR, 0)
    creditos_nov, rel_nov = filas_del_mes(CORTE_ACTUAL, 1)

    # los créditos activos de un mismo deudor llevan la misma clasificación (sin contagio)
    for creditos, rel in ((creditos_oct, rel_oct), (creditos_nov, rel_nov)):
        clases = {}
        for f, c in zip(creditos, rel):
            if f["id_estado_credito"] == 6:
                for p in c.deudores:
                    clases.setdefault(p.pid, set()).add(f["id_clasificacion_credito"])
        assert all(len(v) == 1 for v in clases.values()), clases

    def personas_y_relaciones(creditos, rel):
        vistas, relacion = [], []
        for f, c in zip(creditos, rel):
            for p in c.deudores:
                relacion.append({"id_credito": c.cid, "id_persona": p.pid, "id_tipo_documento": p.documento,
                                 "id_moneda": c.moneda})
                if p not in vistas:
                    vistas.append(p)
        vistas.sort(key=lambda p: persona_minima.index(p))
        return [p.fila() for p in vistas], relacion

    personas_oct, relacion_oct = personas_y_relaciones(creditos_oct, rel_oct)
    personas_nov, relacion_nov = personas_y_relaciones(creditos_nov, rel_nov)

    analistas = [{"id_analista": a[0], "id_tipo_documento": 1, "nombre": a[1], "id_genero": a[2]}
                 for a in ANALISTAS]

    oblig_oct, trx_oct = obligaciones_al_corte(CORTE_ANTERIOR)
    oblig_nov, trx_nov = obligaciones_al_corte(CORTE_ACTUAL)
    lineas_oct, lineas_nov = lineas_credito(creditos_oct), lineas_credito(creditos_nov)
    recup_oct = recuperaciones(fila_anteriores_septiembre(cartera), creditos_oct)
    recup_nov = recuperaciones(creditos_oct, creditos_nov)
    del_mes = [c for c, oct_, _ in cartera if oct_ is not None and not oct_.get("estado")
               and (c.otorgado.year, c.otorgado.month) == (2026, 10)]
    coloc_oct = colocaciones([(1 if i % 2 == 0 else 2, 1 if i < 2 else 3, c) for i, c in enumerate(del_mes)])
    coloc_nov = colocaciones([(3, 3, nuevos[0][0]), (2, 1, nuevos[1][0]), (1, 1, nuevos[2][0])])
    # los errores de los archivos ICC se siembran antes de armar el mayor, que refleja lo reportado
    sembrar_errores_icc(creditos_nov, personas_nov, relacion_nov, analistas, oblig_nov, coloc_nov)

    # mayor contable de octubre y de noviembre, con continuidad de saldos iniciales
    hojas_oct = mayor_desde_cartera(creditos_oct, oblig_oct)
    hojas_oct.update({k: D(v) for k, v in OTRAS_CUENTAS[CORTE_ANTERIOR].items()})
    hojas_del_mayor(hojas_oct)
    isc_oct = construir_isc(hojas_oct, {"_sin": True})
    hojas_nov = mayor_desde_cartera(creditos_nov, oblig_nov)
    hojas_nov.update({k: D(v) for k, v in OTRAS_CUENTAS[CORTE_ACTUAL].items()})
    for k in hojas_oct:  # una cuenta que queda en cero sigue reportándose
        hojas_nov.setdefault(k, D(0))
    hojas_del_mayor(hojas_nov)
    saldos_oct = {(f["cta_contable"], f["id_moneda"]): f["saldo"] for f in isc_oct}
    isc_nov = construir_isc(hojas_nov, saldos_oct)
    revisar_cuadre(creditos_oct, oblig_oct, isc_oct)
    revisar_cuadre(creditos_nov, oblig_nov, isc_nov)

    P = personas
    adj_oct = [adjudicacion("BA-2026-004", 3, "Motocicleta Honda XR150L año 2022 color rojo", adjudicado_oct, P[34],
                            "Barrio Guadalupe, de la iglesia dos cuadras al sur, Matagalpa", 40000000,
                            dt.date(2026, 10, 22), "31500.00")]
    adj_nov = [adjudicacion("BA-2026-005", 1, "Lote urbano de 300 varas cuadradas con vivienda de bloque",
                            judicial, P[22], "Reparto Las Torres, casa B-14, Tipitapa", 55000000,
                            dt.date(2026, 11, 18), "58000.00")]

    sembrar_errores_adicionales(lineas_nov, oblig_nov, trx_nov, recup_nov, adj_nov, creditos_nov)
    sembrar_errores_credito_sin_montos(creditos_nov)

    # ISC_Saldos: débitos de caja en córdobas que no cuadran con el saldo del mes
    for f in isc_nov:
        if f["cta_contable"] == CAJA and f["id_moneda"] == 2:
            f["debitos_mes"] += D("1500.00")
    extras_credito = {next(i for i, f in enumerate(creditos_nov) if f["id_credito"] == CAMPO_DE_MAS): ["0.00"]}
    extras_trx = {next(i for i, f in enumerate(trx_nov) if f["id_obligacion"] == "OB-2025-014"): ['"Cuota 17"']}

    ant = os.path.join(destino, "periodo_anterior")
    act = os.path.join(destino, "periodo_actual")
    for carpeta in (ant, act):
        os.makedirs(carpeta, exist_ok=True)
        for nombre in os.listdir(carpeta):
            os.remove(os.path.join(carpeta, nombre))

    escribir_texto(os.path.join(ant, "ICC_Credito.txt"), "ICC_Credito", creditos_oct)
    escribir_texto(os.path.join(ant, "ICC_Persona.csv"), "ICC_Persona", personas_oct, ",", fin="\n")
    escribir_texto(os.path.join(ant, "ICC_Credito_Persona.txt"), "ICC_Credito_Persona", relacion_oct)
    escribir_xlsx(os.path.join(ant, "ICC_Analista.xlsx"), "ICC_Analista", analistas_sin_error())
    escribir_texto(os.path.join(ant, "ICC_Linea_Credito.txt"), "ICC_Linea_Credito", lineas_oct)
    escribir_texto(os.path.join(ant, "ICC_Obligacion.csv"), "ICC_Obligacion", oblig_oct, ";", fin="\n")
    escribir_xlsx(os.path.join(ant, "ICC_Recuperaciones.xlsx"), "ICC_Recuperaciones", recup_oct)
    escribir_texto(os.path.join(ant, "ICC_Colocaciones.txt"), "ICC_Colocaciones", coloc_oct)
    escribir_texto(os.path.join(ant, "ICC_Adjudicaciones.txt"), "ICC_Adjudicaciones", adj_oct)
    escribir_texto(os.path.join(ant, "ICC_Trx_Obligaciones.txt"), "ICC_Trx_Obligaciones", trx_oct)
    escribir_texto(os.path.join(ant, "ISC_Saldos.csv"), "ISC_Saldos", isc_oct, ";", fin="\n")

    escribir_texto(os.path.join(act, "ICC_Credito.txt"), "ICC_Credito", creditos_nov, extras=extras_credito)
    escribir_texto(os.path.join(act, "ICC_Persona.txt"), "ICC_Persona", personas_nov)
    escribir_texto(os.path.join(act, "ICC_Credito_Persona.csv"), "ICC_Credito_Persona", relacion_nov, ",",
                   fin="\n")
    escribir_xlsx(os.path.join(act, "ICC_Analista.xlsx"), "ICC_Analista", analistas)
    escribir_texto(os.path.join(act, "ICC_Linea_Credito.txt"), "ICC_Linea_Credito", lineas_nov)
    escribir_texto(os.path.join(act, "ICC_Obligacion.txt"), "ICC_Obligacion", oblig_nov)
    escribir_xlsx(os.path.join(act, "ICC_Recuperaciones.xlsx"), "ICC_Recuperaciones", recup_nov)
    escribir_texto(os.path.join(act, "ICC_Colocaciones.csv"), "ICC_Colocaciones", coloc_nov, ";", bom=True,
                   fin="\n")
    escribir_texto(os.path.join(act, "ICC_Adjudicaciones.txt"), "ICC_Adjudicaciones", adj_nov)
    escribir_texto(os.path.join(act, "ICC_Trx_Obligaciones.txt"), "ICC_Trx_Obligaciones", trx_nov,
                   extras=extras_trx)
    escribir_texto(os.path.join(act, "ISC_Saldos.txt"), "ISC_Saldos", isc_nov)
    print("Ejemplos escritos en", destino)


def analistas_sin_error():
    return [{"id_analista": a[0], "id_tipo_documento": 1, "nombre": a[1], "id_genero": a[2]} for a in ANALISTAS]


def fila_anteriores_septiembre(cartera):
    """Saldos de septiembre de la cartera, solo para calcular las recuperaciones de octubre."""
    filas = []
    for c, oct_, _ in cartera:
        if oct_ is None or oct_.get("saneado") or c.otorgado > dt.date(2026, 9, 30):
            continue
        e = c.estado_al_corte(dt.date(2026, 9, 30), max(oct_.get("atrasadas", 0) - 1, 0))
        filas.append({"id_credito": c.cid, "saldo": e["saldo"]})
    return filas


def sembrar_errores_icc(creditos, personas, relacion, analistas, obligaciones, coloc):
    """Errores deliberados de noviembre; cada uno está descrito en examples/LEEME.md."""
    cred = {f["id_credito"]: f for f in creditos}
    # ICC_Credito
    f = cred["MC-2026-01151"]
    f["fecha_otorgamiento"] = Crudo(f["fecha_otorgamiento"].strftime("%d/%m/%Y"))
    f = cred["MC-2026-01188"]
    f["mto_intereses_por_vencer_030"] = Crudo(texto_campo(f["mto_intereses_por_vencer_030"], {"tipo_dato": "numeric",
                                                                                           "precision": 2}) + "5")
    cred["MC-2026-01299"]["id_oficina"] = ""
    cred["MC-2025-01373"]["id_analista"] = Crudo(cred["MC-2025-01373"]["id_analista"])
    # CAMPO_DE_MAS lleva un campo de más al final del registro (ver extras_credito en main)
    clasif = cred["MC-2025-01225"]  # 22 días de mora reportado como A con provisión del 1 %
    clasif["id_clasificacion_credito"] = 1
    base = D(clasif["saldo"]) + D(clasif["interes_corriente"]) + D(clasif["interes_vencidos"])
    clasif["provision"] = arriba2(base * D("0.01"))
    # ICC_Persona (y su relación)
    pers = {f["nombre"]: f for f in personas}
    malo = pers["Scarleth Yahoska Cano Munguía"]
    bueno = malo["id_persona"]
    letra = LETRAS_CEDULA[(LETRAS_CEDULA.index(bueno[-1]) + 5) % 23]
    malo["id_persona"] = bueno[:-1] + letra
    for r in relacion:
        if r["id_persona"] == bueno:
            r["id_persona"] = malo["id_persona"]
    pers["Denis Antonio Rivera Castro"]["nombre"] = "Denis Antonio Rivera Castro 2"
    pers["Lesbia María Aráuz Moreno"]["fecha_nacimiento"] = dt.date(2012, 6, 14)
    pers["Marvin José Zamora Toruño"]["id_actividad_economica"] = None
    # ICC_Credito_Persona: relación con un crédito que no existe
    relacion.append({"id_credito": "MC-2026-02191", "id_persona": pers["María José López Martínez"]["id_persona"],
                     "id_tipo_documento": 1, "id_moneda": 2})
    # ICC_Analista: género fuera de catálogo; otro analista con el género escrito como texto
    analistas[3]["id_genero"] = 3
    analistas[1]["id_genero"] = Crudo("F")
    # ICC_Obligacion: tasa con símbolo de porcentaje
    obl = {o["id_obligacion"]: o for o in obligaciones}
    obl["OB-2026-003"]["tasa_contrato"] = Crudo("12.00%")
    # ICC_Colocaciones: tipo de colocación fuera de catálogo
    for f in coloc:
        if f["id_tipo_colocacion"] == 3:
            f["id_tipo_colocacion"] = 5


def sembrar_errores_credito_sin_montos(creditos):
    """Errores deliberados de noviembre en ICC_Credito para las reglas de ciclo de vida, de comparación con
    octubre y de cuentas (sección propia de examples/LEEME.md). Solo cambian fechas, códigos, cuotas y la
    cuenta, que el cuadre con el mayor no suma; se siembran después de armar el mayor, que sigue registrando
    cada crédito en su cuenta verdadera."""
    cred = {f["id_credito"]: f for f in creditos}
    # Ciclo de vida: el crédito cancelado el 21 de noviembre lleva la fecha de estado del cierre de octubre
    cancelado = cred["MC-2025-02390"]
    assert cancelado["id_estado_credito"] == 7
    cancelado["fecha_estado"] = dt.date(2026, 10, 31)
    # Período anterior: el crédito cancelado por refinanciamiento reporta como vencimiento la fecha de
    # cancelación en lugar del vencimiento contractual que reportó en octubre
    refinanciado = cred["MC-2026-00402"]
    assert refinanciado["id_estado_credito"] == 7
    refinanciado["fecha_vencimiento_credito"] = refinanciado["fecha_estado"]
    # Período anterior: el saneado cambia de modalidad (1 en octubre)
    saneado = cred["MC-2024-05517"]
    assert saneado["id_situacion_credito"] == 6 and saneado["id_modalidad_credito"] == 1
    saneado["id_modalidad_credito"] = 7
    # Cuentas: el crédito al vencimiento reporta una cuota en vez de cero hasta su cancelación
    al_vencimiento = cred["MC-2026-00977"]
    assert al_vencimiento["id_periodo_cobro_principal"] == 11 and al_vencimiento["cantidad_cuotas"] == 0
    al_vencimiento["cantidad_cuotas"] = 1
    # Cuentas: un microcrédito nuevo reportado en la cuenta de préstamos personales
    nuevo = cred["MC-2026-02131"]
    assert nuevo["cta_contable"] == "14010101"
    nuevo["cta_contable"] = "14010201"


def sembrar_errores_adicionales(lineas, obligaciones, trx, recuperaciones_mes, adjudicaciones, creditos):
    """Errores deliberados de noviembre en los archivos adicionales (sección propia de examples/LEEME.md).
    Ninguno toca saldos que el mayor refleja."""
    # ICC_Linea_Credito: saldo disponible mayor que el monto de la línea
    linea = next(f for f in lineas if f["id_linea"] == "LC-2026-011")
    linea["saldo_disponible_linea"] = linea["mto_linea"] + D("25000.00")
    # ICC_Obligacion: el propietario se escribe sin tildes y ya no coincide con octubre
    obl = next(o for o in obligaciones if o["id_obligacion"] == "OB-2024-007")
    obl["propietario"] = "Banco Centroamericano de Integracion Economica"
    # ICC_Trx_Obligaciones: la cuota de diciembre se reporta en noviembre (fecha posterior al corte)
    cuota = next(t for t in trx if t["id_obligacion"] == "OB-2025-014")
    trx.append(dict(cuota, fecha=dt.date(2026, 12, 20)))
    # ICC_Recuperaciones: segunda fila con montos recuperados y cantidad de pagos en cero
    recuperaciones_mes[1]["cantidad_pagos"] = 0
    # ICC_Adjudicaciones: créditos separados por punto y coma; el segundo no existe en ICC_Credito
    inexistente = "MC-2023-00412"
    assert all(f["id_credito"] != inexistente for f in creditos)
    adjudicaciones[0]["id_creditos"] = adjudicaciones[0]["id_creditos"] + ";" + inexistente


if __name__ == "__main__":
    main()
