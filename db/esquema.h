#pragma once
// The reference administrative database: tables, views and procedures of the
// engine that `db` runs on, carried inside the program.

#include <cstdint>
#include <string>

#include "db/database.h"

namespace zorbel::db {

// Creates every table, view and procedure in an empty database. Raises
// DbError when the database already holds the tables, or on any failure;
// on PostgreSQL the whole schema is created in one transaction, so a failure
// leaves nothing behind.
void CrearEsquema(Database& db);

// True when the database already holds the invoice table.
bool TieneEsquema(Database& db);

// The SQL texts of the schema of `motor` ("sqlite" or "postgresql").
std::string TextoEsquema(const std::string& motor);

// The mark that tells this program's databases from any other that happens
// to hold a table of the same name: on SQLite the file header's
// application_id is kIdAplicacionSqlite; on PostgreSQL the table
// zorbel_marca holds the row 'zorbel'. CrearEsquema and CrearBaseVacia set
// it in their transaction; MigrarEsquema sets it on a database of ours made
// before the mark.
inline constexpr std::int32_t kIdAplicacionSqlite = 0x5A6F7262;  // "Zorb"
void MarcarBase(Database& db);
bool TieneMarca(Database& db);

}  // namespace zorbel::db
