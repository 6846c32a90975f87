// zorbel-admin cifrar-clave: the printed text is what facturacion::DescifrarClave reads
// back, and the password shows up nowhere.
#include <gtest/gtest.h>

#include <sstream>

#include "admin/comandos.h"
#include "admin/prueba_comando.h"
#include "facturacion/clave_guardada.h"
#include "util/strings.h"

namespace zorbel::admin {
namespace {

using prueba::Salida;

// Settings ignore the environment, so only clave_cifrado picks the key; an empty clave_cifrado
// leaves kClaveCifrado unset, which the second test relies on.
Salida Correr(const std::string& entrada, const std::string& clave_cifrado, Args args = {}) {
  util::Settings ajustes;
  ajustes.set_use_environment(false);
  if (!clave_cifrado.empty()) ajustes.Set(util::setting::kClaveCifrado, clave_cifrado);
  return prueba::Correr(CmdCifrarClave, args, ajustes, "/tmp", entrada);
}

TEST(CifrarClaveTest, PrintsTheStoredFormOfTheFirstLine) {
  // The first line ends in CR LF: the command drops the CR and ignores the second line, so only
  // "12345678a" must come back.
  Salida s = Correr("12345678a\r\nsegunda linea\n", "Zk3pQ9xW2m");
  ASSERT_EQ(s.codigo, 0) << s.err;
  EXPECT_EQ(s.err, "");
  ASSERT_FALSE(s.out.empty());
  EXPECT_EQ(s.out.back(), '\n');
  EXPECT_EQ(s.out.find("12345678a"), std::string::npos);
  // Trim removes the newline the command prints after the stored text.
  EXPECT_EQ(facturacion::DescifrarClave(util::Trim(s.out), "Zk3pQ9xW2m"), "12345678a");
}

TEST(CifrarClaveTest, RefusesEmptyInputMissingKeyAndArguments) {
  Salida vacia = Correr("", "Zk3pQ9xW2m");
  EXPECT_EQ(vacia.codigo, 1);
  EXPECT_EQ(vacia.out, "");

  // Without the setting the command must fail, name clave.cifrado, and never echo the password.
  Salida sin_ajuste = Correr("secreta\n", "");
  EXPECT_EQ(sin_ajuste.codigo, 1);
  EXPECT_EQ(sin_ajuste.out, "");
  EXPECT_NE(sin_ajuste.err.find("clave.cifrado"), std::string::npos);
  EXPECT_EQ(sin_ajuste.err.find("secreta"), std::string::npos);

  // Any argument, even the password itself, is a usage error (exit 2).
  EXPECT_EQ(Correr("secreta\n", "Zk3pQ9xW2m", {"secreta"}).codigo, 2);
}

}  // namespace
}  // namespace zorbel::admin
