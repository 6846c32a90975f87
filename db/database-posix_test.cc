// The PostgreSQL engine's own connection text (libpq's), where that engine
// is linked: POSIX builds. On Windows PostgreSQL is reached through ODBC.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "db/database.h"

namespace zorbel::db {
namespace {

util::Settings Ajustes() {
  util::Settings s;
  s.set_use_environment(false);
  return s;
}

TEST(OpenTest, ConnectionValuesWithBlanksAndQuotesArriveWhole) {
  // A URI with every value percent-encoded (in libpq's order of options);
  // bd.clave replaces the setting's password and the program's time-out
  // any given.
  EXPECT_EQ(
      ConexionPostgresql("host=h port=5432 dbname='mi base' password=vieja connect_timeout=99", 7,
                         "dos  esp'\\"),
      "postgresql://?dbname=mi%20base&host=h&port=5432&connect_timeout=7&"
      "password=dos%20%20esp%27%5C");
  EXPECT_EQ(ConexionPostgresql("host=h password='a b'", 3, ""),
            "postgresql://?password=a%20b&host=h&connect_timeout=3");
  try {
    ConexionPostgresql("host=h password='se cre", 3, "");
    FAIL();
  } catch (const DbError& e) {
    EXPECT_NE(std::string(e.what()).find("bd.conexion"), std::string::npos) << e.what();
    EXPECT_EQ(std::string(e.what()).find("se cre"), std::string::npos) << e.what();
  }

  const char* pg = std::getenv("ZORBEL_TEST_PG");
  if (pg == nullptr || *pg == '\0') GTEST_SKIP() << "ZORBEL_TEST_PG no está definido";
  auto s = Ajustes();
  s.Set(util::setting::kBdMotor, "postgresql");
  s.Set(util::setting::kBdConexion, std::string(pg) + " application_name='dos  esp \\' y \\\\'");
  s.Set(util::setting::kBdClave, "clave con espacios");
  auto bd = Open(s, "");
  EXPECT_EQ(bd->QueryOne("SELECT current_setting('application_name') AS a")->Strict("a"),
            "dos  esp ' y \\");
}

}  // namespace
}  // namespace zorbel::db
