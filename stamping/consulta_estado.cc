/*
 * Talks to the SAT's status service. SobreConsultaEstado builds a fixed SOAP 1.1 envelope around
 * the escaped expression, and ConsultarEstadoCfdi posts it with the Consulta action.
 * LeerConsultaEstado then parses the body and tells three outcomes apart: not XML; XML with a
 * ConsultaResult, whose fields are read by local name so the SAT's own prefixes don't matter; and
 * XML without one, where a Fault's code and text become the error. Only a transport failure skips
 * parsing, and then the transport's own message is the error.
 */
#include "stamping/consulta_estado.h"

#include "cfdi/xml.h"
#include "util/strings.h"

namespace zorbel::stamping {

namespace xml = cfdi::xml;

namespace {

// Trimmed text of the first descendant with that name, or an empty string when there is none.
std::string Texto(const xml::Element& e, std::string_view nombre) {
  const xml::Element hijo = e.FirstDescendant(nombre);
  return hijo ? util::Trim(hijo.Text()) : std::string();
}

// A SOAP fault's code and text apart ("s:Server: Servicio no disponible"):
// faultcode and faultstring in SOAP 1.1, Code/Value and Reason/Text in 1.2.
std::string TextoFalla(const xml::Element& falla) {
  std::string codigo = Texto(falla, "faultcode");
  std::string texto = Texto(falla, "faultstring");
  // The SOAP 1.2 fallback is tried only when the 1.1 name gave nothing, e.g. env:Receiver taken
  // from Code/Value.
  if (codigo.empty()) codigo = Texto(falla.FirstDescendant("Code"), "Value");
  if (texto.empty()) texto = Texto(falla.FirstDescendant("Reason"), "Text");
  // With neither name present the whole fault text is used; with only one, it stands alone without
  // the ": " separator.
  if (codigo.empty() && texto.empty()) return util::Trim(falla.Text());
  if (codigo.empty() || texto.empty()) return codigo + texto;
  return codigo + ": " + texto;
}

}  // namespace

std::string SobreConsultaEstado(std::string_view expresion) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><s:Envelope "
         "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><c:Consulta "
         "xmlns:c=\"http://tempuri.org/\"><c:expresionImpresa>" +
         util::EscapeXml(expresion) + "</c:expresionImpresa></c:Consulta></s:Body></s:Envelope>";
}

EstadoCfdi LeerConsultaEstado(std::string_view respuesta, long estado_http) {
  EstadoCfdi r;
  xml::Document doc;
  // A parse failure and an empty root end the same way; the HTTP status is used only in the
  // message, e.g. 503 for an HTML error page.
  if (!doc.LoadXml(respuesta) || !doc.Root()) {
    r.error =
        "El servicio de consulta del SAT contestó algo que no es una respuesta SOAP, con "
        "estado HTTP " +
        std::to_string(estado_http);
    return r;
  }
  const xml::Element resultado = doc.Root().FirstDescendant("ConsultaResult");
  if (!resultado) {
    const xml::Element falla = doc.Root().FirstDescendant("Fault");
    // A Fault is looked for only when there is no ConsultaResult; in both branches respondio stays
    // false.
    r.error = falla ? "El servicio de consulta del SAT respondió con un error: " + TextoFalla(falla)
                    : "La respuesta del servicio de consulta del SAT no trae el estado";
    return r;
  }
  // Only direct children of ConsultaResult are searched and the first match wins, so a:Estado
  // matches "Estado"; a missing field yields an empty string.
  auto campo = [&](std::string_view nombre) {
    for (xml::Element c = resultado.FirstChildElement(); c; c = c.NextSiblingElement()) {
      if (c.LocalName() == nombre) return util::Trim(c.Text());
    }
    return std::string();
  };
  // Set even when the SAT answers that it doesn't know the document; Encontrado tells that case
  // apart by the status code's first letter.
  r.respondio = true;
  r.codigo_estatus = campo("CodigoEstatus");
  r.estado = campo("Estado");
  r.es_cancelable = campo("EsCancelable");
  r.estatus_cancelacion = campo("EstatusCancelacion");
  r.validacion_efos = campo("ValidacionEFOS");
  return r;
}

EstadoCfdi ConsultarEstadoCfdi(const std::string& url, std::string_view expresion,
                               HttpTransport& transporte) {
  const EncabezadosHttp encabezados = {{"Content-Type", "text/xml; charset=utf-8"},
                                       {"SOAPAction", std::string(kAccionConsultaEstado)}};
  RespuestaHttp http = transporte.Post(url, encabezados, SobreConsultaEstado(expresion));
  if (!http.HayRespuesta()) {
    EstadoCfdi r;
    r.error = http.error;
    return r;
  }
  // The HTTP status is not checked here, so a 500 that carries a Fault still gets parsed and its
  // text reaches error.
  return LeerConsultaEstado(http.cuerpo, http.estado);
}

}  // namespace zorbel::stamping
