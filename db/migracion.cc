#include "db/migracion.h"

#include "db/esquema.h"
#include "db/soci_database.h"
#include "util/clock.h"

namespace zorbel::db {

namespace {

bool TablaExiste(Database& db, const char* tabla) {
  const Dialecto d(db.Engine() == "sqlite" ? Motor::kSqlite : Motor::kPostgresql);
  return db.QueryOne(d.ConsultaTablaExiste(), {{"tabla", std::string(tabla)}}).has_value();
}

}  // namespace

const std::vector<PasoMigracion>& PasosMigracion() {
  static const std::vector<PasoMigracion> pasos = {
#include "db/migraciones.inc"
  };
  return pasos;
}

int VersionActual() {
  return PasosMigracion().back().version;
}

int VersionEsquema(Database& db) {
  if (TablaExiste(db, "esquema_version")) {
    auto r = db.QueryOne("SELECT MAX(version) AS version FROM esquema_version");
    return r ? r->IntOr("version", 1) : 1;
  }
  return TablaExiste(db, "facturas") ? 1 : 0;
}

ResultadoMigracion MigrarEsquema(Database& db) {
  return MigrarEsquema(db, PasosMigracion());
}

ResultadoMigracion MigrarEsquema(Database& db, const std::vector<PasoMigracion>& pasos) {
  auto* soci_db = dynamic_cast<SociDatabase*>(&db);
  if (soci_db == nullptr) throw DbError("Esta conexión no admite migrar el esquema.");
  const bool sqlite = db.Engine() == "sqlite";
  ResultadoMigracion r;
  if (!TablaExiste(db, "facturas")) {
    throw DbError(
        "La base de datos no tiene las tablas del sistema; créela con "
        "\"zorbel-admin bd crear\".");
  }
  // The lock is taken before the version is read, so a second caller waits
  // and then finds nothing to do; invoices wait for the migration too.
  Transaccion t(db);
  if (!sqlite) db.Execute("LOCK TABLE facturas IN SHARE ROW EXCLUSIVE MODE");
  r.desde = VersionEsquema(db);
  r.hasta = r.desde;
  const int ultima = pasos.empty() ? 1 : pasos.back().version;
  if (r.desde > ultima) {
    throw DbError("La base de datos tiene la versión " + std::to_string(r.desde) +
                  " del esquema, más nueva que la " + std::to_string(ultima) +
                  " de este programa; actualice el programa.");
  }
  for (const auto& paso : pasos) {
    if (paso.version <= r.desde) continue;
    soci_db->ExecuteScript(sqlite ? paso.sqlite : paso.postgresql);
    db.Execute("INSERT INTO esquema_version (version, descripcion, aplicada) VALUES (:v, :d, :a)",
               {{"v", int64_t{paso.version}},
                {"d", std::string(paso.descripcion)},
                {"a", util::RealClock().Now()}});
    r.aplicados.push_back(&paso);
    r.hasta = paso.version;
  }
  t.Commit();
  return r;
}

}  // namespace zorbel::db
