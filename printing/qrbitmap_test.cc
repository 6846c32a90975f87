#include "printing/qrbitmap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "printing/bitstring.h"
#include "printing/qrcode.h"

namespace zorbel::printing {
namespace {

// The penalty rules read one by one, cell by cell, to check the fast form.
int SlowPenalty(const std::vector<uint8_t>& m, int n) {
  auto at = [&](int x, int y) { return m[static_cast<size_t>(y) * n + x]; };
  int p = 0;
  for (int dir = 0; dir < 2; ++dir) {
    for (int a = 0; a < n; ++a) {
      auto cell = [&](int b) { return dir == 0 ? at(b, a) : at(a, b); };
      for (int b = 0; b < n; ++b) {
        if (b > 0 && cell(b - 1) == cell(b)) continue;
        int len = 1;
        while (b + len < n && cell(b + len) == cell(b)) ++len;
        if (len > 5) p += len - 2;
      }
      static const int kPattern[7] = {1, 0, 1, 1, 1, 0, 1};
      for (int b = 0; b + 7 <= n; ++b) {
        bool match = (b == 0 || cell(b - 1) == 0) && (b + 7 == n || cell(b + 7) == 0);
        for (int k = 0; k < 7 && match; ++k) match = cell(b + k) == kPattern[k];
        if (match) p += 40;
      }
    }
  }
  for (int y = 0; y + 1 < n; ++y)
    for (int x = 0; x + 1 < n; ++x)
      if (at(x, y) == at(x + 1, y) && at(x, y) == at(x, y + 1) && at(x, y) == at(x + 1, y + 1))
        p += 3;
  int dark = 0;
  for (uint8_t c : m) dark += c;
  int k = 100 * dark / (n * n);
  int d = std::abs(k - 50);
  if (d > 0 && d % 5 == 0) --d;
  return p + 10 * (d / 5);
}

std::vector<uint8_t> Rows(const std::vector<std::string>& rows) {
  std::vector<uint8_t> m;
  for (const auto& r : rows)
    for (char c : r) m.push_back(c == '#' ? 1 : 0);
  return m;
}

TEST(QRBitMapTest, PenaltyRules) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    int want;
  };
  const std::vector<Case> cases = {
      // Checkerboards have no runs, squares or finder-like sequences; 50 % dark.
      {"checkerboard", {"#.#.#.", ".#.#.#", "#.#.#.", ".#.#.#", "#.#.#.", ".#.#.#"}, 0},
      // 6 dark in row 0 add 4; 21 of 36 dark is 58 %: 10.
      {"run of six", {"######", ".#.#.#", "#.#.#.", ".#.#.#", "#.#.#.", ".#.#.#"}, 14},
      // A run of exactly five adds nothing; 20 of 36 is 55 %: 5 counts as 4, 0.
      {"run of five", {"#####.", ".#.#.#", "#.#.#.", ".#.#.#", "#.#.#.", ".#.#.#"}, 0},
      // One 2 x 2 dark square; 19 of 36 is 52 %.
      {"one square", {"##.#.#", "##.#.#", "#.#.#.", ".#.#.#", "#.#.#.", ".#.#.#"}, 3},
  };
  for (const Case& c : cases) {
    auto m = Rows(c.rows);
    EXPECT_EQ(TQRBitMap::Penalty(m.data(), 6), c.want) << c.name;
    EXPECT_EQ(SlowPenalty(m, 6), c.want) << c.name;
  }
  // Finder-like sequences count at the border and between light modules.
  auto m = Rows({"#.###.#..", ".........", "#.###.#..", ".........", ".........", ".........",
                 ".........", ".........", "........."});
  EXPECT_EQ(TQRBitMap::Penalty(m.data(), 9), SlowPenalty(m, 9));
  EXPECT_GE(TQRBitMap::Penalty(m.data(), 9), 80);
}

TEST(QRBitMapTest, PenaltyMatchesTheRulesOnRandomMatrices) {
  std::mt19937 rng(5);
  for (int n : {21, 25, 45, 57, 101, 173, 177}) {
    for (int round = 0; round < 6; ++round) {
      std::vector<uint8_t> m(static_cast<size_t>(n) * n);
      // Sparse, dense and even matrices, with long runs in some.
      int bias = round % 3;
      for (auto& c : m) c = static_cast<uint8_t>((rng() % 4) < static_cast<unsigned>(bias + 1));
      if (round >= 3) {
        for (int x = 0; x < n; ++x) m[static_cast<size_t>(x)] = 1;
      }
      EXPECT_EQ(TQRBitMap::Penalty(m.data(), n), SlowPenalty(m, n)) << n << " " << round;
    }
  }
}

