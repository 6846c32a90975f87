/*
 * Unit tests of the stamping client that run without a network: FakeTransport records each request
 * and answers with the replies or failures queued on it, one per call in order. They check the
 * exact envelope and its escaping, the result lists built from successes, SOAP 1.2 and 1.1 faults
 * and unreadable bodies, the transport failure codes, and the classification done by EsRechazo.
 * They also cover file input against text input, removal of the repeated CartaPorte 2.0
 * declaration, and captured PAC answers read from fixtures, which are skipped when the fixtures
 * are absent. The helpers Falla12 and Exito build the answer bodies and CfdiEnviado decodes what
 * was sent.
 */
#include "stamping/ws.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cfdi/test_fixtures.h"
#include "cfdi/xml.h"
#include "stamping/fake_transport.h"
#include "util/file.h"
#include "util/texto.h"

namespace zorbel::stamping {
namespace {

namespace fs = std::filesystem;

// The address is also the service namespace and the SOAPAction header, as the envelope and header
// tests check.
const char kUrl[] = "https://t1demo.example.mx/timbrado/soap";

// The password holds `&` and `<` to exercise escaping. An empty `pdf` or `cbb` argument leaves
// that setting out entirely, which is how a missing flag is tested; generarTXT is always "false".
ListaValores Ajustes(const std::string& pdf = "generarPDF=false",
                     const std::string& cbb = "generarCBB=false") {
  ListaValores a = {"emisorRFC=EKU9003173C9", "userPass=s3creto&<x", "userId=UsuarioDemo",
                    std::string("urlTimbrado=") + kUrl, "generarTXT=false"};
  if (!pdf.empty()) a.AgregarLinea(pdf);
  if (!cbb.empty()) a.AgregarLinea(cbb);
  return a;
}

std::string Decodificado(const std::string& b64) {
  std::vector<uint8_t> bytes = util::Base64ToBytes(b64);
  return std::string(bytes.begin(), bytes.end());
}

// The text2CFDI of a request body, decoded.
std::string CfdiEnviado(const std::string& sobre) {
  cfdi::xml::Document doc;
  EXPECT_TRUE(doc.LoadXml(sobre));
  cfdi::xml::Element body = doc.Root().FirstChild("Body");
  return Decodificado(
      body.FirstChild("requestTimbrarCFDI").FirstChild("param0").FirstChild("text2CFDI").Text());
}

// A SOAP 1.2 fault body with Code/Value and Reason/Text. `code` and `text` are inserted unescaped,
// so they must be plain text.
std::string Falla12(const std::string& code, const std::string& text) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><env:Envelope "
         "xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Body><env:Fault><env:Code>"
         "<env:Value>" +
         code + "</env:Value></env:Code><env:Reason><env:Text xml:lang=\"es\">" + text +
         "</env:Text></env:Reason></env:Fault></env:Body></env:Envelope>";
}

// A success body whose `return` holds the xml element. `extra` is appended after it inside
// `return`, which is how the pdf and png parts are supplied.
std::string Exito(const std::string& xml_b64, const std::string& extra = "") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><env:Envelope "
         "xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:ns1=\"" +
         std::string(kUrl) + "\"><env:Body><ns1:requestTimbrarCFDIResponse><return><xml>" +
         xml_b64 + "</xml>" + extra +
         "</return></ns1:requestTimbrarCFDIResponse></env:Body></env:Envelope>";
}

// Lookup ignores case, and the first match wins: "UrlTimbrado=a=b" shadows the later
// "urlTimbrado=otra". The value is everything after the first '='. A line without '=' names
// nothing, and Texto ends every line with CRLF.
TEST(ListaValoresTest, ReadsByNameFirstLineWinsMissingIsEmpty) {
  ListaValores l = {"uno=1", "UrlTimbrado=a=b", "urlTimbrado=otra", "sin igual"};
  EXPECT_EQ(l.Valor("urlTimbrado"), "a=b");
  EXPECT_EQ(l.Valor("uno"), "1");
  EXPECT_EQ(l.Valor("dos"), "");
  EXPECT_FALSE(l.Tiene("sin igual"));
  EXPECT_EQ(l.Texto(), "uno=1\r\nUrlTimbrado=a=b\r\nurlTimbrado=otra\r\nsin igual\r\n");
}

