#include "admin/clave_entrada.h"

#include <iostream>
#include <string>

#include "app/consola.h"
#include "util/terminal.h"

namespace zorbel::admin {

std::optional<crypto::SecretText> LeerClave(Contexto& ctx, const char* pregunta) {
  std::string linea;
  // Room for any password up front, so no copy is left behind by a
  // reallocation while the line is read.
  linea.reserve(1024);
  bool leida = false;
  if (ctx.in.rdbuf() == std::cin.rdbuf() && util::EntradaEsTerminal()) {
    auto respuesta = app::TerminalPrompt(ctx.in, ctx.err).PedirTexto(pregunta, true);
    if (respuesta) {
      linea = *respuesta;
      crypto::Cleanse(*respuesta);
      leida = true;
    }
  } else {
    leida = static_cast<bool>(std::getline(ctx.in, linea));
  }
  if (!linea.empty() && linea.back() == '\r') linea.pop_back();
  if (!leida) {
    ctx.err << "zorbel-admin: no se recibió ninguna clave en la entrada\n";
    return std::nullopt;
  }
  return crypto::SecretText(linea);
}

}  // namespace zorbel::admin
