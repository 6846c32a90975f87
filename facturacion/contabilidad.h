#pragma once
// The accounting entries of an invoice: one charge ("Cargo") of the invoice
// total to the customer's account and, per line, a credit ("Abono") of the
// line subtotal to its sales account and, when the line has IVA, a credit of
// the IVA to the IVA account. Every entry of one invoice carries the same
// movement number and policy. Entries go through stpAltaContabilidad;1 in
// the common pattern of app/procedimiento.h.

#include <cstdint>
#include <string>

#include "db/database.h"
#include "facturacion/comprobante.h"
#include "facturacion/procedimiento.h"
#include "facturacion/run_state.h"

namespace zorbel::facturacion {

// The values that differ between the entries of one invoice.
struct Asiento {
  std::string TipoMovimiento;  // "Cargo" or "Abono"
  int32_t IDCuentaContable = 0;
  util::Currency Importe;
  util::Currency PorcIVA;
  util::Currency TipoCambio;
};

// The next movement number: the highest stored over the whole table plus
// one, 1 when the table is empty or its maximum is 0. Read without a lock:
// two runs at the same time can draw the same number (the procedure and the
// database decide what happens then). Raises db::DbError when the numbering
// is exhausted.
int32_t SiguienteMovimiento(db::Database& bd);

// The call as it is sent (the checks run in table order except that
// pDocumentoRef2 is tested before pIDDocumentoRef2).
LlamadaProcedimiento LlamadaAltaContabilidad(const PolizaCfdi& poliza, const Asiento& a);

// One entry. Its code is the entry id, −5, or the procedure's code; its
// message that of a failure.
Resultado AltaContabilidad(db::Database& bd, const RunState& s, const Asiento& a);

// The customer charge of the invoice `c`: its Total to the customer's
// account, in its policy. The caller adds "No se guardó el movimiento de
// cargo al cliente. " on failure.
Resultado AltaCargoCliente(db::Database& bd, const Comprobante& c);

// The entries of `concepto` of `c`: the sales credit of its subtotal to its
// sales account; when it succeeded and the line IVA is above 0, the IVA
// credit to the invoice's IVA account; when every entry made succeeded,
// ActualizarNumLog(3). A failed entry ends it: the result carries the
// procedure's message followed by "No se guardó el movimiento de abono a la
// subcuenta de ventas. " or "... al iva. ".
Resultado AbonosDetalle(db::Database& bd, const Comprobante& c, const ConceptoCfdi& concepto);

}  // namespace zorbel::facturacion
