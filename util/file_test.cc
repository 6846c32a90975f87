#include "util/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace zorbel::util {
namespace {

namespace fs = std::filesystem;

class ReadInputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zorbel_file_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return dir_ / name;
  }
  fs::path dir_;
};

TEST_F(ReadInputFileTest, ReadsARegularFileUpToTheLimit) {
  std::string error;
  EXPECT_EQ(ReadInputFile(Write("a", "0123456789"), &error, 10), "0123456789");
  EXPECT_EQ(ReadInputFile(Write("vacio", ""), &error), "");
  EXPECT_EQ(error, "");
}

// Each of these once blocked for ever (a FIFO without a writer) or grew
// until the process was killed (/dev/zero).
TEST_F(ReadInputFileTest, RefusesWhatIsNotARegularFileOfTheSize) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  const fs::path grande = Write("grande", "0123456789X");
  struct Case {
    fs::path path;
    std::string error;
  } cases[] = {
      {dir_ / "fifo",
       (dir_ / "fifo").string() + " no es un archivo regular: es una tubería (FIFO)"},
      {"/dev/zero", "/dev/zero no es un archivo regular: es un dispositivo"},
      {dir_, dir_.string() + " no es un archivo regular: es una carpeta"},
      {dir_ / "falta", "no existe el archivo " + (dir_ / "falta").string()},
      {grande, grande.string() + " pesa 11 bytes, más que el máximo de 10 bytes"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(ReadInputFile(c.path, &error, 10), std::nullopt) << c.path;
    EXPECT_EQ(error, c.error);
  }
  std::string error;
  EXPECT_EQ(ReadInputFile(grande, &error, 1024u * 1024u), "0123456789X");
  fs::resize_file(grande, kMaxInputFileBytes + 1);
  EXPECT_EQ(ReadInputFile(grande, &error), std::nullopt);
  EXPECT_EQ(error, grande.string() + " pesa 33554433 bytes, más que el máximo de 32 MB");
}

}  // namespace
}  // namespace zorbel::util
