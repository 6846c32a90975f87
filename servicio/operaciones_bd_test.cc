// The service's operations end to end: the demo company on SQLite, the
// local PAC, every request through Atender as the server hands it over.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "crypto/resumen.h"
#include "db/auditoria.h"
#include "db/idempotencia.h"
#include "db/migracion.h"
#include "rutas_compilacion.h"
#include "servicio/operaciones_prueba.h"
#include "util/proceso_hijo.h"

namespace zorbel::servicio {
namespace {

using nlohmann::json;

constexpr const char kFactura[] =
    R"({"cliente":{"rfc":"XOJI740919U48"},"lineas":[{"clave":"P001","cantidad":"2","precio":"100.00","descuento":"10.00"}]})";

// Adds nothing of its own. Post, Get, Json, AbrirBd, Ops, UrlPac, EscribirAjustes and carpeta_ all
// come from CarpetaServicio.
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
  // Thirty-six characters is the length of a UUID in its hyphenated text form.
  EXPECT_EQ(j["documento"]["uuid"].get<std::string>().size(), 36u);

  const Respuesta doc = Get("/v1/documentos/" + folio);
  ASSERT_EQ(doc.estado_http, 200) << doc.cuerpo;
  // Reading the document back by folio must give exactly the object embedded in the issuance
  // answer.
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
  // The key is bound to a fingerprint of route and body, as Huella computes it. A different body
  // under "k-1" is refused rather than served the first answer.
  EXPECT_EQ(reusada.estado_http, 422);
  EXPECT_EQ(Json(reusada)["error"], "clave_reusada");
  auto bd = AbrirBd();
  // Three POSTs were made, but only the first one created an invoice row.
  EXPECT_EQ(bd->QueryOne("SELECT COUNT(*) AS n FROM facturas")->IntOr("n", -1), 1);
  const auto k = db::LeerClave(*bd, "k-1");
  ASSERT_TRUE(k);
  EXPECT_EQ(k->estado, db::kClaveTerminada);
  EXPECT_EQ(k->folio, folio);
  EXPECT_GT(k->idfactura, 0);
  // The worker kept no hold of the document nor of its key after answering.
  EXPECT_TRUE(bd->TomarFactura(static_cast<int32_t>(k->idfactura)).bloqueo);
  EXPECT_TRUE(bd->TomarFactura(static_cast<int32_t>(-k->id)).bloqueo);
}

// The table name is pasted into the SQL, so this is only called with the fixed table names of
// these tests. The result is -1 if the row has no "n".
int64_t Contar(db::Database& bd, const std::string& tabla) {
  return bd.QueryOne("SELECT COUNT(*) AS n FROM " + tabla)->IntOr("n", -1);
}

// SHA-256 hex of route, a newline, and body. The test at 257 relies on it matching the service's
// fingerprint; otherwise the planted key would be refused as reused instead of being found in
// course.
std::string Huella(const std::string& ruta, const std::string& cuerpo) {
  return crypto::Sha256Hex(ruta + '\n' + cuerpo);
}

TEST_F(OperacionesBdTest, PagoNotaYCancelacionDeFacturasEmitidas) {
  const Respuesta ppd = Post("/v1/facturas",
                             R"({"cliente":{"rfc":"XOJI740919U48"},"metodo":"PPD",
                                 "lineas":[{"clave":"P001","cantidad":1,"precio":"1000"}]})",
                             "ppd");
  ASSERT_EQ(ppd.estado_http, 201) << ppd.cuerpo;
  const std::string factura = Json(ppd)["documento"]["folio"];
  EXPECT_EQ(Json(ppd)["documento"]["saldo"], "1160.00");

  // A payment of 160.00 against 1160.00 leaves 1000.00, as the balance query at 135 and 136
  // confirms.
  const Respuesta pago = Post(
      "/v1/pagos", R"({"forma":"03","abonos":[{"folio":")" + factura + R"(","importe":"160.00"}]})",
      "pago-1");
  ASSERT_EQ(pago.estado_http, 201) << pago.cuerpo;
  EXPECT_EQ(Json(pago)["documento"]["tipo"], "pago");
  // A payment document carries no balance of its own; the field is null.
  EXPECT_EQ(Json(pago)["documento"]["saldo"], nullptr);
  EXPECT_EQ(pago.documento, "pago");

  const Respuesta saldos = Get("/v1/saldos", {{"rfc", "XOJI740919U48"}});
  ASSERT_EQ(saldos.estado_http, 200) << saldos.cuerpo;
  const json s = Json(saldos);
  ASSERT_EQ(s["documentos"].size(), 1u) << s;
  EXPECT_EQ(s["documentos"][0]["folio"], factura);
  EXPECT_EQ(s["documentos"][0]["pagado"], "160.00");
  EXPECT_EQ(s["documentos"][0]["saldo"], "1000.00");
  EXPECT_EQ(s["saldo"]["MXN"], "1000.00");

  // The 100.00 note lowers the balance by 116.00, giving 1000.00 − 116.00 = 884.00. The note's
  // amount counts as a net figure with the same 16% on top.
  const Respuesta nota =
      Post("/v1/notas-credito", R"({"folio":")" + factura + R"(","importe":"100.00"})", "nota-1");
  ASSERT_EQ(nota.estado_http, 201) << nota.cuerpo;
  EXPECT_EQ(Json(nota)["documento"]["tipo"], "nota");
  EXPECT_EQ(Json(Get("/v1/documentos/" + factura))["saldo"], "884.00");

  // A payment of more than the balance: refused by its checks, its key
  // freed for a corrected request.
  const std::string de_mas =
      R"({"forma":"03","abonos":[{"folio":")" + factura + R"(","importe":"5000.00"}]})";
  // 5000.00 is far above the 884.00 left. The checks fail with exit 1 and no document is returned.
  const Respuesta excedido = Post("/v1/pagos", de_mas, "pago-2");
  EXPECT_EQ(excedido.estado_http, 422) << excedido.cuerpo;
  EXPECT_EQ(Json(excedido)["resultado"], "fallida");
  EXPECT_EQ(Json(excedido)["salida"], 1);
  EXPECT_FALSE(Json(excedido).contains("documento"));
  // A failed run frees its key, so a corrected request can reuse "pago-2".
  EXPECT_FALSE(db::LeerClave(*AbrirBd(), "pago-2"));

  const Respuesta pue = Post("/v1/facturas", kFactura, "para-cancelar");
  ASSERT_EQ(pue.estado_http, 201) << pue.cuerpo;
  const std::string cancelar = Json(pue)["documento"]["folio"];
  const Respuesta cancelada =
      Post("/v1/cancelaciones", R"({"folio":")" + cancelar + R"(","motivo":"02"})", "cancelar-1");
  // Either answer is accepted. The local PAC may cancel at once (201) or leave the request in
  // process (202). Note that the resultado spells it with an underscore, while the document's
  // field uses a space.
  ASSERT_TRUE(cancelada.estado_http == 201 || cancelada.estado_http == 202) << cancelada.cuerpo;
  const json c = Json(cancelada);
  EXPECT_EQ(c["resultado"], cancelada.estado_http == 201 ? "cancelada" : "en_proceso");
  EXPECT_EQ(c["documento"]["cancelacion"],
            cancelada.estado_http == 201 ? "cancelada" : "en proceso");
  // An unknown folio is answered with 404 even on a POST.
  EXPECT_EQ(
      Post("/v1/cancelaciones", R"({"folio":"A999","motivo":"02"})", "cancelar-2").estado_http,
      404);
  auto bd = AbrirBd();
  // After issuing, paying, crediting and cancelling, the audit must report no violation.
  EXPECT_EQ(db::Auditar(*bd).size(), 0u);
}

