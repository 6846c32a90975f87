// The private schools' complement (iedu:instEducativas 1.0) on a tuition
// concept. The SAT publishes no list of errors for it: the codes IEDU-X*
// and IEDU-A1 are this program's own. The schema already says what a
// missing attribute or a version other than 1.0 is (IEDU-X2); the rules
// below name the values it refuses, and what it cannot see.
#include <algorithm>
#include <string>

#include "cfdi/esquema.h"
#include "sat/reglas.h"

namespace zorbel::sat {

namespace {

using cfdi::xml::Element;

// Namespace that identifies instEducativas elements, both in the comprobante's Complemento and
// inside ComplementoConcepto.
constexpr std::string_view kNsIedu = "http://www.sat.gob.mx/iedu";
// Matched only after the value is collapsed, and only together with a length of 18 UTF-8
// characters.
constexpr std::string_view kPatronCurp =
    "[A-Z][A,E,I,O,U,X][A-Z]{2}[0-9]{2}[0-1][0-9][0-3][0-9][M,H,X][A-Z]{2}"
    "[B,C,D,F,G,H,J,K,L,M,N,Ñ,P,Q,R,S,T,V,W,X,Y,Z]{3}[0-9,A-Z][0-9]";
// Paired with a separate length check of 12 or 13 characters, which the pattern alone doesn't
// enforce.
constexpr std::string_view kPatronRfc =
    "[A-Z,Ñ,&]{3,4}[0-9]{2}[0-1][0-9][0-3][0-9][A-Z,0-9]?[A-Z,0-9]?[0-9,A-Z]?";

// Spaces collapsed, as the schema reads a collapsed value.
std::string Colapsado(std::string_view s) {
  std::string r;
  for (char ch : s) {
    const bool blanco = ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r';
    if (blanco) {
      // A run of blanks becomes one space and leading blanks are dropped; a trailing space is
      // removed at the end. E.g. "  a \t b " gives "a b".
      if (!r.empty() && r.back() != ' ') r += ' ';
    } else {
      r += ch;
    }
  }
  if (!r.empty() && r.back() == ' ') r.pop_back();
  return r;
}

// Checks only the attributes present. Each rule reports on its own, so one element can collect
// several errors, each prefixed with nombre.
void Alumno(Contexto& c, const Element& iedu, const std::string& nombre) {
  const std::string alumno = iedu.GetAttribute("nombreAlumno");
  // The blank test uses the collapsed value, while the '|' test looks at the raw one.
  if (iedu.HasAttribute("nombreAlumno") &&
      (Colapsado(alumno).empty() || alumno.find('|') != std::string::npos)) {
    c.informe.Error("IEDU-X7",
                    nombre + ": nombreAlumno (\"" + alumno +
                        "\") debe traer el nombre del alumno, sin el carácter |.",
                    iedu, "nombreAlumno");
  }
  if (const auto curp = iedu.FindAttribute("CURP")) {
    const std::string v = Colapsado(*curp);
    // Any result from the pattern match other than true is reported.
    if (util::Utf8Length(v) != 18 || cfdi::xml::CoincideConPatron(kPatronCurp, v) != true) {
      c.informe.Error("IEDU-X3",
                      nombre + ": CURP (" + *curp +
                          ") no es una CURP válida (18 caracteres con el formato de la CURP).",
                      iedu, "CURP");
    }
  }
  if (const auto nivel = iedu.FindAttribute("nivelEducativo")) {
    static constexpr std::string_view kNiveles[] = {"Preescolar", "Primaria", "Secundaria",
                                                    "Profesional técnico",
                                                    "Bachillerato o su equivalente"};
    // After collapsing, the level must equal one of the five texts exactly, accents and case
    // included.
    if (std::find(std::begin(kNiveles), std::end(kNiveles), Colapsado(*nivel)) ==
        std::end(kNiveles)) {
      c.informe.Error("IEDU-X4",
                      nombre + ": nivelEducativo (" + *nivel +
                          ") debe ser Preescolar, Primaria, Secundaria, Profesional técnico o "
                          "Bachillerato o su equivalente.",
                      iedu, "nivelEducativo");
    }
  }
  // Only an autRVOE that collapses to nothing is refused; any other content passes.
  if (const auto rvoe = iedu.FindAttribute("autRVOE"); rvoe && Colapsado(*rvoe).empty()) {
    c.informe.Error("IEDU-X5",
                    nombre +
                        ": autRVOE debe traer la clave de la autorización o el RVOE de la "
                        "escuela; está vacío.",
                    iedu, "autRVOE");
  }
  if (const auto rfc = iedu.FindAttribute("rfcPago")) {
    const std::string v = Colapsado(*rfc);
    const size_t largo = util::Utf8Length(v);
    // Ñ counts as one character because the length is measured in UTF-8 characters.
    if (largo < 12 || largo > 13 || cfdi::xml::CoincideConPatron(kPatronRfc, v) != true) {
      c.informe.Error("IEDU-X6",
                      nombre + ": rfcPago (" + *rfc +
                          ") no es un RFC válido (12 o 13 caracteres con el formato del RFC).",
                      iedu, "rfcPago");
    }
  }
}

}  // namespace

void ReglasIedu(Contexto& c) {
  const Element& comp = c.comprobante;
  // Each instEducativas placed in the comprobante's Complemento gets IEDU-X1, and none of the
  // attribute checks.
  for (const Element& complemento : comp.ChildrenSameNs("Complemento")) {
    for (const Element& h : complemento.Children("instEducativas", kNsIedu)) {
      c.informe.Error("IEDU-X1",
                      "El complemento de instituciones educativas (iedu:instEducativas) va en el "
                      "ComplementoConcepto del concepto de la colegiatura, no en Complemento.",
                      h);
    }
  }
  // alguno records whether any Concepto carries the complement; without one the deduction notice
  // below is skipped.
  bool alguno = false;
  for (const Element& conceptos : comp.ChildrenSameNs("Conceptos")) {
    for (const Element& k : conceptos.ChildrenSameNs("Concepto")) {
      for (const Element& cc : k.ChildrenSameNs("ComplementoConcepto")) {
        for (const Element& iedu : cc.Children("instEducativas", kNsIedu)) {
          alguno = true;
          Alumno(c, iedu, Nombre(k) + "/instEducativas");
        }
      }
    }
  }
  if (!alguno) return;

  // What the parents' deduction needs and the SAT does not refuse.
  const Element receptor = comp.FirstChildSameNs("Receptor");
  const std::string rfc = receptor.GetAttribute("Rfc");
  const std::string uso = receptor.GetAttribute("UsoCFDI");
  std::string falta;
  // Each unmet condition appends a clause that starts with a space and ends with ';'. pop_back
  // then drops the last ';' so the notice ends in '.'. E.g. a UsoCFDI other than D10 together with
  // FormaPago 01 yields two clauses joined by ';'.
  if (uso != "D10") falta += " el UsoCFDI es " + uso + ", no D10;";
  // A moral-person RFC, the generic RFC or the foreign RFC all count as a receptor who is not an
  // identified individual.
  if (EsMoral(rfc) || rfc == kRfcGenerico || rfc == kRfcExtranjero) {
    falta += " el receptor (" + rfc + ") no es una persona física identificada;";
  }
  if (comp.GetAttribute("FormaPago") == "01") falta += " la FormaPago es 01 (efectivo);";
  if (!falta.empty()) {
    falta.pop_back();
    c.informe.Aviso(
        "IEDU-A1",
        "La colegiatura no servirá para el estímulo fiscal de quien la paga:" + falta + ".");
  }
}

}  // namespace zorbel::sat
