// The demo certificate reads as a seal certificate (CSD) and its key opens
// with the password it was made with, and only with it.
#include "crypto/demo_certificado.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "crypto/pkcs8.h"
#include "crypto/x509_certificate.h"
#include "util/file.h"
#include "util/texto.h"

namespace zorbel::crypto {
namespace {

TEST(CertificadoDemoTest, EsUnCsdConSuNumeroYSuLlave) {
  auto demo = GenerarCertificadoDemo("EKU9003173C9", "ESCUELA KEMPER URGATE",
                                     "30001000000500003999", "clave demo", 30);
  TX509Certificate cer;
  cer.LoadFromBase64(util::EncodeBase64(demo.cer));
  EXPECT_EQ(cer.SerialNumberText(), "30001000000500003999");
  EXPECT_EQ(cer.KeyUsageByte(), 0xC0);
  EXPECT_EQ(cer.ExtendedKeyUsageText(), "");
  EXPECT_EQ(ClassifyCertificate(cer.ContentBase64()), kCertificadoCsd);

  auto carpeta = std::filesystem::temp_directory_path() / "zorbel-demo-cert-test";
  std::filesystem::create_directories(carpeta);
  ASSERT_TRUE(util::WriteFileAtomic(carpeta / "demo.key", demo.key));
  TPKCS8 llave;
  EXPECT_FALSE(llave.OpenKey(carpeta / "demo.key", "otra"));
  EXPECT_TRUE(llave.OpenKey(carpeta / "demo.key", "clave demo"));
  std::filesystem::remove_all(carpeta);

  EXPECT_THROW(GenerarCertificadoDemo("X", "Y", "123", "c", 1), std::invalid_argument);
}

}  // namespace
}  // namespace zorbel::crypto
