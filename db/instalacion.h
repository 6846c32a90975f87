#pragma once
// A company's own installation: the empty database that set-up commands fill.

#include "db/database.h"

namespace zorbel::db {

// Creates, in one transaction, the schema (with its version recorded), the
// SAT catalogues the run reads (db/catalogos_sat.h), the IVA rate of 16 %
// since 2010 and the basic accounts the run posts to: "VENTAS", "CLIENTES"
// and "IVA POR COBRAR" with their detail accounts "001", "001" and "16".
// Raises DbError when the database already holds the tables; on failure
// nothing is left behind.
void CrearBaseVacia(Database& db);

}  // namespace zorbel::db
