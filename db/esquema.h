#pragma once
// The reference administrative database: tables, views and procedures of the
// engine that `db` runs on, carried inside the program.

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

}  // namespace zorbel::db