TEST_F(OperacionesBdTest, UnaPeticionRechazadaNoGuardaNadaYLiberaSuClave) {
  const std::string sin_producto =
      R"({"cliente":{"rfc":"XOJI740919U48"},"lineas":[{"clave":"NOEXISTE","cantidad":1,"precio":1}]})";
  const Respuesta r = Post("/v1/facturas", sin_producto, "mala");
  EXPECT_EQ(r.estado_http, 422) << r.cuerpo;
  EXPECT_EQ(Json(r)["salida"], 1);
  EXPECT_FALSE(Json(r)["mensaje"].get<std::string>().empty());
  auto bd = AbrirBd();
  // The rejected run stored nothing, and its key is gone.
  EXPECT_FALSE(db::LeerClave(*bd, "mala"));
  EXPECT_EQ(Contar(*bd, "facturas"), 0);
  // Bad calls keep nothing either.
  const Respuesta sin_clave = Post("/v1/facturas", kFactura, "");
  EXPECT_EQ(sin_clave.estado_http, 400);
  EXPECT_EQ(Json(sin_clave)["error"], "falta_clave_idempotencia");
  // A 201-character key is refused before anything runs.
  EXPECT_EQ(Post("/v1/facturas", kFactura, std::string(201, 'k')).estado_http, 400);
  const Respuesta desconocido =
      Post("/v1/facturas", R"({"cliente":{"rfc":"XOJI740919U48"},"x":1})", "k");
  EXPECT_EQ(desconocido.estado_http, 400);
  EXPECT_EQ(Json(desconocido)["error"], "campo_desconocido");
  // Unknown fields in the body are a call error: 400, "campo_desconocido", exit code 2.
  EXPECT_EQ(Json(desconocido)["salida"], 2);
  EXPECT_EQ(Get("/v1/nada").estado_http, 404);
  // None of the requests above, including the 422 one at 175, left a row in the idempotency table.
  EXPECT_EQ(Contar(*bd, "idempotencia"), 0);
}

