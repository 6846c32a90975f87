#pragma once
// The lines of an invoice whose header is stored: for every line, the
// line checks, the line record (AltaFacturaDetalle) and the line's postings
// (AbonosDetalle).

#include "app/etapas.h"
#include "db/database.h"

namespace zorbel::app {

// GuardarDetalles, the run's lines in order (line k is "Fila: k"), each with
// the figures CalcularTotales gave it:
//   - a line check that fails appends its message ("No está seleccionado el
//     producto. Fila: 2. ", the IVA rules) and the result is false at once;
//   - a line record that is refused ends with false (its message in
//     `Mensajes`);
//   - a posting that fails sets HayError and the loop goes on; the result is
//     then false after the last row.
// Lines of the foreign customer (RFCExtranjero) without IVA are stored and
// posted like every other line.
//
// Each procedure wrapper clears `Mensajes` before its own checks; the
// messages of a line whose postings failed are kept here and come back,
// ahead of anything said later, in `Mensajes` when the loop ends, so that
// the failure log holds every line that failed. Database failures propagate
// as db::DbError.
bool GuardarDetalles(db::Database& bd, Corrida& c);

}  // namespace zorbel::app
