#pragma once
// The idempotency keys of the service's requests (the table idempotencia):
// one row per key with the fingerprint of what was asked, where it stands
// ("en curso", "terminada"), the document it made and, once it ended, the
// answer given. Values are ":name" parameters bound at the call.

#include <cstdint>
#include <optional>
#include <string>

#include "db/database.h"
#include "util/clock.h"

namespace zorbel::db {

inline constexpr const char kClaveEnCurso[] = "en curso";
inline constexpr const char kClaveTerminada[] = "terminada";

struct ClaveIdempotencia {
  int64_t id = 0;
  std::string clave, huella, ruta, estado;
  int64_t idfactura = 0;  // 0: no document stored under it (yet)
  std::string folio;
  int estado_http = 0;
  std::string respuesta;
};

// The row of `clave`, or nothing.
std::optional<ClaveIdempotencia> LeerClave(Database& bd, const std::string& clave);

// Makes the row of a new key "en curso"; its id, or 0 when the key already
// has a row (made meanwhile by another connection included).
int64_t CrearClave(Database& bd, const std::string& clave, const std::string& huella,
                   const std::string& ruta, const util::DateTime& ahora);

// Names the document the key made: called inside that document's own save
// transaction, so that a stored document always names its key.
void VincularClave(Database& bd, int64_t id, int64_t idfactura, const std::string& folio);

// The key's request ended: its answer kept, "terminada".
void TerminarClave(Database& bd, int64_t id, int estado_http, const std::string& respuesta,
                   const util::DateTime& ahora);

// Frees a key whose request left nothing stored, so that it may be sent
// again. Only a row without a document goes, unless `aunque_vinculada`: the
// request's run ended as a failure, which removed the document it had
// stored and linked.
void BorrarClave(Database& bd, int64_t id, bool aunque_vinculada = false);

}  // namespace zorbel::db
