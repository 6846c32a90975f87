#include "util/file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "util/plataforma.h"
#include "util/ruta.h"

namespace zorbel::util {
namespace {

namespace fs = std::filesystem;

class ReadInputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zorbel_file_" + std::to_string(IdDeEsteProceso()));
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

// A folder, a missing file and one over the limit, on every system.
TEST_F(ReadInputFileTest, RefusesWhatIsNotARegularFileOfTheSize) {
  const fs::path grande = Write("grande", "0123456789X");
  struct Case {
    fs::path path;
    std::string error;
  } cases[] = {
      {dir_, Utf8DeRuta(dir_) + " no es un archivo regular: es una carpeta"},
      {dir_ / "falta", "no existe el archivo " + Utf8DeRuta(dir_ / "falta")},
      {grande, Utf8DeRuta(grande) + " pesa 11 bytes, más que el máximo de 10 bytes"},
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
  EXPECT_EQ(error, Utf8DeRuta(grande) + " pesa 33554433 bytes, más que el máximo de 32 MB");
}

// Replacing, creating only when new, and writing to disk: the target is the
// old file or the whole new one, and no temporary is left beside it.
TEST_F(ReadInputFileTest, WritesReplaceOrRefuseWhole) {
  const fs::path a = dir_ / "a.xml";
  ASSERT_TRUE(WriteFileAtomic(a, "uno"));
  ASSERT_TRUE(WriteFileAtomic(a, "dos"));
  EXPECT_EQ(ReadFile(a), "dos");
  bool exists = false;
  EXPECT_FALSE(WriteNewFileAtomic(a, "tres", &exists));
  EXPECT_TRUE(exists);
  EXPECT_EQ(ReadFile(a), "dos");
  ASSERT_TRUE(WriteNewFileAtomic(dir_ / "b.xml", "nuevo", &exists));
  EXPECT_FALSE(exists);
  ASSERT_TRUE(WriteFileDurable(a, "timbrado\r\n"));
  EXPECT_EQ(ReadFile(a), "timbrado\r\n");
  EXPECT_FALSE(WriteFileDurable(dir_ / "no" / "hay" / "carpeta", "x"));
  EXPECT_TRUE(CreatePrivateFile(dir_ / "c.db"));
  EXPECT_FALSE(CreatePrivateFile(dir_ / "c.db"));
  ASSERT_TRUE(WriteFilePrivate(dir_ / "d.key", "llave"));
  EXPECT_EQ(ReadFile(dir_ / "d.key"), "llave");
  std::vector<std::string> nombres;
  for (const auto& e : fs::directory_iterator(dir_))
    nombres.push_back(Utf8DeRuta(e.path().filename()));
  std::sort(nombres.begin(), nombres.end());
  EXPECT_EQ(nombres, (std::vector<std::string>{"a.xml", "b.xml", "c.db", "d.key"}));
}

// What the private writers leave is private, and what the others leave is
// not: the check the callers' tests rely on, without asking which system.
TEST_F(ReadInputFileTest, PrivateFilesAreSeenPrivateAndOthersNot) {
  ASSERT_TRUE(WriteFilePrivate(dir_ / "a.key", "llave"));
  ASSERT_TRUE(CreatePrivateFile(dir_ / "b.db"));
  ASSERT_TRUE(WriteFileAtomic(dir_ / "c.db", "datos"));
  EXPECT_TRUE(IsPrivate(dir_ / "a.key"));
  EXPECT_TRUE(IsPrivate(dir_ / "b.db"));
  EXPECT_FALSE(IsPrivate(dir_ / "c.db"));
  ASSERT_TRUE(MakePrivate(dir_ / "c.db"));
  EXPECT_TRUE(IsPrivate(dir_ / "c.db"));
  EXPECT_FALSE(IsPrivate(dir_ / "no-existe"));
}

}  // namespace
}  // namespace zorbel::util
