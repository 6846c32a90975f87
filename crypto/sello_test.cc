// The seal of a document: what it sets, the signature's bytes and form, and
// the status text of every failure.
#include "crypto/sello.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "crypto/fixtures_test.h"
#include "crypto/pkcs8.h"
#include "crypto/x509_certificate.h"

namespace zorbel::crypto {
namespace {

using testing::GetFixtures;
using testing::Quote;
using testing::RunCommand;

// A document that records what the seal sets; its cadena shows the
// NoCertificado it held when the cadena was taken.
class FakeDocument : public DocumentoSellable {
 public:
  // Version defaults to "4.0"; the attributes stay unset (nullopt) until the seal sets them.
  explicit FakeDocument(std::string version = "4.0") : version_(std::move(version)) {}
  std::string Version() const override { return version_; }
  void SetNoCertificado(const std::string& v) override { no_certificado = v; }
  void SetCertificado(const std::string& v) override { certificado = v; }
  void SetSello(const std::string& v) override { sello = v; }
  // The cadena embeds the current NoCertificado (empty while unset), so a seal computed before the
  // number was set would not verify against the cadena read afterwards.
  std::string CadenaOriginal() override {
    return "||" + version_ + "|A|1|2026-12-12T10:00:00|01|" + no_certificado.value_or("") +
           "|1000.00|MXN|1160.00|I|01|PUE|64000|EKU9003173C9|ESCUELA KEMPER URGATE|601|"
           "XAXX010101000|PÚBLICO EN GENERAL, ÑANDÚ Y CÍA|S01||";
  }

  // nullopt means never set, which tells "not set" apart from "set to an empty string".
  std::optional<std::string> no_certificado, certificado, sello;

