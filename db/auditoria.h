#pragma once
// The invariants of the stored invoices, checked after the fact: what an
// operator runs after an incident (zorbel-admin auditar) and what the crash
// and concurrency runs end with. Each check is one named query that returns
// the invoices breaking it; a clean database returns no rows for any.
//
// Checks cover the issued invoices (tipofactura "Cliente"): lines that add
// up to the header, postings that balance and charge the total, a stamped
// invoice's UUID, stamped XML, stamp record and one consumed stamp, unique
// UUIDs and invoice numbers, stamps consumed against stamped invoices (an
// invoice still in issuance, sealed or stamped, holds its stamp already),
// invoices stuck half-stored and invoices whose issuance is unfinished; the
// balances and the chain of installments of the payment receipts (a receipt
// replaced by another in force, relation 04, counts as its replacement), a
// foreign-currency invoice paid in full leaving its customer at zero; a
// cancelled invoice's acknowledgement and the reversal of its postings
// (document "CanFac"), which no other invoice has, and no receipt or credit
// note of it left in force.
#include <cstdint>
#include <string>
#include <vector>

#include "db/database.h"

namespace zorbel::db {

struct Violacion {
  std::string revision;   // the check's name
  int64_t idfactura = 0;  // 0 when the violation belongs to no one invoice
  std::string folio;      // serie and number ("A12"); empty when unknown
  std::string detalle;    // what is wrong, with the figures
};

struct Revision {
  const char* nombre;
  const char* descripcion;
  const char* sql;
  // The detail of one violating row.
  std::string (*detalle)(const Row& fila);
};

// Every check, in the order Auditar runs them. A new check is one more
// entry of this list (db/auditoria.cc).
const std::vector<Revision>& Revisiones();

// Runs every check; the violations in check order, then by invoice id.
// Raises DbError when a query fails.
std::vector<Violacion> Auditar(Database& bd);

}  // namespace zorbel::db
