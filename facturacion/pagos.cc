/*
 * Prepares and stores CFDI payment receipts and credit notes against stamped invoices. Invoice
 * balances come from database rows (`DeFila`), and the currency, total and taxes come from each
 * invoice's stored CFDI 4.0 XML (`LeerDocumentoFactura`). `PrepararPago` and `PrepararNota`
 * validate a request and fill the `Corrida`: its terms, lines and `preparado` data.
 * `CompletarComprobante` then copies that prepared data into the `Comprobante` and reshapes it.
 * `RegistrarPago` and `RegistrarNota` read the stored balances again, write the payment rows or
 * note relation, and for payments post the accounting entries. Amounts are scaled integers:
 * `Decimal` carries six decimals, `Currency` four, and `i128` holds intermediate products.
 */
#include "facturacion/pagos.h"

#include <cstdlib>
#include <string>

#include "cfdi/cfd.h"
#include "db/cancelacion.h"
#include "db/consultas.h"
#include "db/consultas_pagos.h"
#include "facturacion/argumento.h"
#include "facturacion/cadena_recibos.h"
#include "facturacion/comprobante_corrida.h"
#include "facturacion/contabilidad.h"
#include "facturacion/emision_texto.h"
#include "facturacion/factura_guardada.h"
#include "facturacion/notas_credito.h"
#include "facturacion/pendientes.h"
#include "facturacion/procedimiento.h"
#include "facturacion/registros.h"
#include "facturacion/sustitucion.h"
#include "facturacion/terminos.h"
#include "util/strings.h"

