/*
 * Keeps idempotency keys in the idempotencia table. CrearClave claims a key in state kClaveEnCurso
 * with its fingerprint and route, VincularClave attaches the invoice id and folio, TerminarClave
 * stores the HTTP status and response and sets kClaveTerminada, and BorrarClave removes the row.
 * LeerClave returns a key's stored row.
 */
#include "db/idempotencia.h"

namespace zorbel::db {

std::optional<ClaveIdempotencia> LeerClave(Database& bd, const std::string& clave) {
  const std::optional<Row> r = bd.QueryOne(
      "SELECT ididempotencia, clave, huella, ruta, estado, idfactura, folio, estado_http,"
      " respuesta FROM idempotencia WHERE clave = :clave",
      {{"clave", clave}});
  if (!r) return std::nullopt;
  ClaveIdempotencia k;
  // Null numeric columns read as 0; a key not yet linked has idfactura 0.
  k.id = r->IntOr("ididempotencia", 0);
  k.clave = r->Text("clave");
  k.huella = r->Text("huella");
  k.ruta = r->Text("ruta");
  k.estado = r->Text("estado");
  k.idfactura = r->IntOr("idfactura", 0);
  k.folio = r->Text("folio");
  k.estado_http = r->IntOr("estado_http", 0);
  k.respuesta = r->Text("respuesta");
  return k;
}

int64_t CrearClave(Database& bd, const std::string& clave, const std::string& huella,
                   const std::string& ruta, const util::DateTime& ahora) {
  try {
    // The row is inserted only when no row holds the key; n counts inserted rows, so 0 means the
    // key already existed.
    const int64_t n = bd.Execute(
        "INSERT INTO idempotencia (clave, huella, ruta, estado, creada)"
        " SELECT :clave, :huella, :ruta, :estado, :creada"
        " WHERE NOT EXISTS (SELECT 1 FROM idempotencia WHERE clave = :clave2)",
        {{"clave", clave},
         {"huella", huella},
         {"ruta", ruta},
         {"estado", std::string(kClaveEnCurso)},
         {"creada", ahora},
         {"clave2", clave}});
    if (n == 0) return 0;
  } catch (const DbError&) {
    // Made meanwhile by another connection: the unique index refused it.
    if (LeerClave(bd, clave)) return 0;
    throw;
  }
  const std::optional<ClaveIdempotencia> k = LeerClave(bd, clave);
  // A nonzero id is returned only when the stored row matches this call: same fingerprint and
  // still in progress.
  return k && k->huella == huella && k->estado == kClaveEnCurso ? k->id : 0;
}

void VincularClave(Database& bd, int64_t id, int64_t idfactura, const std::string& folio) {
  bd.Execute(
      "UPDATE idempotencia SET idfactura = :idfactura, folio = :folio"
      " WHERE ididempotencia = :id",
      {{"idfactura", idfactura}, {"folio", folio}, {"id", id}});
}

void TerminarClave(Database& bd, int64_t id, int estado_http, const std::string& respuesta,
                   const util::DateTime& ahora) {
  bd.Execute(
      "UPDATE idempotencia SET estado = :estado, estado_http = :http,"
      " respuesta = :respuesta, terminada = :terminada WHERE ididempotencia = :id",
      {{"estado", std::string(kClaveTerminada)},
       {"http", int64_t{estado_http}},
       {"respuesta", respuesta},
       {"terminada", ahora},
       {"id", id}});
}

void BorrarClave(Database& bd, int64_t id, bool aunque_vinculada) {
  if (aunque_vinculada) {
    bd.Execute("DELETE FROM idempotencia WHERE ididempotencia = :id", {{"id", id}});
  } else {
    // Without the flag, a key that VincularClave has linked to an invoice is kept.
    bd.Execute("DELETE FROM idempotencia WHERE ididempotencia = :id AND idfactura IS NULL",
               {{"id", id}});
  }
}

}  // namespace zorbel::db
