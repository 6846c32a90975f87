#include "db/motores_cargados.h"

#include <string>

#include "db/database.h"
#include "db/soci_incluir.h"
#include "util/biblioteca.h"

#ifdef ZORBEL_POSTGRESQL_ENLAZADO
#include <soci/postgresql/soci-postgresql.h>
#endif

namespace zorbel::db {

namespace {

#ifndef _WIN32
constexpr const char* kSociPostgresql = "libsoci_postgresql.so.4.0";
constexpr const char* kPaquetePostgresql = "libsoci-postgresql4.0";
constexpr const char* kSociOdbc = "libsoci_odbc.so.4.0";
constexpr const char* kPaqueteOdbc = "libsoci-odbc4.0";
#endif

std::string Falla(const char* motor, const char* paquete, const char* detalle) {
  return std::string("No se pudo cargar el motor de base de datos ") + motor +
         ": pida al administrador del equipo que instale el paquete " + paquete + " de Debian (" +
         (detalle != nullptr ? detalle : "causa desconocida") + ").";
}

// `T` is the type of a function pointer named like the symbol.
template <typename T>
void Resolver(T& destino, const char* biblioteca, const char* simbolo, const char* motor,
              const char* paquete) {
  destino = reinterpret_cast<T>(SimboloDeMotor(biblioteca, simbolo, motor, paquete));
}

}  // namespace

void* SimboloDeMotor(const char* biblioteca, const char* simbolo, const char* motor,
                     const char* paquete) {
  // Never closed: the engine's objects live until the process ends.
  std::string error;
  void* h = util::AbrirBiblioteca(biblioteca, &error);
  if (h == nullptr) throw DbError(Falla(motor, paquete, error.c_str()));
  void* s = util::SimboloDe(h, simbolo, &error);
  if (s == nullptr) throw DbError(Falla(motor, paquete, error.c_str()));
  return s;
}

#if defined(ZORBEL_POSTGRESQL_ENLAZADO)
// The static build links SOCI's backend and libpq (built without GSSAPI and
// LDAP): nothing is loaded.
const BibliotecaPostgresql& Postgresql() {
  static const BibliotecaPostgresql b = [] {
    BibliotecaPostgresql r;
    r.fabrica = soci::factory_postgresql();
    r.PQconninfoParse = &::PQconninfoParse;
    r.PQconninfoFree = &::PQconninfoFree;
    r.PQfreemem = &::PQfreemem;
    r.PQexec = &::PQexec;
    r.PQresultStatus = &::PQresultStatus;
    r.PQerrorMessage = &::PQerrorMessage;
    r.PQtransactionStatus = &::PQtransactionStatus;
    r.PQclear = &::PQclear;
    r.PQresultErrorField = &::PQresultErrorField;
    return r;
  }();
  return b;
}
#elif defined(ZORBEL_POSTGRESQL_NATIVO)
const BibliotecaPostgresql& Postgresql() {
  static const BibliotecaPostgresql b = [] {
    const char* l = kSociPostgresql;
    const char* m = "PostgreSQL";
    const char* p = kPaquetePostgresql;
    BibliotecaPostgresql r;
    using Fabrica = const soci::backend_factory* (*)();
    Fabrica fabrica = nullptr;
    Resolver(fabrica, l, "factory_postgresql", m, p);
    r.fabrica = fabrica();
    Resolver(r.PQconninfoParse, l, "PQconninfoParse", m, p);
    Resolver(r.PQconninfoFree, l, "PQconninfoFree", m, p);
    Resolver(r.PQfreemem, l, "PQfreemem", m, p);
    Resolver(r.PQexec, l, "PQexec", m, p);
    Resolver(r.PQresultStatus, l, "PQresultStatus", m, p);
    Resolver(r.PQerrorMessage, l, "PQerrorMessage", m, p);
    Resolver(r.PQtransactionStatus, l, "PQtransactionStatus", m, p);
    Resolver(r.PQclear, l, "PQclear", m, p);
    Resolver(r.PQresultErrorField, l, "PQresultErrorField", m, p);
    return r;
  }();
  return b;
}

#endif

#ifndef _WIN32
const BibliotecaOdbc& Odbc() {
  static const BibliotecaOdbc b = [] {
    const char* l = kSociOdbc;
    const char* m = "ODBC";
    const char* p = kPaqueteOdbc;
    BibliotecaOdbc r;
    using Fabrica = const soci::backend_factory* (*)();
    Fabrica fabrica = nullptr;
    Resolver(fabrica, l, "factory_odbc", m, p);
    r.fabrica = fabrica();
    Resolver(r.SQLGetDiagRecA, l, "SQLGetDiagRecA", m, p);
    Resolver(r.SQLAllocHandle, l, "SQLAllocHandle", m, p);
    Resolver(r.SQLFreeHandle, l, "SQLFreeHandle", m, p);
    Resolver(r.SQLBindParameter, l, "SQLBindParameter", m, p);
    Resolver(r.SQLGetStmtAttr, l, "SQLGetStmtAttr", m, p);
    Resolver(r.SQLSetDescField, l, "SQLSetDescField", m, p);
    Resolver(r.SQLExecDirectA, l, "SQLExecDirectA", m, p);
    Resolver(r.SQLMoreResults, l, "SQLMoreResults", m, p);
    Resolver(r.SQLGetInfoA, l, "SQLGetInfoA", m, p);
    Resolver(r.SQLFreeStmt, l, "SQLFreeStmt", m, p);
    return r;
  }();
  return b;
}
#else
// Windows: odbc32 is the system's, always there; SOCI's backend is linked.
// The ANSI calls by their plain names, as SOCI makes them: every odbc32
// exports those, while the "A"-suffixed names are missing from some (wine's).
const BibliotecaOdbc& Odbc() {
  static const BibliotecaOdbc b = [] {
    BibliotecaOdbc r;
    r.fabrica = soci::factory_odbc();
    r.SQLGetDiagRecA = &::SQLGetDiagRec;
    r.SQLAllocHandle = &::SQLAllocHandle;
    r.SQLFreeHandle = &::SQLFreeHandle;
    r.SQLBindParameter = &::SQLBindParameter;
    r.SQLGetStmtAttr = &::SQLGetStmtAttr;
    r.SQLSetDescField = &::SQLSetDescField;
    r.SQLExecDirectA = &::SQLExecDirect;
    r.SQLMoreResults = &::SQLMoreResults;
    r.SQLGetInfoA = &::SQLGetInfo;
    r.SQLFreeStmt = &::SQLFreeStmt;
    return r;
  }();
  return b;
}
#endif

}  // namespace zorbel::db
