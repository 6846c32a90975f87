#include "app/programa.h"

#include <system_error>

#include "util/plataforma.h"
#include "util/ruta.h"

namespace zorbel::app {

std::filesystem::path CarpetaPrograma(const char* argv0) {
  if (const auto env = util::VariableDeEntorno("ZORBEL_CARPETA"); env && !env->empty()) {
    return std::filesystem::absolute(util::RutaDeUtf8(*env));
  }
  // A path in argv0 is taken as given, so that a link to the executable in an
  // installation folder (demo/zorbel) finds that folder's settings.
  std::error_code ec;
  // argv0 is text: UTF-8 on POSIX, and on Windows the executable's manifest
  // makes the ANSI code page UTF-8 (a path made from a char string would be
  // read byte by byte there, "Facturación" becoming "FacturaciÃ³n").
  const std::filesystem::path given = util::RutaDeUtf8(argv0 ? argv0 : "");
  if (given.has_parent_path()) {
    return std::filesystem::absolute(given, ec).lexically_normal().parent_path();
  }
  return util::RutaDelEjecutable().parent_path();
}

bool CargarAjustes(const std::filesystem::path& carpeta, util::Settings& settings,
                   std::string* err) {
  return settings.LoadFile(carpeta / kArchivoAjustes, err);
}

}  // namespace zorbel::app
