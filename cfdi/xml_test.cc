#include "cfdi/xml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace zorbel::cfdi::xml {
namespace {

constexpr const char* kInvoice =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<cfdi:Comprobante xmlns:cfdi="http://www.sat.gob.mx/cfd/4" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" xmlns:tfd="http://www.sat.gob.mx/TimbreFiscalDigital" xsi:schemaLocation="http://www.sat.gob.mx/cfd/4 cfdv40.xsd" Version="4.0" Total="116.00" Serie="A">
  <cfdi:Emisor Rfc="H&amp;E951128469" Nombre="Compañía Ñandú"/>
  <cfdi:Complemento>
    <tfd:TimbreFiscalDigital Version="1.1" UUID="ABC" xsi:schemaLocation="http://www.sat.gob.mx/TimbreFiscalDigital x.xsd"/>
  </cfdi:Complemento>
</cfdi:Comprobante>)";

TEST(XmlDocumentTest, ReadsNamesAttributesInWrittenOrderAndPrefixes) {
  Document doc;
  std::string error;
  ASSERT_TRUE(doc.LoadXml(kInvoice, &error)) << error;
  Element root = doc.Root();
  EXPECT_EQ(root.QualifiedName(), "cfdi:Comprobante");
  EXPECT_EQ(root.LocalName(), "Comprobante");
  EXPECT_EQ(root.NamespaceUri(), "http://www.sat.gob.mx/cfd/4");
  std::vector<Attribute> attrs = root.Attributes();
  ASSERT_EQ(attrs.size(), 4u);
  EXPECT_EQ(attrs[0].name, "xsi:schemaLocation");
  EXPECT_EQ(attrs[1].name, "Version");
  EXPECT_EQ(attrs[2].name, "Total");
  EXPECT_EQ(attrs[3].name, "Serie");
  EXPECT_EQ(root.GetAttribute("xmlns:tfd"), "http://www.sat.gob.mx/TimbreFiscalDigital");
  EXPECT_EQ(root.NamespaceDeclarations().size(), 3u);

  Element emisor = root.FirstChild("Emisor");
  EXPECT_EQ(emisor.GetAttribute("Rfc"), "H&E951128469");
  EXPECT_EQ(emisor.GetAttribute("Nombre"), "Compañía Ñandú");
  // An absent attribute reads empty and is not added.
  EXPECT_EQ(emisor.GetAttribute("RegimenFiscal"), "");
  EXPECT_FALSE(emisor.HasAttribute("RegimenFiscal"));
  EXPECT_FALSE(root.FirstChild("Emisor", "http://www.sat.gob.mx/cfd/3"));
  EXPECT_FALSE(root.FirstChild("Receptor"));
}

