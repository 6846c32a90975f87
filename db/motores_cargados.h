#pragma once
// The PostgreSQL and ODBC engines are loaded when a run opens one of them,
// not when the program starts: the programs link SQLite's engine only, so a
// run on SQLite never loads libpq, unixODBC or what they bring with them
// (Kerberos, LDAP, SASL, GnuTLS...). The static build links PostgreSQL's
// engine instead, on a libpq without GSSAPI and LDAP; the same functions
// below then point into the program. Loading SOCI's backend of an engine
// brings its client library; the few client calls the engines make
// themselves (a script in one call, an ODBC procedure call, the server's
// name) go through the functions found there. Inside db/ only.

// PostgreSQL's own client (libpq) is an engine of POSIX builds only: on
// Windows PostgreSQL, like SQL Server, is reached through ODBC, whose
// driver manager (odbc32) is part of the system and SOCI's ODBC backend is
// linked into the program.
#ifndef _WIN32
#define ZORBEL_POSTGRESQL_NATIVO 1
#include <libpq-fe.h>
#else
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>  // the types sql.h uses
#endif
#include <sql.h>
#include <sqlext.h>

namespace soci {
class backend_factory;
}

namespace zorbel::db {

#ifdef ZORBEL_POSTGRESQL_NATIVO
struct BibliotecaPostgresql {
  const soci::backend_factory* fabrica = nullptr;  // for soci::session::open
  decltype(&::PQconninfoParse) PQconninfoParse = nullptr;
  decltype(&::PQconninfoFree) PQconninfoFree = nullptr;
  decltype(&::PQfreemem) PQfreemem = nullptr;
  decltype(&::PQexec) PQexec = nullptr;
  decltype(&::PQresultStatus) PQresultStatus = nullptr;
  decltype(&::PQerrorMessage) PQerrorMessage = nullptr;
  decltype(&::PQtransactionStatus) PQtransactionStatus = nullptr;
  decltype(&::PQclear) PQclear = nullptr;
  decltype(&::PQresultErrorField) PQresultErrorField = nullptr;
};
#endif

struct BibliotecaOdbc {
  const soci::backend_factory* fabrica = nullptr;
  decltype(&::SQLGetDiagRecA) SQLGetDiagRecA = nullptr;
  decltype(&::SQLAllocHandle) SQLAllocHandle = nullptr;
  decltype(&::SQLFreeHandle) SQLFreeHandle = nullptr;
  decltype(&::SQLBindParameter) SQLBindParameter = nullptr;
  decltype(&::SQLGetStmtAttr) SQLGetStmtAttr = nullptr;
  decltype(&::SQLSetDescField) SQLSetDescField = nullptr;
  decltype(&::SQLExecDirectA) SQLExecDirectA = nullptr;
  decltype(&::SQLMoreResults) SQLMoreResults = nullptr;
  decltype(&::SQLGetInfoA) SQLGetInfoA = nullptr;
  decltype(&::SQLFreeStmt) SQLFreeStmt = nullptr;
};

// Loaded on the first call and kept for the rest of the process. Raise
// DbError naming the library and the Debian package to install when the
// engine cannot be loaded.
#ifdef ZORBEL_POSTGRESQL_NATIVO
const BibliotecaPostgresql& Postgresql();
#endif
const BibliotecaOdbc& Odbc();

// Loads `biblioteca` (a file name the system's loader finds) and returns its
// symbol `simbolo`; raises DbError with the message for the engine `motor`
// and the package `paquete` when either is missing.
void* SimboloDeMotor(const char* biblioteca, const char* simbolo, const char* motor,
                     const char* paquete);

}  // namespace zorbel::db
