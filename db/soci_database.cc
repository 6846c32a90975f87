#include "db/soci_database.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string_view>

#include "db/motores_cargados.h"
#include "db/soci_incluir.h"
#include "util/bloqueo_archivo.h"
#include "util/plataforma.h"
#include "util/strings.h"

namespace zorbel::db {

namespace {

std::optional<std::string> TextoDeColumna(const soci::row& r, size_t i) {
  if (r.get_indicator(i) == soci::i_null) return std::nullopt;
  switch (r.get_properties(i).get_data_type()) {
    case soci::dt_string:
    case soci::dt_blob:
    case soci::dt_xml:
      return r.get<std::string>(i);
    case soci::dt_double:
      return TextoDoble(r.get<double>(i));
    case soci::dt_integer:
      return std::to_string(r.get<int>(i));
    case soci::dt_long_long:
      return std::to_string(r.get<long long>(i));
    case soci::dt_unsigned_long_long:
      return std::to_string(r.get<unsigned long long>(i));
    case soci::dt_date: {
      std::tm t = r.get<std::tm>(i);
      char buf[64];
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900,
                    t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
      return std::string(buf);
    }
  }
  return std::nullopt;
}

// The native handles behind the session. SOCI's libraries do not export the
// backends' type information, so the sanitizer's check of the downcast is
// switched off here.
__attribute__((no_sanitize("vptr"))) sqlite_api::sqlite3* ConexionSqlite(soci::session& s) {
  return static_cast<soci::sqlite3_session_backend*>(s.get_backend())->conn_;
}

#ifdef ZORBEL_POSTGRESQL_NATIVO
__attribute__((no_sanitize("vptr"))) PGconn* ConexionPostgresql(soci::session& s) {
  return static_cast<soci::postgresql_session_backend*>(s.get_backend())->conn_;
}
#endif

__attribute__((no_sanitize("vptr"))) SQLHDBC ConexionOdbc(soci::session& s) {
  return static_cast<soci::odbc_session_backend*>(s.get_backend())->hdbc_;
}

// The first diagnostic of an ODBC handle: its SQLSTATE, the server's own
// error number and the driver's text.
struct DiagnosticoOdbc {
  std::string estado;
  long nativo = 0;
  std::string texto;
};

DiagnosticoOdbc Diagnostico(SQLSMALLINT tipo, SQLHANDLE handle) {
  DiagnosticoOdbc d;
  SQLCHAR estado[SQL_SQLSTATE_SIZE + 1] = {};
  SQLINTEGER nativo = 0;
  SQLCHAR texto[SQL_MAX_MESSAGE_LENGTH + 1] = {};
  SQLSMALLINT largo = 0;
  if (SQL_SUCCEEDED(
          Odbc().SQLGetDiagRecA(tipo, handle, 1, estado, &nativo, texto, sizeof texto, &largo))) {
    d.estado = reinterpret_cast<const char*>(estado);
    d.nativo = nativo;
    d.texto = util::Trim(reinterpret_cast<const char*>(texto));
  }
  if (d.texto.empty()) d.texto = "el controlador ODBC no dio la causa";
  return d;
}

// SQL Server's errors of a busy database: a lock not granted within the
// session's LOCK_TIMEOUT (1222) or a deadlock victim (1205).
bool OcupadaSqlServer(long nativo) {
  return nativo == 1222 || nativo == 1205;
}

// An ODBC statement handle, freed when it goes out of scope.
class SentenciaOdbc {
 public:
  explicit SentenciaOdbc(SQLHDBC conexion) {
    if (!SQL_SUCCEEDED(Odbc().SQLAllocHandle(SQL_HANDLE_STMT, conexion, &handle_))) {
      const DiagnosticoOdbc d = Diagnostico(SQL_HANDLE_DBC, conexion);
      handle_ = SQL_NULL_HSTMT;
      throw DbError("Error de la base de datos: " + d.texto);
    }
  }
  ~SentenciaOdbc() {
    if (handle_ != SQL_NULL_HSTMT) Odbc().SQLFreeHandle(SQL_HANDLE_STMT, handle_);
  }
  SentenciaOdbc(const SentenciaOdbc&) = delete;
  SentenciaOdbc& operator=(const SentenciaOdbc&) = delete;
  SQLHSTMT get() const { return handle_; }

