#!/usr/bin/env python3
"""Writes CFDI documents that exercise every complement of the SAT's cadena
transforms, for the differential test of the cadena (cadena_diferencial_test).

The shape of each complement (elements, their attributes and texts, in
order) comes from its XSD when there is one in SAT_DIR/xsd, otherwise from
the templates of its stylesheet in SAT_DIR/xslt/complementos. The shape of
the Comprobante itself comes from cfdv40.xsd / cfdv33.xsd.

Every shape is written in four variants: every attribute and text with a
value ("presentes", values with blanks to normalise), none ("ausentes"),
every one empty ("vacios"), and a third of each with blanks between the
elements ("mixtos"). Elements that
may repeat appear twice; every alternative of a choice appears.

For version V (40, 33) the files are:
  comprobante-VARIANT-V.xml            the Comprobante shape alone
  COMPLEMENT-VARIANT-V.xml             the complement in Complemento and in
                                       each concept's ComplementoConcepto
usage: generar_documentos.py SAT_DIR OUTDIR
"""

import re
import sys
import xml.etree.ElementTree as ET
from pathlib import Path
from xml.sax.saxutils import quoteattr, escape

XS = "{http://www.w3.org/2001/XMLSchema}"
XSL = "{http://www.w3.org/1999/XSL/Transform}"
NS_CFDI = {"40": "http://www.sat.gob.mx/cfd/4", "33": "http://www.sat.gob.mx/cfd/3"}
VARIANTES = ("presentes", "ausentes", "vacios", "mixtos")


class Forma:
    """An element to write: namespace, name, attributes, text, children."""

    def __init__(self, ns, nombre):
        self.ns, self.nombre = ns, nombre
        self.atributos = []
        self.texto = False
        self.hijos = []

    def hijo(self, ns, nombre):
        for h in self.hijos:
            if (h.ns, h.nombre) == (ns, nombre):
                return h
        h = Forma(ns, nombre)
        self.hijos.append(h)
        return h


# --- From an XSD -----------------------------------------------------------------

class Esquema:
    def __init__(self, path):
        self.raiz = ET.parse(path).getroot()
        self.ns = self.raiz.get("targetNamespace")
        self.elementos = {e.get("name"): e for e in self.raiz.findall(XS + "element")}
        self.tipos = {t.get("name"): t for t in self.raiz.findall(XS + "complexType")}
        self.grupos = {g.get("name"): g for g in self.raiz.findall(XS + "attributeGroup")}

    def forma(self, decl, profundidad=0):
        if decl.get("ref"):
            decl = self.elementos[decl.get("ref").split(":")[-1]]
        f = Forma(self.ns, decl.get("name"))
        tipo = decl.find(XS + "complexType")
        if tipo is None and decl.get("type"):
            tipo = self.tipos.get(decl.get("type").split(":")[-1])
        if tipo is None:
            f.texto = True
        elif profundidad < 12:
            self.contenido(tipo, f, profundidad)
        return f

    def contenido(self, tipo, f, profundidad):
        for h in tipo:
            if h.tag == XS + "attribute":
                f.atributos.append(h.get("name") or h.get("ref").split(":")[-1])
            elif h.tag == XS + "attributeGroup":
                self.contenido(self.grupos[h.get("ref").split(":")[-1]], f, profundidad)
            elif h.tag in (XS + "sequence", XS + "choice", XS + "all"):
                self.particulas(h, f, profundidad)
            elif h.tag in (XS + "simpleContent", XS + "complexContent"):
                for ext in h:
                    if ext.tag not in (XS + "extension", XS + "restriction"):
                        continue
                    base = self.tipos.get(ext.get("base", "").split(":")[-1])
                    if base is not None:
                        self.contenido(base, f, profundidad)
                    elif h.tag == XS + "simpleContent":
                        f.texto = True
                    self.contenido(ext, f, profundidad)

    def particulas(self, grupo, f, profundidad):
        for p in grupo:
            if p.tag == XS + "element":
                veces = 1 if p.get("maxOccurs", "1") == "1" else 2
                for _ in range(veces):
                    f.hijos.append(self.forma(p, profundidad + 1))
            elif p.tag in (XS + "sequence", XS + "choice", XS + "all"):
                self.particulas(p, f, profundidad)


# --- From a stylesheet ----------------------------------------------------------------

def forma_de_hoja(path):
    """The shape of the first template of the stylesheet that no other
    template of it reaches, with every attribute and path its templates read."""
    raiz = ET.parse(path).getroot()
    pref = {}
    for _, (p, uri) in ET.iterparse(path, events=["start-ns"]):
        pref.setdefault(p, uri)
    plantillas = {}
    for t in raiz.findall(XSL + "template"):
        if t.get("match") and t.get("match") != "/":
            p, local = t.get("match").split(":")
            plantillas[(pref[p], local)] = t

    def pasos(select):
        s = select.strip()
        s = re.sub(r"^\.//?|^\./", "", s)
        return [(pref[p.split(":")[0]], p.split(":")[1]) for p in s.split("/") if p]

    alcanzadas = set()
    for t in plantillas.values():
        for e in t.iter():
            if e.tag in (XSL + "for-each", XSL + "apply-templates", XSL + "if"):
                sel = e.get("select") or e.get("test")
                if sel and re.search(r"\w+:\w+", sel) and "@" not in sel:
                    alcanzadas.add(pasos(sel)[-1])
    raices = [k for k in plantillas if k not in alcanzadas]

    def llena(f, nodo, pila):
        for e in nodo:
            tag = e.tag.replace(XSL, "")
            if tag == "call-template":
                sel = e.find(XSL + "with-param").get("select").strip()
                m = re.fullmatch(r"(?:\./)?@(\S+)", sel)
                if m:
                    if m.group(1) not in f.atributos:
                        f.atributos.append(m.group(1))
                elif sel == ".":
                    f.texto = True
                else:
                    g = f
                    for ns, local in pasos(sel):
                        g = g.hijo(ns, local)
                    g.texto = True
            elif tag in ("for-each", "apply-templates"):
                sel = e.get("select").strip()
                if sel in (".", "./*"):
                    llena(f, e, pila)
                    continue
                g = f
                for ns, local in pasos(sel):
                    g = g.hijo(ns, local)
                clave = (g.ns, g.nombre)
                if tag == "for-each":
                    llena(g, e, pila)
                if clave in plantillas and clave not in pila:
                    llena(g, plantillas[clave], pila + [clave])
            elif tag == "if":
                llena(f, e, pila)

    formas = []
    for clave in raices:
        f = Forma(*clave)
        llena(f, plantillas[clave], [clave])
        formas.append(f)
    return formas


