#pragma once
// What a credit note takes from the invoice it credits: the invoice's
// concepts as its lines were (key, quantity, price, base and taxes). A note
// by amount shares the amount over them in proportion to their bases, each
// share with its concepts' taxes; a note of products names products of the
// invoice, in quantities it sold and has not taken back yet, at its price
// or a lower one, with its taxes.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "facturacion/run_state.h"
#include "util/currency.h"
#include "util/decimal.h"

namespace zorbel::facturacion {

// One concept of a stored invoice.
struct ConceptoFacturado {
  std::string Clave;  // NoIdentificacion: the product's key
  util::Decimal Cantidad, ValorUnitario;
  util::Currency Base;     // Importe − Descuento, in the invoice's currency
  PerfilImpuestos perfil;  // its ObjetoImp and taxes, as a line's profile
};

// The concepts of a stored CFDI 4.0; nothing, with why in `*problema`,
// when the XML cannot be read or a concept has a tax that no line's profile
// holds (an IEPS by quota, a concept of object 02 without IVA).
std::optional<std::vector<ConceptoFacturado>> LeerConceptosFacturados(const std::string& xml,
                                                                      std::string* problema);

// One share of a note by amount: the part of the amount of the invoice's
// concepts of one tax profile.
struct ParteNota {
  PerfilImpuestos perfil;
  util::Currency importe;
};

// `importe` (before taxes) shared over `conceptos` in proportion to their
// bases: the concepts of one profile together, each profile's share
// rounded down to the currency's last digit (`decimales`) and the cents
// left given one by one to the largest remainders (ties: the larger base,
// then the profile), so that the shares add up to `importe` whatever the
// order of the concepts. Shares of zero are left out; the largest first.
// Empty when the concepts have no base.
std::vector<ParteNota> RepartirImporte(const std::vector<ConceptoFacturado>& conceptos,
                                       util::Currency importe, int decimales);

// The quantity of each product key that the credit notes of `xmls` (the
// returns in force of an invoice) took back.
std::map<std::string, util::Decimal> CantidadesDevueltas(const std::vector<std::string>& xmls);

// Why the lines of a note of products of the invoice `folio` cannot be
// issued, line by line ("El renglón 2 ..."; empty: they can). Each line
// names a product of `conceptos`, in a quantity not above what was sold
// less `devuelto` (the same key on several lines counts together), at a
// price not above its price in the invoice (net of its discount). A line
// without a price gets the invoice's; `perfiles` gets each line's taxes,
// those of the invoice's first concept of its key. A note that is not a
// return (`devolucion` false) may also name a product the invoice did not
// sell (a bonus, an advance applied): its line keeps the product's own
// taxes (no profile).
std::string ProblemaLineasDeLaFactura(const std::vector<ConceptoFacturado>& conceptos,
                                      const std::map<std::string, util::Decimal>& devuelto,
                                      const std::string& folio, bool devolucion,
                                      std::vector<LineaFactura>* lineas,
                                      std::vector<std::optional<PerfilImpuestos>>* perfiles);

}  // namespace zorbel::facturacion
