/*
 * Tests Bandeja over a scratch folder named after the process id, with OperacionesFalsas recording
 * each request and returning the answer given in SetUp. Files are dropped with WriteFileAtomic,
 * the way a writer that renames complete files in would drop them. Answers are read back as JSON.
 * The cases cover which files are taken and in what order, every envelope refusal, the watching
 * thread and a missing folder.
 */
#include "servicio/bandeja.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "servicio/operaciones_falsas.h"
#include "util/file.h"
#include "util/plataforma.h"

namespace zorbel::servicio {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Members are built in declaration order, so everything bandeja_ refers to exists before it and
// outlives it; bandeja_ must stay last.
class BandejaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears anything an earlier run with the same process id left in the folder.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::string error;
    ASSERT_TRUE(bandeja_.Preparar(&error)) << error;
    Respuesta r;
    r.estado_http = 201;
    r.cuerpo = R"({"resultado":"emitida","salida":0})";
    r.folio = "A12";
    r.documento = "factura";
    r.resultado = "emitida";
    ops_.Contestar(r);
  }
  void TearDown() override {
    bandeja_.Detener();
    fs::remove_all(dir_);
  }
  void Dejar(const std::string& nombre, const std::string& texto) {
    ASSERT_TRUE(util::WriteFileAtomic(dir_ / nombre, texto));
  }
  // A missing answer file yields a null JSON, so the comparisons fail instead of throwing.
  json Contestacion(const std::string& nombre) {
    const auto texto = util::ReadFile(dir_ / nombre);
    return texto ? json::parse(*texto) : json();
  }

  const fs::path dir_ =
      fs::temp_directory_path() / ("zorbel_bandeja_" + std::to_string(util::IdDeEsteProceso()));
  OperacionesFalsas ops_;
  Metricas metricas_;
  std::ostringstream log_;
  Registro registro_{log_, metricas_};
  Cupo cupo_{1};
  Bandeja bandeja_{dir_, ops_, cupo_, registro_};
};

TEST_F(BandejaTest, ARequestIsAnsweredBesideItAndMovedToHechos) {
  Dejar("pedido-7.json",
        R"({"operacion":"facturas","cuerpo":{"cliente":{"rfc":"XAXX010101000"}}})");
  Dejar("pedido-8.json", R"({"operacion":"cancelaciones","clave":"K-8","cuerpo":{"folio":"A3"}})");
  Dejar("pedido-9.json.tmp", R"({"operacion":"facturas","cuerpo":{}})");  // still being written
  Dejar("viejo.respuesta.json", R"({"estado_http":201})");

  // Two are taken, because neither the .tmp file nor the old answer file matches. Sorted names put
  // pedido-7 first, hence recibidas[0].
  EXPECT_EQ(bandeja_.Revisar(), 2);
  const auto recibidas = ops_.Recibidas();
  ASSERT_EQ(recibidas.size(), 2u);
  EXPECT_EQ(recibidas[0].metodo, "POST");
  EXPECT_EQ(recibidas[0].ruta, "/v1/facturas");
  EXPECT_EQ(json::parse(recibidas[0].cuerpo),
            json::parse(R"({"cliente":{"rfc":"XAXX010101000"}})"));
  EXPECT_EQ(recibidas[0].clave_idempotencia, "pedido-7");  // the file's name
  EXPECT_EQ(recibidas[0].origen, "bandeja");
  EXPECT_EQ(recibidas[1].ruta, "/v1/cancelaciones");
  EXPECT_EQ(recibidas[1].clave_idempotencia, "K-8");

  EXPECT_EQ(Contestacion("pedido-7.respuesta.json"),
            json::parse(R"({"estado_http":201,"respuesta":{"resultado":"emitida","salida":0}})"));
  EXPECT_TRUE(fs::exists(dir_ / "hechos" / "pedido-7.json"));
  EXPECT_TRUE(fs::exists(dir_ / "hechos" / "pedido-8.json"));
  EXPECT_FALSE(fs::exists(dir_ / "pedido-7.json"));
  EXPECT_TRUE(fs::exists(dir_ / "pedido-9.json.tmp"));

  // Nothing is answered twice; the one renamed in is taken on the next look.
  EXPECT_EQ(bandeja_.Revisar(), 0);
  fs::rename(dir_ / "pedido-9.json.tmp", dir_ / "pedido-9.json");
  EXPECT_EQ(bandeja_.Revisar(), 1);
  EXPECT_EQ(ops_.Recibidas().size(), 3u);
  // folio and resultado come from the Respuesta set in SetUp, and the logged route is the /v1/ one
  // that LeerSobre set.
  EXPECT_NE(log_.str().find(" POST /v1/facturas folio=A12 resultado=emitida 201 "),
            std::string::npos)
      << log_.str();
}

