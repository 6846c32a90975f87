#include "util/aes.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <memory>
#include <random>

namespace zorbel::util {
namespace {

using Block = std::array<uint8_t, 16>;
using Key = std::array<uint8_t, 32>;

Key ReverseGroupsOfFour(const Key& key) {
  Key out{};
  for (size_t i = 0; i < 32; ++i) out[i] = key[(i / 4) * 4 + 3 - i % 4];
  return out;
}

// Standard AES-256-ECB encryption of one block, by OpenSSL.
Block OpenSslEncrypt(const Key& key, const Block& plain) {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                      EVP_CIPHER_CTX_free);
  EXPECT_EQ(EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_ecb(), nullptr, key.data(), nullptr), 1);
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  Block out{};
  int len = 0;
  EXPECT_EQ(EVP_EncryptUpdate(ctx.get(), out.data(), &len, plain.data(), 16), 1);
  EXPECT_EQ(len, 16);
  return out;
}

TEST(AesTest, FipsAppendixC3WithKeyGroupsReversed) {
  Key key{};
  for (size_t i = 0; i < 32; ++i) key[i] = static_cast<uint8_t>(i);
  Block cipher = {0x8e, 0xa2, 0xb7, 0xca, 0x51, 0x67, 0x45, 0xbf,
                  0xea, 0xfc, 0x49, 0x90, 0x4b, 0x49, 0x60, 0x89};
  Block plain = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};

  Key buffer = ReverseGroupsOfFour(key);
  Block block = cipher;
  AesDecryptBlock(block.data(), AesExpandKey(buffer.data()));
  EXPECT_EQ(block, plain);

  // The example key given as it is does not decipher the block.
  block = cipher;
  AesDecryptBlock(block.data(), AesExpandKey(key.data()));
  EXPECT_NE(block, plain);
}

TEST(AesTest, KeyExpansionOfFipsAppendixA3) {
  Key key = {0x60, 0x3d, 0xeb, 0x10, 0x15, 0xca, 0x71, 0xbe, 0x2b, 0x73, 0xae,
             0xf0, 0x85, 0x7d, 0x77, 0x81, 0x1f, 0x35, 0x2c, 0x07, 0x3b, 0x61,
             0x08, 0xd7, 0x2d, 0x98, 0x10, 0xa3, 0x09, 0x14, 0xdf, 0xf4};
  Key buffer = ReverseGroupsOfFour(key);
  AesRoundKeys w = AesExpandKey(buffer.data());
  EXPECT_EQ(w[0], 0x603deb10u);
  EXPECT_EQ(w[8], 0x9ba35411u);
  EXPECT_EQ(w[12], 0xa8b09c1au);
  EXPECT_EQ(w[59], 0x706c631eu);
}

TEST(AesTest, AgreesWithOpenSslUnderByteReversedKey) {
  std::mt19937 rng(20261212);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 200; ++round) {
    Key buffer{};
    Block plain{};
    // The first round uses the all-zero key, which reverses to itself.
    if (round > 0) {
      for (auto& b : buffer) b = static_cast<uint8_t>(byte(rng));
    }
    for (auto& b : plain) b = static_cast<uint8_t>(byte(rng));
    const AesRoundKeys keys = AesExpandKey(buffer.data());
    const Block expected = OpenSslEncrypt(ReverseGroupsOfFour(buffer), plain);
    Block block = plain;
    AesEncryptBlock(block.data(), keys);
    ASSERT_EQ(block, expected) << "round " << round;
    AesDecryptBlock(block.data(), keys);
    ASSERT_EQ(block, plain) << "round " << round;
  }
}

}  // namespace
}  // namespace zorbel::util
