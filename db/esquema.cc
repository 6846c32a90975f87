/*
 * Creates, detects and marks the program's administrative schema on SQLite, PostgreSQL or SQL
 * Server from SQL texts kept per engine. CrearEsquema checks TieneEsquema, runs TextoEsquema
 * through the SOCI connection and then MarcarBase inside one Transaccion, reaching Commit only
 * after both succeed. TieneMarca reads the mark back: the SQLite application_id or the row in
 * zorbel_marca.
 */
#include "db/esquema.h"

#include "db/soci_database.h"

namespace zorbel::db {

namespace sql {
extern const char* const kSqliteEsquema;
extern const char* const kPostgresqlEsquema;
extern const char* const kPostgresqlProcedimientos;
extern const char* const kSqlServerEsquema;
extern const char* const kSqlServerProcedimientos;
}  // namespace sql

std::string TextoEsquema(const std::string& motor) {
  if (motor == "sqlite") return sql::kSqliteEsquema;
  if (motor == "postgresql") {
    return std::string(sql::kPostgresqlEsquema) + "\n" + sql::kPostgresqlProcedimientos;
  }
  if (motor == "sqlserver") {
    // The "GO" line puts the procedures in batches apart from the table definitions.
    return std::string(sql::kSqlServerEsquema) + "\nGO\n" + sql::kSqlServerProcedimientos;
  }
  throw DbError("Motor de base de datos desconocido: " + motor + ".");
}

bool TieneEsquema(Database& db) {
  const Dialecto dialecto(Dialecto::MotorDe(db.Engine()));
  // The presence of the "facturas" table alone counts as having the schema.
  return db.QueryOne(dialecto.ConsultaTablaExiste(), {{"tabla", "facturas"}}).has_value();
}

void CrearEsquema(Database& db) {
  // Only the SOCI connection can run a whole script, so other connections are refused before
  // anything is written.
  auto* soci_db = dynamic_cast<SociDatabase*>(&db);
  if (soci_db == nullptr) throw DbError("Esta conexión no admite crear el esquema.");
  if (TieneEsquema(db)) {
    throw DbError("La base de datos ya tiene las tablas del sistema; no se creó nada.");
  }
  Transaccion t(db);
  soci_db->ExecuteScript(TextoEsquema(db.Engine()));
  MarcarBase(db);
  t.Commit();
}

void MarcarBase(Database& db) {
  if (db.Engine() == "sqlite") {
    // A pragma takes no bound value; the number is the program's constant.
    db.Execute("PRAGMA application_id = " + std::to_string(kIdAplicacionSqlite));
    return;
  }
  if (db.Engine() == "sqlserver") {
    db.Execute(
        "IF OBJECT_ID(N'zorbel_marca', N'U') IS NULL "
        "CREATE TABLE zorbel_marca (programa nvarchar(20) PRIMARY KEY)");
    db.Execute(
        "IF NOT EXISTS (SELECT 1 FROM zorbel_marca WHERE programa = 'zorbel') "
        "INSERT INTO zorbel_marca (programa) VALUES ('zorbel')");
    return;
  }
  // Both statements accept an existing table and row, as the SQL Server branch does, so marking
  // twice changes nothing.
  db.Execute("CREATE TABLE IF NOT EXISTS zorbel_marca (programa TEXT PRIMARY KEY)");
  db.Execute("INSERT INTO zorbel_marca (programa) VALUES ('zorbel') ON CONFLICT DO NOTHING");
}

bool TieneMarca(Database& db) {
  if (db.Engine() == "sqlite") {
    auto r = db.QueryOne("PRAGMA application_id");
    return r && r->IntOr("application_id", 0) == kIdAplicacionSqlite;
  }
  const Dialecto dialecto(Dialecto::MotorDe(db.Engine()));
  // The table is checked first so that a database without it gives false instead of a failing
  // query.
  if (!db.QueryOne(dialecto.ConsultaTablaExiste(), {{"tabla", "zorbel_marca"}})) return false;
  return db.QueryOne("SELECT 1 FROM zorbel_marca WHERE programa = 'zorbel'").has_value();
}

}  // namespace zorbel::db
