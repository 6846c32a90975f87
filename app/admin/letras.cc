// zorbel-admin letras: an amount in words, in the printed-invoice form or,
// with --tletras, in the form of the totals panel.
#include <optional>
#include <ostream>
#include <stdexcept>

#include "app/admin/comandos.h"
#include "util/atexto.h"
#include "util/texto.h"

namespace zorbel::app::admin {

namespace {
constexpr const char* kUso =
    "uso: zorbel-admin letras [--tletras [--femenino] [--moneda M] [--centavos C]] IMPORTE\n";
}

int CmdLetras(const Args& args, Contexto& ctx) {
  bool tletras = false, femenino = false;
  std::optional<std::string> moneda, centavos, importe;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--tletras") {
      tletras = true;
    } else if (a == "--femenino") {
      femenino = true;
    } else if ((a == "--moneda" || a == "--centavos") && i + 1 < args.size()) {
      (a == "--moneda" ? moneda : centavos) = args[++i];
    } else if (a.starts_with("--") || importe) {
      ctx.err << kUso;
      return 2;
    } else {
      importe = a;
    }
  }
  if (!importe || (!tletras && (femenino || moneda || centavos))) {
    ctx.err << kUso;
    return 2;
  }

  double valor = 0;
  try {
    valor = util::ParseAmount(*importe);
  } catch (const util::ConversionError& e) {
    ctx.err << "zorbel-admin letras: " << e.what() << '\n';
    return 2;
  }

  if (!tletras) {
    try {
      ctx.out << util::CantidadEnLetras(valor) << '\n';
    } catch (const std::out_of_range&) {
      ctx.err << "zorbel-admin letras: el importe debe estar entre 0 y 999,999,999,999.99\n";
      return 2;
    }
    return 0;
  }
  util::TLetras letras;
  letras.Masculino = !femenino;
  letras.Numero = valor;
  letras.Moneda = moneda.value_or("");
  letras.Centavos = centavos.value_or("");
  ctx.out << letras.Convertir() << '\n';
  return 0;
}

}  // namespace zorbel::app::admin
