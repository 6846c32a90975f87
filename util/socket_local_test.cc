#include "util/socket_local.h"

#include <gtest/gtest.h>

namespace zorbel::util {
namespace {

// A port the system picks, said back; a port in use refused with the
// system's reason; a wait with no client ends the loop.
TEST(EscuchaTest, UnPuertoLibreOcupadoYSinClientes) {
  std::string error;
  const auto escucha = Escucha::Abrir(0, &error);
  ASSERT_NE(escucha, nullptr) << error;
  EXPECT_GT(escucha->Puerto(), 0);
  EXPECT_EQ(Escucha::Abrir(escucha->Puerto(), &error), nullptr);
  EXPECT_FALSE(error.empty());
  bool terminar = false;
  EXPECT_EQ(escucha->Aceptar(50, &terminar), nullptr);
  EXPECT_TRUE(terminar);
}

}  // namespace
}  // namespace zorbel::util
