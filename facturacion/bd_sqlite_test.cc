// The lookups, records and postings against a real SQLite database holding
// the reference schema and the demo company.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "db/database.h"
#include "db/demo.h"
#include "db/esquema.h"
#include "db/maestros.h"
#include "facturacion/argumento.h"
#include "facturacion/clave_guardada.h"
#include "facturacion/comprobante_corrida.h"
#include "facturacion/consultas.h"
#include "facturacion/contabilidad.h"
#include "facturacion/dobles_prueba.h"
#include "facturacion/etapas_bd.h"
#include "facturacion/facturador.h"
#include "facturacion/registros.h"
#include "util/plataforma.h"

namespace zorbel::facturacion {
namespace {

namespace fs = std::filesystem;
using util::Currency;

// Passed to CifrarClave when the demo is loaded and to CargarEmpresa when it is read back; both
// must use the same value for the stored key to come back as the text it was ciphered from.
constexpr const char* kClaveCifrado = "Zk3pQ9xW2m";

class BdSqliteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and a counter name each test's folder, so concurrent test processes and
    // consecutive tests never share one admin.db.
    static int n = 0;
    carpeta_ =
        fs::temp_directory_path() /
        ("zorbel_app_bd_" + std::to_string(util::IdDeEsteProceso()) + "_" + std::to_string(n++));
    fs::create_directories(carpeta_);
    util::Settings ajustes;
    ajustes.set_use_environment(false);
    ajustes.Set(util::setting::kBdMotor, "sqlite");
    ajustes.Set(util::setting::kBdArchivo, "admin.db");
    bd_ = db::Open(ajustes, carpeta_.string(), db::Apertura::kCrear);
    db::CrearEsquema(*bd_);
    db::DatosDemo demo;
    demo.clavecsd = CifrarClave("12345678a", kClaveCifrado);
    demo.url_timbrado = "http://127.0.0.1:8089/timbrado";
    // The invoices' folder is inside the test folder, so TearDown removes it along with everything
    // else.
    demo.ruta_facturas = (carpeta_ / "Facturas").string();
    demo.hoy = util::DateTime{2026, 3, 9, 10, 30, 15};
    db::CargarDemo(*bd_, demo);
    c_.estado.constantes.CarpetaPrograma = carpeta_.string() + "/";
  }
  void TearDown() override {
    // Destroys the database first, since it holds admin.db inside the folder that is then removed.
    bd_.reset();
    fs::remove_all(carpeta_);
  }
  // The query must name its single value `n` and return a row.
  int64_t Contar(const std::string& sql) { return bd_->QueryOne(sql)->StrictInt("n"); }

  // The master data and one line of P001, 2 x 150.50, as the run has them
  // when the header is stored.
  void PrepararFactura() {
    auto& s = c_.estado;
    CargarEmpresa(*bd_, kClaveCifrado, s);
    CargarCatalogos(*bd_, c_, 2026);
    ASSERT_TRUE(HaySaldoTimbres(*bd_, s));
    BuscarCliente(*bd_, c_, "XOJI740919U48");
    ASSERT_GT(s.cliente.IDCliente, 0);
    BuscarProducto(*bd_, c_, "P001");
    ASSERT_GT(s.producto.IDProducto, 0);
    // Takes the number that CargarCatalogos proposed, which is "1" on the fresh demo.
    s.factura.NumFactura = std::stoi(c_.numero_factura);
    s.factura.FechaFactura = util::DateTime{2026, 3, 9, 11, 0, 0};
    s.factura.EstadoRegistro = "Pendiente de pago";
    s.contabilidad.Ejercicio = 2026;
    s.contabilidad.Mes = 3;
    s.importes.Importe = s.importes.Subtotal = Currency::FromInt(301);
    s.importes.IVA = Currency::FromDouble(48.16);
    s.importes.Total = s.importes.SubtotalAntRet = Currency::FromDouble(349.16);
    s.importes.TotalLetra = "TRESCIENTOS CUARENTA Y NUEVE PESOS 16/100 M.N.";
    LineaFactura l;
    l.Clave = "P001";
    PonerProducto(l, s.producto);
    l.importes.Cantidad = Currency::FromInt(2);
    l.importes.PrecioUnitario = 150.5;
    l.importes.Importe = l.importes.Subtotal = s.importes.Subtotal;
    l.importes.IVA = s.importes.IVA;
    l.importes.Total = l.importes.SubtotalAntRet = s.importes.Total;
    s.lineas = {l};
  }

