// End to end: the issuance of a stored demo invoice against a temporary
// SQLite database, the demo company's generated certificate and the local
// PAC simulator on a free loopback port.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cfdi/cfd.h"
#include "crypto/demo_certificado.h"
#include "crypto/verificacion.h"
#include "crypto/x509_certificate.h"
#include "db/database.h"
#include "db/demo.h"
#include "db/esquema.h"
#include "facturacion/argumento.h"
#include "facturacion/bd_sqlite_prueba.h"
#include "facturacion/clave_guardada.h"
#include "facturacion/comprobante_corrida.h"
#include "facturacion/consultas.h"
#include "facturacion/criptografia_openssl.h"
#include "facturacion/dobles_prueba.h"
#include "facturacion/etapas_bd.h"
#include "facturacion/facturador.h"
#include "facturacion/pendientes.h"
#include "facturacion/registros.h"
#include "facturacion/simulador_pac_prueba.h"
#include "printing/disenos.h"
#include "rutas_compilacion.h"
#include "stamping/transporte_red.h"
#include "util/file.h"
#include "util/plataforma.h"
#include "util/socket_local.h"
#include "util/strings.h"

namespace zorbel::facturacion {
namespace {

namespace fs = std::filesystem;
using util::Currency;

constexpr const char kClaveCifrado[] = "Zk3pQ9xW2m";
constexpr const char kClaveLlave[] = "12345678a";
constexpr const char kUsuarioPac[] = "usuario-demo";
constexpr const char kClavePac[] = "clave-demo";

// The local PAC of these tests.
class Simulador : public SimuladorPac {
 public:
  Simulador() : SimuladorPac(kUsuarioPac, kClavePac, 120) {}
};

// A loopback port that nobody listens on.
int PuertoCerrado() {
  std::string error;
  const std::unique_ptr<util::Escucha> escucha = util::Escucha::Abrir(0, &error);
  EXPECT_NE(escucha, nullptr) << error;
  return escucha ? escucha->Puerto() : 0;
}

class EmisionSqliteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    util::FijarVariableDeEntorno("no_proxy", "127.0.0.1,localhost");
    util::FijarVariableDeEntorno("NO_PROXY", "127.0.0.1,localhost");
    simulador_ = std::make_unique<Simulador>();
    ASSERT_GT(simulador_->puerto(), 0) << "no se pudo iniciar " << ZORBEL_PAC_SIMULADOR;
    url_ = "http://127.0.0.1:" + std::to_string(simulador_->puerto()) + "/timbrado/soap";

    static int n = 0;
    carpeta_ = fs::temp_directory_path() /
               ("zorbel_emision_bd_" + std::to_string(util::IdDeEsteProceso()) + "_" +
                std::to_string(n++));
    fs::create_directories(carpeta_ / "Cert");
    bd_ = CrearBdSqlite(ajustes_, carpeta_, kClaveCifrado);
    hoy_ = util::RealClock().Now();
    db::DatosDemo demo;
    demo.clavecsd = CifrarClave(kClaveLlave, kClaveCifrado);
    demo.url_timbrado = demo.url_timbrado_resp = url_;
    demo.usuario_pac = kUsuarioPac;
    demo.clave_pac = kClavePac;
    demo.ruta_facturas = (carpeta_ / "Facturas").string();
    demo.hoy = hoy_;
    db::CargarDemo(*bd_, demo);
    const auto cert = crypto::GenerarCertificadoDemo(db::kRfcDemo, db::kRazonSocialDemo,
                                                     "30001000000500003999", kClaveLlave, 30);
    ASSERT_TRUE(util::WriteFileAtomic(carpeta_ / "Cert" / "demo.cer", cert.cer));
    ASSERT_TRUE(util::WriteFileAtomic(carpeta_ / "Cert" / "demo.key", cert.key));
    c_.estado.constantes.CarpetaPrograma = carpeta_.string() + "/";
    GuardarFactura();
  }
  void TearDown() override {
    bd_.reset();
    fs::remove_all(carpeta_);
  }

