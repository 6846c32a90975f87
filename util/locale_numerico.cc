#include "util/locale_numerico.h"

#include <clocale>

namespace zorbel::util {

void FijarLocaleNumerico() {
  std::setlocale(LC_NUMERIC, "C");
}

std::string FormatoDouble(double value, std::chars_format formato, int precision) {
  // Room for the widest fixed form of a double (309 integer digits) with a
  // generous precision; to_chars never writes past it.
  char buf[400];
  const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value, formato, precision);
  return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}

}  // namespace zorbel::util
