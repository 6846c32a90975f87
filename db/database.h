#pragma once
// The administrative database behind a small interface of our own. Values
// are always bound as parameters, never pasted into SQL text. Engines: SQLite
// (an embedded file, the default) and PostgreSQL (a shared server); both
// carry the same views and procedures.
//
// SQL placeholders are written ":name" and bound by name in both engines.
// Dialect differences (first-row limits, quoted names with blanks, how a
// procedure is called) live in the engine adapters, not in callers.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "util/clock.h"
#include "util/currency.h"
#include "util/settings.h"

namespace zorbel::db {

// Raised for failures of the engine (cannot connect, bad SQL, a null read
// strictly). The message is fit to show to a person.
class DbError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A bound value. monostate is SQL null.
using Value = std::variant<std::monostate, int64_t, double, std::string, bool, util::Currency,
                           util::DateTime>;

struct Param {
  std::string name;  // without the leading ':' (procedures: "pIDFactura")
  Value value;
};
using Params = std::vector<Param>;

// One result row; column names are matched without regard to case.
class Row {
 public:
  void Add(std::string column, std::optional<std::string> text);

  bool Has(const std::string& column) const;
  bool IsNull(const std::string& column) const;
  // Strict read: a null (or a missing column) raises DbError naming the column.
  std::string Strict(const std::string& column) const;
  int32_t StrictInt(const std::string& column) const;
  double StrictDouble(const std::string& column) const;
  // As text: a null gives the empty text.
  std::string Text(const std::string& column) const;
  // Tested: a null gives `fallback`.
  int32_t IntOr(const std::string& column, int32_t fallback) const;
  double DoubleOr(const std::string& column, double fallback) const;
  std::string TextOr(const std::string& column, const std::string& fallback) const;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> cols_;
  const std::optional<std::string>* Find(const std::string& column) const;
};

// A process's hold on one invoice (Database::TomarFactura). Released when
// destroyed, or when the process ends however it ends (kill -9 included):
// it is never left behind by a dead process. Destroy it before the
// Database that gave it.
class BloqueoFactura {
 public:
  virtual ~BloqueoFactura() = default;
};

// What asking for an invoice gave: the hold, or the live process that
// holds it.
struct TomaFactura {
  std::unique_ptr<BloqueoFactura> bloqueo;  // null when another process holds it
  int64_t pid_dueno = 0;                    // that process's id; 0 when unknown
};

class Database {
 public:
  virtual ~Database() = default;

  // The first row of a query, or nothing when it has no rows.
  virtual std::optional<Row> QueryOne(const std::string& sql, const Params& params = {}) = 0;
  // Every row of a query.
  virtual std::vector<Row> Query(const std::string& sql, const Params& params = {}) = 0;
  // A statement without rows; returns the number of rows affected.
  virtual int64_t Execute(const std::string& sql, const Params& params = {}) = 0;
  // Runs a stored procedure by its name ("stpAltaFacturaMaestro;1") with
  // named, typed parameters and returns its RETURN_VALUE. Each procedure
  // runs inside one transaction.
  virtual int32_t CallProcedure(const std::string& name, const Params& params) = 0;
  // Runs the procedure `name` once for each entry of `filas`, in their
  // order, and returns each call's RETURN_VALUE in that order: the same
  // rows, ids and codes as CallProcedure called for each entry, but in as
  // few statements as the engine allows (PostgreSQL: one statement, each
  // parameter bound once as the array of its values). Every entry is run, also after one refused (a
  // caller that stops at a refusal discards its transaction). A failure of
  // the engine raises DbError as CallProcedure does; outside a transaction
  // the rows of the statement that failed are then not stored.
  virtual std::vector<int32_t> CallProcedureRows(const std::string& name,
                                                 const std::vector<Params>& filas);

  // The SQL the database speaks: "sqlite", "postgresql" or "sqlserver"
  // (bd.motor=odbc speaks the one of the server it reached).
  virtual std::string Engine() const = 0;

  // One transaction around several statements and procedure calls: on
  // SQLite it takes the write lock at once (BEGIN IMMEDIATE), so the run
  // holds the file while it stores; procedures called inside run under a
  // savepoint of it. Rollback never throws (a connection already lost has
  // ended the transaction anyway).
  // Takes the invoice `idfactura` for this process without waiting: the
  // run that issues it holds it while it lives, and whoever finishes or
  // discards it later takes it first. SQLite: a lock file per invoice
  // (flock) in the folder "<file>.bloqueos" beside the database file;
  // PostgreSQL: a session advisory lock of this connection. Raises DbError
  // when the lock cannot be asked for at all.
  virtual TomaFactura TomarFactura(int32_t idfactura) = 0;

