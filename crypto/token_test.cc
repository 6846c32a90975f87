#include "crypto/token.h"

#include <gtest/gtest.h>

#include <set>

namespace zorbel::crypto {
namespace {

TEST(TokenTest, HexAleatorioGivesTwoDigitsPerByteAndNeverRepeats) {
  std::set<std::string> vistos;
  for (int i = 0; i < 50; ++i) {
    const auto hex = HexAleatorio(32);
    ASSERT_TRUE(hex.has_value());
    ASSERT_EQ(hex->size(), 64u);
    EXPECT_EQ(hex->find_first_not_of("0123456789abcdef"), std::string::npos) << *hex;
    EXPECT_TRUE(vistos.insert(*hex).second);
  }
}

TEST(TokenTest, IgualesEnTiempoConstanteComparesWholeTexts) {
  const std::string token(64, 'a');
  EXPECT_TRUE(IgualesEnTiempoConstante(token, token));
  // A prefix, a longer text, the empty text and a last-character change are
  // all different: the digests, not the first bytes, are compared.
  EXPECT_FALSE(IgualesEnTiempoConstante(token, token.substr(0, 63)));
  EXPECT_FALSE(IgualesEnTiempoConstante(token, token + "a"));
  EXPECT_FALSE(IgualesEnTiempoConstante(token, ""));
  EXPECT_FALSE(IgualesEnTiempoConstante(token, token.substr(0, 63) + "b"));
  EXPECT_TRUE(IgualesEnTiempoConstante("", ""));
}

}  // namespace
}  // namespace zorbel::crypto