namespace zorbel::facturacion {

namespace {

using util::Currency;
using util::Decimal;
using util::Trim;

// Products of two scaled figures and an equivalence can exceed 64 bits before they are divided
// back down.
__extension__ using i128 = __int128;  // GCC and Clang

// Fills a balance from one row of the balance queries. `IDFactura` is required, while the other
// numbers fall back to 0. `Folio` joins the series and the unpadded number, so "A" and 12 give
// "A12". `Vigente` is true only when the column is exactly 1. `EnCancelacion` is left for the
// callers to set.
SaldoFactura DeFila(const db::Row& r) {
  SaldoFactura s;
  s.IDFactura = r.StrictInt("idfactura");
  s.IDCliente = r.IntOr("idcliente", 0);
  s.NumCliente = Trim(r.Text("numcliente"));
  s.RFC = Trim(r.Text("rfccliente"));
  s.Nombre = Trim(r.Text("nomcliente"));
  s.Serie = Trim(r.Text("serie"));
  s.NumFactura = r.IntOr("numfactura", 0);
  s.Folio = s.Serie + std::to_string(s.NumFactura);
  s.UUID = Trim(r.Text("uuid"));
  s.MetodoPago = Trim(r.Text("cvemetodopago"));
  s.EstadoEmision = Trim(r.Text("estadoemision"));
  s.Fecha = FechaGuardada(r.Text("fechafactura"));
  s.Total = ImporteGuardado(r, "totalpagar");
  s.Pagado = ImporteGuardado(r, "pagado");
  s.Acreditado = ImporteGuardado(r, "acreditado");
  s.Parcialidades = r.IntOr("parcialidades", 0);
  s.EnEmision = r.IntOr("enemision", 0);
  s.Vigente = r.IntOr("vigente", 0) == 1;
  return s;
}

// Accepts a total with at most four decimals, the scale of `Currency`. Dividing the six-decimal
// raw value by 100 is exact only when the last two digits are zero, so "1160.123456" yields
// nothing and "1160.1234" is kept.
std::optional<Currency> ImporteDeTexto(const std::string& texto) {
  const std::optional<Decimal> d = Decimal::Parse(Trim(texto));
  if (!d || d->raw() % 100 != 0) return std::nullopt;
  return Currency::FromRaw(d->raw() / 100);
}

// n / d rounded half away from zero (d > 0).
int64_t Dividir(i128 n, i128 d) {
  // Doubling |n| and adding d before dividing by 2d rounds halves up in magnitude, and the sign is
  // restored afterwards. For example, 5/2 gives (10+2)/4 = 3, -5/2 gives -3, and 7/3 gives 17/6 =
  // 2.
  const i128 q = ((n < 0 ? -n : n) * 2 + d) / (2 * d);
  return static_cast<int64_t>(n < 0 ? -q : q);
}

// Any other text, including an absent attribute, counts as a rate factor.
TipoFactor Factor(const std::string& t) {
  if (t == "Exento") return TipoFactor::exento;
  if (t == "Cuota") return TipoFactor::cuota;
  return TipoFactor::tasa;
}

// A missing attribute reads as the empty string, which the callers treat as absent.
std::string Atributo(const cfdi::xml::Element& e, std::string_view nombre) {
  return e.FindAttribute(nombre).value_or("");
}

// Adds one tax of a concept to the document's, per tax, factor and rate.
bool SumarImpuesto(const cfdi::xml::Element& e, bool retencion,
                   std::vector<ImpuestoPagoCfdi>* impuestos) {
  // Any failure makes the caller reject the whole document. It fails when `Base` does not parse,
  // or, for a non-exempt tax, when `TasaOCuota` or `Importe` does not parse.
  ImpuestoPagoCfdi i;
  i.retencion = retencion;
  i.Impuesto = Atributo(e, "Impuesto");
  i.factor = Factor(Atributo(e, "TipoFactor"));
  const std::optional<Decimal> base = Decimal::Parse(Atributo(e, "Base"));
  if (!base) return false;
  i.Base = *base;
  // Exempt taxes keep the default rate and no amount, so all exempt entries of one tax and kind
  // merge into a single group.
  if (i.factor != TipoFactor::exento) {
    const std::optional<Decimal> tasa = Decimal::Parse(Atributo(e, "TasaOCuota"));
    const std::optional<Decimal> importe = Decimal::Parse(Atributo(e, "Importe"));
    if (!tasa || !importe) return false;
    i.TasaOCuota = *tasa;
    i.Importe = importe;
  }
  // The grouping key is withholding-or-transfer, tax, factor and rate. For example, transfers of
  // tax 002 at 0.160000 with bases 100 and 50 become one entry with base 150 and amount 24.
  for (ImpuestoPagoCfdi& g : *impuestos) {
    if (g.retencion == i.retencion && g.Impuesto == i.Impuesto && g.factor == i.factor &&
        g.TasaOCuota == i.TasaOCuota) {
      g.Base = g.Base + i.Base;
      // An incoming entry without an amount adds only its base; otherwise the group's amount
      // starts at zero if it had none.
      if (i.Importe) g.Importe = g.Importe.value_or(Decimal()) + *i.Importe;
      return true;
    }
  }
  impuestos->push_back(i);
  return true;
}

// The account of the chart by its major and detail names; 0 when none.
int32_t Cuenta(db::Database& bd, const char* mayor, const char* detalle) {
  // The query takes the major account and detail names as parameters. A missing row or a null id
  // both give 0, which the postings later report as a missing subaccount.
  auto fila = bd.QueryOne(db::sql::kCuentaIVA,
                          {{"mayor", std::string(mayor)}, {"cuenta", std::string(detalle)}});
  return fila ? fila->IntOr("idcuentacontable", 0) : 0;
}

// A figure of six decimals in the document's currency, in pesos to the
// cent: over the document's equivalence, times the payment's rate.
Currency PesosDelDocumento(Decimal v, const DocumentoPagado& d, const PagoCfdi& p) {
  // (v / 10^6) / (E / 10^10) × (tc / 10^6), in cents.
  const i128 n = static_cast<i128>(v.raw()) * kEquivalenciaUno * p.TipoCambioP.raw();
  const i128 divisor = static_cast<i128>(d.Equivalencia) * 10000000000LL;
  // Rounding happens once, to the cent, and the final `* 100` moves cents into the four-decimal
  // scale of `Currency`.
  return Currency::FromRaw(Dividir(n, divisor) * 100);
}

// What the invoice `idfactura` still holds on `cuenta` (Cargo less Abono),
// to the cent, for the receipt `idrecibo` being stored.
Currency PendienteEnCuenta(db::Database& bd, int32_t idfactura, int32_t cuenta, int32_t idrecibo) {
  // An unset account (0 or negative) has nothing pending and is never queried.
  if (cuenta <= 0) return {};
  const std::optional<db::Row> fila =
      bd.QueryOne(db::sql::kPendienteEnCuenta, {{"idfactura", int64_t{idfactura}},
                                                {"cuenta", int64_t{cuenta}},
                                                {"idrecibo", int64_t{idrecibo}}});
  // The stored figure is taken as already in pesos, with no rate applied; a missing row counts as
  // zero.
  return fila ? EnPesos(ImporteGuardado(*fila, "pendiente"), std::nullopt) : Currency();
}

// The account of a receipt's posting as its messages name it.
const char* QueSeCobra(PartidaCobro p) {
  // The `perdida` case and any value outside the listed ones fall through to the loss account's
  // wording.
  switch (p) {
    case PartidaCobro::banco:
      return "el banco (BANCOS, 001)";
    case PartidaCobro::cliente:
      return "el cliente (la cuenta contable del cliente)";
    case PartidaCobro::iva16:
      return "el IVA cobrado al 16 % (IVA COBRADO, 16)";
    case PartidaCobro::iva8:
      return "el IVA cobrado al 8 % (IVA COBRADO, 8)";
    case PartidaCobro::utilidad:
      return "la utilidad cambiaria (UTILIDAD CAMBIARIA, 001)";
    case PartidaCobro::perdida:
      break;
  }
  return "la pérdida cambiaria (PERDIDA CAMBIARIA, 001)";
}

// An invoice whose cancellation waits for the SAT takes no `que`.
std::string EnCancelacion(const std::string& folio, const char* que) {
  // Ends with a space so that further sentences can be appended directly to the accumulated
  // message.
  return "La cancelación de la factura " + folio + " está en proceso en el SAT: mientras no se " +
         "resuelva no se le registran " + que + " (vea cómo va con zorbel-admin pendientes " +
         "--completar " + folio + "). ";
}

// Begins with a space because it is appended right after "La factura " and a folio.
constexpr const char kEnEmision[] =
    " tiene un recibo de pago o una nota de crédito sin terminar; termínelo primero: "
    "\"zorbel-admin pendientes\" los muestra y \"zorbel-admin pendientes --completar FOLIO\" "
    "los termina. ";

// The receipt of `folio` that a new one replaces: a stamped receipt in
// force that no other receipt replaces yet. Each balance in `saldos` of an
// invoice it paid is put back where it started (its installment and
// previous balance, the notes it counted) and `devuelto` gets what it paid
// of it. Why it cannot be replaced, or nothing.
std::string EnLugarDelRecibo(db::Database& bd, const std::string& folio,
                             std::vector<std::optional<SaldoFactura>>* saldos,
                             std::vector<Currency>* devuelto) {
  // Every reason returned is prefixed with the option and its folio, so it reads as part of the
  // caller's message list.
  const std::string dicho = "--sustituye " + Trim(folio) + ": ";
  const std::optional<FacturaPendiente> f = BuscarFactura(bd, folio);
  if (!f) return dicho + "no existe el recibo de pago " + Trim(folio) + ". ";
  std::string error;
  const std::optional<guardada::Registro> r = guardada::Leer(bd, *f, {}, &error);
  if (!r) return dicho + error;
  if (r->tipo_comprobante != "Pago") {
    return dicho + f->Folio + " es " + ClaseDeComprobante(r->tipo_comprobante) +
           ", y un recibo de pago solo sustituye a otro recibo de pago. ";
  }
  if (!guardada::Timbrada(*r)) {
    return dicho + "el recibo " + f->Folio + " no está timbrado: no hay nada que sustituir. ";
  }
  // A receipt that is cancelled, or whose cancellation is pending, no longer counts as in force
  // for a replacement.
  if (r->estado_cancelacion == db::kCancelada || r->estado_cancelacion == db::kEnProceso) {
    return dicho + "el recibo " + f->Folio +
           (r->estado_cancelacion == db::kCancelada ? " ya está cancelado. "
                                                    : " tiene su cancelación en proceso. ");
  }
  // Any existing replacement blocks a new one, and only the first replacing receipt is named in
  // the message.
  const std::vector<db::Row> otros =
      bd.Query(db::sql::kSustitutosDelRecibo, {{"idfactura", int64_t{f->IDFactura}}});
  if (!otros.empty()) {
    return dicho + "el recibo " + f->Folio + " ya está sustituido por el " +
           Trim(otros.front().Text("serie")) + otros.front().Text("numfactura") + ". ";
  }
  // Only invoices named in the new request are restored; others the replaced receipt paid are left
  // alone. Setting `Pagado` to `Total` less its credited amount less its previous balance makes
  // the invoice read as it stood before that receipt. For example, with a total of 1000, 100
  // credited and a previous balance of 600, `Pagado` becomes 300.
  for (const ParcialidadGuardada& p : DocumentosDelRecibo(bd, f->IDFactura)) {
    for (size_t i = 0; i < saldos->size(); ++i) {
      std::optional<SaldoFactura>& s = (*saldos)[i];
      if (!s || s->IDFactura != p.IDFactura) continue;
      // The replaced receipt's installment number is reused, because the new one becomes
      // `Parcialidades + 1`.
      s->Parcialidades = p.NumParcialidad - 1;
      s->Acreditado = p.ImpAcreditado;
      s->Pagado = s->Total - p.ImpAcreditado - p.ImpSaldoAnt;
      (*devuelto)[i] = p.ImpPagado;
    }
  }
  return {};
}

}  // namespace

std::optional<SaldoFactura> SaldoDeFactura(db::Database& bd, const std::string& folio) {
  // The trailing digits form the number and everything before them is the series. "A007" looks up
  // series "A" and number 7, and "123" looks up an empty series. A folio with no trailing digits,
  // or more than nine, finds nothing; the nine-digit limit also keeps `stoll` in range.
  const std::string f = Trim(folio);
  size_t digitos = f.size();
  while (digitos > 0 && f[digitos - 1] >= '0' && f[digitos - 1] <= '9') --digitos;
  if (digitos == f.size() || f.size() - digitos > 9) return std::nullopt;
  const int64_t numero = std::stoll(f.substr(digitos));
  const std::optional<db::Row> r = bd.QueryOne(
      db::sql::kSaldoPorFolio, {{"serie", f.substr(0, digitos)}, {"numfactura", numero}});
  if (!r) return std::nullopt;
  SaldoFactura s = DeFila(*r);
  // Whether a cancellation is pending is asked separately, since the balance row does not carry
  // it.
  s.EnCancelacion = db::CancelacionEnProceso(bd, s.IDFactura);
  return s;
}

// Used where the invoice id is already known, such as when a balance is read again at storing
// time.
std::optional<SaldoFactura> SaldoDeFacturaId(db::Database& bd, int32_t idfactura) {
  const std::optional<db::Row> r =
      bd.QueryOne(db::sql::kSaldoPorId, {{"idfactura", int64_t{idfactura}}});
  if (!r) return std::nullopt;
  SaldoFactura s = DeFila(*r);
  s.EnCancelacion = db::CancelacionEnProceso(bd, s.IDFactura);
  return s;
}

// Entries with a zero or negative balance are skipped. The RFC filter compares ASCII uppercase, so
// "abc" matches "ABC", and an empty RFC lists every open balance the query returns.
std::vector<SaldoFactura> SaldosAbiertos(db::Database& bd, const std::string& rfc) {
  std::vector<SaldoFactura> out;
  const std::string pedido = util::ToUpperAscii(Trim(rfc));
  for (const db::Row& r : bd.Query(db::sql::kSaldosPPD)) {
    SaldoFactura s = DeFila(r);
    if (s.Saldo() <= Currency()) continue;
    if (!pedido.empty() && util::ToUpperAscii(s.RFC) != pedido) continue;
    out.push_back(std::move(s));
  }
  return out;
}

std::optional<DocumentoFactura> LeerDocumentoFactura(const std::string& xml) {
  cfdi::TCFD cfd(cfdi::kCfdi40);
  // Only version 4.0 documents are read; anything else, or XML that fails to load, yields nothing.
  if (!cfd.LoadXML(xml) || cfd.VersionCode() != cfdi::kCfdi40) return std::nullopt;
  const cfdi::xml::Element root = cfd.Root().Element();
  DocumentoFactura d;
  d.Moneda = Atributo(root, "Moneda");
  // A document without `Moneda` is read as pesos.
  if (d.Moneda.empty()) d.Moneda = "MXN";
  d.Decimales = DecimalesDeMoneda(d.Moneda);
  d.FormaPago = Atributo(root, "FormaPago");
  // The total must parse with at most four decimals or the document is unreadable. A `TipoCambio`
  // that does not parse just stays empty.
  const std::optional<Currency> total = ImporteDeTexto(Atributo(root, "Total"));
  if (!total) return std::nullopt;
  d.Total = *total;
  if (const std::string tc = Atributo(root, "TipoCambio"); !tc.empty()) {
    d.TipoCambio = Decimal::Parse(tc);
  }
  bool objeto02 = false;
  std::string objeto;
  for (const cfdi::xml::Element& c :
       root.FirstChildSameNs("Conceptos").ChildrenSameNs("Concepto")) {
    const std::string o = Atributo(c, "ObjetoImp");
    // The first non-empty `ObjetoImp` is kept as the fallback, while any concept marked "02" makes
    // the document "02".
    if (objeto.empty()) objeto = o;
    if (o == "02") objeto02 = true;
    const cfdi::xml::Element impuestos = c.FirstChildSameNs("Impuestos");
    if (!impuestos) continue;
    // Withholdings are summed before transfers, and each group has its own child element name.
    for (const char* grupo : {"Retenciones", "Traslados"}) {
      const bool retencion = std::string_view(grupo) == "Retenciones";
      const cfdi::xml::Element g = impuestos.FirstChildSameNs(grupo);
      if (!g) continue;
      for (const cfdi::xml::Element& i : g.ChildrenSameNs(retencion ? "Retencion" : "Traslado")) {
        if (!SumarImpuesto(i, retencion, &d.impuestos)) return std::nullopt;
      }
    }
  }
  // For example, concepts marked "01" and "02" give "02"; concepts all marked "03" give "03";
  // concepts with no marks give "01".
  d.ObjetoImp = objeto02 ? "02" : (objeto.empty() ? "01" : objeto);
  // Only a document of object 02 carries its taxes into the payment.
  if (!objeto02) d.impuestos.clear();
  return d;
}

DocumentoPagado DocumentoDelAbono(const SaldoFactura& saldo, const DocumentoFactura& doc,
                                  Currency importe, const std::string& moneda_p,
                                  std::optional<Decimal> tipo_cambio) {
  DocumentoPagado d;
  // The UUID is uppercased so that documents match however the invoice was stored.
  d.IdDocumento = util::ToUpperAscii(saldo.UUID);
  d.Serie = saldo.Serie;
  d.Folio = std::to_string(saldo.NumFactura);
  d.MonedaDR = doc.Moneda;
  d.Decimales = doc.Decimales;
  d.ObjetoImpDR = doc.ObjetoImp;
  // Installment and balances follow from the balance as given. After a replacement, that balance
  // is the restored one, so the new receipt continues from where the replaced one began.
  d.NumParcialidad = saldo.Parcialidades + 1;
  d.ImpSaldoAnt = saldo.Saldo();
  d.ImpPagado = importe;
  d.ImpSaldoInsoluto = saldo.Saldo() - importe;
  // The equivalence stays one when both currencies agree, or when no positive rate is given.
  d.Equivalencia = kEquivalenciaUno;
  if (d.MonedaDR != moneda_p && tipo_cambio && tipo_cambio->raw() > 0) {
    if (d.MonedaDR == "MXN") {
      // Pesos per unit of the payment's currency: its rate.
      d.Equivalencia = tipo_cambio->raw() * 10000;
    } else {
      // Units of the invoice's currency per peso: one over its rate.
      d.Equivalencia =
          Dividir(static_cast<i128>(kEquivalenciaUno) * Decimal::kUnidad, tipo_cambio->raw());
    }
  }
  // Taxes are prorated from the invoice's totals by the share being paid.
  d.impuestos = ImpuestosDelDocumentoPagado(doc.impuestos, doc.Total, importe);
  d.registro.IDFactura = saldo.IDFactura;
  d.registro.Acreditado = saldo.Acreditado;
  d.registro.Total = saldo.Total;
  // These read-time figures are what `RegistrarPago` compares against the stored balance.
  // `PrepararPago` overwrites two of them with the figures read before any replacement.
  d.registro.SaldoLeido = saldo.Saldo();
  d.registro.ParcialidadesLeidas = saldo.Parcialidades;
  return d;
}

std::optional<Currency> LeerImporte(const std::string& texto) {
  const std::optional<util::Decimal> d = util::Decimal::Parse(Trim(texto));
  // Requires a positive amount with at most two decimals: "10.5" is accepted, while "10.505", "0"
  // and "-3" are not.
  if (!d || d->raw() <= 0 || d->raw() % 10000 != 0) return std::nullopt;
  return Currency::FromRaw(d->raw() / 100);
}

bool OperacionValida(const std::string& operacion) {
  // The length limit counts bytes, not characters.
  return !operacion.empty() && operacion.size() <= 100 && operacion.find('|') == std::string::npos;
}

// Returns the first problem found, or an empty string when the rate is acceptable.
std::string ProblemaTipoCambioPago(const std::string& texto) {
  const std::string t = Trim(texto);
  const std::string dicho = "--tipo-cambio: ";
  // A number as written: an optional minus, digits, an optional point and
  // digits.
  size_t i = !t.empty() && t[0] == '-' ? 1 : 0;
  size_t enteros = 0, decimales = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) ++enteros;
  if (i < t.size() && t[i] == '.') {
    for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) ++decimales;
  }
  // A lone sign or point does not count as a number, but ".5" and "5." do.
  const bool numero = i == t.size() && enteros + decimales > 0;
  const std::optional<Decimal> tc = Decimal::Parse(t);
  // Too many decimals is reported before anything else, so "17.2543001" gets the decimals message
  // rather than the general one.
  if (numero && decimales > 6) {
    return dicho + "a lo más seis decimales (el SAT no admite más en el tipo de cambio), no \"" +
           t + "\".";
  }
  // Catches text that is not a number, a leading minus, and zero: "-1", "abc" and "0.000000" all
  // get the general message.
  if (!numero || t[0] == '-' || (tc && *tc <= Decimal())) {
    return dicho +
           "se espera un número mayor que cero con a lo más seis decimales, los pesos que vale "
           "una unidad de la moneda del pago (por ejemplo 17.254300), no \"" +
           t + "\".";
  }
  // Also catches text that the hand scan accepted but `Decimal::Parse` rejected.
  if (!tc || *tc > Decimal::FromInt(kTipoCambioMaximo)) {
    return dicho + "a lo más " + std::to_string(kTipoCambioMaximo) +
           " pesos por unidad de la moneda del pago, no \"" + t + "\".";
  }
  return {};
}

