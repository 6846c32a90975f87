// The holder's RFC and the issuer read from the SAT's test certificates and
// from a generated one.
#include "crypto/titular.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "crypto/demo_certificado.h"
#include "crypto/excepciones.h"
#include "rutas_compilacion.h"
#include "util/file.h"
#include "util/plataforma.h"

namespace zorbel::crypto {
namespace {

// The fixtures root comes from ZORBEL_FIXTURES when it is set and not empty, otherwise from
// ZORBEL_FIXTURES_DIR. The SAT certificates sit under sat/csd below it.
std::filesystem::path Csd() {
  const char* f = std::getenv("ZORBEL_FIXTURES");
  return std::filesystem::path(f != nullptr && *f != '\0' ? f : ZORBEL_FIXTURES_DIR) / "sat" /
         "csd";
}

TEST(RfcTitular, ReadsTheHolderBeforeTheRepresentative) {
  // Skipped rather than failed when the fixtures are absent.
  if (!std::filesystem::exists(Csd())) GTEST_SKIP() << "no SAT fixtures at " << Csd();
  // A CSD and a FIEL of the same holder must give the same RFC.
  for (auto [archivo, rfc] : {std::pair{"EKU9003173C9_CSD.cer", "EKU9003173C9"},
                              {"EKU9003173C9_FIEL.cer", "EKU9003173C9"},
                              {"XIQB891116QE4_CSD.cer", "XIQB891116QE4"}}) {
    TX509Certificate cert;
    cert.LoadFromFile(Csd() / archivo);
    EXPECT_EQ(RfcTitular(cert), rfc) << archivo;
  }
}

TEST(RfcTitular, GeneratedCertificateAndEmptyObject) {
  // The first argument is the RFC that the check below expects back from the generated
  // certificate.
  auto demo = GenerarCertificadoDemo("AAA010101AAA", "DEMO", "30001000000500003999", "x", 10);
  // The process id in the name keeps concurrent test runs from writing the same temporary file.
  auto dir = std::filesystem::temp_directory_path() /
             ("zorbel_titular_" + std::to_string(util::IdDeEsteProceso()) + ".cer");
  ASSERT_TRUE(util::WriteFileAtomic(dir, demo.cer));
  TX509Certificate cert;
  cert.LoadFromFile(dir);
  // The file can be removed right after loading, because cert then holds the certificate in
  // memory.
  std::filesystem::remove(dir);
  EXPECT_EQ(RfcTitular(cert), "AAA010101AAA");
  // A default-constructed object holds no certificate, so RfcTitular raises instead of returning
  // an empty RFC.
  EXPECT_THROW(RfcTitular(TX509Certificate()), EOpenSSL);
}

// The SAT's authorities, production and test, write their name in capitals
// or with accents; all of them are the SAT's. A self-signed certificate is
// not, whatever it calls itself.
TEST(ExpedidoPorSat, TheSatsAuthoritiesAndNotASelfSignedCertificate) {
  if (!std::filesystem::exists(Csd())) GTEST_SKIP() << "no SAT fixtures at " << Csd();
  // Each file is paired with the issuer name that NombreDelEmisor must return for it, whether that
  // authority writes its name in capitals or in mixed case.
  for (auto [archivo, autoridad] :
       {std::pair{"EKU9003173C9_CSD.cer", "AC UAT"},
        {"sat-stamp-certs/00001000000504465028.cer", "AUTORIDAD CERTIFICADORA"},
        {"sat-stamp-certs/00001000000708361114.cer",
         "AC DEL SERVICIO DE ADMINISTRACION TRIBUTARIA"},
        {"sat-stamp-certs/20001000000300022779.cer", "A.C. 2 de pruebas(4096)"}}) {
    TX509Certificate cert;
    cert.LoadFromFile(Csd() / archivo);
    EXPECT_TRUE(ExpedidoPorSat(cert)) << archivo;
    EXPECT_FALSE(Autoexpedido(cert)) << archivo;
    EXPECT_EQ(NombreDelEmisor(cert), autoridad) << archivo;
  }

  // The second run names the SAT itself, so only the self-issued check refuses it. Both names must
  // come back unchanged as the issuer name.
  for (const char* razon : {"DEMO", "SERVICIO DE ADMINISTRACION TRIBUTARIA"}) {
    auto demo = GenerarCertificadoDemo("AAA010101AAA", razon, "30001000000500003999", "x", 10);
    auto archivo = std::filesystem::temp_directory_path() /
                   ("zorbel_emisor_" + std::to_string(util::IdDeEsteProceso()) + ".cer");
    ASSERT_TRUE(util::WriteFileAtomic(archivo, demo.cer));
    TX509Certificate cert;
    cert.LoadFromFile(archivo);
    std::filesystem::remove(archivo);
    EXPECT_FALSE(ExpedidoPorSat(cert)) << razon;
    EXPECT_TRUE(Autoexpedido(cert)) << razon;
    EXPECT_EQ(NombreDelEmisor(cert), razon);
  }
  EXPECT_THROW(ExpedidoPorSat(TX509Certificate()), EOpenSSL);
}

}  // namespace
}  // namespace zorbel::crypto
