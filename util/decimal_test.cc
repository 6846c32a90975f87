#include "util/decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace zorbel::util {
namespace {

TEST(DecimalTest, ParsesExactlyAndWritesBothForms) {
  struct Caso {
    const char* texto;
    int64_t raw;
    const char* corto;
    const char* seis;
  };
  const Caso casos[] = {
      {"0", 0, "0", "0.000000"},
      {"150.5", 150500000, "150.5", "150.500000"},
      {"0.106667", 106667, "0.106667", "0.106667"},
      {"-12.340", -12340000, "-12.34", "-12.340000"},
      {"7.", 7000000, "7", "7.000000"},
      {".5", 500000, "0.5", "0.500000"},
      {"-0.000001", -1, "-0.000001", "-0.000001"},
      {"9223372036854.775807", std::numeric_limits<int64_t>::max(), "9223372036854.775807",
       "9223372036854.775807"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.texto);
    const std::optional<Decimal> d = Decimal::Parse(c.texto);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->raw(), c.raw);
    EXPECT_EQ(d->Texto(), c.corto);
    EXPECT_EQ(d->TextoSeisDecimales(), c.seis);
  }
  EXPECT_EQ(Decimal::FromRaw(std::numeric_limits<int64_t>::min()).TextoSeisDecimales(),
            "-9223372036854.775808");
}

TEST(DecimalTest, RefusesWhatIsNotAnExactSixDecimalNumber) {
  for (const char* t : {"", "-", ".", "1.2345678", "1,000", " 1", "1 ", "+1", "1e3", "1.2.3", "--1",
                        "9223372036854.775808", "99999999999999"}) {
    EXPECT_FALSE(Decimal::Parse(t)) << t;
  }
}

TEST(DecimalTest, CurrencyConvertsExactly) {
  EXPECT_EQ(Decimal::FromCurrency(Currency::FromRaw(106667)).TextoSeisDecimales(), "10.666700");
  EXPECT_EQ(Decimal::FromCurrency(Currency::FromRaw(-5)).Texto(), "-0.0005");
}

// A double is read as its 15 significant digits, then rounded to six
// decimals half away from zero: never the binary expansion.
TEST(DecimalTest, DoubleIsReadAsFifteenDigitsThenRounded) {
  struct Caso {
    double valor;
    const char* texto;
  };
  const Caso casos[] = {
      {150.5, "150.5"},
      {0.1, "0.1"},
      {0.16, "0.16"},
      {1.0000005, "1.000001"},
      {-1.0000005, "-1.000001"},
      {-0.0000004, "0"},
      {2.0 / 3.0, "0.666667"},
      {1e-30, "0"},
      {99999999999.999, "99999999999.999"},
      {1e12, "1000000000000"},
  };
  for (const Caso& c : casos) {
    const std::optional<Decimal> d = Decimal::FromDouble(c.valor);
    ASSERT_TRUE(d) << c.texto;
    EXPECT_EQ(d->Texto(), c.texto);
  }
  EXPECT_EQ(Decimal::FromDouble(-0.0000004)->raw(), 0);
  EXPECT_FALSE(Decimal::FromDouble(1e13));
  EXPECT_FALSE(Decimal::FromDouble(std::nan("")));
  EXPECT_FALSE(Decimal::FromDouble(-INFINITY));
}

}  // namespace
}  // namespace zorbel::util
