#include "printing/qrsegments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorbel::printing::qr {
namespace {

using Mode = TQRCodeEncoding;

std::vector<Segment> Auto(std::string_view text, int group = 0) {
  return Segments({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, Mode::AUTO, group);
}

TEST(QRSegmentsTest, AutoModeChoice) {
  struct Case {
    const char* name;
    std::string text;
    int group;
    std::vector<Segment> want;
  };
  const std::vector<Case> cases = {
      {"ten digits alone are one numeric segment", "0123456789", 0, {{Mode::NUMERIC, 0, 10}}},
      {"byte stretch then six digits switches to numeric",
       "abc123456",
       0,
       {{Mode::BYTE, 0, 3}, {Mode::NUMERIC, 3, 9}}},
      {"byte stretch then five digits stays byte", "abc12345", 0, {{Mode::BYTE, 0, 8}}},
      {"versions 10-26 need eight digits after bytes", "abc1234567", 1, {{Mode::BYTE, 0, 10}}},
      {"versions 10-26: eight digits",
       "abc12345678",
       1,
       {{Mode::BYTE, 0, 3}, {Mode::NUMERIC, 3, 11}}},
      {"six alphanumerics at the start", "ABCDEFabc", 0, {{Mode::ALPHA, 0, 6}, {Mode::BYTE, 6, 9}}},
      {"five alphanumerics then a byte value start in byte", "ABCDEa", 0, {{Mode::BYTE, 0, 6}}},
      {"alphanumerics up to the end", "ABC", 0, {{Mode::ALPHA, 0, 3}}},
      {"digits that stop at a byte value before four", "123a", 0, {{Mode::BYTE, 0, 4}}},
      {"four digits then a byte value", "1234a", 0, {{Mode::NUMERIC, 0, 4}, {Mode::BYTE, 4, 5}}},
      // T3 is 6 in versions 1-9: five digits before a letter start alphanumeric.
      {"five digits then a letter", "12345A", 0, {{Mode::ALPHA, 0, 6}}},
      {"six digits then a letter", "123456A", 0, {{Mode::NUMERIC, 0, 6}, {Mode::ALPHA, 6, 7}}},
      {"alphanumeric stretch ended by thirteen digits",
       "ABCDEF1234567890123",
       0,
       {{Mode::ALPHA, 0, 6}, {Mode::NUMERIC, 6, 19}}},
      {"twelve digits stay alphanumeric", "ABCDEF123456789012", 0, {{Mode::ALPHA, 0, 18}}},
      {"byte stretch ended by eleven alphanumerics",
       "abcDEFGHIJKLMN",
       0,
       {{Mode::BYTE, 0, 3}, {Mode::ALPHA, 3, 14}}},
      {"Kanji between bytes",
       "a\x88\x9f"
       "b",
       0,
       {{Mode::BYTE, 0, 1}, {Mode::KANJI, 1, 3}, {Mode::BYTE, 3, 4}}},
      {"an invalid second byte is no Kanji", "\x88\x20", 0, {{Mode::BYTE, 0, 2}}},
      {"a lone lead byte at the end is a byte", "\x88", 0, {{Mode::BYTE, 0, 1}}},
      {"empty input has no segment", "", 0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Auto(c.text, c.group), c.want) << c.name;
}

TEST(QRSegmentsTest, WithoutKanjiAShiftJisPairStaysBytes) {
  std::string text =
      "Jos\xE9 \xE9"
      "Ax";
  std::span<const uint8_t> in{reinterpret_cast<const uint8_t*>(text.data()), text.size()};
  EXPECT_EQ(Segments(in, Mode::AUTO, 0, false), (std::vector<Segment>{{Mode::BYTE, 0, 8}}));
  EXPECT_EQ(Segments(in, Mode::AUTO, 0, true)[1], (Segment{Mode::KANJI, 5, 7}));
}

TEST(QRSegmentsTest, SingleModeStopsAtTheFirstValueItCannotHold) {
  std::string text = "12345ABC";
  std::span<const uint8_t> in{reinterpret_cast<const uint8_t*>(text.data()), text.size()};
  EXPECT_EQ(Segments(in, Mode::NUMERIC, 0), (std::vector<Segment>{{Mode::NUMERIC, 0, 5}}));
  EXPECT_EQ(Segments(in, Mode::ALPHA, 0), (std::vector<Segment>{{Mode::ALPHA, 0, 8}}));
  EXPECT_EQ(Segments(in, Mode::KANJI, 0), (std::vector<Segment>{{Mode::KANJI, 0, 0}}));
}

TEST(QRSegmentsTest, CountThatDoesNotFitItsWidthMakesTheStreamUnusable) {
  std::string text(256, 'a');
  std::span<const uint8_t> in{reinterpret_cast<const uint8_t*>(text.data()), text.size()};
  TBitString bits;
  std::vector<Segment> segments = {{Mode::BYTE, 0, 256}};
  EXPECT_FALSE(AppendSegments(in, segments, 0, &bits));
  bits.Clear();
  EXPECT_TRUE(AppendSegments(in, segments, 1, &bits));
  EXPECT_EQ(bits.size(), 4u + 16u + 256u * 8u);
}

}  // namespace
}  // namespace zorbel::printing::qr
