#include "cfdi/holders.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "cfdi/cfd.h"
#include "cfdi/test_fixtures.h"

namespace zorbel::cfdi {
namespace {

// The XML text of the first child `name` of the sample's Complemento (or of
// the first concept's ComplementoConcepto), as the walks hand it to holders.
std::string ComplementXml(const std::string& sample, std::string_view name) {
  TCFD cfd(kCfdi40);
  if (!cfd.LoadFile(testing::SamplesDir() / sample)) return {};
  xml::Element found = cfd.Root().Complemento().Element().FirstChild(name);
  if (!found) {
    found = cfd.Root().Conceptos()[0].ComplementoConcepto().Element().FirstChild(name);
  }
  return found.Xml();
}

class HoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::HaveSamples()) GTEST_SKIP() << "no fixtures";
  }
};

TEST_F(HoldersTest, StampReadsThroughTheTypedGetters) {
  Timbre().LoadXML(ComplementXml("cfdi40/CfdiUtils-cfdi40-real.xml", "TimbreFiscalDigital"));
  timbre::IXMLTimbreFiscalDigital tfd = Timbre().Root();
  EXPECT_EQ(tfd.UUID(), "C2832671-DA6D-11EF-A83D-00155D012007");
  EXPECT_EQ(tfd.FechaTimbrado(), "2025-01-24T10:10:42");
  EXPECT_EQ(tfd.NoCertificadoSAT(), "00001000000708361114");
  EXPECT_EQ(tfd.SelloCFD().substr(0, 10), tfd.Element().GetAttribute("SelloCFD").substr(0, 10));
  EXPECT_FALSE(tfd.SelloCFD().empty());
  EXPECT_FALSE(tfd.SelloSAT().empty());
  EXPECT_EQ(tfd.GetAttribute("Version"), "1.1");
  EXPECT_EQ(tfd.version(), "");  // the 1.0 spelling
}

TEST_F(HoldersTest, Payments20GiveEachPaymentItsRelatedDocuments) {
  ComplementoPagos2().LoadXML(ComplementXml("cfdi40/cfdv40-pagos20.xml", "Pagos"));
  pagos20::IXMLPagos pagos = ComplementoPagos2().Root();
  EXPECT_EQ(pagos.Version(), "2.0");
  EXPECT_EQ(pagos.Totales().MontoTotalPagos(), "15166.65");
  ASSERT_EQ(pagos.PagoList().Count(), 3);
  EXPECT_EQ(pagos.PagoList()[1].Monto(), "5055.55");
  pagos20::IXMLDoctoRelacionado docto = pagos.PagoList()[2].DoctoRelacionadoList()[0];
  EXPECT_EQ(docto.IdDocumento(), "CB36554D-AF7B-4EBC-97CB-8C40FDFD9E20");
  EXPECT_GE(docto.NumParcialidad(), 1);
}

TEST_F(HoldersTest, Payments10DeclaredOnTheInvoiceRootStillBind) {
  TCFD cfd(kCfdi33);
  ASSERT_TRUE(cfd.LoadFile(testing::SamplesDir() / "cfdi33/created-pago-with-ns-at-root-33.xml"));
  ComplementoPagos().LoadXML(cfd.Root().Complemento().Element().FirstChild("Pagos").Xml());
  pagos10::IXMLPagos pagos = ComplementoPagos().Root();
  EXPECT_EQ(pagos.Version(), "1.0");
  ASSERT_EQ(pagos.Count(), 1);
  pagos10::IXMLPago pago = pagos[0];
  EXPECT_EQ(pago.Monto(), "15000.00");
  ASSERT_EQ(pago.DoctoRelacionadoList().Count(), 2);
  EXPECT_EQ(pago.DoctoRelacionadoList()[0].NumParcialidad(), 2);
  EXPECT_EQ(pago.DoctoRelacionadoList()[1].ImpSaldoInsoluto(), "7000.00");
}

