#include "printing/reedqr.h"

#include <array>
#include <cstring>

namespace zorbel::printing::reedqr {

namespace {

struct Field {
  std::array<uint8_t, 512> exp;  // doubled so that exp[log a + log b] needs no modulo
  std::array<int, 256> log;
  // generators[n] holds the n coefficients of the generator of degree n.
  std::array<std::array<uint8_t, kMaxEcCodewords>, kMaxEcCodewords + 1> generators;
};

constexpr Field MakeField() {
  Field f{};
  int x = 1;
  for (int i = 0; i < 255; ++i) {
    f.exp[i] = static_cast<uint8_t>(x);
    f.log[x] = i;
    x <<= 1;
    if (x & 0x100) x ^= 0x11D;
  }
  for (int i = 255; i < 512; ++i) f.exp[i] = f.exp[i - 255];
  f.log[0] = 0;  // never used: zero is tested before every lookup

  auto mul = [&f](int a, int b) -> int {
    return (a == 0 || b == 0) ? 0 : f.exp[f.log[a] + f.log[b]];
  };
  for (int n = 1; n <= kMaxEcCodewords; ++n) {
    // poly[0..n], poly[0] the leading coefficient; multiply by (x - a^k) for each k.
    std::array<int, kMaxEcCodewords + 1> poly{};
    poly[0] = 1;
    for (int k = 0; k < n; ++k) {
      int root = f.exp[k];
      for (int j = k + 1; j >= 1; --j) poly[j] = poly[j] ^ mul(poly[j - 1], root);
    }
    for (int j = 0; j < n; ++j) f.generators[n][j] = static_cast<uint8_t>(poly[j + 1]);
  }
  return f;
}

constexpr Field kField = MakeField();

}  // namespace

uint8_t Multiply(uint8_t a, uint8_t b) {
  if (a == 0 || b == 0) return 0;
  return kField.exp[kField.log[a] + kField.log[b]];
}

std::span<const uint8_t> Generator(int n) {
  return {kField.generators[n].data(), static_cast<size_t>(n)};
}

void ErrorCorrection(std::span<const uint8_t> data, std::span<uint8_t> ec) {
  const int n = static_cast<int>(ec.size());
  const uint8_t* gen = kField.generators[n].data();
  int gen_log[kMaxEcCodewords];
  for (int j = 0; j < n; ++j) gen_log[j] = gen[j] == 0 ? -1 : kField.log[gen[j]];
  uint8_t rem[kMaxEcCodewords] = {};
  // Polynomial division by the generator, one data codeword at a time; the
  // remainder is the EC codewords.
  for (uint8_t d : data) {
    uint8_t factor = d ^ rem[0];
    std::memmove(rem, rem + 1, static_cast<size_t>(n - 1));
    rem[n - 1] = 0;
    if (factor == 0) continue;
    int lf = kField.log[factor];
    for (int j = 0; j < n; ++j) {
      if (gen_log[j] >= 0) rem[j] ^= kField.exp[lf + gen_log[j]];
    }
  }
  std::memcpy(ec.data(), rem, static_cast<size_t>(n));
}

}  // namespace zorbel::printing::reedqr
