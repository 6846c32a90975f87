#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "util/bloqueo_archivo.h"

namespace zorbel::util {
namespace {

namespace fs = std::filesystem;
using Estado = BloqueoArchivo::Estado;

TEST(BloqueoArchivoPosixTest, UnProcesoMatadoNoDejaElBloqueo) {
  const fs::path dir =
      fs::temp_directory_path() / ("zorbel_bloqueo_k" + std::to_string(::getpid()));
  const fs::path archivo = dir / "bloqueos" / "7.lock";
  auto Tomar = [&](std::unique_ptr<BloqueoArchivo>* b, pid_t* dueno) {
    std::string error;
    const Estado e = BloqueoArchivo::Tomar(archivo, b, dueno, &error);
    EXPECT_NE(e, Estado::error) << error;
    return e;
  };
  int aviso[2];
  ASSERT_EQ(::pipe(aviso), 0);
  const pid_t hijo = ::fork();
  ASSERT_GE(hijo, 0);
  if (hijo == 0) {
    std::unique_ptr<BloqueoArchivo> b;
    pid_t d = 0;
    std::string error;
    const bool ok = BloqueoArchivo::Tomar(archivo, &b, &d, &error) == Estado::tomado;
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
  b.reset();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zorbel::util
