#include "util/currency.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace zorbel::util {
namespace {

TEST(CurrencyFormatTest, CurrencyRoundsItsExactValueHalfAwayFromZero) {
  struct Case {
    int64_t raw;
    const char* amount;
    const char* two;
  } cases[] = {
      {0, "0.00", "0.00"},
      {50, "0.01", "0.01"},
      {49, "0.00", "0.00"},
      {-50, "-0.01", "-0.01"},
      {-49, "0.00", "0.00"},  // no "-0.00"
      {12345, "1.23", "1.23"},
      {12350, "1.24", "1.24"},
      {12250, "1.23", "1.23"},  // half away from zero, not to even
      {9999950, "1,000.00", "1000.00"},
      {12345678900000, "1,234,567,890.00", "1234567890.00"},
      {-12345678900000, "-1,234,567,890.00", "-1234567890.00"},
      {std::numeric_limits<int64_t>::min(), "-922,337,203,685,477.58", "-922337203685477.58"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatAmount(Currency::FromRaw(c.raw)), c.amount) << c.raw;
    EXPECT_EQ(FormatTwoDecimals(Currency::FromRaw(c.raw)), c.two) << c.raw;
  }
}

TEST(CurrencyFormatTest, DoubleRoundsItsFifteenDigitDecimal) {
  struct Case {
    double value;
    const char* amount;
  } cases[] = {
      {0.0, "0.00"},
      {-0.0, "0.00"},
      {-0.004, "0.00"},
      {0.005, "0.01"},
      {1.005, "1.01"},  // 1.00499999999999989... in binary
      {2.675, "2.68"},
      {1.125, "1.13"},
      {-1.125, "-1.13"},
      {999.995, "1,000.00"},
      {1234567.891, "1,234,567.89"},
      {0.1 + 0.2, "0.30"},
      {1e20, "100,000,000,000,000,000,000.00"},
      {1e-10, "0.00"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatAmount(c.value), c.amount) << c.value;
  EXPECT_EQ(FormatTwoDecimals(1234567.5), "1234567.50");
  EXPECT_EQ(FormatTwoDecimals(-2.675), "-2.68");
  EXPECT_EQ(FormatAmount(NAN), "NAN");
  EXPECT_EQ(FormatTwoDecimals(-INFINITY), "-INF");
}

}  // namespace
}  // namespace zorbel::util
