#include "servicio/servidor.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <functional>
#include <future>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <thread>

#include "servicio/operaciones_falsas.h"
#include "util/file.h"
#include "util/plataforma.h"
#include "util/ruta.h"
#include "util/senales.h"
#include "util/socket_local.h"

namespace zorbel::servicio {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

constexpr const char* kToken = "5f0c2a7e9d1b4c3a8e6f";

// A real server on a free loopback port over the recording Operaciones.
class ServidorTest : public ::testing::Test {
 protected:
  void SetUp() override { Arrancar(2); }
  void TearDown() override { servidor_->Detener(); }

  void Arrancar(int trabajadores) {
    cupo_ = std::make_unique<Cupo>(trabajadores);
    AjustesServidor a;
    a.puerto = 0;
    a.trabajadores = trabajadores;
    a.token = kToken;
    servidor_ = std::make_unique<Servidor>(a, ops_, *cupo_, registro_, metricas_);
    std::string error;
    ASSERT_TRUE(servidor_->Escuchar(&error)) << error;
    servidor_->Iniciar();
  }

  httplib::Client Cliente() {
    httplib::Client c("127.0.0.1", servidor_->Puerto());
    c.set_read_timeout(std::chrono::seconds(20));
    return c;
  }
  static httplib::Headers ConToken(httplib::Headers h = {}) {
    h.emplace("Authorization", std::string("Bearer ") + kToken);
    return h;
  }
  // The log once the server stopped (the line is written after the answer).
  std::string Log() {
    servidor_->Detener();
    return log_.str();
  }

  OperacionesFalsas ops_;
  Metricas metricas_;
  std::ostringstream log_;
  Registro registro_{log_, metricas_};
  std::unique_ptr<Cupo> cupo_;
  std::unique_ptr<Servidor> servidor_;
};

json Cuerpo(const httplib::Result& r) {
  return json::parse(r->body);
}

TEST_F(ServidorTest, AnUnauthenticatedRequestNeverReachesTheOperations) {
  struct Caso {
    const char* nombre;
    httplib::Headers encabezados;
    const char* sentencia;
  };
  const Caso casos[] = {
      {"sin token", {}, "Falta el token"},
      {"token equivocado",
       {{"Authorization", "Bearer 5f0c2a7e9d1b4c3a8e6e"}},
       "El token no es el del servicio"},
      {"prefijo del token", {{"Authorization", "Bearer 5f0c"}}, "El token no es el del servicio"},
      {"otro esquema", {{"Authorization", std::string("Basic ") + kToken}}, "Falta el token"},
  };
  httplib::Client c = Cliente();
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    const auto r = c.Get("/v1/pendientes", caso.encabezados);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 401);
    EXPECT_EQ(r->get_header_value("WWW-Authenticate"), "Bearer");
    const json j = Cuerpo(r);
    EXPECT_EQ(j["error"], "no_autorizado");
    EXPECT_EQ(j["salida"], 2);
    EXPECT_EQ(j["mensaje"].get<std::string>().rfind(caso.sentencia, 0), 0u) << j["mensaje"];
  }
  EXPECT_TRUE(ops_.Recibidas().empty());

  // The scheme's case does not matter; the health check needs no token.
  ASSERT_EQ(c.Get("/v1/pendientes", {{"Authorization", std::string("bearer ") + kToken}})->status,
            200);
  ASSERT_EQ(c.Get("/v1/salud")->status, 200);
  ASSERT_EQ(ops_.Recibidas().size(), 2u);
  EXPECT_EQ(Log().find(kToken), std::string::npos);
}

// A refused POST's body is read before the answer: left on a kept-alive
// connection, it would be read as the next request.
TEST_F(ServidorTest, AfterARefusedPostTheSameConnectionServesTheNextRequest) {
  httplib::Client c = Cliente();
  c.set_keep_alive(true);
  const std::string cuerpo(64 * 1024, ' ');
  const std::pair<httplib::Headers, int> casos[] = {
      {{{"Authorization", "Bearer no"}, {"Idempotency-Key", "k"}}, 401},
      {ConToken(), 400},  // no Idempotency-Key
      {ConToken({{"Idempotency-Key", "k"}}), 200},
  };
  for (const auto& [encabezados, estado] : casos) {
    const auto r = c.Post("/v1/facturas", encabezados, cuerpo, "application/json");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, estado);
    const auto siguiente = c.Get("/v1/pendientes", ConToken());
    ASSERT_TRUE(siguiente);
    EXPECT_EQ(siguiente->status, 200);
  }
  EXPECT_EQ(ops_.Recibidas().size(), 4u);
}

