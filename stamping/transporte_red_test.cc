// What the network transport decides itself: which failure a broken
// exchange is (sent or not, cut, too slow, too large), that a redirect is
// an answer, and the proxy of the environment. Small servers on loopback.

#include "stamping/transporte_red.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "util/plataforma.h"
#include "util/proceso_hijo.h"
#include "util/ruta.h"
#include "util/socket_local.h"

namespace zorbel::stamping {
namespace {

bool Enviar(util::Conexion& c, std::string_view texto) {
  return c.Enviar(texto);
}

// Reads one request: its head and the body its Content-Length announces.
std::string LeerPeticion(util::Conexion& c) {
  std::string texto;
  char buf[4096];
  size_t fin_cabeza = std::string::npos;
  size_t largo = 0;
  while (fin_cabeza == std::string::npos || texto.size() < fin_cabeza + 4 + largo) {
    const long n = c.Recibir(buf, sizeof buf);
    if (n <= 0) break;
    texto.append(buf, static_cast<size_t>(n));
    if (fin_cabeza == std::string::npos &&
        (fin_cabeza = texto.find("\r\n\r\n")) != std::string::npos) {
      size_t cl = texto.find("Content-Length: ");
      if (cl != std::string::npos && cl < fin_cabeza) largo = std::stoul(texto.substr(cl + 16));
    }
  }
  return texto;
}

// A loopback server that hands each connection to `atender`, in a thread
// of its own, and keeps what the last request said.
class Servidor {
 public:
  using Atender = std::function<void(util::Conexion& c, const std::string& peticion)>;
  // `leer`: read the request before `atender` (false for a server that
  // speaks first, as in a TLS handshake).
  explicit Servidor(Atender atender, bool leer = true) : atender_(std::move(atender)) {
    std::string error;
    escucha_ = util::Escucha::Abrir(0, &error);
    if (escucha_ == nullptr) ADD_FAILURE() << "cannot listen on loopback: " << error;
    port_ = escucha_ ? escucha_->Puerto() : 0;
    hilo_ = std::thread([this, leer] {
      while (escucha_ != nullptr && !parar_) {
        bool terminar;
        std::unique_ptr<util::Conexion> c = escucha_->Aceptar(50, &terminar);
        if (c == nullptr) continue;
        ++conexiones_;
        std::string peticion = leer ? LeerPeticion(*c) : std::string();
        {
          std::lock_guard<std::mutex> lock(mutex_);
          peticion_ = peticion;
        }
        atender_(*c, peticion);
      }
    });
  }
  ~Servidor() {
    parar_ = true;
    hilo_.join();
  }
  std::string url(const std::string& ruta = "/timbrado") const {
    return "http://127.0.0.1:" + std::to_string(port_) + ruta;
  }
  int port() const { return port_; }
  int conexiones() const { return conexiones_; }
  std::string peticion() {
    std::lock_guard<std::mutex> lock(mutex_);
    return peticion_;
  }