std::string ProblemaDescripcion(const std::string& texto) {
  // Checks the text as it will be stored, cleaned and trimmed again after line breaks are removed.
  // So text made only of spaces or line breaks counts as empty.
  const std::string d = LimpiarTexto(Trim(LimpiarRetornos(LimpiarTexto(Trim(texto)))));
  if (d.empty()) return "no puede quedar vacía.";
  if (d.find('|') != std::string::npos) {
    return "sin barra vertical (|), que el SAT no admite en la descripción.";
  }
  // The limit is measured in UTF-8 characters, not bytes.
  if (const size_t largo = util::Utf8Length(d); largo > 1000) {
    return "a lo más 1000 caracteres (el límite del SAT), no " + std::to_string(largo) + ".";
  }
  return {};
}

// Uses the same folio split as `SaldoDeFacturaId`'s sibling `SaldoDeFactura`. It returns an
// article and noun only for receipts and credit notes; anything else returns empty, so the caller
// says that the invoice does not exist.
std::string OtroDocumento(db::Database& bd, const std::string& folio) {
  const std::string f = Trim(folio);
  size_t digitos = f.size();
  while (digitos > 0 && f[digitos - 1] >= '0' && f[digitos - 1] <= '9') --digitos;
  if (digitos == f.size() || f.size() - digitos > 9) return {};
  const std::optional<db::Row> r =
      bd.QueryOne(db::sql::kTipoPorFolio,
                  {{"serie", f.substr(0, digitos)}, {"numfactura", std::stoll(f.substr(digitos))}});
  if (!r) return {};
  const std::string tipo = Trim(r->Text("tipocomprobante"));
  if (tipo == "Pago") return "un recibo de pago";
  if (tipo == "Egreso") return "una nota de crédito";
  return {};
}

