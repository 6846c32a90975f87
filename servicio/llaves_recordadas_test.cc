// The certificate and key kept warm: decrypted once per file and password,
// read again when the file changes, a wrong password never kept.
#include "servicio/llaves_recordadas.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "crypto/demo_certificado.h"
#include "crypto/llave_abierta.h"
#include "facturacion/criptografia_openssl.h"
#include "util/file.h"
#include "util/plataforma.h"

namespace zorbel::servicio {
namespace {

namespace fs = std::filesystem;

// Wraps the OpenSSL Criptografia and counts every call that reaches it, including calls that
// throw, since the count is raised first.
class Contada final : public facturacion::Criptografia {
 public:
  facturacion::CertificadoLeido LeerCertificado(const fs::path& archivo) override {
    ++lecturas;
    return real.LeerCertificado(archivo);
  }
  std::shared_ptr<const crypto::LlaveAbierta> AbrirLlave(const fs::path& archivo,
                                                         const std::string& clave) override {
    ++aperturas;
    return real.AbrirLlave(archivo, clave);
  }
  std::string RevisarLlave(const crypto::TX509Certificate& c, const crypto::LlaveAbierta& l,
                           const util::DateTime& f) override {
    return real.RevisarLlave(c, l, f);
  }
  facturacion::CriptografiaOpenSSL real;
  int lecturas = 0, aperturas = 0;
};

TEST(LlavesRecordadasTest, LaLlaveSeDescifraUnaVezPorArchivoYClave) {
  const fs::path carpeta =
      fs::temp_directory_path() / ("zorbel_llaves_" + std::to_string(util::IdDeEsteProceso()));
  fs::create_directories(carpeta);
  const auto cert = crypto::GenerarCertificadoDemo("EKU9003173C9", "ESCUELA KEMPER URGATE",
                                                   "30001000000500003999", "12345678a", 30);
  ASSERT_TRUE(util::WriteFileAtomic(carpeta / "demo.cer", cert.cer));
  ASSERT_TRUE(util::WriteFileAtomic(carpeta / "demo.key", cert.key));
  Contada real;
  CriptografiaRecordada cripto(real);

  const auto llave = cripto.AbrirLlave(carpeta / "demo.key", "12345678a");
  // The same file and password return the very same shared pointer, and the real object is asked
  // only once.
  EXPECT_EQ(cripto.AbrirLlave(carpeta / "demo.key", "12345678a"), llave);
  EXPECT_EQ(real.aperturas, 1);
  EXPECT_EQ(cripto.LeerCertificado(carpeta / "demo.cer").SerialNumberText,
            cripto.LeerCertificado(carpeta / "demo.cer").SerialNumberText);
  EXPECT_EQ(real.lecturas, 1);

  // A wrong password is asked of the file every time and never kept.
  EXPECT_ANY_THROW(cripto.AbrirLlave(carpeta / "demo.key", "otra"));
  EXPECT_ANY_THROW(cripto.AbrirLlave(carpeta / "demo.key", "otra"));
  // One good opening plus two wrong-password attempts, each of which reached the real object,
  // makes 3.
  EXPECT_EQ(real.aperturas, 3);

  // Another key under the same name is opened anew.
  const auto otro = crypto::GenerarCertificadoDemo("EKU9003173C9", "ESCUELA KEMPER URGATE",
                                                   "30001000000500004000", "12345678a", 30);
  // New content under the same names gives a different content hash and so a new identity. Both
  // the key and the certificate are read anew: 4 openings and the new serial.
  ASSERT_TRUE(util::WriteFileAtomic(carpeta / "demo.key", otro.key));
  ASSERT_TRUE(util::WriteFileAtomic(carpeta / "demo.cer", otro.cer));
  EXPECT_NE(cripto.AbrirLlave(carpeta / "demo.key", "12345678a"), llave);
  EXPECT_EQ(real.aperturas, 4);
  EXPECT_EQ(cripto.LeerCertificado(carpeta / "demo.cer").SerialNumberText, "30001000000500004000");

  cripto.Olvidar();
  // After Olvidar, the same file and password miss the cache again, making 5.
  cripto.AbrirLlave(carpeta / "demo.key", "12345678a");
  EXPECT_EQ(real.aperturas, 5);
  fs::remove_all(carpeta);
}

}  // namespace
}  // namespace zorbel::servicio
