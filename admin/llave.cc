// zorbel-admin llave ARCHIVO.key [--certificado ARCHIVO.cer]: says whether
// the private key opens with the password given on standard input and, with
// a certificate, whether the key belongs to it:
//   abre: si | no
//   motivo: the reason when it does not open
//   corresponde: si | no        (with --certificado)
// Exit 0 when the key opens (and belongs to the certificate), else 1. The
// password and the clear key are never written anywhere.
#include <exception>
#include <ostream>

#include "admin/clave_entrada.h"
#include "admin/comandos.h"
#include "crypto/llave_abierta.h"
#include "crypto/pkcs8.h"
#include "util/file.h"
#include "util/ruta.h"

namespace zorbel::admin {

int CmdLlave(const Args& args, Contexto& ctx) {
  const std::string* llave = nullptr;
  const std::string* certificado = nullptr;
  bool mal = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--certificado" && i + 1 < args.size() && certificado == nullptr) {
      certificado = &args[++i];
    } else if (llave == nullptr && !args[i].starts_with("--")) {
      llave = &args[i];
    } else {
      mal = true;
    }
  }
  if (mal || llave == nullptr) {
    ctx.err << "uso: zorbel-admin llave ARCHIVO.key [--certificado ARCHIVO.cer]"
               "  (la clave en la entrada)\n";
    return 2;
  }
  std::string error;
  if (!util::ReadInputFile(util::RutaDeUtf8(*llave), &error) ||
      (certificado != nullptr && !util::ReadInputFile(util::RutaDeUtf8(*certificado), &error))) {
    ctx.err << "zorbel-admin: " << error << '\n';
    return 1;
  }
  auto clave = LeerClave(ctx);
  if (!clave) return 1;

  crypto::LlaveAbierta key;
  try {
    key = crypto::LlaveAbierta::Abrir(util::RutaDeUtf8(*llave), clave->str());
  } catch (const std::exception& e) {
    ctx.out << "abre: no\n"
            << "motivo: " << e.what() << '\n';
    return 1;
  }
  ctx.out << "abre: si\n";
  if (certificado == nullptr) return 0;
  try {
    auto cert = crypto::TOpenSSL().LoadCertificate(util::RutaDeUtf8(*certificado));
    if (!cert) {
      ctx.err << "zorbel-admin: no se encontró el certificado " << *certificado << '\n';
      return 1;
    }
    const bool corresponde = key.CorrespondeA(*cert);
    ctx.out << "corresponde: " << (corresponde ? "si" : "no") << '\n';
    return corresponde ? 0 : 1;
  } catch (const std::exception& e) {
    ctx.err << "zorbel-admin: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace zorbel::admin
