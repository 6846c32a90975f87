#include "cfdi/cfdv3340.h"

#include <gtest/gtest.h>

#include <string>

namespace zorbel::cfdi {
namespace {

class ComprobanteBindingTest : public ::testing::Test {
 protected:
  void SetUp() override { root = GetComprobanteCfd4(doc); }
  std::string Body() const { return doc.Root().Xml(); }

  xml::Document doc;
  IXMLComprobante root;
};

TEST_F(ComprobanteBindingTest, EmptyDocumentGetsACfdiRoot) {
  EXPECT_EQ(Body(), "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\"/>");
}

TEST_F(ComprobanteBindingTest, SettersSkipEmptyValuesExceptTheListedOnes) {
  root.Set_Serie("");
  root.Set_NoAprobacion(0);
  EXPECT_FALSE(root.HasAttribute("Serie"));
  EXPECT_FALSE(root.HasAttribute("NoAprobacion"));
  IXMLTraslado traslado = root.Impuestos().Traslados().Add();
  traslado.Set_TasaOCuota("");
  traslado.Set_TipoFactor("");
  traslado.Set_Importe("");
  EXPECT_TRUE(traslado.HasAttribute("TasaOCuota"));
  EXPECT_TRUE(traslado.HasAttribute("TipoFactor"));
  EXPECT_FALSE(traslado.HasAttribute("Importe"));
  IXMLCfdiRelacionados rel = root.CfdiRelacionados();
  rel.Set_TipoRelacion("");
  rel.Add().Set_UUID("");
  root.InformacionGlobal().Set_Ano(0);
  root.InformacionGlobal().Set_Anio("");
  EXPECT_EQ(
      root.InformacionGlobal().XML(),
      "<cfdi:InformacionGlobal xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" Año=\"0\" Anio=\"\"/>");
  EXPECT_EQ(rel.XML(),
            "<cfdi:CfdiRelacionados xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" TipoRelacion=\"\">"
            "<cfdi:CfdiRelacionado UUID=\"\"/></cfdi:CfdiRelacionados>");
}

TEST_F(ComprobanteBindingTest, ChildrenAppearInTheOrderFirstReachedInTheCfdiPrefix) {
  root.Receptor().Set_Rfc("XAXX010101000");
  root.Emisor().Set_Rfc("EKU9003173C9");
  IXMLConcepto concepto = root.Conceptos().Add();
  IXMLTrasladoC t = concepto.Impuestos().Traslados().Add();
  t.Set_Base("100.00");
  EXPECT_EQ(Body(),
            "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\">"
            "<cfdi:Receptor Rfc=\"XAXX010101000\"/><cfdi:Emisor Rfc=\"EKU9003173C9\"/>"
            "<cfdi:Conceptos><cfdi:Concepto><cfdi:Impuestos><cfdi:Traslados>"
            "<cfdi:Traslado Base=\"100.00\"/></cfdi:Traslados></cfdi:Impuestos></cfdi:Concepto>"
            "</cfdi:Conceptos></cfdi:Comprobante>");
  // Reaching again gives the same element, not a new one.
  EXPECT_EQ(root.Emisor().Rfc(), "EKU9003173C9");
  EXPECT_EQ(root.Conceptos().Count(), 1);
}

TEST_F(ComprobanteBindingTest, TypedGetterAddsAnAbsentAttributeGenericReadDoesNot) {
  EXPECT_EQ(root.GetAttribute("Folio"), "");
  EXPECT_FALSE(root.HasAttribute("Folio"));
  EXPECT_EQ(root.Folio(), "");
  EXPECT_TRUE(root.HasAttribute("Folio"));
}

TEST_F(ComprobanteBindingTest, LowerAndUpperCaseSpellingsAreDifferentAttributes) {
  root.Set_Version("4.0");
  EXPECT_EQ(root.version(), "");
  EXPECT_EQ(root.Version(), "4.0");
  root.Set_version("3.2");
  EXPECT_EQ(root.Version(), "4.0");
}

TEST_F(ComprobanteBindingTest, IntegerAttributes) {
  EXPECT_EQ(root.InformacionGlobal().Ano(), 0);
  root.InformacionGlobal().Set_Ano(2026);
  EXPECT_EQ(root.InformacionGlobal().Ano(), 2026);
  EXPECT_EQ(root.InformacionGlobal().GetAttribute("Año"), "2026");
  root.SetAttribute("NoAprobacion", "12a");
  EXPECT_THROW(root.NoAprobacion(), EConvertError);
  root.SetAttribute("NoAprobacion", " 42 ");
  EXPECT_EQ(root.NoAprobacion(), 42);
}

TEST_F(ComprobanteBindingTest, ListsCountGetAddAndInsert) {
  IXMLConceptos conceptos = root.Conceptos();
  conceptos.Add().Set_Descripcion("b");
  conceptos.Insert(0).Set_Descripcion("a");
  conceptos.Insert(2).Set_Descripcion("c");
  ASSERT_EQ(conceptos.Count(), 3);
  EXPECT_EQ(conceptos[0].Descripcion(), "a");
  EXPECT_EQ(conceptos[1].Descripcion(), "b");
  EXPECT_EQ(conceptos.Get(2).Descripcion(), "c");
  EXPECT_THROW(conceptos.Get(3), std::out_of_range);
  EXPECT_THROW(conceptos.Insert(5), std::out_of_range);
  conceptos.Delete(1);
  EXPECT_EQ(conceptos[1].Descripcion(), "c");

  // A list over children of the root sits among the root's other children.
  root.Emisor();
  root.CfdiRelacionadosList().Add().Set_TipoRelacion("04");
  root.CfdiRelacionadosList().Insert(0).Set_TipoRelacion("01");
  EXPECT_EQ(root.CfdiRelacionadosList().Count(), 2);
  EXPECT_EQ(root.CfdiRelacionados().TipoRelacion(), "01");
  EXPECT_EQ(root.CfdiRelacionadosList()[1].TipoRelacion(), "04");
  root.Emisor().RegimenFiscalList().Add().Set_Regimen("601");
  EXPECT_EQ(root.Emisor().RegimenFiscalList()[0].Regimen(), "601");
}

TEST(ComprobanteBindTest, BindingFailsOnAnotherNamespaceAndLeavesTheDocument) {
  xml::Document doc;
  ASSERT_TRUE(doc.LoadXml(
      "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" Version=\"4.0\"/>"));
  std::string before = doc.Xml();
  EXPECT_THROW(GetComprobanteCfd3(doc), EXMLBindingError);
  EXPECT_THROW(GetComprobanteCfd2(doc), EXMLBindingError);
  EXPECT_EQ(doc.Xml(), before);
  EXPECT_EQ(GetComprobanteCfd4(doc).Version(), "4.0");

  ASSERT_TRUE(doc.LoadXml("<Factura xmlns=\"http://www.sat.gob.mx/cfd/4\"/>"));
  EXPECT_THROW(GetComprobanteCfd4(doc), EXMLBindingError);
  ASSERT_TRUE(doc.LoadXml("<Comprobante xmlns=\"http://www.sat.gob.mx/cfd/2\" version=\"2.2\"/>"));
  EXPECT_EQ(GetComprobanteCfd2(doc).version(), "2.2");
  // Children of a root in the default namespace come out unprefixed.
  GetComprobanteCfd2(doc).Emisor().Set_rfc("AAA010101AAA");
  EXPECT_EQ(doc.Root().FirstChild("Emisor").QualifiedName(), "Emisor");
  EXPECT_EQ(doc.Root().FirstChild("Emisor").NamespaceUri(), "http://www.sat.gob.mx/cfd/2");
}

}  // namespace
}  // namespace zorbel::cfdi