TEST(SobreTimbrarCFDITest, IsTheRpcEnvelopeOnOneLineWithValuesEscaped) {
  // The fields come in a fixed order, the whole envelope is on one line, and the password is
  // escaped to `&amp;&lt;`.
  EXPECT_EQ(SobreTimbrarCFDI(Ajustes(), "QUJD", false),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><env:Envelope "
            "xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" "
            "xmlns:ns1=\"https://t1demo.example.mx/timbrado/soap\" "
            "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xmlns:enc=\"http://www.w3.org/2003/05/soap-encoding\"><env:Body>"
            "<ns1:requestTimbrarCFDI env:encodingStyle=\"http://www.w3.org/2003/05/soap-encoding\">"
            "<param0 xsi:type=\"enc:Struct\">"
            "<UserPass xsi:type=\"xsd:string\">s3creto&amp;&lt;x</UserPass>"
            "<UserID xsi:type=\"xsd:string\">UsuarioDemo</UserID>"
            "<emisorRFC xsi:type=\"xsd:string\">EKU9003173C9</emisorRFC>"
            "<text2CFDI xsi:type=\"xsd:string\">QUJD</text2CFDI>"
            "<generarTXT xsi:type=\"xsd:boolean\">false</generarTXT>"
            "<generarPDF xsi:type=\"xsd:boolean\">false</generarPDF>"
            "<generarCBB xsi:type=\"xsd:boolean\">false</generarCBB>"
            "</param0></ns1:requestTimbrarCFDI></env:Body></env:Envelope>");
}

TEST(TimbrarCFDITest, PostsTheEnvelopeAndHandsBackTextsWithoutThePassword) {
  FakeTransport t;
  // The fault arrives with HTTP status 500 and is still read as a fault, not as an unreadable
  // answer.
  t.Responder(500, Falla12("AUT-401", "Usuario inválido"));
  // "<a>á</a>" names no file, so the text itself is encoded and sent.
  ResultadoTimbrado r = TimbrarCFDI("<a>á</a>", Ajustes(), t);

  ASSERT_EQ(t.Peticiones().size(), 1u);
  const FakeTransport::Peticion& p = t.Peticiones()[0];
  EXPECT_EQ(p.url, kUrl);
  EXPECT_EQ(p.encabezados,
            (EncabezadosHttp{{"Content-Type", "text/xml; charset=utf-8"}, {"SOAPAction", kUrl}}));
  // The body actually posted carries the real password; only texto_peticion is masked.
  EXPECT_EQ(p.cuerpo, SobreTimbrarCFDI(Ajustes(), util::EncodeBase64("<a>á</a>"), false));
  // The service reads the password back unescaped.
  cfdi::xml::Document sent;
  ASSERT_TRUE(sent.LoadXml(p.cuerpo));
  EXPECT_EQ(sent.Root()
                .FirstChild("Body")
                .FirstChild("requestTimbrarCFDI")
                .FirstChild("param0")
                .FirstChild("UserPass")
                .Text(),
            "s3creto&<x");

  EXPECT_EQ(r.texto_peticion.find("s3creto"), std::string::npos);
  EXPECT_NE(r.texto_peticion.find("<UserPass xsi:type=\"xsd:string\">********</UserPass>"),
            std::string::npos);
  EXPECT_EQ(r.texto_respuesta, Falla12("AUT-401", "Usuario inválido"));
  // A fault is exactly two lines, code first.
  EXPECT_EQ(r.respuesta.Lineas(),
            (std::vector<std::string>{"code=AUT-401", "message=Usuario inválido"}));
}

TEST(TimbrarCFDITest, MissingFlagIsSentEmptyAndOnlyExactTrueAddsLines) {
  FakeTransport t;
  std::string xml = "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\"/>";
  // The answer carries both a pdf and a png part, so the flags alone decide which of them are
  // reported.
  t.Responder(200, Exito(util::EncodeBase64(xml), "<pdf>UERG</pdf><png>UE5H</png>"));

  // generarPDF is left out of the settings while generarCBB is "true".
  ResultadoTimbrado r = TimbrarCFDI(xml, Ajustes("", "generarCBB=true"), t);
  EXPECT_NE(t.Peticiones()[0].cuerpo.find("<generarPDF xsi:type=\"xsd:boolean\"></generarPDF>"),
            std::string::npos);
  // No stamp in the returned XML: the UUID is empty, the answer still a success.
  EXPECT_EQ(r.respuesta.Lineas(), (std::vector<std::string>{"xmlb64=" + util::EncodeBase64(xml),
                                                            "uuid=", "cbbb64=UE5H"}));

  // "TRUE" is sent to the service as written, but only the exact "true" adds a result line.
  r = TimbrarCFDI(xml, Ajustes("generarPDF=TRUE"), t);
  EXPECT_NE(t.Peticiones()[1].cuerpo.find(">TRUE</generarPDF>"), std::string::npos);
  EXPECT_FALSE(r.respuesta.Tiene("pdfb64"));
  r = TimbrarCFDI(xml, Ajustes("generarPDF=true"), t);
  EXPECT_EQ(r.respuesta.Valor("pdfb64"), "UERG");
}

