#include "crypto/firma_xml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "crypto/excepciones.h"
#include "crypto/fixtures_test.h"
#include "util/plataforma.h"
#include "util/strings.h"

namespace zorbel::crypto {
namespace {

namespace fs = std::filesystem;

const std::string kSolicitud =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Cancelacion xmlns=\"http://cancelacfd.sat.gob.mx\" "
    "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" RfcEmisor=\"EKU9003173C9\" "
    "Fecha=\"2026-12-13T10:15:00\"><Folios><Folio UUID=\"11111111-2222-3333-4444-555555555555\" "
    "Motivo=\"02\"/></Folios></Cancelacion>";

class FirmaXmlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::SatCsdFolder();
    if (!dir_) GTEST_SKIP() << "SAT test certificates not present";
    cert_.LoadFromFile(*dir_ / "EKU9003173C9_CSD.cer");
    std::ifstream in(*dir_ / "EKU9003173C9_CSD.password.txt");
    std::string clave;
    std::getline(in, clave);
    llave_ = LlaveAbierta::Abrir(*dir_ / "EKU9003173C9_CSD.key", util::Trim(clave));
    tmp_ =
        fs::temp_directory_path() / ("zorbel-firma-xml-" + std::to_string(util::IdDeEsteProceso()));
    fs::create_directories(tmp_);
  }
  void TearDown() override {
    if (!tmp_.empty()) fs::remove_all(tmp_);
  }

  // The xmlsec1 command line's verdict on `xml` with the CSD's certificate.
  bool XmlsecVerifica(const std::string& xml) {
    const fs::path archivo = tmp_ / "firmado.xml";
    std::ofstream(archivo, std::ios::binary) << xml;
    return testing::RunCommand("xmlsec1 --verify --pubkey-cert-der " +
                               testing::Quote(*dir_ / "EKU9003173C9_CSD.cer") + " " +
                               testing::Quote(archivo) + " 2>/dev/null")
        .has_value();
  }

  std::optional<fs::path> dir_;
  TX509Certificate cert_;
  LlaveAbierta llave_;
  fs::path tmp_;
};

TEST_F(FirmaXmlTest, SignatureVerifiesWithTheXmlsecToolAndTamperingBreaksIt) {
  const std::string firmado = FirmarXmlEnvolvente(kSolicitud, llave_, cert_);
  // One line, the signature last, what the SAT's receiver expects.
  EXPECT_NE(firmado.find("</Folios><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">"
                         "<SignedInfo><CanonicalizationMethod "
                         "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
                         "<SignatureMethod "
                         "Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
                         "<Reference URI=\"\">"),
            std::string::npos)
      << firmado;
  EXPECT_NE(firmado.find("<X509Certificate>" + cert_.ContentBase64() + "</X509Certificate>"),
            std::string::npos);
  // The issuer as RFC 4514 and the serial as a decimal integer (the
  // certificate number 30001000000500003416 is the serial's ASCII).
  EXPECT_NE(firmado.find("O=SERVICIO DE ADMINISTRACION TRIBUTARIA,CN=AC UAT</X509IssuerName>"),
            std::string::npos)
      << firmado.substr(firmado.find("<KeyInfo>"), 400);
  EXPECT_NE(firmado.find("<X509SerialNumber>292233162870206001759766198462772978647764840758"
                         "</X509SerialNumber>"),
            std::string::npos);
  EXPECT_NE(firmado.find("</Signature></Cancelacion>"), std::string::npos);
  EXPECT_TRUE(XmlsecVerifica(firmado)) << firmado;

  const std::string alterado = util::ReplaceText(firmado, "Motivo=\"02\"", "Motivo=\"03\"");
  ASSERT_NE(alterado, firmado);
  EXPECT_FALSE(XmlsecVerifica(alterado));
}

TEST_F(FirmaXmlTest, OurCheckAgreesWithTheSignatureAndNamesWhatIsWrong) {
  const std::string firmado = FirmarXmlEnvolvente(kSolicitud, llave_, cert_);
  const FirmaXmlRevisada buena = RevisarFirmaXmlEnvolvente(firmado);
  EXPECT_TRUE(buena.valida) << buena.error;
  EXPECT_EQ(buena.certificado_base64, cert_.ContentBase64());

  const std::string alterado = util::ReplaceText(firmado, "11111111-2222", "99999999-2222");
  // A signature whose reference points at a part of the document only.
  const std::string parcial =
      util::ReplaceText(firmado, "<Reference URI=\"\">", "<Reference URI=\"#x\">");
  const struct {
    std::string nombre, xml, error;
  } casos[] = {
      {"alterado", alterado, "La firma del documento no es válida."},
      {"sin firmar", kSolicitud, "El documento no está firmado."},
      {"no XML", "no es XML", "El documento no es XML."},
      {"parcial", parcial, "La firma del documento no cubre el documento entero."},
  };
  for (const auto& c : casos) {
    const FirmaXmlRevisada r = RevisarFirmaXmlEnvolvente(c.xml);
    EXPECT_FALSE(r.valida) << c.nombre;
    EXPECT_EQ(r.error, c.error) << c.nombre;
  }
}

TEST_F(FirmaXmlTest, RefusesAKeyThatIsNotTheCertificates) {
  TX509Certificate otro;
  otro.LoadFromFile(*dir_ / "XIQB891116QE4_CSD.cer");
  try {
    FirmarXmlEnvolvente(kSolicitud, llave_, otro);
    FAIL() << "signed with a certificate of another key";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "La llave privada no corresponde al certificado.");
  }
}

}  // namespace
}  // namespace zorbel::crypto
