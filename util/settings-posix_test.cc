#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "util/settings.h"

namespace zorbel::util {
namespace {

// A FIFO at the settings file's name once blocked the start of every
// program; it, a folder or a device is refused, saying what it is.
TEST(SettingsPosixTest, ASettingsFileThatIsNoFileIsRefusedAtOnce) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("zorbel_settings_fifo_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path path = dir / "zorbel.ini";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  const struct {
    std::filesystem::path ruta;
    const char* clase;
  } kCasos[] = {
      {path, "una tubería (FIFO)"}, {dir, "una carpeta"}, {"/dev/zero", "un dispositivo"}};
  for (const auto& caso : kCasos) {
    Settings s;
    std::string err;
    EXPECT_FALSE(s.LoadFile(caso.ruta, &err));
    EXPECT_EQ(err, "No se pudo leer el archivo de configuración: " + caso.ruta.string() +
                       " no es un archivo regular: es " + caso.clase);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zorbel::util