// Each answer that is not a stamped document gives a `code` line, and the
// response text is still handed back for the log.
TEST(TimbrarCFDITest, BadAnswersAreErrorsWithACode) {
  // Each case is an HTTP status and body, with the code and message the client must derive from
  // them.
  struct Caso {
    const char* nombre;
    long estado;
    std::string cuerpo;
    std::string_view code;
    std::string message;
  } casos[] = {
      {"html error page", 500, "<html><body>Error<br></body></html>", kCodigoRespuestaIlegible,
       std::string(kMensajeRespuestaIlegible) + ", con estado HTTP 500"},
      {"empty body", 200, "", kCodigoRespuestaIlegible,
       std::string(kMensajeRespuestaIlegible) + ", con estado HTTP 200"},
      {"plain text", 502, "Bad gateway", kCodigoRespuestaIlegible,
       std::string(kMensajeRespuestaIlegible) + ", con estado HTTP 502"},
      {"no xml element", 200, Exito("").replace(Exito("").find("<xml></xml>"), 11, ""),
       kCodigoSinXml, std::string(kMensajeSinXml)},
      {"empty xml element", 200, Exito(""), kCodigoSinXml, std::string(kMensajeSinXml)},
      {"xml not Base64", 200, Exito("PD94bW*%%"), kCodigoXmlNoBase64,
       std::string(kMensajeXmlNoBase64)},
      {"SOAP 1.1 fault", 500,
       "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
       "<faultcode>s:Client</faultcode><faultstring>RFC inválido</faultstring></s:Fault>"
       "</s:Body></s:Envelope>",
       "s:Client", "RFC inválido"},
      {"SOAP 1.2 fault with another prefix", 500,
       "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
       "<soap:Fault><soap:Code><soap:Value>301</soap:Value></soap:Code><soap:Reason>"
       "<soap:Text>XML mal formado</soap:Text></soap:Reason></soap:Fault></soap:Body>"
       "</soap:Envelope>",
       "301", "XML mal formado"},
  };
  // The request always goes out before the answer is judged, so the request text is never empty.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    FakeTransport t;
    t.Responder(c.estado, c.cuerpo);
    ResultadoTimbrado r = TimbrarCFDI("<a/>", Ajustes(), t);
    EXPECT_EQ(r.respuesta.Lineas(),
              (std::vector<std::string>{"code=" + std::string(c.code), "message=" + c.message}));
    EXPECT_EQ(r.texto_respuesta, c.cuerpo);
    EXPECT_FALSE(r.texto_peticion.empty());
  }
}

// Only the PAC's refusal of the document is a refusal: a server error may
// come after the document was stamped.
TEST(EsRechazoTest, SenderFaultsAndThePacsCodesOnly) {
  // The trailing cases mark the limits: " 302 " is trimmed, and a dotted subcode such as
  // "Client.Auth" keeps its class. "12a" fails because the digits must end the code, and "-301"
  // because a dash needs letters before it.
  struct Caso {
    const char* code;
    bool rechazo;
  };
  for (const Caso& c : {
           Caso{"301", true},
           Caso{"CFDI40101", true},
           Caso{"AUT-401", true},
           Caso{"env:Sender", true},
           Caso{"Sender", true},
           Caso{"s:Client", true},
           Caso{"Client.Auth", true},
           Caso{" 302 ", true},
           Caso{"env:Receiver", false},
           Caso{"Receiver", false},
           Caso{"s:Server", false},
           Caso{"soap:Server.X", false},
           Caso{"307", false},
           Caso{"E-001", false},
           Caso{"E-007", false},
           Caso{"", false},
           Caso{"ServicioNoDisponible", false},
           Caso{"12a", false},
           Caso{"-301", false},
       }) {
    EXPECT_EQ(EsRechazo(c.code), c.rechazo) << '"' << c.code << '"';
  }
}

