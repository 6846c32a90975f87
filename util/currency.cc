#include "util/currency.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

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

}  // namespace zorbel::util
