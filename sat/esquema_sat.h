#pragma once
// The SAT's schemas of CFDI 4.0, the stamp and the complements, compiled
// once per process from the copies carried in the program. The catalogue
// schema (catCFDI) is written from the SAT's catalogues.

#include <string>
#include <string_view>

#include "cfdi/esquema.h"

namespace zorbel::sat {

enum class Complementos {
  ninguno,  // CFDI 4.0 alone: a document without complements
  comunes,  // CFDI 4.0, the stamp, payments, local taxes and the small complements
  todos,    // every carried complement: also the waybill, foreign trade, payroll and the
            // others whose catalogues are large or that an invoice seldom carries
};

// A complement the SAT publishes for CFDI 4.0 (in Complemento or in a
// Concepto's ComplementoConcepto): its namespace, its name, and the schema
// file the program carries for it (empty when not carried: its content is
// then not checked locally).
struct ComplementoSat {
  std::string_view ns;
  std::string_view nombre;
  std::string_view archivo;
  bool grande = false;  // compiled only with the whole set (Complementos::todos)
};

// The SAT complement of CFDI 4.0 whose namespace is `ns`, carried or not;
// null for any other namespace.
const ComplementoSat* BuscarComplementoSat(std::string_view ns);

// The compiled schema; the first call for each set compiles it. Null when
// it does not compile (a fault of the program's data), with `*error` set.
const cfdi::xml::Esquema* EsquemaCfdi40(Complementos complementos, std::string* error);

// The catCFDI schema the program carries for the set, written at build
// time from the catalogues (sat/catalogo_cfdi_xsd.cc): what
// CatalogoCfdiXsd gives, without reading the catalogues at run time.
std::string_view CatalogoCfdiCompilado(Complementos complementos);

// The catCFDI schema written from the catalogues: each c_* type of the SAT
// with its keys as enumerations (postal codes, products and colonias, whose
// catalogues are not carried, are plain texts). The types only foreign
// trade uses (states, municipalities, localities) are written for the whole
// set alone; outside it the units are checked by their form, their keys by
// the rule CFDI40165. Exposed for tests.
std::string CatalogoCfdiXsd(Complementos complementos = Complementos::todos);

}  // namespace zorbel::sat
