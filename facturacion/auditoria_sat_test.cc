// The books against the SAT's status answer: which pairs are differences,
// of which kind, and what mends each.
#include "facturacion/auditoria_sat.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "rutas_compilacion.h"
#include "stamping/fake_transport.h"
#include "util/file.h"
#include "util/strings.h"

namespace zorbel::facturacion {
namespace {

// Builds an answer the service did give, with a status code that the comparison reads as found.
// Only `estado` and `estatus_cancelacion` then decide the comparison's outcome.
stamping::EstadoCfdi Sat(const char* estado, const char* estatus = "") {
  stamping::EstadoCfdi e;
  e.respondio = true;
  e.codigo_estatus = "S - Comprobante obtenido satisfactoriamente.";
  e.estado = estado;
  e.estatus_cancelacion = estatus;
  return e;
}

// An answer the service gave for a document it does not know. TextoSat puts its code in `en_sat`
// as "No Encontrado (code)", which the 72-hour test looks for as "N - 602".
stamping::EstadoCfdi NoEncontrado() {
  stamping::EstadoCfdi e;
  e.respondio = true;
  e.codigo_estatus = "N - 602: Comprobante no encontrado.";
  e.estado = "No Encontrado";
  return e;
}

// Folio A10, stamped weeks before every `ahora` used with it, so its "not found" cases never take
// the 72-hour note. Each case varies only the books' state of cancellation.
DocumentoLibros Doc(const char* estado_cancelacion) {
  DocumentoLibros d;
  d.Folio = "A10";
  d.UUID = "6F3E1C2A-0B4D-4E5F-8A9B-1C2D3E4F5A6B";
  d.EstadoCancelacion = estado_cancelacion;
  d.FechaFactura = {2026, 11, 2, 10, 0, 0};
  return d;
}

// Every pair of the books' state and the SAT's answer that the comparison separates. Each case
// gives the kind of difference, or none when the two agree, and a piece of text the mend must
// contain.
TEST(CompararConSat, EachStateOfTheBooksAgainstEachAnswer) {
  const util::DateTime ahora{2026, 12, 13, 9, 0, 0};
  struct Caso {
    const char* libros;
    stamping::EstadoCfdi sat;
    std::optional<ClaseDiferencia> clase;  // nothing: they agree
    const char* remedio;                   // a text the mend must hold
  };
  // The first five pairs agree. "rechazada" against Vigente with no request in process agrees,
  // because only "en proceso" and "cancelada" in the books lead to a difference while the SAT has
  // the document in force.
  const Caso casos[] = {
      {"vigente", Sat("Vigente"), std::nullopt, ""},
      {"vigente", Sat("Vigente", "Solicitud rechazada"), std::nullopt, ""},
      {"rechazada", Sat("Vigente", "Solicitud rechazada"), std::nullopt, ""},
      {"cancelada", Sat("Cancelado", "Cancelado sin aceptación"), std::nullopt, ""},
      {"en proceso", Sat("Vigente", "En proceso"), std::nullopt, ""},
      // A cancellation the books never recorded (a killed `cancelar`, or one
      // asked outside this program).
      {"vigente", Sat("Cancelado", "Cancelado sin aceptación"), ClaseDiferencia::cancelada_en_sat,
       "zorbel-admin cancelar A10 --motivo 02"},
      {"rechazada", Sat("Cancelado", "Plazo vencido"), ClaseDiferencia::cancelada_en_sat,
       "zorbel-admin cancelar A10"},
      {"vigente", Sat("Vigente", "En proceso"), ClaseDiferencia::en_proceso_en_sat,
       "zorbel-admin cancelar A10"},
      // Settled at the SAT while the books wait.
      {"en proceso", Sat("Cancelado", "Cancelado con aceptación"),
       ClaseDiferencia::cancelada_en_sat, "zorbel-admin pendientes --completar A10"},
      {"en proceso", Sat("Vigente"), ClaseDiferencia::sin_solicitud,
       "zorbel-admin pendientes --completar A10"},
      {"en proceso", Sat("Vigente", "Solicitud rechazada"), ClaseDiferencia::sin_solicitud,
       "zorbel-admin pendientes --completar A10"},
      // Cancelled here only: no command of ours mends it.
      {"cancelada", Sat("Vigente"), ClaseDiferencia::vigente_en_sat, "pregunte a su PAC"},
      {"cancelada", Sat("Vigente", "En proceso"), ClaseDiferencia::vigente_en_sat,
       "pregunte a su PAC"},
      {"vigente", NoEncontrado(), ClaseDiferencia::no_encontrada, "pregunte a su PAC"},
      {"cancelada", NoEncontrado(), ClaseDiferencia::no_encontrada, "pregunte a su PAC"},
  };
  for (const Caso& c : casos) {
    // Names the failing pair in the failure message, since all cases run in one test.
    SCOPED_TRACE(std::string(c.libros) + " / " + c.sat.estado + " " + c.sat.estatus_cancelacion);
    const std::optional<DiferenciaSat> d = CompararConSat(Doc(c.libros), c.sat, ahora);
    // Stops the test before `*c.clase` or `d->` would be read on a missing value when the presence
    // of a difference is wrong.
    ASSERT_EQ(d.has_value(), c.clase.has_value());
    if (!d) continue;
    EXPECT_EQ(d->clase, *c.clase);
    EXPECT_EQ(d->folio, "A10");
    EXPECT_EQ(d->en_libros, c.libros);
    EXPECT_NE(d->remedio.find(c.remedio), std::string::npos) << d->remedio;
    // Doc's date is far from `ahora`, so no mend may carry the recent-document note.
    EXPECT_EQ(d->remedio.find("72 horas"), std::string::npos) << d->remedio;
  }
}

// The bound is strict. The first `ahora` is 72 hours minus one second after the invoice: 259199 s
// < 259200 s, so the note appears. The second is exactly 72 hours after: 259200 is not < 259200,
// so the plain mend is given.
TEST(CompararConSat, RecentDocumentUnknownToTheSatSaysItMayStillCome) {
  DocumentoLibros d = Doc("vigente");
  d.FechaFactura = {2026, 12, 11, 10, 0, 0};
  const std::optional<DiferenciaSat> cerca =
      CompararConSat(d, NoEncontrado(), {2026, 12, 14, 9, 59, 59});
  ASSERT_TRUE(cerca);
  EXPECT_NE(cerca->remedio.find("menos de 72 horas"), std::string::npos);
  EXPECT_NE(cerca->en_sat.find("N - 602"), std::string::npos);
  const std::optional<DiferenciaSat> lejos =
      CompararConSat(d, NoEncontrado(), {2026, 12, 14, 10, 0, 0});
  ASSERT_TRUE(lejos);
  EXPECT_EQ(lejos->remedio.find("72 horas"), std::string::npos);
}

// The books of a run: `n` stamped invoices A1..An in force, each with the
// demo's stamped document under a UUID of its own.
class LibrosFalsos final : public db::Database {
 public:
  // Each invoice gets the demo's stamped XML with the placeholder replaced by its own UUID, so
  // each request body differs. A`i`'s UUID ends in "5A0" followed by `i`, which is how the resume
  // test tells the requests for A2 and A3 apart.
  explicit LibrosFalsos(int n) {
    const std::string timbrado = *util::ReadFile(std::filesystem::path(ZORBEL_SOURCE_DIR) /
                                                 "testdata" / "fija" / "demo_timbrado.xml");
    for (int i = 1; i <= n; ++i) {
      const std::string uuid = "6F3E1C2A-0B4D-4E5F-8A9B-1C2D3E4F5A0" + std::to_string(i);
      db::Row r;
      r.Add("idfactura", std::to_string(i));
      r.Add("serie", "A");
      r.Add("numfactura", std::to_string(i));
      r.Add("uuid", uuid);
      r.Add("fechafactura", "2026-12-01 10:00:00");
      r.Add("tipocomprobante", "I");
      r.Add("estadocancelacion", "vigente");
      filas_.push_back(r);
      xml_.push_back(util::ReplaceText(timbrado, "(UUID del PAC)", uuid));
    }
  }
  // Ignores the SQL and reads the first parameter as the int64 `idfactura` that AuditarConSat
  // binds. The ids run from 1 to n, so id − 1 indexes the XML of that invoice.
  std::optional<db::Row> QueryOne(const std::string&, const db::Params& params) override {
    const int64_t id = std::get<int64_t>(params.at(0).value);
    db::Row r;
    r.Add("xml", xml_.at(static_cast<size_t>(id - 1)));
    return r;
  }
  // Every query returns all rows whatever `desde` is, so the period filter is not exercised here.
  std::vector<db::Row> Query(const std::string&, const db::Params&) override { return filas_; }
  // The books' state of the cancellation of A`i`.
  void Cancelacion(int i, const std::string& estado) {
    // The row is rebuilt from its six other columns plus the new state, and then replaces the old
    // row in place.
    db::Row& r = filas_.at(static_cast<size_t>(i - 1));
    db::Row nueva;
    for (const char* c :
         {"idfactura", "serie", "numfactura", "uuid", "fechafactura", "tipocomprobante"}) {
      nueva.Add(c, r.Text(c));
    }
    nueva.Add("estadocancelacion", estado);
    r = nueva;
  }
  // AuditarConSat calls only Query and QueryOne; these remaining members do nothing.
  int64_t Execute(const std::string&, const db::Params&) override { return 0; }
  int32_t CallProcedure(const std::string&, const db::Params&) override { return 0; }
  std::string Engine() const override { return "falsa"; }
  db::TomaFactura TomarFactura(int32_t) override { return {}; }
  void Begin() override {}
  void Commit() override {}
  void Rollback() noexcept override {}

