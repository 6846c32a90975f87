// zorbel-admin saldos [RFC]: the open balances of the invoices paid in
// installments. zorbel-admin pago --forma CLAVE [--fecha AAAA-MM-DDTHH:MM:SS]
// [--moneda CLAVE --tipo-cambio N] [--operacion TEXTO] [--sustituye RECIBO]
// FOLIO:IMPORTE...: one payment receipt (one that replaces RECIBO with
// relation 04). zorbel-admin nota-credito FOLIO (--importe N | --renglones
// ...): one credit note. Both issued as an invoice is (same exit codes).
#include "facturacion/pagos.h"

#include <optional>
#include <string>

#include "admin/comandos.h"
#include "admin/opciones.h"
#include "app/corrida_programa.h"
#include "facturacion/argumento.h"
#include "facturacion/facturador.h"
#include "facturacion/pedidos_leidos.h"
#include "facturacion/procedimiento.h"
#include "facturacion/terminos.h"
#include "util/decimal.h"
#include "util/strings.h"

namespace zorbel::admin {

namespace {

// The usage line that follows every refusal of pago, each of which exits with code 2.
constexpr const char kUsoPago[] =
    "uso: zorbel-admin pago --forma CLAVE [--fecha AAAA-MM-DDTHH:MM:SS] [--moneda CLAVE "
    "--tipo-cambio N] [--operacion TEXTO] [--sustituye RECIBO] FOLIO:IMPORTE [FOLIO:IMPORTE ...]\n";

// "--name value" options among positional words; nothing (with why on
// ctx.err) for an unknown or repeated option or one without its value.
std::optional<Opciones> Separar(const Args& args, const std::vector<std::string_view>& permitidas,
                                std::vector<std::string>* posicionales, Contexto& ctx) {
  Opciones op;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Any word not starting with "--" is positional, even "-1" or "-x", so a folio or an amount is
    // never taken for an option.
    if (!a.starts_with("--")) {
      posicionales->push_back(a);
      continue;
    }
    const std::string nombre = a.substr(2);
    bool conocida = false;
    // A plain scan over the allowed names; the name is compared without the leading "--".
    for (std::string_view p : permitidas) conocida = conocida || p == nombre;
    if (!conocida) {
      ctx.err << "zorbel-admin: opción desconocida: " << a << '\n';
      return std::nullopt;
    }
    // An option that is the last word has nothing after it to take as its value.
    if (i + 1 >= args.size()) {
      ctx.err << "zorbel-admin: " << a << ": falta el valor\n";
      return std::nullopt;
    }
    // The next word is the value whatever it looks like ("--forma --fecha" gives forma the value
    // "--fecha"), and ++i keeps it from being read again as a positional. emplace fails on a name
    // already stored, which is how a repeated option is caught.
    if (!op.emplace(nombre, args[++i]).second) {
      ctx.err << "zorbel-admin: " << a << " está dos veces\n";
      return std::nullopt;
    }
  }
  return op;
}

}  // namespace

int CmdSaldos(const Args& args, Contexto& ctx) {
  // At most one word, which may not start with "-", so "-h" or "--rfc X" get the usage and code 2
  // rather than being taken as an RFC.
  if (args.size() > 1 || (!args.empty() && args[0].starts_with("-"))) {
    ctx.err << "uso: zorbel-admin saldos [RFC]\n";
    return 2;
  }
  try {
    auto bd = AbrirBdActual(ctx);
    const auto saldos = facturacion::SaldosAbiertos(*bd, args.empty() ? "" : args[0]);
    if (saldos.empty()) {
      ctx.out << "No hay facturas con saldo por cobrar"
              << (args.empty() ? std::string() : " del RFC " + args[0]) << ".\n";
      return 0;
    }
    // A blank line separates records, with none before the first.
    bool primera = true;
    for (const facturacion::SaldoFactura& s : saldos) {
      if (!primera) ctx.out << '\n';
      primera = false;
      // siguiente_parcialidad is the installment number the next payment would carry: with
      // Parcialidades at 2 it prints 3.
      ctx.out << "folio: " << s.Folio << '\n'
              << "uuid: " << s.UUID << '\n'
              << "cliente: " << s.RFC << ' ' << s.Nombre << '\n'
              << "fecha: " << s.Fecha.Iso() << '\n'
              << "total: " << util::FormatTwoDecimals(s.Total) << '\n'
              << "pagado: " << util::FormatTwoDecimals(s.Pagado) << '\n'
              << "notas_de_credito: " << util::FormatTwoDecimals(s.Acreditado) << '\n'
              << "saldo: " << util::FormatTwoDecimals(s.Saldo()) << '\n'
              << "siguiente_parcialidad: " << s.Parcialidades + 1 << '\n';
    }
    return 0;
  } catch (const std::exception& e) {
    ctx.err << "zorbel-admin: " << e.what() << '\n';
    return 1;
  }
}

