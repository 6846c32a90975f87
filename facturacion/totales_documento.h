#pragma once
// The figures of the run's invoice as its document will carry them, for a
// person to read before it is saved: SubTotal before the discounts, the
// Descuento, each transferred tax by tax, factor and rate, each
// withholding by tax, and the Total. The same concepts
// (ConceptoDeLaLinea) and sums (ImpuestosDelComprobante) as the document.

#include <string>
#include <vector>

#include "facturacion/comprobante.h"
#include "facturacion/run_state.h"
#include "util/currency.h"

namespace zorbel::facturacion {

struct TotalesDocumento {
  util::Currency SubTotal;   // the lines' Importe, before discounts
  util::Currency Descuento;  // zero when no line has one
  // Transfers first, then withholdings, each in the order the lines first
  // show them; an exempt transfer has no Importe.
  std::vector<ImpuestoCfdi> impuestos;
  util::Currency Total;
};

// The figures of the run's lines (blank lines aside) as computed last
// (CalcularTotales).
TotalesDocumento TotalesDelDocumento(const RunState& e);

// How a person names one of the document's taxes: "IVA 16 %", "IVA 0 %",
// "IVA exento", "IEPS 26.5 %", "IEPS cuota 0.35", "IVA retenido", "ISR
// retenido".
std::string NombreImpuesto(const ImpuestoCfdi& impuesto);

}  // namespace zorbel::facturacion