// Gathers every problem into one message rather than stopping at the first, and each sentence ends
// with ". ". `saldos` and `docs` must be indexed like `p.abonos`, while `otros` may be shorter.
// Dates are compared as ISO strings, whose order matches time order.
std::string ProblemaPago(const PedidoPago& p,
                         const std::vector<std::optional<SaldoFactura>>& saldos,
                         const std::vector<std::optional<DocumentoFactura>>& docs,
                         const util::DateTime& fecha_pago, const util::DateTime& ahora,
                         const std::vector<std::string>& otros) {
  std::string m;
  if (p.abonos.empty()) m += "El recibo de pago no nombra ninguna factura. ";
  if (fecha_pago.Iso() > ahora.Iso()) {
    m += "La fecha del pago (" + fecha_pago.Iso() +
         ") es posterior a la de hoy: un recibo se emite por un pago ya recibido. ";
  }
  const SaldoFactura* primera = nullptr;
  for (size_t i = 0; i < p.abonos.size(); ++i) {
    const AbonoPedido& a = p.abonos[i];
    const std::string folio = Trim(a.folio);
    // Folios are compared trimmed and uppercased. Each repeated folio is reported once for every
    // earlier copy, so three copies of one folio give three messages.
    for (size_t j = 0; j < i; ++j) {
      if (util::ToUpperAscii(Trim(p.abonos[j].folio)) == util::ToUpperAscii(folio)) {
        m += "La factura " + folio + " está dos veces en el recibo; junte sus importes. ";
      }
    }
    // For one invoice, only the first of these blocking problems is reported: missing, unstamped,
    // cancelled, cancellation pending, or not PPD. The checks after them still accumulate.
    if (!saldos[i]) {
      if (i < otros.size() && !otros[i].empty()) {
        m += folio + " es " + otros[i] + ", no una factura: un recibo de pago paga facturas. ";
      } else {
        m += "No existe la factura " + folio + ". ";
      }
      continue;
    }
    const SaldoFactura& s = *saldos[i];
    if (s.UUID.empty()) {
      m += "La factura " + s.Folio + " no está timbrada: no se le pueden registrar pagos. ";
      continue;
    }
    if (!s.Vigente) {
      m += "La factura " + s.Folio + " está cancelada: no se le pueden registrar pagos. ";
      continue;
    }
    if (s.EnCancelacion) {
      m += EnCancelacion(s.Folio, "pagos");
      continue;
    }
    if (s.MetodoPago != "PPD") {
      m += "La factura " + s.Folio +
           " se emitió para pago en una sola exhibición (PUE): su pago no lleva recibo. ";
      continue;
    }
    if (s.EnEmision > 0) m += "La factura " + s.Folio + kEnEmision;
    // Every invoice is compared with the first one that passed the blocking checks, by customer id
    // rather than by RFC.
    if (primera == nullptr) {
      primera = &s;
    } else if (s.IDCliente != primera->IDCliente) {
      m += "La factura " + s.Folio + " es de otro cliente (" + s.RFC + ") que la factura " +
           primera->Folio + " (" + primera->RFC + "): un recibo de pago es de un solo cliente. ";
    }
    if (a.importe <= Currency()) {
      m += "El importe pagado de la factura " + s.Folio + " debe ser mayor que cero. ";
    } else if (a.importe > s.Saldo()) {
      m += "El pago de " + util::FormatTwoDecimals(a.importe) + " a la factura " + s.Folio +
           " es mayor que su saldo de " + util::FormatTwoDecimals(s.Saldo()) + ". ";
    }
    if (fecha_pago.Iso() < s.Fecha.Iso()) {
      m += "La fecha del pago (" + fecha_pago.Iso() + ") es anterior a la de la factura " +
           s.Folio + " (" + s.Fecha.Iso() + "). ";
    }
    if (!docs[i]) {
      m += "No se pudo leer el XML guardado de la factura " + s.Folio + ". ";
      continue;
    }
    const DocumentoFactura& d = *docs[i];
    // A foreign-currency payment can be applied only to invoices in that same currency or in
    // pesos. Any currency mismatch then needs a rate, whose direction the message names.
    if (d.Moneda != p.moneda && d.Moneda != "MXN" && p.moneda != "MXN") {
      m += "La factura " + s.Folio + " está en " + d.Moneda + " y el pago en " + p.moneda +
           ": un pago en moneda extranjera solo se aplica a facturas en esa moneda o en MXN. ";
    } else if (d.Moneda != p.moneda && !p.tipo_cambio) {
      m += "La factura " + s.Folio + " está en " + d.Moneda + " y el pago en " + p.moneda +
           ": indique el tipo de cambio de " + (p.moneda == "MXN" ? d.Moneda : p.moneda) +
           " con --tipo-cambio. ";
    }
  }
  return m;
}

