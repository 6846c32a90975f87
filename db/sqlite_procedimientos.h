#pragma once
// Pieces shared by the SQLite procedure bodies (sqlite_*.cc). Each body runs
// inside the call's transaction (BEGIN IMMEDIATE: one writer at a time on the
// file), which SociDatabase::CallProcedure opens and commits, or rolls back
// when the body returns a code that is not positive or raises.

#include <map>
#include <string>

#include "db/database.h"
#include "db/procedimientos.h"

namespace zorbel::db::sqlite {

// Inserts one row into `tabla` with a column per declared parameter (its name
// without the "p", lower case), `cambios` replacing some values; returns the
// new row's id.
int64_t Insertar(Database& db, const std::string& tabla, const Argumentos& a,
                 const std::map<std::string, Value>& cambios = {});

bool Existe(Database& db, const std::string& sql, const Params& params);

// True when the engine refused a row for a constraint (unique, check, not
// null, foreign key).
bool EsRestriccion(const DbError& e);

int32_t AltaFacturaMaestro(Database& db, const Argumentos& a);
int32_t AltaFacturaDetalle(Database& db, const Argumentos& a);
int32_t AltaFacturaTimbrado(Database& db, const Argumentos& a);
int32_t AltaFacturaXML(Database& db, const Argumentos& a);
int32_t ActualizarFac(Database& db, const Argumentos& a);
int32_t EliminarFacturaError(Database& db, const Argumentos& a);
int32_t AltaEmpresasTimbresDet(Database& db, const Argumentos& a);
int32_t AltaContabilidad(Database& db, const Argumentos& a);

}  // namespace zorbel::db::sqlite