TEST_F(OperacionesBdTest, SinPacAlcanzableNadaSeEnviaYLaMismaClaveSirveDespues) {
  // Operations are opened before the PAC address is changed. The unreachable address is therefore
  // met only by the request itself, and restoring it at 211 works without a reload.
  Ops();
  const std::string url = UrlPac();
  {
    auto bd = AbrirBd();
    // Both stamping URLs point at port 1 on loopback, where the request cannot connect.
    bd->Execute("UPDATE pacs SET urltimbrado = :u, urltimbradoresp = :u2",
                {{"u", std::string("http://127.0.0.1:1/timbrado/soap")},
                 {"u2", std::string("http://127.0.0.1:1/timbrado/soap")}});
  }
  const Respuesta r = Post("/v1/facturas", kFactura, "sin-pac");
  EXPECT_EQ(r.estado_http, 503) << r.cuerpo;
  EXPECT_EQ(Json(r)["error"], "pac_inalcanzable");
  EXPECT_EQ(Json(r)["salida"], 1);
  auto bd = AbrirBd();
  // Nothing was sent, so the key is freed, and the same key issues normally at 212.
  EXPECT_FALSE(db::LeerClave(*bd, "sin-pac"));
  bd->Execute("UPDATE pacs SET urltimbrado = :u, urltimbradoresp = :u2", {{"u", url}, {"u2", url}});
  EXPECT_EQ(Post("/v1/facturas", kFactura, "sin-pac").estado_http, 201);
}

