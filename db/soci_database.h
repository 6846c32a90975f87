#pragma once
// The Database interface over a SOCI session: SQLite and PostgreSQL through
// their own client libraries, and any server ODBC reaches (PostgreSQL, SQL
// Server) through ODBC.

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/database.h"
#include "db/dialecto.h"

namespace soci {
class session;
}

namespace zorbel::db {

class SociDatabase final : public Database {
 public:
  // Takes an open session of the engine `motor`. `bloqueos` is the folder
  // of the invoices' lock files (SQLite; PostgreSQL locks on the server).
  SociDatabase(std::unique_ptr<soci::session> session, Motor motor,
               std::filesystem::path bloqueos = {});
  // An open session reached as `dialecto` says (ODBC sessions: the engine
  // the server named itself).
  SociDatabase(std::unique_ptr<soci::session> session, Dialecto dialecto,
               std::filesystem::path bloqueos = {});
  ~SociDatabase() override;
  SociDatabase(const SociDatabase&) = delete;
  SociDatabase& operator=(const SociDatabase&) = delete;

  std::optional<Row> QueryOne(const std::string& sql, const Params& params = {}) override;
  std::vector<Row> Query(const std::string& sql, const Params& params = {}) override;
  int64_t Execute(const std::string& sql, const Params& params = {}) override;
  int32_t CallProcedure(const std::string& name, const Params& params) override;
  std::vector<int32_t> CallProcedureRows(const std::string& name,
                                         const std::vector<Params>& filas) override;
  std::string Engine() const override { return dialecto_.Nombre(); }
  TomaFactura TomarFactura(int32_t idfactura) override;
  void Begin() override;
  void Commit() override;
  void Rollback() noexcept override;

  // Runs a script of several statements without parameters (the schema).
  // SQL Server's scripts are split into batches at the lines "GO".
  void ExecuteScript(const std::string& script);

  const Dialecto& dialecto() const { return dialecto_; }

 private:
  // The engine's text of a statement and its placeholders' names, as the
  // dialect translated it the first time this connection ran it.
  struct Traduccion {
    std::string texto;
    std::vector<std::string> nombres;
    // Prepared once and run again with new values (SQLite and PostgreSQL
    // through their own client libraries).
    bool reutilizable = false;
    // A statement that may change the schema (CREATE, ALTER, DROP...): the
    // kept statements are let go of before it runs.
    bool cambia_esquema = false;
  };
  // A statement prepared once on this connection, with the values it is
  // bound to (they stay put: the engine reads them at each execution).
  struct Preparada;

  Traduccion& Traducida(const std::string& sql);
  // Runs `t` with `params`, through the connection's prepared statement
  // when it is reusable.
  std::vector<Row> Correr(Traduccion& t, const Params& params, size_t max_rows, int64_t* affected);
  // `de_nuevo`: the statement is run a second time, prepared afresh after
  // the server dropped the plan of the kept one.
  std::vector<Row> EjecutarPreparada(Traduccion& t, std::vector<Ligado> valores, size_t max_rows,
                                     int64_t* affected, bool de_nuevo = false);
  // Lets go of a kept statement. PostgreSQL: its name on the server is
  // deallocated later, once no transaction is open (a transaction a
  // failure aborted refuses DEALLOCATE, and a failing DEALLOCATE would
  // abort a transaction that had not failed).
  void Soltar(std::unique_ptr<Preparada> p);
  void OlvidarPreparadas();
  void SoltarPendientes();
  // ODBC, once no transaction is open: frees the statements let go of.
  void LiberarSoltadasOdbc();
  // Turns the exception being handled into DbOcupada or DbError.
  [[noreturn]] void ErrorDelMotor() const;
  // Runs engine text with positional values; keeps up to `max_rows` rows.
  std::vector<Row> Run(const std::string& text, const std::vector<Ligado>& valores, size_t max_rows,
                       int64_t* affected);
  std::vector<Ligado> Valores(const std::vector<std::string>& nombres, const Params& params) const;

  // DbOcupada when the engine's last error says the database was busy.
  void SiOcupada() const;
  // SQLite: a DbError that says what to do when the last error was of the
  // file (not a database, damaged, read-only, disk full...).
  void SiFallaElArchivo() const;
  TomaFactura TomarFacturaPostgresql(int32_t idfactura);
  TomaFactura TomarFacturaSqlServer(int32_t idfactura);
  // ODBC: a batch run as it is, every result read (errors of later
  // statements come with their results), and a SQL Server procedure call.
  void LoteOdbc(const std::string& lote);
  int32_t LlamarSqlServer(const Argumentos& args);
  // ODBC: "BEGIN", "COMMIT" and "ROLLBACK" are the driver's transaction
  // calls; true when `sql` was one of them.
  bool TransaccionOdbc(const std::string& sql);

  std::unique_ptr<soci::session> session_;
  Dialecto dialecto_;
  std::filesystem::path bloqueos_;
  bool nombre_puesto_ = false;   // application_name names this process
  bool en_transaccion_ = false;  // ODBC: a transaction of the caller is open
  std::unordered_map<std::string, Traduccion> traducciones_;
  // Declared after the session: they are finalized before it closes.
  std::unordered_map<std::string, std::unique_ptr<Preparada>> preparadas_;
  // PostgreSQL: names of statements let go of, still prepared on the server.
  std::vector<std::string> por_soltar_;
  // ODBC: statements let go of inside a transaction, freed once it ends.
  // psqlODBC names a statement on the server by its handle's address and,
  // in a transaction a failure aborted, deallocates a freed one only after
  // the transaction: a new handle at the same address would meet the old
  // name still there.
  std::vector<std::unique_ptr<Preparada>> soltadas_odbc_;
};

// A client library's text of a failure on one line, without SOCI's English
// sentence in front ("Cannot establish connection to the database.").
std::string DetalleDelMotor(const std::string& error);

// What to do about SQLite's error `codigo` (its primary or extended code)
// on the database file `archivo`, when it is one of the file (not a
// database, damaged, read-only, cannot be opened, disk full, read or write
// failed); empty for any other.
std::string MensajeSqlite(int codigo, const std::string& archivo);

// The database behind an open ODBC session, in the dialect of the server it
// reached (SQL_DBMS_NAME); raises DbError for a server of another kind.
std::unique_ptr<Database> AbrirSesionOdbc(std::unique_ptr<soci::session> session);

// Runs a procedure body of the SQLite engine (which has no procedures of its
// own) on `db`, already inside the call's transaction. Returns the
// RETURN_VALUE.
int32_t EjecutarProcedimientoSqlite(Database& db, const Argumentos& args);

}  // namespace zorbel::db