  virtual void Begin() = 0;
  virtual void Commit() = 0;
  virtual void Rollback() noexcept = 0;
};

// Takes the invoice `idfactura` as Database::TomarFactura does, asking again
// every 50 ms while another process holds it, for at most the database's
// waiting time (bd.tiempo_espera of `ajustes`, 40 seconds by default). The
// holder's pid comes back when it never let go.
TomaFactura EsperarFactura(Database& bd, int32_t idfactura, const util::Settings& ajustes);

// The database was busy with another run or program past the waiting time
// (bd.tiempo_espera): trying again later may work. Its message says so in
// Spanish, never in the engine's words.
class DbOcupada : public DbError {
 public:
  DbOcupada();
};

// Owns an open transaction: rolled back when it goes out of scope without
// Commit (an exception, an early return).
class Transaccion {
 public:
  explicit Transaccion(Database& db) : db_(db) { db_.Begin(); }
  ~Transaccion() {
    if (abierta_) db_.Rollback();
  }
  Transaccion(const Transaccion&) = delete;
  Transaccion& operator=(const Transaccion&) = delete;
  void Commit() {
    db_.Commit();
    abierta_ = false;
  }
  void Rollback() noexcept {
    if (abierta_) db_.Rollback();
    abierta_ = false;
  }

 private:
  Database& db_;
  bool abierta_ = true;
};

// Opens the database that the settings name (util::setting::kBdMotor and
// friends); the SQLite file is relative to `carpeta_programa`. Raises
// DbError with a clear message when it cannot be reached within the
// connection time-out.
std::unique_ptr<Database> Open(const util::Settings& settings, const std::string& carpeta_programa);

// `texto` with every password a connection text can carry shown as
// "********": the value of libpq's "password=" (quoted or not), of ODBC's
// "PWD=" and "Password=" (in braces or not), the password of a URI's user
// ("postgresql://usuario:CLAVE@servidor/base") and its "password" query
// parameter (its name read with its %XX escapes). Every message or log that
// quotes a connection text, or may carry one, goes through it.
std::string OcultarClaves(const std::string& texto);

// The message of a PostgreSQL connection that failed after `transcurrido`
// seconds with the driver's `error`, the connection setting `conexion`
// quoted with its passwords hidden: what to check, in a clerk's words (the
// address, the user or password, the role or database the server lacks,
// ...), then libpq's text on one line without SOCI's English sentence. It
// names the time-out `espera` only when the failure came from it (the wait
// reached it, to libpq's whole seconds); a refusal that came at once says
// only why.
std::string MensajeSinConexion(const std::string& conexion, int espera, double transcurrido,
                               const std::string& error);

// The text that opens the PostgreSQL connection: the setting `conexion`
// (libpq's "clave=valor" words, quoted as libpq reads them, or a URI) with
// the time-out `espera` in seconds and, when not empty, `clave` as the
// password in place of any in `conexion`; written as a URI whose values are
// percent-encoded, so blanks and quotes in any value arrive whole. Raises
// DbError, without quoting `conexion`, when libpq cannot read it.
std::string ConexionPostgresql(const std::string& conexion, int espera, const std::string& clave);

// The text that opens an ODBC connection: the setting `conexion` (a
// "clave=valor;..." connection string, or the bare name of a DSN, which
// becomes "DSN=name") with `clave`, when not empty, as PWD={...} in place of
// any password it carries. A text for psqlODBC (its Driver names
// PostgreSQL) gets Protocol=7.4-0 and UseServerSidePrepare=1 where it does
// not set them: statements prepared on the server, no savepoint of the
// driver's around each one.
std::string ConexionOdbc(const std::string& conexion, const std::string& clave);

// The message of an ODBC connection that failed with the driver's SQLSTATE
// `estado` and text `error`: what to check, in a clerk's words, then the
// driver's text; passwords hidden.
std::string MensajeSinConexionOdbc(const std::string& conexion, const std::string& estado,
                                   const std::string& error);

// How Open treats an SQLite file that does not exist yet: kExistente (the
// run) refuses it with a message saying to create the database first;
// kCrear (zorbel-admin bd crear) creates the empty file. PostgreSQL
// databases are created on the server; both modes open them alike.
enum class Apertura { kExistente, kCrear };
std::unique_ptr<Database> Open(const util::Settings& settings, const std::string& carpeta_programa,
                               Apertura apertura);

}  // namespace zorbel::db
