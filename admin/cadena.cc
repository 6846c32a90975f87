// zorbel-admin cadena: the cadena original of a CFDI file (3.3 or 4.0), or,
// with --timbre, that of its stamp. Printed as UTF-8 with no newline added,
// so that the output can be compared byte for byte or signed as it is.
// Warnings go to standard error: a document without an issuer, a complement
// the SAT's transform does not know (it adds only its texts), a document
// stamped twice (the last stamp is used). A stamp cadena asked of a document
// without a stamp is an error.
#include "cfdi/cadena.h"

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "admin/comandos.h"
#include "admin/entrada_xml.h"
#include "admin/version_cfdi.h"
#include "cfdi/xml.h"

namespace zorbel::admin {

namespace {
constexpr const char* kUso = "uso: zorbel-admin cadena [--timbre] ARCHIVO.xml\n";
constexpr std::string_view kNsTimbre = "http://www.sat.gob.mx/TimbreFiscalDigital";
}  // namespace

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
  const std::optional<std::string> texto = LeerXmlUtf8(*archivo, &error);
  if (!texto || !doc.LoadXml(*texto, &error)) {
    ctx.err << "zorbel-admin cadena: " << error << '\n';
    return 1;
  }
  try {
    const cfdi::xml::Element raiz = doc.Root();
    if (VersionCfdiConocida(raiz).empty()) {
      ctx.err << VersionDesconocida("cadena", *archivo, raiz);
      return 1;
    }
    if (timbre) {
      size_t timbres = 0;
      for (const cfdi::xml::Element& c : raiz.ChildrenSameNs("Complemento")) {
        timbres += c.CountChildren("TimbreFiscalDigital", kNsTimbre);
      }
      if (timbres == 0 || !cfdi::IsStamped(raiz)) {
        ctx.err << "zorbel-admin cadena: el documento no está timbrado (no tiene "
                   "TimbreFiscalDigital)\n";
        return 1;
      }
      if (timbres > 1) {
        ctx.err << "zorbel-admin cadena: aviso: el documento tiene " << timbres
                << " timbres; se usa el último\n";
      }
      ctx.out << cfdi::CadenaOriginalTimbre(raiz);
    } else {
      const int version = cfdi::CadenaVersion(raiz);
      if (!raiz.FirstChildSameNs("Emisor")) {
        ctx.err << "zorbel-admin cadena: aviso: el documento no tiene emisor (Emisor)\n";
      }
      for (const std::string& c : cfdi::ComplementosDesconocidos(raiz)) {
        ctx.err << "zorbel-admin cadena: aviso: la transformación del SAT no conoce el "
                   "complemento "
                << c << "; de él solo entra su texto en la cadena\n";
      }
      ctx.out << cfdi::CadenaOriginal(raiz, version);
    }
  } catch (const cfdi::CadenaError& e) {
    ctx.err << "zorbel-admin cadena: " << e.what() << '\n';
    return 1;
  }
  ctx.out.flush();
  return 0;
}

}  // namespace zorbel::admin
