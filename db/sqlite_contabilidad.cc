// Procedure bodies of the stamp balance and the accounting on SQLite. They
// match the PL/pgSQL functions of postgresql/procedimientos.sql code for code.
#include "db/sqlite_procedimientos.h"
#include "util/strings.h"

namespace zorbel::db::sqlite {

int32_t AltaEmpresasTimbresDet(Database& db, const Argumentos& a) {
  const int64_t paquete = a.Int("pIDEmpresaTimbre");
  // The balance falls by one in the statement that tests it: never below 0.
  if (db.Execute("UPDATE empresas_timbres SET saldo = saldo - 1 "
                 "WHERE idempresatimbre = :id AND saldo > 0",
                 {{"id", paquete}}) == 0) {
    return Existe(db, "SELECT 1 FROM empresas_timbres WHERE idempresatimbre = :id",
                  {{"id", paquete}})
               ? -142
               : -141;
  }
  return static_cast<int32_t>(Insertar(db, "empresas_timbres_det", a));
}

int32_t AltaContabilidad(Database& db, const Argumentos& a) {
  if (a.IsNull("pIDCuentaContable") || a.Int("pIDCuentaContable") <= 0) return -400;
  if (a.IsNull("pImporte") || a.Money("pImporte") <= util::Currency()) return -401;
  if (a.IsNull("pTipoMovimiento") || util::Trim(a.Text("pTipoMovimiento")).empty()) return -402;
  if (a.IsNull("pNumMovimiento") || a.Int("pNumMovimiento") <= 0) return -403;
  try {
    return static_cast<int32_t>(Insertar(db, "contabilidad", a));
  } catch (const DbError& e) {
    if (EsRestriccion(e)) return -404;
    throw;
  }
}

}  // namespace zorbel::db::sqlite
