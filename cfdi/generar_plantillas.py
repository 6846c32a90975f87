#!/usr/bin/env python3
"""Writes cfdi/cadena_plantillas.cc from the SAT's published XSLT of the
cadena original (cadenaoriginal_4_0.xslt, cadenaoriginal_3_3.xslt and the
complement stylesheets they include).

The stylesheets are regular: every template matches one element and writes
its fields through the `Requerido` / `Opcional` templates, visiting children
with for-each / apply-templates in order. Each template becomes a sequence in
the notation of cadena_secuencias.h:

  Requerido @A   -> A*         Opcional @A   -> A~
  Requerido path -> =path*     Opcional path -> =path~   (text of the node)
  for-each P / apply-templates P   -> P[ body ]  (the matched template inlined)
  for-each ./* + apply-templates . -> @tabla     (dispatch by namespace and name)
  if ./@A='V'                      -> ?A=V[ body ]
  if ./x (around apply-templates ./x) -> body

Anything else stops the generator: a new construct needs a new rule here.

usage: generar_plantillas.py XSLT_DIR > cfdi/cadena_plantillas.cc
"""

import re
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

XSL = "{http://www.w3.org/1999/XSL/Transform}"


def prefixes(path):
    mapping = {}
    for _, (prefix, uri) in ET.iterparse(path, events=["start-ns"]):
        mapping.setdefault(prefix, uri)
    return mapping


class Hoja:
    """One stylesheet with its includes: templates by (namespace, name)."""

    def __init__(self, principal):
        self.dir = Path(principal).parent
        self.plantillas = {}  # (uri, local) -> (element, prefix map)
        self.orden = []
        self.carga(Path(principal))

    def carga(self, path):
        raiz = ET.parse(path).getroot()
        pref = prefixes(path)
        for hijo in raiz:
            if hijo.tag == XSL + "include":
                href = hijo.get("href")
                if href != "utilerias.xslt":
                    self.carga(self.dir / href)
            elif hijo.tag == XSL + "template" and hijo.get("match") not in (None, "/"):
                prefijo, local = hijo.get("match").split(":")
                clave = (pref[prefijo], local)
                if clave in self.plantillas:
                    raise SystemExit(f"template {clave} twice")
                self.plantillas[clave] = (hijo, pref)
                self.orden.append(clave)


def ruta(select, pref):
    """XPath of prefixed child steps -> (notation path, last step's key)."""
    s = select.strip()
    desc = False
    if s.startswith(".//"):
        s, desc = s[3:], True
    elif s.startswith("./"):
        s = s[2:]
    elif s.startswith("/"):
        raise SystemExit(f"absolute path {select}")
    pasos = []
    clave = None
    for paso in s.split("/"):
        if not re.fullmatch(r"\w+:\w+", paso):
            raise SystemExit(f"path {select}")
        prefijo, local = paso.split(":")
        pasos.append(local)
        clave = (pref[prefijo], local)
    texto = "/".join(pasos)
    return ("//" + texto if desc else texto), clave


