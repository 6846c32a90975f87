/*
 * Tests that Settings reads a key=value file and returns its values through typed getters, that
 * environment variables take precedence over the file, and that Dump hides secret values. Each
 * test gets its own directory under the system temp folder. Write stores the file that LoadFile
 * reads. TearDown clears the two variables that EnvironmentOverridesTheFile sets.
 */
#include "util/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "util/plataforma.h"

namespace zorbel::util {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder name keeps two test binaries running at once from sharing one
    // file.
    dir_ = std::filesystem::temp_directory_path() /
           ("zorbel_settings_" + std::to_string(IdDeEsteProceso()));
    std::filesystem::create_directories(dir_);
    path_ = dir_ / "zorbel.ini";
  }
  void TearDown() override {
    // Without this, the values set in one test would stay in the process and reach later tests,
    // which read the environment unless they turn it off.
    BorrarVariableDeEntorno("ZORBEL_BD_MOTOR");
    BorrarVariableDeEntorno("ZORBEL_BD_TIEMPO_ESPERA");
    std::filesystem::remove_all(dir_);
  }
  // Binary mode writes "\r\n" byte for byte, so the parser sees CRLF on every platform.
  void Write(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }

  std::filesystem::path dir_, path_;
};

TEST_F(SettingsTest, ReadsFileWithCommentsBlanksCrLfAndByteOrderMark) {
  Write(
      "\xEF\xBB\xBF"
      "bd.motor = postgresql\r\n\r\n# comment\r\n; other\r\n"
      "bd.clave=s3cr=t\r\nbd.tiempo_espera= 15 \r\n");
  Settings s;
  // Turned off so that a ZORBEL_BD_* variable in the runner's environment cannot replace the
  // values read from the file.
  s.set_use_environment(false);
  std::string err;
  ASSERT_TRUE(s.LoadFile(path_, &err)) << err;
  EXPECT_EQ(s.Get(setting::kBdMotor), "postgresql");
  // Only the first '=' splits key from value, so the second '=' stays in the value.
  EXPECT_EQ(s.Get(setting::kBdClave), "s3cr=t");
  // " 15 " is trimmed and parses as 15, so the default 40 is not used.
  EXPECT_EQ(s.GetInt(setting::kBdTiempoEspera, 40), 15);
  EXPECT_EQ(s.Get("nada", "x"), "x");
  EXPECT_EQ(s.Find("nada"), std::nullopt);
}

TEST_F(SettingsTest, MissingFileIsNoErrorButALineWithoutEqualsIs) {
  Settings s;
  std::string err;
  EXPECT_TRUE(s.LoadFile(dir_ / "missing.ini", &err));
  Write("bd.motor=sqlite\nbasura\n");
  EXPECT_FALSE(s.LoadFile(path_, &err));
  EXPECT_NE(err.find("Línea 2"), std::string::npos) << err;
}

TEST_F(SettingsTest, EnvironmentOverridesTheFile) {
  Settings s;
  s.Set(setting::kBdMotor, "sqlite");
  EXPECT_EQ(Settings::EnvName(setting::kBdTiempoEspera), "ZORBEL_BD_TIEMPO_ESPERA");
  FijarVariableDeEntorno("ZORBEL_BD_MOTOR", "postgresql");
  // A leading blank still parses, giving 25.
  FijarVariableDeEntorno("ZORBEL_BD_TIEMPO_ESPERA", " 25");
  EXPECT_EQ(s.Get(setting::kBdMotor), "postgresql");
  EXPECT_EQ(s.GetInt(setting::kBdTiempoEspera, 40), 25);
  s.set_use_environment(false);
  // The value given to Set was never replaced; the environment only took precedence while it was
  // on.
  EXPECT_EQ(s.Get(setting::kBdMotor), "sqlite");
}

TEST_F(SettingsTest, BoolsAndInts) {
  Settings s;
  s.set_use_environment(false);
  s.Set("a", "Sí");
  s.Set("b", "NO");
  s.Set("c", "quizá");
  s.Set("d", "12x");
  EXPECT_TRUE(s.GetBool("a", false));
  EXPECT_FALSE(s.GetBool("b", true));
  // "quizá" is neither a yes nor a no, so the default is returned.
  EXPECT_TRUE(s.GetBool("c", true));
  EXPECT_EQ(s.GetInt("d", 7), 7);
  EXPECT_EQ(s.GetInt("c", 7), 7);
}

TEST_F(SettingsTest, DumpMasksSecrets) {
  Settings s;
  s.set_use_environment(false);
  s.Set(setting::kBdMotor, "sqlite");
  s.Set(setting::kBdClave, "s3creta");
  s.Set(setting::kClaveCifrado, "0123456789");
  std::string dump = s.Dump();
  // Keys come out sorted. Both secrets become exactly eight asterisks, although one has 7
  // characters and the other 10.
  EXPECT_EQ(dump, "bd.clave=********\nbd.motor=sqlite\nclave.cifrado=********\n");
  EXPECT_EQ(dump.find("s3creta"), std::string::npos);
}

}  // namespace
}  // namespace zorbel::util
