// The certificate and key steps over the real crypto library, with the SAT's
// test CSD and FIEL of EKU9003173C9.
#include "app/criptografia_openssl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/dobles_prueba.h"

namespace zorbel::app {
namespace {

namespace fs = std::filesystem;

fs::path CarpetaCsd() {
  const char* env = std::getenv("ZORBEL_FIXTURES");
  fs::path base = env && *env ? fs::path(env) : fs::path(ZORBEL_FIXTURES_DIR);
  return base / "sat" / "csd";
}

class CriptografiaOpenSSLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(CarpetaCsd() / "EKU9003173C9_CSD.cer")) GTEST_SKIP() << "sin fixtures del SAT";
    c_.estado.constantes.CarpetaPrograma = CarpetaCsd().string() + "/";
  }
  Corrida c_;
  CriptografiaOpenSSL cripto_;
  PromptGrabado prompt_;
};

TEST_F(CriptografiaOpenSSLTest, SatTestCsdIsASealCertificateAndItsKeyOpens) {
  c_.estado.empresa.NomArchivoCSD = "EKU9003173C9_CSD.cer";
  c_.estado.empresa.NomArchivoLlave = "EKU9003173C9_CSD.key";
  c_.estado.empresa.ClaveLlaveGuardada = "12345678a";
  CargarCertificado(c_, cripto_, prompt_);
  EXPECT_TRUE(c_.estado.certificado.EsCSD);
  EXPECT_EQ(c_.estado.control.Mensajes, "Certificado de Sello Digital");
  EXPECT_EQ(c_.pantalla.edtNumCertificado, "30001000000500003416");
  EXPECT_EQ(c_.pantalla.edtIniciaVigencia.size(), 19u);
  AbrirLlave(c_, cripto_, prompt_);
  EXPECT_FALSE(c_.estado.control.HayError) << c_.estado.control.Mensajes;
  EXPECT_GT(c_.estado.certificado.LlavePrivada.size(), 1000u);
  EXPECT_EQ(c_.estado.certificado.LlavePrivada.find('\n'), std::string::npos);
}

TEST_F(CriptografiaOpenSSLTest, WrongPasswordAndFiel) {
  c_.estado.empresa.NomArchivoCSD = "EKU9003173C9_FIEL.cer";
  c_.estado.empresa.NomArchivoLlave = "EKU9003173C9_CSD.key";
  c_.estado.empresa.ClaveLlaveGuardada = "no'es;la clave";
  CargarCertificado(c_, cripto_, prompt_);
  EXPECT_FALSE(c_.estado.certificado.EsCSD);
  EXPECT_FALSE(c_.estado.certificado.EsCertificadoDesconocido);
  EXPECT_EQ(c_.estado.control.Mensajes, "Certificado FIEL");
  c_.estado.control.Mensajes.clear();
  AbrirLlave(c_, cripto_, prompt_);
  EXPECT_TRUE(c_.estado.control.HayError);
  EXPECT_EQ(c_.estado.control.Mensajes,
            " Error al abrir la Llave, es posible que la clave no sea la correcta. ");
  EXPECT_EQ(c_.estado.certificado.LlavePrivada, "");
}

}  // namespace
}  // namespace zorbel::app
