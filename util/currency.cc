#include "util/currency.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "util/locale_numerico.h"

namespace zorbel::util {

Currency Currency::FromDouble(double value) {
  return FromRaw(static_cast<int64_t>(std::nearbyint(value * 10000.0)));
}

std::string Currency::ToText() const {
  int64_t a = raw_ < 0 ? -raw_ : raw_;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s%lld.%04lld", raw_ < 0 ? "-" : "",
                static_cast<long long>(a / 10000), static_cast<long long>(a % 10000));
  return buf;
}

namespace {

// A rounded amount as text: sign, integer digits (no leading zeros but one),
// and exactly two decimal digits.
struct Rounded {
  bool negative = false;
  std::string integer;
  std::string cents;
};

Rounded RoundCurrency(Currency value) {
  // Magnitude in unsigned arithmetic so that the most negative raw value works.
  uint64_t magnitude =
      value.raw() < 0 ? 0 - static_cast<uint64_t>(value.raw()) : static_cast<uint64_t>(value.raw());
  uint64_t cents = magnitude / 100 + (magnitude % 100 >= 50 ? 1 : 0);
  Rounded r;
  r.negative = value.raw() < 0 && cents != 0;
  r.integer = std::to_string(cents / 100);
  char two[3];
  std::snprintf(two, sizeof two, "%02u", static_cast<unsigned>(cents % 100));
  r.cents = two;
  return r;
}

// Adds one to a decimal digit string, carrying to the left.
void Increment(std::string& digits) {
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
}

Rounded RoundDouble(double value) {
  // "d.dddddddddddddde+XX": fifteen significant digits, correctly rounded.
  const std::string buf = FormatoDouble(std::fabs(value), std::chars_format::scientific, 14);
  std::string_view text(buf);
  size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e))
    if (c != '.') digits += c;
  int exponent = std::atoi(buf.c_str() + e + 1);

  // Integer and fraction digits of the 15-digit value.
  std::string integer, fraction;
  int point = exponent + 1;  // digits before the decimal point
  if (point <= 0) {
    integer = "0";
    fraction = std::string(static_cast<size_t>(-point), '0') + digits;
  } else if (static_cast<size_t>(point) >= digits.size()) {
    integer = digits + std::string(static_cast<size_t>(point) - digits.size(), '0');
  } else {
    integer = digits.substr(0, static_cast<size_t>(point));
    fraction = digits.substr(static_cast<size_t>(point));
  }
  fraction.resize(std::max<size_t>(fraction.size(), 3), '0');

  std::string kept = integer + fraction.substr(0, 2);
  if (fraction[2] >= '5') Increment(kept);  // the dropped digits are at least one half
  size_t nonzero = kept.find_first_not_of('0');
  if (nonzero == std::string::npos)
    kept = "000";
  else
    kept.erase(0, std::min(nonzero, kept.size() - 3));

  Rounded r;
  r.negative = std::signbit(value) && nonzero != std::string::npos;
  r.integer = kept.substr(0, kept.size() - 2);
  r.cents = kept.substr(kept.size() - 2);
  return r;
}

std::string Grouped(const std::string& integer) {
  std::string out;
  size_t n = integer.size();
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += integer[i];
  }
  return out;
}

std::string NotFinite(double value) {
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

}  // namespace

std::string FormatAmount(Currency value) {
  Rounded r = RoundCurrency(value);
  return (r.negative ? "-" : "") + Grouped(r.integer) + "." + r.cents;
}

std::string FormatAmount(double value) {
  if (!std::isfinite(value)) return NotFinite(value);
  Rounded r = RoundDouble(value);
  return (r.negative ? "-" : "") + Grouped(r.integer) + "." + r.cents;
}

std::string FormatTwoDecimals(Currency value) {
  Rounded r = RoundCurrency(value);
  return (r.negative ? "-" : "") + r.integer + "." + r.cents;
}

std::string FormatTwoDecimals(double value) {
  if (!std::isfinite(value)) return NotFinite(value);
  Rounded r = RoundDouble(value);
  return (r.negative ? "-" : "") + r.integer + "." + r.cents;
}

}  // namespace zorbel::util
