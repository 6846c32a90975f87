#include "db/sqlite_procedimientos.h"

#include "db/soci_database.h"
#include "util/strings.h"

namespace zorbel::db {

namespace sqlite {

int64_t Insertar(Database& db, const std::string& tabla, const Argumentos& a,
                 const std::map<std::string, Value>& cambios) {
  std::string cols, vals;
  Params params;
  const auto& decl = a.procedimiento().parametros;
  for (size_t i = 0; i < decl.size(); ++i) {
    std::string col = ColumnaDeParametro(decl[i].nombre);
    if (i > 0) {
      cols += ", ";
      vals += ", ";
    }
    cols += col;
    vals += ":" + col;
    auto it = cambios.find(col);
    params.push_back({col, it != cambios.end() ? it->second : a.valores()[i]});
  }
  db.Execute("INSERT INTO " + tabla + " (" + cols + ") VALUES (" + vals + ")", params);
  return db.QueryOne("SELECT last_insert_rowid() AS id")->StrictInt("id");
}

bool Existe(Database& db, const std::string& sql, const Params& params) {
  return db.QueryOne(sql, params).has_value();
}

bool EsRestriccion(const DbError& e) {
  return std::string(e.what()).find("constraint failed") != std::string::npos;
}

}  // namespace sqlite

int32_t EjecutarProcedimientoSqlite(Database& db, const Argumentos& args) {
  using Cuerpo = int32_t (*)(Database&, const Argumentos&);
  static const std::pair<const char*, Cuerpo> kCuerpos[] = {
      {"stpAltaFacturaMaestro;1", sqlite::AltaFacturaMaestro},
      {"stpAltaFacturaDetalle;1", sqlite::AltaFacturaDetalle},
      {"stpAltaFacturaTimbrado;1", sqlite::AltaFacturaTimbrado},
      {"stpAltaFacturaXML;1", sqlite::AltaFacturaXML},
      {"stpActualizarFac;1", sqlite::ActualizarFac},
      {"stpAltaEmpresasTimbresDet;1", sqlite::AltaEmpresasTimbresDet},
      {"stpEliminarFacturaError;1", sqlite::EliminarFacturaError},
      {"stpAltaContabilidad;1", sqlite::AltaContabilidad},
  };
  for (const auto& [nombre, cuerpo] : kCuerpos) {
    if (std::string(nombre) == args.procedimiento().nombre) return cuerpo(db, args);
  }
  throw DbError("No existe el procedimiento almacenado " +
                std::string(args.procedimiento().nombre) + ".");
}

}  // namespace zorbel::db
