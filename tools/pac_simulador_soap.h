#pragma once
// The stamping operation of the local PAC simulator: answers one SOAP
// requestTimbrarCFDI the way the PAC does, for tests and the demo.
//
// A good request gets the document back with a TimbreFiscalDigital 1.1
// added to its Complemento (a new UUID, FechaTimbrado from the clock,
// SelloCFD = the document's Sello). SelloSAT is a fixed dummy value, not a
// signature: nothing here holds a SAT key.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "util/clock.h"

namespace zorbel::tools {

// Fault codes, in env:Code/env:Value; the stamping ones are the SAT's.
inline constexpr std::string_view kFallaSolicitud = "SIM-400";     // not a requestTimbrarCFDI
inline constexpr std::string_view kFallaCredenciales = "AUT-401";  // user or password wrong
inline constexpr std::string_view kFallaXml = "301";               // document not well-formed
inline constexpr std::string_view kFallaSello = "302";             // no seal
inline constexpr std::string_view kFallaTimbrePrevio = "307";      // already stamped

inline constexpr std::string_view kRfcProvCertif = "SPR190613I52";
inline constexpr std::string_view kNoCertificadoSat = "30001000000500003456";

struct CuentaPac {
  std::string usuario;
  std::string clave;
};

struct RespuestaSoap {
  int estado = 200;  // HTTP status: 200 stamped, 500 fault
  std::string cuerpo;
};

// Faults the simulator can be told to commit, for tests (--falla).
enum class ModoFalla {
  ninguna,
  otro_documento,  // answers with another document (another Sello)
  total_alterado,  // answers with the document's Total changed
  sin_timbre,      // answers with the document without a stamp
  no_xml,          // answers with Base64 of a text that is not XML
  colgar,          // never answers (handled by the server loop)
  colgar_307,      // stamps the first request but never answers it; a repeat gets 307
  http500,         // answers an HTML error page with HTTP status 500
  // Server errors after the document was stamped (a repeat gets 307):
  receptor,         // a SOAP 1.2 env:Receiver fault
  servidor_soap11,  // a SOAP 1.1 s:Server fault
  http503,          // HTTP 503 with a SOAP 1.2 fault of no refusal code
  // The PAC's refusal, nothing stamped:
  emisor,  // a SOAP 1.2 env:Sender fault with the code 301 as its subcode
  // The stamped document with something more than the stamp:
  addenda,          // a 1 MB Addenda holding a <script>
  atributo_extra,   // an attribute the document sent did not have, on the Comprobante
  doble_timbre,     // a second TimbreFiscalDigital in the Complemento
  timbre_atributo,  // a TimbreFiscalDigital with an attribute of no stamp
  fecha_futura,     // FechaTimbrado in 2099
  fecha_pasada,     // FechaTimbrado in 2001
  fecha_73h,        // FechaTimbrado 73 hours after the document's Fecha
  uuid_minusculas,  // the UUID of the stamp before this one, in lower case
  uuid_ajeno,       // the UUID of another document stamped here (also before a
                    // restart, with --memoria), in lower case
};

// The mode named on the command line; false for an unknown name.
bool LeerFalla(std::string_view nombre, ModoFalla* falla);

// Where a cancellation asked of the simulator stands (by UUID).
struct CancelacionSimulada {
  // EstatusCancelacion as the SAT's status service says it: "En proceso",
  // "Cancelado sin aceptación", "Cancelado con aceptación", "Plazo vencido",
  // "Solicitud rechazada".
  std::string estatus;
  // While in process: the receiver's answer to come ("aceptada",
  // "rechazada", "plazo").
  std::string desenlace;
  // A status query has already seen it in process: the next one finds the
  // receiver's answer.
  bool vista = false;
};

// What the simulator stamped, by the document's Sello: a repeat of a
// stamped document is answered "previously stamped" (307) carrying the
// original stamped document, as PACs do. Kept for the process's lifetime,
// and in `archivo` (one "Sello<TAB>Base64 of the stamped XML" line per
// stamp) when one is given, so that it survives a restart.
class MemoriaTimbres {
 public:
  MemoriaTimbres() = default;
  // Loads `archivo` if it exists; later stamps are appended to it.
  explicit MemoriaTimbres(std::filesystem::path archivo);
  const std::string* Buscar(const std::string& sello) const;
  void Recordar(const std::string& sello, const std::string& timbrado);
  // The UUID of the last stamp this process made; empty before the first.
  const std::string& UltimoUuid() const { return ultimo_uuid_; }
  void RecordarUuid(std::string uuid) { ultimo_uuid_ = std::move(uuid); }

  // The UUID (upper case) of a document stamped here whose Sello is not
  // `sello`; empty when there is none.
  std::string UuidAjeno(const std::string& sello) const;
  // The stamped document of a UUID (any case); null when not stamped here.
  const std::string* BuscarUuid(const std::string& uuid) const;
  // Every stamped document, by Sello.
  const std::map<std::string, std::string>& Timbrados() const { return timbrados_; }
  // The cancellation of a UUID; null when none was asked.
  const CancelacionSimulada* Cancelacion(const std::string& uuid) const;
  // Records it (also in the file, as a "cancelacion" line: the last wins).
  void GuardarCancelacion(const std::string& uuid, const CancelacionSimulada& c);

 private:
  void Indexar(const std::string& timbrado);

  std::filesystem::path archivo_;
  std::map<std::string, std::string> timbrados_;
  std::map<std::string, std::string> sello_de_uuid_;
  std::map<std::string, CancelacionSimulada> cancelaciones_;
  std::string ultimo_uuid_;
};

// The answer to one request body. Never throws.
RespuestaSoap AtenderTimbrado(std::string_view peticion, const CuentaPac& cuenta,
                              const util::Clock& reloj, MemoriaTimbres& memoria,
                              ModoFalla falla = ModoFalla::ninguna);

// A SOAP 1.2 fault with that code and text, HTTP status 500.
RespuestaSoap FallaSoap12(std::string_view code, std::string_view message);

// A random version 4 UUID in upper case ("8-4-4-4-12" hexadecimal digits).
std::string NuevoUuid();

}  // namespace zorbel::tools