Resultado PrepararPago(db::Database& bd, Corrida& c) {
  const PedidoPago& p = *c.pago;
  const util::DateTime fecha_pago = p.fecha.value_or(c.fecha);
  std::vector<std::optional<SaldoFactura>> saldos;
  std::vector<std::optional<DocumentoFactura>> docs;
  std::vector<std::string> otros;
  // The three lists stay aligned with `p.abonos`. The stored XML and the document-kind lookup are
  // read only for folios that did or did not resolve to an invoice, respectively.
  for (const AbonoPedido& a : p.abonos) {
    std::optional<SaldoFactura> s = SaldoDeFactura(bd, a.folio);
    std::optional<DocumentoFactura> d;
    if (s) {
      if (auto x = bd.QueryOne(db::sql::kXMLFactura, {{"idfactura", int64_t{s->IDFactura}}})) {
        d = LeerDocumentoFactura(x->Text("xml"));
      }
    }
    otros.push_back(s ? std::string() : OtroDocumento(bd, a.folio));
    saldos.push_back(std::move(s));
    docs.push_back(std::move(d));
  }
  // A replacement: each invoice the replaced receipt paid starts where
  // that receipt started (its installment and previous balance), as if it
  // had never been; the balance left once it is cancelled must not be
  // negative.
  std::string m;
  // `leidos` keeps the balances exactly as stored, before `EnLugarDelRecibo` restores them.
  // `devuelto` stays zero for invoices that the replaced receipt did not pay.
  const std::vector<std::optional<SaldoFactura>> leidos = saldos;
  std::vector<Currency> devuelto(saldos.size());
  if (!Trim(p.sustituye).empty()) m += EnLugarDelRecibo(bd, p.sustituye, &saldos, &devuelto);
  for (const std::optional<SaldoFactura>& s : leidos) {
    // Checked against every invoice that was found, whether or not a receipt is being replaced.
    if (s) m += ProblemaReciboSinCancelar(bd, s->IDFactura, s->Folio);
  }
  m += ProblemaPago(p, saldos, docs, fecha_pago, c.fecha, otros);
  // Runs only when nothing else was reported, which also guarantees every `leidos` entry is
  // present. For example, with a stored balance of 400 and 300 paid by the replaced receipt, up to
  // 700 may be paid.
  for (size_t i = 0; i < leidos.size() && m.empty(); ++i) {
    const Currency queda = leidos[i]->Saldo() + devuelto[i];
    if (p.abonos[i].importe > queda) {
      m += "El pago de " + util::FormatTwoDecimals(p.abonos[i].importe) + " a la factura " +
           leidos[i]->Folio + " es mayor que el saldo de " + util::FormatTwoDecimals(queda) +
           " que le quedará cuando se cancele el recibo " + Trim(p.sustituye) + ". ";
    }
  }
  // Nothing in `c` is changed when the request is refused.
  if (!m.empty()) return {0, "No se emitió el recibo de pago: " + m};
  c.terminos.sustituye = Trim(p.sustituye);
  PagoCfdi pago;
  pago.FechaPago = fecha_pago;
  pago.FormaDePagoP = p.forma;
  pago.MonedaP = p.moneda;
  pago.Decimales = DecimalesDeMoneda(p.moneda);
  // Payments in pesos leave `TipoCambioP` at its default.
  if (p.moneda != "MXN" && p.tipo_cambio) pago.TipoCambioP = *p.tipo_cambio;
  pago.NumOperacion = p.operacion;
  // The amount received in the payment's currency: what each document was
  // paid, over its equivalence, rounded to the payment's decimals.
  i128 monto = 0;  // eight decimals
  for (size_t i = 0; i < p.abonos.size(); ++i) {
    DocumentoPagado d =
        DocumentoDelAbono(*saldos[i], *docs[i], p.abonos[i].importe, p.moneda, p.tipo_cambio);
    // The snapshot that `RegistrarPago` checks must be the stored balance, not the restored one;
    // otherwise every replacement would look like a balance that changed.
    d.registro.SaldoLeido = leidos[i]->Saldo();
    d.registro.ParcialidadesLeidas = leidos[i]->Parcialidades;
    // Each document adds its paid amount over its equivalence, at eight decimals: four from
    // `Currency` plus four from the extra factor of 10000. For example, 1725.43 pesos at an
    // equivalence of 17.2543 adds 100.
    monto +=
        Dividir(static_cast<i128>(d.ImpPagado.raw()) * kEquivalenciaUno * 10000, d.Equivalencia);
    pago.documentos.push_back(std::move(d));
  }
  int64_t paso = 1;  // four-decimal units of the currency's last digit
  // With two decimals `paso` is 100, so 100.12345678 becomes 10012.345678, rounds to 10012, and is
  // stored as 100.1200. With zero decimals `paso` is 10000.
  for (int k = pago.Decimales; k < 4; ++k) paso *= 10;
  pago.Monto = Currency::FromRaw(Dividir(monto, static_cast<i128>(10000) * paso) * paso);
  c.preparado = DocumentoPreparado{};
  c.preparado.pagos.push_back(std::move(pago));

  // The receipt's customer is the invoices'; its record carries the
  // payment's form, PUE and CP01, in pesos.
  const SaldoFactura& s = *saldos.front();
  c.rfc_cliente = s.RFC;
  c.estado.cliente.RFCCliente = s.RFC;
  c.terminos.cliente = s.NumCliente;
  c.terminos.uso = "CP01";
  c.terminos.metodo = "PUE";
  c.terminos.forma = p.forma;
  // Clearing the currency and rate leaves the receipt's own terms without them; the payment
  // carries its currency in `pagos`.
  c.terminos.moneda.clear();
  c.terminos.tipo_cambio.reset();
  // Its one concept, with the general sales account as its line's.
  c.estado.producto = ProductoActual{};
  LineaFactura linea;
  linea.Cantidad = "1";
  linea.Precio = "0";
  linea.Descripcion = "Pago";
  linea.ClaveProdServ = "84111506";
  linea.ClaveUnidad = "ACT";
  linea.perfil.ObjetoImp = "01";
  c.estado.lineas = {linea};
  return {};
}

