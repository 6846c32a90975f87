#include "cfdi/cfd.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cfdi/holders.h"
#include "cfdi/test_fixtures.h"
#include "cfdi/xml_node.h"
#include "util/file.h"
#include "util/plataforma.h"

namespace zorbel::cfdi {
namespace {

namespace fs = std::filesystem;

std::string ReadSample(const std::string& name) {
  return util::ReadFile(testing::SamplesDir() / name).value_or("");
}

TEST(TCFDTest, NewVersion40DocumentCarriesExactlyItsFourAttributes) {
  TCFD cfd(kCfdi40);
  EXPECT_EQ(cfd.VersionCode(), 5);
  EXPECT_EQ(cfd.Document().Xml(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" "
            "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xsi:schemaLocation=\"http://www.sat.gob.mx/cfd/4 "
            "http://www.sat.gob.mx/sitio_internet/cfd/4/cfdv40.xsd\" Version=\"4.0\"/>\n");
  // What the builder adds comes after them.
  cfd.Root().Set_Serie("A");
  EXPECT_EQ(cfd.Root().Element().Attributes().back().name, "Serie");
}

TEST(TCFDTest, OlderVersionsUseTheirSpellingAndNamespace) {
  TCFD cfd32(kCfdi32);
  EXPECT_EQ(cfd32.Root().version(), "3.2");
  EXPECT_FALSE(cfd32.Root().HasAttribute("xmlns:xs"));
  EXPECT_EQ(cfd32.Root().NodeName(), "cfdi:Comprobante");
  EXPECT_EQ(cfd32.Root().NamespaceURI(), "http://www.sat.gob.mx/cfd/3");
  EXPECT_EQ(cfd32.Root().GetAttribute("xsi:schemaLocation"),
            "http://www.sat.gob.mx/cfd/3 http://www.sat.gob.mx/sitio_internet/cfd/3/cfdv32.xsd");

  TCFD cfd20(kCfd20);
  EXPECT_EQ(cfd20.Root().NodeName(), "Comprobante");
  EXPECT_EQ(cfd20.Root().GetAttribute("xmlns"), "http://www.sat.gob.mx/cfd/2");
  EXPECT_EQ(cfd20.Root().version(), "2.0");

  TCFD cfd33(kCfdi33);
  EXPECT_EQ(cfd33.Root().Version(), "3.3");
  EXPECT_TRUE(cfd33.Root().HasAttribute("xmlns:xs"));
  EXPECT_THROW(TCFD(6), std::invalid_argument);
}

TEST(TCFDTest, LoadFileOfAMissingPathKeepsTheCode) {
  TCFD cfd(kCfdi40);
  EXPECT_FALSE(cfd.LoadFile("/nonexistent/zorbel/factura.xml"));
  EXPECT_EQ(cfd.VersionCode(), 5);
}

TEST(TCFDTest, LoadXmlOfAStampedInvoiceRebindsTheRoot) {
  if (!testing::HaveSamples()) GTEST_SKIP() << "no fixtures";
  TCFD cfd(kCfdi40);
  ASSERT_TRUE(cfd.LoadXML(ReadSample("cfdi40/CfdiUtils-cfdi40-real.xml"))) << cfd.LastError();
  EXPECT_EQ(cfd.VersionCode(), 5);
  EXPECT_EQ(cfd.Root().Element(), cfd.Document().Root());
  xml::Element tfd = cfd.Root().Complemento().FindChild("TimbreFiscalDigital");
  EXPECT_FALSE(tfd);  // the stamp lives in its own namespace
  tfd = cfd.Root().Complemento().Element().FirstChild("TimbreFiscalDigital");
  ASSERT_TRUE(tfd);
  EXPECT_EQ(tfd.NamespaceUri(), "http://www.sat.gob.mx/TimbreFiscalDigital");
}

TEST(TCFDTest, VersionCodeFollowsTheLoadedDocument) {
  if (!testing::HaveSamples()) GTEST_SKIP() << "no fixtures";
  TCFD cfd(kCfdi40);
  ASSERT_TRUE(cfd.LoadFile(testing::SamplesDir() / "cfdi33/CfdiUtils-cfdi33-real.xml"));
  EXPECT_EQ(cfd.VersionCode(), 4);
  EXPECT_EQ(cfd.Root().NamespaceURI(), "http://www.sat.gob.mx/cfd/3");

  TCFD cfd33(kCfdi33);
  EXPECT_FALSE(cfd33.LoadXML(ReadSample("cfdi40/CfdiUtils-cfdi40-real.xml")));
  EXPECT_EQ(cfd33.VersionCode(), 4);
}

TEST(TCFDTest, LoadFileReadsAWindows1252FileAsText) {
  fs::path path = fs::temp_directory_path() /
                  ("zorbel_cfd_cp1252_" + std::to_string(util::IdDeEsteProceso()) + ".xml");
  ASSERT_TRUE(util::WriteFileAtomic(
      path,
      "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n<cfdi:Comprobante "
      "xmlns:cfdi=\"http://www.sat.gob.mx/cfd/3\" Version=\"3.3\"><cfdi:Emisor "
      "Nombre=\"Compa\xF1\xED"
      "a\"/></cfdi:Comprobante>"));
  TCFD cfd(kCfdi40);
  ASSERT_TRUE(cfd.LoadFile(path)) << cfd.LastError();
  EXPECT_EQ(cfd.VersionCode(), kCfdi33);
  EXPECT_EQ(cfd.Root().Emisor().Nombre(), "Compañía");
  fs::remove(path);
}

// Every sample document loads with the code of its version and reads back.
TEST(TCFDTest, EverySampleLoadsWithItsVersionCode) {
  if (!testing::HaveSamples()) GTEST_SKIP() << "no fixtures";
  int loaded = 0;
  for (const auto& [folder, code] : {std::pair{"cfdi40", kCfdi40}, std::pair{"cfdi33", kCfdi33}}) {
    for (const auto& entry : fs::directory_iterator(testing::SamplesDir() / folder)) {
      if (entry.path().extension() != ".xml") continue;
      SCOPED_TRACE(entry.path().filename().string());
      for (uint8_t start : {kCfdi40, kCfdi33}) {
        TCFD cfd(start);
        ASSERT_TRUE(cfd.LoadFile(entry.path())) << cfd.LastError();
        EXPECT_EQ(cfd.VersionCode(), code);
        EXPECT_FALSE(cfd.Root().Emisor().Rfc().empty());
        EXPECT_FALSE(cfd.Root().Total().empty());
        EXPECT_GE(cfd.Root().Conceptos().Count(), 1);
      }
      TCFD from_text(code);
      ASSERT_TRUE(from_text.LoadXML(util::ReadFile(entry.path()).value_or("")))
          << from_text.LastError();
      EXPECT_EQ(from_text.VersionCode(), code);
      ++loaded;
    }
  }
  EXPECT_EQ(loaded, 35);
}

TEST(TCFDTest, SampleValuesReadBackTyped) {
  if (!testing::HaveSamples()) GTEST_SKIP() << "no fixtures";
  TCFD cfd(kCfdi40);
  ASSERT_TRUE(cfd.LoadFile(testing::SamplesDir() / "cfdi40/he951128469_ingreso_iva16_stamped.xml"));
  EXPECT_EQ(cfd.Root().Emisor().Rfc(), "H&E951128469");
}

// Bad documents give false, never a crash or a network access.
TEST(TCFDTest, BadDocumentsGiveFalse) {
  const std::string good =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cfdi:Comprobante "
      "xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" Version=\"4.0\" Total=\"1.00\"/>";
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"truncated", good.substr(0, good.size() - 10)},
      {"doctype", "<?xml version=\"1.0\"?>\n<!DOCTYPE c SYSTEM \"http://127.0.0.1:9/x.dtd\">" +
                      good.substr(good.find("<cfdi"))},
      {"external entity",
       "<!DOCTYPE c [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><cfdi:Comprobante "
       "xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" Version=\"4.0\" Total=\"&e;\"/>"},
      {"50 MB", good.substr(0, good.size() - 2) + "><x>" + std::string(50u << 20, ' ') +
                    "</x></cfdi:Comprobante>"},
      {"other namespace",
       "<?xml version=\"1.0\"?>\n<cfdi:Comprobante xmlns:cfdi=\"http://example.com/cfd/4\" "
       "Version=\"4.0\"/>"},
      {"other tag",
       "<?xml version=\"1.0\"?>\n<cfdi:Factura xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" "
       "Version=\"4.0\"/>"},
  };
  fs::path path = fs::temp_directory_path() /
                  ("zorbel_cfd_test_" + std::to_string(util::IdDeEsteProceso()) + ".xml");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCFD by_text(kCfdi40);
    EXPECT_FALSE(by_text.LoadXML(c.text));
    EXPECT_FALSE(by_text.LastError().empty());
    ASSERT_TRUE(util::WriteFileAtomic(path, c.text));
    TCFD by_file(kCfdi40);
    EXPECT_FALSE(by_file.LoadFile(path));
  }
  fs::remove(path);
}

