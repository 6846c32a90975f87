#pragma once
// Balances, payment receipts and credit notes over the stored invoices.
//
// The balance of a stamped invoice of income is its total less the
// amounts paid by its receipts and the totals of its credit notes, counting
// only the receipts and notes in force (stamped, not cancelled): the view
// vista_saldos_facturas says which, in one place. A receipt stores one row
// per invoice it pays (facturas_pagos) with its installment and balances,
// so every balance is computed from stored rows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/database.h"
#include "facturacion/comprobante.h"
#include "facturacion/etapas.h"
#include "facturacion/pedidos.h"
#include "facturacion/resultado.h"
#include "util/clock.h"
#include "util/currency.h"

namespace zorbel::facturacion {

// The balance of one stored invoice of income.
struct SaldoFactura {
  int32_t IDFactura = 0, IDCliente = 0, NumFactura = 0;
  std::string NumCliente, RFC, Nombre, Serie, Folio, UUID, MetodoPago, EstadoEmision;
  util::DateTime Fecha;
  util::Currency Total, Pagado, Acreditado;
  int Parcialidades = 0;  // receipts in force that paid it
  int EnEmision = 0;      // its receipts and notes sealed but not stamped yet
  bool Vigente = false;   // stamped and not cancelled
  // Its cancellation asked and not settled by the SAT yet: no payment nor
  // credit note is taken.
  bool EnCancelacion = false;
  util::Currency Saldo() const { return Total - Pagado - Acreditado; }
};

// An amount of money as typed ("1500.50"): above zero, at most two decimals;
// nothing otherwise.
std::optional<util::Currency> LeerImporte(const std::string& texto);
// Whether `operacion` can be a payment's NumOperacion: 1 to 100
// characters, no vertical bar.
bool OperacionValida(const std::string& operacion);
// What is wrong with `texto` as the exchange rate of a payment
// ("--tipo-cambio ..."), or nothing: the SAT's TipoCambioP is above zero
// with at most six decimals, and the rate at most kTipoCambioMaximo.
std::string ProblemaTipoCambioPago(const std::string& texto);
// The largest exchange rate of a payment, in pesos per unit: beyond every
// currency of c_Moneda, and small enough for its equivalence (ten
// decimals) and the payment's figures in pesos.
inline constexpr int64_t kTipoCambioMaximo = 1000000;
// What is wrong with `texto` as a credit note's description (the concept's
// Descripcion, cleaned as the run cleans it), or nothing: 1 to 1000
// characters, no vertical bar.
std::string ProblemaDescripcion(const std::string& texto);
// What `folio` names when it is not an invoice of income that a receipt
// pays or a note credits: "un recibo de pago" or "una nota de crédito";
// empty otherwise (an invoice, or nothing).
std::string OtroDocumento(db::Database& bd, const std::string& folio);

// The balance of the invoice of `folio` (series and number), or of id
// `idfactura`; nothing when there is no such invoice of income.
std::optional<SaldoFactura> SaldoDeFactura(db::Database& bd, const std::string& folio);
std::optional<SaldoFactura> SaldoDeFacturaId(db::Database& bd, int32_t idfactura);
// The stamped invoices in force paid in installments (PPD) with something
// left to pay, oldest first; only the customer's of `rfc` when it is given.
std::vector<SaldoFactura> SaldosAbiertos(db::Database& bd, const std::string& rfc);

// What a receipt or a note takes from a stored invoice's document: its
// currency and decimals, total, the object of tax of its payment (02 when
// some concept is 02) and its taxes per tax, factor and rate (from its
// concepts, in its currency).
struct DocumentoFactura {
  std::string Moneda = "MXN", FormaPago;
  int Decimales = 2;
  util::Currency Total;
  std::optional<util::Decimal> TipoCambio;
  std::string ObjetoImp = "01";
  std::vector<ImpuestoPagoCfdi> impuestos;
};
// Nothing when `xml` is not a CFDI 4.0 whose figures can be read.
std::optional<DocumentoFactura> LeerDocumentoFactura(const std::string& xml);

// The document paid of a receipt: `abono` applied to the invoice of
// balance `saldo` and document `doc`, in the payment of currency `moneda_p`
// at `tipo_cambio` (pesos per unit of the foreign currency). Fills the
// installment, balances, equivalence and ImpuestosDR.
DocumentoPagado DocumentoDelAbono(const SaldoFactura& saldo, const DocumentoFactura& doc,
                                  util::Currency importe, const std::string& moneda_p,
                                  std::optional<util::Decimal> tipo_cambio);

// Why the receipt of `pedido` cannot be issued, sentence by sentence
// (empty: it can): `saldos[i]` and `docs[i]` are those of pedido.abonos[i]
// (nothing when the folio has no invoice; then `otros[i]`, when given, is
// what it names instead, as OtroDocumento says); `fecha_pago` is the
// payment's date, `ahora` the receipt's.
std::string ProblemaPago(const PedidoPago& pedido,
                         const std::vector<std::optional<SaldoFactura>>& saldos,
                         const std::vector<std::optional<DocumentoFactura>>& docs,
                         const util::DateTime& fecha_pago, const util::DateTime& ahora,
                         const std::vector<std::string>& otros = {});

// The receipt's or note's preparation (Etapas::PrepararDocumento).
Resultado PrepararPago(db::Database& bd, Corrida& c);

// The note's preparation: its invoice read and checked (stamped, in force,
// with a balance, nothing of it in issuance), the invoice's customer,
// currency and G02, and its lines: the products asked, or for an amount
// one line per IVA of the invoice with the invoice's taxes.
Resultado PrepararNota(db::Database& bd, Corrida& c);

// The run's comprobante made a receipt (CP01, XXX, zero figures, the one
// concept "Pago" and the payments prepared) or a note (type E, related to
// its invoice), as c.pago and c.nota ask; an invoice is left as it is.
void CompletarComprobante(const Corrida& c, Comprobante* comprobante);

// The records of a receipt inside the transaction that stores it: the
// balances read again (a receipt or note stored meanwhile fails it), one
// row per document paid, its one line, and its postings: the bank against
// the customer, and the IVA of what was paid from "por cobrar" to
// "cobrado".
Resultado RegistrarPago(db::Database& bd, const Comprobante& c);

// Whether a note of `total` fits the balance of its invoice (and nothing
// of the invoice is in issuance); the refusal says why.
Resultado NotaCabeEnElSaldo(db::Database& bd, util::Currency total, int32_t id_factura_original);

// The note's record of its invoice inside the transaction that stores it:
// refused when its total is larger than the invoice's balance read again
// (or something of the invoice is in issuance); else the header is related
// to the invoice (idfacturaoriginal, the relation's type).
Resultado RegistrarNota(db::Database& bd, const Comprobante& c, int32_t id_factura_original);

}  // namespace zorbel::facturacion