// curl -X POST without -d sends no Content-Length: the request has no body
// (waited for until the connection closed, it ended in the read time-out
// and a 400).
TEST_F(ServidorTest, APostWithoutLengthOrChunksHasNoBodyAndIsAnsweredAtOnce) {
  std::string error;
  auto conexion = util::Conectar(servidor_->Puerto(), &error);
  ASSERT_TRUE(conexion) << error;
  conexion->FijarEspera(20);
  ASSERT_TRUE(conexion->Enviar(std::string("POST /v1/recargar HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                           "Authorization: Bearer ") +
                               kToken + "\r\nConnection: close\r\n\r\n"));
  std::string respuesta;
  char trozo[4096];
  for (long n; (n = conexion->Recibir(trozo, sizeof trozo)) > 0;) respuesta.append(trozo, n);
  EXPECT_EQ(respuesta.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << respuesta;
  EXPECT_NE(respuesta.find(R"({"recargado":true})"), std::string::npos) << respuesta;
  EXPECT_EQ(ops_.Recargas(), 1);
}

TEST_F(ServidorTest, TheEleventhFailureWithinAMinuteIsRefusedEvenWithTheRightToken) {
  httplib::Client c = Cliente();
  for (int i = 0; i < kMaximoFallos; ++i) {
    ASSERT_EQ(c.Get("/v1/pendientes", {{"Authorization", "Bearer no"}})->status, 401) << i;
  }
  const auto r = c.Get("/v1/pendientes", ConToken());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 429);
  EXPECT_EQ(Cuerpo(r)["error"], "demasiados_intentos");
  const int espera = std::stoi(r->get_header_value("Retry-After"));
  EXPECT_GT(espera, 0);
  EXPECT_LE(espera, kVentanaFallosSegundos);
  EXPECT_TRUE(ops_.Recibidas().empty());
  // The health check stays open to the watchers.
  EXPECT_EQ(c.Get("/v1/salud")->status, 200);
}

TEST(LimiteDeFallosTest, AnAddressMayTryAgainWhenItsOldestFailureIsAMinuteOld) {
  LimiteDeFallos limite;
  const auto t0 = LimiteDeFallos::Reloj::now();
  for (int i = 0; i < kMaximoFallos; ++i) {
    EXPECT_EQ(limite.Espera("10.0.0.1", t0 + std::chrono::seconds(i)), 0) << i;
    limite.Fallo("10.0.0.1", t0 + std::chrono::seconds(i));
  }
  EXPECT_EQ(limite.Espera("10.0.0.1", t0 + std::chrono::seconds(10)), 50);
  EXPECT_EQ(limite.Espera("10.0.0.2", t0 + std::chrono::seconds(10)), 0);
  EXPECT_EQ(limite.Espera("10.0.0.1", t0 + std::chrono::seconds(59)), 1);
  // The first failure has aged out: nine remain, one more attempt is allowed.
  EXPECT_EQ(limite.Espera("10.0.0.1", t0 + std::chrono::seconds(60)), 0);
  limite.Fallo("10.0.0.1", t0 + std::chrono::seconds(60));
  EXPECT_EQ(limite.Espera("10.0.0.1", t0 + std::chrono::seconds(60)), 1);
}

TEST_F(ServidorTest, ABodyOverOneMegabyteIsRefusedWithASentence) {
  httplib::Client c = Cliente();
  const auto grande = c.Post("/v1/facturas", ConToken({{"Idempotency-Key", "k1"}}),
                             std::string(kMaximoCuerpo + 1, ' '), "application/json");
  ASSERT_TRUE(grande);
  EXPECT_EQ(grande->status, 413);
  EXPECT_EQ(Cuerpo(grande)["error"], "cuerpo_grande");

  // Sent in chunks, with no length ahead, it is cut at the limit too.
  httplib::Client c2 = Cliente();
  const auto trozos = c2.Post(
      "/v1/facturas", ConToken({{"Idempotency-Key", "k2"}}),
      [](size_t offset, httplib::DataSink& sink) {
        const std::string trozo(64 * 1024, ' ');
        if (offset < 2 * kMaximoCuerpo) {
          sink.write(trozo.data(), trozo.size());
        } else {
          sink.done();
        }
        return true;
      },
      "application/json");
  ASSERT_TRUE(trozos);
  EXPECT_EQ(trozos->status, 413);
  EXPECT_EQ(Cuerpo(trozos)["error"], "cuerpo_grande");
  EXPECT_TRUE(ops_.Recibidas().empty());

  httplib::Client c3 = Cliente();
  const auto justo = c3.Post("/v1/facturas", ConToken({{"Idempotency-Key", "k3"}}),
                             std::string(kMaximoCuerpo, ' '), "application/json");
  ASSERT_TRUE(justo);
  EXPECT_EQ(justo->status, 200);
  ASSERT_EQ(ops_.Recibidas().size(), 1u);
  EXPECT_EQ(ops_.Recibidas()[0].cuerpo.size(), kMaximoCuerpo);
}

TEST_F(ServidorTest, OtherMethodsFormsAndBodiesOfAQueryAreRefusedUnread) {
  struct Caso {
    const char* nombre;
    std::function<httplib::Result(httplib::Client&)> enviar;
    int estado;
    const char* error;
  };
  const Caso casos[] = {
      {"PUT",
       [](httplib::Client& c) {
         return c.Put("/v1/facturas", ConToken(), "{}", "application/json");
       },
       404, "no_encontrado"},
      {"DELETE", [](httplib::Client& c) { return c.Delete("/v1/documentos/A1", ConToken()); }, 404,
       "no_encontrado"},
      {"GET con cuerpo",
       [](httplib::Client& c) {
         httplib::Request req;
         req.method = "GET";
         req.path = "/v1/pendientes";
         req.headers = ConToken();
         req.body = "{}";
         req.set_header("Content-Type", "application/json");
         return c.send(req);
       },
       400, "campo_invalido"},
      {"formulario",
       [](httplib::Client& c) {
         return c.Post("/v1/facturas", ConToken({{"Idempotency-Key", "f"}}), "--x\r\n\r\n--x--\r\n",
                       "multipart/form-data; boundary=x");
       },
       400, "json_invalido"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    httplib::Client c = Cliente();
    const auto r = caso.enviar(c);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, caso.estado);
    EXPECT_EQ(Cuerpo(r)["error"], caso.error);
  }
  EXPECT_TRUE(ops_.Recibidas().empty());
}

TEST_F(ServidorTest, IssuingRequiresAValidIdempotencyKeyAndOtherCallsDoNot) {
  httplib::Client c = Cliente();
  for (const char* ruta : {"/v1/facturas", "/v1/pagos", "/v1/notas-credito", "/v1/cancelaciones"}) {
    SCOPED_TRACE(ruta);
    const auto sin = c.Post(ruta, ConToken(), "{}", "application/json");
    ASSERT_TRUE(sin);
    EXPECT_EQ(sin->status, 400);
    EXPECT_EQ(Cuerpo(sin)["error"], "falta_clave_idempotencia");
    const auto larga = c.Post(ruta, ConToken({{"Idempotency-Key", std::string(201, 'k')}}), "{}",
                              "application/json");
    EXPECT_EQ(larga->status, 400);
    EXPECT_EQ(Cuerpo(larga)["error"], "falta_clave_idempotencia");
  }
  EXPECT_TRUE(ops_.Recibidas().empty());

  EXPECT_EQ(c.Post("/v1/facturas", ConToken({{"Idempotency-Key", std::string(200, 'k')}}), "{}",
                   "application/json")
                ->status,
            200);
  EXPECT_EQ(c.Get("/v1/documentos/A1", ConToken())->status, 200);
  EXPECT_EQ(ops_.Recibidas().size(), 2u);
  EXPECT_TRUE(ClaveIdempotenciaValida("pedido 2026/12/14-0001"));
  EXPECT_FALSE(ClaveIdempotenciaValida("pedido\t1"));
  EXPECT_FALSE(ClaveIdempotenciaValida("pedido\xC3\xB1"));
}

TEST_F(ServidorTest, TheRequestReachesTheOperationsWholeAndItsAnswerGoesBackAsIs) {
  Respuesta r;
  r.estado_http = 201;
  r.cuerpo = R"({"resultado":"emitida"})";
  r.folio = "A12";
  r.documento = "factura";
  r.resultado = "emitida";
  r.repetida = true;
  ops_.Contestar(r);
  httplib::Client c = Cliente();
  const std::string cuerpo = R"({"cliente":{"rfc":"XAXX010101000"}})";
  const auto res = c.Post("/v1/facturas?x=1", ConToken({{"Idempotency-Key", "pedido-7"}}), cuerpo,
                          "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 201);
  EXPECT_EQ(res->body, r.cuerpo);
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/json");
  EXPECT_EQ(res->get_header_value("Idempotent-Replayed"), "true");
  ASSERT_TRUE(c.Get("/v1/saldos?rfc=XAXX010101000", ConToken()));

  const auto recibidas = ops_.Recibidas();
  ASSERT_EQ(recibidas.size(), 2u);
  EXPECT_EQ(recibidas[0].metodo, "POST");
  EXPECT_EQ(recibidas[0].ruta, "/v1/facturas");
  EXPECT_EQ(recibidas[0].cuerpo, cuerpo);
  EXPECT_EQ(recibidas[0].clave_idempotencia, "pedido-7");
  EXPECT_EQ(recibidas[0].origen, "http");
  EXPECT_EQ(recibidas[1].metodo, "GET");
  EXPECT_EQ(recibidas[1].ruta, "/v1/saldos");
  EXPECT_EQ(recibidas[1].parametros.at("rfc"), "XAXX010101000");

  // One line per request: time, endpoint, folio, result, status, milliseconds.
  const std::string log = Log();
  EXPECT_TRUE(std::regex_search(
      log, std::regex(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ POST /v1/facturas folio=A12 )"
                      R"(resultado=emitida repetida 201 \d+ms$)",
                      std::regex::multiline)))
      << log;
  EXPECT_EQ(log.find("XAXX010101000"), std::string::npos) << log;
}

TEST_F(ServidorTest, NoMoreRequestsThanWorkersAreInsideTheOperationsAtOnce) {
  ops_.Retener();
  std::vector<std::future<int>> clientes;
  for (int i = 0; i < 6; ++i) {
    clientes.push_back(std::async(std::launch::async, [this] {
      httplib::Client c = Cliente();
      const auto r = c.Get("/v1/pendientes", ConToken());
      return r ? r->status : -1;
    }));
  }
  ops_.EsperarDentro(2);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(ops_.MaximoDentro(), 2);
  ops_.Soltar();
  for (auto& f : clientes) EXPECT_EQ(f.get(), 200);
  EXPECT_EQ(ops_.MaximoDentro(), 2);
  EXPECT_EQ(ops_.Recibidas().size(), 6u);
}

TEST_F(ServidorTest, AnExceptionIsA500WithASentenceAndItsTextStaysInTheLog) {
  ops_.Lanzar();
  httplib::Client c = Cliente();
  const auto r =
      c.Post("/v1/facturas", ConToken({{"Idempotency-Key", "k"}}), "{}", "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 500);
  EXPECT_EQ(Cuerpo(r)["error"], "error_interno");
  EXPECT_EQ(Cuerpo(r)["salida"], 1);
  EXPECT_FALSE(r->has_header("EXCEPTION_WHAT"));
  EXPECT_EQ(r->body.find("pila agotada"), std::string::npos) << r->body;
  EXPECT_NE(Log().find("zorbel-servicio: error inesperado en POST /v1/facturas: pila agotada en "
                       "el puesto 2\n"),
            std::string::npos);
}

TEST_F(ServidorTest, ReloadIsAnsweredByTheServerWithTheReasonWhenItFails) {
  httplib::Client c = Cliente();
  const auto bien = c.Post("/v1/recargar", ConToken(), "", "application/json");
  ASSERT_TRUE(bien);
  EXPECT_EQ(bien->status, 200);
  EXPECT_EQ(Cuerpo(bien), json({{"recargado", true}}));
  ops_.FallarRecarga("El certificado 00001000000712345678 venció el 2026-12-01.");
  const auto mal = c.Post("/v1/recargar", ConToken(), "", "application/json");
  ASSERT_TRUE(mal);
  EXPECT_EQ(mal->status, 500);
  EXPECT_EQ(Cuerpo(mal)["error"], "error_interno");
  EXPECT_EQ(Cuerpo(mal)["mensaje"],
            "No se pudo recargar: El certificado 00001000000712345678 venció el 2026-12-01. "
            "Sigue en uso lo que estaba cargado.");
  EXPECT_EQ(ops_.Recargas(), 2);
  EXPECT_TRUE(ops_.Recibidas().empty());
}

TEST_F(ServidorTest, MetricsCountDocumentsRequestsAndLatencies) {
  httplib::Client c = Cliente();
  Respuesta emitida;
  emitida.estado_http = 201;
  emitida.documento = "factura";
  emitida.resultado = "emitida";
  ops_.Contestar(emitida);
  c.Post("/v1/facturas", ConToken({{"Idempotency-Key", "a"}}), "{}", "application/json");
  c.Post("/v1/facturas", ConToken({{"Idempotency-Key", "b"}}), "{}", "application/json");
  emitida.repetida = true;  // a replay issued nothing
  ops_.Contestar(emitida);
  c.Post("/v1/facturas", ConToken({{"Idempotency-Key", "a"}}), "{}", "application/json");
  ops_.Contestar(Respuesta());
  c.Get("/v1/documentos/A1/xml", ConToken());
  c.Get("/v1/documentos/A2/xml", ConToken());
  c.Get("/v1/pendientes");
  const auto r = c.Get("/v1/metricas", ConToken());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Type"), "text/plain; version=0.0.4");
  Log();
  const std::string texto = metricas_.Texto();
  for (const char* linea :
       {"zorbel_servicio_documentos_total{documento=\"factura\",resultado=\"emitida\"} 2\n",
        "zorbel_servicio_peticiones_total{ruta=\"/v1/facturas\",estado=\"201\"} 3\n",
        "zorbel_servicio_peticiones_total{ruta=\"/v1/documentos/{folio}/xml\",estado=\"200\"} 2\n",
        "zorbel_servicio_peticiones_total{ruta=\"/v1/pendientes\",estado=\"401\"} 1\n",
        "zorbel_servicio_peticiones_total{ruta=\"/v1/metricas\",estado=\"200\"} 1\n",
        "zorbel_servicio_duracion_segundos_bucket{le=\"+Inf\"} 7\n",
        "zorbel_servicio_duracion_segundos_count 7\n",
        "# TYPE zorbel_servicio_duracion_segundos histogram\n"}) {
    EXPECT_NE(texto.find(linea), std::string::npos) << linea << texto;
  }
}

TEST(MetricasTest, PathsBecomeTheirPatternsAndBucketsAccumulate) {
  const std::pair<const char*, const char*> casos[] = {
      {"/v1/facturas", "/v1/facturas"},
      {"/v1/documentos/A12", "/v1/documentos/{folio}"},
      {"/v1/documentos/A12/pdf", "/v1/documentos/{folio}/pdf"},
      {"/v1/documentos/A12/zip", "otra"},
      {"/v1/documentos/", "otra"},
      {"/v1/documentos//xml", "otra"},
      {"/admin", "otra"},
  };
  for (const auto& [ruta, patron] : casos) EXPECT_EQ(PatronDeRuta(ruta), patron) << ruta;

  Metricas m;
  Respuesta r;
  m.Registrar("/v1/salud", r, 0.05);
  m.Registrar("/v1/salud", r, 0.3);
  m.Registrar("/v1/salud", r, 12);
  const std::string texto = m.Texto();
  for (const char* linea :
       {"_bucket{le=\"0.05\"} 1\n", "_bucket{le=\"0.25\"} 1\n", "_bucket{le=\"0.5\"} 2\n",
        "_bucket{le=\"10\"} 2\n", "_bucket{le=\"+Inf\"} 3\n", "_sum 12.35\n"}) {
    EXPECT_NE(texto.find(linea), std::string::npos) << linea << texto;
  }
}

TEST(OpcionesTest, TheCommandLineAndItsBadCalls) {
  Opciones o;
  std::string error;
  ASSERT_TRUE(LeerOpciones({}, &o, &error)) << error;
  EXPECT_EQ(o.host, "127.0.0.1");
  EXPECT_EQ(o.puerto, 8095);
  EXPECT_EQ(o.trabajadores, 0);

  Opciones todas;
  ASSERT_TRUE(
      LeerOpciones({"--carpeta", "/srv/zorbel", "--escuchar=[::1]:9000", "--trabajadores", "4",
                    "--bandeja", "/srv/bandeja", "--token-archivo", "/etc/zorbel/token"},
                   &todas, &error))
      << error;
  EXPECT_EQ(todas.host, "::1");
  EXPECT_EQ(todas.puerto, 9000);
  EXPECT_EQ(todas.trabajadores, 4);
  EXPECT_EQ(todas.bandeja, fs::path("/srv/bandeja"));

  Opciones tls;
  ASSERT_TRUE(LeerOpciones(
      {"--escuchar", "0.0.0.0:8443", "--tls-certificado", "c.pem", "--tls-llave", "k.pem"}, &tls,
      &error))
      << error;

  const std::pair<std::vector<std::string>, const char*> malas[] = {
      {{"--escuchar", "0.0.0.0:8443"},
       "--escuchar: 0.0.0.0:8443 no es esta máquina (127.0.0.1): fuera de ella el servicio "
       "sólo atiende con TLS; indique --tls-certificado y --tls-llave"},
      {{"--escuchar", "192.168.1.5:8443", "--tls-certificado", "c.pem"},
       "--tls-certificado y --tls-llave van juntos: falta --tls-llave"},
      {{"--escuchar", "127.0.0.1"},
       "--escuchar: 127.0.0.1 no es DIRECCIÓN:PUERTO (por ejemplo 127.0.0.1:8095), con un "
       "puerto de 0 a 65535"},
      {{"--escuchar", "127.0.0.1:70000"},
       "--escuchar: 127.0.0.1:70000 no es DIRECCIÓN:PUERTO (por ejemplo 127.0.0.1:8095), con "
       "un puerto de 0 a 65535"},
      {{"--trabajadores", "0"}, "--trabajadores: 0 no es un número de 1 a 256"},
      {{"--trabajadores", "dos"}, "--trabajadores: dos no es un número de 1 a 256"},
      {{"--trabajadores"}, "--trabajadores: falta su valor"},
      {{"--bandeja="}, "--bandeja: falta su valor"},
      {{"--puerto", "80"}, "opción desconocida: --puerto"},
  };
  for (const auto& [args, esperado] : malas) {
    Opciones m;
    std::string e;
    EXPECT_FALSE(LeerOpciones(args, &m, &e)) << args[0];
    EXPECT_EQ(e, esperado);
  }

  for (const char* si : {"127.0.0.1", "127.1.2.3", "::1", "localhost"}) {
    EXPECT_TRUE(EsLoopback(si)) << si;
  }
  for (const char* no : {"0.0.0.0", "127.0.0", "127.0.0.1.5", "127.0.0.256", "128.0.0.1",
                         "127.0.0.1.evil.example", "::", "10.0.0.1"}) {
    EXPECT_FALSE(EsLoopback(no)) << no;
  }
}

class ArchivoTokenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("zorbel_servicio_token_" + std::to_string(util::IdDeEsteProceso()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(ArchivoTokenTest, TheDefaultFileIsCreatedPrivateOnceAndReadAfter) {
  const fs::path archivo = dir_ / kArchivoToken;
  bool creado = false;
  std::string error;
  const auto token = LeerToken(archivo, true, &creado, &error);
  ASSERT_TRUE(token) << error;
  EXPECT_TRUE(creado);
  EXPECT_EQ(token->size(), 64u);
  EXPECT_EQ(token->find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_TRUE(util::IsPrivate(archivo));

  const auto otra_vez = LeerToken(archivo, true, &creado, &error);
  ASSERT_TRUE(otra_vez) << error;
  EXPECT_FALSE(creado);
  EXPECT_EQ(*otra_vez, *token);
}

TEST_F(ArchivoTokenTest, AFileThatIsMissingEmptyOrNotPrivateIsRefused) {
  const fs::path archivo = dir_ / "token";
  bool creado = false;
  std::string error;
  EXPECT_FALSE(LeerToken(archivo, false, &creado, &error));
  EXPECT_FALSE(creado);
  EXPECT_EQ(error, "El archivo del token " + util::Utf8DeRuta(archivo) +
                       " no existe: escriba en él el token (sólo para su dueño: chmod 600) o "
                       "arranque sin --token-archivo para que el servicio use servicio.token de "
                       "la carpeta del programa.");

  ASSERT_TRUE(util::WriteFilePrivate(archivo, "  \n"));
  EXPECT_FALSE(LeerToken(archivo, false, &creado, &error));
  EXPECT_NE(error.find("está vacío"), std::string::npos) << error;

  ASSERT_TRUE(util::WriteFilePrivate(archivo, "  secreto \r\n"));
  const auto token = LeerToken(archivo, false, &creado, &error);
  ASSERT_TRUE(token) << error;
  EXPECT_EQ(*token, "secreto");

  ASSERT_TRUE(util::WriteFileAtomic(archivo, "secreto\n"));
  fs::permissions(archivo, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                               fs::perms::others_read);
  EXPECT_FALSE(LeerToken(archivo, false, &creado, &error));
  EXPECT_NE(
      error.find(" no es privado: déjelo con lectura y escritura sólo para su dueño (chmod 600 "),
      std::string::npos)
      << error;
  EXPECT_EQ(error.find("secreto"), std::string::npos) << error;
}

TEST(ServidorArranqueTest, APortTakenOrTlsFilesThatCannotBeReadKeepItFromStarting) {
  OperacionesFalsas ops;
  Metricas metricas;
  std::ostringstream log;
  Registro registro(log, metricas);
  Cupo cupo(1);
  AjustesServidor a;
  a.puerto = 0;
  a.token = kToken;
  Servidor primero(a, ops, cupo, registro, metricas);
  std::string error;
  ASSERT_TRUE(primero.Escuchar(&error)) << error;

  a.puerto = primero.Puerto();
  Servidor segundo(a, ops, cupo, registro, metricas);
  EXPECT_FALSE(segundo.Escuchar(&error));
  EXPECT_NE(error.find("el puerto está ocupado"), std::string::npos) << error;

  a.puerto = 0;
  a.tls_certificado = "/no/existe/certificado.pem";
  a.tls_llave = "/no/existe/llave.pem";
  Servidor tls(a, ops, cupo, registro, metricas);
  EXPECT_FALSE(tls.Escuchar(&error));
  EXPECT_EQ(error,
            "No se pudo usar el certificado TLS /no/existe/certificado.pem con su llave "
            "/no/existe/llave.pem: revise que existan, estén en PEM, se puedan leer y la llave "
            "sea la del certificado.");
}

// SIGTERM while a request is inside: it is answered, then the service ends
// with 0; SIGHUP before it reloads.
TEST(ServirTest, ASignalToStopLetsTheRequestInFlightFinish) {
  util::PrepararSenales();  // before the threads, as main does
  OperacionesFalsas ops;
  Metricas metricas;
  std::ostringstream log;
  Registro registro(log, metricas);
  Cupo cupo(2);
  AjustesServidor a;
  a.puerto = 0;
  a.token = kToken;
  Servidor servidor(a, ops, cupo, registro, metricas);
  std::string error;
  ASSERT_TRUE(servidor.Escuchar(&error)) << error;
  const int puerto = servidor.Puerto();
  auto servicio = std::async(std::launch::async, [&] {
    return Servir(servidor, nullptr, ops, registro, Url("127.0.0.1", puerto, false), 2);
  });

  ops.Retener();
  auto cliente = std::async(std::launch::async, [&] {
    httplib::Client c("127.0.0.1", puerto);
    c.set_read_timeout(std::chrono::seconds(20));
    const auto r = c.Post(
        "/v1/facturas",
        {{"Authorization", std::string("Bearer ") + kToken}, {"Idempotency-Key", "en-vuelo"}}, "{}",
        "application/json");
    return r ? r->status : -1;
  });
  ops.EsperarDentro(1);
  util::EnviarSenal(util::Senal::recargar);
  while (ops.Recargas() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  util::EnviarSenal(util::Senal::terminar);
  // Stopping waits for the request inside.
  EXPECT_EQ(servicio.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  ops.Soltar();
  EXPECT_EQ(cliente.get(), 200);
  EXPECT_EQ(servicio.get(), 0);
  // And it takes no more.
  httplib::Client tarde("127.0.0.1", puerto);
  EXPECT_FALSE(tarde.Get("/v1/salud"));
  const std::string texto = log.str();
  EXPECT_NE(texto.find("zorbel-servicio: atendiendo en http://127.0.0.1:" + std::to_string(puerto) +
                       " con 2 trabajadores\n"),
            std::string::npos)
      << texto;
  EXPECT_NE(texto.find("zorbel-servicio: recargó certificado, series y ajustes\n"),
            std::string::npos);
  EXPECT_NE(texto.find("POST /v1/facturas 200"), std::string::npos) << texto;
}

}  // namespace
}  // namespace zorbel::servicio
