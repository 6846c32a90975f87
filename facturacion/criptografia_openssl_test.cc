// The certificate and key steps over the real crypto library, with the SAT's
// test CSD and FIEL of EKU9003173C9.
#include "facturacion/criptografia_openssl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "crypto/excepciones.h"
#include "facturacion/certificado_llave.h"
#include "facturacion/dobles_prueba.h"
#include "rutas_compilacion.h"
#include "util/file.h"
#include "util/plataforma.h"

namespace zorbel::facturacion {
namespace {

namespace fs = std::filesystem;

fs::path CarpetaCsd() {
  const char* env = std::getenv("ZORBEL_FIXTURES");
  // A non-empty ZORBEL_FIXTURES overrides the build-time fixture folder, and an unset or empty
  // variable falls back to ZORBEL_FIXTURES_DIR. Either way the SAT files are looked for in its
  // sat/csd subfolder.
  fs::path base = env && *env ? fs::path(env) : fs::path(ZORBEL_FIXTURES_DIR);
  return base / "sat" / "csd";
}

class CriptografiaOpenSSLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without the SAT test certificate, every test of the fixture is skipped rather than failed,
    // so builds without the fixture files still pass.
    if (!fs::exists(CarpetaCsd() / "EKU9003173C9_CSD.cer")) GTEST_SKIP() << "sin fixtures del SAT";
    // The run's program folder is pointed at the fixture folder, ending in a separator; each test
    // then sets bare file names for the certificate and the key.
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
  // Read in UTC, so the validity strings below carry the certificate's own times with the "(UTC)"
  // tag.
  CargarCertificado(c_, cripto_, prompt_, util::ZonaHoraria::Utc());
  EXPECT_TRUE(c_.estado.certificado.EsCSD);
  EXPECT_EQ(c_.estado.control.Mensajes, "Certificado de Sello Digital");
  EXPECT_EQ(c_.estado.certificado.NoCertificado, "30001000000500003416");
  // The certificate's own UTC times (notBefore 2023-05-18 11:43:51Z).
  EXPECT_EQ(c_.estado.certificado.VigenciaDesde, "18/05/2023 11:43:51 (UTC)");
  EXPECT_EQ(c_.estado.certificado.VigenciaHasta, "18/05/2027 11:43:51 (UTC)");
  // Opens the key named above with ClaveLlaveGuardada through the real library; on success the
  // opened key is left in LlavePrivada.
  const Resultado r = AbrirLlave(c_, cripto_, prompt_);
  EXPECT_TRUE(r.ok()) << r.mensaje;
  ASSERT_NE(c_.estado.certificado.LlavePrivada, nullptr);
  EXPECT_TRUE(c_.estado.certificado.LlavePrivada->EsRsa());
  EXPECT_EQ(c_.estado.certificado.ClaveLlave, "");
}

TEST_F(CriptografiaOpenSSLTest, WrongPasswordAndFiel) {
  // A FIEL certificate paired with the CSD key: CargarCertificado must see it as FIEL (neither CSD
  // nor unknown), and the key still fails first on its password.
  c_.estado.empresa.NomArchivoCSD = "EKU9003173C9_FIEL.cer";
  c_.estado.empresa.NomArchivoLlave = "EKU9003173C9_CSD.key";
  // A wrong password holding a quote and a semicolon; opening must only fail with the
  // saved-password message and leave no key stored.
  c_.estado.empresa.ClaveLlaveGuardada = "no'es;la clave";
  CargarCertificado(c_, cripto_, prompt_, util::ZonaHoraria::Utc());
  EXPECT_FALSE(c_.estado.certificado.EsCSD);
  EXPECT_FALSE(c_.estado.certificado.EsCertificadoDesconocido);
  EXPECT_EQ(c_.estado.control.Mensajes, "Certificado FIEL");
  const Resultado r = AbrirLlave(c_, cripto_, prompt_);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.mensaje, std::string(kLlaveNoAbreGuardada));
  EXPECT_EQ(c_.estado.certificado.LlavePrivada, nullptr);
}

}  // namespace
}  // namespace zorbel::facturacion

