// The seal of a CFD document object with the SAT's test CSD, checked with the
// openssl command line over the document's own cadena original.
#include "facturacion/sellado.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>

#include "rutas_compilacion.h"
#include "util/plataforma.h"

namespace zorbel::facturacion {
namespace {

namespace fs = std::filesystem;

// A non-empty ZORBEL_FIXTURES variable overrides the fixtures folder fixed at build time.
fs::path Fixtures() {
  const char* env = std::getenv("ZORBEL_FIXTURES");
  return env != nullptr && *env != '\0' ? fs::path(env) : fs::path(ZORBEL_FIXTURES_DIR);
}

// Single quotes keep a path with blanks as one word in the shell command below.
std::string Quote(const fs::path& p) {
  return "'" + p.string() + "'";
}

class SelladoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    csd_ = Fixtures() / "sat" / "csd";
    samples_ = Fixtures() / "samples";
    std::error_code ec;
    // Without the test CSD or the samples, the test is skipped; dir_ stays empty, so TearDown
    // removes nothing.
    if (!fs::exists(csd_ / "EKU9003173C9_CSD.key", ec) || !fs::exists(samples_, ec)) {
      GTEST_SKIP() << "SAT test certificates or samples not present";
    }
    // The process id plus a counter that grows across tests gives each test its own scratch
    // folder, so concurrent test processes and successive tests never share files.
    static int n = 0;
    dir_ =
        fs::temp_directory_path() /
        ("zorbel-sellado-" + std::to_string(util::IdDeEsteProceso()) + "-" + std::to_string(n++));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  // The default is the test key's password; FailureLeavesNoSealAndSaysWhy passes "12345678" to get
  // the wrong-password message.
  std::string Seal(cfdi::TCFD& cfd, std::string_view clave = "12345678a") {
    return SealDocument(cfd, csd_ / "EKU9003173C9_CSD.cer", csd_ / "EKU9003173C9_CSD.key", clave);
  }

  // Sello verified by openssl over the document's cadena original.
  bool Verifies(const cfdi::TCFD& cfd) {
    // Binary mode writes the cadena's bytes unchanged, so openssl hashes exactly what was signed;
    // each temporary stream closes, and flushes, at the end of its statement, before the command
    // runs.
    std::ofstream(dir_ / "cadena.txt", std::ios::binary) << cfd.CadenaOriginal();
    std::ofstream(dir_ / "sello.b64", std::ios::binary) << cfd.Root().Sello();
    // Extracts the public key from the DER certificate, decodes the one-line Base64 seal (-A),
    // then verifies the SHA-256 signature; the && chain makes the exit status nonzero as soon as
    // any step fails.
    const std::string cmd =
        "(openssl x509 -inform DER -in " + Quote(csd_ / "EKU9003173C9_CSD.cer") +
        " -pubkey -noout > " + Quote(dir_ / "pub.pem") + " && openssl base64 -d -A -in " +
        Quote(dir_ / "sello.b64") + " -out " + Quote(dir_ / "sello.bin") +
        " && openssl dgst -sha256 -verify " + Quote(dir_ / "pub.pem") + " -signature " +
        Quote(dir_ / "sello.bin") + " " + Quote(dir_ / "cadena.txt") + ") >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
  }

  fs::path csd_, samples_, dir_;
};

TEST_F(SelladoTest, SealsVersion40And33AndTheSealVerifies) {
  for (const char* sample :
       {"cfdi40/CfdiUtils-cfdi40-valid.xml", "cfdi33/CfdiUtils-cfdi33-valid.xml"}) {
    cfdi::TCFD cfd(cfdi::kCfdi40);
    ASSERT_TRUE(cfd.LoadFile(samples_ / sample)) << sample;
    const std::string before = cfd.Root().Sello();
    // True when the sample was already sealed with this test certificate's number.
    const bool same_csd = cfd.Root().NoCertificado() == "30001000000500003416";
    ASSERT_EQ(Seal(cfd), "OK") << sample;
    EXPECT_EQ(cfd.Root().NoCertificado(), "30001000000500003416") << sample;
    // 344 Base64 characters are 86 groups of 4, that is 258 bytes less 2 of padding: a 256-byte
    // signature from a 2048-bit key.
    EXPECT_EQ(cfd.Root().Sello().size(), 344u) << sample;
    // A sample sealed elsewhere with this same CSD gets the very same seal
    // (PKCS#1 v1.5 is deterministic); the others get a new one.
    EXPECT_EQ(cfd.Root().Sello() == before, same_csd) << sample;
    // The recomputed cadena carries the number just written into NoCertificado.
    EXPECT_NE(cfd.CadenaOriginal().find("|30001000000500003416|"), std::string::npos);
    EXPECT_TRUE(Verifies(cfd)) << sample;
  }
}

TEST_F(SelladoTest, FailureLeavesNoSealAndSaysWhy) {
  cfdi::TCFD cfd(cfdi::kCfdi40);
  ASSERT_TRUE(cfd.LoadFile(samples_ / "cfdi33/CfdiUtils-cfdi33-valid.xml"));
  const std::string before = cfd.Root().Sello();
  EXPECT_EQ(Seal(cfd, "12345678"), "La clave de la llave privada fue incorrecta");
  EXPECT_EQ(cfd.Root().Sello(), before);

  // A 3.2 document is refused; its lower-case sello attribute stays empty.
  cfdi::TCFD viejo(cfdi::kCfdi32);
  const std::string estado = Seal(viejo);
  EXPECT_NE(estado, "OK");
  EXPECT_FALSE(estado.empty());
  EXPECT_EQ(viejo.Root().sello(), "");
}

}  // namespace
}  // namespace zorbel::facturacion