TEST(TimbrarCFDITest, NoAnswerGivesTheTransportReason) {
  // Each queued failure is used by one call, in order: a connection failure gives E-002 and a
  // timeout E-003, with the transport's text as the message.
  FakeTransport t;
  t.Fallar(FalloHttp::conexion, "No se pudo conectar con el servicio de timbrado (x).");
  t.Fallar(FalloHttp::tiempo_agotado, "El servicio de timbrado no respondió en 60 segundos.");
  ResultadoTimbrado r = TimbrarCFDI("<a/>", Ajustes(), t);
  EXPECT_EQ(r.respuesta.Lineas(),
            (std::vector<std::string>{
                "code=E-002", "message=No se pudo conectar con el servicio de timbrado (x)."}));
  // With no answer there is no response text.
  EXPECT_EQ(r.texto_respuesta, "");
  r = TimbrarCFDI("<a/>", Ajustes(), t);
  EXPECT_EQ(r.respuesta.Valor("code"), "E-003");
  EXPECT_EQ(r.respuesta.Valor("message"), "El servicio de timbrado no respondió en 60 segundos.");
  // A separate transport, so that "nothing was sent" maps to E-007.
  FakeTransport sin_envio;
  sin_envio.Fallar(FalloHttp::no_enviado, "No se pudo conectar con el servicio de timbrado (x).");
  EXPECT_EQ(TimbrarCFDI("<a/>", Ajustes(), sin_envio).respuesta.Valor("code"), "E-007");
}

class CfdiArchivoTest : public ::testing::Test {
 protected:
  // One directory per test, named by the run's random seed and the test name, and removed in
  // TearDown.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("zorbel_ws_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes `contenido` to a file, stamps by its path and returns the CFDI as sent. The empty 200
  // answer gives an E-001 result, which the helper ignores.
  std::string Enviar(const std::string& contenido) {
    fs::path path = dir_ / "sellado_.xml";
    EXPECT_TRUE(util::WriteFileAtomic(path, contenido));
    FakeTransport t;
    t.Responder(200, "");
    TimbrarCFDI(path.string(), Ajustes(), t);
    return CfdiEnviado(t.Peticiones().at(0).cuerpo);
  }

  fs::path dir_;
};

TEST_F(CfdiArchivoTest, FileIsSentByteForByte) {
  // A BOM, CRLF line ends and a non-ASCII character must all reach the service unchanged.
  const std::string bytes = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<a b=\"ñ\"/>\r\n";
  EXPECT_EQ(Enviar(bytes), bytes);
  // A text naming no file is the document itself.
  FakeTransport t;
  t.Responder(200, "");
  TimbrarCFDI((dir_ / "no_existe.xml").string(), Ajustes(), t);
  // A path to a file that does not exist is taken as the document text and sent literally.
  EXPECT_EQ(CfdiEnviado(t.Peticiones()[0].cuerpo), (dir_ / "no_existe.xml").string());
}

TEST_F(CfdiArchivoTest, RepeatedCartaPorte20DeclarationIsTakenOut) {
  const std::string ns = "xmlns:cartaporte20=\"http://www.sat.gob.mx/CartaPorte20\"";
  const std::string root =
      "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" " + ns + "><cfdi:Complemento>";
  const std::string tail = "</cfdi:Complemento></cfdi:Comprobante>";
  // The root already declares the namespace, so the repeated declarations on CartaPorte and
  // Ubicaciones are removed, together with the space before each.
  const std::string sent = Enviar(root + "<cartaporte20:CartaPorte " + ns +
                                  " Version=\"2.0\"><cartaporte20:Ubicaciones " + ns +
                                  "/></cartaporte20:CartaPorte>" + tail);
  EXPECT_EQ(sent, root +
                      "<cartaporte20:CartaPorte Version=\"2.0\"><cartaporte20:Ubicaciones/>"
                      "</cartaporte20:CartaPorte>" +
                      tail);
  cfdi::xml::Document doc;
  // After the removal the elements still resolve through the root's declaration, so the text must
  // parse.
  EXPECT_TRUE(doc.LoadXml(sent));

  // Declared only on the complement: the document needs it and keeps it.
  const std::string only_inner =
      "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\">"
      "<cartaporte20:CartaPorte " +
      ns + " Version=\"2.0\"/>" + "</cfdi:Comprobante>";
  // Nothing before the first "<cartaporte20" declares the namespace, so the declaration stays.
  EXPECT_EQ(Enviar(only_inner), only_inner);
}

