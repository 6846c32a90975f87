/*
 * Drives the status query and the PAC cancellation through FakeTransport, which records each
 * request and replies with a canned body or a failure. That lets each test check both what was
 * sent and how the answer was read. kRespuesta reproduces the SAT's answer, with its a: prefixes
 * and UTF-8 accents, and the not-found case is made by editing a copy of it.
 */
#include "stamping/consulta_estado.h"

#include <gtest/gtest.h>

#include "stamping/cancelacion_pac.h"
#include "stamping/fake_transport.h"
#include "stamping/ws.h"
#include "util/texto.h"

namespace zorbel::stamping {
namespace {

// The SAT's answer as it comes: its own prefixes, accents in UTF-8.
const char kRespuesta[] =
    "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
    "<ConsultaResponse xmlns=\"http://tempuri.org/\"><ConsultaResult "
    "xmlns:a=\"http://schemas.datacontract.org/2004/07/Sat.Cfdi.Negocio.ConsultaCfdi.Servicio\">"
    "<a:CodigoEstatus>S - Comprobante obtenido satisfactoriamente.</a:CodigoEstatus>"
    "<a:EsCancelable>Cancelable con aceptación</a:EsCancelable><a:Estado>Vigente</a:Estado>"
    "<a:EstatusCancelacion>En proceso</a:EstatusCancelacion>"
    "<a:ValidacionEFOS>200</a:ValidacionEFOS></ConsultaResult></ConsultaResponse>"
    "</s:Body></s:Envelope>";

TEST(ConsultaEstadoTest, SendsTheExpressionEscapedAndReadsTheFieldsByLocalName) {
  FakeTransport t;
  t.Responder(200, kRespuesta);
  const EstadoCfdi e = ConsultarEstadoCfdi(
      "https://sat/ConsultaCFDIService.svc",
      "https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?id=A&re=B&amp;C&tt=1.0", t);
  ASSERT_TRUE(e.respondio) << e.error;
  EXPECT_TRUE(e.Encontrado());
  EXPECT_EQ(e.estado, "Vigente");
  EXPECT_EQ(e.es_cancelable, "Cancelable con aceptación");
  EXPECT_EQ(e.estatus_cancelacion, "En proceso");
  ASSERT_EQ(t.Peticiones().size(), 1u);
  const FakeTransport::Peticion& p = t.Peticiones()[0];
  EXPECT_NE(p.cuerpo.find("<c:expresionImpresa>https://verificacfdi.facturaelectronica.sat.gob.mx/"
                          "default.aspx?id=A&amp;re=B&amp;amp;C&amp;tt=1.0</c:expresionImpresa>"),
            std::string::npos)
      << p.cuerpo;
  // Index 1 is SOAPAction because Content-Type is the first header sent.
  EXPECT_EQ(p.encabezados[1].second, "http://tempuri.org/IConsultaCFDIService/Consulta");
}

TEST(ConsultaEstadoTest, NoAnswerNotFoundAndNotSoapAreTold) {
  FakeTransport sin_red;
  // The request never leaves, so the transport's message must come through as error word for word.
  sin_red.Fallar(FalloHttp::no_enviado, "No se pudo conectar");
  EstadoCfdi e = ConsultarEstadoCfdi("https://sat", "x", sin_red);
  EXPECT_FALSE(e.respondio);
  EXPECT_EQ(e.error, "No se pudo conectar");

  // The closing tag lacks its ">", so parsing fails and the 503 shows up only in the message.
  e = LeerConsultaEstado("<html>error</html", 503);
  EXPECT_FALSE(e.respondio);
  EXPECT_NE(e.error.find("con estado HTTP 503"), std::string::npos);

  std::string no_encontrado = kRespuesta;
  // sizeof counts the terminating NUL, hence the - 1 to get the length of the text being replaced.
  no_encontrado.replace(no_encontrado.find("S - Comprobante obtenido satisfactoriamente."),
                        sizeof("S - Comprobante obtenido satisfactoriamente.") - 1,
                        "N - 602: Comprobante no encontrado.");
  e = LeerConsultaEstado(no_encontrado, 200);
  EXPECT_TRUE(e.respondio);
  // The answer is read, so respondio holds, but the code starts with "N" and the document counts
  // as not found.
  EXPECT_FALSE(e.Encontrado());  // the other fields are not to be read
}

// A fault says its code and its text apart, in either SOAP version.
TEST(ConsultaEstadoTest, AFaultSaysItsCodeAndTextApart) {
  // Each case pairs a fault envelope with the exact error expected: SOAP 1.1 with faultcode and
  // faultstring, then SOAP 1.2 with prefixed Code/Value and Reason/Text.
  const struct {
    const char* sobre;
    const char* error;
  } casos[] = {
      {"<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
       "<faultcode>s:Server</faultcode><faultstring>Servicio no disponible</faultstring>"
       "</s:Fault></s:Body></s:Envelope>",
       "El servicio de consulta del SAT respondió con un error: s:Server: Servicio no disponible"},
      {"<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Body>"
       "<env:Fault><env:Code><env:Value>env:Receiver</env:Value></env:Code><env:Reason>"
       "<env:Text>Error interno</env:Text></env:Reason></env:Fault></env:Body></env:Envelope>",
       "El servicio de consulta del SAT respondió con un error: env:Receiver: Error interno"},
  };
  for (const auto& c : casos) {
    // Status 500 matters only for the not-XML message; both envelopes parse, so the error comes
    // from the fault text.
    const EstadoCfdi e = LeerConsultaEstado(c.sobre, 500);
    EXPECT_FALSE(e.respondio);
    EXPECT_EQ(e.error, c.error);
  }
}

TEST(CancelacionPacTest, TheAcuseComesDecodedAndFaultsAndMissingAcuseAreFailures) {
  // The password ends in "&" to check that it is escaped in the envelope sent and absent from the
  // one kept.
  const ListaValores ajustes = {"emisorRFC=EKU9003173C9", "urlTimbrado=http://pac/servicio",
                                "userId=u", "userPass=secreta&"};
  FakeTransport t;
  // The acuse sits unprefixed under return inside a prefixed response element, which is the shape
  // BuscarAcuse searches for.
  t.Responder(200,
              "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Body>"
              "<ns1:requestCancelarCFDIResponse xmlns:ns1=\"http://pac/servicio\"><return><acuse>" +
                  util::EncodeBase64("<CancelaCFDResponse/>") +
                  "</acuse></return></ns1:requestCancelarCFDIResponse></env:Body></env:Envelope>");
  ResultadoCancelacionPac r = CancelarCFDI("<Cancelacion/>", ajustes, t);
  EXPECT_FALSE(r.Fallo());
  EXPECT_EQ(r.acuse, "<CancelaCFDResponse/>");
  // The signed request goes as Base64; the password never shows in the text kept.
  EXPECT_NE(
      t.Peticiones()[0].cuerpo.find("<text2Cancelacion xsi:type=\"xsd:string\">" +
                                    util::EncodeBase64("<Cancelacion/>") + "</text2Cancelacion>"),
      std::string::npos);
  // Only the posted envelope holds the password, in clear but XML-escaped.
  EXPECT_NE(t.Peticiones()[0].cuerpo.find("secreta&amp;"), std::string::npos);
  EXPECT_EQ(r.texto_peticion.find("secreta"), std::string::npos);

  FakeTransport falla;
  // The fault's Code/Value and Reason/Text must come back as the result's code and message.
  falla.Responder(500,
                  "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Body>"
                  "<env:Fault><env:Code><env:Value>302</env:Value></env:Code><env:Reason>"
                  "<env:Text>Sello mal formado o inválido.</env:Text></env:Reason></env:Fault>"
                  "</env:Body></env:Envelope>");
  r = CancelarCFDI("<Cancelacion/>", ajustes, falla);
  EXPECT_TRUE(r.Fallo());
  EXPECT_EQ(r.falla.Valor("code"), "302");
  EXPECT_EQ(r.falla.Valor("message"), "Sello mal formado o inválido.");

  FakeTransport vacia;
  // A well-formed answer with an empty body has no acuse, so it must fail as kCodigoSinAcuse
  // rather than succeed with nothing.
  vacia.Responder(200,
                  "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\">"
                  "<env:Body/></env:Envelope>");
  r = CancelarCFDI("<Cancelacion/>", ajustes, vacia);
  EXPECT_EQ(r.falla.Valor("code"), kCodigoSinAcuse);

  FakeTransport sin_red;
  // When the request is not sent, the failure code comes from the transport path,
  // kCodigoNoEnviado, before any parsing.
  sin_red.Fallar(FalloHttp::no_enviado, "no");
  r = CancelarCFDI("<Cancelacion/>", ajustes, sin_red);
  EXPECT_EQ(r.falla.Valor("code"), kCodigoNoEnviado);
}

}  // namespace
}  // namespace zorbel::stamping
