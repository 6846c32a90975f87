/*
 * Reads the named options of a payment receipt or a credit note into PedidoPago or PedidoNota.
 * Each check overwrites `problema`, so only the sentence of the last failing check is returned,
 * while the fields that passed are still filled. An empty result means the request is good. The
 * options map is only read, and the caller keeps ownership of the output struct.
 */
#include "facturacion/pedidos_leidos.h"

#include "facturacion/argumento.h"
#include "facturacion/pagos.h"
#include "facturacion/procedimiento.h"
#include "facturacion/terminos.h"
#include "util/decimal.h"
#include "util/strings.h"

namespace zorbel::facturacion {

std::string LeerPedidoPago(const std::map<std::string, std::string, std::less<>>& op,
                           const std::vector<std::string>& abonos, PedidoPago* p) {
  std::string problema;
  // `op.at` throws std::out_of_range when "forma" is absent, so the caller must always supply it.
  p->forma = util::Trim(op.at("forma"));
  problema = ProblemaOpcion("forma", p->forma);
  // The 99 check runs only after ProblemaOpcion accepts the value, so a catalog error is not
  // replaced by this one.
  if (problema.empty() && p->forma == "99") {
    problema = "--forma: un pago se recibió de una forma conocida; 99 (por definir) no se admite.";
  }
  if (op.contains("fecha")) {
    util::DateTime f;
    const std::string t = util::Trim(op.at("fecha"));
    // The trimmed text must be exactly 19 characters, the length of AAAA-MM-DDTHH:MM:SS. On
    // failure `fecha` stays unset.
    if (t.size() != 19 || !LeerFechaTimbrado(t, &f)) {
      problema =
          "--fecha: se espera la fecha y hora del pago como AAAA-MM-DDTHH:MM:SS, no \"" + t + "\".";
    } else {
      p->fecha = f;
    }
  }
  // This flag stops an already rejected currency from also demanding `--tipo-cambio`. The default
  // "MXN" needs no rate.
  bool moneda_valida = true;
  if (op.contains("moneda")) {
    // The value is uppercased, so "usd" is checked and stored as "USD".
    p->moneda = util::ToUpperAscii(util::Trim(op.at("moneda")));
    if (std::string m = ProblemaOpcion("moneda", p->moneda); !m.empty()) {
      problema = m;
      moneda_valida = false;
    } else if (p->moneda == "XXX") {
      problema =
          "--moneda: XXX (sin moneda) no es una moneda de pago: un pago se recibe en una moneda "
          "del catálogo del SAT (por ejemplo MXN, USD, EUR).";
      moneda_valida = false;
    }
  }
  if (op.contains("tipo-cambio")) {
    const std::string t = util::Trim(op.at("tipo-cambio"));
    if (std::string m = ProblemaTipoCambioPago(t); !m.empty()) {
      problema = m;
    } else {
      p->tipo_cambio = util::Decimal::Parse(t);
    }
  } else if (moneda_valida && p->moneda != "MXN") {
    problema = "--moneda " + p->moneda + " pide --tipo-cambio (los pesos que vale un " + p->moneda +
               " el día del pago).";
  }
  if (op.contains("operacion")) {
    p->operacion = util::Trim(op.at("operacion"));
    if (!OperacionValida(p->operacion)) {
      problema = "--operacion: de 1 a 100 caracteres, sin barra vertical.";
    }
  }
  if (op.contains("sustituye")) p->sustituye = util::ToUpperAscii(util::Trim(op.at("sustituye")));
  for (const std::string& a : abonos) {
    // The split uses the last colon, so "A:12:100" reads as folio "A:12" and amount "100". A colon
    // at position 0 means an empty folio and is rejected.
    const size_t dos_puntos = a.rfind(':');
    const std::optional<util::Currency> importe =
        dos_puntos == std::string::npos ? std::nullopt : LeerImporte(a.substr(dos_puntos + 1));
    if (dos_puntos == std::string::npos || dos_puntos == 0 || !importe) {
      problema = "\"" + a +
                 "\": se espera FOLIO:IMPORTE, el folio de la factura y lo pagado de ella, "
                 "mayor que cero y con dos decimales a lo más (por ejemplo A12:1500.50).";
      // A bad entry is skipped, but later good entries are still appended to `abonos`.
      continue;
    }
    // The folio is trimmed and uppercased, so " a12:1500.50" is stored as folio "A12".
    p->abonos.push_back({util::ToUpperAscii(util::Trim(a.substr(0, dos_puntos))), *importe});
  }
  return problema;
}

std::string LeerPedidoNota(const std::map<std::string, std::string, std::less<>>& op,
                           const std::string& folio, PedidoNota* n) {
  n->folio = util::ToUpperAscii(util::Trim(folio));
  std::string problema;
  if (op.contains("importe")) {
    // A rejected amount leaves `importe` empty, which also makes any `--descripcion` fail below.
    // For that reason `importe` must be read before `descripcion`.
    n->importe = LeerImporte(op.at("importe"));
    if (!n->importe) {
      problema =
          "--importe: se espera el importe antes de impuestos, mayor que cero y con dos "
          "decimales a lo más, no \"" +
          op.at("importe") + "\".";
    }
  }
  if (op.contains("descripcion")) {
    n->descripcion = util::Trim(op.at("descripcion"));
    if (n->descripcion.empty() || n->importe == std::nullopt) {
      problema = "--descripcion va con --importe y no puede quedar vacía.";
    } else if (std::string m = ProblemaDescripcion(n->descripcion); !m.empty()) {
      problema = "--descripcion: " + m;
    }
  }
  if (op.contains("renglones")) {
    n->renglones = util::Trim(op.at("renglones"));
    // The lines as the run's argument has them, for a customer to come.
    const std::string p = ProblemaArgumento(LeerArgumento("XAXX010101000/" + n->renglones));
    // Text made only of slashes, spaces and tabs, such as " / ", counts as no lines. This check is
    // tested before the parser's reason, so it is the one reported.
    if (n->renglones.find_first_not_of("/ \t") == std::string::npos) {
      problema =
          "--renglones: faltan los renglones que se acreditan, como \"CLAVE;CANTIDAD;PRECIO\" "
          "separados por \"/\" (por ejemplo \"P002;1;44\").";
    } else if (!p.empty()) {
      problema = "--renglones: " + p;
    }
  }
  if (op.contains("relacion")) {
    n->relacion = util::Trim(op.at("relacion"));
    // Only the three relation codes 01, 03 and 07 are accepted; anything else, including an empty
    // value, is rejected.
    if (n->relacion != "01" && n->relacion != "03" && n->relacion != "07") {
      problema =
          "--relacion: se espera 01 (nota de crédito), 03 (devolución de mercancía) o 07 "
          "(aplicación de anticipo), no \"" +
          n->relacion + "\".";
    }
  }
  if (op.contains("forma")) {
    n->forma = util::Trim(op.at("forma"));
    if (std::string m = ProblemaOpcion("forma", n->forma); !m.empty()) problema = m;
  }
  return problema;
}

}  // namespace zorbel::facturacion