  // The invoice as the save sequence leaves it before the issuance: master
  // data, the header and one stored line of P001, 2 x 150.50 at 16 %.
  void GuardarFactura() {
    auto& s = c_.estado;
    CargarEmpresa(*bd_, kClaveCifrado, s);
    CargarCatalogos(*bd_, c_, hoy_.year);
    CargarCertificado(c_, cripto_, prompt_, util::ZonaHoraria::Utc());
    ASSERT_TRUE(s.certificado.EsCertificadoDesconocido || s.certificado.EsCSD);
    ASSERT_TRUE(HaySaldoTimbres(*bd_, s));
    ASSERT_EQ(s.timbres.SaldoTimbres, 100);
    BuscarCliente(*bd_, c_, "XOJI740919U48");
    ASSERT_GT(s.cliente.IDCliente, 0);
    BuscarProducto(*bd_, c_, "P001");
    ASSERT_GT(s.producto.IDProducto, 0);
    LineaFactura l;
    l.Clave = "P001";
    l.Cantidad = "2";
    l.Precio = "150.5";
    PonerProducto(l, s.producto);
    l.importes.Cantidad = Currency::FromInt(2);
    l.importes.PrecioUnitario = 150.5;
    l.importes.Importe = l.importes.Subtotal = Currency::FromInt(301);
    l.importes.IVA = Currency::FromDouble(48.16);
    l.importes.Total = l.importes.SubtotalAntRet = Currency::FromDouble(349.16);
    s.lineas = {l};

    c_.fecha = hoy_;
    s.factura.NumFactura = std::stoi(c_.numero_factura);
    s.factura.FechaFactura = hoy_;
    s.factura.EstadoRegistro = "Pendiente de pago";
    s.factura.Folio = s.folio.Serie + c_.numero_factura;
    s.contabilidad.Ejercicio = hoy_.year;
    s.contabilidad.Mes = hoy_.month;
    auto& im = s.importes;
    im.Importe = im.Subtotal = Currency::FromInt(301);
    im.IVA = im.TotalTraslados = Currency::FromDouble(48.16);
    im.Total = im.SubtotalAntRet = Currency::FromDouble(349.16);
    im.TotalLetra = "TRESCIENTOS CUARENTA Y NUEVE PESOS 16/100 M.N.";
    const Resultado maestro = AltaFacturaMaestro(*bd_, s);
    s.factura.IDFactura = maestro.codigo;
    ASSERT_GT(s.factura.IDFactura, 0) << maestro.mensaje;
    const Resultado detalle = AltaFacturaDetalle(*bd_, s, s.lineas[0]);
    ASSERT_GT(detalle.codigo, 0) << detalle.mensaje;
    s.control = Control{};
  }

  // The issuance steps of the save sequence, the stored invoice already in
  // the transaction's place.
  // The run with its comprobante filled from the state, as the save
  // sequence fills it once the header is stored.
  Corrida& ConComprobante() {
    c_.comprobante = ComprobanteDeLaCorrida(c_.estado, c_.fecha);
    return c_;
  }
  // What the steps say is gathered in Mensajes, as the run does.
  Envio Emitir() {
    EtapasBD etapas(*bd_, ajustes_, prompt_, reloj_, cripto_, util::ZonaHoraria::Utc());
    RunState& s = c_.estado;
    auto decir = [&s](const Resultado& r) {
      s.Agregar(r.mensaje);
      if (!r.ok()) s.control.HayError = true;
      return r.ok();
    };
    if (!decir(etapas.PrepararEmision(c_))) return Envio::rechazado;
    etapas.IniciarGuardado(c_);
    if (!decir(etapas.SellarCFDI(ConComprobante()))) {
      etapas.DeshacerGuardado(c_);
      return Envio::rechazado;
    }
    etapas.ConfirmarGuardado(c_);
    const ResultadoEnvio envio = etapas.EnviarAlPac(c_);
    s.Agregar(envio.mensaje);
    if (envio.fin != Envio::timbrado) s.control.HayError = true;
    if (envio.fin == Envio::timbrado) {
      EXPECT_TRUE(decir(etapas.RegistrarTimbre(c_)));
    }
    return envio.fin;
  }
  int Saldo() {
    RunState s = c_.estado;
    EXPECT_TRUE(HaySaldoTimbres(*bd_, s));
    return s.timbres.SaldoTimbres;
  }
  std::string Consultar(const std::string& sql) {
    auto fila = bd_->QueryOne(sql, {{"id", int64_t{c_.estado.factura.IDFactura}}});
    return fila ? fila->Text("v") : std::string("(sin fila)");
  }
  // The seal of the sealed file, verified with the certificate's public key
  // over its cadena.
  bool SelloVerifica(const cfdi::TCFD& cfd) {
    crypto::TX509Certificate cert;
    cert.LoadFromFile(carpeta_ / "Cert" / "demo.cer");
    return crypto::VerificarSha256(cert, cfd.CadenaOriginal(), cfd.Root().Sello());
  }