// Unlike `PrepararPago`, only the first problem is reported, in the order of the `else if` chain.
Resultado PrepararNota(db::Database& bd, Corrida& c) {
  const PedidoNota& n = *c.nota;
  const std::optional<SaldoFactura> s = SaldoDeFactura(bd, n.folio);
  std::optional<DocumentoFactura> doc;
  std::string xml, m;
  if (!s) {
    const std::string otro = OtroDocumento(bd, n.folio);
    m = otro.empty() ? "No existe la factura " + Trim(n.folio) + ". "
                     : Trim(n.folio) + " es " + otro +
                           ", no una factura: una nota de crédito acredita facturas. ";
  } else if (s->UUID.empty()) {
    m = "La factura " + s->Folio + " no está timbrada. ";
  } else if (!s->Vigente) {
    m = "La factura " + s->Folio + " está cancelada. ";
  } else if (s->EnCancelacion) {
    m = EnCancelacion(s->Folio, "notas de crédito");
  } else if (s->EnEmision > 0) {
    m = "La factura " + s->Folio + kEnEmision;
  } else if (std::string sin_cancelar = ProblemaReciboSinCancelar(bd, s->IDFactura, s->Folio);
             !sin_cancelar.empty()) {
    m = sin_cancelar;
  } else if (s->Saldo() <= Currency()) {
    m = "La factura " + s->Folio + " no tiene saldo: ya se pagó o se acreditó completa. ";
  } else {
    if (auto x = bd.QueryOne(db::sql::kXMLFactura, {{"idfactura", int64_t{s->IDFactura}}})) {
      xml = x->Text("xml");
      doc = LeerDocumentoFactura(xml);
    }
    if (!doc) m = "No se pudo leer el XML guardado de la factura " + s->Folio + ". ";
  }
  if (!m.empty()) return {0, "No se emitió la nota de crédito: " + m};

  // In the invoice's currency, to its customer, paid back as it was paid
  // (15, condonation, when it was not paid yet: 99), for returns,
  // discounts and bonuses (G02).
  c.rfc_cliente = s->RFC;
  c.estado.cliente.RFCCliente = s->RFC;
  c.terminos.cliente = s->NumCliente;
  c.terminos.uso = "G02";
  c.terminos.metodo = "PUE";
  // An explicit form wins. Otherwise the invoice's form is used, except that an empty form or "99"
  // becomes "15".
  c.terminos.forma = !Trim(n.forma).empty()                             ? Trim(n.forma)
                     : doc->FormaPago.empty() || doc->FormaPago == "99" ? "15"
                                                                        : doc->FormaPago;
  c.terminos.moneda = doc->Moneda;
  // The rate is kept only for a foreign-currency invoice, and as read from its XML, so it may be
  // empty.
  c.terminos.tipo_cambio = doc->Moneda == "MXN" ? std::nullopt : doc->TipoCambio;
  c.preparado = DocumentoPreparado{};
  // The related UUID is uppercased to match `DocumentoDelAbono`.
  c.preparado.relacionados.push_back({n.relacion, {util::ToUpperAscii(s->UUID)}});
  c.preparado.IDFacturaOriginal = s->IDFactura;

  c.estado.lineas.clear();
  std::string problema;
  const std::optional<std::vector<ConceptoFacturado>> conceptos =
      LeerConceptosFacturados(xml, &problema);
  // The note cannot proceed if the invoice's concepts cannot be read back from its XML.
  if (!conceptos) {
    return {0, "No se emitió la nota de crédito: la factura " + s->Folio + " " + problema};
  }
  if (!n.renglones.empty()) {
    // Products of the invoice, in what it sold less what its returns in
    // force took back, at its price or a lower one, with its taxes.
    LlenarLineas(LeerArgumento(s->RFC + "/" + n.renglones).segmentos, c.estado.lineas);
    std::vector<std::string> devoluciones;
    for (const db::Row& r :
         bd.Query(db::sql::kDevolucionesVigentes, {{"idfactura", int64_t{s->IDFactura}}})) {
      devoluciones.push_back(r.Text("xml"));
    }
    // Passes whether the relation is "03". Any problem is returned as-is after the note prefix,
    // and `c.estado.lineas` may already be filled.
    m = ProblemaLineasDeLaFactura(*conceptos, CantidadesDevueltas(devoluciones), s->Folio,
                                  n.relacion == "03", &c.estado.lineas, &c.preparado.perfiles);
    if (!m.empty()) return {0, "No se emitió la nota de crédito: " + m};
    return {};
  }
  // An amount before taxes follows the invoice's lines: shared in
  // proportion to their bases, one line per tax profile with its taxes.
  const std::vector<ParteNota> partes = RepartirImporte(*conceptos, *n.importe, doc->Decimales);
  if (partes.empty()) {
    return {0, "No se emitió la nota de crédito: la factura " + s->Folio +
                   " no tiene importe antes de impuestos que acreditar. "};
  }
  const std::string descripcion =
      Trim(n.descripcion).empty() ? "Bonificación de la factura " + s->Folio : Trim(n.descripcion);
  for (const ParteNota& parte : partes) {
    LineaFactura l;
    l.Cantidad = "1";
    l.Precio = Decimal::FromCurrency(parte.importe).Texto();
    l.Descripcion = descripcion;
    l.ClaveProdServ = "84111506";
    l.ClaveUnidad = "ACT";
    l.NomUnidad = "Actividad";
    l.perfil = parte.perfil;
    c.estado.lineas.push_back(l);
  }
  return {};
}

