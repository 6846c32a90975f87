// The real program starter, once against a real program: this same test
// program, started with the children's filter first and the arguments after.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "facturacion/procesos.h"
#include "util/file.h"
#include "util/plataforma.h"
#include "util/ruta.h"

namespace zorbel::facturacion {
namespace {

namespace fs = std::filesystem;

// The child: writes its arguments after the filter, one "|" after each, to
// the file ZORBEL_PRUEBA_ARRANQUE names; then "falla" ends it with code 4
// and "lento" keeps it running.
TEST(ArranqueRealHijo, Timbrar) {
  const auto destino = util::VariableDeEntorno("ZORBEL_PRUEBA_ARRANQUE");
  if (!destino) GTEST_SKIP() << "solo como proceso hijo";
  const std::vector<std::string> args = util::ArgumentosDelPrograma(0, nullptr);
  std::string texto;
  for (size_t i = 1; i < args.size(); ++i) texto += args[i] + "|";
  ASSERT_TRUE(util::WriteFileAtomic(util::RutaDeUtf8(*destino), texto));
  if (args.size() > 1 && args[1] == "lento") std::this_thread::sleep_for(std::chrono::seconds(60));
  if (args.size() > 1 && args[1] == "falla") std::exit(4);
}

// Each argument reaches the program as given; the run waits for it, and
// stops it at the limit.
TEST(ArranqueRealTest, RunsTheProgramWithItsArgumentsAndWaitsWithALimit) {
  const fs::path dir =
      fs::temp_directory_path() / ("zorbel_arranque_" + std::to_string(util::IdDeEsteProceso()));
  fs::create_directories(dir);
  const fs::path archivo = dir / "timbrar.arg";
  ASSERT_TRUE(util::FijarVariableDeEntorno("ZORBEL_PRUEBA_ARRANQUE", util::Utf8DeRuta(archivo)));
  const fs::path programa = util::RutaDelEjecutable();
  const std::string filtro = "--gtest_filter=ArranqueRealHijo.Timbrar";

  ArranqueReal arranque;
  std::string error;
  EXPECT_TRUE(arranque.Ejecutar(
      programa, {filtro, "C:\\f\\a b_.xml", "\"%PATH%\" & echo x", "a b\\", "Ñandú"}, 60000,
      &error))
      << error;
  EXPECT_EQ(util::ReadFile(archivo).value_or("(nada)"),
            "C:\\f\\a b_.xml|\"%PATH%\" & echo x|a b\\|Ñandú|");

  EXPECT_FALSE(arranque.Ejecutar(programa, {filtro, "falla"}, 60000, &error));
  EXPECT_EQ(error, "terminó con el código 4");
  EXPECT_FALSE(arranque.Ejecutar(programa, {filtro, "lento"}, 200, &error));
  EXPECT_EQ(error, "no terminó en 200 ms");
  EXPECT_FALSE(arranque.Ejecutar(dir / "falta.exe", {"x"}, 1000, &error));
  EXPECT_FALSE(error.empty());
  util::BorrarVariableDeEntorno("ZORBEL_PRUEBA_ARRANQUE");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zorbel::facturacion
