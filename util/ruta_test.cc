/*
 * Tests the UTF-8/UTF-16 conversions both ways on text a user might type, including a character
 * outside the Basic Multilingual Plane. It checks that each kind of invalid UTF-8 is replaced with
 * U+FFFD per rejected byte and reported as invalid. It also writes, lists and reads back a file
 * whose folder and name contain accented letters.
 */
#include "util/ruta.h"

#include <gtest/gtest.h>

#include "util/file.h"

namespace zorbel::util {
namespace {

TEST(Utf16, IdaYVueltaDeLoQueEscribeUnUsuario) {
  struct Caso {
    const char* utf8;
    std::u16string utf16;
  };
  const Caso casos[] = {
      {"", u""},
      {"C:\\Facturación\\Ñandú", u"C:\\Facturación\\Ñandú"},
      {"€ 100", u"€ 100"},
      {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},  // outside the BMP: a surrogate pair
  };
  for (const Caso& caso : casos) {
    // Starts false so the test shows that the call sets it true.
    bool valido = false;
    EXPECT_EQ(Utf16DeUtf8(caso.utf8, &valido), caso.utf16) << caso.utf8;
    EXPECT_TRUE(valido) << caso.utf8;
    EXPECT_EQ(Utf8DeUtf16(caso.utf16), caso.utf8);
  }
}

TEST(Utf16, LoQueNoEsUtf8SeReemplazaYSeDice) {
  const struct {
    const char* utf8;
    std::u16string utf16;
  } casos[] = {
      {"a\xFF"
       "b",
       u"a\xFFFD"
       "b"},                                              // a byte no sequence starts with
      {"\xC3", u"\xFFFD"},                                // cut at the end
      {"\xC0\xAF", u"\xFFFD\xFFFD"},                      // overlong "/"
      {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},            // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},  // past U+10FFFF
      {"Latin-1 \xF1", u"Latin-1 \xFFFD"},
  };
  for (const auto& caso : casos) {
    // Starts true so the call must set it false.
    bool valido = true;
    EXPECT_EQ(Utf16DeUtf8(caso.utf8, &valido), caso.utf16) << caso.utf8;
    EXPECT_FALSE(valido) << caso.utf8;
  }
  EXPECT_EQ(Utf8DeUtf16(u"x\xD800"), "x\xEF\xBF\xBD");  // a lone surrogate
}

TEST(Ruta, UnNombreConAcentosSeEscribeYSeLeeComoSeDio) {
  // The folder name goes through Utf8DeRuta and RutaDeUtf8, so the accented name is never read in
  // the narrow system encoding.
  const std::string carpeta =
      Utf8DeRuta(std::filesystem::temp_directory_path()) + "/zorbel-ruta-Facturación";
  const std::filesystem::path ruta = RutaDeUtf8(carpeta + "/Ñandú.xml");
  std::filesystem::create_directories(ruta.parent_path());
  ASSERT_TRUE(WriteFileAtomic(ruta, "ñ"));
  EXPECT_EQ(Utf8DeRuta(ruta), carpeta + "/Ñandú.xml");
  bool hallado = false;
  // The name is searched for in the directory listing, so the name as stored, and not only the
  // path given, must match the UTF-8 text.
  for (const auto& e : std::filesystem::directory_iterator(RutaDeUtf8(carpeta))) {
    hallado = hallado || Utf8DeRuta(e.path().filename()) == "Ñandú.xml";
  }
  EXPECT_TRUE(hallado);
  EXPECT_EQ(ReadInputFile(ruta, nullptr).value_or(""), "ñ");
  std::filesystem::remove_all(RutaDeUtf8(carpeta));
}

}  // namespace
}  // namespace zorbel::util
