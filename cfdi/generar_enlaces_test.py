#!/usr/bin/env python3
"""A schema the binding generator does not understand stops it with a
message naming the file and the construct, and writes nothing; one it
understands gives a binding.

usage: generar_enlaces_test.py GENERAR_ENLACES_PY"""

import subprocess
import sys
import tempfile
from pathlib import Path

CABECERA = ('<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:t="urn:t" '
            'targetNamespace="urn:t" elementFormDefault="qualified">')
CASOS = [
    # (name, schema text, what the message must say; None: it is understood)
    ("choice", CABECERA + '<xs:element name="R"><xs:complexType><xs:choice>'
     '<xs:element name="A"/></xs:choice></xs:complexType></xs:element></xs:schema>',
     "xs:choice not understood"),
    ("unknown facet", CABECERA + '<xs:element name="R"><xs:complexType>'
     '<xs:attribute name="A"><xs:simpleType><xs:restriction base="xs:decimal">'
     '<xs:totalDigits value="3"/></xs:restriction></xs:simpleType></xs:attribute>'
     '</xs:complexType></xs:element></xs:schema>', "facet xs:totalDigits not understood"),
    ("attribute by reference", CABECERA + '<xs:element name="R"><xs:complexType>'
     '<xs:attribute ref="t:A"/></xs:complexType></xs:element></xs:schema>', "ref= is not understood"),
    ("type of a missing schema", CABECERA.replace('xmlns:t="urn:t"', 'xmlns:t="urn:t" xmlns:o="urn:o"') +
     '<xs:import namespace="urn:o" schemaLocation="no_esta.xsd"/><xs:element name="R"><xs:complexType>'
     '<xs:attribute name="A" type="o:t_Algo"/></xs:complexType></xs:element></xs:schema>',
     "not among the files"),
    ("two elements one class", CABECERA + '<xs:element name="R"><xs:complexType><xs:sequence>'
     '<xs:element name="A"><xs:complexType><xs:sequence><xs:element name="B"><xs:complexType/></xs:element>'
     '</xs:sequence></xs:complexType></xs:element>'
     '<xs:element name="A"><xs:complexType><xs:sequence><xs:element name="B"><xs:complexType/></xs:element>'
     '</xs:sequence></xs:complexType></xs:element>'
     '</xs:sequence></xs:complexType></xs:element></xs:schema>', "two elements give the class TXMLRA"),
    ("not XML", CABECERA + '<xs:element name="R">', "does not parse"),
    ("understood", CABECERA + '<xs:element name="R"><xs:complexType><xs:sequence>'
     '<xs:element name="H" maxOccurs="unbounded"><xs:complexType/></xs:element></xs:sequence>'
     '<xs:attribute name="A" use="required"><xs:simpleType><xs:restriction base="xs:string">'
     '<xs:enumeration value="x"/></xs:restriction></xs:simpleType></xs:attribute>'
     '</xs:complexType></xs:element></xs:schema>', None),
    ("repeated sequence", CABECERA + '<xs:element name="R"><xs:complexType><xs:sequence maxOccurs="unbounded">'
     '<xs:element name="H" minOccurs="0"><xs:complexType/></xs:element></xs:sequence>'
     '</xs:complexType></xs:element></xs:schema>', None),
]


def main():
    generador = sys.argv[1]
    fallas = []
    with tempfile.TemporaryDirectory() as tmp:
        for nombre, texto, mensaje in CASOS:
            xsd = Path(tmp) / "prueba.xsd"
            xsd.write_text(texto, encoding="utf-8")
            salida = Path(tmp) / nombre.replace(" ", "_")
            r = subprocess.run([sys.executable, generador, str(xsd), "prueba", "prueba", "urn:t/x.xsd",
                                "a test schema", str(salida)], capture_output=True, text=True)
            escrito = (salida / "cfdi" / "prueba_intf.h").is_file()
            if mensaje is None:
                if r.returncode != 0 or not escrito:
                    fallas.append(f"{nombre}: refused ({r.stderr.strip()})")
                elif "ZORBEL_XML_LIST(TXMLHList, H)" not in (salida / "cfdi" / "prueba_intf.h").read_text():
                    fallas.append(f"{nombre}: the repeated child is not a list")
            elif r.returncode == 0 or mensaje not in r.stderr or "prueba.xsd" not in r.stderr or escrito:
                fallas.append(f"{nombre}: rc={r.returncode} wrote={escrito} stderr={r.stderr.strip()!r}")
    for f in fallas:
        print(f)
    sys.exit(1 if fallas else 0)


if __name__ == "__main__":
    main()
