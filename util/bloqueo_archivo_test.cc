#include "util/bloqueo_archivo.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace zorbel::util {
namespace {

namespace fs = std::filesystem;
using Estado = BloqueoArchivo::Estado;

class BloqueoArchivoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zorbel_bloqueo_" + std::to_string(::getpid()));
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
  EXPECT_EQ(dueno, ::getpid());
  EXPECT_EQ(segundo, nullptr);
  primero.reset();
  EXPECT_FALSE(fs::exists(archivo_));
  EXPECT_EQ(Tomar(&segundo, &dueno), Estado::tomado);
}

TEST_F(BloqueoArchivoTest, UnProcesoMatadoNoDejaElBloqueo) {
  int aviso[2];
  ASSERT_EQ(::pipe(aviso), 0);
  const pid_t hijo = ::fork();
  ASSERT_GE(hijo, 0);
  if (hijo == 0) {
    std::unique_ptr<BloqueoArchivo> b;
    pid_t d = 0;
    std::string error;
    const bool ok = BloqueoArchivo::Tomar(archivo_, &b, &d, &error) == Estado::tomado;
    (void)!::write(aviso[1], ok ? "1" : "0", 1);
    ::pause();
    ::_exit(0);
  }
  char leido = 0;
  ASSERT_EQ(::read(aviso[0], &leido, 1), 1);
  ASSERT_EQ(leido, '1');
  std::unique_ptr<BloqueoArchivo> b;
  pid_t dueno = 0;
  EXPECT_EQ(Tomar(&b, &dueno), Estado::ocupado);
  EXPECT_EQ(dueno, hijo);
  ::kill(hijo, SIGKILL);
  ::waitpid(hijo, nullptr, 0);
  ::close(aviso[0]);
  ::close(aviso[1]);
  // The dead holder's file is still there; its lock is not.
  EXPECT_EQ(Tomar(&b, &dueno), Estado::tomado);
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
