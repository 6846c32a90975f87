/*
 * On POSIX, makes a FIFO in the folder and pairs it with /dev/zero as inputs to refuse, and offers
 * a symbolic link to the document plus /dev/full as outputs.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "admin/archivos_ajenos_prueba.h"

namespace zorbel::admin::prueba {

namespace fs = std::filesystem;

std::vector<NoRegular> EntradasNoRegulares(const fs::path& carpeta) {
  const fs::path fifo = carpeta / "fifo";
  EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << fifo;
  return {{"/dev/zero", "un dispositivo"}, {fifo, "una tubería (FIFO)"}};
}

std::vector<fs::path> SalidasAjenas(const fs::path& carpeta, const fs::path& documento) {
  fs::create_symlink(documento, carpeta / "enlace.pdf");
  return {carpeta / "enlace.pdf", "/dev/full"};
}

}  // namespace zorbel::admin::prueba
