#!/usr/bin/env python3
"""Writes the typed binding of one complement from the SAT's schema (XSD).

For a complement whose base name is BASE it writes, into OUT_DIR/cfdi/:
  BASE_intf.h      one node class per element (cfdi/xml_node.h), with a
                   ReglaValor (cfdi/regla_valor.h) per attribute
  BASE_intf.cc     the root getter
  BASE_reglas.cc   the rules: the schema's facts of each attribute's value

The schemas are regular and this reads only what they use:
  - elements with an inline complexType holding an xs:sequence of inline
    elements and xs:attribute declarations;
  - attributes typed by a built-in xs: type, by a named simpleType of the
    schema or of an imported one, or by an inline simpleType restriction;
  - the facets whiteSpace, length, minLength, maxLength, pattern,
    enumeration, minInclusive, minExclusive, maxInclusive, fractionDigits.
A type of an imported schema that is not among the files (the catCFDI
catalogues, written by the program from the SAT's catalogues) is recorded by
its name as a catalogue when its name starts with "c_".
Anything else stops the generator with a message: a new construct needs a
new rule here.

usage: generar_enlaces.py XSD BASE CPP_NAMESPACE SCHEMA_LOCATION DESCRIPTION OUT_DIR
"""

import sys
import xml.etree.ElementTree as ET
from pathlib import Path

XS = "{http://www.w3.org/2001/XMLSchema}"
XS_URI = XS[1:-1]
IGNORADOS = {XS + "annotation"}
FACETAS = {"whiteSpace", "length", "minLength", "maxLength", "pattern", "enumeration",
           "minInclusive", "minExclusive", "maxInclusive", "fractionDigits"}


def falla(archivo, mensaje):
    raise SystemExit(f"generar_enlaces.py: {archivo}: {mensaje}")


def prefijos(path):
    mapa = {}
    for _, (prefijo, uri) in ET.iterparse(path, events=["start-ns"]):
        mapa.setdefault(prefijo, uri)
    return mapa


def hijos(elem):
    return [h for h in elem if h.tag not in IGNORADOS and isinstance(h.tag, str)]


class Esquema:
    """One schema file: its named simple types and its prefixes."""

    def __init__(self, path):
        self.path = Path(path)
        self.raiz = ET.parse(path).getroot()
        if self.raiz.tag != XS + "schema":
            falla(path, "not an XML Schema")
        self.prefijos = prefijos(path)
        self.por_uri = {uri: p for p, uri in self.prefijos.items()}
        self.destino = self.raiz.get("targetNamespace", "")
        self.tipos = {}
        for h in hijos(self.raiz):
            if h.tag == XS + "simpleType":
                self.tipos[h.get("name")] = h

    def prefijo_de(self, uri):
        return self.por_uri.get(uri, "")


class Regla:
    def __init__(self, atributo, requerido):
        self.atributo = atributo
        self.requerido = requerido
        self.tipo = ""
        self.base = ""
        self.catalogo = ""
        self.patron = ""
        self.min_longitud = -1
        self.max_longitud = -1
        self.valores = []
        self.valores_de = ""  # the named type whose enumeration this is (shared arrays)
        self.min_inclusivo = ""
        self.min_exclusivo = ""
        self.max_inclusivo = ""
        self.digitos_fraccion = -1
        self.colapsa = False
        self.fijo = ""


class Nodo:
    def __init__(self, nombre, padre):
        self.nombre = nombre
        self.padre = padre
        self.clase = ""
        self.atributos = []  # Regla
        self.hijos = []  # (Nodo, repite)


