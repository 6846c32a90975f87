/*
 * Copies every row of this program's tables from one database to another, across SQLite, SQL
 * Server and PostgreSQL. CopiarBase throws before writing anything when the source lacks the
 * schema, the mark or the current version, holds an unknown table, or is the target itself, and
 * when the target is foreign, at another version or holds documents. It then keeps the source's
 * transaction open with table locks and the unfinished invoices taken, and in one target
 * transaction creates the schema or empties the tables. CopiarTabla fills each table parents first
 * in batched INSERTs and moves generated ids past the copied ones.
 */
#include "db/copia.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "db/dialecto.h"
#include "db/esquema.h"
#include "db/migracion.h"
#include "db/soci_database.h"
#include "util/strings.h"

namespace zorbel::db {

namespace {

// The first column of each is its id. Parents first: facturas before the
// tables that name an invoice.
const std::vector<std::string> kTablas = {"cat_regimenfiscal",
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
                                          "alumnos",
                                          "rfc",
                                          "meses",
                                          "facturas",
                                          "facturas_detalles",
                                          "facturas_timbrado",
                                          "facturas_xml",
                                          "contabilidad",
                                          "facturas_pagos",
                                          "facturas_cancelacion",
                                          "cheques",
                                          "depositos",
                                          "idempotencia"};

// Tables the copy knows but does not carry over: their presence in the source is accepted, and the
// target keeps its own rows in them, since only kTablas are emptied.
const std::vector<std::string> kNoCopiadas = {"esquema_version", "zorbel_marca"};

// At most this many values in one INSERT: below every engine's limit of
// bound values in a statement (SQL Server's 2100 the lowest).
constexpr size_t kValoresPorSentencia = 900;

// One column as the engine's catalog describes it, with name and type lowered so comparisons read
// the same on every engine.
struct Columna {
  std::string nombre;
  std::string tipo;  // the engine's name of its type, in lower case
  // True when the engine generates the column's values: SQL Server's identity property, or
  // PostgreSQL's identity or nextval default; SQLite columns are never marked.
  bool identidad = false;
};

// Declared ahead so that Columnas, defined first, can call it.
std::vector<Columna> ColumnasDelCatalogo(Database& db, const std::string& tabla);

// A column's name goes into the statements' text: only names as our schema
// writes them are taken.
bool NombreDeEsquema(const std::string& nombre) {
  // Accepts only lowercase ASCII letters, digits and underscore; names are lowered before this
  // check, so IdFactura passes as idfactura while a name with a space, quote or bracket is
  // refused.
  return !nombre.empty() && std::all_of(nombre.begin(), nombre.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

std::vector<Columna> Columnas(Database& db, const std::string& tabla) {
  // Run on both source and target, since every name goes unquoted into the SELECT and INSERT text.
  std::vector<Columna> out = ColumnasDelCatalogo(db, tabla);
  for (const auto& c : out) {
    if (!NombreDeEsquema(c.nombre)) {
      throw DbError("La tabla " + tabla + " tiene una columna de nombre \"" + c.nombre +
                    "\", que no es del esquema de este programa.");
    }
  }
  return out;
}

std::vector<Columna> ColumnasDelCatalogo(Database& db, const std::string& tabla) {
  std::vector<Columna> out;
  const Motor motor = Dialecto::MotorDe(db.Engine());
  if (motor == Motor::kSqlite) {
    // Columns come in declaration order, by cid.
    for (const Row& r :
         db.Query("SELECT name AS nombre, type AS tipo FROM pragma_table_info(:tabla) ORDER BY cid",
                  {{"tabla", tabla}})) {
      out.push_back(
          {util::ToLowerAscii(r.Strict("nombre")), util::ToLowerAscii(r.Text("tipo")), false});
    }
  } else if (motor == Motor::kSqlServer) {
    // Filtered to the connection's default schema; COLUMNPROPERTY gives 1 for an identity column,
    // and IntOr turns a null into 0.
    for (const Row& r : db.Query(
             "SELECT COLUMN_NAME AS nombre, DATA_TYPE AS tipo, COLUMNPROPERTY(OBJECT_ID("
             "QUOTENAME(TABLE_SCHEMA) + '.' + QUOTENAME(TABLE_NAME)), COLUMN_NAME, 'IsIdentity') "
             "AS identidad FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = SCHEMA_NAME() "
             "AND TABLE_NAME = :tabla ORDER BY ORDINAL_POSITION",
             {{"tabla", tabla}})) {
      out.push_back({util::ToLowerAscii(r.Strict("nombre")), util::ToLowerAscii(r.Text("tipo")),
                     r.IntOr("identidad", 0) == 1});
    }
  } else {
    for (const Row& r :
         db.Query("SELECT column_name AS nombre, data_type AS tipo, is_identity AS identidad, "
                  "column_default AS omision FROM information_schema.columns "
                  "WHERE table_schema = current_schema() AND table_name = :tabla "
                  "ORDER BY ordinal_position",
                  {{"tabla", tabla}})) {
      // A serial column's default begins with nextval(, so it counts as generated just like a
      // declared identity column.
      const bool identidad =
          r.Text("identidad") == "YES" || r.Text("omision").rfind("nextval(", 0) == 0;
      out.push_back(
          {util::ToLowerAscii(r.Strict("nombre")), util::ToLowerAscii(r.Text("tipo")), identidad});
    }
  }
  return out;
}

bool EsDecimal(const Columna& c) {
  // Matched as a prefix so that parameterized types count too, such as numeric(18,2) or
  // decimal(12,4).
  return c.tipo.rfind("numeric", 0) == 0 || c.tipo.rfind("decimal", 0) == 0;
}

bool EsFecha(const Columna& c) {
  // Prefixes cover timestamp with or without time zone and datetime2 as well as datetime; date
  // must match whole.
  return c.tipo.rfind("timestamp", 0) == 0 || c.tipo.rfind("datetime", 0) == 0 || c.tipo == "date";
}

// What the source gives of each column, read exactly: a server's numeric
// (and PostgreSQL's double) as its text (the engines' reading of a number
// keeps 15 digits).
std::string ListaLectura(Database& origen, const std::vector<Columna>& columnas) {
  // A decimal column importe on SQL Server is read as CAST(importe AS NVARCHAR(60)) AS importe, on
  // PostgreSQL as CAST(importe AS TEXT) AS importe; the alias keeps the column's name for
  // ValorDestino. SQLite's columns are read as stored.
  const Motor motor = Dialecto::MotorDe(origen.Engine());
  std::string out;
  for (const auto& c : columnas) {
    if (!out.empty()) out += ", ";
    if ((motor != Motor::kSqlite && EsDecimal(c)) ||
        (motor == Motor::kPostgresql && c.tipo == "double precision")) {
      out += (motor == Motor::kSqlServer ? "CAST(" + c.nombre + " AS NVARCHAR(60)) AS "
                                         : "CAST(" + c.nombre + " AS TEXT) AS ") +
             c.nombre;
    } else {
      out += c.nombre;
    }
  }
  return out;
}

int64_t Contar(Database& db, const std::string& tabla) {
  // The table name is concatenated, so callers pass only fixed names; no row gives 0.
  auto r = db.QueryOne("SELECT COUNT(*) AS n FROM " + tabla);
  return r ? r->StrictInt("n") : 0;
}

// The source's tables held against writers until the copy ends (the
// caller's transaction on the source is open).
void RetenerOrigen(Database& origen) {
  // Locks taken here last until the source's transaction ends, which in CopiarBase is after the
  // target commits.
  const Motor motor = Dialecto::MotorDe(origen.Engine());
  // SQLite: the transaction already holds the file's write lock.
  if (motor == Motor::kSqlite) return;
  if (motor == Motor::kPostgresql) {
    std::string lista;
    for (const auto& t : kTablas) lista += (lista.empty() ? "" : ", ") + t;
    // One LOCK TABLE over every copied table; SHARE mode lets other sessions read but blocks their
    // writes until this transaction ends.
    origen.Execute("LOCK TABLE " + lista + " IN SHARE MODE");
    return;
  }
  for (const auto& t : kTablas) {
    // The count is discarded: the query is run for its hints, TABLOCK taking a shared lock on the
    // whole table and HOLDLOCK keeping it to the transaction's end.
    origen.Query("SELECT COUNT(*) AS n FROM " + t + " WITH (TABLOCK, HOLDLOCK)");
  }
}

// Every invoice whose issuance is unfinished, taken for the copy: one that
// another process is issuing (or finishing, or discarding) is refused.
std::vector<std::unique_ptr<BloqueoFactura>> TomarSinTerminar(Database& origen) {
  // Each lock taken goes into the returned vector, which the caller must keep alive until the copy
  // ends.
  std::vector<std::unique_ptr<BloqueoFactura>> tomadas;
  for (const Row& r : origen.Query("SELECT idfactura, serie, numfactura FROM facturas "
                                   "WHERE estadoemision <> 'terminada' ORDER BY idfactura")) {
    TomaFactura toma = origen.TomarFactura(r.StrictInt("idfactura"));
    // One invoice that cannot be taken stops the whole copy before the target is touched; the
    // owner's pid is shown only when nonzero.
    if (!toma.bloqueo) {
      throw DbError("La factura " + r.Text("serie") + r.Text("numfactura") +
                    " la está emitiendo otro proceso" +
                    (toma.pid_dueno != 0 ? " (pid " + std::to_string(toma.pid_dueno) + ")" : "") +
                    ": espere a que termine y vuelva a copiar; no se copió nada.");
    }
    tomadas.push_back(std::move(toma.bloqueo));
  }
  return tomadas;
}

// The value as the target takes it: text (each engine converts it to the
// column's type), SQL Server's dates in the form it reads in every language.
Value ValorDestino(const Row& fila, const Columna& origen, const Columna& destino,
                   Motor motor_destino) {
  // A null in the source stays null rather than becoming empty text.
  if (fila.IsNull(origen.nombre)) return std::monostate{};
  std::string texto = fila.Text(origen.nombre);
  // A date column bound for SQL Server, read as YYYY-MM-DD hh:mm:ss, becomes YYYY-MM-DDThh:mm:ss;
  // the length and space checks leave shorter or other forms unchanged.
  if (motor_destino == Motor::kSqlServer && EsFecha(destino) && texto.size() >= 19 &&
      texto[10] == ' ') {
    texto[10] = 'T';
  }
  return texto;
}

int64_t CopiarTabla(Database& origen, Database& destino, const std::string& tabla) {
  // Both catalogs are read: source names choose what is read and written, target types steer
  // ValorDestino, target identity flags decide the reseeding.
  const std::vector<Columna> de = Columnas(origen, tabla);
  const std::vector<Columna> a = Columnas(destino, tabla);
  std::map<std::string, const Columna*> en_destino;
  // Pointers into a stay valid because a is not changed after this.
  for (const auto& c : a) en_destino[c.nombre] = &c;
  if (de.empty()) throw DbError("La base de origen no tiene la tabla " + tabla + ".");
  // Every source column must exist in the target; target columns missing from the source are left
  // out of the INSERT and take their defaults.
  for (const auto& c : de) {
    if (!en_destino.count(c.nombre)) {
      throw DbError("La tabla " + tabla + " de la base de destino no tiene la columna " + c.nombre +
                    ": los esquemas no son iguales; ejecute zorbel-admin bd migrar "
                    "en las dos bases.");
    }
  }
  const Motor motor = Dialecto::MotorDe(destino.Engine());
  // SQL Server refuses explicit values in an identity column unless IDENTITY_INSERT is on for that
  // table.
  const bool identidad_sqlserver =
      motor == Motor::kSqlServer &&
      std::any_of(a.begin(), a.end(), [](const Columna& c) { return c.identidad; });

  std::string nombres;
  for (const auto& c : de) nombres += (nombres.empty() ? "" : ", ") + c.nombre;
  // Every row is read at once, ordered by the first column, the id, so ids are inserted in
  // ascending order.
  const std::vector<Row> filas = origen.Query("SELECT " + ListaLectura(origen, de) + " FROM " +
                                              tabla + " ORDER BY " + de.front().nombre);
  if (identidad_sqlserver) destino.Execute("SET IDENTITY_INSERT " + tabla + " ON");
  // Rows per INSERT are 900 divided by the column count: 12 columns give 75 rows, 900 values; a
  // table of more than 900 columns still sends one row per statement.
  const size_t por_sentencia = std::max<size_t>(1, kValoresPorSentencia / de.size());
  for (size_t inicio = 0; inicio < filas.size(); inicio += por_sentencia) {
    const size_t fin = std::min(filas.size(), inicio + por_sentencia);
    std::string sql = "INSERT INTO " + tabla + " (" + nombres + ") VALUES ";
    Params params;
    for (size_t i = inicio; i < fin; ++i) {
      sql += i == inicio ? "(" : ", (";
      for (size_t j = 0; j < de.size(); ++j) {
        // Parameter names restart in each statement: a batch's row 2, column 0 binds as :v2_0.
        const std::string nombre = "v" + std::to_string(i - inicio) + "_" + std::to_string(j);
        sql += (j == 0 ? ":" : ", :") + nombre;
        params.push_back({nombre, ValorDestino(filas[i], de[j], *en_destino[de[j].nombre], motor)});
      }
      sql += ")";
    }
    destino.Execute(sql, params);
  }
  // Turned off before the next table, since SQL Server allows IDENTITY_INSERT on for only one
  // table per session at a time.
  if (identidad_sqlserver) destino.Execute("SET IDENTITY_INSERT " + tabla + " OFF");

  // The target's identities continue after the ids copied.
  for (const auto& c : a) {
    // Only generated columns, and only when rows were copied: an empty table has no largest id to
    // continue from.
    if (!c.identidad || filas.empty()) continue;
    if (motor == Motor::kPostgresql) {
      // pg_get_serial_sequence finds the column's sequence; setval to the largest id makes the
      // next generated value one past it.
      destino.Query("SELECT setval(pg_get_serial_sequence(:tabla, :columna), (SELECT MAX(" +
                        c.nombre + ") FROM " + tabla + ")) AS n",
                    {{"tabla", tabla}, {"columna", c.nombre}});
    } else if (motor == Motor::kSqlServer) {
      // The table has rows here, so MAX gives a value; CHECKIDENT RESEED to it makes the next
      // identity one higher.
      auto r = destino.QueryOne("SELECT MAX(" + c.nombre + ") AS n FROM " + tabla);
      // A number of ours, not a value from outside: DBCC takes no parameter.
      destino.Execute("DBCC CHECKIDENT ('" + tabla + "', RESEED, " +
                      std::to_string(r->StrictInt("n")) + ")");
    }
  }
  return static_cast<int64_t>(filas.size());
}

// What tells one database from another on its engine: the SQLite file; the
// server (its start), the database and the schema.
std::string IdentidadDeLaBase(Database& db) {
  // Compared in CopiarBase so that copying a database onto itself is refused.
  const Motor motor = Dialecto::MotorDe(db.Engine());
  const char* sql =
      motor == Motor::kSqlite ? "SELECT file AS id FROM pragma_database_list WHERE name = 'main'"
      : motor == Motor::kSqlServer
          ? "SELECT CAST(@@SERVERNAME AS NVARCHAR(200)) + N'|' + DB_NAME() + N'|' + "
            "SCHEMA_NAME() AS id"
          : "SELECT CAST(pg_postmaster_start_time() AS TEXT) || '|' || "
            "COALESCE(CAST(inet_server_port() AS TEXT), '') || '|' || current_database() "
            "|| '|' || current_schema() AS id";
  auto r = db.QueryOne(sql);
  // The engine name comes first, so two engines never match even on equal text; a missing row
  // leaves only the engine name.
  return db.Engine() + "|" + (r ? r->Text("id") : std::string());
}

std::string ComoSeLlama(Database& db) {
  const std::string e = db.Engine();
  // Any engine other than sqlite and sqlserver is named PostgreSQL.
  if (e == "sqlite") return "SQLite";
  if (e == "sqlserver") return "SQL Server";
  return "PostgreSQL";
}

}  // namespace

const std::vector<std::string>& TablasCopiadas() {
  return kTablas;
}
const std::vector<std::string>& TablasNoCopiadas() {
  return kNoCopiadas;
}

std::vector<std::string> TablasDeLaBase(Database& db) {
  const Motor motor = Dialecto::MotorDe(db.Engine());
  // SQLite's own tables, whose names begin with sqlite, are left out; the servers list only base
  // tables of the connection's default schema.
  const char* sql = motor == Motor::kSqlite
                        ? "SELECT name AS nombre FROM sqlite_master WHERE type = 'table' "
                          "AND name NOT LIKE 'sqlite%'"
                    : motor == Motor::kSqlServer
                        ? "SELECT TABLE_NAME AS nombre FROM INFORMATION_SCHEMA.TABLES "
                          "WHERE TABLE_SCHEMA = SCHEMA_NAME() AND TABLE_TYPE = 'BASE TABLE'"
                        : "SELECT table_name AS nombre FROM information_schema.tables "
                          "WHERE table_schema = current_schema() AND table_type = 'BASE TABLE'";
  std::vector<std::string> out;
  for (const Row& r : db.Query(sql)) out.push_back(util::ToLowerAscii(r.Strict("nombre")));
  // Lowered and sorted so the check against the known tables does not depend on the engine's case
  // or order.
  std::sort(out.begin(), out.end());
  return out;
}

ResultadoCopia CopiarBase(Database& origen, Database& destino) {
  ResultadoCopia res;
  // Every refusal up to the transactions below throws before either database is written.
  const int actual = VersionActual();
  if (!TieneEsquema(origen) || !TieneMarca(origen)) {
    throw DbError(
        "La base de datos de origen no es de este programa o no tiene sus tablas; "
        "no se copió nada.");
  }
  const int version = VersionEsquema(origen);
  // The message says which side to move: an older source is migrated first, a newer one belongs to
  // a newer program.
  if (version != actual) {
    throw DbError("La base de datos de origen tiene el esquema " + std::to_string(version) +
                  " y este programa el " + std::to_string(actual) +
                  (version < actual ? ": ejecute primero zorbel-admin bd migrar en ella"
                                    : ": use el programa que la dejó en esa versión") +
                  "; no se copió nada.");
  }
  res.version = version;
  // Every table of the source is one the copy knows.
  const std::set<std::string> conocidas = [] {
    std::set<std::string> s(kTablas.begin(), kTablas.end());
    s.insert(kNoCopiadas.begin(), kNoCopiadas.end());
    return s;
  }();
  for (const auto& t : TablasDeLaBase(origen)) {
    if (!conocidas.count(t)) {
      throw DbError("La base de datos de origen tiene la tabla " + t +
                    ", que este programa no sabe copiar; no se copió nada.");
    }
  }

  if (IdentidadDeLaBase(origen) == IdentidadDeLaBase(destino)) {
    throw DbError("La base de datos de destino es la misma de origen; no se copió nada.");
  }

  // A target without the schema has it created from the script inside the target transaction; one
  // that has it must carry the mark and the source's version.
  const bool crear = !TieneEsquema(destino);
  if (!crear) {
    if (!TieneMarca(destino)) {
      throw DbError(
          "La base de datos de destino tiene una tabla facturas pero no es de este "
          "programa; use una base vacía. No se copió nada.");
    }
    const int v = VersionEsquema(destino);
    if (v != version) {
      throw DbError("La base de datos de destino tiene el esquema " + std::to_string(v) +
                    " y la de origen el " + std::to_string(version) +
                    (v < version ? ": ejecute zorbel-admin bd migrar en la de destino (con "
                                   "bd.motor y bd.conexion de ella) y vuelva a copiar"
                                 : ": la de destino es de un programa más nuevo") +
                    "; no se copió nada.");
    }
  }

  // The source is held still while it is read: its transaction stays open
  // (SQLite: its write lock) until the copy ends, and is never committed.
  Transaccion lectura(origen);
  // Taken inside the transaction opened just above, so the locks end with it.
  RetenerOrigen(origen);
  // tomadas stays in scope to the end, keeping the unfinished invoices taken through the whole
  // copy.
  const auto tomadas = TomarSinTerminar(origen);
  // Counted inside the held source transaction and reported in the result.
  res.pendientes =
      origen.QueryOne("SELECT COUNT(*) AS n FROM facturas WHERE estadoemision <> 'terminada'")
          ->StrictInt("n");

  Transaccion escritura(destino);
  if (crear) {
    // Only the SOCI connection can run the schema script; any other Database is refused.
    auto* soci = dynamic_cast<SociDatabase*>(&destino);
    if (soci == nullptr) throw DbError("Esta conexión no admite crear el esquema.");
    soci->ExecuteScript(TextoEsquema(destino.Engine()));
    MarcarBase(destino);
    res.esquema_creado = true;
  } else {
    // Any invoice or posting already in the target refuses the copy, so folios are not repeated
    // and two ledgers are not mixed.
    const int64_t documentos = Contar(destino, "facturas");
    const int64_t asientos = Contar(destino, "contabilidad");
    if (documentos > 0 || asientos > 0) {
      throw DbError("La base de datos de destino (" + ComoSeLlama(destino) + ") ya tiene " +
                    (documentos > 0
                         ? std::to_string(documentos) + " documentos (facturas, recibos o notas)"
                         : std::to_string(asientos) + " pólizas") +
                    ": se copia sólo a una base sin documentos, para no repetir folios ni "
                    "mezclar dos contabilidades. No se copió nada.");
    }
  }
  // What the target held (its schema's rows, a company without documents)
  // gives way to the source's.
  for (auto t = kTablas.rbegin(); t != kTablas.rend(); ++t) destino.Execute("DELETE FROM " + *t);
  // The tables were emptied in reverse of kTablas, children before parents, and are filled in its
  // order, parents first, so the rows a row names already exist.
  for (const auto& t : kTablas) {
    try {
      res.filas.emplace_back(t, CopiarTabla(origen, destino, t));
    } catch (const DbOcupada&) {
      throw;
    } catch (const DbError& e) {
      throw DbError("No se pudo copiar la tabla " + t + ": " + e.what() + " No se copió nada.");
    }
  }
  // The target commits only after every table is copied; any throw before this leaves escritura
  // uncommitted.
  escritura.Commit();
  return res;
}

}  // namespace zorbel::db
