// The opened key: opened once, it signs without its file; it moves but never
// copies; a key object holding nothing refuses to sign.
#include "crypto/llave_abierta.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "crypto/excepciones.h"
#include "crypto/fixtures_test.h"
#include "crypto/pkcs8.h"
#include "crypto/sello.h"
#include "crypto/x509_certificate.h"
#include "util/plataforma.h"

namespace zorbel::crypto {
namespace {

namespace fs = std::filesystem;
using testing::GetFixtures;

static_assert(!std::is_copy_constructible_v<LlaveAbierta> &&
              !std::is_copy_assignable_v<LlaveAbierta>);
static_assert(std::is_nothrow_move_constructible_v<LlaveAbierta>);

TEST(LlaveAbiertaTest, OpenedOnceItSignsAsTheFileKeyAndNeedsTheFileNoMore) {
  const auto& f = GetFixtures();
  const fs::path copia = f.dir / ("una_vez_" + std::to_string(util::IdDeEsteProceso()) + ".key");
  fs::copy_file(f.key_des3, copia, fs::copy_options::overwrite_existing);
  LlaveAbierta llave = LlaveAbierta::Abrir(copia, "12345678a");
  fs::remove(copia);

  const std::string bytes = "||4.0|A|1|ÑANDÚ||";
  EvpPkeyPtr referencia = TOpenSSL().LoadPrivateKey(f.key_des3, "12345678a");
  const std::string sello = llave.FirmarSha256(bytes);
  EXPECT_EQ(sello, FirmarSha256(*referencia, bytes));
  EXPECT_EQ(sello.size(), 344u);

  TX509Certificate propio, otro;
  propio.LoadFromFile(f.csd_der);
  EXPECT_TRUE(llave.EsRsa());
  EXPECT_TRUE(llave.CorrespondeA(propio));
  EXPECT_FALSE(LlaveAbierta::Abrir(f.other_key_des3, "12345678a").CorrespondeA(propio));

  // A move hands the key over whole; the source holds nothing afterwards.
  LlaveAbierta movida = std::move(llave);
  EXPECT_FALSE(llave.Abierta());  // NOLINT(bugprone-use-after-move): the moved-from state
  ASSERT_TRUE(movida.Abierta());
  EXPECT_EQ(movida.FirmarSha256(bytes), sello);
}

TEST(LlaveAbiertaTest, AKeyObjectHoldingNothingNeitherSignsNorMatches) {
  const auto& f = GetFixtures();
  const LlaveAbierta vacia;
  EXPECT_FALSE(vacia.Abierta());
  EXPECT_FALSE(vacia.EsRsa());
  TX509Certificate cert;
  cert.LoadFromFile(f.csd_der);
  EXPECT_FALSE(vacia.CorrespondeA(cert));
  try {
    (void)vacia.FirmarSha256("x");
    ADD_FAILURE() << "firmó sin llave";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "No hay llave privada abierta");
  }
}

// Opening raises the seal's messages: a wrong password is told as such.
TEST(LlaveAbiertaTest, AKeyThatDoesNotOpenRaisesItsMessage) {
  const auto& f = GetFixtures();
  EXPECT_THROW(LlaveAbierta::Abrir(f.key_des3, "12345678"), ELlavePrivadaClaveIncorrectaException);
  EXPECT_THROW(LlaveAbierta::Abrir(f.dir / "no-existe.key", "12345678a"),
               ENoExisteArchivoException);
}

}  // namespace
}  // namespace zorbel::crypto
