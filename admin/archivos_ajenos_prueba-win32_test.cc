/*
 * On Windows, only the NUL device is an input to refuse, and no outputs are offered.
 */
#include "admin/archivos_ajenos_prueba.h"

namespace zorbel::admin::prueba {

namespace fs = std::filesystem;

std::vector<NoRegular> EntradasNoRegulares(const fs::path&) {
  return {{"NUL", "un dispositivo"}};
}

std::vector<fs::path> SalidasAjenas(const fs::path&, const fs::path&) {
  return {};
}

}  // namespace zorbel::admin::prueba