// The value seen in place reads as the copied one for every kind of name
// and value: references decoded, prefixed names, declarations, absent
// ones, one set by the program.
TEST(XmlDocumentTest, AttributeSeenInPlaceReadsAsItsCopy) {
  Document doc;
  ASSERT_TRUE(doc.LoadXml(R"(<r xmlns:p="urn:p" a="H&amp;E&#x41;" p:b="2" v=""/>)"));
  Element r = doc.Root();
  r.SetAttribute("c", "puesto & después");
  for (const char* name : {"a", "p:b", "v", "c", "xmlns:p", "falta", "p:falta"}) {
    std::string copia;
    const std::optional<std::string_view> visto = r.FindAttributeView(name, copia);
    const std::optional<std::string> copiado = r.FindAttribute(name);
    ASSERT_EQ(visto.has_value(), copiado.has_value()) << name;
    if (visto) {
      EXPECT_EQ(*visto, *copiado) << name;
    }
  }
  std::string copia;
  EXPECT_EQ(r.FindAttributeView("a", copia), "H&EA");
  EXPECT_EQ(r.FindAttributeView("c", copia), "puesto & después");
  EXPECT_FALSE(Element().FindAttributeView("a", copia));
}

TEST(XmlDocumentTest, SettingAnExistingAttributeKeepsItsPlace) {
  Document doc;
  ASSERT_TRUE(doc.LoadXml(kInvoice));
  Element root = doc.Root();
  root.SetAttribute("Version", "3.3");
  root.SetAttribute("Folio", "7");
  std::vector<Attribute> attrs = root.Attributes();
  EXPECT_EQ(attrs[1].name, "Version");
  EXPECT_EQ(attrs[1].value, "3.3");
  EXPECT_EQ(attrs.back().name, "Folio");
  EXPECT_TRUE(root.RemoveAttribute("Folio"));
  EXPECT_FALSE(root.RemoveAttribute("Folio"));
  // A prefixed name resolves through the declared prefix.
  root.SetAttribute("xsi:schemaLocation", "x");
  EXPECT_EQ(root.GetAttribute("xsi:schemaLocation"), "x");
  EXPECT_EQ(root.Attributes().size(), 4u);
}

TEST(XmlDocumentTest, NewChildrenReuseTheParentsPrefixWithoutRedeclaring) {
  Document doc;
  Element root = doc.CreateRoot("cfdi:Comprobante", "http://www.sat.gob.mx/cfd/4");
  root.DeclareNamespace("xsi", kXmlSchemaInstanceNs);
  root.SetAttribute("xsi:schemaLocation", "a b");
  root.SetAttribute("Version", "4.0");
  Element conceptos = root.AppendChild("cfdi:Conceptos", root.NamespaceUri());
  Element c2 = conceptos.AppendChild("cfdi:Concepto", root.NamespaceUri());
  Element c1 = conceptos.InsertChildBefore(c2, "cfdi:Concepto", root.NamespaceUri());
  c1.SetAttribute("Descripcion", "<primero> & \"uno\"");
  EXPECT_EQ(conceptos.CountChildren("Concepto"), 2u);
  EXPECT_EQ(conceptos.FirstChild("Concepto"), c1);
  EXPECT_EQ(c1.NextSiblingElement(), c2);
  EXPECT_EQ(c2.Parent(), conceptos);

  EXPECT_EQ(doc.Xml(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"a b\" "
            "Version=\"4.0\"><cfdi:Conceptos><cfdi:Concepto "
            "Descripcion=\"&lt;primero&gt; &amp; &quot;uno&quot;\"/><cfdi:Concepto/>"
            "</cfdi:Conceptos></cfdi:Comprobante>\n");
}

TEST(XmlDocumentTest, ElementXmlCarriesTheDeclarationsItsPrefixesNeed) {
  Document doc;
  ASSERT_TRUE(doc.LoadXml(kInvoice));
  Element tfd = doc.Root().FirstChild("Complemento").FirstChild("TimbreFiscalDigital");
  std::string text = tfd.Xml();
  Document alone;
  std::string error;
  ASSERT_TRUE(alone.LoadXml(text, &error)) << error << "\n" << text;
  EXPECT_EQ(alone.Root().QualifiedName(), "tfd:TimbreFiscalDigital");
  EXPECT_EQ(alone.Root().NamespaceUri(), "http://www.sat.gob.mx/TimbreFiscalDigital");
  EXPECT_EQ(alone.Root().GetAttribute("xsi:schemaLocation"),
            "http://www.sat.gob.mx/TimbreFiscalDigital x.xsd");
  EXPECT_EQ(alone.Root().GetAttribute("UUID"), "ABC");

  Document copy;
  ASSERT_TRUE(copy.LoadElement(tfd));
  EXPECT_EQ(copy.Root().NamespaceUri(), "http://www.sat.gob.mx/TimbreFiscalDigital");
}

TEST(XmlDocumentTest, HandlesOutliveTheDocumentAndItsReloads) {
  Element kept;
  {
    Document doc;
    ASSERT_TRUE(doc.LoadXml(kInvoice));
    kept = doc.Root().FirstChild("Emisor");
    ASSERT_TRUE(doc.LoadXml("<a/>"));
    EXPECT_EQ(doc.Root().LocalName(), "a");
  }
  EXPECT_EQ(kept.GetAttribute("Rfc"), "H&E951128469");
  Element removed = kept.Parent().FirstChild("Complemento");
  removed.Remove();
  EXPECT_FALSE(kept.Parent().FirstChild("Complemento"));
  EXPECT_EQ(removed.FirstChildElement().GetAttribute("UUID"), "ABC");
}

TEST(XmlDocumentTest, TextIsReadAndWrittenLiterally) {
  Document doc;
  Element root = doc.CreateRoot("detallista", "http://www.sat.gob.mx/detallista");
  Element t = root.AppendChild("text", root.NamespaceUri());
  t.SetText("a &amp; <b>");
  EXPECT_EQ(t.Text(), "a &amp; <b>");
  EXPECT_EQ(t.Xml(),
            "<text xmlns=\"http://www.sat.gob.mx/detallista\">a &amp;amp; &lt;b&gt;</text>");
}

// Every kind of bad input gives false and a message, never a crash, an
// entity expansion or a read of another file.
TEST(XmlDocumentTest, RefusesBadInput) {
  struct Case {
    std::string name;
    std::string text;
    std::string message_start;
  };
  std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
      "<!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
      "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">]>"
      "<lolz>&lol3;</lolz>";
  std::string external =
      "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>";
  std::string remote_dtd = "<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/evil.dtd\"><r a=\"1\"/>";
  std::string huge = "<r>" + std::string(50u * 1024u * 1024u, 'a') + "</r>";
  auto deep = [](size_t levels) {
    std::string t;
    for (size_t i = 0; i < levels; ++i) t += "<a>";
    t += "x";
    for (size_t i = 0; i < levels; ++i) t += "</a>";
    return t;
  };
  const Case cases[] = {
      {"truncated", std::string(kInvoice).substr(0, 300), "XML mal formado"},
      {"empty", "  ", "El documento XML está vacío"},
      {"not xml", "hola", "XML mal formado"},
      {"billion laughs", laughs, "El documento XML contiene una declaración DOCTYPE"},
      {"external entity", external, "El documento XML contiene una declaración DOCTYPE"},
      {"remote dtd", remote_dtd, "El documento XML contiene una declaración DOCTYPE"},
      {"50 MB", huge, "El documento XML excede el tamaño máximo"},
      {"257 levels", deep(257), "El documento XML tiene más de 256 niveles"},
      {"100000 levels", deep(100000), "El documento XML tiene más de 256 niveles"},
  };
  for (const Case& c : cases) {
    Document doc;
    ASSERT_TRUE(doc.LoadXml("<kept/>"));
    std::string error;
    EXPECT_FALSE(doc.LoadXml(c.text, &error)) << c.name;
    EXPECT_EQ(error.rfind(c.message_start, 0), 0u) << c.name << ": " << error;
    EXPECT_EQ(doc.Root().LocalName(), "kept") << c.name;
  }
}

TEST(XmlDocumentTest, LoadsFilesWithAByteOrderMarkAndRefusesMissingOnes) {
  auto path = std::filesystem::temp_directory_path() / "zorbel_xml_test_bom.xml";
  {
    std::ofstream out(path, std::ios::binary);
    out << "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- c -->\r\n"
           "<r n=\"\xC3\xB1\"/>";
  }
  Document doc;
  std::string error;
  ASSERT_TRUE(doc.LoadFile(path, &error)) << error;
  EXPECT_EQ(doc.Root().GetAttribute("n"), "\xC3\xB1");
  std::filesystem::remove(path);
  EXPECT_FALSE(doc.LoadFile(path, &error));
  EXPECT_NE(error.find("No se pudo leer"), std::string::npos);
  EXPECT_TRUE(doc.Active());
}

TEST(XmlDocumentTest, CloneIsIndependent) {
  Document doc;
  ASSERT_TRUE(doc.LoadXml(kInvoice));
  Document copy = doc.Clone();
  copy.Root().SetAttribute("Total", "0");
  EXPECT_EQ(doc.Root().GetAttribute("Total"), "116.00");
  EXPECT_EQ(copy.Root().GetAttribute("Total"), "0");
}

}  // namespace
}  // namespace zorbel::cfdi::xml

