#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "util/bloqueo_archivo.h"
#include "util/plataforma.h"
#include "util/proceso_hijo.h"
#include "util/ruta.h"

namespace zorbel::util {
namespace {

namespace fs = std::filesystem;
using Estado = BloqueoArchivo::Estado;

// The child: this same test program, holding the lock until it is killed.
TEST(BloqueoArchivoWin32Hijo, TomaYEspera) {
  const auto archivo = VariableDeEntorno("ZORBEL_PRUEBA_BLOQUEO");
  if (!archivo) GTEST_SKIP() << "solo como proceso hijo";
  std::unique_ptr<BloqueoArchivo> b;
  pid_t dueno = 0;
  std::string error;
  const bool ok = BloqueoArchivo::Tomar(RutaDeUtf8(*archivo), &b, &dueno, &error) == Estado::tomado;
  std::printf("tomado=%ld\n", ok ? IdDeEsteProceso() : 0L);
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::seconds(60));
}

// TerminateProcess, as a run killed from the task manager: the holder is
// named while it lives, and its lock goes with it.
TEST(BloqueoArchivoWin32, UnProcesoTerminadoNoDejaElBloqueo) {
  const fs::path dir = fs::temp_directory_path() / RutaDeUtf8("zorbel_bloqueo_Ñ");
  const fs::path archivo = dir / "7.lock";
  ASSERT_TRUE(FijarVariableDeEntorno("ZORBEL_PRUEBA_BLOQUEO", Utf8DeRuta(archivo)));
  std::unique_ptr<BloqueoArchivo> b;
  pid_t dueno = 0;
  std::string error;
  {
    ProcesoHijo hijo(
        {Utf8DeRuta(RutaDelEjecutable()), "--gtest_filter=BloqueoArchivoWin32Hijo.TomaYEspera"},
        "tomado=");
    ASSERT_NE(hijo.Linea(), "");
    const long pid_hijo = std::stol(hijo.Linea().substr(7));
    ASSERT_NE(pid_hijo, 0);
    EXPECT_EQ(BloqueoArchivo::Tomar(archivo, &b, &dueno, &error), Estado::ocupado) << error;
    EXPECT_EQ(dueno, pid_hijo);
  }
  BorrarVariableDeEntorno("ZORBEL_PRUEBA_BLOQUEO");
  EXPECT_EQ(BloqueoArchivo::Tomar(archivo, &b, &dueno, &error), Estado::tomado) << error;
  b.reset();
  EXPECT_FALSE(fs::exists(archivo));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zorbel::util
