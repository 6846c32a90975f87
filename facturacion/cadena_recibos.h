#pragma once
// The chain of an invoice's payment receipts and what stands in its way:
// each receipt pays an installment that starts where the earlier ones left
// the invoice, so a receipt is taken out of the chain only when it is the
// last one, or when a receipt that replaces it (relation 04, `zorbel-admin
// pago --sustituye`) takes its place with the same installment. Receipts
// and notes still in issuance keep their invoice from being cancelled.

#include <cstdint>
#include <string>
#include <vector>

#include "db/database.h"
#include "facturacion/factura_guardada.h"
#include "util/currency.h"

namespace zorbel::facturacion {

// One document a stored receipt pays, as the receipt recorded it.
struct ParcialidadGuardada {
  int32_t IDFactura = 0;  // the invoice paid
  std::string Folio;      // its series and number
  int NumParcialidad = 0;
  util::Currency ImpSaldoAnt, ImpPagado, ImpAcreditado;
};

// The documents the receipt `idrecibo` pays, in its order.
std::vector<ParcialidadGuardada> DocumentosDelRecibo(db::Database& bd, int32_t idrecibo);

// Why the stored document `r` cannot be cancelled for `motivo` with the
// replacement `folio_sustituto` (motivo 01), for what is related to it, as
// sentences; empty when nothing is. A receipt or note of it still in
// issuance (named by its folio); for a receipt, a later receipt not
// cancelled of one of the invoices it pays, unless the replacement pays that
// invoice in the same installment; a replacement of another kind.
std::string ProblemaCancelarRelacionados(db::Database& bd, const guardada::Registro& r,
                                         const std::string& motivo,
                                         const std::string& folio_sustituto);

// Why nothing more may be paid or credited on the invoice `idfactura` (of
// folio `folio`) while a receipt of it in force is replaced by another not
// yet cancelled (both count in its balance until then); empty when none is.
std::string ProblemaReciboSinCancelar(db::Database& bd, int32_t idfactura,
                                      const std::string& folio);

}  // namespace zorbel::facturacion
