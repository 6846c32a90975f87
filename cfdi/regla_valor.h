#pragma once
// What a complement's schema says of one attribute's value, and the check of
// a value against it. The bindings written from the SAT's schemas
// (cfdi/generar_enlaces.py) give one ReglaValor per attribute
// (TXML<Element>::Regla_<Attribute>()).

#include <span>
#include <string>
#include <string_view>

namespace zorbel::cfdi {

// What a complement's schema says of one attribute's value.
struct ReglaValor {
  std::string_view atributo{};  // "CURP"
  bool requerido = false;
  // The XSD's type name as written ("iedu:tCURP", "catComExt:c_INCOTERM",
  // "catCFDI:c_Pais", "xs:decimal" ...); for a type written inside the
  // attribute, the base of its restriction.
  std::string_view tipo{};
  // A SAT catalogue type without enumeration here ("c_Pais"), else empty:
  // the value is checked against the catalogue elsewhere.
  std::string_view catalogo{};
  // The xs:pattern, empty when none (several patterns of one type joined
  // with "|": any of them).
  std::string_view patron{};
  // In characters (UTF-8 code points); -1 none (xs:length sets both).
  int min_longitud = -1, max_longitud = -1;
  std::span<const std::string_view> valores{};  // the enumeration, empty when none
  // Numeric facets as written, empty when none.
  std::string_view min_inclusivo{}, min_exclusivo{}, max_inclusivo{};
  int digitos_fraccion = -1;  // xs:fractionDigits, -1 none
  // whiteSpace collapse: the value is collapsed before the checks, as a
  // validator does.
  bool colapsa = false;
  std::string_view fijo{};  // the attribute's fixed value ("1.0"), empty when none
  // The built-in XSD type the value belongs to ("xs:string", "xs:decimal",
  // "xs:int"); empty for a catalogue of catCFDI.
  std::string_view base{};
};

// Why `valor` does not fit `regla`, as a Spanish sentence that names the
// attribute ("el atributo CURP no tiene la forma que pide el esquema del SAT
// (...)", "el valor «Licenciatura» de nivelEducativo no es uno de los del
// esquema: Preescolar, Primaria, ..."); empty when it fits. An empty value of
// a required attribute is a problem; of an optional one, not (an optional
// attribute is left out rather than written empty). A catalogue of catCFDI
// (`regla.catalogo`) is not checked here.
std::string ProblemaDeValor(const ReglaValor& regla, std::string_view valor);

// The value as a validator sees it under whiteSpace collapse: tabs, line
// ends and runs of spaces become one space, none at either end.
std::string ColapsarEspacios(std::string_view valor);

// -1, 0 or 1 as the decimal text `a` is less than, equal to or greater than
// `b`, exactly, whatever their digits ("0.0010" equals "0.001"). Both must
// be decimal numbers in the XSD's form (EsDecimalXsd).
int CompararDecimales(std::string_view a, std::string_view b);

// True when `texto` is an xs:decimal: an optional sign, digits, an optional
// point with digits (at least one digit in all).
bool EsDecimalXsd(std::string_view texto);

}  // namespace zorbel::cfdi
