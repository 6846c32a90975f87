/*
 * Builds a new company database. CrearBaseVacia runs its steps inside one transaction: the
 * engine's schema script, the SAT catalogues, the fixed rows of kBase and the tax accounts, then
 * MarcarBase records the schema version. AgregarCuentasImpuestos only executes the included
 * statements and leaves the transaction to its caller.
 */
#include "db/instalacion.h"

#include "db/catalogos_sat.h"
#include "db/esquema.h"
#include "db/soci_database.h"

namespace zorbel::db {

namespace {

constexpr const char* kBase[] = {
    "INSERT INTO porcentajes_anuales (tipoporcentaje, ejercicio, porcentaje) VALUES "
    "('IVA', 2010, 16)",
    "INSERT INTO cuentas_contables (numcuenta, nomcuenta, nomctamayorfijo, nomcuentafijo, "
    "esctamayor, posicion) VALUES "
    "('4100', 'VENTAS', 'VENTAS', '', 1, 0), "
    "('4100-001', 'VENTAS NACIONALES', 'VENTAS', '001', 0, 1), "
    "('1105', 'CLIENTES', 'CLIENTES', '', 1, 0), "
    "('1105-001', 'CLIENTES NACIONALES', 'CLIENTES', '001', 0, 1), "
    "('1180', 'IVA POR COBRAR', 'IVA POR COBRAR', '', 1, 0), "
    "('1180-016', 'IVA POR COBRAR 16%', 'IVA POR COBRAR', '16', 0, 1)",
};

constexpr const char* kCuentasImpuestos[] = {
#include "db/cuentas_impuestos.inc"
};

}  // namespace

void AgregarCuentasImpuestos(Database& db) {
  for (const char* sql : kCuentasImpuestos) db.Execute(sql);
}

void CrearBaseVacia(Database& db) {
  // Only a SociDatabase can run a multi-statement script, so any other connection is refused
  // before anything is written.
  auto* soci_db = dynamic_cast<SociDatabase*>(&db);
  if (soci_db == nullptr) throw DbError("Esta conexión no admite crear el esquema.");
  if (TieneEsquema(db)) {
    throw DbError("La base de datos ya tiene las tablas del sistema; no se creó nada.");
  }
  // Commit is the last step, so a throw from the script, the catalogues or the accounts leaves
  // nothing behind.
  Transaccion t(db);
  soci_db->ExecuteScript(TextoEsquema(db.Engine()));
  sat::CargarCatalogos(db);
  for (const char* sql : kBase) db.Execute(sql);
  AgregarCuentasImpuestos(db);
  MarcarBase(db);
  t.Commit();
}

}  // namespace zorbel::db
