// The real program starter, once against real programs.
#include "facturacion/procesos.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "util/file.h"
#include "util/plataforma.h"

namespace zorbel::facturacion {
namespace {

namespace fs = std::filesystem;

// Each argument reaches the program as given (no shell); the run waits for
// it, and stops it at the limit.
TEST(ArranqueRealTest, RunsTheProgramWithItsArgumentsAndWaitsWithALimit) {
  const fs::path dir =
      fs::temp_directory_path() / ("zorbel_arranque_" + std::to_string(util::IdDeEsteProceso()));
  fs::create_directories(dir);
  const fs::path programa = dir / "timbrar";
  ASSERT_TRUE(util::WriteFileAtomic(
      programa,
      "#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.arg\"\n[ \"$1\" = lento ] && sleep 5\n"
      "[ \"$1\" = falla ] && exit 4\nexit 0\n"));
  fs::permissions(programa, fs::perms::owner_all);

  ArranqueReal arranque;
  std::string error;
  ASSERT_TRUE(arranque.Ejecutar(programa, {"/f/a b_.xml", "$(touch x);", "a b"}, 5000, &error))
      << error;
  EXPECT_EQ(util::ReadFile(dir / "timbrar.arg"), "/f/a b_.xml|$(touch x);|a b|");
  EXPECT_FALSE(fs::exists("x"));

  EXPECT_FALSE(arranque.Ejecutar(programa, {"falla"}, 5000, &error));
  EXPECT_EQ(error, "terminó con el código 4");
  EXPECT_FALSE(arranque.Ejecutar(programa, {"lento"}, 200, &error));
  EXPECT_EQ(error, "no terminó en 200 ms");
  EXPECT_FALSE(arranque.Ejecutar(dir / "falta", {"x"}, 1000, &error));
  EXPECT_FALSE(error.empty());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zorbel::facturacion
