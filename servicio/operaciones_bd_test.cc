// The service's operations end to end: the demo company on SQLite, the
// local PAC, every request through Atender as the server hands it over.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "db/idempotencia.h"
#include "servicio/operaciones_prueba.h"

namespace zorbel::servicio {
namespace {

using nlohmann::json;

constexpr const char kFactura[] =
    R"({"cliente":{"rfc":"XOJI740919U48"},"lineas":[{"clave":"P001","cantidad":"2","precio":"100.00","descuento":"10.00"}]})";

class OperacionesBdTest : public CarpetaServicio {};

TEST_F(OperacionesBdTest, FacturaEmitidaSeConsultaYSuClaveRepiteLaRespuesta) {
  const Respuesta r = Post("/v1/facturas", kFactura, "k-1");
  ASSERT_EQ(r.estado_http, 201) << r.cuerpo;
  const json j = Json(r);
  EXPECT_EQ(j["resultado"], "emitida");
  EXPECT_EQ(j["salida"], 0);
  EXPECT_EQ(j["reglas"], json::array());
  const std::string folio = j["documento"]["folio"];
  EXPECT_EQ(r.folio, folio);
  EXPECT_NE(j["mensaje"].get<std::string>().find(folio), std::string::npos) << j["mensaje"];
  EXPECT_EQ(j["documento"]["tipo"], "factura");
  EXPECT_EQ(j["documento"]["estado"], "terminada");
  EXPECT_EQ(j["documento"]["subtotal"], "200.00");
  EXPECT_EQ(j["documento"]["descuento"], "10.00");
  EXPECT_EQ(j["documento"]["total"], "220.40");
  EXPECT_EQ(j["documento"]["uuid"].get<std::string>().size(), 36u);

  const Respuesta doc = Get("/v1/documentos/" + folio);
  ASSERT_EQ(doc.estado_http, 200) << doc.cuerpo;
  EXPECT_EQ(Json(doc), j["documento"]);
  const Respuesta xml = Get("/v1/documentos/" + folio + "/xml");
  ASSERT_EQ(xml.estado_http, 200) << xml.cuerpo;
  EXPECT_EQ(xml.tipo, "application/xml");
  EXPECT_NE(xml.cuerpo.find("TimbreFiscalDigital"), std::string::npos);
  const Respuesta pdf = Get("/v1/documentos/" + folio + "/pdf");
  ASSERT_EQ(pdf.estado_http, 200) << pdf.cuerpo;
  EXPECT_EQ(pdf.tipo, "application/pdf");
  EXPECT_EQ(pdf.cuerpo.substr(0, 5), "%PDF-");
  EXPECT_EQ(Get("/v1/documentos/Z999").estado_http, 404);

  // The same key and body: the first answer, nothing issued again.
  const Respuesta otra = Post("/v1/facturas", kFactura, "k-1");
  EXPECT_EQ(otra.estado_http, 201);
  EXPECT_TRUE(otra.repetida);
  EXPECT_EQ(otra.cuerpo, r.cuerpo);
  // The same key, another body: refused, nothing issued.
  const Respuesta reusada = Post(
      "/v1/facturas",
      R"({"cliente":{"rfc":"XOJI740919U48"},"lineas":[{"clave":"P002","cantidad":1,"precio":5}]})",
      "k-1");
  EXPECT_EQ(reusada.estado_http, 422);
  EXPECT_EQ(Json(reusada)["error"], "clave_reusada");
  auto bd = AbrirBd();
  EXPECT_EQ(bd->QueryOne("SELECT COUNT(*) AS n FROM facturas")->IntOr("n", -1), 1);
  const auto k = db::LeerClave(*bd, "k-1");
  ASSERT_TRUE(k);
  EXPECT_EQ(k->estado, db::kClaveTerminada);
  EXPECT_EQ(k->folio, folio);
  EXPECT_GT(k->idfactura, 0);
}

}  // namespace
}  // namespace zorbel::servicio
