#pragma once
// WS: the client of the PAC's SOAP 1.2 stamping operation requestTimbrarCFDI.
//
// One call reads the sealed CFDI, posts it Base64-encoded inside the SOAP
// envelope and reads the answer into a name=value result list:
//   stamped:  "xmlb64=" (the stamped XML as Base64, exactly as received),
//             "uuid=" (its TimbreFiscalDigital UUID; empty when the stamped
//             XML cannot be read or carries no stamp), then "pdfb64=",
//             "txtb64=", "cbbb64=" when the settings generarPDF, generarTXT,
//             generarCBB are exactly "true";
//   failure:  "code=" and "message=", in that order: the PAC's fault code
//             and text unchanged, or one of the codes below; a SOAP 1.2
//             fault whose Detail carries an `xml` element (the original
//             stamped document of a "previously stamped" answer, 307) adds
//             "xmlb64=" after them.
// A result is a failure exactly when it has a `code` line.

#include <optional>
#include <string>
#include <string_view>

#include "stamping/http_transport.h"
#include "stamping/lista_valores.h"

namespace zorbel::stamping {

// The answer is not XML (an HTML error page, an empty body); the message
// is followed by ", con estado HTTP " and the answer's HTTP status.
inline constexpr std::string_view kCodigoRespuestaIlegible = "E-001";
inline constexpr std::string_view kMensajeRespuestaIlegible =
    "El servicio de timbrado contestó algo que no es una respuesta SOAP (por ejemplo, una "
    "página de error)";
// No answer after the request may have gone out: TLS or a broken exchange.
inline constexpr std::string_view kCodigoSinConexion = "E-002";
// No answer within the time allowed.
inline constexpr std::string_view kCodigoTiempoAgotado = "E-003";
// An answer that is neither a fault nor carries the stamped XML.
inline constexpr std::string_view kCodigoSinXml = "E-004";
inline constexpr std::string_view kMensajeSinXml =
    "La respuesta del servicio de timbrado no trae el XML timbrado";
// The stamped XML of the answer is not Base64.
inline constexpr std::string_view kCodigoXmlNoBase64 = "E-005";
inline constexpr std::string_view kMensajeXmlNoBase64 =
    "El XML timbrado de la respuesta del servicio de timbrado no es Base64 válido";
// The CFDI file exists but cannot be read.
inline constexpr std::string_view kCodigoArchivoIlegible = "E-006";
// The service could not be reached and nothing was sent: its name was not
// found, the connection was refused, or the address is not valid.
inline constexpr std::string_view kCodigoNoEnviado = "E-007";

// True when a failure's code is the PAC's refusal of the document: a SOAP
// 1.2 `Sender` or SOAP 1.1 `Client` fault (with any prefix), or one of the
// PAC's own validation codes (digits, optionally after letters and a dash:
// "301", "CFDI40101", "AUT-401"), except "307" (previously stamped). A
// `Receiver` or `Server` fault, an empty or other code and this client's own
// "E-" codes are not refusals: the document may have been stamped.
bool EsRechazo(std::string_view code);

// What the request text shows in place of the account password.
inline constexpr std::string_view kClaveOculta = "********";

// The CartaPorte 2.0 namespace whose repeated declaration is taken out of
// the document before it is sent.
inline constexpr std::string_view kNamespaceCartaPorte20 = "http://www.sat.gob.mx/CartaPorte20";

struct ResultadoTimbrado {
  ListaValores respuesta;       // the result list described above
  std::string texto_respuesta;  // the whole HTTP answer body (empty without one)
  std::string texto_peticion;   // the envelope sent, the password masked
};

// Stamps `cfdi`: the path of the sealed XML file or, when no file of that
// name exists, the XML text itself. `ajustes` holds emisorRFC, urlTimbrado
// (the address, also the service namespace and the SOAPAction), userPass,
// userId, generarPDF, generarTXT and generarCBB; a missing one reads empty.
// Every failure comes back as a result with a `code` line; never throws for
// bad input or a bad answer. The returned request text shows the password
// as kClaveOculta; transport failures never quote the request.
ResultadoTimbrado TimbrarCFDI(std::string_view cfdi, const ListaValores& ajustes,
                              HttpTransport& transporte);

// --- Pieces of the call, for tests -----------------------------------------

// The CFDI text with every `xmlns:cartaporte20` declaration of the
// CartaPorte 2.0 namespace removed from the first "<cartaporte20" on, when
// the text before it already declares the same; otherwise unchanged.
std::string QuitarNamespaceCartaPorte20(std::string_view cfdi);

// The start of a request to the PAC's service, shared by its operations:
// the SOAP 1.2 envelope with the service's namespace (urlTimbrado), the
// operation's element and its parameter struct opened, and the user's
// credentials and RFC (the password written as kClaveOculta when
// `ocultar_clave`). The operation adds its own fields and ends with
// CierreSobrePac.
std::string AperturaSobrePac(const ListaValores& ajustes, std::string_view operacion,
                             bool ocultar_clave);
std::string CierreSobrePac(std::string_view operacion);
// One field of the parameter struct: <tag xsi:type="type">value</tag>
// (`value` already escaped).
std::string CampoSobrePac(std::string_view tag, std::string_view type, std::string_view value);

// The SOAP envelope for requestTimbrarCFDI with the settings' values
// (XML-escaped) and `cfdi_base64`. With `ocultar_clave` the password is
// written as kClaveOculta.
std::string SobreTimbrarCFDI(const ListaValores& ajustes, std::string_view cfdi_base64,
                             bool ocultar_clave);

// The result list for an HTTP answer body.
ListaValores LeerRespuesta(std::string_view respuesta, const ListaValores& ajustes);

// --- Shared with the PAC's other operations ----------------------------------

// The failure result of an answer body that is a SOAP 1.2 or 1.1 fault
// ("code=", "message=" as LeerRespuesta gives them), or of one that is not
// XML (kCodigoRespuestaIlegible, the HTTP status `estado` in the message);
// nothing for any other XML answer.
std::optional<ListaValores> FallaDeRespuesta(std::string_view respuesta, long estado);
// The failure result of a request that got no answer (E-002, E-003, E-007).
ListaValores FallaDeTransporte(const RespuestaHttp& http);

}  // namespace zorbel::stamping
