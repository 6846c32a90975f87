#include "util/strings.h"

#include <gtest/gtest.h>

namespace zorbel::util {
namespace {

TEST(StringsTest, Trim) {
  EXPECT_EQ(Trim(" \t\r\n a b \r\n"), "a b");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim(""), "");
  EXPECT_EQ(TrimRight("  a  "), "  a");
  EXPECT_EQ(Trim("\xC2\xA0x"), "\xC2\xA0x");  // only ASCII blanks and controls
}

TEST(StringsTest, Utf8LengthAndLeft) {
  struct Case {
    const char* text;
    size_t length;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"ÑÁé€", 4},
      {"\xF0\x9F\x98\x80x", 2},  // a 4-byte character
      {"\xFF\x80\x80", 3},       // no UTF-8: one each
      {"\xE0\x80\x80", 3},       // overlong form
      {"\xED\xA0\x80", 3},       // surrogate
      {"a\xC3", 2},              // cut short
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8Length(c.text), c.length) << c.text;
  EXPECT_EQ(Utf8Left("ÑÁé€", 2), "ÑÁ");
  EXPECT_EQ(Utf8Left("ab", 5), "ab");
}

TEST(StringsTest, Cp1252Conversions) {
  EXPECT_EQ(Utf8ToCp1252("ÑÁé€"), "\xD1\xC1\xE9\x80");
  EXPECT_EQ(Utf8ToCp1252("“x”…"), "\x93x\x94\x85");
  EXPECT_EQ(Utf8ToCp1252("ā日"), "??");
  EXPECT_EQ(Cp1252ToUtf8("\xD1\xC1\xE9\x80"), "ÑÁé€");
  std::string all;
  for (int b = 0x20; b < 0x100; ++b) {
    if (b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D) all += static_cast<char>(b);
  }
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

// An echo of typed text never carries a control character raw nor grows
// past its cut.
TEST(StringsTest, CitarEscapaYCorta) {
  struct Caso {
    std::string texto, cita;
  };
  const Caso casos[] = {
      {"P001", "P001"},
      {"1\n2\t3\r", "1\\n2\\t3\\r"},
      {std::string("1\x1B[31m\0", 7), "1\\x1B[31m\\x00"},
      {"a\x7F\xFF\xC3", "a\\x7F\\xFF\\xC3"},  // DEL, bytes that are no UTF-8
      {"\xC2\x85ÑÁ€", "\\u0085ÑÁ€"},          // a C1 control; letters stay
      {std::string(60, '9'), std::string(60, '9')},
      {std::string(100000, '9'), std::string(60, '9') + "…"},
      {std::string(59, 'x') + "ñññ", std::string(59, 'x') + "ñ…"},  // counts characters
  };
  for (const Caso& c : casos) EXPECT_EQ(Citar(c.texto), c.cita) << c.texto.substr(0, 70);
  EXPECT_EQ(Citar("abcdef", 3), "abc…");
}

TEST(StringsTest, Others) {
  EXPECT_EQ(ToLowerAscii("AbÑ"), "abÑ");
  EXPECT_EQ(ToUpperAscii("aBñ"), "ABñ");
  EXPECT_TRUE(StartsWith("abc", "ab"));
  EXPECT_FALSE(StartsWith("a", "ab"));
  EXPECT_EQ(ReplaceText("a  b", " ", "  "), "a    b");  // not searched again
  EXPECT_EQ(ReplaceText("abc", "", "x"), "abc");
}

}  // namespace
}  // namespace zorbel::util
