#pragma once
// The local check of the sealed CFDI 4.0 before it goes to the PAC: the
// SAT's schema, rules, catalogues and the certificate inside the document.
// A document the PAC would refuse is refused here, without a round trip and
// without spending a stamp.

#include "facturacion/etapas.h"
#include "util/clock.h"

namespace zorbel::facturacion {

// Checks `estado.emision.XMLSellado` against `reloj` (the issuer's time).
// Ok when it passes, or when the run issues no CFDI 4.0. Failed (code 0)
// saying every error, one "CODIGO: mensaje. " each after a first line that
// says the document was not sent.
Resultado RevisarAntesDelPac(const Corrida& c, const util::Clock& reloj);

}  // namespace zorbel::facturacion
