// zorbel-admin llave: whether the key opens with the password on standard
// input and whether it belongs to the certificate, with the SAT's test CSD.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "admin/comandos.h"
#include "rutas_compilacion.h"

namespace zorbel::admin {
namespace {

namespace fs = std::filesystem;

fs::path Csd() {
  const char* env = std::getenv("ZORBEL_FIXTURES");
  fs::path base = env != nullptr && *env != '\0' ? fs::path(env) : fs::path(ZORBEL_FIXTURES_DIR);
  return base / "sat" / "csd";
}

TEST(LlaveAdminTest, SaysWhetherTheKeyOpensAndBelongsToTheCertificate) {
  const fs::path csd = Csd();
  if (!fs::exists(csd / "EKU9003173C9_CSD.key")) GTEST_SKIP() << "sin fixtures del SAT";
  const std::string key = (csd / "EKU9003173C9_CSD.key").string();
  const struct {
    Args args;
    std::string clave;
    int codigo;
    std::string out;
  } casos[] = {
      {{key, "--certificado", (csd / "EKU9003173C9_CSD.cer").string()},
       "12345678a\n",
       0,
       "abre: si\ncorresponde: si\n"},
      {{key, "--certificado", (csd / "EKU9003173C9_FIEL.cer").string()},
       "12345678a\n",
       1,
       "abre: si\ncorresponde: no\n"},
      {{key}, "12345678b\n", 1, "abre: no\nmotivo: La clave de la llave privada fue incorrecta\n"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.out);
    util::Settings ajustes;
    ajustes.set_use_environment(false);
    std::istringstream in(caso.clave);
    std::ostringstream out, err;
    Contexto ctx{ajustes, "/tmp", in, out, err};
    EXPECT_EQ(CmdLlave(caso.args, ctx), caso.codigo) << err.str();
    EXPECT_EQ(out.str(), caso.out);
    // Neither the password nor the key is ever written.
    EXPECT_EQ((out.str() + err.str()).find("12345678"), std::string::npos);
  }
}

}  // namespace
}  // namespace zorbel::admin