  fs::path carpeta_;
  std::unique_ptr<db::Database> bd_;
  Corrida c_;
};

TEST_F(BdSqliteTest, MasterDataOfTheDemoCompany) {
  auto& s = c_.estado;
  CargarEmpresa(*bd_, kClaveCifrado, s);
  EXPECT_EQ(s.empresa.RFCEmpresa, "EKU9003173C9");
  EXPECT_EQ(s.empresa.ClaveLlaveGuardada, "12345678a");
  EXPECT_EQ(s.empresa.LugarExpedicion.size(), 5u);
  EXPECT_EQ(s.folio.Serie, "A");
  EXPECT_EQ(s.folio.NomPac, "Facturación Moderna");
  EXPECT_EQ(s.folio.RutaFacturas, (carpeta_ / "Facturas").string());
  EXPECT_TRUE(fs::is_directory(carpeta_ / "Facturas"));

  CargarCatalogos(*bd_, c_, 2026);
  // No invoice exists yet, so the series starts at 1.
  EXPECT_EQ(c_.numero_factura, "1");
  EXPECT_EQ(s.catalogos.PorcentajeIVA, Currency::FromInt(16));
  EXPECT_GT(s.catalogos.IDCatMetodoPago, 0);
  EXPECT_EQ(s.catalogos.CveFormaPago, "03");
  EXPECT_GT(s.catalogos.IDCatObjetoImp, 0);
  EXPECT_GT(s.catalogos.IDCuentaIVA, 0);
  // 2009 has its own IVA rate of 15; a year with no rate gives −1.
  EXPECT_EQ(PorcentajeAnual(*bd_, "IVA", 2009), Currency::FromInt(15));
  EXPECT_EQ(PorcentajeAnual(*bd_, "IVA", 2000), Currency::FromInt(-1));
  EXPECT_EQ(SimboloMoneda(*bd_, "Pesos"), "M.N.");

  EXPECT_TRUE(HaySaldoTimbres(*bd_, s));
  EXPECT_EQ(s.timbres.SaldoTimbres, 100);

  BuscarCliente(*bd_, c_, "EWE1709045U0");
  // The RFC is pinned with the leading space, exactly as the lookup returns it.
  EXPECT_EQ(s.cliente.RFCCliente, " EWE1709045U0");
  EXPECT_GT(s.cliente.IDRFC, 0);
  BuscarCliente(*bd_, c_, "MASO451221PM4");
  EXPECT_EQ(s.cliente.CodigoPostalCliente, "01000");
  // The integer form drops the leading zero: "01000" becomes 1000.
  EXPECT_EQ(s.cliente.CPCliente, 1000);
}

