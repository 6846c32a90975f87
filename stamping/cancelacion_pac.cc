/*
 * Builds the PAC cancellation envelope and runs the call. The signed request is Base64-encoded
 * once and wrapped twice: with the password masked, kept as the request text, and in clear, which
 * is what gets posted. The answer then passes three checks in order: whether an answer came at
 * all, whether it is a fault, and whether it holds an unprefixed acuse whose trimmed text decodes
 * to bytes. Each early return keeps whatever request and answer text was already filled in.
 */
#include "stamping/cancelacion_pac.h"

#include <optional>
#include <vector>

#include "cfdi/xml.h"
#include "stamping/ws.h"
#include "util/strings.h"
#include "util/texto.h"

namespace zorbel::stamping {
namespace {

namespace xml = cfdi::xml;

// Depth-first search, each element before its children, returning the first element that has no
// prefix and the local name acuse; a prefixed acuse never matches, and a null element yields a
// null one, which ends each branch.
xml::Element BuscarAcuse(const xml::Element& e) {
  if (!e) return {};
  if (e.Prefix().empty() && e.LocalName() == "acuse") return e;
  for (xml::Element c = e.FirstChildElement(); c; c = c.NextSiblingElement()) {
    if (xml::Element r = BuscarAcuse(c)) return r;
  }
  return {};
}

}  // namespace

std::string SobreCancelarCFDI(const ListaValores& ajustes, std::string_view solicitud_base64,
                              bool ocultar_clave) {
  return AperturaSobrePac(ajustes, "requestCancelarCFDI", ocultar_clave) +
         CampoSobrePac("text2Cancelacion", "xsd:string", solicitud_base64) +
         CierreSobrePac("requestCancelarCFDI");
}

ResultadoCancelacionPac CancelarCFDI(std::string_view solicitud_firmada,
                                     const ListaValores& ajustes, HttpTransport& transporte) {
  ResultadoCancelacionPac r;
  const std::string base64 = util::EncodeBase64(solicitud_firmada);
  const std::string url = ajustes.Valor("urlTimbrado");
  r.texto_peticion = SobreCancelarCFDI(ajustes, base64, /*ocultar_clave=*/true);
  const EncabezadosHttp encabezados = {{"Content-Type", "text/xml; charset=utf-8"},
                                       {"SOAPAction", url}};
  // The envelope actually sent is built here in clear, separately from the masked copy above;
  // SOAPAction carries the service URL itself.
  RespuestaHttp http = transporte.Post(url, encabezados, SobreCancelarCFDI(ajustes, base64, false));
  if (!http.HayRespuesta()) {
    r.falla = FallaDeTransporte(http);
    return r;
  }
  r.texto_respuesta = std::move(http.cuerpo);
  // A fault answer stops here with the PAC's own code and message, e.g. code 302 for a malformed
  // seal.
  if (std::optional<ListaValores> falla = FallaDeRespuesta(r.texto_respuesta, http.estado)) {
    r.falla = *std::move(falla);
    return r;
  }
  xml::Document doc;
  doc.LoadXml(r.texto_respuesta);
  const std::string acuseb64 =
      util::Trim(BuscarAcuse(doc.Root()) ? BuscarAcuse(doc.Root()).Text() : std::string());
  const std::vector<uint8_t> bytes = util::Base64ToBytes(acuseb64);
  // A missing acuse element, an empty one, or text that decodes to no bytes all end here as
  // kCodigoSinAcuse.
  if (bytes.empty()) {
    r.falla.Agregar("code", kCodigoSinAcuse);
    r.falla.Agregar("message", kMensajeSinAcuse);
    return r;
  }
  // The decoded bytes are kept as they came, with no check that they form XML.
  r.acuse.assign(bytes.begin(), bytes.end());
  return r;
}

}  // namespace zorbel::stamping
