#pragma once
// A company's own installation: the empty database that set-up commands fill.

#include "db/database.h"

namespace zorbel::db {

// Creates, in one transaction, the schema (with its version recorded), the
// SAT catalogues the run reads (db/catalogos_sat.h), the IVA rate of 16 %
// since 2010 and the basic accounts the run posts to: "VENTAS", "CLIENTES"
// and "IVA POR COBRAR" with their detail accounts "001", "001" and "16",
// and the accounts of the other taxes (AgregarCuentasImpuestos).
// Raises DbError when the database already holds the tables; on failure
// nothing is left behind.
void CrearBaseVacia(Database& db);

// Adds to the chart the accounts of the other taxes' postings that it lacks
// (found as the run finds them, by major account and detail): "IVA POR
// COBRAR"/"8" (IVA at 8 %), "IEPS POR COBRAR"/"001", "IVA RETENIDO"/"001"
// and "ISR RETENIDO"/"001", each with its major account. Runs inside the
// caller's transaction; migration step 5 runs the same statements.
void AgregarCuentasImpuestos(Database& db);

}  // namespace zorbel::db
