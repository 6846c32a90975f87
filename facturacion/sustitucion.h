#pragma once
// The invoice a run replaces (relation 04), kept apart from cancelling so
// that an invoicing run carries none of the cancellation's machinery (the
// XML signature, the PAC's cancellation and status calls).

#include <string>

#include "db/database.h"
#include "facturacion/etapas.h"

namespace zorbel::facturacion {

// The document a run replaces (c.terminos.sustituye), checked before
// anything is stored and put into c.estado.sustitucion: it exists, is
// stamped by this company, is not cancelled, is the run's customer's and of
// the run's kind (an invoice for an invoice, a receipt for a receipt, a note
// for a note). What is wrong, as sentences; empty when it is right or none
// is asked.
std::string PonerSustitucion(db::Database& bd, Corrida& c);

// A stored document's kind by its tipocomprobante ("Pago", "Egreso"; an
// invoice of income otherwise), with its article as a sentence names it:
// "un recibo de pago", "una nota de crédito", "una factura".
std::string ClaseDeComprobante(const std::string& tipo_comprobante);
// Whether two stored documents are of one kind.
bool MismaClase(const std::string& tipo_a, const std::string& tipo_b);

}  // namespace zorbel::facturacion
