#include "util/bloqueo_archivo.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "util/plataforma.h"

namespace zorbel::util {
namespace {

namespace fs = std::filesystem;
using Estado = BloqueoArchivo::Estado;

class BloqueoArchivoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zorbel_bloqueo_" + std::to_string(IdDeEsteProceso()));
    archivo_ = dir_ / "bloqueos" / "7.lock";
  }
  void TearDown() override { fs::remove_all(dir_); }

  Estado Tomar(std::unique_ptr<BloqueoArchivo>* b, pid_t* dueno) {
    std::string error;
    const Estado e = BloqueoArchivo::Tomar(archivo_, b, dueno, &error);
    EXPECT_NE(e, Estado::error) << error;
    return e;
  }

  fs::path dir_, archivo_;
};

TEST_F(BloqueoArchivoTest, UnSoloDuenoQueSeNombraYQueLoSuelta) {
  std::unique_ptr<BloqueoArchivo> primero, segundo;
  pid_t dueno = -1;
  ASSERT_EQ(Tomar(&primero, &dueno), Estado::tomado);
  EXPECT_EQ(Tomar(&segundo, &dueno), Estado::ocupado);
  EXPECT_EQ(dueno, IdDeEsteProceso());
  EXPECT_EQ(segundo, nullptr);
  primero.reset();
  EXPECT_FALSE(fs::exists(archivo_));
  EXPECT_EQ(Tomar(&segundo, &dueno), Estado::tomado);
}

TEST_F(BloqueoArchivoTest, UnaCarpetaQueNoSePuedeCrearEsUnError) {
  fs::create_directories(dir_);
  { std::ofstream(dir_ / "bloqueos") << "no es carpeta"; }
  std::unique_ptr<BloqueoArchivo> b;
  pid_t dueno = 0;
  std::string error;
  EXPECT_EQ(BloqueoArchivo::Tomar(archivo_, &b, &dueno, &error), Estado::error);
  EXPECT_NE(error.find("bloqueos"), std::string::npos) << error;
}

}  // namespace
}  // namespace zorbel::util
