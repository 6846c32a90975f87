#include "util/clock.h"

#include <cstdio>
#include <ctime>

#include "util/plataforma.h"

namespace zorbel::util {

std::string DateTime::Iso() const {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", year, month, day, hour, minute,
                second);
  return buf;
}

std::string DateTime::Display() const {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", day, month, year, hour, minute,
                second);
  return buf;
}

DateTime RealClock::Now() const {
  std::time_t t = std::time(nullptr);
  const std::tm local = HoraLocal(t);
  return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour,        local.tm_min,     local.tm_sec};
}

}  // namespace zorbel::util