TEST_F(OperacionesBdTest, SinRespuestaDelPacQuedaPendienteYSinDisenoSeEmiteSinPdf) {
  // A PAC that stamps but answers a server error: sent, maybe stamped.
  util::ProcesoHijo falla({ZORBEL_PAC_SIMULADOR, "--puerto", "0", "--usuario", "usuario-demo",
                           "--clave", "clave-demo", "--segundos", "120", "--falla", "http503"},
                          "puerto=");
  // Linea returns the simulator's output line starting with "puerto=". Dropping its 7 characters
  // leaves the port, so "puerto=40123" gives "40123".
  ASSERT_FALSE(falla.Linea().empty());
  const std::string url_falla = "http://127.0.0.1:" + falla.Linea().substr(7) + "/timbrado/soap";
  auto bd = AbrirBd();
  bd->Execute("UPDATE pacs SET urltimbrado = :u, urltimbradoresp = :u2",
              {{"u", url_falla}, {"u2", url_falla}});
  const Respuesta r = Post("/v1/facturas", kFactura, "sin-respuesta");
  // The PAC may have stamped but answered a server error. The document stays sealed, not finished,
  // with exit code 3 and status 202.
  ASSERT_EQ(r.estado_http, 202) << r.cuerpo;
  const json j = Json(r);
  EXPECT_EQ(j["resultado"], "pendiente");
  EXPECT_EQ(j["salida"], 3);
  EXPECT_EQ(j["documento"]["estado"], "sellada");
  const std::string folio = j["documento"]["folio"];
  const json pendientes = Json(Get("/v1/pendientes"))["pendientes"];
  ASSERT_EQ(pendientes.size(), 1u) << pendientes;
  EXPECT_EQ(pendientes[0]["folio"], folio);
  // The pending entry's message names the --completar command for that folio.
  EXPECT_NE(pendientes[0]["mensaje"].get<std::string>().find("--completar " + folio),
            std::string::npos);
  // Asked again: where the document stands now, never a second one.
  const Respuesta otra = Post("/v1/facturas", kFactura, "sin-respuesta");
  // The replay reports the current state (still 202), and the invoice count stays at one.
  EXPECT_EQ(otra.estado_http, 202) << otra.cuerpo;
  EXPECT_TRUE(otra.repetida);
  EXPECT_EQ(Json(otra)["documento"]["folio"], folio);
  EXPECT_EQ(Contar(*bd, "facturas"), 1);

  bd->Execute("UPDATE pacs SET urltimbrado = :u, urltimbradoresp = :u2",
              {{"u", UrlPac()}, {"u2", UrlPac()}});
  // With this file gone, issuance still succeeds with exit code 4, but there is no PDF and its
  // download answers 404.
  std::filesystem::remove(carpeta_ / "FacturaV40.zrl");
  const Respuesta sin_pdf = Post("/v1/facturas", kFactura, "sin-pdf");
  ASSERT_EQ(sin_pdf.estado_http, 201) << sin_pdf.cuerpo;
  EXPECT_EQ(Json(sin_pdf)["resultado"], "emitida_sin_pdf");
  EXPECT_EQ(Json(sin_pdf)["salida"], 4);
  EXPECT_EQ(Json(sin_pdf)["documento"]["archivos"]["pdf"], nullptr);
  EXPECT_EQ(Get("/v1/documentos/" + Json(sin_pdf)["documento"]["folio"].get<std::string>() + "/pdf")
                .estado_http,
            404);
}

// A second connection plays a live process: it creates the key with the matching fingerprint and
// holds its negative-id lock.
TEST_F(OperacionesBdTest, UnaClaveEnCursoDeOtroProcesoVivoEsperaYResponde409) {
  auto otro = AbrirBd();
  const int64_t id = db::CrearClave(*otro, "viva", Huella("/v1/facturas", kFactura), "/v1/facturas",
                                    util::RealClock().Now());
  ASSERT_GT(id, 0);
  db::TomaFactura toma = otro->TomarFactura(static_cast<int32_t>(-id));
  ASSERT_TRUE(toma.bloqueo);
  const Respuesta r = Post("/v1/facturas", kFactura, "viva");
  // The request finds the key held and answers 409 "en_curso" without issuing anything.
  EXPECT_EQ(r.estado_http, 409) << r.cuerpo;
  EXPECT_EQ(Json(r)["error"], "en_curso");
  EXPECT_EQ(Contar(*otro, "facturas"), 0);
  // Its holder died before storing anything: the next request runs it.
  toma.bloqueo.reset();
  const Respuesta despues = Post("/v1/facturas", kFactura, "viva");
  EXPECT_EQ(despues.estado_http, 201) << despues.cuerpo;
  EXPECT_EQ(Contar(*otro, "facturas"), 1);
}