  std::unique_ptr<Simulador> simulador_;
  std::string url_;
  fs::path carpeta_;
  util::Settings ajustes_;
  std::unique_ptr<db::Database> bd_;
  util::DateTime hoy_;
  util::RealClock reloj_;
  CriptografiaOpenSSL cripto_;
  PromptGrabado prompt_;
  Corrida c_;
};

TEST_F(EmisionSqliteTest, SealsStampsStoresAndConsumesOneStamp) {
  ASSERT_EQ(Emitir(), Envio::timbrado) << c_.estado.control.Mensajes;
  const auto& e = c_.estado;
  EXPECT_FALSE(e.control.HayError) << e.control.Mensajes;

  const std::string base = std::string(db::kRfcDemo) + " - " + e.emision.SerieFolio;
  cfdi::TCFD sellado(cfdi::kCfdi40);
  ASSERT_TRUE(sellado.LoadFile(carpeta_ / "Facturas" / (base + "_.xml"))) << sellado.LastError();
  EXPECT_EQ(sellado.CadenaOriginal(), e.emision.CadenaOriginal);
  EXPECT_TRUE(SelloVerifica(sellado));

  EXPECT_EQ(e.emision.NombreXML, base + "__Timbrado");
  cfdi::TCFD timbrado(cfdi::kCfdi40);
  ASSERT_TRUE(timbrado.LoadFile(carpeta_ / "Facturas" / (e.emision.NombreXML + ".xml")));
  ASSERT_TRUE(timbrado.IsStamped());
  EXPECT_EQ(timbrado.Root().Sello(), sellado.Root().Sello());
  EXPECT_EQ(e.emision.Sello, sellado.Root().Sello());
  EXPECT_FALSE(e.emision.UUID.empty());
  EXPECT_FALSE(e.emision.SelloSAT.empty());
  EXPECT_GT(e.emision.ResultadoTimbreUsado, 0);

  EXPECT_EQ(Consultar("SELECT uuid AS v FROM facturas WHERE idfactura = :id"), e.emision.UUID);
  EXPECT_EQ(Consultar("SELECT nomarchivoxml AS v FROM facturas_xml WHERE idfactura = :id"),
            e.emision.NombreXML);
  EXPECT_NE(
      Consultar("SELECT xml AS v FROM facturas_xml WHERE idfactura = :id").find(e.emision.UUID),
      std::string::npos);
  EXPECT_EQ(Consultar("SELECT estadoemision AS v FROM facturas WHERE idfactura = :id"), "timbrada");
  EXPECT_EQ(Saldo(), 99);
}

// A refusal, or a PAC that could not be reached, leaves the invoice sealed
// for the caller to remove, which gives the reserved stamp back.
TEST_F(EmisionSqliteTest, PacRefusalOrNoAnswerKeepsTheSealedInvoice) {
  struct Caso {
    const char* nombre;
    std::string clave, url;
    const char* inicio_mensaje;
    Envio envio;
  };
  const std::string cerrado = "http://127.0.0.1:" + std::to_string(PuertoCerrado()) + "/x";
  const Corrida inicial = c_;
  for (const Caso& caso :
       {Caso{"fault", "equivocada", url_, "AUT-401 El usuario o la contraseña no son válidos. ",
             Envio::rechazado},
        // Nothing was sent: the invoice may be removed as never sent.
        Caso{"unreachable", kClavePac, cerrado, "E-007 ", Envio::no_enviado}}) {
    SCOPED_TRACE(caso.nombre);
    c_ = Corrida{};
    c_.estado.constantes.CarpetaPrograma = inicial.estado.constantes.CarpetaPrograma;
    GuardarFactura();
    c_.estado.folio.UserPass = caso.clave;
    c_.estado.folio.URLTimbrado = c_.estado.folio.URLTimbradoResp = caso.url;
    EXPECT_EQ(Emitir(), caso.envio);
    EXPECT_TRUE(c_.estado.control.HayError);
    EXPECT_TRUE(util::StartsWith(c_.estado.control.Mensajes, caso.inicio_mensaje))
        << c_.estado.control.Mensajes;
    EXPECT_EQ(c_.estado.control.Mensajes.find(".."), std::string::npos);
    EXPECT_TRUE(c_.estado.emision.GuardarPeticion);
    EXPECT_EQ(Consultar("SELECT COALESCE(uuid, '') AS v FROM facturas WHERE idfactura = :id"), "");
    EXPECT_EQ(Consultar("SELECT estadoemision AS v FROM facturas WHERE idfactura = :id"),
              "sellada");
    EXPECT_EQ(Consultar("SELECT COUNT(*) AS v FROM facturas_xml WHERE idfactura = :id"), "1");
    EXPECT_EQ(Saldo(), 99);
    const fs::path sellado = c_.estado.emision.RutaXMLSellado;
    EXPECT_TRUE(fs::exists(sellado));
    if (caso.envio != Envio::sin_respuesta) {
      EtapasBD etapas(*bd_, ajustes_, prompt_, reloj_, cripto_, util::ZonaHoraria::Utc());
      const Resultado quitada = etapas.EliminarFacturaError(c_);
      ASSERT_TRUE(quitada.ok()) << quitada.mensaje;
      EXPECT_EQ(Saldo(), 100);
      // Nothing stored is left, and nothing in the folder either.
      EXPECT_FALSE(fs::exists(sellado));
    }
  }
}

