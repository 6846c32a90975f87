#include "util/zona_horaria.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace zorbel::util {
namespace {

bool HayZonas() {
  return std::filesystem::exists("/usr/share/zoneinfo/America/Mexico_City");
}

// The issuer's wall clock, whatever zone the machine runs in.
TEST(ZonaHorariaTest, LocalTimeOfNamedZones) {
  if (!HayZonas()) GTEST_SKIP() << "sin la base de zonas horarias en /usr/share/zoneinfo";
  struct Caso {
    const char* zona;
    int64_t utc;
    DateTime local;
  };
  const Caso casos[] = {
      // Mexico City has had no daylight saving since 30 Oct 2022: UTC-6.
      {"America/Mexico_City", 1781272800, {2026, 6, 12, 8, 0, 0}},   // 2026-06-12 14:00 UTC
      {"America/Mexico_City", 1765540800, {2025, 12, 12, 6, 0, 0}},  // 2025-12-12 12:00 UTC
      // Summer time still applied in 2022.
      {"America/Mexico_City", 1656000000, {2022, 6, 23, 11, 0, 0}},  // UTC-5
      // Border zones keep US daylight saving.
      {"America/Tijuana", 1781272800, {2026, 6, 12, 7, 0, 0}},   // UTC-7
      {"America/Tijuana", 1765540800, {2025, 12, 12, 4, 0, 0}},  // UTC-8
      {"America/Cancun", 1781272800, {2026, 6, 12, 9, 0, 0}},    // UTC-5
      {"UTC", 0, {1970, 1, 1, 0, 0, 0}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(std::string(caso.zona) + " " + std::to_string(caso.utc));
    std::string error;
    auto z = ZonaHoraria::Cargar(caso.zona, &error);
    ASSERT_TRUE(z) << error;
    EXPECT_EQ(z->Local(caso.utc), caso.local) << z->Local(caso.utc).Iso();
  }
}

TEST(ZonaHorariaTest, UnknownOrUnsafeNamesAreRefused) {
  if (!HayZonas()) GTEST_SKIP() << "sin la base de zonas horarias en /usr/share/zoneinfo";
  for (const char* nombre : {"America/Nowhere", "../../etc/passwd", "/etc/localtime", "",
                             "America/../../../etc/hostname"}) {
    SCOPED_TRACE(nombre);
    std::string error;
    EXPECT_FALSE(ZonaHoraria::Cargar(nombre, &error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace zorbel::util