// What the set-up commands store beyond the seed's data reaches the run:
// the customer's usual terms, the product's taxes (into its line too), the
// series' border-region stimulus and the other taxes' accounts; nulls keep
// the run's state as it was.
TEST_F(BdSqliteTest, TermsTaxProfileStimulusAndOtherAccountsReachTheRun) {
  auto& s = c_.estado;
  CargarEmpresa(*bd_, kClaveCifrado, s);
  EXPECT_FALSE(s.folio.EstimuloFronterizo);
  db::FijarEstimuloFrontera(*bd_, "A", true);
  // Reloaded after the change, so the stimulus flag is read from the database rather than kept
  // from the first load.
  CargarEmpresa(*bd_, kClaveCifrado, s);
  EXPECT_TRUE(s.folio.EstimuloFronterizo);

  CargarCatalogos(*bd_, c_, 2026);
  const auto& k = s.catalogos;
  const std::set<int32_t> cuentas = {k.IDCuentaIVA, k.IDCuentaIVA8, k.IDCuentaIEPS,
                                     k.IDCuentaRetIVA, k.IDCuentaRetISR};
  // Five entries in a set means the five account ids are all distinct; the smallest being positive
  // makes all of them positive.
  EXPECT_EQ(cuentas.size(), 5u);
  EXPECT_GT(*cuentas.begin(), 0);

  BuscarCliente(*bd_, c_, "XOJI740919U48");
  EXPECT_EQ(s.cliente.UsoCFDIHabitual, "");
  EXPECT_EQ(s.cliente.FormaPagoHabitual, "");
  EXPECT_EQ(s.cliente.MetodoPagoHabitual, "");
  bd_->Execute(
      "UPDATE clientes SET usocfdi = 'D01', formapago = '04', metodopago = 'PUE'"
      " WHERE rfc = 'XOJI740919U48'");
  BuscarCliente(*bd_, c_, "XOJI740919U48");
  EXPECT_EQ(s.cliente.UsoCFDIHabitual, "D01");
  EXPECT_EQ(s.cliente.FormaPagoHabitual, "04");
  EXPECT_EQ(s.cliente.MetodoPagoHabitual, "PUE");

  BuscarProducto(*bd_, c_, "P001");
  // Before the update P001 carries the empty profile, which is what the untouched products start
  // with.
  EXPECT_EQ(s.producto.perfil, PerfilImpuestos{});
  bd_->Execute(
      "UPDATE productos SET objetoimp = '02', tasaiva = '0.160000', tasaretiva = '0.106667',"
      " tasaretisr = '0.100000' WHERE claveproducto = 'P012'");
  bd_->Execute(
      "UPDATE productos SET ivaexento = 1, tasaieps = '0.080000' WHERE claveproducto = 'P009'");
  BuscarProducto(*bd_, c_, "P012");
  PerfilImpuestos honorarios;
  honorarios.ObjetoImp = "02";
  honorarios.TasaIVA = util::Decimal::Parse("0.16");
  honorarios.TasaRetIVA = util::Decimal::Parse("0.106667");
  honorarios.TasaRetISR = util::Decimal::Parse("0.1");
  // Stored texts like '0.160000' compare equal to the parsed 0.16, so rates are compared by value,
  // not by text.
  EXPECT_EQ(s.producto.perfil, honorarios);
  LineaFactura linea;
  PonerProducto(linea, s.producto);
  // PonerProducto copies the product's tax profile onto the line.
  EXPECT_EQ(linea.perfil, honorarios);
  BuscarProducto(*bd_, c_, "P009");
  EXPECT_TRUE(s.producto.perfil.IVAExento);
  // An exempt product carries no IVA rate at all.
  EXPECT_FALSE(s.producto.perfil.TasaIVA);
  EXPECT_EQ(s.producto.perfil.TasaIEPS, util::Decimal::Parse("0.08"));
  // A key no product has carries no taxes of the product before it.
  BuscarProducto(*bd_, c_, "NOEXISTE");
  EXPECT_EQ(s.producto.perfil, PerfilImpuestos{});

  // A rate column holding text that is not a number makes the lookup raise DbError, and the
  // message names the column.
  bd_->Execute("UPDATE productos SET tasaieps = '8 %' WHERE claveproducto = 'P009'");
  try {
    BuscarProducto(*bd_, c_, "P009");
    FAIL() << "a stored text that is not a rate was read";
  } catch (const db::DbError& e) {
    EXPECT_NE(std::string(e.what()).find("tasaieps"), std::string::npos) << e.what();
  }
}