// Two runs holding the same stamp (the run and `pendientes --completar`, both
// answered with it) store it once; a different stamp for the same invoice is
// reported and never written over the registered one.
TEST_F(EmisionSqliteTest, TheStampIsRegisteredOnceWhoeverHoldsIt) {
  ASSERT_EQ(Emitir(), Envio::timbrado) << c_.estado.control.Mensajes;
  const std::string uuid = c_.estado.emision.UUID;
  const fs::path timbrado = carpeta_ / "Facturas" / (c_.estado.emision.NombreXML + ".xml");
  const std::optional<std::string> archivo = util::ReadFile(timbrado);
  ASSERT_TRUE(archivo);
  EtapasBD etapas(*bd_, ajustes_, prompt_, reloj_, cripto_, util::ZonaHoraria::Utc());

  Corrida misma = c_;
  misma.estado.control = Control{};
  const Resultado primero = etapas.RegistrarTimbre(misma);
  EXPECT_TRUE(primero.ok()) << primero.mensaje;

  Corrida otra = c_;
  otra.estado.control = Control{};
  otra.estado.emision.UUID = "0A1B2C3D-0000-4000-8000-00000000ABCD";
  const Resultado segundo = etapas.RegistrarTimbre(otra);
  EXPECT_FALSE(segundo.ok());
  EXPECT_NE(segundo.mensaje.find("ya tiene registrado el timbre con UUID " + uuid),
            std::string::npos)
      << segundo.mensaje;
  EXPECT_TRUE(fs::exists(carpeta_ / "Facturas" /
                         (c_.estado.emision.NombreXML + "_" + otra.estado.emision.UUID + ".xml")));

  EXPECT_EQ(Consultar("SELECT COUNT(*) AS v FROM facturas_timbrado WHERE idfactura = :id"), "1");
  EXPECT_EQ(Consultar("SELECT uuid AS v FROM facturas WHERE idfactura = :id"), uuid);
  EXPECT_EQ(Consultar("SELECT estadoemision AS v FROM facturas WHERE idfactura = :id"), "timbrada");
  EXPECT_EQ(util::ReadFile(timbrado), archivo);
}

// The stamped file's usual name taken by another document (another
// database's invoice of the same number in the same folder), or its PDF
// standing there alone: this document goes under a name with its UUID, said,
// and stored as its name; what was there is left as it was.
class NombreOcupadoTest : public EmisionSqliteTest,
                          public testing::WithParamInterface<const char*> {};

