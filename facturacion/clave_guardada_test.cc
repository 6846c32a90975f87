// The stored key password: the clavecsd format, both directions.
#include "facturacion/clave_guardada.h"

#include <gtest/gtest.h>

#include <string>

#include "util/texto.h"

namespace zorbel::facturacion {
namespace {

std::string Bytes(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s.push_back(static_cast<char>(b));
  return s;
}

TEST(ClaveGuardadaTest, EnciphersWithTheAppendixC3Key) {
  // The key buffer holds the FIPS-197 C.3 key 00..1f with each group of four
  // bytes reversed, so the block cipher is AES-256 under 00..1f.
  std::string clave;
  for (int g = 0; g < 8; ++g) {
    for (int i = 3; i >= 0; --i) clave.push_back(static_cast<char>(g * 4 + i));
  }
  std::string claro = Bytes({0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xaa, 0xbb,
                             0xcc, 0xdd, 0xee, 0xff});
  std::string esperado = Bytes({16,   0,    0,    0,    0x8e, 0xa2, 0xb7, 0xca, 0x51, 0x67,
                                0x45, 0xbf, 0xea, 0xfc, 0x49, 0x90, 0x4b, 0x49, 0x60, 0x89});
  EXPECT_EQ(CifrarClave(claro, clave), util::EncodeBase64(esperado));
  EXPECT_EQ(DescifrarClave(util::EncodeBase64(esperado), clave), claro);
}

TEST(ClaveGuardadaTest, RoundTripsAnyLength) {
  const std::string clave = "Zk3pQ9xW2m";
  for (const std::string claro :
       {"a", "12345678a", "quince caracter", "dieciséis bytes", "diecisiete bytes!",
        "una clave bastante más larga que dos bloques; con ' y \"", "ñ"}) {
    std::string guardada = CifrarClave(claro, clave);
    EXPECT_EQ(DescifrarClave(guardada, clave), claro) << claro;
    EXPECT_NE(DescifrarClave(guardada, "otraclave0"), claro);
  }
}

TEST(ClaveGuardadaTest, FewerThanFourBytesIsAnError) {
  for (const char* t : {"", "AAA=", "AAAA", "no es base64!", "QUJD"}) {
    // "AAAA" and "QUJD" give 3 bytes.
    EXPECT_THROW(DescifrarClave(t, "0123456789"), ClaveGuardadaError) << t;
  }
  try {
    DescifrarClave("AAA=", "0123456789");
  } catch (const ClaveGuardadaError& e) {
    EXPECT_NE(std::string(e.what()).find("clavecsd"), std::string::npos);
  }
}

TEST(ClaveGuardadaTest, LengthOutsideTheBlocksReadsAsTheTextCopy) {
  const std::string clave = "0123456789";
  auto v = util::Base64ToBytes(CifrarClave("abc", clave));
  std::string bytes(v.begin(), v.end());
  // A length longer than the blocks gives every deciphered byte.
  std::string largo = bytes;
  largo[0] = 100;
  std::string r = DescifrarClave(util::EncodeBase64(largo), clave);
  EXPECT_EQ(r.size(), 16u);
  EXPECT_EQ(r.substr(0, 3), "abc");
  // A negative length gives nothing.
  std::string negativo = bytes;
  negativo[3] = static_cast<char>(0x80);
  EXPECT_EQ(DescifrarClave(util::EncodeBase64(negativo), clave), "");
  // Only the length, no blocks.
  EXPECT_EQ(DescifrarClave(util::EncodeBase64(Bytes({0, 0, 0, 0})), clave), "");
}

TEST(ClaveGuardadaTest, MissingKeySettingIsAnError) {
  EXPECT_THROW(CifrarClave("abc", ""), ClaveGuardadaError);
  EXPECT_THROW(DescifrarClave("AAAAAAAA", ""), ClaveGuardadaError);
}

}  // namespace
}  // namespace zorbel::facturacion