TEST_F(BdSqliteTest, ProductKeysAreLookedUpLiterally) {
  // The quote and comment characters go in as bound parameters, so the key is stored exactly as
  // written.
  bd_->Execute(
      "INSERT INTO productos (numproducto, claveproducto, descripcion, idcatalogoprodserv,"
      " idcatclaveunidad, idcuentacontable, precio) SELECT 99, :clave, :descripcion,"
      " idcatalogoprodserv, idcatclaveunidad, idcuentacontable, precio FROM productos"
      " WHERE claveproducto = 'P001'",
      {{"clave", std::string("O'X;--")}, {"descripcion", std::string("PRODUCTO O'X")}});
  BuscarProducto(*bd_, c_, "O'X;--");
  EXPECT_GT(c_.estado.producto.IDProducto, 0);
  EXPECT_EQ(c_.estado.producto.Descripcion, "PRODUCTO O'X");

  c_.estado.producto = ProductoActual{};
  // Matched literally, this key finds no product, yet the general sales account is still filled
  // in.
  BuscarProducto(*bd_, c_, "x' OR '1'='1");
  EXPECT_EQ(c_.estado.producto.IDProducto, 0);
  EXPECT_GT(c_.estado.producto.IDCuentaVentas, 0);  // the general sales account

  c_.estado.producto = ProductoActual{};
  BuscarProducto(*bd_, c_, "P003");  // no account of its own
  EXPECT_GT(c_.estado.producto.IDProducto, 0);
  EXPECT_GT(c_.estado.producto.IDCuentaVentas, 0);
}

TEST_F(BdSqliteTest, StoredInvoiceWithPostingsThenRemoved) {
  PrepararFactura();
  auto& s = c_.estado;
  const Resultado maestro = AltaFacturaMaestro(*bd_, s);
  s.factura.IDFactura = maestro.codigo;
  ASSERT_GT(s.factura.IDFactura, 0) << maestro.mensaje;
  // Storing the header alone takes no movement number; after the three postings the next one is 2,
  // so all three share movement 1.
  EXPECT_EQ(SiguienteMovimiento(*bd_), 1);
  s.contabilidad.NumMovimiento = 1;
  s.contabilidad.NumPoliza = s.factura.NumFactura;
  s.contabilidad.DescripcionPoliza = "Factura: " + std::to_string(s.factura.NumFactura);
  const Comprobante comprobante = ComprobanteDeLaCorrida(s, s.factura.FechaFactura);
  for (const Resultado& r :
       {AltaCargoCliente(*bd_, comprobante), AltaFacturaDetalle(*bd_, s, s.lineas[0]),
        AbonosDetalle(*bd_, comprobante, comprobante.conceptos[0])}) {
    EXPECT_TRUE(r.ok()) << r.mensaje;
  }
  EXPECT_EQ(SiguienteMovimiento(*bd_), 2);
  EXPECT_EQ(Contar("SELECT COUNT(*) AS n FROM contabilidad"), 3);
  EXPECT_EQ(Contar("SELECT numlog AS n FROM facturas"), 3);

  s.emision.NombreXML = "EKU9003173C9_A1";
  EXPECT_TRUE(AltaFacturaXML(*bd_, s, "<cfdi:Comprobante Folio=\"1\"/>").ok());
  s.emision.UUID = "6F1E7F3C-4A2B-4C1D-9E8F-0A1B2C3D4E5F";
  s.emision.FechaTimbrado = "2026-03-09T11:00:05";
  for (const Resultado& r : {ActualizarFac(*bd_, s), AltaEmpresasTimbresDet(*bd_, s)}) {
    EXPECT_TRUE(r.ok()) << r.mensaje;
  }
  EXPECT_TRUE(HaySaldoTimbres(*bd_, s));
  // Recording the stamp takes one from the package of 100.
  EXPECT_EQ(s.timbres.SaldoTimbres, 99);
  s.emision.Sello = s.emision.SelloSAT = "c2VsbG8=";
  s.emision.NoCertificadoSAT = "30001000000500003456";
  const Resultado timbrado = AltaFacturaTimbrado(*bd_, s);
  EXPECT_TRUE(timbrado.ok()) << timbrado.mensaje;

  // The next number counts within the series the invoice was stored under.
  CargarCatalogos(*bd_, c_, 2026);
  // The stored invoice used number 1 in series A, so the next proposed number is 2.
  EXPECT_EQ(c_.numero_factura, "2");

  // The same number again is refused.
  RunState otra = s;
  // A copy of the run's state stores the same series and number again; the refusal comes as code
  // −128 with this message.
  const Resultado repetida = AltaFacturaMaestro(*bd_, otra);
  EXPECT_EQ(repetida.codigo, -128);
  EXPECT_EQ(repetida.mensaje, "Ya existe ese número de factura de clientes. ");

  // A stamped invoice exists at the SAT: it is never removed.
  const Resultado timbrada = EliminarFacturaError(*bd_, s);
  EXPECT_FALSE(timbrada.ok());
  EXPECT_EQ(timbrada.mensaje, "No se puede eliminar la factura porque ya está timbrada. ");
  EXPECT_EQ(Contar("SELECT COUNT(*) AS n FROM facturas"), 1);

  // Never stamped: removed whole, and its stamp goes back to the package.
  bd_->Execute("UPDATE facturas SET uuid = '', estadoemision = 'sellada'");
  EXPECT_TRUE(EliminarFacturaError(*bd_, s).ok());
  EXPECT_EQ(s.factura.IDFactura, 0);
  EXPECT_EQ(Contar("SELECT COUNT(*) AS n FROM facturas"), 0);
  EXPECT_EQ(Contar("SELECT COUNT(*) AS n FROM contabilidad"), 0);
  EXPECT_EQ(Contar("SELECT COUNT(*) AS n FROM empresas_timbres_det"), 0);
  EXPECT_TRUE(HaySaldoTimbres(*bd_, s));
  // Removal also deletes the stamp's detail row, so the balance returns to 100.
  EXPECT_EQ(s.timbres.SaldoTimbres, 100);
}