TEST_P(NombreOcupadoTest, AnotherDocumentsStampedFilesAreNeverReplaced) {
  const fs::path facturas = carpeta_ / "Facturas";
  const RunState& s = c_.estado;
  EtapasBD etapas(*bd_, ajustes_, prompt_, reloj_, cripto_, util::ZonaHoraria::Utc());
  ASSERT_TRUE(etapas.PrepararEmision(c_).ok());
  etapas.IniciarGuardado(c_);
  ASSERT_TRUE(etapas.SellarCFDI(ConComprobante()).ok());
  etapas.ConfirmarGuardado(c_);
  const std::string base = s.emision.NombreXML + "__Timbrado";
  const fs::path ajeno = facturas / (base + GetParam());
  ASSERT_TRUE(util::WriteFileAtomic(ajeno, "<otro documento/>"));
  ASSERT_EQ(etapas.EnviarAlPac(c_).fin, Envio::timbrado) << s.control.Mensajes;
  ASSERT_TRUE(etapas.RegistrarTimbre(c_).ok());
  const auto& e = s.emision;
  EXPECT_EQ(e.NombreXML, base + "_" + e.UUID);
  EXPECT_EQ(util::ReadFile(ajeno), "<otro documento/>");
  cfdi::TCFD timbrado(cfdi::kCfdi40);
  ASSERT_TRUE(timbrado.LoadFile(facturas / (e.NombreXML + ".xml")));
  EXPECT_TRUE(timbrado.IsStamped());
  EXPECT_EQ(Consultar("SELECT nomarchivoxml AS v FROM facturas_xml WHERE idfactura = :id"),
            e.NombreXML);
  EXPECT_EQ(e.AvisoArchivo, "El archivo " + ajeno.string() +
                                " es de otro documento y no se reemplazó: esta factura timbrada "
                                "se guarda como " +
                                (facturas / (e.NombreXML + ".xml")).string() + " y " +
                                (facturas / (e.NombreXML + ".pdf")).string() + ". ");
}

INSTANTIATE_TEST_SUITE_P(XmlOPdf, NombreOcupadoTest, testing::Values(".xml", ".pdf"));

// The package looked up before the transaction may be emptied by another run
// meanwhile: the stamp comes from the next package with a balance, and only
// when none has one is the stamp missing.
TEST_F(EmisionSqliteTest, AStampComesFromTheNextPackageWhenTheFirstRanOut) {
  RunState& s = c_.estado;
  s.emision.FechaTimbrado = hoy_.Iso();
  const int32_t primero = s.timbres.IDEmpresaTimbre;
  bd_->Execute(
      "INSERT INTO empresas_timbres (idempresa, folios, fechaagregado, pagado, numfactura,"
      " autorizadopor, saldo) SELECT idempresa, 5, fechaagregado, 1, 0, 'prueba', 5"
      " FROM empresas_timbres WHERE idempresatimbre = :id",
      {{"id", int64_t{primero}}});
  auto saldo = [&](const char* donde) {
    return bd_
        ->QueryOne(std::string("SELECT saldo FROM empresas_timbres WHERE ") + donde,
                   {{"id", int64_t{primero}}})
        ->IntOr("saldo", -1);
  };
  bd_->Execute("UPDATE empresas_timbres SET saldo = 0 WHERE idempresatimbre = :id",
               {{"id", int64_t{primero}}});
  {
    db::Transaccion t(*bd_);
    const Resultado reservado = ReservarTimbre(*bd_, s);
    ASSERT_TRUE(reservado.ok()) << reservado.mensaje;
    t.Commit();
  }
  EXPECT_NE(s.timbres.IDEmpresaTimbre, primero);
  EXPECT_EQ(saldo("idempresatimbre <> :id"), 4);
  EXPECT_EQ(saldo("idempresatimbre = :id"), 0);
  EXPECT_EQ(Consultar("SELECT idempresatimbre AS v FROM empresas_timbres_det"
                      " WHERE documento = 'Fac' AND iddocumento = :id"),
            std::to_string(s.timbres.IDEmpresaTimbre));

  bd_->Execute("UPDATE empresas_timbres SET saldo = 0");
  db::Transaccion t(*bd_);
  EXPECT_FALSE(ReservarTimbre(*bd_, s).ok());
  EXPECT_EQ(Consultar("SELECT COUNT(*) AS v FROM empresas_timbres_det"
                      " WHERE documento = 'Fac' AND iddocumento = :id"),
            "1");
}

