#pragma once
// The comprobante of the run's invoice, filled from the run state once its
// amounts are computed and its header stored.

#include <string>

#include "facturacion/comprobante.h"
#include "facturacion/run_state.h"
#include "util/clock.h"

namespace zorbel::facturacion {

// The Ingreso of the run, dated `fecha`: the series and number, the company
// as issuer, the customer as receiver (the generic RFC of the general
// public takes the issuer's postal code, regime 616 and use S01, whatever
// the customer's record says), the catalogues' payment method and form,
// use and export key, the currency (Catalogos::CveMoneda with its decimals
// and, but for MXN and XXX, its exchange rate; when it has no code, the
// constants' name: "Pesos" MXN, "Dólares" USD with the constants' exchange
// rate, any other without a code), one concept per line with its discount,
// its object of tax (the profile's, else the catalogue's) and, for object
// 02, its taxes as computed (IEPS, IVA at its rate or exempt, ISR and IVA
// withheld; a line without a profile carries its IVA as it always has),
// and the invoice's figures. Texts are trimmed and cleaned of line breaks
// as the document carries them.
Comprobante ComprobanteDeLaCorrida(const RunState& e, const util::DateTime& fecha);

// The concept of one line of the run, as ComprobanteDeLaCorrida writes it.
ConceptoCfdi ConceptoDeLaLinea(const RunState& e, const LineaFactura& linea);

// The c_Moneda code of the constants' currency: "Pesos" MXN, "Dólares"
// USD, empty for any other name.
std::string ClaveMonedaDe(const Constantes& k);

// The invoice's currency code: Catalogos::CveMoneda, or when it is empty
// the constants' (ClaveMonedaDe).
std::string ClaveMonedaDeLaCorrida(const RunState& e);

// The policy of the run's postings.
PolizaCfdi PolizaDeLaCorrida(const RunState& e);

}  // namespace zorbel::facturacion
