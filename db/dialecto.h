#pragma once
// Every difference between the SQL of the engines lives here: how names with
// blanks are written, first-row limits, placeholders, how a value is bound
// and how a stored procedure is called. Callers write the queries in the
// administrative database's own dialect (bracketed names such as
// "[facturas detalles]", "SELECT TOP 1", an optional "dbo." owner) with
// ":name" placeholders; Traducir turns that into the engine's text.
//
// Name mapping (the same for every engine): a bracketed name is written in
// lower case with each blank turned into "_" ("[facturas detalles]" ->
// facturas_detalles, "[rfc]" -> rfc); "dbo." is dropped. A procedure
// "stpAltaFacturaMaestro;1" is the PostgreSQL function stpaltafacturamaestro;
// PostgreSQL functions take at most 100 arguments, so each takes one value of
// the composite type stpaltafacturamaestro_parametros whose fields are the
// parameters in lower case (pIDFactura -> pidfactura), in declaration order.
//
// SQL Server (reached through ODBC) keeps "TOP n" where it is, joins texts
// with "+" instead of "||" and writes the types of a CAST in its own words
// (text -> nvarchar(max), timestamp -> datetime2, boolean -> bit); a
// procedure is called through the ODBC call escape, "{? = call
// dbo.stpAltaFacturaMaestro(?, ...)}", its parameters bound by name
// ("@pIDFactura") and the first marker receiving the return code.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.h"
#include "db/procedimientos.h"

namespace zorbel::db {

enum class Motor { kSqlite, kPostgresql, kSqlServer };

// How statements reach the engine: through its own client library (numbered
// placeholders, a name used twice takes one position) or through ODBC (a "?"
// for every use of a name).
enum class Acceso { kNativo, kOdbc };

// A value as it is handed to the engine: text, integer or double, or null.
struct Ligado {
  enum class Clase { kTexto, kEntero, kDoble };
  Clase clase = Clase::kTexto;
  bool nulo = false;
  std::string texto;
  long long entero = 0;
  double doble = 0;
};

class Dialecto {
 public:
  explicit Dialecto(Motor motor, Acceso acceso = Acceso::kNativo)
      : motor_(motor), acceso_(acceso) {}
  Motor motor() const { return motor_; }
  Acceso acceso() const { return acceso_; }
  const char* Nombre() const;  // "sqlite", "postgresql" or "sqlserver"
  // The engine that Database::Engine() names (an unknown name is PostgreSQL's).
  static Motor MotorDe(std::string_view engine);

  // The engine's text of `sql`; `nombres` receives the placeholder names in
  // the order of the engine's positional placeholders (a name used twice
  // takes one position). Quoted literals are left as they are.
  std::string Traducir(std::string_view sql, std::vector<std::string>* nombres) const;

  // "facturas detalles" -> "facturas_detalles".
  static std::string NombrePortable(std::string_view nombre);
  // "stpAltaFacturaMaestro;1" -> "stpaltafacturamaestro".
  static std::string NombreFuncion(std::string_view procedimiento);

  // The text that calls `proc` on PostgreSQL with its parameters in
  // declaration order as positional placeholders, each cast to its type and
  // all gathered into the procedure's composite type; the single column is
  // return_value.
  std::string LlamadaPostgresql(const Procedimiento& proc) const;
  // One statement that calls `proc` on PostgreSQL once per row of its
  // arguments, in the rows' order: placeholder i (1-based, declaration
  // order) takes the array of parameter i over every row, as
  // ArregloPostgresql writes it; the single column return_value gives one
  // row per call, in the calls' order. Its text is the same whatever the
  // rows, so the connection prepares it once.
  std::string LlamadasPostgresql(const Procedimiento& proc) const;
  // The text of a PostgreSQL array of `valores` (as Ligar gives them): each
  // text in double quotes with its backslashes and quotes escaped, numbers
  // as they are (a double in its shortest exact form), NULL for null.
  static std::string ArregloPostgresql(const std::vector<const Ligado*>& valores);
  // The ODBC call escape that runs `proc` on SQL Server; `nombres` receives
  // the name each marker after the first is bound to ("@pIDFactura").
  static std::string LlamadaSqlServer(const Procedimiento& proc, std::vector<std::string>* nombres);

  Ligado Ligar(const Value& v) const;

  // A query that gives a row when the table :tabla exists.
  const char* ConsultaTablaExiste() const;

 private:
  std::string Marcador(size_t posicion) const;  // 1-based
  Motor motor_;
  Acceso acceso_;
};

// The engine whose SQL an ODBC server speaks, by the name it gives
// (SQL_DBMS_NAME): "Microsoft SQL Server" or "PostgreSQL"; none for others.
std::optional<Motor> MotorOdbc(const std::string& dbms);

// The batches of a SQL Server script: "GO" alone on its line (any case,
// blanks around it) ends one; empty batches are left out.
std::vector<std::string> LotesSqlServer(std::string_view script);

// "yyyy-mm-dd hh:nn:ss".
std::string TextoFechaHora(const util::DateTime& dt);
// Shortest decimal text of a value read from the engine (up to 15
// significant digits, no exponent), so both engines read the same.
std::string TextoDoble(double d);

}  // namespace zorbel::db
