#pragma once
// For the tests of zorbel-admin's commands: a command run as an operator
// runs it, with what it prints kept.

#include <filesystem>
#include <sstream>
#include <string>

#include "admin/comandos.h"
#include "util/settings.h"

namespace zorbel::admin::prueba {

struct Salida {
  int codigo;
  std::string out, err;
};

using Comando = int (*)(const Args&, Contexto&);

// Runs `cmd` with `args` in the program folder `carpeta`, `entrada` on its
// standard input.
inline Salida Correr(Comando cmd, const Args& args, util::Settings& ajustes,
                     const std::filesystem::path& carpeta, const std::string& entrada = "") {
  std::istringstream in(entrada);
  std::ostringstream out, err;
  Contexto ctx{ajustes, carpeta, in, out, err};
  const int codigo = cmd(args, ctx);
  return {codigo, out.str(), err.str()};
}

// The same with settings of its own that read no environment.
inline Salida CorrerSinAjustes(Comando cmd, const Args& args, const std::string& entrada = "") {
  util::Settings ajustes;
  ajustes.set_use_environment(false);
  return Correr(cmd, args, ajustes, "/tmp", entrada);
}

}  // namespace zorbel::admin::prueba