void CompletarComprobante(const Corrida& c, Comprobante* k) {
  // A note keeps its terms and concepts and only gains its type and its relation to the invoice.
  if (c.nota) {
    k->tipo = TipoDeComprobante::egreso;
    k->relacionados = c.preparado.relacionados;
    return;
  }
  // A run that is neither a note nor a payment leaves the document untouched.
  if (!c.pago) return;
  k->tipo = TipoDeComprobante::pago;
  k->condiciones.FormaPago.clear();
  k->condiciones.MetodoPago.clear();
  k->condiciones.CondicionesDePago.clear();
  // A receipt carries no currency, totals, form or method of its own. Its value lives entirely in
  // `pagos`, which are copied from what `PrepararPago` prepared.
  k->condiciones.Moneda = "XXX";
  k->condiciones.TipoCambio.reset();
  k->condiciones.Decimales = 0;
  k->condiciones.Exportacion = "01";
  k->receptor.UsoCFDI = "CP01";
  k->SubTotal = Currency();
  k->Descuento.reset();
  k->Total = Currency();
  // Every concept is reset to the same fixed payment line, whatever `estado.lineas` held.
  for (ConceptoCfdi& concepto : k->conceptos) {
    concepto.ClaveProdServ = "84111506";
    concepto.NoIdentificacion.clear();
    concepto.Cantidad = Decimal::FromInt(1);
    concepto.ClaveUnidad = "ACT";
    concepto.Unidad.clear();
    concepto.Descripcion = "Pago";
    concepto.ValorUnitario = Decimal();
    concepto.Importe = Currency();
    concepto.Descuento.reset();
    concepto.ObjetoImp = "01";
    concepto.impuestos.clear();
  }
  k->pagos = c.preparado.pagos;
}

