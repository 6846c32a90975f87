#include "db/esquema.h"

#include "db/soci_database.h"

namespace zorbel::db {

namespace sql {
extern const char* const kSqliteEsquema;
extern const char* const kPostgresqlEsquema;
extern const char* const kPostgresqlProcedimientos;
}  // namespace sql

std::string TextoEsquema(const std::string& motor) {
  if (motor == "sqlite") return sql::kSqliteEsquema;
  if (motor == "postgresql") {
    return std::string(sql::kPostgresqlEsquema) + "\n" + sql::kPostgresqlProcedimientos;
  }
  throw DbError("Motor de base de datos desconocido: " + motor + ".");
}

bool TieneEsquema(Database& db) {
  const Dialecto dialecto(db.Engine() == "sqlite" ? Motor::kSqlite : Motor::kPostgresql);
  return db.QueryOne(dialecto.ConsultaTablaExiste(), {{"tabla", "facturas"}}).has_value();
}

void CrearEsquema(Database& db) {
  auto* soci_db = dynamic_cast<SociDatabase*>(&db);
  if (soci_db == nullptr) throw DbError("Esta conexión no admite crear el esquema.");
  if (TieneEsquema(db)) {
    throw DbError("La base de datos ya tiene las tablas del sistema; no se creó nada.");
  }
  soci_db->ExecuteScript("BEGIN;\n" + TextoEsquema(db.Engine()) + "\nCOMMIT;\n");
}

}  // namespace zorbel::db
