// Opening the encrypted private key: the master-data check and the seal's
// checks, each failure with its class and message.
#include "crypto/pkcs8.h"

#include <gtest/gtest.h>

#include <typeindex>

#include "crypto/excepciones.h"
#include "crypto/fixtures_test.h"

namespace zorbel::crypto {
namespace {

using testing::GetFixtures;
using testing::Quote;
using testing::RunCommand;

// What one decryption ended in: typeid(void) with an empty message on success ("null" if
// DecryptKeyFile gave back no key info), else the dynamic type of the crypto::Exception caught and
// its what() text, so the type and the message can be compared together.
struct Outcome {
  std::type_index type = typeid(void);
  std::string message;
};

// A fresh TOpenSSL per call keeps no state between cases; only crypto::Exception is turned into an
// Outcome, so any other exception escapes and fails the test.
Outcome Decrypt(const std::filesystem::path& path, std::string_view password) {
  TOpenSSL ssl;
  try {
    auto info = ssl.DecryptKeyFile(path, password);
    return {typeid(void), info ? "" : "null"};
  } catch (const Exception& e) {
    return {typeid(e), e.what()};
  }
}

// The same password opens both the 3DES and the AES copy, while a one-character change or an empty
// password gives false; a missing file, a truncated key and a certificate offered as a key give
// false as well, never an exception.
TEST(TPKCS8Test, OpensTripleDesAndAesKeysWithTheRightPasswordOnly) {
  const auto& f = GetFixtures();
  for (const auto& path : {f.key_des3, f.key_aes}) {
    EXPECT_TRUE(TPKCS8().OpenKey(path, "12345678a")) << path;
    EXPECT_FALSE(TPKCS8().OpenKey(path, "12345678b")) << path;
    EXPECT_FALSE(TPKCS8().OpenKey(path, "")) << path;
  }
  EXPECT_FALSE(TPKCS8().OpenKey(f.dir / "no-existe.key", "12345678a"));
  EXPECT_FALSE(TPKCS8().OpenKey(f.key_truncated, "12345678a"));
  EXPECT_FALSE(TPKCS8().OpenKey(f.csd_der, "12345678a"));
  // The whole password counts, trailing blank included.
  EXPECT_TRUE(TPKCS8().OpenKey(f.key_blank_password, "clave "));
  // The same password without its trailing blank does not open the key.
  EXPECT_FALSE(TPKCS8().OpenKey(f.key_blank_password, "clave"));
}

// The rows pin the order of the checks: the missing file with an empty password reports the
// missing file, so existence is checked before the blank password, and the truncated key with a
// blank password reports the blank password, not the unreadable content.
TEST(TOpenSSLTest, DecryptKeyFileChecksInOrder) {
  const auto& f = GetFixtures();
  const std::string lectura =
      "El archivo no es una llave privada cifrada legible (PKCS#8 en DER o PEM).";
  const struct {
    std::filesystem::path path;
    std::string password;
    std::type_index type;
    std::string message;
  } cases[] = {
      {f.key_des3, "12345678a", typeid(void), ""},
      {f.key_aes, "12345678a", typeid(void), ""},
      {f.key_blank_password, "clave ", typeid(void), ""},
      {f.dir / "no-existe.key", "", typeid(ENoExisteArchivoException),
       "El archivo de llave privada no existe."},
      // PEM is read as well as DER, whatever the file's name.
      {f.key_named_pem, "12345678a", typeid(void), ""},
      {f.dir / "x.pem.key", "", typeid(ENoExisteArchivoException),
       "El archivo de llave privada no existe."},
      {f.key_des3, "", typeid(ELlavePrivadaClaveIncorrectaException),
       "La clave de la llave privada esta vacia"},
      {f.key_des3, " \t ", typeid(ELlavePrivadaClaveIncorrectaException),
       "La clave de la llave privada esta vacia"},
      // The password check comes before the content is read.
      {f.key_truncated, "  ", typeid(ELlavePrivadaClaveIncorrectaException),
       "La clave de la llave privada esta vacia"},
      {f.key_truncated, "12345678a", typeid(ELlaveLecturaException), lectura},
      {f.csd_der, "12345678a", typeid(ELlaveLecturaException), lectura},
      {f.key_des3, "12345678b", typeid(ELlavePrivadaClaveIncorrectaException),
       "La clave de la llave privada fue incorrecta"},
      {f.key_aes, "12345678a ", typeid(ELlavePrivadaClaveIncorrectaException),
       "La clave de la llave privada fue incorrecta"},
      {f.key_blank_password, "clave", typeid(ELlavePrivadaClaveIncorrectaException),
       "La clave de la llave privada fue incorrecta"},
  };
  // The password is printed in brackets so that a trailing blank or a tab shows in a failure's
  // output.
  for (const auto& c : cases) {
    const Outcome got = Decrypt(c.path, c.password);
    EXPECT_EQ(got.type, c.type) << c.path << " [" << c.password << "] " << got.message;
    EXPECT_EQ(got.message, c.message) << c.path;
    // Never the library's own error codes.
    EXPECT_EQ(got.message.find("error:"), std::string::npos) << got.message;
  }
}

// With about one wrong password in 256 passing the padding check, 600 tries expect about two (600
// / 256 ≈ 2.3) that must still give the wrong-password message.
TEST(TOpenSSLTest, WrongPasswordsAreAlwaysReportedAsSuch) {
  // About one wrong password in 256 gets past the cipher's padding check;
  // it must still read as a wrong password, not as an unknown failure.
  const auto& f = GetFixtures();
  for (int i = 0; i < 600; ++i) {
    const Outcome got = Decrypt(f.key_des3, "clave-" + std::to_string(i));
    // ASSERT stops at the first mismatch; its index names the password that failed.
    ASSERT_EQ(got.message, "La clave de la llave privada fue incorrecta") << i;
  }
}

TEST(TOpenSSLTest, KeyUnderAnAlgorithmTheLibraryLacksLooksLikeAFiel) {
  const auto& f = GetFixtures();
  // Skipped when the fixtures could not make a legacy-encrypted key.
  if (!f.key_legacy) GTEST_SKIP() << "this openssl cannot make a legacy-encrypted key";
  // The right and a wrong password give the same FIEL error, so the unsupported algorithm is
  // reported whatever the password.
  for (const char* password : {"12345678a", "otra"}) {
    const Outcome got = Decrypt(*f.key_legacy, password);
    EXPECT_EQ(got.type, std::type_index(typeid(ELlavePareceSerFiel)));
    EXPECT_EQ(got.message, "Al parecer la llave privada pertenece a la FIEL");
  }
  EXPECT_FALSE(TPKCS8().OpenKey(*f.key_legacy, "12345678a"));
}

// The DER and PEM forms of the same CSD give the same serial; a missing file gives nullptr, not an
// exception.
TEST(TOpenSSLTest, LoadCertificateReadsDerAndPem) {
  const auto& f = GetFixtures();
  TOpenSSL ssl;
  for (const auto& path : {f.csd_der, f.csd_pem}) {
    auto cert = ssl.LoadCertificate(path);
    ASSERT_TRUE(cert) << path;
    EXPECT_EQ(cert->SerialNumberText(), "30001000000500003416");
  }
  EXPECT_EQ(ssl.LoadCertificate(f.dir / "no-existe.cer"), nullptr);
  for (const auto& path : {f.key_des3, f.key_named_pem}) {
    try {
      ssl.LoadCertificate(path);
      // Reached only when a key file is read as a certificate without raising.
      ADD_FAILURE() << path;
    } catch (const ECertificadoFallaLecturaException& e) {
      EXPECT_STREQ(e.what(), "No fue posible leer certificado");
    }
  }
}

TEST(TOpenSSLTest, LoadPrivateKeyGivesTheCertificatesKey) {
  const auto& f = GetFixtures();
  TOpenSSL ssl;
  auto key = ssl.LoadPrivateKey(f.key_aes, "12345678a");
  auto cert = ssl.LoadCertificate(f.csd_der);
  ASSERT_TRUE(key && cert);
  EXPECT_TRUE(KeyMatchesCertificate(*cert, *key));
  // The same key the library's generic reader makes of the clear key.
  auto info = ssl.DecryptKeyFile(f.key_des3, "12345678a");
  EvpPkeyPtr generic(EVP_PKCS82PKEY(info.get()));
  ASSERT_TRUE(generic);
  EXPECT_EQ(EVP_PKEY_eq(key.get(), generic.get()), 1);
  EXPECT_EQ(EVP_PKEY_get_bits(key.get()), 2048);
  // A different key does not match the CSD's public key.
  auto other = ssl.LoadPrivateKey(f.other_key_des3, "12345678a");
  EXPECT_FALSE(KeyMatchesCertificate(*cert, *other));
}

}  // namespace
}  // namespace zorbel::crypto