# --- Writing ------------------------------------------------------------------------------

class Escritor:
    def __init__(self, variante):
        self.variante = variante
        self.n = 0
        self.prefijos = {}

    def prefijo(self, ns):
        if ns not in self.prefijos:
            self.prefijos[ns] = f"p{len(self.prefijos)}"
        return self.prefijos[ns]

    def valor(self, nombre):
        """The value of the next attribute or text; None when absent."""
        self.n += 1
        v = self.variante
        if v == "mixtos":
            v = ("presentes", "ausentes", "vacios")[self.n % 3]
        if v == "ausentes":
            return None
        if v == "vacios":
            return ""
        return f"  {nombre[:4]} \t v{self.n}  "

    def escribe(self, f, fijos=None, dentro=None):
        p = self.prefijo(f.ns)
        partes = [f"<{p}:{f.nombre}"]
        for a in f.atributos:
            v = (fijos or {}).get(a)
            if v is None:
                v = self.valor(a)
            if v is not None:
                partes.append(f" {a}={quoteattr(v)}")
        partes.append(">")
        if f.texto:
            v = self.valor(f.nombre)
            if v is not None:
                partes.append(escape(v))
        for h in f.hijos:
            if self.variante == "mixtos":
                partes.append("\n  ")  # blanks between elements, as a printed document has
            partes.append(self.escribe(h))
            if dentro and h.nombre in dentro:
                partes[-1] = partes[-1][: partes[-1].rfind("</")] + dentro[h.nombre] + \
                    partes[-1][partes[-1].rfind("</"):]
        partes.append(f"</{p}:{f.nombre}>")
        return "".join(partes)

    def declaraciones(self):
        return "".join(f' xmlns:{p}="{ns}"' for ns, p in self.prefijos.items())


def documento(comprobante, version, variante, complemento=None):
    """The Comprobante shape in `variante` (the complement, if any, in its
    own variant), with the root's namespace declarations."""
    e = Escritor(variante if complemento is None else "presentes")
    e.prefijo(comprobante.ns)
    dentro = {}
    if complemento is not None:
        c = Escritor(variante)
        c.prefijos = e.prefijos
        texto = c.escribe(complemento)
        dentro = {"Complemento": texto, "ComplementoConcepto": texto}
    cuerpo = escribe_comprobante(e, comprobante, version, dentro)
    i = cuerpo.index(">")
    return cuerpo[:i] + e.declaraciones() + cuerpo[i:]


def escribe_comprobante(e, f, version, dentro):
    # The version is always there: it says which transform applies.
    fijos = {"Version": "4.0" if version == "40" else "3.3"}
    texto = e.escribe(f, fijos)
    for nombre, contenido in dentro.items():
        cierre = f"</{e.prefijo(f.ns)}:{nombre}>"
        texto = texto.replace(cierre, contenido + cierre)
    return texto


def main():
    sat, salida = Path(sys.argv[1]), Path(sys.argv[2])
    salida.mkdir(parents=True, exist_ok=True)
    complementos = {}
    for xsd in sorted((sat / "xsd").glob("*.xsd")):
        esq = Esquema(xsd)
        if esq.ns is None or "cfd/" in esq.ns or "TimbreFiscalDigital" in esq.ns or \
                "sitio_internet" in esq.ns:
            continue
        for nombre, decl in esq.elementos.items():
            complementos[(esq.ns, nombre)] = (xsd.stem, esq.forma(decl))
    for hoja in sorted((sat / "xslt" / "complementos").glob("*.xslt")):
        for f in forma_de_hoja(hoja):
            if (f.ns, f.nombre) not in complementos:
                complementos[(f.ns, f.nombre)] = (hoja.stem, f)
    escritos = 0
    for version in ("40", "33"):
        esq = Esquema(sat / "xsd" / f"cfdv{version}.xsd")
        comprobante = esq.forma(esq.elementos["Comprobante"])
        for variante in VARIANTES:
            texto = documento(comprobante, version, variante)
            (salida / f"comprobante-{variante}-{version}.xml").write_text(texto, "utf-8")
            escritos += 1
        for (ns, nombre), (origen, forma) in sorted(complementos.items()):
            for variante in VARIANTES:
                texto = documento(comprobante, version, variante, forma)
                archivo = f"{origen}-{nombre}-{variante}-{version}.xml"
                (salida / archivo).write_text(texto, "utf-8")
                escritos += 1
    print(f"{len(complementos)} complementos, {escritos} documentos")


if __name__ == "__main__":
    main()
