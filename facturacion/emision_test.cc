// The issuance step with a recording database, a scripted PAC and no real
// waits or programs: the document built from the run state and the grid,
// the files, the stamping branches and their failures.
#include "facturacion/emision.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cfdi/cfd.h"
#include "crypto/demo_certificado.h"
#include "facturacion/bd_falsa.h"
#include "facturacion/certificado_llave.h"
#include "facturacion/comprobante_corrida.h"
#include "facturacion/criptografia_openssl.h"
#include "facturacion/dobles_prueba.h"
#include "facturacion/emision_texto.h"
#include "facturacion/etapas_bd.h"
#include "facturacion/grid.h"
#include "facturacion/respuesta_pac.h"
#include "facturacion/sellado.h"
#include "printing/cfdqrcode.h"
#include "stamping/fake_transport.h"
#include "util/file.h"
#include "util/plataforma.h"
#include "util/ruta.h"
#include "util/strings.h"
#include "util/texto.h"
#include "util/zona_horaria.h"

namespace zorbel::facturacion {
namespace {

namespace fs = std::filesystem;
using stamping::FakeTransport;
using util::Currency;

// Password the demo key is generated with. The fixture stores it as the company's saved key
// password, and the seal comparison reuses it to open the key file directly.
constexpr const char kClave[] = "12345678a";

// The stamp a PAC adds to what it was sent.
const char kTimbre[] =
    "<cfdi:Complemento>"
    "<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" "
    "Version=\"1.1\" UUID=\"6F1A1F0E-1D2C-4B3A-9E8F-0123456789AB\" "
    "FechaTimbrado=\"@FECHA@\" RfcProvCertif=\"SPR190613I52\" "
    "SelloCFD=\"@SELLO@\" NoCertificadoSAT=\"30001000000500003456\" SelloSAT=\"U0FU\"/>"
    "</cfdi:Complemento>";
// Same UUID as the one inside kTimbre. Tests compare the stored UUID and the UUID procedure
// parameter against it, and one test lower-cases this exact text in the answer.
constexpr const char kUuid[] = "6F1A1F0E-1D2C-4B3A-9E8F-0123456789AB";

// Builds a SOAP 1.2 success envelope whose return/xml element holds the stamped document,
// base64-encoded. This is the shape the stamping code reads as a stamp.
std::string Exito(const std::string& xml) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><env:Envelope "
         "xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:ns1=\"urn:pac\">"
         "<env:Body><ns1:requestTimbrarCFDIResponse><return><xml>" +
         util::EncodeBase64(xml) +
         "</xml></return></ns1:requestTimbrarCFDIResponse></env:Body></env:Envelope>";
}

// The PAC's time now: central Mexico's.
util::DateTime HoraPac() {
  // If the default zone cannot be loaded, the expectation records a failure, but the real clock's
  // time is still returned so the stamp keeps a usable date.
  std::string error;
  const auto zona = util::ZonaHoraria::Cargar(util::kZonaHorariaPredeterminada, &error);
  EXPECT_TRUE(zona) << error;
  return zona ? util::RelojZona(*zona).Now() : util::RealClock().Now();
}

// The sealed document stamped now: the stamp (SelloCFD = its Sello) added as
// its last child.
std::string Timbrar(const std::string& sellado) {
  // The sealed text is parsed only to read its Sello, which becomes the stamp's SelloCFD. The
  // checks on answers compare the two, so a different SelloCFD would not pass as this document
  // stamped.
  cfdi::TCFD cfd(cfdi::kCfdi40);
  EXPECT_TRUE(cfd.LoadXML(sellado)) << cfd.LastError();
  std::string timbre = util::ReplaceText(kTimbre, "@SELLO@", cfd.Root().Sello());
  timbre = util::ReplaceText(timbre, "@FECHA@", HoraPac().Iso());
  std::string out = sellado;
  // rfind finds the root's closing tag, so the Complemento lands as the root's last child and
  // nothing earlier in the text moves.
  const size_t fin = out.rfind("</cfdi:Comprobante>");
  EXPECT_NE(fin, std::string::npos);
  out.insert(fin, timbre);
  return out;
}

// The stamped text with its FechaTimbrado replaced by `fecha`.
std::string ConFechaTimbrado(const std::string& timbrado, const std::string& fecha) {
  // 15 is the length of the text FechaTimbrado=" up to and including the opening quote, so inicio
  // is where the value starts. The text is then rejoined from the next quote on. For example,
  // fecha "2001-01-01T00:00:00" gives FechaTimbrado="2001-01-01T00:00:00" with the rest unchanged.
  const size_t inicio = timbrado.find("FechaTimbrado=\"") + 15;
  return timbrado.substr(0, inicio) + fecha + timbrado.substr(timbrado.find('"', inicio));
}

// The document inside a stamping request.
std::string Enviado(const std::string& peticion) {
  // The opening text2CFDI tag may carry attributes, so the content starts after the first '>'
  // following it and ends at the closing tag. That content is base64 and decodes to the document
  // bytes that were sent.
  const size_t a = peticion.find("<text2CFDI");
  const size_t inicio = peticion.find('>', a) + 1;
  const size_t fin = peticion.find("</text2CFDI>", inicio);
  const std::vector<uint8_t> b = util::Base64ToBytes(peticion.substr(inicio, fin - inicio));
  return std::string(b.begin(), b.end());
}

// Builds a SOAP 1.2 fault with the given Code Value and Reason Text. Tests pass numeric codes such
// as "301" for a refusal of the document and "env:Receiver" for a server error, and expect the
// step's message to start with the code, a space and the text.
std::string Falla(const std::string& code, const std::string& text) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><env:Envelope "
         "xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Body><env:Fault><env:Code>"
         "<env:Value>" +
         code + "</env:Value></env:Code><env:Reason><env:Text xml:lang=\"es\">" + text +
         "</env:Text></env:Reason></env:Fault></env:Body></env:Envelope>";
}

// The demo certificate and key, generated once for the whole suite.
const crypto::CertificadoDemo& Certificado() {
  // A function-local static, so the key pair is generated on first use and shared by every test in
  // the process. Its RFC, name and certificate number match the fixture's company, and the sealed
  // document's NoCertificado is checked against that number.
  static const crypto::CertificadoDemo cert = crypto::GenerarCertificadoDemo(
      "EKU9003173C9", "ESCUELA KEMPER URGATE", "30001000000500003999", kClave, 30);
  return cert;
}

