#include "util/proceso_hijo.h"

#include <gtest/gtest.h>

namespace zorbel::util {
namespace {

// What CommandLineToArgvW and the C runtime give back is the argument
// itself; the expected lines follow their documented parsing rules.
TEST(LineaDeOrdenesWindows, CadaArgumentoLlegaEntero) {
  const struct {
    std::string arg;
    std::string citado;
  } casos[] = {
      {"simple", "simple"},
      {"", "\"\""},
      {"C:\\Facturación\\Ñandú\\zorbel.exe", "C:\\Facturación\\Ñandú\\zorbel.exe"},
      {"con espacio", "\"con espacio\""},
      {"tab\there", "\"tab\there\""},
      {"di \"hola\"", "\"di \\\"hola\\\"\""},
      {"a\"b", "\"a\\\"b\""},
      // A trailing backslash would escape the closing quote if not doubled.
      {"C:\\Program Files\\", "\"C:\\Program Files\\\\\""},
      {"C:\\sin espacio\\\\", "\"C:\\sin espacio\\\\\\\\\""},
      // Backslashes before a quote: doubled, plus one for the quote.
      {"a\\\"b c", "\"a\\\\\\\"b c\""},
      // Backslashes elsewhere are literal.
      {"a\\\\b c", "\"a\\\\b c\""},
      {"AAA010101AAA/PROD1;2;10.50", "AAA010101AAA/PROD1;2;10.50"},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(LineaDeOrdenesWindows({caso.arg}), caso.citado) << caso.arg;
  }
  EXPECT_EQ(LineaDeOrdenesWindows({"zorbel.exe", "a b", "", "c"}), "zorbel.exe \"a b\" \"\" c");
}

}  // namespace
}  // namespace zorbel::util
