#include "db/migracion.h"

#include "db/esquema.h"
#include "db/soci_database.h"
#include "util/clock.h"

namespace zorbel::db {

namespace {

bool TablaExiste(Database& db, const char* tabla) {
  const Dialecto d(Dialecto::MotorDe(db.Engine()));
  return db.QueryOne(d.ConsultaTablaExiste(), {{"tabla", std::string(tabla)}}).has_value();
}

// The tables and (on PostgreSQL) procedures of the first schema of this
// program, which every later one keeps.
constexpr const char* kTablasPrimeras[] = {"cat_regimenfiscal",
                                           "empresas",
                                           "pacs",
                                           "empresas_folios",
                                           "empresas_timbres",
                                           "empresas_timbres_det",
                                           "porcentajes_anuales",
                                           "monedas",
                                           "cat_metodopago",
                                           "cat_formapago",
                                           "cat_usocfdi",
                                           "cat_exportacion",
                                           "cat_objetoimp",
                                           "cat_tiporelacion",
                                           "cat_prodserv",
                                           "cat_claveunidad",
                                           "cuentas_contables",
                                           "clientes",
                                           "productos",
                                           "rfc",
                                           "meses",
                                           "facturas",
                                           "facturas_detalles",
                                           "facturas_timbrado",
                                           "facturas_xml",
                                           "contabilidad",
                                           "cheques",
                                           "depositos"};
constexpr const char* kProcedimientosPrimeros[] = {
    "stpaltafacturamaestro",   "stpaltafacturadetalle", "stpaltafacturatimbrado",
    "stpaltafacturaxml",       "stpactualizarfac",      "stpaltaempresastimbresdet",
    "stpeliminarfacturaerror", "stpaltacontabilidad"};

// A database of this program made before it was marked: it holds every
// table (and procedure) of the first schema. Another program's database
// that merely has a table "facturas" does not.
bool EsPropiaSinMarca(Database& db) {
  for (const char* tabla : kTablasPrimeras) {
    if (!TablaExiste(db, tabla)) return false;
  }
  if (db.Engine() == "sqlite") return true;
  const bool sqlserver = db.Engine() == "sqlserver";
  for (const char* proc : kProcedimientosPrimeros) {
    if (sqlserver) {
      if (!db.QueryOne("SELECT 1 FROM sys.procedures WHERE schema_id = SCHEMA_ID() "
                       "AND LOWER(name) = :nombre",
                       {{"nombre", std::string(proc)}})) {
        return false;
      }
      continue;
    }
    if (!db.QueryOne("SELECT 1 FROM pg_proc p JOIN pg_namespace s ON s.oid = p.pronamespace "
                     "WHERE s.nspname = current_schema() AND p.proname = :nombre",
                     {{"nombre", std::string(proc)}})) {
      return false;
    }
  }
  return true;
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
  if (db.Engine() == "sqlserver") {
    db.QueryOne("SELECT COUNT(*) AS n FROM facturas WITH (TABLOCKX, HOLDLOCK)");
  } else if (!sqlite) {
    db.Execute("LOCK TABLE facturas IN SHARE ROW EXCLUSIVE MODE");
  }
  if (!TieneMarca(db)) {
    if (!EsPropiaSinMarca(db)) {
      throw DbError(
          "La base de datos no es de este programa: no tiene su marca ni todas sus tablas y "
          "procedimientos; no se cambió nada. Revise el ajuste bd.archivo o bd.conexion.");
    }
    // Ours from before the mark: marked with the rest of the migration.
    MarcarBase(db);
  }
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
    soci_db->ExecuteScript(sqlite                       ? paso.sqlite
                           : db.Engine() == "sqlserver" ? paso.sqlserver
                                                        : paso.postgresql);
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