bool MaskInverts(int mask, int i, int j) {
  switch (mask) {
    case 0:
      return (i + j) % 2 == 0;
    case 1:
      return i % 2 == 0;
    case 2:
      return j % 3 == 0;
    case 3:
      return (i + j) % 3 == 0;
    case 4:
      return (i / 2 + j / 3) % 2 == 0;
    case 5:
      return (i * j) % 2 + (i * j) % 3 == 0;
    case 6:
      return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    default:
      return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
  }
}

TEST(QRBitMapTest, ChosenMaskHasTheLowestPenaltyAndTheLowestNumberOnATie) {
  for (const char* text : {"A", "FACTURA 00001", "https://example.invalid/?id=1", "0000000000"}) {
    TQRCode qr;
    qr.set_code(text);
    ASSERT_TRUE(qr.Encode(nullptr));
    const TQRBitMap& done = *qr.matrix();
    const int n = done.getMaxX();
    // Undo the chosen mask and try every mask again, format and version light.
    std::vector<int> penalties;
    for (int m = 0; m < 8; ++m) {
      std::vector<uint8_t> dark(static_cast<size_t>(n) * n);
      for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
          int code = done.getBit(x, y);
          bool data =
              code == modulo::kDataDark || code == modulo::kDataLight || code == modulo::kUnset;
          bool d = done.isBlack(x, y);
          if (data && MaskInverts(done.mask(), y, x)) d = !d;
          if (data && MaskInverts(m, y, x)) d = !d;
          if (code == modulo::kFormatDark || code == modulo::kVersionDark) d = false;
          if (code == modulo::kFormatDark && x == 8 && y == n - 8) d = true;  // dark module
          dark[static_cast<size_t>(y) * n + x] = d;
        }
      }
      penalties.push_back(TQRBitMap::Penalty(dark.data(), n));
    }
    int best = 0;
    for (int m = 1; m < 8; ++m)
      if (penalties[m] < penalties[best]) best = m;
    EXPECT_EQ(done.mask(), best) << text;
  }
}

TEST(QRBitMapTest, FunctionPatternsOfVersion7) {
  TQRBitMap m(7);
  EXPECT_EQ(m.getMaxX(), 45);
  EXPECT_EQ(m.getBit(0, 0), modulo::kFinderDark);
  EXPECT_EQ(m.getBit(1, 1), modulo::kFinderLight);
  EXPECT_EQ(m.getBit(7, 7), modulo::kSeparatorLight);
  EXPECT_EQ(m.getBit(8, 6), modulo::kTimingDark);
  EXPECT_EQ(m.getBit(9, 6), modulo::kTimingLight);
  EXPECT_EQ(m.getBit(22, 22), modulo::kAlignmentDark);
  EXPECT_EQ(m.getBit(21, 22), modulo::kSeparatorLight);
  EXPECT_EQ(m.getBit(6, 6), modulo::kFinderDark);  // no alignment over a finder
  EXPECT_EQ(m.getBit(8, 45 - 8), modulo::kFormatDark);
  EXPECT_EQ(m.getBit(0, 8), modulo::kFormatLight);
  EXPECT_EQ(m.getBit(45 - 11, 0), modulo::kVersionLight);
  EXPECT_EQ(m.getBit(10, 10), modulo::kUnset);
  EXPECT_TRUE(TQRBitMap::isBlackValue(modulo::kDataDark));
  EXPECT_FALSE(TQRBitMap::isBlackValue(modulo::kUnset));
  EXPECT_FALSE(TQRBitMap::isBlackValue(modulo::kVersionLight));
}

TEST(BitStringTest, TakesFromBothEnds) {
  TBitString b;
  b.Append(0b101, 3);
  b.Append(0xABCD, 16);
  EXPECT_EQ(b.size(), 19u);
  EXPECT_EQ(b.TakeLast(4), 0xDu);
  EXPECT_EQ(b.TakeFirst(3), 0b101u);
  EXPECT_EQ(b.TakeFirst(8), 0xABu);
  // Four bits (0xC) remain; the four missing low bits read as ones.
  EXPECT_EQ(b.TakeFirst(8), 0xCFu);
  EXPECT_EQ(b.size(), 0u);
  b.Append(1, 1);
  EXPECT_EQ(b.TakeLast(8), 1u);
}

}  // namespace
}  // namespace zorbel::printing