class Traductor:
    def __init__(self, hoja, tabla):
        self.hoja = hoja
        self.tabla = tabla
        self.pila = []

    def plantilla(self, clave):
        if clave in self.pila:
            raise SystemExit(f"recursive template {clave}")
        elem, pref = self.hoja.plantillas[clave]
        # Paths are written with local names: the cadena matches each step in
        # the namespace of the element the template is for.
        for e in elem.iter():
            for attr in ("select", "test"):
                for prefijo in re.findall(r"(\w+):\w+", e.get(attr) or ""):
                    if pref[prefijo] != clave[0]:
                        raise SystemExit(f"{clave}: step in another namespace: {e.get(attr)}")
        self.pila.append(clave)
        cuerpo = self.cuerpo(elem, pref)
        self.pila.pop()
        return cuerpo

    def cuerpo(self, elem, pref):
        if elem.text and elem.text.strip():
            raise SystemExit(f"literal text in {elem.get('match')}")
        partes = []
        for h in elem:
            if h.tail and h.tail.strip():
                raise SystemExit("literal text after " + h.tag)
            partes.append(self.paso(h, pref))
        return " ".join(p for p in partes if p)

    def aplica(self, select, pref):
        if select.strip() == "./*":
            return "@" + self.tabla
        texto, clave = ruta(select, pref)
        if clave not in self.hoja.plantillas:
            return texto + "[%]"  # the built-in rule: texts, children dispatched
        return f"{texto}[{self.plantilla(clave)}]"

    def paso(self, h, pref):
        tag = h.tag.replace(XSL, "")
        if tag == "call-template":
            nombre = h.get("name")
            (param,) = list(h)
            sel = param.get("select").strip()
            marca = {"Requerido": "*", "Opcional": "~"}[nombre]
            m = re.fullmatch(r"(?:\./)?@(\S+)", sel)
            if m:
                return m.group(1) + marca
            if sel == ".":
                return "=." + marca
            texto, _ = ruta(sel, pref)
            return "=" + texto + marca
        if tag == "for-each":
            hijos = list(h)
            if len(hijos) == 1 and hijos[0].tag == XSL + "apply-templates" and \
                    hijos[0].get("select") == ".":
                return self.aplica(h.get("select"), pref)
            texto, _ = ruta(h.get("select"), pref)
            return f"{texto}[{self.cuerpo(h, pref)}]"
        if tag == "apply-templates":
            return self.aplica(h.get("select"), pref)
        if tag == "if":
            test = h.get("test").strip()
            m = re.fullmatch(r"\./@(\w+)\s*=\s*'([^']*)'", test)
            if m:
                return f"?{m.group(1)}={m.group(2)}[{self.cuerpo(h, pref)}]"
            hijos = list(h)
            if len(hijos) == 1 and hijos[0].tag == XSL + "apply-templates" and \
                    hijos[0].get("select").strip() == test:
                return self.aplica(test, pref)
            raise SystemExit(f"xsl:if {test}")
        raise SystemExit(f"unknown xsl:{tag}")


def cadena_cpp(texto):
    # Split in lines of moderate length for readability.
    palabras = texto.split(" ")
    lineas, actual = [], ""
    for p in palabras:
        if actual and len(actual) + len(p) > 90:
            lineas.append(actual + " ")
            actual = p
        else:
            actual = f"{actual} {p}" if actual else p
    lineas.append(actual)
    return "\n".join('    "' + l.replace("\\", "\\\\").replace('"', '\\"') + '"' for l in lineas) + "sv"


def main():
    base = Path(sys.argv[1])
    out = []
    out.append("// Generated by cfdi/generar_plantillas.py from the SAT's published XSLT of")
    out.append("// the cadena original; do not edit. Regenerate with")
    out.append("//   python3 cfdi/generar_plantillas.py XSLT_DIR > cfdi/cadena_plantillas.cc")
    out.append("#include <iterator>\n")
    out.append('#include "cfdi/cadena_secuencias.h"\n')
    out.append("namespace zorbel::cfdi::cadena_internal {\n")
    out.append("using namespace std::string_view_literals;\n")
    out.append("// constinit: the tables are written by the compiler, no code runs at start.")
    out.append("// clang-format off")
    for nombre, archivo, tabla, ns in (
        ("40", "cadenaoriginal_4_0.xslt", "complemento40", "http://www.sat.gob.mx/cfd/4"),
        ("33", "cadenaoriginal_3_3.xslt", "complemento33", "http://www.sat.gob.mx/cfd/3"),
    ):
        hoja = Hoja(base / archivo)
        tr = Traductor(hoja, tabla)
        out.append(f"constinit const PlantillaTexto kPlantillas{nombre}[] = {{")
        # The Comprobante first: it is the sequence of the whole document.
        claves = [(ns, "Comprobante")] + [c for c in hoja.orden if c != (ns, "Comprobante")]
        for clave in claves:
            cuerpo = tr.plantilla(clave)
            out.append(f'  {{"{clave[0]}"sv, "{clave[1]}"sv,\n{cadena_cpp(cuerpo)}}},')
        out.append("};")
        out.append(f"const size_t kNumPlantillas{nombre} = std::size(kPlantillas{nombre});\n")
    out.append("// clang-format on\n")
    out.append("}  // namespace zorbel::cfdi::cadena_internal")
    print("\n".join(out))


if __name__ == "__main__":
    main()
