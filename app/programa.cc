#include "app/programa.h"

#include <cstdlib>
#include <system_error>

namespace zorbel::app {

std::filesystem::path CarpetaPrograma(const char* argv0) {
  if (const char* env = std::getenv("ZORBEL_CARPETA"); env && *env) {
    return std::filesystem::absolute(env);
  }
  // A path in argv0 is taken as given, so that a link to the executable in an
  // installation folder (demo/zorbel) finds that folder's settings.
  std::error_code ec;
  std::string given = argv0 ? argv0 : "";
  if (given.find('/') != std::string::npos) {
    return std::filesystem::absolute(given, ec).lexically_normal().parent_path();
  }
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return exe.parent_path();
}

bool CargarAjustes(const std::filesystem::path& carpeta, util::Settings& settings,
                   std::string* err) {
  return settings.LoadFile(carpeta / kArchivoAjustes, err);
}

}  // namespace zorbel::app