TEST_F(CfdiArchivoTest, UnreadableFileIsAnErrorNotSentAsText) {
  fs::path path = dir_ / "sellado_.xml";
  ASSERT_TRUE(util::WriteFileAtomic(path, "<a/>"));
  // Without any permissions the file exists but cannot be read. That must give E-006, not fall
  // back to sending the path as text.
  fs::permissions(path, fs::perms::none);
  // root, and Windows (whose permission bits do not stop reads), still read it.
  if (std::ifstream(path).good()) GTEST_SKIP() << "this user reads a file without permissions";
  FakeTransport t;
  ResultadoTimbrado r = TimbrarCFDI(path.string(), Ajustes(), t);
  EXPECT_EQ(r.respuesta.Valor("code"), kCodigoArchivoIlegible);
  // The failure comes before any request is made.
  EXPECT_TRUE(t.Peticiones().empty());
}

// --- The PAC's captured answers --------------------------------------------

class RespuestaCapturadaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Captured answers of the PAC. Without this directory every test of the class is skipped.
    dir_ = cfdi::testing::FixturesDir() / "pac" / "LogicalBricks-fm_timbrado_cfdi";
    if (!fs::is_directory(dir_)) GTEST_SKIP() << "no PAC fixtures at " << dir_;
  }
  std::string Leer(const char* name) { return util::ReadFile(dir_ / name).value_or(""); }
  // 27 is the length of `<xml xsi:type="xsd:string">`, so this returns the Base64 text between
  // that tag and "</xml>".
  static std::string XmlDe(const std::string& response) {
    size_t start = response.find("<xml xsi:type=\"xsd:string\">") + 27;
    return response.substr(start, response.find("</xml>") - start);
  }

  fs::path dir_;
};

TEST_F(RespuestaCapturadaTest, StampedAnswerGivesXmlUuidAndQr) {
  const std::string response = Leer("respuesta_timbrado_version.txt");
  // "TRUE" is not exactly "true", so there is no pdf line. CBB is on, so there are three lines:
  // xmlb64, uuid and cbbb64.
  ListaValores r = LeerRespuesta(response, Ajustes("generarPDF=TRUE", "generarCBB=true"));
  ASSERT_EQ(r.Cuenta(), 3u);
  EXPECT_EQ(r.Lineas()[0], "xmlb64=" + XmlDe(response));
  EXPECT_EQ(r.Lineas()[1], "uuid=1EBB3528-7DDF-11E7-A198-75F4F8F6FEC1");
  std::string png = Leer("respuesta_timbrado_version.decoded-png.png");
  // The cbbb64 value must decode to the captured PNG byte for byte.
  EXPECT_EQ(Decodificado(r.Valor("cbbb64")), png);
}

TEST_F(RespuestaCapturadaTest, StampedXmlThatDoesNotParseKeepsXmlWithEmptyUuid) {
  const std::string response = Leer("soap_response.txt");
  ListaValores r = LeerRespuesta(response, Ajustes());
  // The payload is not well-formed XML: it is still returned as xmlb64, and the UUID is empty.
  EXPECT_EQ(r.Lineas(), (std::vector<std::string>{"xmlb64=" + XmlDe(response), "uuid="}));
  EXPECT_EQ(Decodificado(r.Valor("xmlb64")),
            Leer("soap_response.decoded-payload.NOT-WELL-FORMED.xml"));
}

TEST_F(RespuestaCapturadaTest, AnswerWithoutXmlIsAnError) {
  // A success envelope lacking the xml element gives the E-004 code and message.
  ListaValores r = LeerRespuesta(Leer("soap_response_sin_xml.txt"), Ajustes());
  EXPECT_EQ(r.Lineas(), (std::vector<std::string>{"code=" + std::string(kCodigoSinXml),
                                                  "message=" + std::string(kMensajeSinXml)}));
}

}  // namespace
}  // namespace zorbel::stamping
