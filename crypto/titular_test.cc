// The holder's RFC read from the SAT's test certificates and from a
// generated one.
#include "crypto/titular.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "crypto/demo_certificado.h"
#include "crypto/excepciones.h"
#include "rutas_compilacion.h"
#include "util/file.h"

namespace zorbel::crypto {
namespace {

std::filesystem::path Csd() {
  const char* f = std::getenv("ZORBEL_FIXTURES");
  return std::filesystem::path(f != nullptr && *f != '\0' ? f : ZORBEL_FIXTURES_DIR) / "sat" /
         "csd";
}

TEST(RfcTitular, ReadsTheHolderBeforeTheRepresentative) {
  if (!std::filesystem::exists(Csd())) GTEST_SKIP() << "no SAT fixtures at " << Csd();
  for (auto [archivo, rfc] : {std::pair{"EKU9003173C9_CSD.cer", "EKU9003173C9"},
                              {"EKU9003173C9_FIEL.cer", "EKU9003173C9"},
                              {"XIQB891116QE4_CSD.cer", "XIQB891116QE4"}}) {
    TX509Certificate cert;
    cert.LoadFromFile(Csd() / archivo);
    EXPECT_EQ(RfcTitular(cert), rfc) << archivo;
  }
}

TEST(RfcTitular, GeneratedCertificateAndEmptyObject) {
  auto demo = GenerarCertificadoDemo("AAA010101AAA", "DEMO", "30001000000500003999", "x", 10);
  auto dir = std::filesystem::temp_directory_path() /
             ("zorbel_titular_" + std::to_string(::getpid()) + ".cer");
  ASSERT_TRUE(util::WriteFileAtomic(dir, demo.cer));
  TX509Certificate cert;
  cert.LoadFromFile(dir);
  std::filesystem::remove(dir);
  EXPECT_EQ(RfcTitular(cert), "AAA010101AAA");
  EXPECT_THROW(RfcTitular(TX509Certificate()), EOpenSSL);
}

}  // namespace
}  // namespace zorbel::crypto