TEST_F(OperacionesBdTest, UnaClaveCuyoProcesoMurioTrasGuardarDaElDocumentoSinEmitirOtro) {
  const Respuesta r = Post("/v1/facturas", kFactura, "muerta");
  ASSERT_EQ(r.estado_http, 201) << r.cuerpo;
  auto bd = AbrirBd();
  // As the first process leaves it when killed after its save: the key in
  // course and linked, nobody holding it.
  bd->Execute("UPDATE idempotencia SET estado = 'en curso', estado_http = NULL, respuesta = NULL");
  // Finding the linked invoice, the service rebuilds the answer from it, marks the key finished,
  // and issues nothing new.
  const Respuesta otra = Post("/v1/facturas", kFactura, "muerta");
  EXPECT_EQ(otra.estado_http, 201) << otra.cuerpo;
  EXPECT_TRUE(otra.repetida);
  EXPECT_EQ(Json(otra)["documento"], Json(r)["documento"]);
  EXPECT_EQ(Contar(*bd, "facturas"), 1);
  EXPECT_EQ(db::LeerClave(*bd, "muerta")->estado, db::kClaveTerminada);
}

TEST_F(OperacionesBdTest, OchoFacturasALaVezSonOchoFoliosTimbradosYLosLibrosCuadran) {
  // Eight requests with eight distinct keys run at once.
  Ops(8);
  std::vector<Respuesta> respuestas(8);
  std::vector<std::thread> hilos;
  for (int i = 0; i < 8; ++i) {
    hilos.emplace_back(
        [&, i] { respuestas[i] = Post("/v1/facturas", kFactura, "par-" + std::to_string(i)); });
  }
  for (std::thread& h : hilos) h.join();
  std::set<std::string> folios, uuids;
  for (const Respuesta& r : respuestas) {
    ASSERT_EQ(r.estado_http, 201) << r.cuerpo;
    folios.insert(Json(r)["documento"]["folio"].get<std::string>());
    uuids.insert(Json(r)["documento"]["uuid"].get<std::string>());
  }
  // Every request must get its own folio and its own UUID.
  EXPECT_EQ(folios.size(), 8u);
  EXPECT_EQ(uuids.size(), 8u);
  auto bd = AbrirBd();
  EXPECT_EQ(Contar(*bd, "facturas"), 8);
  // Each violation is reported with its check, folio and detail, so a failure shows what broke.
  for (const db::Violacion& v : db::Auditar(*bd)) {
    ADD_FAILURE() << v.revision << " " << v.folio << ": " << v.detalle;
  }
  const json pendientes = Json(Get("/v1/pendientes"));
  EXPECT_EQ(pendientes["pendientes"], json::array());
}

TEST_F(OperacionesBdTest, SinBaseNiLlaveQueAbranElServicioNoArrancaYDicePorQue) {
  std::string error;
  // The temporary stream is destroyed at the end of the statement. That flushes and closes the
  // file before AbrirOperaciones reads it.
  std::ofstream(carpeta_ / "zorbel.ini") << "clave.cifrado=OtraClave99\nbd.motor=sqlite\n"
                                            "bd.archivo=admin.db\n";
  EXPECT_EQ(AbrirOperaciones(carpeta_, 2, &error), nullptr);
  EXPECT_NE(error.find("llave privada"), std::string::npos) << error;
  // The reason names the private key but must not echo kClaveLlave.
  EXPECT_EQ(error.find(kClaveLlave), std::string::npos) << error;
  // A database file that does not exist also stops startup, with some reason given.
  std::ofstream(carpeta_ / "zorbel.ini") << "clave.cifrado=x\nbd.motor=sqlite\nbd.archivo=no.db\n";
  error.clear();
  EXPECT_EQ(AbrirOperaciones(carpeta_, 2, &error), nullptr);
  EXPECT_FALSE(error.empty());
}