Resultado RegistrarPago(db::Database& bd, const Comprobante& c) {
  // The one line.
  for (const ConceptoCfdi& concepto : c.conceptos) {
    // The detail lines are stored first; a refused line stops the rest.
    if (Resultado d = Llamar(bd, LlamadaAltaFacturaDetalle(c, concepto)); !d.ok()) return d;
  }
  const RegistroComprobante& f = c.registro;
  Currency cobrado;
  std::vector<DocumentoCobrado> cobrados;
  for (const PagoCfdi& p : c.pagos) {
    // Adds each payment's amount in pesos, using no rate for pesos and the payment's rate
    // otherwise.
    cobrado +=
        EnPesos(p.Monto, p.MonedaP == "MXN" ? std::nullopt : std::optional<Decimal>(p.TipoCambioP));
    for (const DocumentoPagado& d : p.documentos) {
      // Read again inside the transaction: a receipt or note of the invoice
      // stored since the receipt was prepared changes its balance.
      const std::optional<SaldoFactura> ahora = SaldoDeFacturaId(bd, d.registro.IDFactura);
      // Refuses the receipt if the invoice vanished, was cancelled, changed balance or installment
      // count, or has something else being issued.
      if (!ahora || !ahora->Vigente || ahora->Saldo() != d.registro.SaldoLeido ||
          ahora->Parcialidades != d.registro.ParcialidadesLeidas || ahora->EnEmision > 0) {
        return {0, "El saldo de la factura " + d.Serie + d.Folio +
                       " cambió mientras se preparaba el recibo; emítalo de nuevo. "};
      }
      // The invoice's customer and IVA are settled at its own rate, in
      // proportion to what is paid of its balance.
      const int32_t id = d.registro.IDFactura;
      // The customer's figure is what remains charged on it. The two IVA figures are negated into
      // credit less debit, so that all three are handed to `ParteCobrada` with the paid share of
      // the previous balance.
      const PendienteDeCobro pendiente{
          PendienteEnCuenta(bd, id, f.IDCuentaCliente, f.IDFactura),
          Currency() - PendienteEnCuenta(bd, id, f.IDCuentaIVA, f.IDFactura),
          Currency() - PendienteEnCuenta(bd, id, f.IDCuentaIVA8, f.IDFactura)};
      DocumentoCobrado cobrado_de_esta{id, ParteCobrada(pendiente, d.ImpPagado, d.ImpSaldoAnt)};
      // Nothing of it on the customer's account (an account changed since
      // the invoice): the customer is credited what the bank got for it, as
      // no exchange difference can be told.
      if (pendiente.cliente <= Currency()) {
        // Converts the document's paid amount to pesos at the payment's rate.
        cobrado_de_esta.parte.cliente = PesosDelDocumento(Decimal::FromCurrency(d.ImpPagado), d, p);
      }
      cobrados.push_back(cobrado_de_esta);
      // One row per paid document; the equivalence is stored as text in its integer scale.
      bd.Execute(db::sql::kAltaFacturaPago, {{"idfactura", int64_t{f.IDFactura}},
                                             {"idfacturadocumento", int64_t{id}},
                                             {"numparcialidad", int64_t{d.NumParcialidad}},
                                             {"monedadr", d.MonedaDR},
                                             {"equivalenciadr", std::to_string(d.Equivalencia)},
                                             {"impsaldoant", d.ImpSaldoAnt},
                                             {"imppagado", d.ImpPagado},
                                             {"impsaldoinsoluto", d.ImpSaldoInsoluto},
                                             {"impacreditado", d.registro.Acreditado},
                                             {"fechapago", p.FechaPago},
                                             {"formadepagop", p.FormaDePagoP},
                                             {"monedap", p.MonedaP},
                                             {"tipocambiop", p.TipoCambioP.Texto()},
                                             {"monto", p.Monto}});
    }
  }
  // The postings, in pesos: the bank at the payment's rate against each
  // invoice's customer at the invoice's, the IVA collected moved from "por
  // cobrar" to "cobrado", and the exchange difference between the two.
  CuentasCobro cuentas;
  cuentas.banco = Cuenta(bd, "BANCOS", "001");
  cuentas.cliente = f.IDCuentaCliente;
  cuentas.iva16_por_cobrar = f.IDCuentaIVA;
  cuentas.iva16_cobrado = Cuenta(bd, "IVA COBRADO", "16");
  cuentas.iva8_por_cobrar = f.IDCuentaIVA8;
  cuentas.iva8_cobrado = Cuenta(bd, "IVA COBRADO", "8");
  cuentas.utilidad = Cuenta(bd, "UTILIDAD CAMBIARIA", "001");
  cuentas.perdida = Cuenta(bd, "PERDIDA CAMBIARIA", "001");
  // The rate for the exchange difference is the first payment's, cut from six decimals to
  // `Currency`'s four. For pesos, or when there are no payments, it is the record's own rate.
  const Currency tc = c.pagos.empty() || c.pagos.front().MonedaP == "MXN"
                          ? f.TipoCambio
                          : Currency::FromRaw(c.pagos.front().TipoCambioP.raw() / 100);
  const std::vector<AsientoCobro> asientos = AsientosDelCobro(cobrado, cobrados, cuentas, tc);
  for (const AsientoCobro& a : asientos) {
    // Every posting's account is checked before any is sent, so a missing account leaves nothing
    // posted.
    if (a.asiento.IDCuentaContable <= 0) {
      return {0, std::string("Falta la subcuenta contable de ") + QueSeCobra(a.partida) +
                     ": déla de alta en el catálogo de cuentas (zorbel-admin bd migrar agrega las"
                     " que faltan) y vuelva a emitir el recibo. "};
    }
  }
  // Sent together; the first refused is the result.
  std::vector<LlamadaProcedimiento> llamadas;
  for (const AsientoCobro& a : asientos) {
    llamadas.push_back(LlamadaAltaContabilidad(f.poliza, a.asiento, a.IDFactura));
  }
  // `hechos` lines up with `asientos`, which lets the refused posting be named.
  const std::vector<Resultado> hechos = LlamarVarias(bd, llamadas);
  for (size_t i = 0; i < hechos.size(); ++i) {
    if (!hechos[i].ok()) {
      Resultado r = hechos[i];
      r.mensaje +=
          std::string("No se guardó el movimiento de ") + QueSeCobra(asientos[i].partida) + ". ";
      return r;
    }
  }
  // Reached only when every posting was accepted.
  ActualizarNumLog(bd, f.IDFactura, 3);
  return {};
}

Resultado NotaCabeEnElSaldo(db::Database& bd, Currency total, int32_t id_factura_original) {
  const std::optional<SaldoFactura> s = SaldoDeFacturaId(bd, id_factura_original);
  if (!s) return {0, "La factura de la nota de crédito ya no existe. "};
  // A total equal to the balance is allowed. For example, a balance of 500.00 admits a note of
  // 500.00 but not one of 500.01.
  if (total > s->Saldo()) {
    return {0, "No se emitió la nota de crédito: su total (" + util::FormatTwoDecimals(total) +
                   ") es mayor que el saldo de la factura " + s->Folio + " (" +
                   util::FormatTwoDecimals(s->Saldo()) + "). "};
  }
  // Checked after the balance, so an oversized note reports its size first.
  if (s->EnEmision > 0)
    return {0, "No se emitió la nota de crédito: la factura " + s->Folio + kEnEmision};
  return {};
}

Resultado RegistrarNota(db::Database& bd, const Comprobante& c, int32_t id_factura_original) {
  // The balance is checked again at storing time, since other documents may have been stored after
  // the note was prepared.
  if (Resultado r = NotaCabeEnElSaldo(bd, c.Total, id_factura_original); !r.ok()) return r;
  // A note with no relation is stored with relation "01".
  const std::string relacion =
      c.relacionados.empty() ? std::string("01") : c.relacionados.front().TipoRelacion;
  bd.Execute(db::sql::kRelacionarNota, {{"idfacturaoriginal", int64_t{id_factura_original}},
                                        {"cvetiporelacion", relacion},
                                        {"idfactura", int64_t{c.registro.IDFactura}}});
  return {};
}

}  // namespace zorbel::facturacion