 private:
  std::vector<db::Row> filas_;
  std::vector<std::string> xml_;
};

// A SOAP answer with a found code, the given Estado and an empty EstatusCancelacion.
std::string Respuesta(const char* estado) {
  return std::string(
             "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
             "<ConsultaResponse xmlns=\"http://tempuri.org/\"><ConsultaResult "
             "xmlns:a=\"http://schemas.datacontract.org/2004/07/"
             "Sat.Cfdi.Negocio.ConsultaCfdi.Servicio\"><a:CodigoEstatus>S - Comprobante "
             "obtenido satisfactoriamente.</a:CodigoEstatus><a:EsCancelable>Cancelable sin "
             "aceptación</a:EsCancelable><a:Estado>") +
         estado +
         "</a:Estado><a:EstatusCancelacion></a:EstatusCancelacion></ConsultaResult>"
         "</ConsultaResponse></s:Body></s:Envelope>";
}

// Three requests a second: a pause of 333 ms before each request but the
// first. The service gone after two answers: the run stops, keeps them, and
// the next run (an hour later) asks only the third and the one whose books
// changed meanwhile, then forgets the progress; a day later nothing kept is
// taken.
TEST(AuditarConSat, WaitsBetweenRequestsAndResumesWhatWasAsked) {
  const std::filesystem::path carpeta =
      std::filesystem::path(::testing::TempDir()) / "auditar_sat_reanuda";
  // Clears the folder first, so a progress file left by an earlier run of this test is not
  // resumed.
  std::filesystem::remove_all(carpeta);
  std::filesystem::create_directories(carpeta);
  LibrosFalsos bd(3);
  OpcionesAuditoriaSat o;
  o.desde = {2026, 11, 1, 0, 0, 0};
  // Three requests a second give a pause of 1000 / 3 = 333 ms, by integer division.
  o.consultas_por_segundo = 3;
  o.archivo_avance = carpeta / "avance";
  // Every Now() of a run returns this same time, so all answers kept by one run share their
  // asked-at time.
  util::FixedClock reloj({2026, 12, 13, 9, 0, 0});
  std::vector<AvanceAuditoriaSat> avances;
  const auto anotar = [&](const AvanceAuditoriaSat& a) { avances.push_back(a); };

  stamping::FakeTransport cortado;
  cortado.Responder(200, Respuesta("Cancelado"));
  cortado.Responder(200, Respuesta("Vigente"));
  // The third request fails with a connection error, so the first run stops at A3.
  cortado.Fallar(stamping::FalloHttp::conexion, "sin conexión");
  EsperaFalsa espera;
  const ResultadoAuditoriaSat r1 =
      AuditarConSat(bd, "http://sat", cortado, espera, reloj, o, anotar);
  // A1 answered Cancelado while the books say vigente, which is a difference. A2 answered Vigente
  // and agrees. A3 failed, so the run returns before removing the progress file, and the two waits
  // come before the second and third requests.
  EXPECT_FALSE(r1.completa);
  EXPECT_EQ(r1.consultados, 2u);
  EXPECT_EQ(cortado.Peticiones().size(), 3u);
  EXPECT_EQ(espera.esperas, (std::vector<int>{333, 333}));
  ASSERT_EQ(r1.diferencias.size(), 1u);
  EXPECT_EQ(r1.diferencias[0].folio, "A1");
  EXPECT_TRUE(std::filesystem::exists(o.archivo_avance));

  // One hour later is still inside the 24 hours of `horas_vigencia`. A2's kept line recorded
  // "vigente" in the books, which no longer matches "en proceso", so A2 is asked again.
  reloj.Set({2026, 12, 13, 10, 0, 0});
  bd.Cancelacion(2, "en proceso");
  stamping::FakeTransport sano;
  sano.Responder(200, Respuesta("Vigente"));
  EsperaFalsa espera2;
  avances.clear();
  const ResultadoAuditoriaSat r2 = AuditarConSat(bd, "http://sat", sano, espera2, reloj, o, anotar);
  EXPECT_TRUE(r2.completa);
  EXPECT_EQ(r2.retomados, 1u);
  EXPECT_EQ(r2.consultados, 2u);
  ASSERT_EQ(sano.Peticiones().size(), 2u);
  EXPECT_NE(sano.Peticiones()[0].cuerpo.find("5A02"), std::string::npos);
  EXPECT_NE(sano.Peticiones()[1].cuerpo.find("5A03"), std::string::npos);
  // Only one wait: taking A1's kept answer sends no request, so the pause comes only before A3's
  // request, the second one of this run.
  EXPECT_EQ(espera2.esperas, (std::vector<int>{333}));
  // A1 from the answer kept; A2 in process here, in force with no request
  // at the SAT.
  ASSERT_EQ(r2.diferencias.size(), 2u);
  // A1's difference comes from its kept Cancelado answer. A2 is "en proceso" here against Vigente
  // with an empty EstatusCancelacion, so it is sin_solicitud.
  EXPECT_EQ(r2.diferencias[0].folio, "A1");
  EXPECT_EQ(r2.diferencias[1].clase, ClaseDiferencia::sin_solicitud);
  ASSERT_EQ(avances.size(), 3u);
  EXPECT_TRUE(avances[0].de_antes);
  EXPECT_FALSE(avances[2].de_antes);
  EXPECT_EQ(avances[2].numero, 3u);
  EXPECT_EQ(avances[2].total, 3u);
  // The run asked everything it did not take, reached the end and removed the progress file.
  EXPECT_FALSE(std::filesystem::exists(o.archivo_avance));

  // A run stopped yesterday: its answers are too old to be taken.
  bd.Cancelacion(2, "vigente");
  // This run answers A1 and then fails on A2, leaving a progress file that holds only A1's answer,
  // asked at 10:00.
  stamping::FakeTransport viejo;
  viejo.Responder(200, Respuesta("Vigente"));
  viejo.Fallar(stamping::FalloHttp::conexion, "sin conexión");
  EsperaFalsa espera3;
  AuditarConSat(bd, "http://sat", viejo, espera3, reloj, o, anotar);
  // Exactly 24 hours later: 86400 s is not < 24 × 3600, so A1's kept answer is too old and all
  // three documents are asked.
  reloj.Set({2026, 12, 14, 10, 0, 0});
  stamping::FakeTransport otro_dia;
  otro_dia.Responder(200, Respuesta("Vigente"));
  const ResultadoAuditoriaSat r4 =
      AuditarConSat(bd, "http://sat", otro_dia, espera3, reloj, o, anotar);
  EXPECT_EQ(r4.retomados, 0u);
  EXPECT_EQ(otro_dia.Peticiones().size(), 3u);
}

}  // namespace
}  // namespace zorbel::facturacion
