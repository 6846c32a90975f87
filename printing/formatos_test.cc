#include "printing/formatos.h"

#include <gtest/gtest.h>

namespace zorbel::printing {
namespace {

struct CasoFormato {
  const char* texto;
  std::string (*formato)(Decimal);
  const char* esperado;
};

TEST(FormatosTest, PictureFormatsOfAttributeTexts) {
  const CasoFormato casos[] = {
      {"2.000000", FormatoCantidad, "2"},
      {"2.5", FormatoCantidad, "2.5"},
      {"1234567.123456", FormatoCantidad, "1,234,567.123456"},
      {"1234.5", FormatoPrecio, "1,234.50"},
      {"0.12345", FormatoPrecio, "0.1235"},  // half away from zero
      {"10.1", FormatoPrecio, "10.10"},
      {"1234567.891", FormatoImporte, "1,234,567.89"},
      {"999.995", FormatoImporte, "1,000.00"},
      {"100", FormatoImporte, "100.00"},
      {"0.5", FormatoImporte, "0.50"},
      {"-1234.5", FormatoImporte, "-1,234.50"},
      {"-0.001", FormatoImporte, "0.00"},  // no sign before a value that rounds to zero
      {" 12 ", FormatoImporte, "12.00"},
      {".5", FormatoImporte, "0.50"},
      {"1.23456789", FormatoCantidad, "1.234568"},  // seventh decimal rounds the sixth
      // Unreadable or empty texts count as zero.
      {"", FormatoImporte, "0.00"},
      {"abc", FormatoImporte, "0.00"},
      {"1,000.00", FormatoImporte, "0.00"},
      {"1e3", FormatoImporte, "0.00"},
      {".", FormatoImporte, "0.00"},
      {"-", FormatoCantidad, "0"},
      {"1000000000000", FormatoImporte, "0.00"},  // beyond twelve integer digits
      {"999999999999.99", FormatoImporte, "999,999,999,999.99"},
  };
  for (const CasoFormato& caso : casos) {
    EXPECT_EQ(caso.formato(LeerNumero(caso.texto)), caso.esperado) << "'" << caso.texto << "'";
  }
}

TEST(FormatosTest, SumsAreDecimal) {
  Decimal suma;
  for (int i = 0; i < 10; ++i) suma += LeerNumero("0.1");
  EXPECT_EQ(FormatoDecimal(suma, 0, 6), "1");
  EXPECT_EQ(FormatoImporte(LeerNumero("160.00") + LeerNumero("100.00") + LeerNumero("106.67")),
            "366.67");
}

}  // namespace
}  // namespace zorbel::printing
