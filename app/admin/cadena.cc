// zorbel-admin cadena: the cadena original of a CFDI file (3.3 or 4.0), or,
// with --timbre, that of its stamp. Printed as UTF-8 with no newline added,
// so that the output can be compared byte for byte or signed as it is.
#include "cfdi/cadena.h"

#include <optional>
#include <ostream>
#include <string>

#include "app/admin/comandos.h"
#include "cfdi/xml.h"

namespace zorbel::app::admin {

namespace {
constexpr const char* kUso = "uso: zorbel-admin cadena [--timbre] ARCHIVO.xml\n";
}

int CmdCadena(const Args& args, Contexto& ctx) {
  bool timbre = false;
  std::optional<std::string> archivo;
  for (const std::string& a : args) {
    if (a == "--timbre") {
      timbre = true;
    } else if (a.starts_with("--") || archivo) {
      ctx.err << kUso;
      return 2;
    } else {
      archivo = a;
    }
  }
  if (!archivo) {
    ctx.err << kUso;
    return 2;
  }

  cfdi::xml::Document doc;
  std::string error;
  if (!doc.LoadFile(*archivo, &error)) {
    ctx.err << "zorbel-admin cadena: " << error << '\n';
    return 1;
  }
  try {
    const cfdi::xml::Element raiz = doc.Root();
    if (timbre) {
      ctx.out << cfdi::CadenaOriginalTimbre(raiz);
    } else {
      ctx.out << cfdi::CadenaOriginal(raiz, cfdi::CadenaVersion(raiz));
    }
  } catch (const cfdi::CadenaError& e) {
    ctx.err << "zorbel-admin cadena: " << e.what() << '\n';
    return 1;
  }
  ctx.out.flush();
  return 0;
}

}  // namespace zorbel::app::admin