TEST_F(BandejaTest, ABadEnvelopeIsAnsweredWithItsSentenceAndNeverReachesTheOperations) {
  struct Caso {
    const char* archivo;
    const char* texto;
    const char* error;
  };
  // Each case trips one check in turn. a is cut-off JSON, b an array, c has an extra field and d
  // no operacion. e names an unknown operation, f has no cuerpo and g a text cuerpo. h has an
  // empty clave and i a numeric one.
  const Caso casos[] = {
      {"a.json", "{\"operacion\":\"facturas\",", "json_invalido"},
      {"b.json", R"(["facturas"])", "json_invalido"},
      {"c.json", R"({"operacion":"facturas","cuerpo":{},"prioridad":1})", "campo_desconocido"},
      {"d.json", R"({"cuerpo":{}})", "falta_campo"},
      {"e.json", R"({"operacion":"saldos","cuerpo":{}})", "campo_invalido"},
      {"f.json", R"({"operacion":"pagos"})", "falta_campo"},
      {"g.json", R"({"operacion":"pagos","cuerpo":"forma=03"})", "campo_invalido"},
      {"h.json", R"({"operacion":"pagos","clave":"","cuerpo":{}})", "falta_clave_idempotencia"},
      {"i.json", R"({"operacion":"pagos","clave":7,"cuerpo":{}})", "campo_invalido"},
  };
  for (const Caso& caso : casos) Dejar(caso.archivo, caso.texto);
  EXPECT_EQ(bandeja_.Revisar(), static_cast<int>(std::size(casos)));
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.archivo);
    // Every case file has a one-letter name, so its answer is that letter plus ".respuesta.json".
    const std::string base = std::string(caso.archivo).substr(0, 1);
    const json r = Contestacion(base + ".respuesta.json");
    EXPECT_EQ(r["estado_http"], 400);
    EXPECT_EQ(r["respuesta"]["error"], caso.error);
    EXPECT_EQ(r["respuesta"]["salida"], 2);
    EXPECT_NE(r["respuesta"]["mensaje"].get<std::string>().find(caso.archivo), std::string::npos)
        << r;
    // Refused requests are moved too, so they are not answered again.
    EXPECT_TRUE(fs::exists(dir_ / "hechos" / caso.archivo));
  }
  EXPECT_TRUE(ops_.Recibidas().empty());
}

TEST_F(BandejaTest, TheFolderIsWatchedUntilStopped) {
  bandeja_.Iniciar();
  Dejar("uno.json", R"({"operacion":"facturas","cuerpo":{}})");
  // Polls for up to 200 × 20 ms = 4 s instead of sleeping a fixed time.
  for (int i = 0; i < 200 && !fs::exists(dir_ / "hechos" / "uno.json"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(fs::exists(dir_ / "uno.respuesta.json"));
  EXPECT_TRUE(fs::exists(dir_ / "hechos" / "uno.json"));
  bandeja_.Detener();
  Dejar("dos.json", R"({"operacion":"facturas","cuerpo":{}})");
  // Waits three full intervals (600 ms) after the thread was joined; nothing may answer dos.json.
  std::this_thread::sleep_for(std::chrono::milliseconds(3 * kIntervaloBandejaMs));
  EXPECT_FALSE(fs::exists(dir_ / "dos.respuesta.json"));
}

TEST(BandejaPrepararTest, AMissingFolderKeepsTheServiceFromStarting) {
  OperacionesFalsas ops;
  Metricas metricas;
  std::ostringstream log;
  Registro registro(log, metricas);
  Cupo cupo(1);
  // Preparar must return false here, before it tries to create hechos/.
  Bandeja bandeja(fs::path("/no/existe/bandeja"), ops, cupo, registro);
  std::string error;
  EXPECT_FALSE(bandeja.Preparar(&error));
  EXPECT_EQ(error, "--bandeja: la carpeta /no/existe/bandeja no existe.");
}

}  // namespace
}  // namespace zorbel::servicio