class Generador:
    def __init__(self, xsd):
        self.principal = Esquema(xsd)
        self.importados = {}  # uri -> Esquema, or None when the file is not there
        for h in hijos(self.principal.raiz):
            if h.tag == XS + "import":
                ruta = self.principal.path.parent / h.get("schemaLocation", "")
                self.importados[h.get("namespace")] = Esquema(ruta) if ruta.is_file() else None
            elif h.tag not in (XS + "element", XS + "simpleType"):
                falla(xsd, f"top-level {h.tag.replace(XS, 'xs:')} not understood")
        self.nodos = []

    # --- simple types -----------------------------------------------------

    def resuelve(self, esquema, nombre_q):
        """The (schema, simpleType) a QName names, or (None, name) for a
        built-in xs: type, or (None, None) for an absent catalogue."""
        prefijo, _, local = nombre_q.rpartition(":")
        uri = esquema.prefijos.get(prefijo)
        if uri is None:
            falla(esquema.path, f"unknown prefix in type {nombre_q}")
        if uri == XS_URI:
            return None, nombre_q
        if uri == esquema.destino:
            destino = esquema
        elif uri in self.importados:
            destino = self.importados[uri]
            if destino is None:
                if not local.startswith("c_"):
                    falla(esquema.path, f"type {nombre_q} of a schema that is not among the files")
                return None, None
        else:
            falla(esquema.path, f"type {nombre_q} of a namespace not imported")
        if local not in destino.tipos:
            falla(destino.path, f"no simpleType {local}")
        return destino, destino.tipos[local]

    def aplica_tipo_nombrado(self, regla, esquema, nombre_q, nivel=0):
        destino, tipo = self.resuelve(esquema, nombre_q)
        if destino is None:
            if tipo is None:
                regla.catalogo = nombre_q.rpartition(":")[2]
            else:
                regla.base = tipo
            return
        self.aplica_restriccion(regla, destino, tipo, nombre_q, nivel + 1)

    def aplica_restriccion(self, regla, esquema, simple, nombre, nivel):
        if nivel > 8:
            falla(esquema.path, f"type chain too deep at {nombre}")
        partes = hijos(simple)
        if len(partes) != 1 or partes[0].tag != XS + "restriction":
            falla(esquema.path, f"simpleType {nombre}: only xs:restriction is understood")
        restr = partes[0]
        base = restr.get("base")
        if base is None:
            falla(esquema.path, f"simpleType {nombre}: restriction without base")
        self.aplica_tipo_nombrado(regla, esquema, base, nivel)
        patrones = []
        valores = []
        for f in hijos(restr):
            local = f.tag.replace(XS, "")
            if not f.tag.startswith(XS) or local not in FACETAS:
                falla(esquema.path, f"simpleType {nombre}: facet {f.tag.replace(XS, 'xs:')} not understood")
            v = f.get("value")
            if v is None:
                falla(esquema.path, f"simpleType {nombre}: facet {local} without value")
            if local == "whiteSpace":
                if v == "collapse":
                    regla.colapsa = True
                elif v != "preserve":
                    falla(esquema.path, f"simpleType {nombre}: whiteSpace {v} not understood")
            elif local == "length":
                regla.min_longitud = regla.max_longitud = int(v)
            elif local == "minLength":
                regla.min_longitud = int(v)
            elif local == "maxLength":
                regla.max_longitud = int(v)
            elif local == "pattern":
                patrones.append(v)
            elif local == "enumeration":
                valores.append(v)
            elif local == "minInclusive":
                regla.min_inclusivo = v
            elif local == "minExclusive":
                regla.min_exclusivo = v
            elif local == "maxInclusive":
                regla.max_inclusivo = v
            elif local == "fractionDigits":
                regla.digitos_fraccion = int(v)
        if patrones:
            if regla.patron:
                # Patterns of two derivation steps must both hold: one text
                # cannot say it.
                falla(esquema.path, f"simpleType {nombre}: patterns at two derivation steps")
            regla.patron = "|".join(patrones)
        if valores:
            regla.valores = valores
            regla.valores_de = (esquema.destino + "#" + nombre) if simple.get("name") else ""

    def regla_de(self, esquema, attr, clase):
        nombre = attr.get("name")
        if nombre is None:
            falla(esquema.path, f"{clase}: attribute without name (ref= is not understood)")
        uso = attr.get("use", "optional")
        if uso not in ("required", "optional"):
            falla(esquema.path, f"{clase}.{nombre}: use={uso} not understood")
        for a in attr.attrib:
            if a not in ("name", "type", "use", "fixed"):
                falla(esquema.path, f"{clase}.{nombre}: attribute property {a} not understood")
        regla = Regla(nombre, uso == "required")
        regla.fijo = attr.get("fixed", "")
        tipo = attr.get("type")
        internos = hijos(attr)
        if tipo is not None:
            if internos:
                falla(esquema.path, f"{clase}.{nombre}: both type= and an inline type")
            regla.tipo = tipo
            self.aplica_tipo_nombrado(regla, esquema, tipo)
            if not regla.catalogo and regla.valores and not regla.valores_de:
                regla.valores_de = tipo
        elif len(internos) == 1 and internos[0].tag == XS + "simpleType":
            restr = hijos(internos[0])
            if len(restr) != 1 or restr[0].tag != XS + "restriction":
                falla(esquema.path, f"{clase}.{nombre}: only xs:restriction is understood")
            regla.tipo = restr[0].get("base", "")
            self.aplica_restriccion(regla, esquema, internos[0], f"{clase}.{nombre}", 0)
        elif not internos:
            regla.tipo = "xs:anySimpleType"
            regla.base = "xs:anySimpleType"
        else:
            falla(esquema.path, f"{clase}.{nombre}: content not understood")
        return regla

    # --- elements ---------------------------------------------------------

    def lee_elemento(self, elem, padre):
        esquema = self.principal
        nombre = elem.get("name")
        if nombre is None:
            falla(esquema.path, "element without name (ref= is not understood)")
        for a in elem.attrib:
            if a not in ("name", "minOccurs", "maxOccurs"):
                falla(esquema.path, f"element {nombre}: property {a} not understood")
        nodo = Nodo(nombre, padre)
        self.nodos.append(nodo)
        contenido = hijos(elem)
        if len(contenido) != 1 or contenido[0].tag != XS + "complexType":
            falla(esquema.path, f"element {nombre}: only an inline complexType is understood")
        complejo = contenido[0]
        if complejo.attrib:
            falla(esquema.path, f"element {nombre}: complexType properties not understood")
        partes = hijos(complejo)
        for i, p in enumerate(partes):
            if p.tag == XS + "sequence":
                if i != 0:
                    falla(esquema.path, f"element {nombre}: xs:sequence after attributes")
                for a in p.attrib:
                    if a not in ("minOccurs", "maxOccurs"):
                        falla(esquema.path, f"element {nombre}: sequence property {a} not understood")
                # A repeated sequence repeats each of its elements.
                secuencia_repite = p.get("maxOccurs", "1") != "1"
                for h in hijos(p):
                    if h.tag != XS + "element":
                        falla(esquema.path,
                              f"element {nombre}: {h.tag.replace(XS, 'xs:')} in a sequence not understood")
                    maximo = h.get("maxOccurs", "1")
                    if maximo not in ("1", "unbounded") and not maximo.isdigit():
                        falla(esquema.path, f"element {h.get('name')}: maxOccurs={maximo}")
                    nodo.hijos.append((self.lee_elemento(h, nodo), maximo != "1" or secuencia_repite))
            elif p.tag == XS + "attribute":
                nodo.atributos.append(self.regla_de(esquema, p, nombre))
            else:
                falla(esquema.path, f"element {nombre}: {p.tag.replace(XS, 'xs:')} not understood")
        return nodo

    def lee(self):
        raices = [h for h in hijos(self.principal.raiz) if h.tag == XS + "element"]
        if len(raices) != 1:
            falla(self.principal.path, "exactly one top-level element is understood")
        raiz = self.lee_elemento(raices[0], None)
        cuenta = {}
        for n in self.nodos:
            cuenta[n.nombre] = cuenta.get(n.nombre, 0) + 1
        vistas = set()
        for n in self.nodos:
            if cuenta[n.nombre] > 1:
                if n.padre is None:
                    falla(self.principal.path, f"the root {n.nombre} is declared again")
                n.clase = "TXML" + n.padre.nombre + n.nombre
            else:
                n.clase = "TXML" + n.nombre
            if n.clase in vistas:
                falla(self.principal.path, f"two elements give the class {n.clase}")
            vistas.add(n.clase)
        return raiz