namespace zorbel::cfdi::xml {
namespace {

// Order of attributes and white space between elements do not count; any
// other change does, and is placed at the element of the second tree.
TEST(FirstDifferenceTest, FindsEveryChangeButAttributeOrderAndIndentation) {
  const std::string base = "<c:A xmlns:c=\"urn:c\" x=\"1\" y=\"2\"><c:B>texto</c:B><c:C/></c:A>";
  struct Caso {
    const char* otro;
    const char* diferencia;
  };
  for (const Caso& caso : {
           Caso{"<c:A xmlns:c=\"urn:c\" y=\"2\" x=\"1\">\n  <c:B>texto</c:B>\n  <c:C/>\n</c:A>",
                ""},
           Caso{"<k:A xmlns:k=\"urn:c\" x=\"1\" y=\"2\"><k:B>texto</k:B><k:C/></k:A>",
                "k:A"},  // another prefix is another declaration
           Caso{"<c:A xmlns:c=\"urn:c\" x=\"1\" y=\"3\"><c:B>texto</c:B><c:C/></c:A>", "c:A"},
           Caso{"<c:A xmlns:c=\"urn:c\" x=\"1\" y=\"2\" z=\"\"><c:B>texto</c:B><c:C/></c:A>",
                "c:A"},
           Caso{"<c:A xmlns:c=\"urn:c\" x=\"1\" y=\"2\"><c:B>texto </c:B><c:C/></c:A>", "c:A/c:B"},
           Caso{"<c:A xmlns:c=\"urn:c\" x=\"1\" y=\"2\"><c:B><![CDATA[texto]]></c:B><c:C/></c:A>",
                ""},
           // A declaration that repeats the one in force changes nothing.
           Caso{"<c:A xmlns:c=\"urn:c\" x=\"1\" y=\"2\"><c:B xmlns:c=\"urn:c\">texto</c:B><c:C/>"
                "</c:A>",
                ""},
           Caso{"<c:A xmlns:c=\"urn:c\" x=\"1\" y=\"2\"><c:B>texto</c:B><c:C/><c:D/></c:A>",
                "c:A/c:D"},
           Caso{"<c:A xmlns:c=\"urn:c\" x=\"1\" y=\"2\"><c:B>texto</c:B></c:A>", "c:A"},
           Caso{"<c:A xmlns:c=\"urn:c\" x=\"1\" y=\"2\"><c:B>texto</c:B><c:C><i/></c:C></c:A>",
                "c:A/c:C/i"},
           Caso{"<c:A xmlns:c=\"urn:c\" x=\"1\" y=\"2\"><c:B>texto</c:B><!--n--><c:C/></c:A>",
                "c:A"},
           Caso{"<c:A xmlns:c=\"urn:otro\" x=\"1\" y=\"2\"><c:B>texto</c:B><c:C/></c:A>", "c:A"},
           Caso{"<c:A xmlns:c=\"urn:c\" xmlns:e=\"urn:e\" x=\"1\" y=\"2\"><c:B>texto</c:B><c:C/>"
                "</c:A>",
                "c:A"},
       }) {
    SCOPED_TRACE(caso.otro);
    Document a, b;
    ASSERT_TRUE(a.LoadXml(base));
    ASSERT_TRUE(b.LoadXml(caso.otro));
    EXPECT_EQ(FirstDifference(a.Root(), b.Root()), caso.diferencia);
  }
  // Declarations of a namespace the second tree may add are left out.
  Document a, b;
  ASSERT_TRUE(a.LoadXml(base));
  ASSERT_TRUE(
      b.LoadXml("<c:A xmlns:c=\"urn:c\" xmlns:e=\"urn:e\" x=\"1\" y=\"2\"><c:B>texto</c:B>"
                "<c:C/></c:A>"));
  EXPECT_EQ(FirstDifference(a.Root(), b.Root(), {"urn:e"}), "");
}

}  // namespace
}  // namespace zorbel::cfdi::xml
