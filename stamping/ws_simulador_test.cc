// End to end: the stamping client over TransporteRed against the local PAC
// simulator, run as a child process on a free loopback port.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "cfdi/cfd.h"
#include "cfdi/holders.h"
#include "rutas_compilacion.h"
#include "stamping/transporte_red.h"
#include "stamping/ws.h"
#include "util/plataforma.h"
#include "util/proceso_hijo.h"
#include "util/settings.h"
#include "util/socket_local.h"
#include "util/texto.h"

namespace zorbel::stamping {
namespace {

const char kUsuario[] = "usuario-prueba";
const char kClave[] = "clave&<prueba>";

// A sealed-looking CFDI 4.0; the simulator checks that a Sello is there,
// not that it verifies.
const char kSellado[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" Version=\"4.0\" Serie=\"A\" "
    "Folio=\"17\" Fecha=\"2026-12-12T10:00:00\" Sello=\"c2VsbG8gZGUgcHJ1ZWJh\" "
    "NoCertificado=\"30001000000500003416\" SubTotal=\"100\" Moneda=\"MXN\" Total=\"116\" "
    "TipoDeComprobante=\"I\" Exportacion=\"01\" LugarExpedicion=\"20000\">"
    "<cfdi:Emisor Rfc=\"EKU9003173C9\" Nombre=\"ESCUELA KEMPER URGATE\" RegimenFiscal=\"601\"/>"
    "<cfdi:Receptor Rfc=\"XAXX010101000\" Nombre=\"Compañía Pública\" "
    "DomicilioFiscalReceptor=\"20000\" RegimenFiscalReceptor=\"616\" UsoCFDI=\"S01\"/>"
    "<cfdi:Conceptos><cfdi:Concepto ClaveProdServ=\"01010101\" Cantidad=\"1\" "
    "ClaveUnidad=\"H87\" Descripcion=\"Artículo\" ValorUnitario=\"100\" Importe=\"100.00\" "
    "ObjetoImp=\"01\"/></cfdi:Conceptos></cfdi:Comprobante>";

// Turns Base64 back into the raw bytes as a string, so the stamped UTF-8 XML comes back unchanged
// for loading or for sending again.
std::string Decodificado(const std::string& b64) {
  std::vector<uint8_t> bytes = util::Base64ToBytes(b64);
  return std::string(bytes.begin(), bytes.end());
}

// A loopback socket of our own: listening (and never accepting) or closed
// again, to have a port that hangs or refuses.
class SocketLocal {
 public:
  // Port 0 lets the system pick a free loopback port. When `listening` is false the listener is
  // dropped at once, so the port is known but connections to it are refused. If the listener
  // cannot be opened, the test is marked failed and port() stays 0.
  explicit SocketLocal(bool listening) {
    std::string error;
    escucha_ = util::Escucha::Abrir(0, &error);
    if (escucha_ == nullptr) {
      ADD_FAILURE() << "cannot listen on loopback: " << error;
      return;
    }
    port_ = escucha_->Puerto();
    if (!listening) escucha_.reset();
  }
  int port() const { return port_; }

 private:
  std::unique_ptr<util::Escucha> escucha_;
  int port_ = 0;
};

using Hijo = util::ProcesoHijo;

// Both spellings are set because HTTP libraries read either the lower-case or the upper-case
// variable.
void SinProxy() {
  // A proxy of the environment must not see loopback requests.
  util::FijarVariableDeEntorno("no_proxy", "127.0.0.1,localhost");
  util::FijarVariableDeEntorno("NO_PROXY", "127.0.0.1,localhost");
}

class SimuladorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SinProxy();
    // The simulator is asked for port 0 and the child's output is awaited for a line starting with
    // "puerto="; the user and password given here are the credentials Ajustes sends.
    simulador_ = std::make_unique<Hijo>(
        std::vector<std::string>{ZORBEL_PAC_SIMULADOR, "--puerto", "0", "--usuario", kUsuario,
                                 "--clave", kClave, "--segundos", "120"},
        "puerto=");
    // An empty line means the prefix never appeared, so the simulator did not start.
    const std::string& line = simulador_->Linea();
    ASSERT_FALSE(line.empty()) << "no se pudo iniciar " << ZORBEL_PAC_SIMULADOR;
    url_ = "http://127.0.0.1:" + std::to_string(std::stoi(line.substr(7))) + "/timbrado/soap";
  }

  // All three generar flags are "false", so a stamped answer has exactly the xmlb64 and uuid
  // lines, which is why the tests below expect a count of 2.
  ListaValores Ajustes(const std::string& url, const std::string& clave = kClave) const {
    return {"emisorRFC=EKU9003173C9", "userPass=" + clave, std::string("userId=") + kUsuario,
            "urlTimbrado=" + url,     "generarPDF=false",  "generarTXT=false",
            "generarCBB=false"};
  }

