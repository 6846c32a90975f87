#pragma once
// The accounting entries of an invoice. Debits ("Cargo"): the customer's
// account is charged the invoice's Total, which is after withholdings; a tax
// the customer withholds is an asset of ours until the customer pays it to
// the SAT, so IVA and ISR withheld are debited to their own accounts (IVA /
// ISR retenido por cobrar). Credits ("Abono"), per line: its sales account
// for its base (Importe − Descuento: the sale net of its discount, the base
// of its taxes), the IVA it transfers to the account of its rate (16 % or
// 8 %) and the IEPS to the IEPS account. A zero amount posts nothing. A
// credit note (type E) undoes a sale: the same postings the other way.
//
// Every amount is in MXN: an invoice in another currency has each amount
// converted at its exchange rate and rounded to the cent. The charge is what
// balances the credits less the withholdings, so the entries of one invoice
// always balance exactly: in MXN it is the Total itself; in another currency
// it is the Total converted give or take the cents the separate roundings
// leave (half a cent per posting at most). Every entry of one invoice
// carries the same movement number and policy. Entries go through stpAltaContabilidad;1 in the
// common pattern of app/procedimiento.h.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// What a posting of an invoice is for (its account and its message).
enum class Partida { cliente, ventas, iva, iva8, ieps, ret_iva, ret_isr };

struct AsientoFactura {
  Partida partida;
  Asiento asiento;
};

// The postings of the invoice `c`, in MXN and balanced: the charge, then per
// concept (in the order of c.conceptos) its sales credit and its taxes in
// document order. `error` is set, and nothing should be posted, when a tax
// has an amount but no account in the chart (the message names the account
// to create) or when the invoice's figures do not add up (a Total that is
// not SubTotal − Descuento + transfers − withholdings).
struct AsientosFactura {
  Asiento cargo;
  std::vector<std::vector<AsientoFactura>> conceptos;
  std::string error;
};
AsientosFactura AsientosDeLaFactura(const Comprobante& c);

// `importe` converted at `tipo_cambio` (none: MXN already) and rounded to
// the cent, half away from zero.
util::Currency EnPesos(util::Currency importe, std::optional<util::Decimal> tipo_cambio);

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

// The customer charge of the invoice `c`: its Total (in MXN) to the
// customer's account, in its policy. When the invoice's postings cannot be
// made (AsientosFactura::error) nothing is posted and the result is code 0
// with that message. The caller adds "No se guardó el movimiento de cargo al
// cliente. " on failure.
Resultado AltaCargoCliente(db::Database& bd, const Comprobante& c);

// The entries of `concepto` of `c`: the sales credit, then its taxes; when every entry made
// succeeded, ActualizarNumLog(3). A tax with an amount and no account fails before anything of the
// line is posted, with the message that names the account. The entries are sent together
// (LlamarVarias); the first refused is the result (those after it were sent with it: the caller
// undoes the save), carrying the procedure's message followed by "No se guardó el movimiento de
// abono a la subcuenta de ventas. ", "... al iva. ", "... al iva al 8 %. ", "... al ieps. ", "No se
// guardó el movimiento de cargo al iva retenido. " or "... al isr retenido. ".
Resultado AbonosDetalle(db::Database& bd, const Comprobante& c, const ConceptoCfdi& concepto);

// AbonosDetalle of each of `conceptos` (concepts of `c`) in their order, the
// entries of all of them sent together (LlamarVarias): each concept's result
// as AbonosDetalle gives it; ActualizarNumLog(3) made once, after the
// entries, when any concept's entries all succeeded.
std::vector<Resultado> AbonosDetalles(db::Database& bd, const Comprobante& c,
                                      const std::vector<const ConceptoCfdi*>& conceptos);

// What an invoice still holds in the books, in pesos at its own exchange
// rate: its customer's charge and the IVA it transferred at 16 % and at 8 %
// not yet collected (what its postings, its credit notes' and its earlier
// receipts' leave).
struct PendienteDeCobro {
  util::Currency cliente, iva16, iva8;
};

// The part of `pendiente` that a payment of `pagado` out of the balance
// `saldo_anterior` (both in the invoice's currency) settles: in proportion,
// each figure rounded to the cent, half away from zero; the whole of it
// when the payment leaves nothing, so that the last installment closes the
// invoice exactly whatever the earlier ones rounded.
PendienteDeCobro ParteCobrada(const PendienteDeCobro& pendiente, util::Currency pagado,
                              util::Currency saldo_anterior);

// One invoice a receipt pays and the part of its books the payment settles.
struct DocumentoCobrado {
  int32_t IDFactura = 0;
  PendienteDeCobro parte;
};

// The accounts of a receipt's postings (0: not in the chart).
struct CuentasCobro {
  int32_t banco = 0, cliente = 0;
  int32_t iva16_por_cobrar = 0, iva16_cobrado = 0, iva8_por_cobrar = 0, iva8_cobrado = 0;
  int32_t utilidad = 0, perdida = 0;
};

enum class PartidaCobro { banco, cliente, iva16, iva8, utilidad, perdida };

struct AsientoCobro {
  PartidaCobro partida;
  Asiento asiento;
  int32_t IDFactura = 0;  // the invoice it settles; 0: the receipt as a whole
};

// The postings of a receipt, balanced, in pesos: the bank charged what was
// received at the payment's rate (`banco`); for each invoice, its customer
// credited its part and its IVA moved from "por cobrar" to "cobrado", at the
// invoice's rate; what the bank received above the customers' parts
// credited to exchange gain, below them charged to exchange loss. A zero
// amount posts nothing; every posting carries the rate `tipo_cambio`. An
// account of 0 is left as it is: the caller refuses it with the partida's
// name.
std::vector<AsientoCobro> AsientosDelCobro(util::Currency banco,
                                           const std::vector<DocumentoCobrado>& documentos,
                                           const CuentasCobro& cuentas, util::Currency tipo_cambio);

// LlamadaAltaContabilidad of a posting that settles the invoice
// `id_factura` (0: none), which it names as its second reference
// (pIDDocumentoRef2, pDocumentoRef2 "Fac").
LlamadaProcedimiento LlamadaAltaContabilidad(const PolizaCfdi& poliza, const Asiento& a,
                                             int32_t id_factura);

}  // namespace zorbel::facturacion
