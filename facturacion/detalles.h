#pragma once
// The lines of an invoice whose header is stored: for every line, the
// line checks, the line record (AltaFacturaDetalle) and the line's postings
// (AbonosDetalle).

#include "db/database.h"
#include "facturacion/etapas.h"

namespace zorbel::facturacion {

// GuardarDetalles, the run's lines in order (line k is "Fila: k"): the
// checks look at each line as the run looked it up; its record and postings
// are made from its concept of the invoice `c`:
//   - a line check that fails ("No está seleccionado el producto. Fila: 2. ",
//     the IVA rules) ends it at once;
//   - a line record that is refused ends it with the procedure's code and
//     message;
//   - a posting that fails (AbonosDetalle) is said and the lines go on; the
//     result then fails after the last line.
// The result's message holds, in order, what every failed posting said and
// what ended it, so that the failure log holds every line that failed.
// The records of the lines go to the database together, then the postings
// of all of them (LlamarVarias): the same rows, ids in the lines' order and
// messages as one line after the other, in a few statements.
// Lines of the foreign customer (RFCExtranjero) without IVA are stored and
// posted like every other line. Database failures propagate as db::DbError.
Resultado GuardarDetalles(db::Database& bd, const RunState& s, const Comprobante& c);

}  // namespace zorbel::facturacion