// A run whose number was stored by another run after it read it takes the
// next free one inside its own transaction, instead of failing on it.
TEST_F(EmisionSqliteTest, TheSaveTakesTheNextFreeNumberInsideItsTransaction) {
  RunState& s = c_.estado;
  const int32_t tomado = s.factura.NumFactura;  // stored by the fixture
  EtapasBD etapas(*bd_, ajustes_, prompt_, reloj_, cripto_, util::ZonaHoraria::Utc());
  const std::string siguiente = std::to_string(tomado + 1);
  etapas.IniciarGuardado(c_);
  EXPECT_EQ(s.factura.NumFactura, tomado + 1);
  EXPECT_EQ(s.factura.Folio, util::Trim(s.folio.Serie) + siguiente);
  EXPECT_EQ(c_.numero_factura, siguiente);
  const Resultado maestro = AltaFacturaMaestro(*bd_, s);
  EXPECT_GT(maestro.codigo, 0) << maestro.mensaje;
  etapas.DeshacerGuardado(c_);

  // A number still free is kept.
  etapas.IniciarGuardado(c_);
  EXPECT_EQ(s.factura.NumFactura, tomado + 1);
  etapas.DeshacerGuardado(c_);
}

// A database that fails at its Nth call (any query, statement, procedure,
// begin or commit), as a lost connection or a locked file does.
class BdQueFalla final : public db::Database {
 public:
  BdQueFalla(db::Database& bd, int falla_en) : bd_(bd), falla_en_(falla_en) {}
  std::optional<db::Row> QueryOne(const std::string& sql, const db::Params& p) override {
    Contar();
    return bd_.QueryOne(sql, p);
  }
  std::vector<db::Row> Query(const std::string& sql, const db::Params& p) override {
    Contar();
    return bd_.Query(sql, p);
  }
  int64_t Execute(const std::string& sql, const db::Params& p) override {
    Contar();
    return bd_.Execute(sql, p);
  }
  int32_t CallProcedure(const std::string& name, const db::Params& p) override {
    Contar();
    return bd_.CallProcedure(name, p);
  }
  std::string Engine() const override { return bd_.Engine(); }
  db::TomaFactura TomarFactura(int32_t id) override { return bd_.TomarFactura(id); }
  void Begin() override {
    Contar();
    bd_.Begin();
  }
  void Commit() override {
    Contar();
    bd_.Commit();
  }
  void Rollback() noexcept override { bd_.Rollback(); }
  bool Fallo() const { return llamadas_ >= falla_en_; }

 private:
  void Contar() {
    if (++llamadas_ == falla_en_) throw db::DbError("Error de la base de datos: disk I/O error");
  }
  db::Database& bd_;
  int falla_en_;
  int llamadas_ = 0;
};

