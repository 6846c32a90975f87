#pragma once
// The local PAC's cancellation operation and the SAT's status service, as
// the simulator plays them for tests and the demo.
//
// requestCancelarCFDI: the signed cancellation request is checked (its
// signature, and that the certificate is the issuer's), each folio against
// what the simulator stamped, and answered with an acuse whose SelloSAT is
// an HMAC-SHA512 of its SignedInfo under the simulator's own test key,
// named in its KeyInfo (cfdi::cancelacion::kLlavePruebaNombre; a real one
// is the SAT's).
// Whether the receiver must accept follows the behaviour given
// (--cancelacion): under `reglas` (the default) a cancellation is
// immediate where the SAT's rules need no acceptance (a total up to
// 1,000.00, an egreso, traslado or nómina, the general public or a foreign
// receiver, within a day of the stamp) and is accepted by the receiver
// otherwise; `inmediata` never asks the receiver; `aceptada`, `rechazada`
// and `plazo` always ask and end so. A cancellation that waits for the
// receiver shows "En proceso" to the first status query after it and its
// end to the next.
//
// Consulta: the status of a stamped CFDI from its printed expression.

#include <string>
#include <string_view>

#include "tools/pac_simulador_soap.h"
#include "util/clock.h"

namespace zorbel::tools {

enum class ModoCancelacion { reglas, inmediata, aceptada, rechazada, plazo };

// The behaviour named on the command line; false for an unknown name.
bool LeerModoCancelacion(std::string_view nombre, ModoCancelacion* modo);

// Faults of the cancellation answer, for tests (--falla).
enum class FallaCancelacion {
  ninguna,
  sin_sello,  // the acuse carries no SelloSAT
  alterado,   // the acuse's statuses changed after it was sealed
  otro_uuid,  // the acuse answers for a UUID that was not asked
  // A request received (201) is recorded but its answer is lost: a SOAP
  // env:Receiver fault; a repeat (202) is answered.
  perdido,
  // A forged acknowledgement: "received" (201) with a DigestValue that
  // matches and a SignatureValue that is any text, for a request that never
  // reached the SAT (nothing recorded).
  falso,
};
bool LeerFallaCancelacion(std::string_view nombre, FallaCancelacion* falla);

// True when the body is a cancellation request / a status query.
bool EsCancelacion(std::string_view peticion);
bool EsConsultaEstado(std::string_view peticion);

RespuestaSoap AtenderCancelacion(std::string_view peticion, const CuentaPac& cuenta,
                                 const util::Clock& reloj, MemoriaTimbres& memoria,
                                 ModoCancelacion modo,
                                 FallaCancelacion falla = FallaCancelacion::ninguna);

// `modo` decides what EsCancelable says, as it decides a cancellation.
RespuestaSoap AtenderConsultaEstado(std::string_view peticion, const util::Clock& reloj,
                                    MemoriaTimbres& memoria, ModoCancelacion modo);

}  // namespace zorbel::tools
