#pragma once
// The CFDI 4.0 document written from a comprobante.

#include "cfdi/cfdv3340.h"
#include "facturacion/comprobante.h"

namespace zorbel::facturacion {

// Writes the attributes, InformacionGlobal and CfdiRelacionados (when it has
// them), issuer, receiver, concepts and taxes of `c` into `root`, in the
// order the document carries them; nothing is read from anywhere else.
// The Impuestos node, with ImpuestosDelComprobante, is written when some
// concept has a tax. Figures are written as the document has always had
// them: the totals, quantities, prices, line bases and tax amounts in the
// shortest form ("464", "150.5"), a concept's Importe and a document
// transfer's Base with the currency's decimals (two for MXN), rates and the
// exchange rate with six.
void ConstruirComprobante(const Comprobante& c, const cfdi::IXMLComprobante& root);

}  // namespace zorbel::facturacion
