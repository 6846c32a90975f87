#pragma once
// The local check of a CFDI 4.0 before the PAC sees it: the SAT's schema,
// the SAT's rules (each with its CFDI40xxx code where the SAT has one), the
// SAT's catalogues and the certificate inside the document.
//
// Rules that need data a local check cannot have (the postal-code and
// product catalogues, the SAT's lists of taxpayers, the day's exchange rate)
// are reported as notes, never as failures.

#include <string>
#include <string_view>
#include <vector>

#include "util/clock.h"

namespace zorbel::sat {

enum class Gravedad { error, aviso };

struct Hallazgo {
  std::string codigo;   // "CFDI40108", or the PAC's code ("301" for the schema)
  std::string mensaje;  // Spanish, naming the node and the values
  Gravedad gravedad = Gravedad::error;
  // Where it was found: the element (as the XML layer's node, only while the
  // check runs: null in the result) and the attribute.
  const void* nodo = nullptr;
  std::string atributo;
};

struct OpcionesValidacion {
  // The present time, for a document not stamped yet: its Fecha may not lie
  // after it nor more than 72 hours before it. A stamped document is held
  // to its FechaTimbrado instead. Null: the age of an unstamped document is
  // not checked (a note says so).
  const util::Clock* reloj = nullptr;
  // False for a document not sealed yet: Sello, NoCertificado and
  // Certificado are then not checked, and may be missing.
  bool sello = true;
};

// Checks the CFDI 4.0 document `xml` (UTF-8 text). Returns every finding:
// the schema's errors ("301", with the line), then the rules' errors, then
// the notes. A value the schema refuses (a key not in a catalogue) and a
// rule names with its own code is reported once, by the rule. A text that
// does not parse, or that is not a CFDI 4.0, gives one error ("301").
// Raises nothing but std::bad_alloc.
std::vector<Hallazgo> ValidarCfdi40(std::string_view xml, const OpcionesValidacion& opciones);

// True when no finding is an error.
bool Aprobado(const std::vector<Hallazgo>& hallazgos);

// The finding as one line: "CODIGO: mensaje", a note as "AVISO CODIGO: mensaje".
std::string Linea(const Hallazgo& h);

}  // namespace zorbel::sat
