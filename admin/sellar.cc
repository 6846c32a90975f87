// zorbel-admin sellar --certificado CER --llave KEY ENTRADA.xml SALIDA.xml:
// seals a CFDI 4.0 or 3.3 document (NoCertificado, Certificado, Sello) with
// the key opened with the password given on standard input, and writes the
// sealed document. Prints "estado: OK" or "estado: " and the failure's
// message; exit 0 only when the sealed file was written.
#include <ostream>

#include "admin/clave_entrada.h"
#include "admin/comandos.h"
#include "admin/entrada_xml.h"
#include "cfdi/cfd.h"
#include "facturacion/sellado.h"
#include "util/file.h"
#include "util/ruta.h"

namespace zorbel::admin {

int CmdSellar(const Args& args, Contexto& ctx) {
  const std::string* certificado = nullptr;
  const std::string* llave = nullptr;
  std::vector<const std::string*> archivos;
  bool mal = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--certificado" && i + 1 < args.size() && certificado == nullptr) {
      certificado = &args[++i];
    } else if (args[i] == "--llave" && i + 1 < args.size() && llave == nullptr) {
      llave = &args[++i];
    } else if (!args[i].starts_with("--")) {
      archivos.push_back(&args[i]);
    } else {
      mal = true;
    }
  }
  if (mal || certificado == nullptr || llave == nullptr || archivos.size() != 2) {
    ctx.err << "uso: zorbel-admin sellar --certificado CER --llave KEY ENTRADA.xml SALIDA.xml"
               "  (la clave en la entrada)\n";
    return 2;
  }
  std::string error;
  if (!LeerXmlUtf8(*archivos[0], &error) ||
      !util::ReadInputFile(util::RutaDeUtf8(*certificado), &error) ||
      !util::ReadInputFile(util::RutaDeUtf8(*llave), &error)) {
    ctx.err << "zorbel-admin: " << error << '\n';
    return 1;
  }
  cfdi::TCFD cfd(cfdi::kCfdi40);
  if (!cfd.LoadFile(util::RutaDeUtf8(*archivos[0]))) {
    ctx.err << "zorbel-admin: no se pudo leer " << *archivos[0] << ": " << cfd.LastError() << '\n';
    return 1;
  }
  auto clave = LeerClave(ctx);
  if (!clave) return 1;

  const std::string estado = facturacion::SealDocument(cfd, util::RutaDeUtf8(*certificado),
                                                       util::RutaDeUtf8(*llave), clave->str());
  ctx.out << "estado: " << estado << '\n';
  if (estado != "OK") return 1;
  if (!cfd.Document().SaveFile(util::RutaDeUtf8(*archivos[1]))) {
    ctx.err << "zorbel-admin: no se pudo escribir " << *archivos[1] << '\n';
    return 1;
  }
  return 0;
}

}  // namespace zorbel::admin