 private:
  SQLHSTMT handle_ = SQL_NULL_HSTMT;
};

// SQL Server's invoice locks: application locks of the session, named by
// the schema and the invoice. sp_getapplock gives 0 or 1 when granted and
// a negative number when another session holds it.
constexpr const char kTomarFacturaSqlServer[] =
    "SET NOCOUNT ON; DECLARE @recurso nvarchar(255) = CONCAT(SCHEMA_NAME(), N' factura ', :id);"
    " DECLARE @r int; EXEC @r = sp_getapplock @Resource = @recurso, @LockMode = 'Exclusive',"
    " @LockOwner = 'Session', @LockTimeout = 0;"
    " SELECT CASE WHEN @r >= 0 THEN 1 ELSE 0 END AS tomada";
constexpr const char kSoltarFacturaSqlServer[] =
    "SET NOCOUNT ON; DECLARE @recurso nvarchar(255) = CONCAT(SCHEMA_NAME(), N' factura ', :id);"
    " EXEC sp_releaseapplock @Resource = @recurso, @LockOwner = 'Session'";

// The engine's cause without the statement and its bound values (SOCI
// appends both: "... while executing \"INSERT ...\" with :p1=..., ...") and
// without the name of SOCI's function in front ("sqlite3_statement_backend::
// prepare: ").
std::string Causa(const std::string& mensaje) {
  std::string t = util::Trim(mensaje);
  for (const char* corte : {" while executing", " while preparing", " while fetching"}) {
    const size_t at = t.find(corte);
    if (at != std::string::npos) t.resize(at);
  }
  const size_t funcion = t.find("_backend::");
  const size_t fin = t.find(": ", funcion);
  if (funcion != std::string::npos && fin != std::string::npos && t.find(' ') > funcion) {
    t.erase(0, fin + 2);
  }
  return DetalleDelMotor(t);
}

// The file of the SQLite connection's main database.
std::string ArchivoSqlite(sqlite_api::sqlite3* conn) {
  const char* archivo = sqlite_api::sqlite3_db_filename(conn, "main");
  return archivo != nullptr ? archivo : "";
}

// The invoice locks of PostgreSQL: session advisory locks keyed by the
// schema (two companies in one database never meet) and the invoice id.
// The session's application_name carries the process id, so that a refused
// caller can name the run that holds the invoice.
constexpr const char kNombrarSesion[] =
    "SELECT set_config('application_name', :nombre, false) AS nombre";
constexpr const char kTomarFacturaPg[] =
    "SELECT CASE WHEN pg_try_advisory_lock(hashtext(current_schema()), CAST(:id AS integer))"
    " THEN 1 ELSE 0 END AS tomada";
constexpr const char kSoltarFacturaPg[] =
    "SELECT CASE WHEN pg_advisory_unlock(hashtext(current_schema()), CAST(:id AS integer))"
    " THEN 1 ELSE 0 END AS soltada";
constexpr const char kDuenoFacturaPg[] =
    "SELECT a.application_name AS nombre FROM pg_locks l"
    " JOIN pg_stat_activity a ON a.pid = l.pid"
    " WHERE l.locktype = 'advisory' AND l.granted AND l.objsubid = 2"
    " AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database())"
    " AND l.classid = CAST(hashtext(current_schema()) AS oid)"
    " AND l.objid = CAST(CAST(:id AS integer) AS oid)";
constexpr const char kPrefijoSesion[] = "zorbel pid ";

// How many translated texts and prepared statements a connection keeps.
constexpr size_t kMaximoEnCache = 512;

// The native statement behind a SOCI statement of the SQLite engine.
__attribute__((no_sanitize("vptr"))) sqlite_api::sqlite3_stmt* SentenciaSqlite(
    soci::statement& st) {
  return static_cast<soci::sqlite3_statement_backend*>(st.get_backend())->stmt_;
}

// The ODBC handle behind a SOCI statement of the ODBC engine.
__attribute__((no_sanitize("vptr"))) SQLHSTMT SentenciaOdbcDe(soci::statement& st) {
  return static_cast<soci::odbc_statement_backend*>(st.get_backend())->hstmt_;
}

// The name a statement of the PostgreSQL engine has on the server (empty
// until it is prepared). SOCI deallocates it when the statement is
// destroyed, and throws from the destructor when the server refuses.
#ifdef ZORBEL_POSTGRESQL_NATIVO
__attribute__((no_sanitize("vptr"))) std::string& NombrePostgresql(soci::statement& st) {
  return static_cast<soci::postgresql_statement_backend*>(st.get_backend())->statementName_;
}

// The server's answer to the statement's last run.
__attribute__((no_sanitize("vptr"))) const PGresult* ResultadoPostgresql(soci::statement& st) {
  return static_cast<soci::postgresql_statement_backend*>(st.get_backend())->result_.get_result();
}
#endif

// The SQLSTATE of a kept statement whose plan the server dropped because
// its result's columns changed under it (a table altered since it was
// prepared): "cached plan must not change result type".
constexpr const char kPlanCambiado[] = "0A000";

// A statement that may change the schema under the kept ones.
bool CambiaEsquema(const std::string& sql) {
  const std::string orden = util::ToLowerAscii(util::Trim(sql).substr(0, 8));
  for (const char* ddl : {"create ", "alter ", "drop ", "comment "}) {
    if (util::StartsWith(orden, ddl)) return true;
  }
  return false;
}

// A result of all the columns of a table ("SELECT *", "t.*"): which those
// are changes with the table, so the statement is not kept.
bool TodasLasColumnas(const std::string& sql) {
  for (size_t i = 0; i < sql.size(); ++i) {
    if (sql[i] != '*') continue;
    size_t j = i;
    while (j > 0 && std::isspace(static_cast<unsigned char>(sql[j - 1])) != 0) --j;
    if (j == 0) continue;
    const char antes = sql[j - 1];
    if (antes == ',' || antes == '.') return true;
    if (j >= 6 && util::EqualsIgnoreCaseAscii(sql.substr(j - 6, 6), "select")) return true;
  }
  return false;
}

// A statement of the session's own state rather than of the data: a
// transaction's or a savepoint's, or a setting. Through ODBC it is not
// kept prepared: the driver keeps track of the transaction by what it
// sends, and a setting sent as a prepared statement may last only as long
// as the statement's run (SQL Server's SET inside sp_prepexec).
bool OrdenDeSesion(const std::string& sql) {
  const std::string t = util::ToLowerAscii(util::Trim(sql));
  const std::string palabra = t.substr(0, t.find_first_of(" \t\r\n;"));
  for (const char* orden :
       {"begin", "commit", "rollback", "savepoint", "release", "save", "set", "start", "end",
        "abort", "prepare", "deallocate", "discard", "reset", "use"}) {
    if (palabra == orden) return true;
  }
  return false;
}

class BloqueoSqlite final : public BloqueoFactura {
 public:
  explicit BloqueoSqlite(std::unique_ptr<util::BloqueoArchivo> archivo)
      : archivo_(std::move(archivo)) {}