// Each test gets its own temporary folder holding the demo certificate and key, a run state for
// invoice A17 of the demo company with two lines, and fresh doubles for the database, crypto,
// prompt, transport, wait and launcher.
class EmisionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counter and the process id give each test a folder of its own, so tests run in one
    // process or in parallel processes never share files.
    static int n = 0;
    carpeta_ =
        fs::temp_directory_path() /
        ("zorbel_emision_" + std::to_string(util::IdDeEsteProceso()) + "_" + std::to_string(n++));
    fs::create_directories(carpeta_ / "Cert");
    fs::create_directories(carpeta_ / "Facturas");
    // An ASSERT inside SetUp ends the test when the file cannot be written. The file names match
    // NomArchivoCSD and NomArchivoLlave set below.
    ASSERT_TRUE(util::WriteFileAtomic(carpeta_ / "Cert" / "demo.cer", Certificado().cer));
    ASSERT_TRUE(util::WriteFileAtomic(carpeta_ / "Cert" / "demo.key", Certificado().key));

    auto& e = c_.estado;
    e.constantes.CarpetaPrograma = carpeta_.string() + "/";
    e.empresa.RFCEmpresa = "EKU9003173C9";
    e.empresa.RazonSocial = "ESCUELA KEMPER URGATE";
    e.empresa.CveRegimenEmpresa = "601";
    e.empresa.LugarExpedicion = "20000";
    e.empresa.NomArchivoCSD = "demo.cer";
    // The trailing space stays here, yet the key still opens from demo.key: the key-reading test
    // sees exactly one opening and a successful preparation.
    e.empresa.NomArchivoLlave = "demo.key ";
    e.empresa.ClaveLlaveGuardada = kClave;
    e.empresa.IDEmpresa = 1;
    e.certificado.RutaCertificados = (carpeta_ / "Cert").string() + "/";
    e.folio.Serie = "A";
    e.folio.NomPac = kPacServicio;
    e.folio.UserID = "usuario";
    e.folio.UserPass = "secreta";
    e.folio.URLTimbrado = "http://pac.example/uno";
    e.folio.URLTimbradoResp = "http://pac.example/dos";
    e.folio.RutaFacturas = (carpeta_ / "Facturas").string();
    e.catalogos.PorcentajeIVA = Currency::FromInt(16);
    e.catalogos.CveFormaPago = "03";
    e.catalogos.CveMetodoPago = "PUE";
    e.catalogos.CveUsoCFDI = "G03";
    e.catalogos.CveExportacion = "01";
    e.catalogos.CveObjetoImp = "02";
    // Neither the leading space nor the doubled space in the name reaches the document: the
    // Receptor carries "XOJI740919U48" and "INTERNACIONAL JOLI".
    e.cliente.RFCCliente = " XOJI740919U48";
    e.cliente.NomCliente = "INTERNACIONAL  JOLI";
    e.cliente.CodigoPostalCliente = "76028";
    e.cliente.CveRegimenCliente = "605";
    e.timbres.IDEmpresaTimbre = 3;
    // NumFactura 17 with Serie "A" gives the folio "A17" and the file names "EKU9003173C9 -
    // A17_.xml" and "EKU9003173C9 - A17__Timbrado.xml".
    e.factura.NumFactura = 17;
    e.factura.IDFactura = 5;
    // Today: the generated certificate is valid from yesterday.
    c_.fecha = util::RealClock().Now();
    // Two lines at 16 %.
    Linea(1, "P001", "Servicio de\r\nconsultoría  mensual", "2", "150.5", "301.00", "48.16");
    // 99 × 0.16 = 15.84, which with 48.16 makes the invoice's 64 of IVA.
    Linea(2, "P002", "Licencia", "1", "99", "99.00", "15.84");
    // The invoice figures must agree with the lines: 301 + 99 = 400 subtotal, 48.16 + 15.84 = 64
    // IVA and 464 total. The IVA test breaks exactly this sum.
    e.importes.Importe = e.importes.Subtotal = Currency::FromInt(400);
    e.importes.IVA = e.importes.TotalTraslados = Currency::FromInt(64);
    e.importes.Total = Currency::FromInt(464);
  }
  // Removes the folder with every file the test wrote, the Spanish-named subfolders included.
  void TearDown() override { fs::remove_all(carpeta_); }

  // Rows are 1-based: row r is stored at index r-1, and the list grows when needed. Text fields
  // keep what was typed, while amounts are parsed with LeerNumero and the Total is derived as
  // Subtotal plus IVA, e.g. 301.00 + 48.16 = 349.16.
  void Linea(int r, const char* clave, const char* desc, const char* cant, const char* precio,
             const char* subtotal, const char* iva) {
    auto& lineas = c_.estado.lineas;
    if (static_cast<int>(lineas.size()) < r) lineas.resize(static_cast<size_t>(r));
    LineaFactura& l = lineas[static_cast<size_t>(r) - 1];
    l.Clave = clave;
    l.Descripcion = desc;
    l.Cantidad = cant;
    l.Precio = precio;
    l.importes.Cantidad = Currency::FromDouble(*LeerNumero(cant));
    l.importes.PrecioUnitario = *LeerNumero(precio);
    l.importes.Importe = l.importes.Subtotal = Currency::FromDouble(*LeerNumero(subtotal));
    l.importes.IVA = Currency::FromDouble(*LeerNumero(iva));
    l.importes.Total = l.importes.Subtotal + l.importes.IVA;
    l.NomUnidad = "Pieza";
    l.ClaveUnidad = "H87";
    l.ClaveProdServ = "81111500";
  }

  // What a call said is kept in dicho_.
  bool Dicho(const Resultado& r) {
    // dicho_ is overwritten on every call, so after a chain of steps it holds the message of the
    // last one called.
    dicho_ = r.mensaje;
    return r.ok();
  }
  // For a send, the outcome is the Envio value rather than a bool, since a send can end stamped,
  // refused, unanswered or unsent.
  Envio Dicho(const ResultadoEnvio& r) {
    dicho_ = r.mensaje;
    return r.fin;
  }
  // The run with its comprobante filled from the state, as the save
  // sequence fills it once the header is stored.
  Corrida& ConComprobante() {
    // Rebuilt on each call, so changes made to the state after SetUp (currency, version, RFC, PAC)
    // reach the document.
    c_.comprobante = ComprobanteDeLaCorrida(c_.estado, c_.fecha);
    return c_;
  }
  // Runs the whole issuance through the fixture's doubles after rebuilding the comprobante from
  // the current state.
  bool Emitir() {
    ServiciosEmision s{bd_, cripto_, prompt_, transporte_, espera_, arranque_};
    return Dicho(EmitirCFDI(ConComprobante(), s));
  }
  // Builds, seals and stores the document (the key as the run state has it).
  bool Sellar() {
    ServiciosEmision s{bd_, cripto_, prompt_, transporte_, espera_, arranque_};
    return Dicho(SellarCFDI(ConComprobante(), s));
  }
  // Sends c_ as it stands without rebuilding its comprobante, so it has to follow Sellar or
  // another step that stored the sealed document in the run.
  Envio Enviar() {
    ServiciosEmision s{bd_, cripto_, prompt_, transporte_, espera_, arranque_};
    return Dicho(EnviarAlPac(c_, s));
  }
  // The PAC stamps what it is sent; the stamped text is kept.
  void PacTimbra() {
    // Every request the transport receives is answered the same way: the sent document is decoded,
    // stamped and wrapped as a success with status 200. timbrado_ keeps the last stamped text so
    // the file and the stored XML can be compared with it.
    transporte_.ResponderCon([this](const std::string& cuerpo) {
      timbrado_ = Timbrar(Enviado(cuerpo));
      stamping::RespuestaHttp r;
      r.estado = 200;
      r.cuerpo = Exito(timbrado_);
      return r;
    });
  }
  // The sealed file's name is the RFC, " - ", the series and folio, then a trailing underscore.
  fs::path Sellado() const { return carpeta_ / "Facturas" / "EKU9003173C9 - A17_.xml"; }
  // The texts of the recorded database calls in call order, so whole sequences can be compared.
  std::vector<std::string> Procedimientos() const {
    std::vector<std::string> out;
    for (const auto& l : bd_.Llamadas()) out.push_back(l.texto);
    return out;
  }

  fs::path carpeta_;
  Corrida c_;
  // Records every call and query. Tests script returns, rows and exceptions per procedure on it.
  BdFalsa bd_;
  CriptografiaOpenSSL cripto_;
  PromptGrabado prompt_;
  FakeTransport transporte_;
  EsperaFalsa espera_;
  ArranqueFalso arranque_;
  std::string timbrado_;
  std::string dicho_;
};

