#pragma once
// An exact decimal with six decimals: the unit prices, quantities, rates and
// exchange rates of a CFDI (money has four, util::Currency). A signed 64-bit
// integer holds the value times 1,000,000, so the range is about ±9.2e12.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/currency.h"

namespace zorbel::util {

class Decimal {
 public:
  static constexpr int64_t kUnidad = 1000000;

  constexpr Decimal() = default;
  static constexpr Decimal FromRaw(int64_t raw) {
    Decimal d;
    d.raw_ = raw;
    return d;
  }
  static constexpr Decimal FromInt(int64_t units) { return FromRaw(units * kUnidad); }
  // Exact: four decimals fit in six.
  static constexpr Decimal FromCurrency(Currency c) { return FromRaw(c.raw() * 100); }
  // "-12.5", "0.106667", "7": an optional "-", digits, an optional point
  // with up to six digits after it, nothing else. Nothing for any other
  // text, more than six decimals or a value out of range.
  static std::optional<Decimal> Parse(std::string_view texto);
  // The double as the platform read it, written with 15 significant digits,
  // then rounded to six decimals half away from zero: 150.5 gives 150.5
  // exactly and 0.1 gives 0.1. Nothing when not finite or out of range.
  static std::optional<Decimal> FromDouble(double valor);

  constexpr int64_t raw() const { return raw_; }
  double ToDouble() const { return static_cast<double>(raw_) / kUnidad; }
  // The shortest exact text: no grouping, no trailing zeros, no point for a
  // whole number ("150.5", "-0.25", "0").
  std::string Texto() const;
  // All six decimals, no grouping ("0.160000", "-3.000000").
  std::string TextoSeisDecimales() const;

  friend constexpr Decimal operator+(Decimal a, Decimal b) { return FromRaw(a.raw_ + b.raw_); }
  friend constexpr Decimal operator-(Decimal a, Decimal b) { return FromRaw(a.raw_ - b.raw_); }
  friend constexpr auto operator<=>(Decimal, Decimal) = default;

 private:
  int64_t raw_ = 0;
};

}  // namespace zorbel::util
