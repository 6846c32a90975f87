// zorbel-admin validar: checks a CFDI 4.0 file as the PAC would before
// stamping it (the SAT's schema, rules, catalogues and the certificate),
// one line per finding and a last line with the count. Exit 0 when it
// passes, 1 when it does not. --sin-sello for a document not sealed yet.
#include <optional>
#include <ostream>
#include <string>

#include "admin/comandos.h"
#include "admin/entrada_xml.h"
#include "sat/validacion.h"
#include "util/clock.h"

namespace zorbel::admin {

namespace {
constexpr const char* kUso = "uso: zorbel-admin validar [--sin-sello] ARCHIVO.xml\n";
}

int CmdValidar(const Args& args, Contexto& ctx) {
  bool sello = true;
  std::optional<std::string> archivo;
  for (const std::string& a : args) {
    if (a == "--sin-sello") {
      sello = false;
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
  std::string error;
  const std::optional<std::string> texto = LeerXmlUtf8(*archivo, &error);
  if (!texto) {
    ctx.err << "zorbel-admin validar: " << error << '\n';
    return 1;
  }
  util::RealClock reloj;
  const auto hallazgos = sat::ValidarCfdi40(*texto, {.reloj = &reloj, .sello = sello});
  int errores = 0, avisos = 0;
  for (const sat::Hallazgo& h : hallazgos) {
    ctx.out << sat::Linea(h) << '\n';
    (h.gravedad == sat::Gravedad::error ? errores : avisos)++;
  }
  ctx.out << "Errores: " << errores << ", avisos: " << avisos << '\n';
  ctx.out.flush();
  return sat::Aprobado(hallazgos) ? 0 : 1;
}

}  // namespace zorbel::admin
