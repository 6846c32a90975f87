#pragma once
// The private key's password for the admin commands: read from standard
// input (asked without echo at a terminal), never from the command line.

#include <optional>

#include "admin/comandos.h"
#include "crypto/biblioteca.h"

namespace zorbel::admin {

// The first line of the input without its line end, or nothing when the
// input is empty (an error is written to ctx.err then). At a terminal
// `pregunta` is asked and the answer not echoed.
std::optional<crypto::SecretText> LeerClave(Contexto& ctx,
                                            const char* pregunta = "Clave de la llave privada:");

}  // namespace zorbel::admin