 private:
  Atender atender_;
  std::unique_ptr<util::Escucha> escucha_;
  int port_ = 0;
  std::atomic<bool> parar_{false};
  std::atomic<int> conexiones_{0};
  std::mutex mutex_;
  std::string peticion_;
  std::thread hilo_;
};

// Sets (or, with nullptr, removes) environment variables for one test.
class Entorno {
 public:
  Entorno(std::initializer_list<std::pair<const char*, const char*>> valores) {
    for (const char* n : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                          "no_proxy", "NO_PROXY"}) {
      antes_.emplace_back(n, util::VariableDeEntorno(n));
      util::BorrarVariableDeEntorno(n);
    }
    for (const auto& [n, v] : valores) util::FijarVariableDeEntorno(n, v);
  }
  ~Entorno() {
    for (const auto& [n, v] : antes_) {
      if (v) {
        util::FijarVariableDeEntorno(n, *v);
      } else {
        util::BorrarVariableDeEntorno(n);
      }
    }
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> antes_;
};

const EncabezadosHttp kEncabezados = {{"Content-Type", "text/xml; charset=utf-8"},
                                      {"SOAPAction", "urn:timbrar"}};

TEST(TransporteRedTest, AnyStatusIsAnAnswerAndTheRequestGoesAsGiven) {
  Entorno entorno{};
  Servidor pac([](util::Conexion& fd, const std::string&) {
    Enviar(fd, "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 14\r\n\r\n<soap:Fault/>\n");
  });
  const std::string cuerpo = "<Envelope>ñ&amp;</Envelope>";
  RespuestaHttp r =
      TransporteRed(std::chrono::seconds(5)).Post(pac.url("/ws?x=1"), kEncabezados, cuerpo);
  ASSERT_TRUE(r.HayRespuesta()) << r.error;
  EXPECT_EQ(r.estado, 500);
  EXPECT_EQ(r.cuerpo, "<soap:Fault/>\n");
  const std::string p = pac.peticion();
  EXPECT_EQ(p.rfind("POST /ws?x=1 HTTP/1.1\r\n", 0), 0u) << p;
  EXPECT_NE(p.find("Content-Type: text/xml; charset=utf-8\r\n"), std::string::npos) << p;
  EXPECT_NE(p.find("SOAPAction: urn:timbrar\r\n"), std::string::npos) << p;
  EXPECT_EQ(p.substr(p.find("\r\n\r\n") + 4), cuerpo);
}

// A redirect is the service's answer: returned, never followed.
TEST(TransporteRedTest, RedirectIsReturnedNotFollowed) {
  Entorno entorno{};
  Servidor otro([](util::Conexion& fd, const std::string&) {
    Enviar(fd, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
  });
  Servidor pac([&otro](util::Conexion& fd, const std::string&) {
    Enviar(fd, "HTTP/1.1 302 Found\r\nLocation: " + otro.url() + "\r\nContent-Length: 0\r\n\r\n");
  });
  RespuestaHttp r = TransporteRed(std::chrono::seconds(5)).Post(pac.url(), kEncabezados, "x");
  ASSERT_TRUE(r.HayRespuesta()) << r.error;
  EXPECT_EQ(r.estado, 302);
  EXPECT_EQ(otro.conexiones(), 0);
}

// Whether the request may have left decides whether a stamp can be lost or
// duplicated: `no_enviado` only when no byte of it went out.
TEST(TransporteRedTest, EachBrokenExchangeIsTheRightFailure) {
  Entorno entorno{};
  Servidor cierra([](util::Conexion&, const std::string&) {});
  Servidor corta([](util::Conexion& fd, const std::string&) {
    Enviar(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n<cortada");
  });
  // Servers that drip a byte every 0.1 s for 3 s, each wait far shorter
  // than the 1 s allowed; `retenido` says the client stayed to the end.
  std::atomic<bool> retenido{false};
  auto Goteo = [&retenido](util::Conexion& fd, std::string_view inicio, std::string_view final) {
    if (!Enviar(fd, inicio)) return;
    for (int i = 0; i < 30; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (!Enviar(fd, "a")) return;
    }
    retenido = true;
    Enviar(fd, final);
  };
  Servidor gotea([&Goteo](util::Conexion& fd, const std::string&) {
    Goteo(fd, "HTTP/1.1 200 OK\r\nX-Goteo: ", "\r\nContent-Length: 0\r\n\r\n");
  });
  Servidor gotea_tls(
      [&Goteo](util::Conexion& fd, const std::string&) {
        // A handshake record announced whole, then sent a byte at a time.
        Goteo(fd, std::string_view("\x16\x03\x03\x40\x00", 5), "");
      },
      /*leer=*/false);
  // A body of no announced length, read until the connection closes.
  Servidor enorme([](util::Conexion& fd, const std::string&) {
    if (!Enviar(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")) return;
    const std::string bloque(1 << 20, 'a');
    for (size_t enviado = 0; enviado <= kMaxRespuestaBytes && Enviar(fd, bloque);) {
      enviado += bloque.size();
    }
  });
  // A length above the bound announced, and then nothing: refused on its
  // headers, without waiting for a body.
  Servidor anuncia([](util::Conexion& fd, const std::string&) {
    Enviar(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kMaxRespuestaBytes + 1) +
                   "\r\n\r\n");
    // Held open until the client lets go (one connection at a time here).
    fd.Legible(3000);
  });
  int cerrado;
  {
    Servidor s([](util::Conexion&, const std::string&) {});
    cerrado = s.port();
  }
  struct Caso {
    const char* nombre;
    std::string url;
    EncabezadosHttp encabezados;
    FalloHttp fallo;
    const char* mensaje;
    int segundos = 1;
  } casos[] = {
      {"refused port", "http://127.0.0.1:" + std::to_string(cerrado) + "/", kEncabezados,
       FalloHttp::no_enviado, "No se pudo conectar con el servicio de timbrado ("},
      {"closed before answering", cierra.url(), kEncabezados, FalloHttp::conexion,
       "Falló la comunicación con el servicio de timbrado ("},
      {"answer cut mid-body", corta.url(), kEncabezados, FalloHttp::conexion,
       "Falló la comunicación con el servicio de timbrado ("},
      {"drips past the time allowed", gotea.url(), kEncabezados, FalloHttp::tiempo_agotado,
       "El servicio de timbrado no respondió en 1 segundo."},
      {"drips the TLS handshake past the time allowed",
       "https://127.0.0.1:" + std::to_string(gotea_tls.port()) + "/", kEncabezados,
       FalloHttp::tiempo_agotado, "El servicio de timbrado no respondió en 1 segundo."},
      // Time enough to carry 64 MB (seconds under wine).
      {"answer too large", enorme.url(), kEncabezados, FalloHttp::conexion,
       "La respuesta del servicio de timbrado excede el tamaño permitido (64 MB).", 30},
      {"too large announced", anuncia.url(), kEncabezados, FalloHttp::conexion,
       "La respuesta del servicio de timbrado excede el tamaño permitido (64 MB)."},
      {"header with a line break",
       cierra.url(),
       {{"SOAPAction", "a\r\nX-Otro: b"}},
       FalloHttp::no_enviado,
       "El encabezado SOAPAction de la petición al servicio de timbrado contiene"},
      {"not http", "ftp://127.0.0.1/", kEncabezados, FalloHttp::no_enviado,
       "La dirección del servicio de timbrado no es válida ("},
      {"bad port", "http://127.0.0.1:99999/", kEncabezados, FalloHttp::no_enviado,
       "La dirección del servicio de timbrado no es válida ("},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const int antes = cierra.conexiones();
    TransporteRed transporte{std::chrono::seconds(c.segundos)};
    RespuestaHttp r = transporte.Post(c.url, c.encabezados, "<Envelope/>");
    EXPECT_EQ(r.fallo, c.fallo);
    EXPECT_EQ(r.error.rfind(c.mensaje, 0), 0u) << r.error;
    EXPECT_EQ(r.error.find("Envelope"), std::string::npos);
    EXPECT_FALSE(retenido) << "the exchange outlived the time allowed";
    if (c.fallo == FalloHttp::no_enviado) {
      EXPECT_EQ(cierra.conexiones(), antes);
    }
  }
  // Another service is named as itself.
  TransporteRed consulta(std::chrono::seconds(1), kServicioConsultaEstado);
  EXPECT_EQ(consulta.Post(gotea.url(), kEncabezados, "<Envelope/>").error,
            "El servicio de consulta del SAT no respondió en 1 segundo.");
  EXPECT_EQ(TransporteRed(std::chrono::seconds(1), kServicioConsultaEstado)
                .Post(anuncia.url(), kEncabezados, "<Envelope/>")
                .error,
            "La respuesta del servicio de consulta del SAT excede el tamaño permitido (64 MB).");
}

TEST(TransporteRedTest, ProxyOfTheEnvironmentIsHonoured) {
  Servidor pac([](util::Conexion& fd, const std::string&) {
    Enviar(fd, "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\npac");
  });
  Servidor proxy([](util::Conexion& fd, const std::string& peticion) {
    if (peticion.rfind("CONNECT ", 0) == 0) {
      Enviar(fd, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
    } else {
      Enviar(fd, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nproxy");
    }
  });
  const std::string proxy_url = "http://127.0.0.1:" + std::to_string(proxy.port());
  const std::string pac_hostport = "127.0.0.1:" + std::to_string(pac.port());
  TransporteRed transporte(std::chrono::seconds(5));
  {
    SCOPED_TRACE("http through the proxy");
    Entorno entorno{{"http_proxy", proxy_url.c_str()}};
    RespuestaHttp r = transporte.Post(pac.url(), kEncabezados, "x");
    EXPECT_EQ(r.cuerpo, "proxy") << r.error;
    EXPECT_EQ(proxy.peticion().rfind("POST http://" + pac_hostport + "/timbrado HTTP/1.1", 0), 0u)
        << proxy.peticion();
  }
  {
    SCOPED_TRACE("a host named in no_proxy is reached directly");
    Entorno entorno{{"http_proxy", proxy_url.c_str()}, {"NO_PROXY", "localhost, 127.0.0.1"}};
    EXPECT_EQ(transporte.Post(pac.url(), kEncabezados, "x").cuerpo, "pac");
  }
  {
    SCOPED_TRACE("https asks the proxy for a tunnel; a refused tunnel sent nothing");
    Entorno entorno{{"HTTPS_PROXY", proxy_url.c_str()}};
    RespuestaHttp r = transporte.Post("https://" + pac_hostport + "/timbrado", kEncabezados, "x");
    EXPECT_EQ(r.fallo, FalloHttp::no_enviado);
    EXPECT_EQ(r.error.rfind("No se pudo conectar con el servicio de timbrado (", 0), 0u) << r.error;
    EXPECT_EQ(proxy.peticion().rfind("CONNECT " + pac_hostport + " HTTP/1.1", 0), 0u)
        << proxy.peticion();
  }
  {
    SCOPED_TRACE("a proxy kind that cannot be used sends nothing");
    Entorno entorno{{"all_proxy", "socks5://usuario:secreto@127.0.0.1:1"}};
    RespuestaHttp r = transporte.Post(pac.url(), kEncabezados, "x");
    EXPECT_EQ(r.fallo, FalloHttp::no_enviado);
    EXPECT_EQ(r.error.find("secreto"), std::string::npos) << r.error;
  }
}

// A server certificate signed by a trusted authority is still refused when
// it names another host: both the chain and the name are checked.
TEST(TransporteRedTest, TlsChecksTheNameAsWellAsTheChain) {
  namespace fs = std::filesystem;
  const fs::path dir =
      fs::temp_directory_path() / ("zorbel_tls_nombre_" + std::to_string(util::IdDeEsteProceso()));
  fs::create_directories(dir);
  const std::string ca = (dir / "ca.pem").string(), ca_key = (dir / "ca.key").string();
  auto Certificado = [&](const std::string& nombre, const std::string& san) {
    return util::EjecutarHastaElFin({"openssl",  "req",
                                     "-x509",    "-CA",
                                     ca,         "-CAkey",
                                     ca_key,     "-newkey",
                                     "rsa:2048", "-nodes",
                                     "-keyout",  (dir / (nombre + ".key")).string(),
                                     "-out",     (dir / (nombre + ".pem")).string(),
                                     "-subj",    "/CN=" + nombre,
                                     "-addext",  "subjectAltName=" + san,
                                     "-days",    "1"});
  };
  if (!util::EjecutarHastaElFin({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                                 "-keyout", ca_key, "-out", ca, "-subj", "/CN=Autoridad de prueba",
                                 "-days", "1"}) ||
      !Certificado("propio", "IP:127.0.0.1") || !Certificado("ajeno", "DNS:otro.example")) {
    fs::remove_all(dir);
    GTEST_SKIP() << "no openssl command to make certificates";
  }
  Entorno entorno{};
  const std::optional<std::string> cert_file = util::VariableDeEntorno("SSL_CERT_FILE");
  util::FijarVariableDeEntorno("SSL_CERT_FILE", ca);  // the system's trusted list, for this test
  struct {
    const char* certificado;
    bool aceptado;
  } casos[] = {{"propio", true}, {"ajeno", false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.certificado);
    const std::string cert = util::Utf8DeRuta(dir / (std::string(c.certificado) + ".pem"));
    const std::string llave = util::Utf8DeRuta(dir / (std::string(c.certificado) + ".key"));
    httplib::SSLServer server(cert.c_str(), llave.c_str());
    ASSERT_TRUE(server.is_valid());
    server.Post("/", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hola", "text/plain");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread hilo([&server] { server.listen_after_bind(); });
    RespuestaHttp r = TransporteRed(std::chrono::seconds(10))
                          .Post("https://127.0.0.1:" + std::to_string(port) + "/", {}, "x");
    if (c.aceptado) {
      EXPECT_TRUE(r.HayRespuesta()) << r.error;
      EXPECT_EQ(r.cuerpo, "hola");
    } else {
      EXPECT_EQ(r.fallo, FalloHttp::conexion);
      EXPECT_EQ(r.error.rfind("No se pudo establecer una conexión segura y verificada", 0), 0u)
          << r.error;
    }
    server.stop();
    hilo.join();
  }
  if (cert_file) {
    util::FijarVariableDeEntorno("SSL_CERT_FILE", *cert_file);
  } else {
    util::BorrarVariableDeEntorno("SSL_CERT_FILE");
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zorbel::stamping