# --- C++ output -------------------------------------------------------------

def cadena(texto):
    """A C++ string literal of `texto` (UTF-8 kept as is)."""
    fuera = []
    for c in texto:
        if c in '\\"':
            fuera.append("\\" + c)
        elif c == "\n":
            fuera.append("\\n")
        elif ord(c) < 0x20:
            fuera.append("\\x%02x" % ord(c))
        else:
            fuera.append(c)
    return '"' + "".join(fuera) + '"'


def orden_posterior(nodo, salida):
    for h, _ in nodo.hijos:
        orden_posterior(h, salida)
    salida.append(nodo)
    return salida


def escribe(raiz, gen, base, espacio_cpp, ubicacion, descripcion, salida):
    esquema = gen.principal
    prefijo = esquema.prefijo_de(esquema.destino)
    if not prefijo:
        falla(esquema.path, "the target namespace has no prefix")
    nodos = orden_posterior(raiz, [])
    ns = f"zorbel::cfdi::{espacio_cpp}"
    h = []
    h.append("#pragma once")
    h.append(f"// {base}_intf: typed binding of {descripcion} (`{raiz.nombre}`).")
    h.append(f"// Written by cfdi/generar_enlaces.py from the SAT's schema {esquema.path.name}: do not edit.")
    h.append("// Node classes follow the schema; accessors are declared as in cfdi/xml_node.h,")
    h.append("// and every setter writes the value as given (leave an optional attribute out")
    h.append("// by not setting it). A child accessor appends the child when it is absent:")
    h.append("// create the children of a node in the order of the schema's sequence.")
    h.append("// Regla_X() gives what the schema says of attribute X's value.")
    h.append("")
    h.append("#include <string_view>")
    h.append("")
    h.append('#include "cfdi/regla_valor.h"')
    h.append('#include "cfdi/xml.h"')
    h.append('#include "cfdi/xml_node.h"')
    h.append("")
    h.append(f"namespace {ns} {{")
    h.append("")
    h.append("// The namespace of the complement's schema, its usual prefix, and where the")
    h.append("// SAT publishes the schema (the pair of xsi:schemaLocation).")
    h.append(f"inline constexpr std::string_view kNamespace = {cadena(esquema.destino)};")
    h.append(f"inline constexpr std::string_view kPrefijo = {cadena(prefijo)};")
    h.append(f"inline constexpr std::string_view kEsquemaUbicacion =")
    h.append(f"    {cadena(ubicacion)};")
    h.append("")
    listas = []
    for n in nodos:
        for hijo, repite in n.hijos:
            if repite:
                lista = hijo.clase + "List"
                h.append(f"using {lista} = TXMLNodeList<{hijo.clase}>;")
                listas.append(lista)
        if any(r for _, r in n.hijos):
            h.append("")
        h.append(f"class {n.clase} : public TXMLNode {{")
        h.append(" public:")
        h.append("  using TXMLNode::TXMLNode;")
        for r in n.atributos:
            h.append(f"  ZORBEL_XML_ATTR_W({r.atributo})")
        for hijo, repite in n.hijos:
            if repite:
                h.append(f"  ZORBEL_XML_LIST({hijo.clase}List, {hijo.nombre})")
            else:
                h.append(f"  ZORBEL_XML_CHILD({hijo.clase}, {hijo.nombre})")
        for r in n.atributos:
            h.append(f"  static const ::zorbel::cfdi::ReglaValor& Regla_{r.atributo}();")
        h.append("};")
        h.append("")
    for n in nodos:
        h.append(f"using IXML{n.clase[4:]} = {n.clase};")
    for lista in listas:
        h.append(f"using IXML{lista[4:]} = {lista};")
    h.append("")
    h.append(f"// Binds the root `{raiz.nombre}` of `doc` in its namespace and returns it; an empty")
    h.append(f"// document gets a new `{prefijo}:{raiz.nombre}` root. Throws EXMLBindingError for")
    h.append("// another root.")
    h.append(f"IXML{raiz.nombre} Get{raiz.nombre}(xml::Document& doc);")
    h.append("")
    h.append(f"}}  // namespace {ns}")

    cc = [f"// Written by cfdi/generar_enlaces.py from {esquema.path.name}: do not edit.",
          f'#include "cfdi/{base}_intf.h"', "", f"namespace {ns} {{", "",
          f"IXML{raiz.nombre} Get{raiz.nombre}(xml::Document& doc) {{",
          f"  return BindRoot<{raiz.clase}>(doc, {cadena(raiz.nombre)}, kNamespace, kPrefijo);",
          "}", "", f"}}  // namespace {ns}"]

    rg = [f"// Written by cfdi/generar_enlaces.py from {esquema.path.name} and the schemas it",
          "// imports: what the schema says of each attribute's value. Do not edit.",
          "#include <string_view>", "", f'#include "cfdi/{base}_intf.h"', "",
          f"namespace {ns} {{", "namespace {", "", "using namespace std::string_view_literals;", ""]
    arreglos = {}  # key of the enumeration -> array name
    for n in nodos:
        for r in n.atributos:
            if not r.valores:
                continue
            clave = r.valores_de or f"{n.clase}.{r.atributo}"
            if clave in arreglos:
                continue
            nombre = f"kValores{len(arreglos)}"
            arreglos[clave] = nombre
            rg.append(f"// {clave.rpartition('#')[2] if '#' in clave else clave}")
            rg.append(f"constexpr std::string_view {nombre}[] = {{")
            for v in r.valores:
                rg.append(f"    {cadena(v)}sv,")
            rg.append("};")
            rg.append("")
    for n in nodos:
        for r in n.atributos:
            campos = [f".atributo = {cadena(r.atributo)}sv",
                      f".requerido = {'true' if r.requerido else 'false'}",
                      f".tipo = {cadena(r.tipo)}sv"]
            if r.catalogo:
                campos.append(f".catalogo = {cadena(r.catalogo)}sv")
            if r.patron:
                campos.append(f".patron = {cadena(r.patron)}sv")
            if r.min_longitud >= 0:
                campos.append(f".min_longitud = {r.min_longitud}")
            if r.max_longitud >= 0:
                campos.append(f".max_longitud = {r.max_longitud}")
            if r.valores:
                campos.append(f".valores = {arreglos[r.valores_de or f'{n.clase}.{r.atributo}']}")
            if r.min_inclusivo:
                campos.append(f".min_inclusivo = {cadena(r.min_inclusivo)}sv")
            if r.min_exclusivo:
                campos.append(f".min_exclusivo = {cadena(r.min_exclusivo)}sv")
            if r.max_inclusivo:
                campos.append(f".max_inclusivo = {cadena(r.max_inclusivo)}sv")
            if r.digitos_fraccion >= 0:
                campos.append(f".digitos_fraccion = {r.digitos_fraccion}")
            if r.colapsa:
                campos.append(".colapsa = true")
            if r.fijo:
                campos.append(f".fijo = {cadena(r.fijo)}sv")
            if r.base:
                campos.append(f".base = {cadena(r.base)}sv")
            rg.append(f"constexpr ReglaValor kRegla{n.clase[4:]}_{r.atributo}{{")
            rg.append("    " + ",\n    ".join(campos) + "};")
    rg += ["", "}  // namespace", ""]
    for n in nodos:
        for r in n.atributos:
            rg.append(f"const ReglaValor& {n.clase}::Regla_{r.atributo}() {{ "
                      f"return kRegla{n.clase[4:]}_{r.atributo}; }}")
    rg += ["", f"}}  // namespace {ns}"]

    carpeta = Path(salida) / "cfdi"
    carpeta.mkdir(parents=True, exist_ok=True)
    for nombre, lineas in ((f"{base}_intf.h", h), (f"{base}_intf.cc", cc), (f"{base}_reglas.cc", rg)):
        texto = "\n".join(lineas) + "\n"
        ruta = carpeta / nombre
        # Unchanged files keep their time: what includes them is not rebuilt.
        if not ruta.is_file() or ruta.read_text(encoding="utf-8") != texto:
            ruta.write_text(texto, encoding="utf-8")


def main(argv):
    if len(argv) != 7:
        raise SystemExit(__doc__.rsplit("usage: ", 1)[1])
    _, xsd, base, espacio_cpp, ubicacion, descripcion, salida = argv
    try:
        gen = Generador(xsd)
        raiz = gen.lee()
    except ET.ParseError as e:
        falla(xsd, f"does not parse: {e}")
    escribe(raiz, gen, base, espacio_cpp, ubicacion, descripcion, salida)


if __name__ == "__main__":
    main(sys.argv)
