#pragma once
// The schema's version and the steps that bring a database made by an older
// program to the current schema (the list is written by db/generar_sql.py
// into db/migraciones.inc).

#include <string>
#include <vector>

#include "db/database.h"

namespace zorbel::db {

struct PasoMigracion {
  int version;
  const char* descripcion;
  const char* sqlite;
  const char* postgresql;
  const char* sqlserver;
};

// The steps, oldest first.
const std::vector<PasoMigracion>& PasosMigracion();

// The version of the schema this program makes.
int VersionActual();

// The version of `db`'s schema: 0 without the system's tables, 1 for a
// database made before versions were recorded, else the highest recorded.
int VersionEsquema(Database& db);

struct ResultadoMigracion {
  int desde = 0;
  int hasta = 0;
  std::vector<const PasoMigracion*> aplicados;
};

// Runs, in one transaction, every step above the database's version and
// records each; a database already current is left as it is. Two callers at
// once are serialised (the second finds the work done). A database without
// the program's mark (see MarcarBase) is migrated only when it holds every
// table and procedure of the first schema (ours, made before the mark), and
// is marked then. Raises DbError when the database has no schema, is
// another program's, is newer than this program, or a step fails (nothing
// is changed then).
ResultadoMigracion MigrarEsquema(Database& db);
// The same with a list of steps of one's own (tests).
ResultadoMigracion MigrarEsquema(Database& db, const std::vector<PasoMigracion>& pasos);

}  // namespace zorbel::db