  std::unique_ptr<Hijo> simulador_;
  std::string url_;
};

TEST_F(SimuladorTest, StampsTheDocumentAndItLoadsAsStamped) {
  TransporteRed transport(std::chrono::seconds(20));
  ResultadoTimbrado r = TimbrarCFDI(kSellado, Ajustes(url_), transport);
  // A success has no `code` line, so this guard comes first and prints the whole list when it
  // fails.
  ASSERT_FALSE(r.respuesta.Tiene("code")) << r.respuesta.Texto();
  ASSERT_EQ(r.respuesta.Cuenta(), 2u);
  const std::string uuid = r.respuesta.Valor("uuid");
  // The pattern is an upper-case version 4 UUID: the third group starts with 4 and the fourth with
  // 8, 9, A or B.
  EXPECT_TRUE(std::regex_match(
      uuid, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
      << uuid;
  // xmlb64 is the answer's Base64 exactly as received, so it must appear verbatim in the response
  // body.
  EXPECT_NE(r.texto_respuesta.find(r.respuesta.Valor("xmlb64")), std::string::npos);
  EXPECT_EQ(r.texto_peticion.find(kClave), std::string::npos);

  // The decoded answer must load as a CFDI 4.0 with a TimbreFiscalDigital whose SelloCFD is the
  // input's Sello. The accented receiver name must survive the Base64 round trip.
  cfdi::TCFD doc(cfdi::kCfdi40);
  ASSERT_TRUE(doc.LoadXML(Decodificado(r.respuesta.Valor("xmlb64")))) << doc.LastError();
  const std::optional<cfdi::DatosTimbre> tfd = doc.LeerTimbre();
  ASSERT_TRUE(tfd);
  EXPECT_EQ(tfd->UUID, uuid);
  EXPECT_EQ(tfd->SelloCFD, "c2VsbG8gZGUgcHJ1ZWJh");
  EXPECT_EQ(tfd->Version, "1.1");
  EXPECT_FALSE(tfd->SelloSAT.empty());
  EXPECT_EQ(doc.Root().Receptor().Nombre(), "Compañía Pública");
  // The stamp's cadena can be made from what the simulator wrote.
  EXPECT_EQ(doc.CadenaOriginalTimbre(), "||1.1|" + uuid + "|" + tfd->FechaTimbrado + "|" +
                                            tfd->RfcProvCertif + "|c2VsbG8gZGUgcHJ1ZWJh|" +
                                            tfd->NoCertificadoSAT + "||");

  // Stamping the stamped document again is refused.
  r = TimbrarCFDI(Decodificado(r.respuesta.Valor("xmlb64")), Ajustes(url_), transport);
  // The second send is the stamped XML itself, and the simulator answers with the "previously
  // stamped" code.
  EXPECT_EQ(r.respuesta.Valor("code"), "307");
}

// Each case breaks one thing the simulator checks: the password, well-formed XML, or the presence
// of the Sello attribute.
TEST_F(SimuladorTest, PacFaultsComeBackAsCodeAndMessage) {
  struct Caso {
    const char* nombre;
    std::string cfdi;
    std::string clave;
    std::string code;
  } casos[] = {
      {"wrong password", kSellado, "otra", "AUT-401"},
      {"not XML", "esto no es XML", kClave, "301"},
      {"no seal", std::regex_replace(kSellado, std::regex(" Sello=\"[^\"]*\""), ""), kClave, "302"},
  };
  TransporteRed transport(std::chrono::seconds(20));
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    ResultadoTimbrado r = TimbrarCFDI(c.cfdi, Ajustes(url_, c.clave), transport);
    // A fault is exactly two lines, code then message, with the PAC's code passed through
    // unchanged.
    ASSERT_EQ(r.respuesta.Cuenta(), 2u) << r.respuesta.Texto();
    EXPECT_EQ(r.respuesta.Lineas()[0], "code=" + c.code);
    EXPECT_FALSE(r.respuesta.Valor("message").empty());
  }
}

// Each case is a way of not reaching the service. The code tells apart "nothing sent" (E-007),
// "sent but the secure exchange broke" (E-002) and "sent but no answer in time" (E-003).
TEST_F(SimuladorTest, NoServiceGivesAClearErrorNotACrash) {
  SocketLocal closed(/*listening=*/false);
  SocketLocal hanging(/*listening=*/true);
  struct Caso {
    const char* nombre;
    std::string url;
    std::string code;
    std::string message_start;
    // One second keeps the hanging case short. It is also why the expected message reads "en 1
    // segundo".
    int segundos = 1;
  } casos[] = {
      // Nothing of the request went out (E-007); after a connection, it may have.
      {"refused", "http://127.0.0.1:" + std::to_string(closed.port()) + "/", "E-007",
       "No se pudo conectar con el servicio de timbrado ("},
      {"name not found", "http://nombre-que-no-existe.invalid/", "E-007",
       "No se pudo conectar con el servicio de timbrado ("},
      {"never answers", "http://127.0.0.1:" + std::to_string(hanging.port()) + "/", "E-003",
       "El servicio de timbrado no respondió en 1 segundo."},
      // Time enough for the system's trusted roots to load before the hello
      // (seconds under wine, which reads the Windows store).
      {"TLS to a plain server", "https://127.0.0.1:" + url_.substr(url_.rfind(':') + 1), "E-002",
       "No se pudo establecer una conexión segura y verificada", 20},
      {"not http", "file:///etc/passwd", "E-007",
       "La dirección del servicio de timbrado no es válida"},
      {"empty address", "", "E-007", "La dirección del servicio de timbrado no es válida"},
  };
  // A new transport per case, because each case sets its own timeout.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // The "hanging" listener never accepts, but the system can still complete the connection from
    // its backlog, so the request may go out and only the 1-second timeout ends it.
    TransporteRed transport(std::chrono::seconds(c.segundos));
    ResultadoTimbrado r = TimbrarCFDI(kSellado, Ajustes(c.url), transport);
    EXPECT_EQ(r.respuesta.Valor("code"), c.code);
    // rfind(start, 0) == 0 is a prefix test. The transport adds details after the fixed start,
    // such as the reason in parentheses for E-007.
    EXPECT_EQ(r.respuesta.Valor("message").rfind(c.message_start, 0), 0u)
        << r.respuesta.Valor("message");
    // No failure result, whatever its cause, may quote the password.
    EXPECT_EQ(r.respuesta.Texto().find(kClave), std::string::npos);
  }
}

// An https service whose certificate no trusted authority signed is refused.
TEST(TransporteRedTest, UntrustedCertificateIsRefused) {
  // A self-signed certificate is made with the openssl command and served by `openssl s_server`;
  // the client must refuse it as untrusted.
  SinProxy();
  namespace fs = std::filesystem;
  // The process id in the directory name keeps runs in parallel processes from sharing key files.
  const fs::path dir =
      fs::temp_directory_path() / ("zorbel_tls_" + std::to_string(util::IdDeEsteProceso()));
  fs::create_directories(dir);
  const std::string key = (dir / "llave.pem").string(), cert = (dir / "cert.pem").string();
  if (!util::EjecutarHastaElFin({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                                 "-keyout", key, "-out", cert, "-subj", "/CN=127.0.0.1", "-days",
                                 "1"})) {
    fs::remove_all(dir);
    GTEST_SKIP() << "no openssl command to make a certificate";
  }
  // A temporary closed socket yields a free port number for s_server to bind.
  int port = SocketLocal(/*listening=*/false).port();
  {
    // The child's output is awaited for the "ACCEPT" line; an empty Linea() means the server never
    // came up. The inner block ends the server's object before the directory is removed.
    Hijo server({"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert",
                 cert, "-key", key, "-www"},
                "ACCEPT");
    ASSERT_FALSE(server.Linea().empty());
    TransporteRed transport(std::chrono::seconds(10));
    // The headers and body are irrelevant; the failure must come during the TLS handshake.
    RespuestaHttp r = transport.Post("https://127.0.0.1:" + std::to_string(port) + "/", {}, "x");
    // A handshake failure is reported as a connection failure, which TimbrarCFDI turns into E-002.
    EXPECT_EQ(r.fallo, FalloHttp::conexion);
    EXPECT_EQ(r.error.rfind("No se pudo establecer una conexión segura y verificada", 0), 0u)
        << r.error;
  }
  fs::remove_all(dir);
}

// The stamping timeout is the setting when it is a positive number, else 60 seconds; "0", "-3" and
// "abc" all fall back.
TEST(TiempoEsperaTimbradoTest, ReadsTheSettingWithADefault) {
  struct {
    const char* valor;
    int segundos;
  } casos[] = {{nullptr, 60}, {"5", 5}, {"0", 60}, {"-3", 60}, {"abc", 60}};
  for (const auto& c : casos) {
    util::Settings s;
    // The environment is turned off so variables of the machine running the tests cannot change
    // the values read.
    s.set_use_environment(false);
    if (c.valor != nullptr) s.Set(util::setting::kTimbradoTiempoEspera, c.valor);
    EXPECT_EQ(TiempoEsperaTimbrado(s).count(), c.segundos) << (c.valor ? c.valor : "(none)");
  }
}

// The status service's own setting, else the stamping request's.
TEST(TiempoEsperaTimbradoTest, TheStatusServiceHasItsOwnSettingAndFallsBackToStamping) {
  // The status timeout uses its own setting when valid, else the stamping setting, else 60. For
  // example, {"0", "20"} gives 20 because "0" is not valid, and {"x", none} gives 60.
  struct {
    const char* estado;
    const char* timbrado;
    int segundos;
  } casos[] = {{nullptr, nullptr, 60}, {"7", nullptr, 7}, {"7", "20", 7},
               {nullptr, "20", 20},    {"0", "20", 20},   {"x", nullptr, 60}};
  for (const auto& c : casos) {
    util::Settings s;
    s.set_use_environment(false);
    if (c.estado != nullptr) s.Set(util::setting::kEstadoTiempoEspera, c.estado);
    if (c.timbrado != nullptr) s.Set(util::setting::kTimbradoTiempoEspera, c.timbrado);
    EXPECT_EQ(TiempoEsperaConsultaEstado(s).count(), c.segundos)
        << (c.estado ? c.estado : "-") << " " << (c.timbrado ? c.timbrado : "-");
  }
}

}  // namespace
}  // namespace zorbel::stamping
