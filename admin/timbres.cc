// zorbel-admin timbres agregar N [--autorizo NOMBRE]: records a paid package
// of N stamps. zorbel-admin timbres saldo: the packages, the stamps bought
// and the balance left.
#include <ostream>

#include "admin/comandos.h"
#include "admin/opciones.h"
#include "db/maestros.h"
#include "util/clock.h"

namespace zorbel::admin {

// Only "saldo" on its own takes the first branch; any other call must start with "agregar" and a
// count. A bad call exits 2, and an exception from opening or writing the database exits 1 with
// its message.
int CmdTimbres(const Args& args, Contexto& ctx) {
  const char* kUso = "uso: zorbel-admin timbres agregar N [--autorizo NOMBRE] | timbres saldo\n";
  try {
    if (args.size() == 1 && args[0] == "saldo") {
      auto bd = AbrirBdActual(ctx);
      auto t = db::SaldoTimbres(*bd);
      ctx.out << "paquetes: " << t.paquetes << '\n'
              << "comprados: " << t.comprados << '\n'
              << "saldo: " << t.saldo << '\n';
      return 0;
    }
    if (args.size() < 2 || args[0] != "agregar") {
      ctx.err << kUso;
      return 2;
    }
    // Options are read from index 2, after the count at index 1, so "agregar --autorizo X" takes
    // "--autorizo" as the count and fails the digit check.
    auto op = LeerOpciones(args, 2, {"autorizo"}, ctx);
    if (!op) {
      ctx.err << kUso;
      return 2;
    }
    const std::string& n = args[1];
    // The digit check runs first, so std::stol only ever sees at most nine digits and cannot throw
    // or overflow. "0" passes the digits but fails the < 1 test; "-5", "+5" and "1e3" fail as
    // non-digits.
    if (n.empty() || n.size() > 9 || n.find_first_not_of("0123456789") != std::string::npos ||
        std::stol(n) < 1) {
      ctx.err << "zorbel-admin: la cantidad de timbres debe ser un número entero positivo: " << n
              << '\n';
      return 2;
    }
    auto bd = AbrirBdActual(ctx);
    // Without --autorizo the package is recorded as authorised by "zorbel-admin".
    db::AgregarTimbres(*bd, std::stol(n), util::RealClock().Now(),
                       op->contains("autorizo") ? op->at("autorizo") : "zorbel-admin");
    ctx.out << "agregados: " << n << '\n' << "saldo: " << db::SaldoTimbres(*bd).saldo << '\n';
    return 0;
  } catch (const std::exception& e) {
    ctx.err << "zorbel-admin: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace zorbel::admin
