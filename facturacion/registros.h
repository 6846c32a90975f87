#pragma once
// The invoice records: every write of an invoice goes through a stored
// procedure (header, line, stamp data, XML, UUID, stamp consumed, removal of
// a failed invoice) plus one statement that marks the invoice after each
// line's postings. Each wrapper follows the common pattern of
// app/procedimiento.h unless its comment says otherwise and returns its
// Resultado: the procedure's code and the message of the call alone (a
// caller that shows it puts it in place of what was said before). What
// counts as a null parameter is said there.
// Database failures (a missing procedure, a lost connection) propagate as
// db::DbError and end the run; nothing is rolled back here.

#include <cstdint>
#include <optional>
#include <string>

#include "db/database.h"
#include "facturacion/comprobante.h"
#include "facturacion/procedimiento.h"
#include "facturacion/run_state.h"

namespace zorbel::facturacion {

// The calls as they are sent, for the wrappers below and their tests.
// `empresa` is the company row read again by id (null texts read as empty,
// a null postal code as 0), absent when the company has no row.
LlamadaProcedimiento LlamadaAltaFacturaMaestro(const RunState& s,
                                               const std::optional<db::Row>& empresa);
// The line record of concept `concepto` of `c`: its figures and ids.
LlamadaProcedimiento LlamadaAltaFacturaDetalle(const Comprobante& c, const ConceptoCfdi& concepto);
LlamadaProcedimiento LlamadaAltaFacturaTimbrado(const RunState& s);
LlamadaProcedimiento LlamadaActualizarFac(const RunState& s);
LlamadaProcedimiento LlamadaAltaEmpresasTimbresDet(const RunState& s);

// The header (stpAltaFacturaMaestro;1): reads the company row by IDEmpresa,
// then calls. Returns the new invoice id, −5, or the procedure's code
// (−128: the invoice number already exists for the company).
Resultado AltaFacturaMaestro(db::Database& bd, const RunState& s);

// One line (stpAltaFacturaDetalle;1): `linea` with its figures, of the
// invoice IDFactura. Returns the line id or a code.
Resultado AltaFacturaDetalle(db::Database& bd, const RunState& s, const LineaFactura& linea);

// The stamp data (stpAltaFacturaTimbrado;1), every parameter checked.
Resultado AltaFacturaTimbrado(db::Database& bd, const RunState& s);

// The stamped document (stpAltaFacturaXML;1): no null checks; a result not
// above 0 says "Error al almacenar el XML en la Base de datos. " (added to
// what was said before, not in its place).
Resultado AltaFacturaXML(db::Database& bd, const RunState& s, const std::string& xml);

// The UUID of the invoice (stpActualizarFac;1).
Resultado ActualizarFac(db::Database& bd, const RunState& s);

// One stamp of the package consumed (stpAltaEmpresasTimbresDet;1). The
// result has no message for a non-positive code (a null parameter still
// gives its "está vacío" messages). A FechaTimbrado that is not
// "yyyy-mm-ddThh:nn:ss" counts as a null pFechaTimbre.
Resultado AltaEmpresasTimbresDet(db::Database& bd, const RunState& s);

// Undoes a failed save (stpEliminarFacturaError;1). With no stored invoice
// (IDFactura not positive) IDFactura becomes 0 and the result is ok. On
// success IDFactura becomes 0. On failure the result carries the
// procedure's code and a message to add to what was said before (not to
// put in its place).
Resultado EliminarFacturaError(db::Database& bd, RunState& s);

// Marks the invoice: "UPDATE facturas SET numlog = :numlog WHERE idfactura =
// :idfactura" with `valor` and IDFactura.
void ActualizarNumLog(db::Database& bd, const RunState& s, int32_t valor);
// The same for the invoice `id_factura`.
void ActualizarNumLog(db::Database& bd, int32_t id_factura, int32_t valor);

}  // namespace zorbel::facturacion