 private:
  std::string version_;
};

// Whether `sello` verifies over `bytes` with the certificate's public key,
// by the openssl command line.
bool VerifiesWithOpenssl(const std::filesystem::path& cer, const std::string& bytes,
                         const std::string& sello) {
  // Each call overwrites the same three files in the fixtures folder; true only when RunCommand
  // gives a value for the whole && chain: public key out of the DER certificate, one-line Base64
  // decoded, SHA-256 signature verified.
  const auto dir = GetFixtures().dir;
  std::ofstream(dir / "cadena.txt", std::ios::binary) << bytes;
  std::ofstream(dir / "sello.b64", std::ios::binary) << sello;
  return RunCommand("openssl x509 -inform DER -in " + Quote(cer) + " -pubkey -noout > " +
                    Quote(dir / "pub.pem") + " && openssl base64 -d -A -in " +
                    Quote(dir / "sello.b64") + " -out " + Quote(dir / "sello.bin") +
                    " && openssl dgst -sha256 -verify " + Quote(dir / "pub.pem") + " -signature " +
                    Quote(dir / "sello.bin") + " " + Quote(dir / "cadena.txt"))
      .has_value();
}

TEST(SealDocumentTest, SealsTheCadenaUtf8BytesAndVerifies) {
  const auto& f = GetFixtures();
  FakeDocument doc;
  ASSERT_EQ(SealDocument(doc, f.csd_der, f.key_des3, "12345678a"), "OK");
  TX509Certificate cert;
  cert.LoadFromFile(f.csd_der);
  EXPECT_EQ(doc.no_certificado, "30001000000500003416");
  EXPECT_EQ(doc.certificado, cert.ContentBase64());
  ASSERT_TRUE(doc.sello);
  // A 2048-bit signature is 256 bytes; Base64 turns 85 full groups of 3 bytes into 340 characters
  // and the last single byte into 4 more ending in "==", 344 in all.
  EXPECT_EQ(doc.sello->size(), 344u);
  EXPECT_EQ(doc.sello->substr(342), "==");
  EXPECT_EQ(doc.sello->find_first_of("\r\n"), std::string::npos);

  const std::string cadena = doc.CadenaOriginal();
  // The cadena holds multi-byte UTF-8 letters, so the single-byte check below tests something
  // real.
  ASSERT_NE(cadena.find("ÑANDÚ"), std::string::npos);
  EXPECT_TRUE(VerifiesWithOpenssl(f.csd_der, cadena, *doc.sello));
  // Not over the single-byte form of the same text.
  std::string cp1252 = cadena;
  for (auto [from, to] :
       {std::pair<std::string, std::string>{"Ú", "\xDA"}, {"Ñ", "\xD1"}, {"Í", "\xCD"}}) {
    // Each of these letters is two bytes in UTF-8 and becomes one byte, so the text changes and
    // the seal must not verify over it.
    for (size_t at; (at = cp1252.find(from)) != std::string::npos;) cp1252.replace(at, 2, to);
  }
  EXPECT_FALSE(VerifiesWithOpenssl(f.csd_der, cp1252, *doc.sello));

  // PKCS#1 v1.5 is deterministic: the same document, key and AES-encrypted
  // copy of it give the same seal.
  FakeDocument again;
  ASSERT_EQ(SealDocument(again, f.csd_der, f.key_aes, "12345678a"), "OK");
  EXPECT_EQ(again.sello, doc.sello);
  // A key opened before seals the same.
  FakeDocument opened;
  // A key opened beforehand through LlaveAbierta gives the same seal and certificate text as
  // opening by path.
  ASSERT_EQ(SealDocument(opened, f.csd_der, LlaveAbierta::Abrir(f.key_des3, "12345678a")), "OK");
  EXPECT_EQ(opened.sello, doc.sello);
  EXPECT_EQ(opened.certificado, doc.certificado);
  // Version "3.3" is accepted as well as "4.0", and its cadena verifies.
  FakeDocument v33("3.3");
  ASSERT_EQ(SealDocument(v33, f.csd_der, f.key_des3, "12345678a"), "OK");
  EXPECT_TRUE(VerifiesWithOpenssl(f.csd_der, v33.CadenaOriginal(), *v33.sello));
}

TEST(SealDocumentTest, EachFailureBecomesItsStatus) {
  const auto& f = GetFixtures();
  const struct {
    std::filesystem::path cer, key;
    std::string password, version, status;
    // Whether NoCertificado and Certificado are set after the failure: only version failures come
    // after the certificate is applied; key and certificate failures come before it.
    bool certificate_set;
  } cases[] = {
      {f.csd_der, f.dir / "no-existe.key", "12345678a", "4.0",
       "El archivo de llave privada no existe.", false},
      {f.csd_der, f.key_des3, "   ", "4.0", "La clave de la llave privada esta vacia", false},
      {f.csd_der, f.key_des3, "12345678", "4.0", "La clave de la llave privada fue incorrecta",
       false},
      {f.key_des3, f.key_des3, "12345678a", "4.0", "No fue posible leer certificado", false},
      {f.dir / "no-existe.cer", f.key_des3, "12345678a", "4.0",
       "El archivo de certificado no existe.", false},
      // The attributes taken from the certificate stay; no seal is set.
      {f.csd_der, f.key_des3, "12345678a", "3.2",
       "No se puede sellar un comprobante de version 3.2", true},
      {f.csd_der, f.key_des3, "12345678a", "", "No se puede sellar un comprobante de version ",
       true},
  };
  // A key file given as the certificate opens the key, then fails as certificate content; an empty
  // version gives the message ending in a blank.
  for (const auto& c : cases) {
    FakeDocument doc(c.version);
    EXPECT_EQ(SealDocument(doc, c.cer, c.key, c.password), c.status) << c.status;
    EXPECT_FALSE(doc.sello) << c.status;
    EXPECT_EQ(doc.no_certificado.has_value(), c.certificate_set) << c.status;
    EXPECT_EQ(doc.certificado.has_value(), c.certificate_set) << c.status;
  }
  FakeDocument no_key;
  // A default LlaveAbierta holds no key, and the status is the message it raises when asked to
  // sign.
  EXPECT_EQ(SealDocument(no_key, f.csd_der, LlaveAbierta()), "No hay llave privada abierta");
  EXPECT_FALSE(no_key.sello);
  FakeDocument truncated;
  EXPECT_EQ(SealDocument(truncated, f.csd_der, f.key_truncated, "12345678a"),
            "El archivo no es una llave privada cifrada legible (PKCS#8 en DER o PEM).");
  // Only when the fixtures could make a legacy-encrypted key; even the wrong password "x" gives
  // the FIEL message.
  if (f.key_legacy) {
    FakeDocument fiel;
    EXPECT_EQ(SealDocument(fiel, f.csd_der, *f.key_legacy, "x"),
              "Al parecer la llave privada pertenece a la FIEL");
  }
}

TEST(SealDocumentTest, ExceptionFromTheDocumentBecomesTheStatus) {
  // A std::runtime_error, not a crypto::Exception, still becomes the status through the
  // std::exception handler, and no Sello is set.
  struct Throwing : FakeDocument {
    std::string CadenaOriginal() override { throw std::runtime_error("sin cadena"); }
  } doc;
  const auto& f = GetFixtures();
  EXPECT_EQ(SealDocument(doc, f.csd_der, f.key_des3, "12345678a"), "sin cadena");
  EXPECT_FALSE(doc.sello);
}

// The SAT's own test certificates and keys.
class SatFixturesTest : public ::testing::Test {
 protected:
  // SatCsdFolder gives no folder when the SAT files are absent, and then every test of this
  // fixture is skipped.
  void SetUp() override {
    dir_ = testing::SatCsdFolder();
    if (!dir_) GTEST_SKIP() << "SAT test certificates not present";
  }
  std::optional<std::filesystem::path> dir_;
};

TEST_F(SatFixturesTest, CertificatesGiveTheirNumbersDatesAndKinds) {
  const struct {
    std::string name, number, from, to;
    int kind;
  } cases[] = {
      {"EKU9003173C9_CSD", "30001000000500003416", "18/05/2023 12:43:51", "18/05/2027 12:43:51",
       kCertificadoCsd},
      {"EKU9003173C9_FIEL", "30001000000500003415", "18/05/2023 05:37:14", "17/05/2027 05:37:14",
       kCertificadoFiel},
      {"XIQB891116QE4_CSD", "30001000000400002336", "29/05/2019 20:52:42", "29/05/2023 20:52:42",
       kCertificadoCsd},
      {"XIQB891116QE4_FIEL", "30001000000400002311", "28/05/2019 22:58:42", "27/05/2023 22:58:42",
       kCertificadoFiel},
  };
  // For both RFCs, the CSD and the FIEL: serial, validity dates, the kind ClassifyCertificate
  // assigns from the Base64 content, and that the matching key opens only with the right password.
  for (const auto& c : cases) {
    TX509Certificate cert;
    cert.LoadFromFile(*dir_ / (c.name + ".cer"));
    EXPECT_EQ(cert.SerialNumberText(), c.number) << c.name;
    EXPECT_EQ(cert.ValidFrom().Display(), c.from) << c.name;
    EXPECT_EQ(cert.ValidTo().Display(), c.to) << c.name;
    EXPECT_EQ(ClassifyCertificate(cert.ContentBase64()), c.kind) << c.name;
    EXPECT_TRUE(TPKCS8().OpenKey(*dir_ / (c.name + ".key"), "12345678a")) << c.name;
    EXPECT_FALSE(TPKCS8().OpenKey(*dir_ / (c.name + ".key"), "12345678b")) << c.name;
  }
}

TEST_F(SatFixturesTest, SealWithTheTestCsdVerifies) {
  const auto cer = *dir_ / "EKU9003173C9_CSD.cer";
  FakeDocument doc;
  ASSERT_EQ(SealDocument(doc, cer, *dir_ / "EKU9003173C9_CSD.key", "12345678a"), "OK");
  EXPECT_EQ(doc.no_certificado, "30001000000500003416");
  EXPECT_EQ(doc.sello->size(), 344u);
  // Verification by the openssl command line, independent of the seal code, over the cadena as it
  // stands after sealing.
  EXPECT_TRUE(VerifiesWithOpenssl(cer, doc.CadenaOriginal(), *doc.sello));
}

}  // namespace
}  // namespace zorbel::crypto
