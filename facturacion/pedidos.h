#pragma once
// What a command asks to issue besides an invoice of lines: a payment
// receipt (PedidoPago) or a credit note (PedidoNota), and what their
// preparation found in the stored invoices (DocumentoPreparado). The run
// fills its comprobante from them; everything else is the invoice's path.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "facturacion/comprobante.h"
#include "facturacion/run_state.h"
#include "util/clock.h"
#include "util/currency.h"
#include "util/decimal.h"

namespace zorbel::facturacion {

// One invoice paid: its folio (series and number) and the amount applied
// to it, in the invoice's currency.
struct AbonoPedido {
  std::string folio;
  util::Currency importe;
};

// A payment received ("zorbel-admin pago").
struct PedidoPago {
  std::string forma;                         // c_FormaPago, never 99
  std::optional<util::DateTime> fecha;       // when it was received; none: now
  std::string moneda = "MXN";                // the payment's currency (c_Moneda)
  std::optional<util::Decimal> tipo_cambio;  // pesos per unit of the foreign currency
  std::string operacion;                     // NumOperacion; empty: none
  std::vector<AbonoPedido> abonos;
  // The receipt this one replaces (relation 04); empty: none. Each invoice
  // it also paid keeps that receipt's installment and previous balance.
  std::string sustituye;
};

// A credit note of one invoice ("zorbel-admin nota-credito"): an amount
// before taxes that follows the invoice's taxes, or lines of products.
struct PedidoNota {
  std::string folio;
  std::optional<util::Currency> importe;
  std::string descripcion;
  std::string renglones;  // "CLAVE;CANTIDAD;PRECIO/..."; empty with an amount
  std::string relacion = "01";
  std::string forma;  // empty: the invoice's, or 15 when it was 99
};

// What the preparation of a receipt or a note found.
struct DocumentoPreparado {
  std::vector<PagoCfdi> pagos;                 // a receipt's
  std::vector<RelacionadosCfdi> relacionados;  // a note's
  int32_t IDFacturaOriginal = 0;               // a note's invoice
  // A note of products: each line's taxes, its invoice's (the products'
  // own profiles are not the ones it sold at); none for a product the
  // invoice did not sell, which keeps its own.
  std::vector<std::optional<PerfilImpuestos>> perfiles;
};

}  // namespace zorbel::facturacion
