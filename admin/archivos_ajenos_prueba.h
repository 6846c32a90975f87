#pragma once
// For the tests of zorbel-admin's file inputs and outputs: the things that
// exist under a name and are no regular file, as each system has them (a
// device, a FIFO, a link). One file per system defines them.

#include <filesystem>
#include <string>
#include <vector>

namespace zorbel::admin::prueba {

struct NoRegular {
  std::filesystem::path ruta;
  std::string clase;  // as the refusal names it: "un dispositivo", ...
};

// Inputs that must be refused before a byte is read (none blocks, none
// grows without end), made in `carpeta` where they need making. A folder is
// common to every system and not among them.
std::vector<NoRegular> EntradasNoRegulares(const std::filesystem::path& carpeta);

// Outputs that exist and are no common file of their own, made in `carpeta`
// where they need making (`documento`: the file a link points to).
std::vector<std::filesystem::path> SalidasAjenas(const std::filesystem::path& carpeta,
                                                 const std::filesystem::path& documento);

}  // namespace zorbel::admin::prueba
