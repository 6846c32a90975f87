#pragma once
// A company's whole administrative database copied to another one, of the
// same engine or another (zorbel-admin bd copiar): every table of the schema
// but the target's own record of its schema, row by row with its ids, in one
// transaction on the target.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "db/database.h"

namespace zorbel::db {

// The tables copied, parents before the tables that name them.
const std::vector<std::string>& TablasCopiadas();
// The tables of a database of ours that are not copied: the record of how
// the target's schema was made (esquema_version) and the mark that tells
// our databases (zorbel_marca, on the servers).
const std::vector<std::string>& TablasNoCopiadas();
// The tables `db` holds (in lower case, sorted).
std::vector<std::string> TablasDeLaBase(Database& db);

struct ResultadoCopia {
  int version = 0;                                     // of both schemas
  bool esquema_creado = false;                         // made on the target
  std::vector<std::pair<std::string, int64_t>> filas;  // rows copied per table
  int64_t pendientes = 0;  // documents copied whose issuance is unfinished
};

// Copies `origen` into `destino`. The source must be ours and at the
// program's schema version; the target is empty (its schema is made, as
// `bd crear` makes it) or ours at the same version without documents
// (invoices, receipts, notes) or postings, and whatever else it holds is
// replaced. While it copies, no other process writes on the source: on
// SQLite the copy holds its write lock, on the servers a share lock of every
// table; an invoice another process is issuing is refused. Ids are kept and
// the target's identities continue after them. Raises DbError, in Spanish,
// with nothing written on the target when anything fails.
ResultadoCopia CopiarBase(Database& origen, Database& destino);

}  // namespace zorbel::db