 private:
  std::unique_ptr<util::BloqueoArchivo> archivo_;
};

class BloqueoServidor final : public BloqueoFactura {
 public:
  BloqueoServidor(Database& bd, const char* soltar, int32_t idfactura)
      : bd_(bd), soltar_(soltar), idfactura_(idfactura) {}
  ~BloqueoServidor() override {
    try {
      bd_.Execute(soltar_, {{"id", int64_t{idfactura_}}});
    } catch (...) {
      // A lost connection has let go of the lock already.
    }
  }

 private:
  Database& bd_;
  const char* soltar_;
  int32_t idfactura_;
};

}  // namespace

DbOcupada::DbOcupada()
    : DbError(
          "La base de datos está ocupada por otra corrida u otro programa; inténtelo de nuevo en "
          "unos momentos.") {}

struct SociDatabase::Preparada {
  explicit Preparada(soci::session& s) : st(s) {}
  // What the statement points to is declared first: it outlives the
  // statement, which goes first.
  std::vector<Ligado> ligados;
  std::vector<soci::indicator> ind;
  soci::row fila;
  std::vector<std::string> columnas;  // the row's names in lower case
  soci::statement st;
};

SociDatabase::SociDatabase(std::unique_ptr<soci::session> session, Motor motor,
                           std::filesystem::path bloqueos)
    : SociDatabase(std::move(session), Dialecto(motor), std::move(bloqueos)) {}

SociDatabase::SociDatabase(std::unique_ptr<soci::session> session, Dialecto dialecto,
                           std::filesystem::path bloqueos)
    : session_(std::move(session)), dialecto_(dialecto), bloqueos_(std::move(bloqueos)) {}

void SociDatabase::SiOcupada() const {
  if (dialecto_.motor() != Motor::kSqlite || dialecto_.acceso() != Acceso::kNativo) return;
  const int codigo = sqlite_api::sqlite3_errcode(ConexionSqlite(*session_));
  if (codigo == SQLITE_BUSY || codigo == SQLITE_LOCKED) throw DbOcupada();
}

void SociDatabase::SiFallaElArchivo() const {
  if (dialecto_.motor() != Motor::kSqlite || dialecto_.acceso() != Acceso::kNativo) return;
  sqlite_api::sqlite3* conn = ConexionSqlite(*session_);
  const std::string m = MensajeSqlite(sqlite_api::sqlite3_errcode(conn), ArchivoSqlite(conn));
  if (!m.empty()) throw DbError(m);
}

std::string MensajeSqlite(int codigo, const std::string& archivo) {
  switch (codigo & 0xff) {
    case SQLITE_NOTADB:
      return "El archivo " + archivo +
             " no es una base de datos SQLite: revise que bd.archivo nombre la base de datos de "
             "Zorbel (la que crea \"zorbel-admin bd crear\") y no otro archivo.";
    case SQLITE_CORRUPT:
      return "La base de datos " + archivo +
             " está dañada: restáurela de su respaldo antes de seguir trabajando.";
    case SQLITE_READONLY:
      return "No se puede escribir en la base de datos " + archivo +
             ": revise que este usuario pueda escribir en el archivo y en su carpeta.";
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return "No se pudo abrir la base de datos " + archivo +
             ": revise que bd.archivo nombre un archivo y que este usuario pueda leerlo y "
             "escribirlo, y escribir en su carpeta.";
    case SQLITE_FULL:
      return "El disco de la base de datos " + archivo +
             " está lleno: libere espacio y vuelva a intentarlo.";
    case SQLITE_IOERR:
      return "No se pudo leer o escribir la base de datos " + archivo +
             " en el disco: revise el disco y vuelva a intentarlo.";
    default:
      return "";
  }
}

TomaFactura SociDatabase::TomarFactura(int32_t idfactura) {
  if (dialecto_.motor() == Motor::kPostgresql) return TomarFacturaPostgresql(idfactura);
  if (dialecto_.motor() == Motor::kSqlServer) return TomarFacturaSqlServer(idfactura);
  const std::filesystem::path archivo = bloqueos_ / (std::to_string(idfactura) + ".lock");
  std::unique_ptr<util::BloqueoArchivo> bloqueo;
  pid_t dueno = 0;
  std::string error;
  TomaFactura toma;
  switch (util::BloqueoArchivo::Tomar(archivo, &bloqueo, &dueno, &error)) {
    case util::BloqueoArchivo::Estado::tomado:
      toma.bloqueo = std::make_unique<BloqueoSqlite>(std::move(bloqueo));
      break;
    case util::BloqueoArchivo::Estado::ocupado:
      toma.pid_dueno = dueno;
      break;
    case util::BloqueoArchivo::Estado::error:
      throw DbError(error + ".");
  }
  return toma;
}

TomaFactura SociDatabase::TomarFacturaPostgresql(int32_t idfactura) {
  if (!nombre_puesto_) {
    QueryOne(kNombrarSesion,
             {{"nombre", kPrefijoSesion + std::to_string(util::IdDeEsteProceso())}});
    nombre_puesto_ = true;
  }
  TomaFactura toma;
  const std::optional<Row> r = QueryOne(kTomarFacturaPg, {{"id", int64_t{idfactura}}});
  if (r && r->IntOr("tomada", 0) == 1) {
    toma.bloqueo = std::make_unique<BloqueoServidor>(*this, kSoltarFacturaPg, idfactura);
    return toma;
  }
  // The holder may have let go meanwhile: then no process is named.
  if (const std::optional<Row> d = QueryOne(kDuenoFacturaPg, {{"id", int64_t{idfactura}}})) {
    const std::string nombre = d->Text("nombre");
    if (util::StartsWith(nombre, kPrefijoSesion)) {
      toma.pid_dueno = std::strtoll(nombre.c_str() + sizeof kPrefijoSesion - 1, nullptr, 10);
    }
  }
  return toma;
}

// The holder is not named: SQL Server tells the session that holds an
// application lock only to a login allowed to read the server's state.
TomaFactura SociDatabase::TomarFacturaSqlServer(int32_t idfactura) {
  TomaFactura toma;
  const std::optional<Row> r = QueryOne(kTomarFacturaSqlServer, {{"id", int64_t{idfactura}}});
  if (r && r->IntOr("tomada", 0) == 1) {
    toma.bloqueo = std::make_unique<BloqueoServidor>(*this, kSoltarFacturaSqlServer, idfactura);
  }
  return toma;
}

SociDatabase::~SociDatabase() {
  // An ODBC transaction left open is undone before the connection closes.
  if (en_transaccion_) Rollback();
#ifdef ZORBEL_POSTGRESQL_NATIVO
  // The server drops the session's statements as it closes: none is
  // deallocated now (refused in a transaction a failure aborted, impossible
  // on a lost connection).
  if (dialecto_.motor() == Motor::kPostgresql && dialecto_.acceso() == Acceso::kNativo) {
    for (auto& [clave, p] : preparadas_) NombrePostgresql(p->st).clear();
  }
#endif
}

std::vector<Ligado> SociDatabase::Valores(const std::vector<std::string>& nombres,
                                          const Params& params) const {
  std::vector<Ligado> out;
  out.reserve(nombres.size());
  for (const auto& n : nombres) {
    const Param* dado = nullptr;
    for (const auto& p : params) {
      if (util::EqualsIgnoreCaseAscii(p.name, n)) dado = &p;
    }
    if (dado == nullptr) throw DbError("Falta el valor del parámetro :" + n + " de la consulta.");
    out.push_back(dialecto_.Ligar(dado->value));
  }
  return out;
}

std::vector<Row> SociDatabase::Run(const std::string& text, const std::vector<Ligado>& valores,
                                   size_t max_rows, int64_t* affected) {
  std::vector<Row> rows;
  // On the heap: through ODBC, let go of as a kept statement is (inside a
  // transaction, freed once it ends).
  auto p = std::make_unique<Preparada>(*session_);
  try {
    // SOCI keeps pointers to the bound values: they must stay put until the
    // statement is done.
    p->ligados = valores;
    p->ind.resize(p->ligados.size());
    soci::statement& st = p->st;
    st.alloc();
    st.prepare(text, soci::details::st_one_time_query);
    for (size_t i = 0; i < p->ligados.size(); ++i) {
      Ligado& l = p->ligados[i];
      p->ind[i] = l.nulo ? soci::i_null : soci::i_ok;
      switch (l.clase) {
        case Ligado::Clase::kTexto:
          st.exchange(soci::use(l.texto, p->ind[i]));
          break;
        case Ligado::Clase::kEntero:
          st.exchange(soci::use(l.entero, p->ind[i]));
          break;
        case Ligado::Clase::kDoble:
          st.exchange(soci::use(l.doble, p->ind[i]));
          break;
      }
    }
    soci::row& r = p->fila;
    if (max_rows > 0) st.exchange(soci::into(r));
    st.define_and_bind();
    bool got = st.execute(true);
    if (affected != nullptr) *affected = st.get_affected_rows();
    while (got && rows.size() < max_rows) {
      Row row;
      for (size_t i = 0; i < r.size(); ++i) {
        row.Add(util::ToLowerAscii(r.get_properties(i).get_name()), TextoDeColumna(r, i));
      }
      rows.push_back(std::move(row));
      if (rows.size() < max_rows) got = st.fetch();
    }
  } catch (...) {
    std::exception_ptr error;
    try {
      ErrorDelMotor();
    } catch (...) {
      error = std::current_exception();
    }
    Soltar(std::move(p));
    std::rethrow_exception(error);
  }
  Soltar(std::move(p));
  return rows;
}

void SociDatabase::ErrorDelMotor() const {
  try {
    throw;
  } catch (const soci::odbc_soci_error& e) {
    if (dialecto_.motor() == Motor::kSqlServer && OcupadaSqlServer(e.native_error_code())) {
      throw DbOcupada();
    }
    throw DbError("Error de la base de datos: " +
                  util::Trim(reinterpret_cast<const char*>(e.odbc_error_message())));
  } catch (const soci::soci_error& e) {
    SiOcupada();
    SiFallaElArchivo();
    throw DbError("Error de la base de datos: " + Causa(e.what()));
  } catch (const std::logic_error&) {
    // The PostgreSQL backend of SOCI 4.0 reports some server errors of a
    // statement with bound values (a unique index, a constraint) as
    // std::out_of_range, without the server's text: still a database error,
    // for every caller that handles those.
    SiOcupada();
    throw DbError("Error de la base de datos: el servidor rechazó la instrucción.");
  }
}

SociDatabase::Traduccion& SociDatabase::Traducida(const std::string& sql) {
  auto it = traducciones_.find(sql);
  if (it != traducciones_.end()) return it->second;
  // The program's statements are a fixed set; a caller that made texts
  // without end would only make the cache start over.
  if (traducciones_.size() >= kMaximoEnCache) traducciones_.clear();
  Traduccion t;
  t.texto = dialecto_.Traducir(sql, &t.nombres);
  t.cambia_esquema = CambiaEsquema(sql);
  t.reutilizable =
      !t.cambia_esquema && !TodasLasColumnas(t.texto) &&
      (dialecto_.acceso() == Acceso::kOdbc
           ? !OrdenDeSesion(sql)
           : dialecto_.motor() == Motor::kSqlite || dialecto_.motor() == Motor::kPostgresql);
  return traducciones_.emplace(sql, std::move(t)).first->second;
}

std::vector<Row> SociDatabase::Correr(Traduccion& t, const Params& params, size_t max_rows,
                                      int64_t* affected) {
  std::vector<Ligado> valores = Valores(t.nombres, params);
  if (t.cambia_esquema) OlvidarPreparadas();
  if (t.reutilizable) return EjecutarPreparada(t, std::move(valores), max_rows, affected);
  return Run(t.texto, valores, max_rows, affected);
}

std::vector<Row> SociDatabase::EjecutarPreparada(Traduccion& t, std::vector<Ligado> valores,
                                                 size_t max_rows, int64_t* affected,
                                                 bool de_nuevo) {
  const bool odbc = dialecto_.acceso() == Acceso::kOdbc;
  [[maybe_unused]] const bool postgresql = !odbc && dialecto_.motor() == Motor::kPostgresql;
  if (odbc) LiberarSoltadasOdbc();
  [[maybe_unused]] bool sin_transaccion = false;
  (void)de_nuevo;  // used by PostgreSQL's own client alone
#ifdef ZORBEL_POSTGRESQL_NATIVO
  if (postgresql) {
    sin_transaccion =
        Postgresql().PQtransactionStatus(ConexionPostgresql(*session_)) == PQTRANS_IDLE;
    if (sin_transaccion && !por_soltar_.empty()) SoltarPendientes();
  }
#endif
  // One statement per text, whether it gives rows and the kind of each
  // value (the kind decides how it is bound).
  std::string clave = t.texto;
  clave += '\0';
  clave += max_rows > 0 ? 'f' : 'n';
  for (const Ligado& l : valores) clave += static_cast<char>('0' + static_cast<int>(l.clase));
  auto it = preparadas_.find(clave);
  const bool guardada = it != preparadas_.end();
  std::vector<Row> rows;
  try {
    if (!guardada) {
      if (preparadas_.size() >= kMaximoEnCache) OlvidarPreparadas();
      // Kept from the start: a failure half-way lets go of it as of any.
      it = preparadas_.emplace(clave, std::make_unique<Preparada>(*session_)).first;
      Preparada& p = *it->second;
      p.st.alloc();
      p.st.prepare(t.texto, soci::details::st_repeatable_query);
      // The row's description is made once, at the first run: the engine's
      // library describes a column by its declared type and a computed one
      // as text, never by the values a run gives (a contract test holds it).
      p.ligados = valores;
      p.ind.resize(valores.size());
      for (size_t i = 0; i < p.ligados.size(); ++i) {
        Ligado& l = p.ligados[i];
        switch (l.clase) {
          case Ligado::Clase::kTexto:
            p.st.exchange(soci::use(l.texto, p.ind[i]));
            break;
          case Ligado::Clase::kEntero:
            p.st.exchange(soci::use(l.entero, p.ind[i]));
            break;
          case Ligado::Clase::kDoble:
            p.st.exchange(soci::use(l.doble, p.ind[i]));
            break;
        }
      }
      if (max_rows > 0) p.st.exchange(soci::into(p.fila));
      p.st.define_and_bind();
    }
    Preparada& p = *it->second;
    for (size_t i = 0; i < valores.size(); ++i) {
      p.ind[i] = valores[i].nulo ? soci::i_null : soci::i_ok;
      p.ligados[i].texto = std::move(valores[i].texto);
      p.ligados[i].entero = valores[i].entero;
      p.ligados[i].doble = valores[i].doble;
    }
    bool got = p.st.execute(true);
    if (affected != nullptr) *affected = p.st.get_affected_rows();
    if (got && max_rows > 0 && p.columnas.size() != p.fila.size()) {
      p.columnas.clear();
      for (size_t i = 0; i < p.fila.size(); ++i) {
        p.columnas.push_back(util::ToLowerAscii(p.fila.get_properties(i).get_name()));
      }
    }
    while (got && rows.size() < max_rows) {
      Row row;
      for (size_t i = 0; i < p.fila.size(); ++i) row.Add(p.columnas[i], TextoDeColumna(p.fila, i));
      rows.push_back(std::move(row));
      if (rows.size() < max_rows) got = p.st.fetch();
    }
    // Never left running between calls: a statement that is not reset
    // would keep its read of the file open, and an ODBC cursor left open
    // blocks the connection's next statement on SQL Server. (PostgreSQL's
    // client holds the whole result: nothing stays open on the server.)
    if (odbc) {
      Odbc().SQLFreeStmt(SentenciaOdbcDe(p.st), SQL_CLOSE);
    } else if (!postgresql) {
      sqlite_api::sqlite3_reset(SentenciaSqlite(p.st));
    }
    return rows;
  } catch (...) {
    // A statement that failed is prepared afresh next time. The engine's
    // error is read before letting go of it.
    it = preparadas_.find(clave);
    std::unique_ptr<Preparada> fallida;
    if (it != preparadas_.end()) {
      fallida = std::move(it->second);
      preparadas_.erase(it);
    }
    // A kept statement whose plan the server dropped (a table altered by
    // another connection) is prepared again and run once more, when no
    // transaction was open: the failed run changed nothing then. Inside a
    // transaction the failure has aborted it, as any failure does.
#ifdef ZORBEL_POSTGRESQL_NATIVO
    if (postgresql && guardada && sin_transaccion && !de_nuevo && fallida) {
      const PGresult* r = ResultadoPostgresql(fallida->st);
      const char* estado =
          r != nullptr ? Postgresql().PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
      if (estado != nullptr && std::string_view(estado) == kPlanCambiado) {
        std::vector<Ligado> otra = fallida->ligados;
        for (size_t i = 0; i < otra.size(); ++i) otra[i].nulo = fallida->ind[i] == soci::i_null;
        Soltar(std::move(fallida));
        return EjecutarPreparada(t, std::move(otra), max_rows, affected, true);
      }
    }
#endif
    // Through ODBC the same: the driver gives the server's SQLSTATE, and
    // its own text where SOCI lost the server's.
    std::optional<DiagnosticoOdbc> diagnostico;
    if (odbc && fallida) {
      diagnostico = Diagnostico(SQL_HANDLE_STMT, SentenciaOdbcDe(fallida->st));
      if (guardada && !en_transaccion_ && !de_nuevo && diagnostico->estado == kPlanCambiado) {
        std::vector<Ligado> otra = fallida->ligados;
        for (size_t i = 0; i < otra.size(); ++i) otra[i].nulo = fallida->ind[i] == soci::i_null;
        Soltar(std::move(fallida));
        return EjecutarPreparada(t, std::move(otra), max_rows, affected, true);
      }
    }
    std::exception_ptr error;
    try {
      try {
        throw;
      } catch (const soci::odbc_soci_error&) {
        ErrorDelMotor();
      } catch (...) {
        if (!diagnostico || diagnostico->estado.empty()) ErrorDelMotor();
        if (dialecto_.motor() == Motor::kSqlServer && OcupadaSqlServer(diagnostico->nativo)) {
          throw DbOcupada();
        }
        throw DbError("Error de la base de datos: " + diagnostico->texto);
      }
    } catch (...) {
      error = std::current_exception();
    }
    Soltar(std::move(fallida));
    std::rethrow_exception(error);
  }
}

void SociDatabase::Soltar(std::unique_ptr<Preparada> p) {
  if (p == nullptr) return;
  if (dialecto_.acceso() == Acceso::kOdbc) {
    // Its cursor closed now: one left open would block the connection's
    // next statement on SQL Server.
    if (en_transaccion_) {
      if (p->st.get_backend() != nullptr) Odbc().SQLFreeStmt(SentenciaOdbcDe(p->st), SQL_CLOSE);
      soltadas_odbc_.push_back(std::move(p));
    }
    return;
  }
#ifdef ZORBEL_POSTGRESQL_NATIVO
  if (dialecto_.motor() == Motor::kPostgresql && dialecto_.acceso() == Acceso::kNativo) {
    std::string& nombre = NombrePostgresql(p->st);
    if (!nombre.empty()) por_soltar_.push_back(nombre);
    nombre.clear();
  }
#endif
}

void SociDatabase::LiberarSoltadasOdbc() {
  if (!en_transaccion_) soltadas_odbc_.clear();
}

void SociDatabase::OlvidarPreparadas() {
  for (auto& [clave, p] : preparadas_) Soltar(std::move(p));
  preparadas_.clear();
}

void SociDatabase::SoltarPendientes() {
#ifdef ZORBEL_POSTGRESQL_NATIVO
  const BibliotecaPostgresql& pq = Postgresql();
  PGconn* conn = ConexionPostgresql(*session_);
  // All in one exchange; one by one when one of them is refused.
  std::string todas;
  for (const std::string& nombre : por_soltar_) todas += "DEALLOCATE " + nombre + ";";
  std::unique_ptr<PGresult, decltype(pq.PQclear)> res(pq.PQexec(conn, todas.c_str()), pq.PQclear);
  if (pq.PQresultStatus(res.get()) != PGRES_COMMAND_OK) {
    for (const std::string& nombre : por_soltar_) {
      if (pq.PQtransactionStatus(conn) != PQTRANS_IDLE) break;
      pq.PQclear(pq.PQexec(conn, ("DEALLOCATE " + nombre).c_str()));
    }
  }
#endif
  por_soltar_.clear();
}

std::optional<Row> SociDatabase::QueryOne(const std::string& sql, const Params& params) {
  auto rows = Correr(Traducida(sql), params, 1, nullptr);
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

std::vector<Row> SociDatabase::Query(const std::string& sql, const Params& params) {
  return Correr(Traducida(sql), params, std::numeric_limits<size_t>::max(), nullptr);
}

bool SociDatabase::TransaccionOdbc(const std::string& sql) {
  if (dialecto_.acceso() != Acceso::kOdbc) return false;
  const std::string orden = util::ToLowerAscii(util::Trim(sql));
  if (orden == "begin" || orden == "begin immediate") {
    Begin();
  } else if (orden == "commit") {
    Commit();
  } else if (orden == "rollback") {
    Rollback();
  } else {
    return false;
  }
  return true;
}

int64_t SociDatabase::Execute(const std::string& sql, const Params& params) {
  if (params.empty() && TransaccionOdbc(sql)) return 0;
  int64_t affected = 0;
  Correr(Traducida(sql), params, 0, &affected);
  return affected;
}

int32_t SociDatabase::CallProcedure(const std::string& name, const Params& params) {
  const Procedimiento* proc = BuscarProcedimiento(name);
  if (proc == nullptr) throw DbError("No existe el procedimiento almacenado " + name + ".");
  Argumentos args(*proc, params);
  if (dialecto_.motor() == Motor::kSqlServer) {
    // As on SQLite, the call is its own transaction, or a savepoint of the
    // caller's: the procedure's work stays only when it returns above 0.
    const bool propia = !en_transaccion_;
    if (propia) {
      Begin();
    } else {
      Execute("SAVE TRANSACTION procedimiento");
    }
    try {
      const int32_t rv = LlamarSqlServer(args);
      if (propia) {
        if (rv > 0) {
          Commit();
        } else {
          Rollback();
        }
      } else if (rv <= 0) {
        Execute("ROLLBACK TRANSACTION procedimiento");
      }
      return rv;
    } catch (...) {
      if (propia) Rollback();
      throw;
    }
  }
  if (dialecto_.motor() == Motor::kPostgresql) {
    std::vector<Ligado> valores;
    for (const auto& v : args.valores()) valores.push_back(dialecto_.Ligar(v));
    Traduccion llamada;
    llamada.texto = dialecto_.LlamadaPostgresql(*proc);
    auto rows = EjecutarPreparada(llamada, std::move(valores), 1, nullptr);
    if (rows.empty()) throw DbError("El procedimiento " + name + " no devolvió RETURN_VALUE.");
    return rows.front().StrictInt("return_value");
  }
  // SQLite: the body runs here, alone on the file while it writes. Inside a
  // transaction of the caller it runs under a savepoint instead, as a
  // PostgreSQL function runs inside the caller's transaction.
  const bool propia = sqlite_api::sqlite3_get_autocommit(ConexionSqlite(*session_)) != 0;
  Execute(propia ? "BEGIN IMMEDIATE" : "SAVEPOINT procedimiento");
  try {
    int32_t rv = EjecutarProcedimientoSqlite(*this, args);
    if (propia) {
      Execute(rv > 0 ? "COMMIT" : "ROLLBACK");
    } else {
      if (rv <= 0) Execute("ROLLBACK TO procedimiento");
      Execute("RELEASE procedimiento");
    }
    return rv;
  } catch (...) {
    try {
      Execute(propia ? "ROLLBACK" : "ROLLBACK TO procedimiento");
      if (!propia) Execute("RELEASE procedimiento");
    } catch (const DbError&) {
      // the engine already ended the transaction
    }
    throw;
  }
}

std::vector<int32_t> SociDatabase::CallProcedureRows(const std::string& name,
                                                     const std::vector<Params>& filas) {
  // SQLite runs in the process (a call costs no trip); SQL Server's calls
  // go one by one through the ODBC call escape.
  if (dialecto_.motor() != Motor::kPostgresql || filas.size() < 2) {
    return Database::CallProcedureRows(name, filas);
  }
  const Procedimiento* proc = BuscarProcedimiento(name);
  if (proc == nullptr) throw DbError("No existe el procedimiento almacenado " + name + ".");
  // Every entry is checked before any is sent; then one array per
  // parameter over the entries, so that the statement's text is one.
  const size_t n = proc->parametros.size();
  std::vector<Ligado> todos;
  todos.reserve(filas.size() * n);
  for (const Params& p : filas) {
    Argumentos args(*proc, p);
    for (const auto& v : args.valores()) todos.push_back(dialecto_.Ligar(v));
  }
  std::vector<Ligado> arreglos(n);
  std::vector<const Ligado*> columna(filas.size());
  for (size_t i = 0; i < n; ++i) {
    for (size_t k = 0; k < filas.size(); ++k) columna[k] = &todos[k * n + i];
    arreglos[i].texto = Dialecto::ArregloPostgresql(columna);
  }
  Traduccion llamada;
  llamada.texto = dialecto_.LlamadasPostgresql(*proc);
  const auto rows = EjecutarPreparada(llamada, std::move(arreglos), filas.size(), nullptr);
  if (rows.size() != filas.size()) {
    throw DbError("El procedimiento " + name + " no devolvió RETURN_VALUE.");
  }
  std::vector<int32_t> codigos;
  codigos.reserve(filas.size());
  for (const Row& r : rows) codigos.push_back(r.StrictInt("return_value"));
  return codigos;
}

int32_t SociDatabase::LlamarSqlServer(const Argumentos& args) {
  std::vector<std::string> nombres;
  const std::string texto = Dialecto::LlamadaSqlServer(args.procedimiento(), &nombres);
  SentenciaOdbc st(ConexionOdbc(*session_));
  auto fallo = [&](const char* que) {
    const DiagnosticoOdbc d = Diagnostico(SQL_HANDLE_STMT, st.get());
    if (OcupadaSqlServer(d.nativo)) throw DbOcupada();
    throw DbError(std::string("Error de la base de datos al ") + que + " el procedimiento " +
                  args.procedimiento().nombre + ": " + d.texto);
  };
  SQLINTEGER retorno = 0;
  SQLLEN ind_retorno = 0;
  if (!SQL_SUCCEEDED(Odbc().SQLBindParameter(st.get(), 1, SQL_PARAM_OUTPUT, SQL_C_SLONG,
                                             SQL_INTEGER, 0, 0, &retorno, 0, &ind_retorno))) {
    fallo("preparar");
  }
  // The values stay put until the call is done: the driver reads them then.
  std::vector<Ligado> ligados;
  ligados.reserve(args.valores().size());
  for (const auto& v : args.valores()) ligados.push_back(dialecto_.Ligar(v));
  std::vector<SQLLEN> ind(ligados.size());
  SQLHDESC ipd = SQL_NULL_HDESC;
  Odbc().SQLGetStmtAttr(st.get(), SQL_ATTR_IMP_PARAM_DESC, &ipd, 0, nullptr);
  for (size_t i = 0; i < ligados.size(); ++i) {
    Ligado& l = ligados[i];
    const auto n = static_cast<SQLUSMALLINT>(i + 2);
    SQLRETURN rc = SQL_ERROR;
    switch (l.clase) {
      case Ligado::Clase::kTexto:
        ind[i] = l.nulo ? SQL_NULL_DATA : static_cast<SQLLEN>(l.texto.size());
        // Unicode on the server (nvarchar): the driver converts the
        // client's UTF-8 without the database's code page in between.
        rc = Odbc().SQLBindParameter(st.get(), n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_WVARCHAR,
                                     l.texto.empty() ? 1 : l.texto.size(), 0, l.texto.data(),
                                     static_cast<SQLLEN>(l.texto.size()), &ind[i]);
        break;
      case Ligado::Clase::kEntero:
        ind[i] = l.nulo ? SQL_NULL_DATA : 0;
        rc = Odbc().SQLBindParameter(st.get(), n, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                                     &l.entero, 0, &ind[i]);
        break;
      case Ligado::Clase::kDoble:
        ind[i] = l.nulo ? SQL_NULL_DATA : 0;
        rc = Odbc().SQLBindParameter(st.get(), n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0,
                                     &l.doble, 0, &ind[i]);
        break;
    }
    if (!SQL_SUCCEEDED(rc)) fallo("preparar");
    // Bound by name: the procedure's declaration decides the order.
    if (ipd != SQL_NULL_HDESC) {
      Odbc().SQLSetDescField(ipd, n, SQL_DESC_NAME, const_cast<char*>(nombres[i].c_str()), SQL_NTS);
      Odbc().SQLSetDescField(ipd, n, SQL_DESC_UNNAMED, reinterpret_cast<SQLPOINTER>(SQL_NAMED), 0);
    }
  }
  std::string sql = texto;
  SQLRETURN rc = Odbc().SQLExecDirectA(st.get(), reinterpret_cast<SQLCHAR*>(sql.data()),
                                       static_cast<SQLINTEGER>(sql.size()));
  if (rc == SQL_ERROR) fallo("llamar");
  // The return code arrives once every result of the call has been read.
  while ((rc = Odbc().SQLMoreResults(st.get())) != SQL_NO_DATA) {
    if (rc == SQL_ERROR) fallo("llamar");
    if (rc == SQL_INVALID_HANDLE) break;
  }
  if (ind_retorno == SQL_NULL_DATA) {
    throw DbError(std::string("El procedimiento ") + args.procedimiento().nombre +
                  " no devolvió RETURN_VALUE.");
  }
  return static_cast<int32_t>(retorno);
}

void SociDatabase::LoteOdbc(const std::string& lote) {
  SentenciaOdbc st(ConexionOdbc(*session_));
  std::string sql = lote;
  SQLRETURN rc = Odbc().SQLExecDirectA(st.get(), reinterpret_cast<SQLCHAR*>(sql.data()),
                                       static_cast<SQLINTEGER>(sql.size()));
  while (rc != SQL_NO_DATA && rc != SQL_INVALID_HANDLE) {
    if (rc == SQL_ERROR) {
      const DiagnosticoOdbc d = Diagnostico(SQL_HANDLE_STMT, st.get());
      if (dialecto_.motor() == Motor::kSqlServer && OcupadaSqlServer(d.nativo)) {
        throw DbOcupada();
      }
      throw DbError("Error de la base de datos: " + d.texto);
    }
    rc = Odbc().SQLMoreResults(st.get());
  }
}

void SociDatabase::Begin() {
  if (dialecto_.acceso() == Acceso::kOdbc) {
    // The driver's own transaction: autocommit off until the end.
    try {
      session_->begin();
    } catch (const soci::soci_error& e) {
      throw DbError("Error de la base de datos: " + Causa(e.what()));
    }
    en_transaccion_ = true;
    return;
  }
  Execute(dialecto_.motor() == Motor::kSqlite ? "BEGIN IMMEDIATE" : "BEGIN");
}

void SociDatabase::Commit() {
  if (dialecto_.acceso() == Acceso::kOdbc) {
    try {
      session_->commit();
    } catch (const soci::odbc_soci_error& e) {
      en_transaccion_ = false;
      LiberarSoltadasOdbc();
      throw DbError("Error de la base de datos: " +
                    util::Trim(reinterpret_cast<const char*>(e.odbc_error_message())));
    }
    en_transaccion_ = false;
    LiberarSoltadasOdbc();
    return;
  }
  Execute("COMMIT");
}

void SociDatabase::Rollback() noexcept {
  try {
    if (dialecto_.acceso() == Acceso::kOdbc) {
      en_transaccion_ = false;
      session_->rollback();
      LiberarSoltadasOdbc();
      return;
    }
    Execute("ROLLBACK");
  } catch (...) {
    // no transaction left to end
  }
}

void SociDatabase::ExecuteScript(const std::string& script) {
  OlvidarPreparadas();  // the schema may change under them
  if (dialecto_.acceso() == Acceso::kOdbc) {
    if (dialecto_.motor() == Motor::kSqlServer) {
      for (const std::string& lote : LotesSqlServer(script)) LoteOdbc(lote);
    } else {
      LoteOdbc(script);
    }
    return;
  }
  try {
    if (dialecto_.motor() == Motor::kSqlite) {
      char* err = nullptr;
      sqlite_api::sqlite3* conn = ConexionSqlite(*session_);
      const int rc = sqlite_api::sqlite3_exec(conn, script.c_str(), nullptr, nullptr, &err);
      if (rc != 0) {
        std::string msg = err != nullptr ? err : "?";
        sqlite_api::sqlite3_free(err);
        // A script stopped half-way leaves its transaction open.
        if (sqlite_api::sqlite3_get_autocommit(conn) == 0) {
          sqlite_api::sqlite3_exec(conn, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) throw DbOcupada();
        if (std::string m = MensajeSqlite(rc, ArchivoSqlite(conn)); !m.empty()) throw DbError(m);
        throw DbError("Error de la base de datos: " + msg);
      }
    } else {
#ifdef ZORBEL_POSTGRESQL_NATIVO
      PGconn* conn = ConexionPostgresql(*session_);
      const BibliotecaPostgresql& pq = Postgresql();
      std::unique_ptr<PGresult, decltype(pq.PQclear)> res(pq.PQexec(conn, script.c_str()),
                                                          pq.PQclear);
      auto st = pq.PQresultStatus(res.get());
      if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        std::string msg = util::Trim(pq.PQerrorMessage(conn));
        // A script stopped half-way leaves its transaction open (aborted).
        if (pq.PQtransactionStatus(conn) != PQTRANS_IDLE) pq.PQclear(pq.PQexec(conn, "ROLLBACK"));
        throw DbError("Error de la base de datos: " + msg);
      }
#endif
    }
  } catch (const soci::soci_error& e) {
    throw DbError(std::string("Error de la base de datos: ") + util::Trim(e.what()));
  }
}

}  // namespace zorbel::db