TEST_F(BdSqliteTest, ManualModeLoadsCompanyNextNumberAndCertificate) {
  fs::create_directories(carpeta_ / "Cert");
  // A certificate file in the Cert folder, for the set-up to find.
  std::ofstream(carpeta_ / "Cert" / "demo.cer") << "x";
  util::Settings ajustes;
  ajustes.set_use_environment(false);
  ajustes.Set(util::setting::kClaveCifrado, kClaveCifrado);
  PromptGrabado prompt;
  util::FixedClock reloj({2026, 3, 9, 12, 0, 0});
  CriptoFija cripto;
  EtapasBD etapas(*bd_, ajustes, prompt, reloj, cripto, util::ZonaHoraria::Utc());
  Facturador form(etapas, prompt, reloj);
  Corrida c;
  form.Preparar(c, carpeta_);
  // Only blanks as input lead the run to manual mode, with the company, the next number and the
  // certificate already loaded.
  EXPECT_EQ(form.Correr(c, "  "), Desenlace::manual);
  EXPECT_FALSE(c.estado.control.HayError) << c.estado.control.Mensajes;
  EXPECT_EQ(c.estado.empresa.RFCEmpresa, "EKU9003173C9");
  EXPECT_EQ(c.estado.empresa.ClaveLlaveGuardada, "12345678a");
  EXPECT_EQ(c.numero_factura, "1");
  EXPECT_EQ(c.estado.certificado.NoCertificado, "30001000000500003416");
  EXPECT_TRUE(c.estado.certificado.EsCSD);
  // Loading in manual mode shows nothing to the user.
  EXPECT_TRUE(prompt.mostrados.empty());
}

}  // namespace
}  // namespace zorbel::facturacion
