#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "util/file.h"

namespace zorbel::util {
namespace {

namespace fs = std::filesystem;

// Each of these once blocked for ever (a FIFO without a writer) or grew
// until the process was killed (/dev/zero).
TEST(ReadInputFilePosixTest, RefusesFifosAndDevices) {
  const fs::path dir =
      fs::temp_directory_path() / ("zorbel_file_fifo_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  struct Case {
    fs::path path;
    std::string error;
  } cases[] = {
      {dir / "fifo", (dir / "fifo").string() + " no es un archivo regular: es una tubería (FIFO)"},
      {"/dev/zero", "/dev/zero no es un archivo regular: es un dispositivo"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_EQ(ReadInputFile(c.path, &error, 10), std::nullopt) << c.path;
    EXPECT_EQ(error, c.error);
  }
  fs::remove_all(dir);
}

// Readable and writable by the owner alone from the start.
TEST(PrivateFilePosixTest, ModeIs0600) {
  const fs::path dir =
      fs::temp_directory_path() / ("zorbel_file_priv_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const mode_t previa = ::umask(0);  // the most open mask: the file still is 0600
  ASSERT_TRUE(WriteFilePrivate(dir / "a.key", "x"));
  ASSERT_TRUE(CreatePrivateFile(dir / "b.db"));
  ::umask(previa);
  for (const char* nombre : {"a.key", "b.db"}) {
    struct stat st {};
    ASSERT_EQ(::stat((dir / nombre).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << nombre;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zorbel::util