// The stamp read as a value: the TimbreFiscalDigital's attributes, and no
// process-wide holder touched on the way.
TEST(TCFDTest, StampReadAsValuesFromTheDocumentAlone) {
  if (!testing::HaveSamples()) GTEST_SKIP() << "no fixtures";
  Timbre().LoadXML(
      "<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" "
      "UUID=\"U-PREVIO\"/>");
  TCFD cfd(kCfdi40);
  ASSERT_TRUE(cfd.LoadXML(ReadSample("cfdi40/CfdiUtils-cfdi40-real.xml")));
  const xml::Element tfd =
      cfd.Document().Root().FirstChild("Complemento").FirstChild("TimbreFiscalDigital");
  const std::string antes = cfd.Document().Xml();
  const std::optional<DatosTimbre> t = cfd.LeerTimbre();
  ASSERT_TRUE(t);
  EXPECT_EQ(t->Version, "1.1");
  EXPECT_EQ(t->UUID, "C2832671-DA6D-11EF-A83D-00155D012007");
  EXPECT_EQ(t->FechaTimbrado, "2025-01-24T10:10:42");
  EXPECT_EQ(t->RfcProvCertif, "TBN040609RKA");
  EXPECT_EQ(t->Leyenda, "");
  EXPECT_EQ(t->SelloCFD, tfd.GetAttribute("SelloCFD"));
  EXPECT_EQ(t->NoCertificadoSAT, tfd.GetAttribute("NoCertificadoSAT"));
  EXPECT_EQ(t->SelloSAT, tfd.GetAttribute("SelloSAT"));
  EXPECT_EQ(t->SelloSAT.size(), 344u);
  EXPECT_TRUE(cfd.IsStamped());
  EXPECT_FALSE(cfd.CadenaOriginalTimbre().empty());
  EXPECT_EQ(cfd.Document().Xml(), antes);
  EXPECT_EQ(Timbre().Root().Element().GetAttribute("UUID"), "U-PREVIO");

  TCFD sin_timbre(kCfdi40);
  ASSERT_TRUE(sin_timbre.LoadXML(ReadSample("cfdi40/cfdv40-cartaporte20.xml")));
  EXPECT_EQ(sin_timbre.LeerTimbre(), std::nullopt);
  EXPECT_FALSE(sin_timbre.IsStamped());
  EXPECT_EQ(sin_timbre.CadenaOriginalTimbre(), "");
}