// Whatever call of the database fails, a run leaves either nothing (exit 1)
// or the invoice whole and kept (exit 3), and then `--completar` finishes it
// with one UUID and one stamp spent.
TEST(FallasBdTest, ADatabaseFailingAtAnyCallLeavesNothingHalfStored) {
  util::FijarVariableDeEntorno("no_proxy", "127.0.0.1,localhost");
  util::FijarVariableDeEntorno("NO_PROXY", "127.0.0.1,localhost");
  Simulador simulador;
  ASSERT_GT(simulador.puerto(), 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(simulador.puerto()) + "/timbrado";
  const auto cert = crypto::GenerarCertificadoDemo(db::kRfcDemo, db::kRazonSocialDemo,
                                                   "30001000000500003999", kClaveLlave, 30);
  const fs::path carpeta =
      fs::temp_directory_path() / ("zorbel_fallas_bd_" + std::to_string(util::IdDeEsteProceso()));
  std::map<Desenlace, int> resultados;
  for (int n = 1; n < 400; ++n) {
    SCOPED_TRACE("falla en la llamada " + std::to_string(n));
    fs::remove_all(carpeta);
    fs::create_directories(carpeta / "Cert");
    ASSERT_TRUE(util::WriteFileAtomic(carpeta / "Cert" / "demo.cer", cert.cer));
    ASSERT_TRUE(util::WriteFileAtomic(carpeta / "Cert" / "demo.key", cert.key));
    std::string error;
    ASSERT_TRUE(printing::InstalarDisenos(carpeta, /*reemplazar=*/false, &error)) << error;
    util::Settings ajustes;
    ajustes.set_use_environment(false);
    ajustes.Set(util::setting::kBdMotor, "sqlite");
    ajustes.Set(util::setting::kBdArchivo, "admin.db");
    ajustes.Set(util::setting::kClaveCifrado, kClaveCifrado);
    auto bd = db::Open(ajustes, carpeta.string(), db::Apertura::kCrear);
    db::CrearEsquema(*bd);
    db::DatosDemo demo;
    demo.clavecsd = CifrarClave(kClaveLlave, kClaveCifrado);
    demo.url_timbrado = demo.url_timbrado_resp = url;
    demo.usuario_pac = kUsuarioPac;
    demo.clave_pac = kClavePac;
    demo.ruta_facturas = (carpeta / "Facturas").string();
    demo.hoy = util::RealClock().Now();
    db::CargarDemo(*bd, demo);

    BdQueFalla falla(*bd, n);
    PromptGrabado prompt;
    util::RealClock reloj;
    CriptografiaOpenSSL cripto;
    Corrida c;
    Desenlace d;
    {
      // The run, ended with its scope: its hold on the invoice goes with it.
      EtapasBD corrida(falla, ajustes, prompt, reloj, cripto, util::ZonaHoraria::Utc());
      Facturador form(corrida, prompt, reloj);
      form.Preparar(c, carpeta);
      d = form.Correr(c, "XOJI740919U48/P001;2;150.50");
    }
    EtapasBD etapas(*bd, ajustes, prompt, reloj, cripto, util::ZonaHoraria::Utc());
    resultados[d]++;

    auto contar = [&](const std::string& sql) { return bd->QueryOne(sql)->StrictInt("n"); };
    const int facturas = contar("SELECT COUNT(*) AS n FROM facturas");
    const int gastados = contar("SELECT COUNT(*) AS n FROM empresas_timbres_det");
    if (d == Desenlace::fallo) {
      EXPECT_EQ(facturas, 0) << c.texto_final;
      EXPECT_EQ(contar("SELECT COUNT(*) AS n FROM contabilidad"), 0);
      EXPECT_EQ(gastados, 0);
      continue;
    }
    ASSERT_EQ(facturas, 1) << c.texto_final;
    EXPECT_EQ(contar("SELECT COUNT(*) AS n FROM facturas_detalles"), 1);
    EXPECT_EQ(contar("SELECT COUNT(*) AS n FROM contabilidad"), 3);
    EXPECT_EQ(contar("SELECT COUNT(*) AS n FROM facturas_xml"), 1);
    EXPECT_EQ(gastados, 1);
    if (d == Desenlace::pendiente) {
      EXPECT_TRUE(util::StartsWith(c.texto_final, "La factura: A1 quedó ")) << c.texto_final;
      // The simulator stamps whatever it is sent: whichever later call
      // failed, the stamp is on disk and the text says so.
      const fs::path timbrado =
          carpeta / "Facturas" / (std::string(db::kRfcDemo) + " - A1__Timbrado.xml");
      EXPECT_TRUE(fs::is_regular_file(timbrado)) << c.texto_final;
      EXPECT_EQ(c.texto_final.find("sin una respuesta válida"), std::string::npos) << c.texto_final;
      const std::vector<FacturaPendiente> pendientes = ListarPendientes(*bd);
      if (pendientes.empty()) {
        // Stamped and recorded; only the finish was not marked.
        EXPECT_EQ(contar("SELECT COUNT(*) AS n FROM facturas WHERE estadoemision = 'timbrada'"), 0);
      }
      std::optional<FacturaPendiente> f = BuscarFactura(*bd, "A1");
      ASSERT_TRUE(f);
      stamping::TransporteRed transporte(std::chrono::seconds(10));
      EsperaFalsa espera;
      ArranqueFalso arranque;
      ServiciosEmision s{*bd, cripto, prompt, transporte, espera, arranque};
      std::string mensaje;
      EXPECT_TRUE(CompletarFactura(*f, s, etapas, carpeta, &mensaje)) << mensaje;
    }
    EXPECT_EQ(contar("SELECT COUNT(*) AS n FROM facturas WHERE estadoemision = 'terminada' AND "
                     "uuid IS NOT NULL AND uuid <> ''"),
              1);
    EXPECT_EQ(contar("SELECT COUNT(*) AS n FROM empresas_timbres_det"), 1);
    if (!falla.Fallo()) break;  // the run got through without reaching the failing call
  }
  fs::remove_all(carpeta);
  // Both ends were reached: failures that left nothing and kept invoices.
  EXPECT_GT(resultados[Desenlace::fallo], 10);
  EXPECT_GT(resultados[Desenlace::pendiente], 2);
}

}  // namespace
}  // namespace zorbel::facturacion
