#include <ostream>

#include "app/admin/comandos.h"

namespace zorbel::app::admin {

int CmdCertificado(const Args&, Contexto& ctx) {
  ctx.err << "zorbel-admin: este comando aún no está disponible\n";
  return 1;
}

}  // namespace zorbel::app::admin
