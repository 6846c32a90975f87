/*
 * Checks that a UTF-8 value with accents survives being set in the environment and read back, and
 * that UTC calendar time converts back to the same instant.
 */
#include "util/plataforma.h"

#include <gtest/gtest.h>

namespace zorbel::util {
namespace {

TEST(Plataforma, UnaVariableDeEntornoGuardaSuTextoUtf8) {
  ASSERT_TRUE(FijarVariableDeEntorno("ZORBEL_PRUEBA_PLATAFORMA", "C:\\Facturación\\Ñandú"));
  EXPECT_EQ(VariableDeEntorno("ZORBEL_PRUEBA_PLATAFORMA").value_or("(nada)"),
            "C:\\Facturación\\Ñandú");
  BorrarVariableDeEntorno("ZORBEL_PRUEBA_PLATAFORMA");
  EXPECT_FALSE(VariableDeEntorno("ZORBEL_PRUEBA_PLATAFORMA"));
}

TEST(Plataforma, LaHoraUtcVaYVuelve) {
  // 2026-06-12 14:00:00 UTC, and the last second of a leap year.
  for (const std::time_t t : {std::time_t{1781272800}, std::time_t{1735689599}}) {
    const std::tm utc = HoraUtc(t);
    EXPECT_EQ(InstanteDeUtc(utc), t);
  }
  const std::tm fin = HoraUtc(1735689599);
  EXPECT_EQ(fin.tm_year + 1900, 2024);
  // tm_yday counts from 0, so 365 is the 366th day, December 31 of a leap year.
  EXPECT_EQ(fin.tm_yday, 365);
  EXPECT_EQ(fin.tm_hour, 23);
}

}  // namespace
}  // namespace zorbel::util