namespace zorbel::facturacion {
namespace {

// The key and certificate are checked together before anything is stored.
TEST(RevisarLlaveTest, KeyBelongsToTheCertificateWhichIsValidThatDay) {
  const fs::path csd = CarpetaCsd();
  if (!fs::exists(csd / "EKU9003173C9_CSD.cer")) GTEST_SKIP() << "sin fixtures del SAT";
  CriptografiaOpenSSL cripto;
  // A day inside the CSD's validity (18/05/2023 to 18/05/2027); the 2019 and 2031 cases fall
  // before and after it.
  const util::DateTime vigente{2024, 6, 1, 12, 0, 0};
  struct Caso {
    const char* nombre;
    const char* cer;
    const char* key;
    util::DateTime fecha;
    const char* inicio;  // nullptr: accepted
  };
  const Caso casos[] = {
      {"its own key", "EKU9003173C9_CSD.cer", "EKU9003173C9_CSD.key", vigente, nullptr},
      {"another certificate's key", "EKU9003173C9_FIEL.cer", "EKU9003173C9_CSD.key", vigente,
       "La llave privada no corresponde al certificado "},
      {"no key held", "EKU9003173C9_CSD.cer", "", vigente,
       "La llave privada no se pudo abrir con su clave. "},
      {"before its validity",
       "EKU9003173C9_CSD.cer",
       "EKU9003173C9_CSD.key",
       {2019, 1, 1, 0, 0, 0},
       "El certificado 30001000000500003416 no está vigente el "},
      {"after its validity",
       "EKU9003173C9_CSD.cer",
       "EKU9003173C9_CSD.key",
       {2031, 1, 1, 0, 0, 0},
       "El certificado 30001000000500003416 no está vigente el "},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    // An empty key name stands for a LlaveAbierta built empty, holding no key, which RevisarLlave
    // refuses as a key that did not open with its password.
    const auto llave = *caso.key ? cripto.AbrirLlave(csd / caso.key, "12345678a")
                                 : std::make_shared<const crypto::LlaveAbierta>();
    // The certificate is read afresh for each case, and its Certificado is dereferenced, so
    // LeerCertificado must return a parsed certificate here.
    const std::string r = cripto.RevisarLlave(*cripto.LeerCertificado(csd / caso.cer).Certificado,
                                              *llave, caso.fecha);
    if (caso.inicio == nullptr) {
      EXPECT_EQ(r, "");
    } else {
      // rfind with position 0 is a starts-with test: only the opening of the message is fixed,
      // since the rest (such as the date) varies by case.
      EXPECT_EQ(r.rfind(caso.inicio, 0), 0u) << r;
    }
  }
}

// The run refuses the keys "zorbel-admin certificado instalar" refuses (one
// check for both), whatever the certificate.
TEST(RevisarLlaveTest, KeysTheInstallationRefusesAreRefusedByTheRun) {
  const fs::path csd = CarpetaCsd();
  if (!fs::exists(csd / "EKU9003173C9_CSD.cer")) GTEST_SKIP() << "sin fixtures del SAT";
  // A folder named by this process's id, so that concurrent test processes do not write over each
  // other's keys.
  const fs::path dir =
      fs::temp_directory_path() / ("zorbel_llaves_" + std::to_string(util::IdDeEsteProceso()));
  fs::create_directories(dir);
  CriptografiaOpenSSL cripto;
  struct Caso {
    const char* archivo;
    const char* genpkey;
    const char* motivo;
  } casos[] = {
      {"ec.key", "-algorithm EC -pkeyopt ec_paramgen_curve:P-256",
       "La llave privada no es una llave RSA de un CSD. "},
      {"rsa1024.key", "-algorithm RSA -pkeyopt rsa_keygen_bits:1024",
       "La llave privada es RSA de 1024 bits; la de un CSD tiene al menos 2048. "},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.archivo);
    // openssl genpkey makes the key and openssl pkcs8 wraps it as encrypted DER (des3, password
    // 12345678a), so AbrirLlave opens it and only RevisarLlave can refuse it. This needs openssl
    // on the path and a POSIX shell for the redirection and quoting.
    const std::string cmd = "openssl genpkey " + std::string(caso.genpkey) +
                            " 2>/dev/null | openssl pkcs8 -topk8 -v2 des3 -outform DER "
                            "-passout pass:12345678a -out '" +
                            (dir / caso.archivo).string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const auto llave = cripto.AbrirLlave(dir / caso.archivo, "12345678a");
    // Compared whole: the refusal text is the entire result, decided by the key's type or size
    // alone.
    EXPECT_EQ(cripto.RevisarLlave(*cripto.LeerCertificado(csd / "EKU9003173C9_CSD.cer").Certificado,
                                  *llave, {2024, 6, 1, 12, 0, 0}),
              caso.motivo);
  }
  fs::remove_all(dir);
}

// A key asking for a huge key-derivation cost (PBKDF2 iterations, or scrypt's
// N·r·p) is refused at once instead of holding the run.
TEST(AbrirLlaveTest, AKeyAskingForTooMuchDerivationWorkIsRefusedAtOnce) {
  const fs::path csd = CarpetaCsd();
  if (!fs::exists(csd / "EKU9003173C9_CSD.key")) GTEST_SKIP() << "sin fixtures del SAT";
  const fs::path dir =
      fs::temp_directory_path() / ("zorbel_iter_" + std::to_string(util::IdDeEsteProceso()));
  fs::create_directories(dir);
  auto reescribir = [&](const std::string& opciones, const fs::path& salida) {
    // Re-encrypts the SAT test key into `salida` with the given pkcs8 options, keeping the
    // password 12345678a.
    const std::string cmd = "openssl pkcs8 -inform DER -in '" +
                            (csd / "EKU9003173C9_CSD.key").string() +
                            "' -passin pass:12345678a -topk8 " + opciones + " -outform DER -out '" +
                            salida.string() + "' -passout pass:12345678a 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << opciones;
  };
  // 150000 PBKDF2 iterations, above the 100000 that the case table expects to be admitted.
  reescribir("-v2 aes-256-cbc -iter 150000", dir / "pbkdf2.key");
  // scrypt N=16384 r=8 p=1 opens; the same file asking p=127 must not be tried.
  reescribir("-v2 aes-256-cbc -scrypt -scrypt_N 16384 -scrypt_r 8 -scrypt_p 1", dir / "scrypt.key");
  // An unreadable file yields an empty string, which then makes the search below fail its ASSERT.
  std::string der = util::ReadFile(dir / "scrypt.key").value_or("");
  const std::string parametros("\x02\x02\x40\x00\x02\x01\x08\x02\x01\x01", 10);
  // The scrypt parameters must appear as this exact byte run in the DER for the patch below to
  // apply.
  const size_t en = der.find(parametros);
  ASSERT_NE(en, std::string::npos);
  // Overwrites the last byte of that run, so scrypt_p127.key differs from scrypt.key in that byte
  // only. Its expected cost is 16384·8·127 = 16646144, above the 1048576 admitted, while
  // scrypt.key's 16384·8·1 = 131072 is within it.
  der[en + parametros.size() - 1] = '\x7f';
  // Binary mode keeps the DER bytes unchanged where line ends would otherwise be translated.
  std::ofstream(dir / "scrypt_p127.key", std::ios::binary) << der;

  CriptografiaOpenSSL cripto;
  struct Caso {
    const char* archivo;
    const char* error;  // nullptr: opens
  } casos[] = {
      {"pbkdf2.key",
       "La llave privada pide 150000 iteraciones para abrirse; se admiten hasta 100000."},
      {"scrypt.key", nullptr},
      {"scrypt_p127.key",
       "La llave privada pide un costo de derivación (scrypt N·r·p) de 16646144 para abrirse; se "
       "admite hasta 1048576."},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.archivo);
    if (caso.error == nullptr) {
      // The scrypt key within the cost limit must open and then pass RevisarLlave against the CSD
      // certificate, like the original key.
      const auto llave = cripto.AbrirLlave(dir / caso.archivo, "12345678a");
      EXPECT_EQ(
          cripto.RevisarLlave(*cripto.LeerCertificado(csd / "EKU9003173C9_CSD.cer").Certificado,
                              *llave, {2024, 6, 1, 12, 0, 0}),
          "");
    } else {
      // Opening must throw before any derivation; only crypto::ELlaveLecturaException is caught,
      // so another type escapes and fails the test, and its text must match the case exactly.
      try {
        cripto.AbrirLlave(dir / caso.archivo, "12345678a");
        ADD_FAILURE() << "abrió";
      } catch (const crypto::ELlaveLecturaException& e) {
        EXPECT_EQ(std::string(e.what()), caso.error);
      }
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zorbel::facturacion
