/*
 * gtest cases for the text helpers, each checking exact outputs for chosen inputs and the inputs
 * each function refuses. The ReadTextFile case writes each input into a folder named after the
 * process id under the temp directory, then removes it.
 */
#include "util/texto.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "util/plataforma.h"

namespace zorbel::util {
namespace {

TEST(ReplaceAllTest, SearchesAgainFromTheStart) {
  EXPECT_EQ(ReplaceAll(" ", "  ", "a     b"), "a b");
  // Blanks before a bar disappear even in runs: "  |" loses one blank per pass until none is left.
  EXPECT_EQ(ReplaceAll("|", " |", "|a  |b |  |c|"), "|a|b||c|");
  // A new occurrence that runs into the replacement is found too.
  EXPECT_EQ(ReplaceAll("b", "ab", "aaab"), "b");
}

TEST(ReplaceAllTest, EdgeCases) {
  EXPECT_EQ(ReplaceAll("z", "", "abc"), "abc");
  // An empty replacement deletes every occurrence.
  EXPECT_EQ(ReplaceAll("", "b", "abcb"), "ac");
  EXPECT_EQ(ReplaceAll("z", "q", "abc"), "abc");
  // The replacement "aa" contains the searched "a", so the call throws before replacing anything.
  EXPECT_THROW(ReplaceAll("aa", "a", "a"), std::invalid_argument);
}

TEST(Base64Test, KnownVectors) {
  struct Case {
    const char* bytes;
    const char* text;
  } cases[] = {{"", ""},
               {"f", "Zg=="},
               {"fo", "Zm8="},
               {"foo", "Zm9v"},
               {"foob", "Zm9vYg=="},
               {"fooba", "Zm9vYmE="},
               {"foobar", "Zm9vYmFy"},
               {"abc", "YWJj"}};
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeBase64(c.bytes), c.text);
    std::string s(c.bytes);
    EXPECT_EQ(Base64ToBytes(c.text), std::vector<uint8_t>(s.begin(), s.end())) << c.text;
  }
  EXPECT_EQ(EncodeBase64(std::string(1, '\0')), "AA==");
  // These bytes hit indexes 62 and 63, the last two alphabet characters.
  EXPECT_EQ(EncodeBase64(std::string("\xfb\xff\xbf", 3)), "+/+/");
}

TEST(Base64Test, RoundTripsEveryByteAndLength) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  // n takes 0, 37, 74, 111, 148, 185 and 222. These leave remainders 0, 1, 2, 0, 1, 2 and 0 modulo
  // 3, so every tail length is covered.
  for (size_t n = 0; n <= bytes.size(); n += 37) {
    std::string part = bytes.substr(0, n);
    EXPECT_EQ(Base64ToBytes(EncodeBase64(part)), std::vector<uint8_t>(part.begin(), part.end()));
  }
}

TEST(Base64Test, DecoderSkipsBlanksAndRefusesBadText) {
  std::vector<uint8_t> foobar = {'f', 'o', 'o', 'b', 'a', 'r'};
  EXPECT_EQ(Base64ToBytes(" Zm9v\r\nYmFy\n"), foobar);
  EXPECT_EQ(Base64ToBytes("Zm9vYg"), (std::vector<uint8_t>{'f', 'o', 'o', 'b'}));  // no padding
  // In order: a foreign character, a single leftover character, a letter after "=", padding after
  // a full group, too much padding, too little padding, only padding, and the URL-safe characters
  // "-" and "_".
  for (const char* bad : {"Zm9v*", "Zm9vY", "Zm=9v", "Zm9v=", "Zg===", "Zg=", "====", "Zm9v-_"}) {
    EXPECT_TRUE(Base64ToBytes(bad).empty()) << bad;
  }
}

TEST(ParseAmountTest, Numbers) {
  EXPECT_EQ(ParseAmount("$1,234.50"), 1234.5);
  EXPECT_EQ(ParseAmount("   "), 0.0);
  EXPECT_EQ(ParseAmount(""), 0.0);
  EXPECT_EQ(ParseAmount(" -12.5 "), -12.5);
  EXPECT_EQ(ParseAmount("+3"), 3.0);
  EXPECT_EQ(ParseAmount(".25"), 0.25);
  EXPECT_EQ(ParseAmount("1.5E3"), 1500.0);
  EXPECT_EQ(ParseAmount("1,2,3$"), 123.0);
}

TEST(ParseAmountTest, RefusesWhatIsNoNumber) {
  for (const char* bad : {"abc", "1.2.3", "12a", "1 234", "$", ",", "-", "inf", "nan", "0x10",
                          "--1", "1e999", "1e", "12,50%"}) {
    EXPECT_THROW(ParseAmount(bad), ConversionError) << bad;
  }
  try {
    ParseAmount("doce");
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "\"doce\" no es un importe válido");
  }
  // At most 255 characters, blanks included: 255 passes, 256 throws.
  EXPECT_EQ(ParseAmount(std::string(254, ' ') + "7"), 7.0);
  EXPECT_THROW(ParseAmount(std::string(255, ' ') + "7"), ConversionError);
}

TEST(ReadTextFileTest, JoinsLinesWithCrLf) {
  auto dir = std::filesystem::temp_directory_path() /
             ("zorbel_texto_" + std::to_string(util::IdDeEsteProceso()));
  std::filesystem::create_directories(dir);
  struct Case {
    std::string bytes;
    std::string text;
  } cases[] = {{"", ""},
               {"a", "a\r\n"},
               {"a\r\n", "a\r\n"},
               {"a\nb\rc\r\nd", "a\r\nb\r\nc\r\nd\r\n"},
               {"a\n\n", "a\r\n\r\n"},
               {"\xEF\xBB\xBF<x>\xC3\xB1</x>\n", "<x>\xC3\xB1</x>\r\n"}};
  auto path = dir / "f.txt";
  for (const auto& c : cases) {
    // Binary mode writes the line breaks exactly as given.
    std::ofstream(path, std::ios::binary) << c.bytes;
    EXPECT_EQ(ReadTextFile(path), c.text);
  }
  EXPECT_EQ(ReadTextFile(dir / "missing.txt"), std::nullopt);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zorbel::util