TEST_F(HoldersTest, CartaPorteLocationsGoodsAndFigures) {
  CartaPorte31().LoadXML(ComplementXml("cfdi40/cfdi_cartaporte.xml", "CartaPorte"));
  cartaporte31::IXMLCartaPorte cp = CartaPorte31().Root();
  EXPECT_EQ(cp.IdCCP(), "CCC-00001");
  ASSERT_EQ(cp.Ubicaciones().Count(), 2);
  EXPECT_EQ(cp.Ubicaciones()[0].TipoUbicacion(), "Origen");
  EXPECT_EQ(cp.Ubicaciones()[1].RFCRemitenteDestinatario(), "CPR020202BBB");
  EXPECT_EQ(cp.Mercancias().MercanciaList().Count(), 2);
  EXPECT_EQ(cp.Mercancias().Autotransporte().PermSCT(), "TPAF01");
  EXPECT_EQ(cp.FiguraTransporte()[0].NombreFigura(), "JUAN PEREZ");

  // 2.0 binds its root in any namespace.
  CartaPorte20().LoadXML(ComplementXml("cfdi40/cfdv40-cartaporte20.xml", "CartaPorte"));
  cartaporte20::IXMLCartaPorte cp20 = CartaPorte20().Root();
  EXPECT_EQ(cp20.Version(), "2.0");
  EXPECT_EQ(cp20.Ubicaciones().Count(), 2);
  EXPECT_EQ(cp20.Mercancias().TransporteAereo().MatriculaAeronave(), "A123456");
  EXPECT_EQ(cp20.Mercancias().TransporteFerroviario().TipoDeServicio(), "TS04");
  // A 3.1 complement is not a 3.0 one.
  EXPECT_THROW(CartaPorte30().LoadXML(ComplementXml("cfdi40/cfdi_cartaporte.xml", "CartaPorte")),
               EXMLBindingError);
}

TEST_F(HoldersTest, SmallerComplementsReadBack) {
  ComplementoComExt().LoadXML(ComplementXml("cfdi40/cfdv40-cce11.xml", "ComercioExterior"));
  comext11::IXMLComercioExterior cce = ComplementoComExt().Root();
  EXPECT_EQ(cce.Subdivision(), 1);
  EXPECT_EQ(cce.Emisor().Domicilio().Estado(), "AGU");
  EXPECT_EQ(cce.Receptor().Domicilio().Colonia(), "0002");
  EXPECT_EQ(cce.DestinatarioList()[0][0].Estado(), "BCN");
  EXPECT_EQ(cce.Mercancias().Count(), 2);

  ImpuestoLocal().LoadXML(ComplementXml("cfdi40/cfdv40-implocal.xml", "ImpuestosLocales"));
  EXPECT_EQ(ImpuestoLocal().Root().TotaldeTraslados(), "1234.56");
  EXPECT_EQ(ImpuestoLocal().Root().RetencionesLocalesList().Count(), 2);
  EXPECT_EQ(ImpuestoLocal().Root().TrasladosLocalesList()[1].ImpLocTrasladado(), "234.56");

  NotariosPublicos().LoadXML(
      ComplementXml("cfdi40/cfdv40-notariospublicos.xml", "NotariosPublicos"));
  EXPECT_EQ(NotariosPublicos().Root().DatosNotario().NumNotaria(), "777");
  EXPECT_EQ(NotariosPublicos().Root().DatosEnajenante().DatosUnEnajenante().ApellidoPaterno(),
            "Limón");
  EXPECT_EQ(NotariosPublicos().Root().DescInmuebles()[0].Calle(), "Humboldt");

  Detallista().LoadXML(ComplementXml("cfdi40/cfdv40-detallista.xml", "detallista"));
  detallista::IXMLdetallista det = Detallista().Root();
  EXPECT_EQ(det.documentStructureVersion(), "AMC8.1");
  EXPECT_EQ(det.requestForPaymentIdentification().entityType(), "INVOICE");
  EXPECT_EQ(det.specialInstructionList()[0].text(),
            "TRES MIL TRESCIENTOS NOVENTA Y TRES PESOS 04/100 M.N.");
  EXPECT_EQ(det.lineItemList().Count(), 10);
  EXPECT_EQ(det.totalAmount().Amount(), "3955.00");

  Donatarias().LoadXML(ComplementXml("cfdi40/cfdv40-donat11.xml", "Donatarias"));
  EXPECT_EQ(Donatarias().Root().noAutorizacion(), "123456ABC");
  Divisas().LoadXML(ComplementXml("cfdi40/cfdv40-divisas.xml", "Divisas"));
  EXPECT_EQ(Divisas().Root().tipoOperacion(), "venta");
  Iedu().LoadXML(ComplementXml("cfdi40/cfdv40-iedu.xml", "instEducativas"));
  EXPECT_EQ(Iedu().Root().nombreAlumno(), "Juanito Pérez Niño");
}