TEST_F(OperacionesBdTest, UnaBaseDeUnaVersionAnteriorPideMigrarAntesDeArrancar) {
  {
    // The database as steps 10 and 11 found it: without the idempotency
    // keys, the students, the products' complement data and the company's
    // address keys (the views that name them go too: the step makes them
    // again).
    auto bd = AbrirBd();
    // Each connection here sits in its own scope, so it is closed before the service opens the
    // same file.
    bd->Execute("DROP TABLE idempotencia");
    bd->Execute("DROP TABLE alumnos");
    bd->Execute("DROP VIEW vista_productos_datos_completos");
    bd->Execute("DROP VIEW vista_empresas_datos_completos");
    for (const char* c : {"colegiatura", "fraccionarancelaria", "unidadaduana", "factoraduana"}) {
      bd->Execute(std::string("ALTER TABLE productos DROP COLUMN ") + c);
    }
    for (const char* c : {"cveestado", "cvemunicipio", "cvelocalidad", "cvecolonia"}) {
      bd->Execute(std::string("ALTER TABLE empresas DROP COLUMN ") + c);
    }
    // Rows for version 10 and above are removed. If none are left, version 9 is inserted so the
    // schema reads as older.
    bd->Execute("DELETE FROM esquema_version WHERE version >= 10");
    bd->Execute(
        "INSERT INTO esquema_version (version, descripcion) SELECT 9, 'anterior' "
        "WHERE NOT EXISTS (SELECT 1 FROM esquema_version)");
  }
  std::string error;
  EXPECT_EQ(AbrirOperaciones(carpeta_, 2, &error), nullptr);
  // Opening refuses and names the admin command that migrates the database.
  EXPECT_NE(error.find("zorbel-admin bd migrar"), std::string::npos) << error;
  {
    auto bd = AbrirBd();
    db::MigrarEsquema(*bd);
  }
  error.clear();
  // After the migration the same folder opens.
  EXPECT_NE(AbrirOperaciones(carpeta_, 2, &error), nullptr) << error;
}

TEST_F(OperacionesBdTest, SaludYRecargaSinPerderElEstadoAnterior) {
  ASSERT_EQ(Post("/v1/facturas", kFactura, "a").estado_http, 201);
  ASSERT_EQ(Post("/v1/facturas", kFactura, "b").estado_http, 201);
  const json salud = Json(Get("/v1/salud"));
  EXPECT_EQ(salud["estado"], "bien");
  EXPECT_EQ(salud["motor"], "sqlite");
  // Health reports the certificate number, and nothing in the whole dump may contain kClaveLlave.
  EXPECT_EQ(salud["certificado"]["numero"], "30001000000500003999");
  EXPECT_EQ(salud.dump().find(kClaveLlave), std::string::npos);
  Peticion recargar;
  recargar.metodo = "POST";
  recargar.ruta = "/v1/recargar";
  // A reload is sent straight to Atender, bypassing Post, since it carries no key or body.
  EXPECT_EQ(Ops().Atender(recargar).cuerpo, R"({"recargado":true})");
  ASSERT_EQ(Post("/v1/facturas", kFactura, "c").estado_http, 201);
  // A setting that cannot work: the old state stays.
  EscribirAjustes("bd.motor=ninguno\n");
  const Respuesta mala = Ops().Atender(recargar);
  EXPECT_EQ(mala.estado_http, 500) << mala.cuerpo;
  // The settings stay unusable until emptied here. The POST at 380 succeeds without a reload, so
  // it runs on the state kept from before the failed one.
  EscribirAjustes("");
  EXPECT_EQ(Post("/v1/facturas", kFactura, "d").estado_http, 201);
}

}  // namespace
}  // namespace zorbel::servicio