// The whole step against a PAC that stamps what it receives: the sealed file as built, one
// request, the stamped file, the stamp data in the run state and five database calls in order.
TEST_F(EmisionTest, StampedByTheServiceStoresXmlAndStampAndConsumesOne) {
  PacTimbra();
  ASSERT_TRUE(Emitir()) << dicho_;
  const auto& e = c_.estado;
  // After stamping, NombreXML gains the "__Timbrado" suffix, while the sealed file keeps the name
  // without it.
  EXPECT_EQ(e.emision.SerieFolio, "A17");
  EXPECT_EQ(e.emision.NombreXML, "EKU9003173C9 - A17__Timbrado");
  EXPECT_EQ(e.emision.RutaXMLSellado, Sellado().string());
  // The CadenaOriginal opens with the version, series, folio, the run's date in ISO form and the
  // payment form "03".
  EXPECT_TRUE(util::StartsWith(e.emision.CadenaOriginal, "||4.0|A|17|" + c_.fecha.Iso() + "|03|"));

  // The sealed file: the document as built.
  cfdi::TCFD sellado(cfdi::kCfdi40);
  ASSERT_TRUE(sellado.LoadFile(Sellado())) << sellado.LastError();
  const auto root = sellado.Root();
  const auto& el = root.Element();
  // Amounts are written in general form without trailing zeros: 400, 464, and a zero discount as
  // "0".
  EXPECT_EQ(root.SubTotal(), "400");
  EXPECT_EQ(root.Total(), "464");
  EXPECT_EQ(root.Descuento(), "0");
  EXPECT_EQ(root.Moneda(), "MXN");
  EXPECT_EQ(root.NoCertificado(), "30001000000500003999");
  EXPECT_FALSE(root.Sello().empty());
  for (const char* ausente : {"CondicionesDePago", "TipoCambio", "Confirmacion"}) {
    EXPECT_FALSE(el.HasAttribute(ausente)) << ausente;
  }
  // The Emisor must be the root's first child element.
  EXPECT_EQ(root.Emisor().Element(), el.FirstChildElement());
  EXPECT_EQ(root.Receptor().Rfc(), "XOJI740919U48");
  EXPECT_EQ(root.Receptor().Nombre(), "INTERNACIONAL JOLI");
  EXPECT_FALSE(root.Receptor().Element().HasAttribute("NumRegIdTrib"));
  ASSERT_EQ(root.Conceptos().Count(), 2);
  const auto c1 = root.Conceptos().Get(0);
  EXPECT_EQ(c1.Descripcion(), "Servicio de consultoría mensual");
  EXPECT_EQ(c1.Cantidad(), "2");
  EXPECT_EQ(c1.ValorUnitario(), "150.5");
  // The concept's Importe keeps two decimals while its transfer Base is in general form: "301.00"
  // against "301".
  EXPECT_EQ(c1.Importe(), "301.00");
  EXPECT_EQ(c1.Descuento(), "0");
  EXPECT_EQ(c1.NoIdentificacion(), "P001");
  ASSERT_EQ(c1.Impuestos().Traslados().Count(), 1);
  EXPECT_EQ(c1.Impuestos().Traslados().Get(0).Base(), "301");
  EXPECT_EQ(c1.Impuestos().Traslados().Get(0).TasaOCuota(), "0.160000");
  EXPECT_EQ(c1.Impuestos().Traslados().Get(0).Importe(), "48.16");
  EXPECT_EQ(root.Conceptos().Get(1).Impuestos().Traslados().Get(0).Base(), "99");
  EXPECT_EQ(root.Impuestos().TotalImpuestosTrasladados(), "64");
  ASSERT_EQ(root.Impuestos().Traslados().Count(), 1);
  // The lines' transfers summed: bases to two decimals, amounts as they are.
  EXPECT_EQ(root.Impuestos().Traslados().Get(0).Importe(), "64");
  // 301 + 99 = 400 for the summed base, written with two decimals; 48.16 + 15.84 = 64 for the
  // amount, written in general form.
  EXPECT_EQ(root.Impuestos().Traslados().Get(0).Base(), "400.00");
  // Building the document changes neither the lines nor the invoice figures.
  EXPECT_EQ(e.lineas[1].Descripcion, "Licencia");
  EXPECT_EQ(e.importes.IVA, Currency::FromInt(64));

  // The stamping call and the stamped file, byte for byte plus CR LF.
  ASSERT_EQ(transporte_.Peticiones().size(), 1u);
  EXPECT_EQ(transporte_.Peticiones()[0].url, "http://pac.example/uno");
  // The request kept in the run state must not contain the PAC password.
  EXPECT_EQ(c_.estado.emision.Peticion.find("secreta"), std::string::npos);
  EXPECT_FALSE(c_.estado.emision.Respuesta.empty());
  // The file is the stamped text as the PAC returned it, followed by a CR LF.
  EXPECT_EQ(util::ReadFile(carpeta_ / "Facturas" / "EKU9003173C9 - A17__Timbrado.xml"),
            timbrado_ + "\r\n");

  // The stamp's data, then XML, UUID and one stamp consumed.
  EXPECT_EQ(e.emision.UUID, kUuid);
  cfdi::TCFD estampado(cfdi::kCfdi40);
  ASSERT_TRUE(estampado.LoadXML(timbrado_));
  // FechaTimbrado is kept as the stamp writes it, and FechaTimbre parses to the same ISO text.
  EXPECT_EQ(e.emision.FechaTimbrado, estampado.LeerTimbre()->FechaTimbrado);
  EXPECT_EQ(e.emision.Sello, root.Sello());
  EXPECT_EQ(e.emision.NoCertificadoSAT, "30001000000500003456");
  EXPECT_EQ(e.emision.SelloSAT, "U0FU");
  EXPECT_EQ(e.emision.FechaTimbre.Iso(), e.emision.FechaTimbrado);
  EXPECT_EQ(e.emision.ResultadoTimbreUsado, 1);
  // Sealed: its XML stored and one stamp reserved; stamped: the stamped XML,
  // the UUID and the stamp data.
  ASSERT_EQ(Procedimientos(),
            (std::vector<std::string>{"stpAltaFacturaXML;1", "stpAltaEmpresasTimbresDet;1",
                                      "stpAltaFacturaXML;1", "stpActualizarFac;1",
                                      "stpAltaFacturaTimbrado;1"}));
  // Call 0 stores the sealed XML exactly as it is kept in the run state.
  EXPECT_EQ(std::get<std::string>(bd_.Llamadas()[0].Param("pXML")), e.emision.XMLSellado);
  // Call 2 is the second stpAltaFacturaXML, which stores the stamped XML under the stamped name.
  const auto xml = bd_.Llamadas()[2];
  EXPECT_EQ(std::get<std::string>(xml.Param("pNomArchivoXML")), "EKU9003173C9 - A17__Timbrado");
  const std::string guardado = std::get<std::string>(xml.Param("pXML"));
  EXPECT_NE(guardado.find("TimbreFiscalDigital"), std::string::npos);
  // Call 3, stpActualizarFac, carries the UUID.
  EXPECT_EQ(std::get<std::string>(bd_.Llamadas()[3].Param("pUUID")), kUuid);
  // The document's taxes come from its lines: the stored lines are not read back.
  EXPECT_TRUE(bd_.Consultas("facturas_detalles").empty());
}

// Only the PAC's refusal of the document is a refusal; a server error or an
// unreadable answer may hide a stamp, so the invoice stays sealed and the
// document is not sent again. The second address is tried only when the
// first could not be reached, and when none could, nothing was sent.
// A folder named in Spanish ("C:\\Facturación\\Ñandú" on Windows), given as
// the settings and the books hold it (UTF-8 text), is that folder on disk:
// the key is read, the files are written there, and the texts stored name it
// as it was given.
TEST_F(EmisionTest, AFolderNamedInSpanishIsTheSameOnDiskAndInTheTexts) {
  // The u8 literals build the path components from UTF-8 text, whatever narrow encoding is in
  // force.
  const fs::path carpeta = carpeta_ / fs::path(u8"Facturación") / fs::path(u8"Ñandú");
  fs::create_directories(carpeta / "Cert");
  fs::create_directories(carpeta / "Facturas");
  for (const char* archivo : {"demo.cer", "demo.key"}) {
    fs::copy_file(carpeta_ / "Cert" / archivo, carpeta / "Cert" / archivo);
  }
  // With the first folders gone, any key read or file written can only be in the Spanish-named
  // folder.
  fs::remove_all(carpeta_ / "Cert");
  fs::remove_all(carpeta_ / "Facturas");
  // The same folder as UTF-8 text, the way settings and stored rows hold it.
  const std::string texto = carpeta_.string() + "/Facturación/Ñandú";
  auto& e = c_.estado;
  e.constantes.CarpetaPrograma = texto + "/";
  e.certificado.RutaCertificados = texto + "/Cert/";
  e.folio.RutaFacturas = texto + "/Facturas";

  PacTimbra();
  ASSERT_TRUE(Emitir()) << dicho_;
  EXPECT_EQ(util::ReadFile(carpeta / "Facturas" / "EKU9003173C9 - A17__Timbrado.xml"),
            timbrado_ + "\r\n");
  EXPECT_TRUE(fs::is_regular_file(carpeta / "Facturas" / "EKU9003173C9 - A17_.xml"));
  // The stored paths begin with the text as given.
  EXPECT_TRUE(util::StartsWith(e.emision.RutaXMLSellado, texto + "/Facturas"))
      << e.emision.RutaXMLSellado;
  EXPECT_TRUE(util::StartsWith(e.emision.RutaXMLTimbrado, texto + "/Facturas"))
      << e.emision.RutaXMLTimbrado;
  EXPECT_TRUE(e.emision.RutaXMLTimbrado.ends_with("EKU9003173C9 - A17__Timbrado.xml"));
}