TEST(TCFDTest, StampPickedAsTheLastOneAndInEitherSpelling) {
  const std::string tfd = "xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\"";
  auto documento = [](const std::string& complemento) {
    return "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" Version=\"4.0\">"
           "<cfdi:Complemento>" +
           complemento + "</cfdi:Complemento></cfdi:Comprobante>";
  };
  const struct {
    const char* nombre;
    std::string complemento;
    const char* uuid;  // nullptr: no stamp
    const char* version;
    const char* sello_cfd;
  } casos[] = {
      {"the last of two",
       "<tfd:TimbreFiscalDigital " + tfd + " Version=\"1.1\" UUID=\"A\"/>" +
           "<tfd:TimbreFiscalDigital " + tfd + " Version=\"1.1\" UUID=\"B\" " +
           "SelloCFD=\"S11\" selloCFD=\"S10\"/>",
       "B", "1.1", "S11"},
      {"stamp 1.0 spelling",
       "<tfd:TimbreFiscalDigital " + tfd + " version=\"1.0\" UUID=\"C\" selloCFD=\"S10\"/>", "C",
       "1.0", "S10"},
      {"no stamp", "<otro:Cosa xmlns:otro=\"urn:otro\"/>", nullptr, "", ""},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    TCFD cfd(kCfdi40);
    ASSERT_TRUE(cfd.LoadXML(documento(caso.complemento))) << cfd.LastError();
    const std::optional<DatosTimbre> t = cfd.LeerTimbre();
    ASSERT_EQ(t.has_value(), caso.uuid != nullptr);
    if (!t) continue;
    EXPECT_EQ(t->UUID, caso.uuid);
    EXPECT_EQ(t->Version, caso.version);
    EXPECT_EQ(t->SelloCFD, caso.sello_cfd);
  }
  // Named like the stamp but in another namespace: refused, as its binding
  // refuses it.
  TCFD ajeno(kCfdi40);
  ASSERT_TRUE(
      ajeno.LoadXML(documento("<tfd:TimbreFiscalDigital xmlns:tfd=\"urn:otro\" UUID=\"D\"/>")));
  EXPECT_THROW(ajeno.LeerTimbre(), EXMLBindingError);
  EXPECT_THROW(ajeno.IsStamped(), EXMLBindingError);
}

}  // namespace
}  // namespace zorbel::cfdi
