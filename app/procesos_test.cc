// The real program starter, once against real programs.
#include "app/procesos.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "util/file.h"

namespace zorbel::app {
namespace {

namespace fs = std::filesystem;

TEST(ArranqueRealTest, StartsTheProgramWithItsOneArgumentOrSaysWhyNot) {
  const fs::path dir = fs::temp_directory_path() / ("zorbel_arranque_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path programa = dir / "Timbrado.exe";
  ASSERT_TRUE(util::WriteFileAtomic(programa, "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.arg\"\n"));
  fs::permissions(programa, fs::perms::owner_all);

  ArranqueReal arranque;
  std::string error;
  ASSERT_TRUE(arranque.Abrir(programa, "/f/a b_.xml,/f/,a b", &error)) << error;
  // The starter does not wait: wait here for the child to finish.
  while (waitpid(-1, nullptr, 0) > 0) {
  }
  EXPECT_EQ(util::ReadFile(dir.string() + "/Timbrado.exe.arg"), "/f/a b_.xml,/f/,a b");

  EXPECT_FALSE(arranque.Abrir(dir / "falta.exe", "x", &error));
  EXPECT_FALSE(error.empty());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zorbel::app