// Each case runs the prepare, seal and send steps on the fixture's run, with its own transport and
// database.
TEST_F(EmisionTest, ServerErrorsAreNotRefusalsAndOnlyAnUnreachedAddressIsRetried) {
  using stamping::FalloHttp;
  // A SOAP 1.1 fault with faultcode s:Server. It is expected as unanswered, not refused.
  const std::string soap11 =
      "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault>"
      "<faultcode>s:Server</faultcode><faultstring>Error interno</faultstring></s:Fault>"
      "</s:Body></s:Envelope>";
  // A Sender fault carrying a numeric subcode. It is expected as refused, with the message built
  // from the top code and the reason.
  const std::string sender_subcodigo =
      util::ReplaceText(Falla("env:Sender", "XML mal formado"), "</env:Code>",
                        "<env:Subcode><env:Value>301</env:Value></env:Subcode></env:Code>");
  // Each case scripts the transport, says whether a second address is set, and gives the expected
  // outcome, number of requests and start of the message.
  struct Caso {
    const char* nombre;
    std::function<void(FakeTransport&)> preparar;
    bool segunda_direccion;
    Envio envio;
    size_t peticiones;
    const char* inicio_mensaje;
  };
  // Returns a preparer that queues one HTTP answer with the given status and body.
  auto responder = [](long estado, std::string cuerpo) {
    return [=](FakeTransport& t) { t.Responder(estado, cuerpo); };
  };
  // Returns a preparer that queues one transport failure with the text "detalle".
  auto fallar = [](FalloHttp fallo) {
    return [=](FakeTransport& t) { t.Fallar(fallo, "detalle"); };
  };
  // Only a numeric code or a Sender fault is expected as refused. Receiver and Server faults, HTTP
  // error pages and broken or timed-out exchanges are expected as unanswered.
  const Caso casos[] = {
      {"a validation code", responder(500, Falla("301", "XML mal formado")), true, Envio::rechazado,
       1, "301 XML mal formado. "},
      {"a Sender fault", responder(500, sender_subcodigo), true, Envio::rechazado, 1,
       "env:Sender XML mal formado. "},
      {"a Receiver fault", responder(500, Falla("env:Receiver", "Error interno")), true,
       Envio::sin_respuesta, 1, "env:Receiver Error interno. "},
      {"a SOAP 1.1 Server fault", responder(500, soap11), true, Envio::sin_respuesta, 1,
       "s:Server Error interno. "},
      {"HTTP 503 with a fault of no refusal code",
       responder(503, Falla("ServicioNoDisponible", "No disponible")), true, Envio::sin_respuesta,
       1, "ServicioNoDisponible No disponible. "},
      {"an HTML error page", responder(502, "<html><body>Bad gateway</body></html"), true,
       Envio::sin_respuesta, 1,
       "E-001 El servicio de timbrado contestó algo que no es una respuesta SOAP (por ejemplo, "
       "una página de error), con estado HTTP 502. "},
      {"a broken exchange", fallar(FalloHttp::conexion), true, Envio::sin_respuesta, 1,
       "E-002 detalle. "},
      {"no answer in time", fallar(FalloHttp::tiempo_agotado), true, Envio::sin_respuesta, 1,
       "E-003 detalle. "},
      {"first unreached, second stamps",
       [this](FakeTransport& t) {
         // Scripted in order: the first request fails before anything was sent, and the second is
         // answered with the decoded document stamped.
         t.Fallar(FalloHttp::no_enviado, "detalle");
         t.ResponderCon([this](const std::string& cuerpo) {
           stamping::RespuestaHttp r;
           r.estado = 200;
           r.cuerpo = Exito(Timbrar(Enviado(cuerpo)));
           return r;
         });
       },
       true, Envio::timbrado, 2, ""},
      {"first unreached, second refuses",
       [](FakeTransport& t) {
         t.Fallar(FalloHttp::no_enviado, "detalle");
         t.Responder(500, Falla("302", "Sello mal formado"));
       },
       true, Envio::rechazado, 2, "302 Sello mal formado. "},
      {"first unreached, second a server error",
       [](FakeTransport& t) {
         t.Fallar(FalloHttp::no_enviado, "detalle");
         t.Responder(500, Falla("env:Receiver", "Error interno"));
       },
       true, Envio::sin_respuesta, 2, "env:Receiver Error interno. "},
      {"no address reached", fallar(FalloHttp::no_enviado), true, Envio::no_enviado, 2,
       "E-007 detalle. E-007 detalle. No se pudo comunicar con el servicio de timbrado; no se le "
       "envió nada. "},
      {"the only address unreached", fallar(FalloHttp::no_enviado), false, Envio::no_enviado, 1,
       "E-007 detalle. No se pudo comunicar"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    // A copy of the run, restored at the end of each case, so every case starts from the fixture's
    // state.
    Corrida inicial = c_;
    // A blank second address counts as none, so only one request is made.
    if (!caso.segunda_direccion) c_.estado.folio.URLTimbradoResp = " ";
    // A fresh transport and database per case keep requests and records from mixing across cases.
    FakeTransport transporte;
    caso.preparar(transporte);
    BdFalsa bd;
    ServiciosEmision s{bd, cripto_, prompt_, transporte, espera_, arranque_};
    // The && stops at the first failing step, so dicho_ then holds that step's message.
    ASSERT_TRUE(Dicho(PrepararEmision(c_, s)) && Dicho(SellarCFDI(ConComprobante(), s))) << dicho_;
    EXPECT_EQ(Dicho(EnviarAlPac(c_, s)), caso.envio);
    ASSERT_EQ(transporte.Peticiones().size(), caso.peticiones);
    // A retry goes to the second address and carries the same document bytes as the first request.
    if (caso.peticiones == 2) {
      EXPECT_EQ(transporte.Peticiones()[1].url, "http://pac.example/dos");
      EXPECT_EQ(Enviado(transporte.Peticiones()[0].cuerpo),
                Enviado(transporte.Peticiones()[1].cuerpo));
    }
    EXPECT_TRUE(util::StartsWith(dicho_, caso.inicio_mensaje)) << dicho_;
    // Nothing left the machine: the run may undo the invoice as never sent.
    EXPECT_EQ(c_.estado.emision.Estado, caso.envio == Envio::timbrado     ? EstadoEmision::timbrada
                                        : caso.envio == Envio::no_enviado ? EstadoEmision::sellada
                                                                          : EstadoEmision::enviada);
    // Any send that did not stamp leaves the request marked to be saved and no UUID.
    if (caso.envio != Envio::timbrado) {
      EXPECT_TRUE(c_.estado.emision.GuardarPeticion);
      EXPECT_TRUE(c_.estado.emision.UUID.empty());
    }
    c_ = inicial;
  }
}

// A series whose second address is its first again tries it once and says
// so once.
TEST_F(EmisionTest, TheSameAddressTwiceIsTriedOnce) {
  // The leading space does not make the second address differ from the first.
  c_.estado.folio.URLTimbradoResp = " " + c_.estado.folio.URLTimbrado;
  FakeTransport transporte;
  // Two failures are queued, so a second attempt would show up as a second request.
  transporte.Fallar(stamping::FalloHttp::no_enviado, "detalle");
  transporte.Fallar(stamping::FalloHttp::no_enviado, "detalle");
  BdFalsa bd;
  ServiciosEmision s{bd, cripto_, prompt_, transporte, espera_, arranque_};
  ASSERT_TRUE(Dicho(PrepararEmision(c_, s)) && Dicho(SellarCFDI(ConComprobante(), s))) << dicho_;
  EXPECT_EQ(Dicho(EnviarAlPac(c_, s)), Envio::no_enviado);
  EXPECT_EQ(transporte.Peticiones().size(), 1u);
  EXPECT_TRUE(util::StartsWith(dicho_, "E-007 detalle. No se pudo comunicar")) << dicho_;
}

TEST_F(EmisionTest, WithoutTaxObjectOrIvaNoTaxesAreWritten) {
  auto& e = c_.estado;
  // ObjetoImp "01" with every IVA at zero: neither the concepts nor the document carry an
  // Impuestos node.
  e.catalogos.CveObjetoImp = "01";
  e.importes.IVA = e.importes.TotalTraslados = Currency();
  for (LineaFactura& l : e.lineas) l.importes.IVA = Currency();
  ASSERT_TRUE(Sellar()) << dicho_;
  const std::string sellado = util::ReadFile(Sellado()).value_or("");
  EXPECT_EQ(sellado.find("Impuestos"), std::string::npos) << sellado;
  EXPECT_NE(sellado.find("ObjetoImp=\"01\""), std::string::npos);
  // Sealing alone records the sealed XML and reserves a stamp; nothing of a stamp is recorded.
  EXPECT_EQ(Procedimientos(),
            (std::vector<std::string>{"stpAltaFacturaXML;1", "stpAltaEmpresasTimbresDet;1"}));
  // Before stamping, the name has no "__Timbrado" suffix.
  EXPECT_EQ(e.emision.NombreXML, "EKU9003173C9 - A17");
}

TEST_F(EmisionTest, TransfersThatMissTheInvoiceIvaFailBeforeSealing) {
  // The lines carry 63.99 of IVA; the invoice stored 64.
  c_.estado.lineas[1].importes.IVA = Currency::FromDouble(15.83);
  c_.estado.control.Mensajes = "previo ";
  EXPECT_FALSE(Emitir());
  // The message goes to what the step returns, with a leading space, while the run's own messages
  // keep their previous text.
  EXPECT_EQ(dicho_, " Hay errores en el iva de la factura. ");
  EXPECT_EQ(c_.estado.control.Mensajes, "previo ");  // the run's, untouched
  EXPECT_FALSE(fs::exists(Sellado()));
  EXPECT_TRUE(transporte_.Peticiones().empty());
}

TEST_F(EmisionTest, WithoutAnOpenedKeyTheDocumentIsLeftUnsealed) {
  ASSERT_TRUE(Sellar()) << dicho_;  // LlavePrivada never opened
  // Only the preparing step opens the key, so sealing on its own writes the document with neither
  // seal nor certificate attributes.
  const std::string sellado = util::ReadFile(Sellado()).value_or("");
  for (const char* ausente : {"Sello=", "NoCertificado=", "Certificado="}) {
    EXPECT_EQ(sellado.find(ausente), std::string::npos) << ausente;
  }
}

TEST_F(EmisionTest, KeyOrSealFailuresStopBeforeAnyFile) {
  // With a wrong saved password, the step stops with the fixed message for a key that does not
  // open.
  c_.estado.empresa.ClaveLlaveGuardada = "equivocada";
  EXPECT_FALSE(Emitir());
  EXPECT_EQ(dicho_, std::string(kLlaveNoAbreGuardada));

  dicho_.clear();
  // A key object that holds no key: the seal itself fails.
  c_.estado.certificado.LlavePrivada = std::make_shared<const crypto::LlaveAbierta>();
  // The seal error message starts with its own line and a CR LF, followed by the details.
  EXPECT_FALSE(Sellar());
  EXPECT_TRUE(util::StartsWith(dicho_, "Hubo un error en el sellado\r\n")) << dicho_;
  EXPECT_FALSE(fs::exists(Sellado()));
  EXPECT_TRUE(transporte_.Peticiones().empty());
}

// The real library, counting how often the key and certificate files are read.
class CriptoContada final : public Criptografia {
 public:
  // Counts certificate reads, then hands each one to the OpenSSL-backed implementation.
  CertificadoLeido LeerCertificado(const fs::path& archivo) override {
    ++lecturas;
    return real.LeerCertificado(archivo);
  }
  // Counts key openings; the password is passed through unchanged.
  std::shared_ptr<const crypto::LlaveAbierta> AbrirLlave(const fs::path& archivo,
                                                         const std::string& clave) override {
    ++aperturas;
    return real.AbrirLlave(archivo, clave);
  }
  // Not counted: checking the key against the certificate reads no file.
  std::string RevisarLlave(const crypto::TX509Certificate& certificado,
                           const crypto::LlaveAbierta& llave,
                           const util::DateTime& fecha) override {
    return real.RevisarLlave(certificado, llave, fecha);
  }
  CriptografiaOpenSSL real;
  int aperturas = 0, lecturas = 0;
};

TEST_F(EmisionTest, TheKeyAndCertificateAreReadOnceAndSealAsTheirFilesDo) {
  CriptoContada cripto;
  ServiciosEmision s{bd_, cripto, prompt_, transporte_, espera_, arranque_};
  // Preparing opens the key and reads the certificate once each, and clears the password from the
  // run state afterwards.
  ASSERT_TRUE(Dicho(PrepararEmision(c_, s))) << dicho_;
  EXPECT_EQ(cripto.aperturas, 1);
  EXPECT_EQ(cripto.lecturas, 1);
  EXPECT_EQ(c_.estado.certificado.ClaveLlave, "");  // cleansed once the key is open
  // Without their files the key and certificate still seal: neither is read
  // again.
  const fs::path llave = carpeta_ / "Cert" / "demo.key";
  const fs::path cer = carpeta_ / "Cert" / "demo.cer";
  // Both files are removed, so a second read would make the seal fail.
  fs::remove(llave);
  fs::remove(cer);
  ASSERT_TRUE(Dicho(SellarCFDI(ConComprobante(), s))) << dicho_;
  EXPECT_EQ(cripto.aperturas, 1);
  EXPECT_EQ(cripto.lecturas, 1);

  // The same seal as sealing from the files, the key with its password.
  cfdi::TCFD sellado(cfdi::kCfdi40);
  ASSERT_TRUE(sellado.LoadFile(Sellado())) << sellado.LastError();
  const std::string sello = sellado.Root().Sello();
  const std::string certificado = sellado.Root().Certificado();
  // 344 base64 characters is the length of a 256-byte seal.
  ASSERT_EQ(sello.size(), 344u);
  ASSERT_TRUE(util::WriteFileAtomic(llave, Certificado().key));
  ASSERT_TRUE(util::WriteFileAtomic(cer, Certificado().cer));
  // Once the files are written back, sealing the same document from them with the password must
  // give the same Sello and Certificado.
  ASSERT_EQ(SealDocument(sellado, cer, llave, kClave), "OK");
  EXPECT_EQ(sellado.Root().Sello(), sello);
  EXPECT_EQ(sellado.Root().Certificado(), certificado);
}

// A numeric locale with a decimal comma (Spain's), compiled into a folder of
// its own with localedef, in force until destroyed; then "C" again.
class LocaleConComa {
 public:
  // localedef compiles es_ES into a private folder. If that fails, the object stays inactive and
  // the locale is not touched.
  explicit LocaleConComa(const fs::path& carpeta) : carpeta_(carpeta / "locales") {
    fs::create_directories(carpeta_);
    const std::string cmd =
        "localedef -i es_ES -f UTF-8 '" + (carpeta_ / "es_ES.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return;
    // LOCPATH makes setlocale look in the private folder. Only LC_NUMERIC changes, so only number
    // formatting is affected.
    util::FijarVariableDeEntorno("LOCPATH", util::Utf8DeRuta(carpeta_));
    activo_ = std::setlocale(LC_NUMERIC, "es_ES.UTF-8") != nullptr;
  }
  // Runs even when inactive, so "C" and an unset LOCPATH follow every use.
  ~LocaleConComa() {
    std::setlocale(LC_NUMERIC, "C");
    util::BorrarVariableDeEntorno("LOCPATH");
  }
  bool activo() const { return activo_; }

 private:
  fs::path carpeta_;
  bool activo_ = false;
};

// Whatever locale is in force, the texts the program writes out keep their
// decimal point: the document's amounts, money and the QR code's total.
// (Reading numbers still needs the "C" numeric locale each main sets.)
TEST(NumerosTest, WrittenWithAPointUnderADecimalCommaLocale) {
  const fs::path carpeta =
      fs::temp_directory_path() / ("zorbel_locale_" + std::to_string(util::IdDeEsteProceso()));
  {
    LocaleConComa coma(carpeta);
    if (!coma.activo()) {
      // GTEST_SKIP returns from the test at once, so the folder is removed here; the remove_all at
      // the end would not run.
      fs::remove_all(carpeta);
      GTEST_SKIP() << "localedef no pudo compilar es_ES (paquete locales)";
    }
    char prueba[16];
    // Under the comma locale printf writes 1,5, and the checks that follow only mean something if
    // it does.
    std::snprintf(prueba, sizeof prueba, "%.1f", 1.5);
    ASSERT_STREQ(prueba, "1,5");  // the locale is really in force

    EXPECT_EQ(NumeroGeneral(150.5), "150.5");
    // Large values are written in full, without exponent.
    EXPECT_EQ(NumeroGeneral(1.5e20), "150000000000000000000");
    EXPECT_EQ(NumeroGeneral(Currency::FromDouble(48.16)), "48.16");
    EXPECT_EQ(NumeroSeisDecimales(0.16), "0.160000");
    EXPECT_EQ(NumeroSeisDecimales(17.25), "17.250000");
    // Currency holds four decimals: 150.55 becomes the raw count 1505500 (150.55 × 10000).
    EXPECT_EQ(Currency::FromDouble(150.55).raw(), 1505500);
    EXPECT_EQ(util::FormatTwoDecimals(Currency::FromDouble(1234.5)), "1234.50");
    // The QR total pads the integer part to ten digits and writes six decimals.
    EXPECT_EQ(printing::TotalQR("1160.5"), "0000001160.500000");
  }
  fs::remove_all(carpeta);
}

TEST_F(EmisionTest, CurrencyCodeAndExchangeRate) {
  struct Caso {
    const char* moneda;
    const char* codigo;
    const char* tipo_cambio;
  };
  // The exchange rate appears only for dollars, with six decimals.
  c_.estado.constantes.TipoCambio = Currency::FromDouble(17.25);
  // " pesos " gives MXN without TipoCambio; "Dólares" and "DOLARES" both give USD with 17.250000;
  // "Euros" writes no Moneda attribute.
  for (const Caso& caso : {Caso{" pesos ", "MXN", nullptr}, Caso{"Dólares", "USD", "17.250000"},
                           Caso{"DOLARES", "USD", "17.250000"}, Caso{"Euros", nullptr, nullptr}}) {
    SCOPED_TRACE(caso.moneda);
    c_.estado.constantes.Moneda = caso.moneda;
    // Each pass reseals into the same file, which is then read back.
    ASSERT_TRUE(Sellar()) << dicho_;
    cfdi::TCFD doc(cfdi::kCfdi40);
    ASSERT_TRUE(doc.LoadFile(Sellado()));
    const cfdi::xml::Element el = doc.Root().Element();
    EXPECT_EQ(el.FindAttribute("Moneda"),
              caso.codigo ? std::optional<std::string>(caso.codigo) : std::nullopt);
    EXPECT_EQ(el.FindAttribute("TipoCambio"),
              caso.tipo_cambio ? std::optional<std::string>(caso.tipo_cambio) : std::nullopt);
  }
}

TEST_F(EmisionTest, OtherVersionsIssueNothing) {
  // This version is a success that writes no file and records nothing.
  c_.estado.constantes.Version = "3.3";
  EXPECT_TRUE(Emitir());
  EXPECT_FALSE(fs::exists(Sellado()));
  EXPECT_TRUE(bd_.eventos.empty());
}

TEST_F(EmisionTest, AnUnknownPacStopsBeforeAnythingIsSealed) {
  // The PAC name is checked before the seal or the database are touched.
  c_.estado.folio.NomPac = "Otro PAC";
  EXPECT_FALSE(Emitir());
  EXPECT_EQ(dicho_,
            "El PAC \"Otro PAC\" de la serie no se conoce; se admiten \"Facturación Moderna\" "
            "y \"FEL\". ");
  EXPECT_FALSE(fs::exists(Sellado()));
  EXPECT_TRUE(bd_.eventos.empty());
}

// A record that fails stops the step: the sealed invoice's transaction is
// rolled back by the caller; after the stamp, the stamp's records are.
TEST_F(EmisionTest, AFailedRecordFailsTheStep) {
  // The first storing of the sealed XML returns -1, so the step fails before sending.
  bd_.Retornar("stpAltaFacturaXML;1", -1);
  EXPECT_FALSE(Emitir());
  EXPECT_EQ(dicho_, "Error al almacenar el XML en la Base de datos. ");

  dicho_.clear();
  PacTimbra();
  // Returns are consumed in order: 7 lets the sealed XML be stored, and -1 fails the storing of
  // the stamped one, so the run stays timbrada while the step fails.
  bd_.Retornar("stpAltaFacturaXML;1", 7);
  bd_.Retornar("stpAltaFacturaXML;1", -1);
  EXPECT_FALSE(Emitir());
  EXPECT_EQ(c_.estado.emision.Estado, EstadoEmision::timbrada);
  EXPECT_EQ(dicho_, "Error al almacenar el XML en la Base de datos. ");
}

// The stamped file could not be written and then a record threw: the step
// still says that, ahead of a database error it reports, or hands it on with
// any other exception for the failure log.
TEST_F(EmisionTest, AWarningSaidBeforeARecordThrowsIsNotLost) {
  PacTimbra();
  ASSERT_TRUE(Sellar()) << dicho_;
  // The run is stamped first, so RegistrarTimbre below has a stamp to record.
  ASSERT_EQ(Enviar(), Envio::timbrado) << dicho_;
  // A folder in the stamped file's place: the file cannot be written.
  const fs::path archivo = carpeta_ / "Facturas" / "EKU9003173C9 - A17__Timbrado.xml";
  fs::remove(archivo);
  // A folder under the file's name makes writing the file fail. With the stored path cleared,
  // recording tries to write it and produces the warning below.
  fs::create_directories(archivo);
  c_.estado.emision.RutaXMLTimbrado.clear();
  const std::string aviso = "No se pudo escribir el archivo: " + archivo.string() + ". ";
  util::Settings ajustes;
  // Settings that ignore the environment, a real clock and UTC, so only the database double and
  // the run decide the result.
  ajustes.set_use_environment(false);
  util::RealClock reloj;
  EtapasBD etapas(bd_, ajustes, prompt_, reloj, cripto_, util::ZonaHoraria::Utc());
  // Kept so the second case restarts from the same stamped run.
  const Corrida timbrada = c_;

  // A database error: its text follows the warning in the message, and the run stays stamped.
  bd_.Lanzar("stpAltaFacturaXML;1",
             std::make_exception_ptr(db::DbError("Error de la base de datos: disk I/O error")));
  const Resultado r = etapas.RegistrarTimbre(c_);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.mensaje, aviso + "Error de la base de datos: disk I/O error ");
  EXPECT_EQ(c_.estado.emision.Estado, EstadoEmision::timbrada);

  c_ = timbrada;
  // Any other exception comes out as TrabajoInterrumpido, carrying the warning said so far and the
  // exception's own text.
  bd_.Lanzar("stpActualizarFac;1", std::make_exception_ptr(std::runtime_error("sin memoria")));
  try {
    etapas.RegistrarTimbre(c_);
    // Reached only when no exception was thrown.
    ADD_FAILURE() << "sin excepción";
  } catch (const TrabajoInterrumpido& e) {
    EXPECT_EQ(e.dicho(), aviso);
    EXPECT_STREQ(e.what(), "sin memoria");
  }
}

// What the PAC returns must be what was sent plus a stamp; anything else
// leaves the outcome unknown (the invoice is kept sealed).
TEST_F(EmisionTest, AnAnswerThatIsNotOurStampedDocumentIsRefused) {
  struct Caso {
    const char* nombre;
    // Captureless lambdas, stored as function pointers, each spoiling the stamped text in one way.
    std::string (*estropear)(const std::string& timbrado);
    const char* mensaje;
  };
  const Caso casos[] = {
      {"another document",
       [](const std::string& t) { return util::ReplaceText(t, "Folio=\"17\"", "Folio=\"18\""); },
       "El PAC devolvió el CFDI con datos distintos de los enviados. "},
      {"total changed",
       [](const std::string& t) { return util::ReplaceText(t, "Total=\"464\"", "Total=\"465\""); },
       "El PAC devolvió el CFDI con datos distintos de los enviados. "},
      {"no stamp",
       [](const std::string& t) {
         // Cuts at the Complemento and closes the root again, giving the document without a stamp.
         return t.substr(0, t.find("<cfdi:Complemento>")) + "</cfdi:Comprobante>";
       },
       "La respuesta del PAC no trae el TimbreFiscalDigital. "},
      {"bad uuid",
       [](const std::string& t) { return util::ReplaceText(t, "6F1A1F0E-", "6F1A1F0E"); },
       "El UUID del timbre no es válido: \"6F1A1F0E1D2C-4B3A-9E8F-0123456789AB\". "},
      {"bad date", [](const std::string& t) { return ConFechaTimbrado(t, "2026-02-30T11:00:05"); },
       "La FechaTimbrado del timbre no es una fecha válida: \"2026-02-30T11:00:05\". "},
      {"stamped in 2001",
       [](const std::string& t) { return ConFechaTimbrado(t, "2001-01-01T00:00:00"); }, nullptr},
      {"stamped in 2099",
       [](const std::string& t) { return ConFechaTimbrado(t, "2099-01-01T00:00:00"); }, nullptr},
      {"an addenda with a script",
       [](const std::string& t) {
         return util::ReplaceText(t, "</cfdi:Comprobante>",
                                  "<cfdi:Addenda><script>alert(1)</script></cfdi:Addenda>"
                                  "</cfdi:Comprobante>");
       },
       "El PAC devolvió el CFDI con cambios además del timbre (en "
       "cfdi:Comprobante/cfdi:Addenda). "},
      {"an attribute added to the Comprobante",
       [](const std::string& t) {
         return util::ReplaceText(t, "Folio=\"17\"", "Folio=\"17\" X=\"1\"");
       },
       "El PAC devolvió el CFDI con cambios además del timbre (en cfdi:Comprobante). "},
      {"a comment added",
       [](const std::string& t) {
         return util::ReplaceText(t, "<cfdi:Complemento>", "<!-- x --><cfdi:Complemento>");
       },
       "El PAC devolvió el CFDI con cambios además del timbre (en cfdi:Comprobante). "},
      {"a second stamp",
       [](const std::string& t) {
         // Copies the stamp element right after itself, giving two stamps.
         const size_t a = t.find("<tfd:TimbreFiscalDigital");
         const size_t b = t.find("/>", a) + 2;
         return t.substr(0, b) + t.substr(a, b - a) + t.substr(b);
       },
       "La respuesta del PAC trae 2 TimbreFiscalDigital; debe traer uno solo. "},
      {"a stamp without SelloSAT",
       [](const std::string& t) { return util::ReplaceText(t, " SelloSAT=\"U0FU\"", ""); },
       "El TimbreFiscalDigital de la respuesta del PAC no trae SelloSAT. "},
      {"a stamp with an attribute of its own",
       [](const std::string& t) {
         return util::ReplaceText(t, "Version=\"1.1\"", "Version=\"1.1\" n=\"1\"");
       },
       "El TimbreFiscalDigital de la respuesta del PAC trae el atributo ajeno \"n\". "},
      {"not xml", [](const std::string&) { return std::string("no es XML"); }, nullptr},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    dicho_.clear();
    // A new transport per case drops the previous case's script and requests.
    transporte_ = FakeTransport();
    // Copied to a local so the answering lambda captures the pointer by value.
    auto estropear = caso.estropear;
    transporte_.ResponderCon([estropear](const std::string& cuerpo) {
      stamping::RespuestaHttp r;
      r.estado = 200;
      r.cuerpo = Exito(estropear(Timbrar(Enviado(cuerpo))));
      return r;
    });
    ASSERT_TRUE(Sellar()) << dicho_;
    // Every spoiled answer leaves the outcome unknown rather than refused.
    EXPECT_EQ(Enviar(), Envio::sin_respuesta);
    // Cases with no message check only the outcome and the state.
    if (caso.mensaje != nullptr) {
      EXPECT_EQ(dicho_, caso.mensaje);
    }
    EXPECT_EQ(c_.estado.emision.Estado, EstadoEmision::enviada);
    EXPECT_TRUE(c_.estado.emision.UUID.empty());
  }
}

// A fiscal folio already stored for another invoice is refused; a
// "previously stamped" answer carrying the original stamp is accepted.
TEST_F(EmisionTest, AStoredUuidIsRefusedAndAPreviousStampAccepted) {
  // Any query with this condition returns a row for invoice 4 of series "A ", which the message
  // names as A4.
  bd_.Responder("UPPER(uuid) = UPPER(:uuid)",
                Fila({{"idfactura", "4"}, {"serie", "A "}, {"numfactura", "4"}}));
  PacTimbra();
  ASSERT_TRUE(Sellar());
  EXPECT_EQ(Enviar(), Envio::sin_respuesta);
  EXPECT_EQ(dicho_, std::string("La respuesta del PAC no se puede usar: el UUID ") + kUuid +
                        " de su timbre ya está registrado en otra factura (A4); no se guardó "
                        "nada de ella. Avise al PAC que devolvió un folio fiscal repetido. ");
  // Nothing of the rejected stamp is kept, not even its file path.
  EXPECT_TRUE(c_.estado.emision.RutaXMLTimbrado.empty());

  // A clean database, so the UUID is no longer found.
  BdFalsa limpia;
  FakeTransport pac;
  pac.ResponderCon([](const std::string& cuerpo) {
    stamping::RespuestaHttp r;
    r.estado = 500;
    // A 307 fault whose Detail holds the stamped document is taken as stamped.
    r.cuerpo = Falla("307", "El CFDI ya fue timbrado previamente.");
    r.cuerpo.insert(
        r.cuerpo.find("</env:Fault>"),
        "<env:Detail><xml>" + util::EncodeBase64(Timbrar(Enviado(cuerpo))) + "</xml></env:Detail>");
    return r;
  });
  dicho_.clear();
  ServiciosEmision s{limpia, cripto_, prompt_, pac, espera_, arranque_};
  EXPECT_EQ(Dicho(EnviarAlPac(c_, s)), Envio::timbrado) << dicho_;
  EXPECT_EQ(c_.estado.emision.UUID, kUuid);
}

TEST_F(EmisionTest, ALowerCaseUuidIsStoredInUpperCase) {
  transporte_.ResponderCon([](const std::string& cuerpo) {
    stamping::RespuestaHttp r;
    r.estado = 200;
    // Only the UUID text is lower-cased in the answer.
    r.cuerpo = Exito(util::ReplaceText(Timbrar(Enviado(cuerpo)), kUuid, util::ToLowerAscii(kUuid)));
    return r;
  });
  ASSERT_TRUE(Emitir()) << dicho_;
  EXPECT_EQ(c_.estado.emision.UUID, kUuid);
  EXPECT_EQ(std::get<std::string>(bd_.Llamadas()[3].Param("pUUID")), kUuid);
}

// `f` moved by `segundos`.
util::DateTime Mas(const util::DateTime& f, long segundos) {
  // Whole days are added to the day and the remainder to the seconds, so fields may leave their
  // ranges before conversion. For example, 72 h + 1 s = 259201 s adds 3 days and 1 second, and -1
  // s adds no days and takes one second off.
  std::tm t{};
  t.tm_year = f.year - 1900;
  t.tm_mon = f.month - 1;
  t.tm_mday = f.day;
  t.tm_hour = f.hour;
  t.tm_min = f.minute;
  t.tm_sec = static_cast<int>(f.second + segundos % 86400);
  t.tm_mday += static_cast<int>(segundos / 86400);
  const std::time_t s = util::InstanteDeUtc(t);
  const std::tm o = util::HoraUtc(s);
  return {o.tm_year + 1900, o.tm_mon + 1, o.tm_mday, o.tm_hour, o.tm_min, o.tm_sec};
}

// FechaTimbrado is the PAC's (central Mexico) time, the document's Fecha the
// issuer's: taken to one zone, the stamp comes at or after the Fecha, within
// 72 hours, and not more than 5 minutes ahead of the PAC's clock.
TEST_F(EmisionTest, TheStampsDateIsWithin72HoursOfTheDocumentAndNotAhead) {
  // Sealing once gives the document; every case stamps the same text with a different
  // FechaTimbrado.
  ASSERT_TRUE(Sellar()) << dicho_;
  const std::string sellado = c_.estado.emision.XMLSellado;
  const std::string timbrado = Timbrar(sellado);
  const util::DateTime fecha = c_.fecha;  // an issuer two hours behind the PAC
  constexpr long kHora = 3600;
  struct Caso {
    const char* nombre;
    long desde_fecha;  // seconds from the Fecha to the stamp's instant
    long ahora;        // seconds from the Fecha to now
    bool aceptada;
  };
  for (const Caso& caso : {
           // The cases sit on each limit and one second past it: at and before the Fecha, at and
           // over 72 hours, and 300 and 301 seconds ahead of the PAC's clock.
           Caso{"at the Fecha", 0, 0, true},
           Caso{"a second before it", -1, 0, false},
           Caso{"72 hours after it", 72 * kHora, 72 * kHora, true},
           Caso{"a second over 72 hours", 72 * kHora + 1, 72 * kHora + 1, false},
           Caso{"5 minutes ahead of the clock", 300, 0, true},
           Caso{"over 5 minutes ahead of the clock", 301, 0, false},
           Caso{"in 2001", -1000L * 86400, 0, false},
       }) {
    SCOPED_TRACE(caso.nombre);
    // The current time in the issuer's zone and in the PAC's, two hours apart.
    const HoraActual ahora{Mas(fecha, caso.ahora), Mas(fecha, caso.ahora + 2 * kHora)};
    // The stamp's date is written in PAC time, hence the two hours added to the offset.
    const std::string fecha_timbrado = Mas(fecha, caso.desde_fecha + 2 * kHora).Iso();
    TimbreRecibido t;
    const std::string problema =
        VerificarTimbrado(sellado, ConFechaTimbrado(timbrado, fecha_timbrado), ahora, &t);
    if (caso.aceptada) {
      EXPECT_EQ(problema, "");
      EXPECT_EQ(t.FechaTimbrado, fecha_timbrado);
    } else {
      // A rejection message names the stamp's date as received.
      EXPECT_TRUE(
          util::StartsWith(problema, "La FechaTimbrado del timbre (" + fecha_timbrado + ")"))
          << problema;
    }
  }
}

// The external program runs with the arguments of its settings (each one
// as given) and counts only when it leaves the stamped file and that file is
// this document stamped.
TEST_F(EmisionTest, ExternalProgramStampsOnlyThroughItsStampedFile) {
  c_.estado.folio.NomPac = kPacPrograma;
  ProgramaTimbrado programa;
  // The launcher double records the call and runs al_ejecutar instead of any program at this path.
  programa.ruta = "/opt/fel/timbrar";
  // {sellado}, {carpeta} and {nombre} are replaced by the sealed file's path, the invoices folder
  // with a trailing separator, and the stamped name. The last argument, shell characters and all,
  // is passed unchanged.
  programa.argumentos = {"--entrada={sellado}", "{carpeta}", "{nombre}", "fijo; $(x)"};
  programa.limite_ms = 30000;
  // The extra member gives the program settings; the next test leaves it out.
  ServiciosEmision s{bd_, cripto_, prompt_, transporte_, espera_, arranque_, programa};
  const fs::path timbrado = carpeta_ / "Facturas" / "EKU9003173C9 - A17__Timbrado.xml";
  struct Caso {
    const char* nombre;
    bool sale_bien;
    std::string (*contenido)(const std::string& sellado);  // nullptr: writes nothing
    Envio envio;
  };
  const Caso casos[] = {
      {"no file", true, nullptr, Envio::sin_respuesta},
      {"another document", true,
       [](const std::string& x) {
         return util::ReplaceText(Timbrar(x), "Folio=\"17\"", "Folio=\"9\"");
       },
       Envio::sin_respuesta},
      {"failed after stamping", false, [](const std::string& x) { return Timbrar(x); },
       Envio::timbrado},
      {"stamped", true, [](const std::string& x) { return Timbrar(x); }, Envio::timbrado},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    dicho_.clear();
    // Cleared so each case seals under the unstamped name, whatever the previous case's stamp left
    // there.
    c_.estado.emision.NombreXML.clear();
    ASSERT_TRUE(Dicho(SellarCFDI(ConComprobante(), s))) << dicho_;
    // Recorded calls are reset so each case sees exactly one run.
    arranque_.llamadas.clear();
    arranque_.resultado = caso.sale_bien;
    const std::string sellado = c_.estado.emision.XMLSellado;
    auto contenido = caso.contenido;
    // Runs when the program is launched and writes the scripted contents where the stamped file is
    // expected; a nullptr leaves no file.
    arranque_.al_ejecutar = [&, contenido] {
      if (contenido != nullptr) util::WriteFileAtomic(timbrado, contenido(sellado));
    };
    // A stamped file of this document counts even when the program reports failure, while no file
    // or another document leaves the outcome unknown.
    EXPECT_EQ(Dicho(EnviarAlPac(c_, s)), caso.envio) << dicho_;
    ASSERT_EQ(arranque_.llamadas.size(), 1u);
    EXPECT_EQ(arranque_.llamadas[0].programa, "/opt/fel/timbrar");
    EXPECT_EQ(arranque_.llamadas[0].argumentos,
              (std::vector<std::string>{"--entrada=" + Sellado().string(),
                                        (carpeta_ / "Facturas" / "").string(),
                                        "EKU9003173C9 - A17__Timbrado", "fijo; $(x)"}));
    EXPECT_EQ(arranque_.llamadas[0].limite_ms, 30000);
    if (caso.envio == Envio::timbrado) {
      EXPECT_EQ(c_.estado.emision.UUID, kUuid);
    }
    // Removed so the next case does not find this case's stamped file.
    fs::remove(timbrado);
  }
  // The sealed file starts with a UTF-8 byte order mark before the XML declaration.
  EXPECT_TRUE(util::StartsWith(util::ReadFile(Sellado()).value_or(""), "\xEF\xBB\xBF<?xml"));
  // Stamping through the program makes no HTTP request.
  EXPECT_TRUE(transporte_.Peticiones().empty());
}

TEST_F(EmisionTest, ExternalProgramWithoutItsSettingStopsBeforeSealing) {
  c_.estado.folio.NomPac = kPacPrograma;
  EXPECT_FALSE(Emitir());
  EXPECT_EQ(dicho_, "Falta el ajuste timbrado.programa con el programa de timbrado de la serie. ");
  EXPECT_FALSE(fs::exists(Sellado()));
}

// A sale to the general public carries the values the SAT admits for the
// generic RFC, not those of the customer's record.
TEST_F(EmisionTest, GenericRfcTakesTheSatsReceiverValues) {
  // The generic RFC: the receiver's postal code, regime and use come out as 20000 (the issue
  // place), 616 and S01, not the customer's 76028, 605 and G03.
  c_.estado.cliente.RFCCliente = "XAXX010101000";
  c_.estado.cliente.NomCliente = "VENTAS MOSTRADOR";
  ASSERT_TRUE(Sellar()) << dicho_;
  cfdi::TCFD sellado(cfdi::kCfdi40);
  ASSERT_TRUE(sellado.LoadFile(Sellado())) << sellado.LastError();
  const auto receptor = sellado.Root().Receptor();
  EXPECT_EQ(receptor.Rfc(), "XAXX010101000");
  EXPECT_EQ(receptor.DomicilioFiscalReceptor(), "20000");
  EXPECT_EQ(receptor.RegimenFiscalReceptor(), "616");
  EXPECT_EQ(receptor.UsoCFDI(), "S01");
}

TEST(EmisionTextoTest, CleaningOfFreeTexts) {
  // CR LF and LF become spaces, and runs of spaces collapse to one.
  EXPECT_EQ(LimpiarTexto("a\r\nb\nc  d"), "a b c d");
  // A leading pair of spaces becomes one, and a lone CR is kept by LimpiarTexto.
  EXPECT_EQ(LimpiarTexto("  uno\rdos"), " uno\rdos");  // a lone CR stays
  // LimpiarRetornos turns a lone CR into a space, and a CR LF followed by an LF into a single
  // space.
  EXPECT_EQ(LimpiarRetornos("uno\rdos\r\n\ntres"), "uno dos tres");
}

TEST(EmisionTextoTest, NumberTexts) {
  // Whole amounts have no decimal point, and 116.50 drops its trailing zero.
  EXPECT_EQ(NumeroGeneral(Currency::FromInt(1160)), "1160");
  EXPECT_EQ(NumeroGeneral(Currency::FromDouble(116.50)), "116.5");
  EXPECT_EQ(NumeroGeneral(Currency()), "0");
  // Currency's four decimals are kept: -0.0025 is written as is.
  EXPECT_EQ(NumeroGeneral(Currency::FromDouble(-0.0025)), "-0.0025");
  EXPECT_EQ(NumeroGeneral(150.5), "150.5");
  // 0.1 + 0.2 is written as 0.3, and 1e-7 in plain notation.
  EXPECT_EQ(NumeroGeneral(0.1 + 0.2), "0.3");
  EXPECT_EQ(NumeroGeneral(1e-7), "0.0000001");
  EXPECT_EQ(NumeroGeneral(0.0), "0");
  EXPECT_EQ(NumeroSeisDecimales(0.16), "0.160000");
  // Six decimals with thousands separators: 1234567.5 gives "1,234,567.500000".
  EXPECT_EQ(NumeroSeisDecimales(1234567.5), "1,234,567.500000");
  EXPECT_EQ(NumeroSeisDecimales(17.25), "17.250000");
}

TEST(EmisionTextoTest, ByteOrderMarkOnlyWhereMissing) {
  const fs::path dir =
      fs::temp_directory_path() / ("zorbel_bom_" + std::to_string(util::IdDeEsteProceso()));
  fs::create_directories(dir);
  // Three files: one without the mark, one with it, and an empty one.
  ASSERT_TRUE(util::WriteFileAtomic(dir / "a.xml", "<a/>"));
  ASSERT_TRUE(util::WriteFileAtomic(dir / "b.xml", "\xEF\xBB\xBF<b/>"));
  ASSERT_TRUE(util::WriteFileAtomic(dir / "c.xml", ""));
  // True for each file, even when nothing is added.
  EXPECT_TRUE(AgregarBOM(dir / "a.xml"));
  EXPECT_TRUE(AgregarBOM(dir / "b.xml"));
  EXPECT_TRUE(AgregarBOM(dir / "c.xml"));
  // The mark is added only to a file with content that lacks it; the empty file stays empty.
  EXPECT_EQ(util::ReadFile(dir / "a.xml"), "\xEF\xBB\xBF<a/>");
  EXPECT_EQ(util::ReadFile(dir / "b.xml"), "\xEF\xBB\xBF<b/>");
  EXPECT_EQ(util::ReadFile(dir / "c.xml"), "");
  fs::remove_all(dir);
}

// A gone invoice's sealed file goes with it, but only when it holds what
// was sealed: a file of that name with another document stays.
TEST(QuitarSelladoTest, OnlyTheSealedDocumentItselfIsRemoved) {
  const fs::path dir =
      fs::temp_directory_path() / ("zorbel_quitar_" + std::to_string(util::IdDeEsteProceso()));
  fs::create_directories(dir);
  struct Caso {
    const char* contenido;
    bool quitado;
  } casos[] = {{"<sellado/>", true}, {"\xEF\xBB\xBF<sellado/>", true}, {"<otro/>", false}};
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.contenido);
    // A fresh state per case with only the path and the sealed text set.
    RunState e;
    e.emision.RutaXMLSellado = (dir / "R - A1_.xml").string();
    e.emision.XMLSellado = "<sellado/>";
    ASSERT_TRUE(util::WriteFileAtomic(e.emision.RutaXMLSellado, caso.contenido));
    QuitarSellado(e);
    EXPECT_EQ(fs::exists(e.emision.RutaXMLSellado), !caso.quitado);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zorbel::facturacion
