/*
 * Table-driven checks of the picture formats, plus a check that decimal sums stay exact. Each case
 * pairs a text with a formatting function and the string it must give. Importe reads the text with
 * LeerNumero before calling FormatoImporte, so unreadable or oversized texts show as "0.00".
 */
#include "printing/formatos.h"

#include <gtest/gtest.h>

namespace zorbel::printing {
namespace {

struct CasoFormato {
  const char* texto;
  // Any function taking a text works here, whether FormatoPrecio, FormatoCantidad or Importe.
  std::string (*formato)(std::string_view);
  const char* esperado;
};

std::string Importe(std::string_view texto) {
  return FormatoImporte(LeerNumero(texto));
}

TEST(FormatosTest, PictureFormatsOfAttributeTexts) {
  const CasoFormato casos[] = {
      {"1234567.891", Importe, "1,234,567.89"},
      {"999.995", Importe, "1,000.00"},
      {"100", Importe, "100.00"},
      {"0.5", Importe, "0.50"},
      {"-1234.5", Importe, "-1,234.50"},
      {"-0.001", Importe, "0.00"},  // no sign before a value that rounds to zero
      {" 12 ", Importe, "12.00"},
      {".5", Importe, "0.50"},
      // Unreadable or empty texts count as zero.
      {"", Importe, "0.00"},
      {"abc", Importe, "0.00"},
      {"1,000.00", Importe, "0.00"},
      {"1e3", Importe, "0.00"},
      {".", Importe, "0.00"},
      {"1000000000000", Importe, "0.00"},  // beyond twelve integer digits
      {"999999999999.99", Importe, "999,999,999,999.99"},
      // A unit price and a quantity print every decimal the document carries.
      {"12.345679", FormatoPrecio, "12.345679"},
      {"0.12345", FormatoPrecio, "0.12345"},
      {"1234.5", FormatoPrecio, "1,234.50"},
      {"10.100000", FormatoPrecio, "10.10"},
      {"007", FormatoPrecio, "7.00"},
      {"+1.5", FormatoPrecio, "1.50"},
      {"-0.000", FormatoPrecio, "0.00"},
      {"1.23456789", FormatoCantidad, "1.23456789"},
      {"2.000000", FormatoCantidad, "2"},
      {"2.5", FormatoCantidad, "2.5"},
      {"1234567.123456", FormatoCantidad, "1,234,567.123456"},
      {"0.000001", FormatoCantidad, "0.000001"},
      {"-3", FormatoCantidad, "-3"},
      {"1,5", FormatoCantidad, "0"},
      {"-", FormatoCantidad, "0"},
      {"", FormatoPrecio, "0.00"},
  };
  for (const CasoFormato& caso : casos) {
    // Adds the input text to a failure message, since several cases expect the same output.
    EXPECT_EQ(caso.formato(caso.texto), caso.esperado) << "'" << caso.texto << "'";
  }
}

// Each "0.1" reads as exactly 100000 micros, so ten of them make 1000000 with no binary rounding
// drift, and "1" prints with no decimals.
TEST(FormatosTest, SumsAreDecimal) {
  Decimal suma;
  for (int i = 0; i < 10; ++i) suma += LeerNumero("0.1");
  EXPECT_EQ(FormatoDecimal(suma, 0, 6), "1");
  EXPECT_EQ(LeerNumero("1.23456789").micros, 1234568);  // the seventh decimal rounds the sixth
  // 160000000 + 100000000 + 106670000 micros gives 366670000, which prints as "366.67".
  EXPECT_EQ(FormatoImporte(LeerNumero("160.00") + LeerNumero("100.00") + LeerNumero("106.67")),
            "366.67");
}

}  // namespace
}  // namespace zorbel::printing