int CmdPago(const Args& args, Contexto& ctx) {
  std::vector<std::string> abonos;
  const auto op = Separar(
      args, {"forma", "fecha", "moneda", "tipo-cambio", "operacion", "sustituye"}, &abonos, ctx);
  // The specific reason is written only when Separar succeeded, since on failure it has already
  // written its own. When both folios and --forma are missing, only the missing FOLIO:IMPORTE is
  // named.
  if (op && (!op->contains("forma") || abonos.empty())) {
    ctx.err << "zorbel-admin: "
            << (abonos.empty() ? "falta FOLIO:IMPORTE, la factura que se paga y cuánto de ella"
                               : "falta --forma, la forma en que se recibió el pago (03 "
                                 "transferencia, 02 cheque, 01 efectivo, ...)")
            << '\n';
  }
  // The same test, repeated so that every refusal, Separar's included, ends with the usage and
  // code 2.
  if (!op || !op->contains("forma") || abonos.empty()) {
    ctx.err << kUsoPago;
    return 2;
  }
  facturacion::PedidoPago p;
  // LeerPedidoPago answers with a reason, and an empty answer means p was filled.
  const std::string problema = facturacion::LeerPedidoPago(*op, abonos, &p);
  if (!problema.empty()) {
    ctx.err << "zorbel-admin: " << problema << '\n' << kUsoPago;
    return 2;
  }
  // No option of the receipt holds a secret: the failure log shows them all.
  return app::CorrerDocumento(ctx.carpeta_programa, p, std::nullopt, ctx.out, ctx.err,
                              facturacion::OrdenParaBitacora("zorbel-admin pago", args));
}

int CmdNotaCredito(const Args& args, Contexto& ctx) {
  constexpr const char kUso[] =
      "uso: zorbel-admin nota-credito FOLIO (--importe N [--descripcion TEXTO] | --renglones "
      "\"CLAVE;CANTIDAD;PRECIO/...\") [--relacion 01|03|07] [--forma CLAVE]\n";
  std::vector<std::string> folios;
  const auto op =
      Separar(args, {"importe", "descripcion", "renglones", "relacion", "forma"}, &folios, ctx);
  // Separar has already written why, so only the usage remains to print.
  if (!op) {
    ctx.err << kUso;
    return 2;
  }
  std::string falta;
  // Checked in this order, so "A1 A2" with neither --importe nor --renglones is refused for the
  // extra folio "A2" first.
  if (folios.empty()) {
    falta = "falta el FOLIO de la factura que se acredita.";
  } else if (folios.size() > 1) {
    falta = "una nota de crédito acredita una sola factura: sobra \"" + folios[1] + "\".";
  } else if (!op->contains("importe") && !op->contains("renglones")) {
    falta =
        "falta --importe (el importe antes de impuestos que se acredita) o --renglones (los "
        "productos que se devuelven o bonifican): uno de los dos.";
  } else if (op->contains("importe") && op->contains("renglones")) {
    falta =
        "--importe y --renglones no van juntos: la nota acredita un importe o unos renglones, "
        "no ambos.";
  }
  if (!falta.empty()) {
    ctx.err << "zorbel-admin: " << falta << '\n' << kUso;
    return 2;
  }
  facturacion::PedidoNota n;
  // folios holds exactly one word here, because the checks above refused none or several.
  const std::string problema = facturacion::LeerPedidoNota(*op, folios[0], &n);
  if (!problema.empty()) {
    ctx.err << "zorbel-admin: " << problema << '\n' << kUso;
    return 2;
  }
  // The mirror of CmdPago: no payment, and the note in the second slot.
  return app::CorrerDocumento(ctx.carpeta_programa, std::nullopt, n, ctx.out, ctx.err,
                              facturacion::OrdenParaBitacora("zorbel-admin nota-credito", args));
}

}  // namespace zorbel::admin