TEST(HoldersFailureTest, AHolderRefusesForeignOrBrokenXml) {
  EXPECT_THROW(Timbre().LoadXML("<pago20:Pagos xmlns:pago20=\"http://www.sat.gob.mx/Pagos20\"/>"),
               EXMLBindingError);
  EXPECT_THROW(Timbre().LoadXML("<tfd:TimbreFiscalDigital"), EXMLParseError);
  // A root without namespace binds under the holders whose binding has none.
  PSGECFD().LoadXML("<PrestadoresDeServiciosDeCFD noAutorizacion=\"12\" rfc=\"AAA010101AAA\"/>");
  EXPECT_EQ(PSGECFD().Root().noAutorizacion(), 12);
  ImpuestoLocal().LoadXML("<ImpuestosLocales version=\"1.0\"/>");
  EXPECT_EQ(ImpuestoLocal().Root().version(), "1.0");
  // The stamp holder does not take a stamp without its namespace.
  EXPECT_THROW(Timbre().LoadXML("<TimbreFiscalDigital UUID=\"x\"/>"), EXMLBindingError);
}

// Documents read at once on several threads (the service's workers) each
// read their own stamp: a holder is never another thread's.
TEST(HoldersFailureTest, CadaHiloLeeSuPropioTimbre) {
  std::vector<std::thread> hilos;
  std::vector<int> fallos(4, 0);
  for (int h = 0; h < 4; ++h) {
    hilos.emplace_back([h, &fallos] {
      const std::string uuid = "0000000" + std::to_string(h) + "-0000-0000-0000-000000000000";
      const std::string xml =
          "<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/"
          "TimbreFiscalDigital\" Version=\"1.1\" UUID=\"" +
          uuid + "\"/>";
      for (int i = 0; i < 300; ++i) {
        Timbre().LoadXML(xml);
        if (Timbre().Root().UUID() != uuid) ++fallos[h];
      }
    });
  }
  for (std::thread& t : hilos) t.join();
  EXPECT_EQ(fallos, std::vector<int>(4, 0));
}

TEST(HoldersFailureTest, LoadingAnElementCopiesItWithItsNamespaces) {
  xml::Document doc;
  ASSERT_TRUE(
      doc.LoadXml("<c:Comprobante xmlns:c=\"http://www.sat.gob.mx/cfd/4\" "
                  "xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\"><c:Complemento>"
                  "<tfd:TimbreFiscalDigital UUID=\"U-1\"/></c:Complemento></c:Comprobante>"));
  Timbre().LoadElement(doc.Root().FirstChild("Complemento").FirstChild("TimbreFiscalDigital"));
  EXPECT_EQ(Timbre().Root().UUID(), "U-1");
  // The holder's copy is its own: reading through it leaves the invoice alone.
  Timbre().Root().version();
  EXPECT_EQ(
      doc.Root().FirstChild("Complemento").FirstChild("TimbreFiscalDigital").Attributes().size(),
      1u);
}

}  // namespace
}  // namespace zorbel::cfdi
