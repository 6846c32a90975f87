#pragma once
// Money of the issuing run: a signed 64-bit fixed-point number holding the
// value times 10000 (four decimals), like the platform's Currency type.

#include <cstdint>
#include <string>

namespace zorbel::util {

class Currency {
 public:
  constexpr Currency() = default;
  static constexpr Currency FromRaw(int64_t raw) {
    Currency c;
    c.raw_ = raw;
    return c;
  }
  static constexpr Currency FromInt(int64_t units) { return FromRaw(units * 10000); }
  // Rounds value * 10000 to the nearest integer, ties to even.
  static Currency FromDouble(double value);

  constexpr int64_t raw() const { return raw_; }
  double ToDouble() const { return static_cast<double>(raw_) / 10000.0; }
  // Decimal text with four decimals, point as mark, no grouping ("-12.3400").
  std::string ToText() const;

  friend constexpr Currency operator+(Currency a, Currency b) { return FromRaw(a.raw_ + b.raw_); }
  friend constexpr Currency operator-(Currency a, Currency b) { return FromRaw(a.raw_ - b.raw_); }
  Currency& operator+=(Currency o) {
    raw_ += o.raw_;
    return *this;
  }
  Currency& operator-=(Currency o) {
    raw_ -= o.raw_;
    return *this;
  }
  friend constexpr auto operator<=>(Currency, Currency) = default;

 private:
  int64_t raw_ = 0;
};

// Two-decimal texts of the issuing run, as the platform's FormatFloat wrote
// them: rounded to two decimals half away from zero, "-" before negative
// amounts (never before an amount that rounds to zero).
//
// FormatAmount gives the "###,###,##0.00" form ("1,234,567.50", "0.00");
// FormatTwoDecimals the "0.00" form ("1234567.50").
//
// A Currency is rounded on its exact decimal value. A double is first written
// with 15 significant digits, the way the platform read a binary float, and
// that decimal text is rounded: 1.005 (stored as 1.00499999999999989...)
// gives "1.01", and 2.675 gives "2.68". NaN gives "NAN", infinities "INF" and
// "-INF".
std::string FormatAmount(Currency value);
std::string FormatAmount(double value);
std::string FormatTwoDecimals(Currency value);
std::string FormatTwoDecimals(double value);

}  // namespace zorbel::util
