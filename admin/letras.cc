// zorbel-admin letras: an amount in words, in the printed-invoice form or,
// with --tletras, in the form of the totals panel. The amount is written as
// the run takes one (1234.50, 1,234.50, "$" before it allowed); anything
// else, a negative amount included, is refused with exit 2.
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string_view>

#include "admin/comandos.h"
#include "util/atexto.h"
#include "util/texto.h"

namespace zorbel::admin {

namespace {
constexpr const char* kUso =
    "uso: zorbel-admin letras [--tletras [--femenino] [--moneda M] [--centavos C]] IMPORTE\n";

bool Digitos(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// The amount as the run writes one: digits, optionally grouped by thousands
// with "," (1,234), then optionally "." and the decimals; "$" before it and
// blanks around it allowed. Empty reason when `texto` is one.
std::string RevisarImporte(const std::string& texto) {
  std::string_view s = texto;
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (s.starts_with('$')) s.remove_prefix(1);
  if (s.empty()) return "falta el importe";
  if (s.starts_with('-')) {
    return "\"" + texto + "\" es negativo; solo se escriben con letras importes de 0 en adelante";
  }
  const std::string_view entero = s.substr(0, s.find('.'));
  const std::string_view decimales =
      entero.size() < s.size() ? s.substr(entero.size() + 1) : std::string_view("0");
  bool bien = Digitos(decimales);
  if (bien && entero.find(',') != std::string_view::npos) {
    // Groups of three after a first group of one to three digits.
    const size_t primera = entero.find(',');
    bien = primera >= 1 && primera <= 3 && (entero.size() - primera) % 4 == 0;
    for (size_t i = 0; bien && i < entero.size(); ++i) {
      const bool coma = i >= primera && (i - primera) % 4 == 0;
      bien = coma ? entero[i] == ',' : entero[i] >= '0' && entero[i] <= '9';
    }
  } else {
    bien = bien && Digitos(entero);
  }
  if (!bien) {
    return "\"" + texto +
           "\" no es un importe: escríbalo con punto decimal y, si quiere, comas de miles "
           "(1234.50 o 1,234.50)";
  }
  return "";
}
}  // namespace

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
  std::string motivo = RevisarImporte(*importe);
  if (motivo.empty()) {
    try {
      valor = util::ParseAmount(*importe);
    } catch (const util::ConversionError& e) {
      motivo = e.what();
    }
  }
  if (!motivo.empty()) {
    ctx.err << "zorbel-admin letras: " << motivo << '\n';
    return 2;
  }

  if (!tletras) {
    try {
      ctx.out << util::CantidadEnLetras(valor) << '\n';
    } catch (const std::out_of_range& e) {
      ctx.err << "zorbel-admin letras: " << e.what() << '\n';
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

}  // namespace zorbel::admin
