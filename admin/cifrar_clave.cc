// zorbel-admin cifrar-clave: reads the private key's password on standard
// input (one line) and prints the text to store in the company's clavecsd
// column, enciphered with this installation's key (setting clave.cifrado).
// The password itself is never written anywhere.
#include <iostream>
#include <istream>
#include <optional>
#include <ostream>
#include <string>

#include "admin/comandos.h"
#include "app/consola.h"
#include "facturacion/clave_guardada.h"
#include "util/terminal.h"

namespace zorbel::admin {

int CmdCifrarClave(const Args& args, Contexto& ctx) {
  if (!args.empty()) {
    ctx.err << "uso: zorbel-admin cifrar-clave  (la clave en la entrada)\n";
    return 2;
  }
  std::optional<std::string> clave;
  if (ctx.in.rdbuf() == std::cin.rdbuf() && util::EntradaEsTerminal()) {
    // At a terminal: asked without echo.
    clave = app::TerminalPrompt(ctx.in, ctx.err).PedirTexto("Clave de la llave privada:", true);
  } else {
    std::string linea;
    if (std::getline(ctx.in, linea)) clave = linea;
  }
  if (clave && !clave->empty() && clave->back() == '\r') clave->pop_back();
  if (!clave || clave->empty()) {
    ctx.err << "zorbel-admin: no se recibió ninguna clave en la entrada\n";
    return 1;
  }
  try {
    ctx.out << facturacion::CifrarClave(*clave, ctx.settings.Get(util::setting::kClaveCifrado))
            << '\n';
  } catch (const facturacion::ClaveGuardadaError& e) {
    ctx.err << "zorbel-admin: " << e.what() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace zorbel::admin
