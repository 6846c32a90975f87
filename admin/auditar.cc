// zorbel-admin auditar: checks the invariants of the stored invoices (see
// db/auditoria.h) and prints one line per violation:
//   <check>: <folio> (idfactura N): <detail>
// then a last line "auditoria: ..." with the count. Exit 0 when every check
// is clean, 1 when a check finds a violation or the database fails.
// `auditar --sat` compares the books with the SAT instead (auditar_sat.cc).
#include <ostream>

#include "admin/comandos.h"
#include "db/auditoria.h"
#include "db/database.h"
#include "util/ruta.h"

namespace zorbel::admin {

int CmdAuditar(const Args& args, Contexto& ctx) {
  if (!args.empty() && args[0] == "--sat") return CmdAuditarSat(args, ctx);
  if (!args.empty()) {
    ctx.err << "uso: zorbel-admin auditar [--sat [--desde AAAA-MM-DD] [--por-segundo N]]\n";
    return 2;
  }
  try {
    auto bd = db::Open(ctx.settings, util::Utf8DeRuta(ctx.carpeta_programa));
    const auto violaciones = db::Auditar(*bd);
    for (const auto& v : violaciones) {
      ctx.out << v.revision << ": ";
      if (!v.folio.empty()) {
        ctx.out << v.folio << " (idfactura " << v.idfactura << "): ";
      } else if (v.idfactura != 0) {
        ctx.out << "idfactura " << v.idfactura << ": ";
      }
      ctx.out << v.detalle << '\n';
    }
    const size_t revisiones = db::Revisiones().size();
    if (violaciones.empty()) {
      ctx.out << "auditoria: sin violaciones (" << revisiones << " revisiones)\n";
      return 0;
    }
    ctx.out << "auditoria: " << violaciones.size()
            << (violaciones.size() == 1 ? " violación (" : " violaciones (") << revisiones
            << " revisiones)\n";
    return 1;
  } catch (const db::DbError& e) {
    ctx.err << "zorbel-admin: " << e.what() << '\n';
  } catch (const std::exception& e) {
    ctx.err << "zorbel-admin: " << e.what() << '\n';
  }
  return 1;
}

}  // namespace zorbel::admin
