// The arithmetic of a payment receipt against the SAT's worked examples,
// and the refusals of a payment before anything is stored.
#include "facturacion/pagos.h"

#include <gtest/gtest.h>

namespace zorbel::facturacion {
namespace {

using util::Currency;
using util::Decimal;

// Dereferences what Decimal::Parse returns without checking it, so every literal passed to D in
// these tests must be well formed.
Decimal D(const char* t) {
  return *Decimal::Parse(t);
}
// Currency keeps a raw value one hundredth of Decimal's, so the division converts scales; integer
// division drops any digits finer than Currency holds.
Currency C(const char* t) {
  return Currency::FromRaw(D(t).raw() / 100);
}

// The aggregate's fields go in order: withholding or transfer, tax code, factor (always
// TipoFactor::tasa here), rate, base, amount.
ImpuestoPagoCfdi Impuesto(bool retencion, const char* impuesto, const char* tasa, const char* base,
                          const char* importe) {
  return {retencion, impuesto, TipoFactor::tasa, D(tasa), D(base), D(importe)};
}

// One payment of one document of `total` whose taxes are `propios`.
PagoCfdi Pago(const std::vector<ImpuestoPagoCfdi>& propios, const char* total, const char* pagado,
              int64_t equivalencia, const char* monto, const char* tipo_cambio) {
  // Builds a single-document payment: the document's taxes come from ImpuestosDelDocumentoPagado
  // scaling the invoice's taxes by `pagado` over `total`, and Equivalencia is set directly rather
  // than derived.
  DocumentoPagado d;
  d.Equivalencia = equivalencia;
  d.impuestos = ImpuestosDelDocumentoPagado(propios, C(total), C(pagado));
  PagoCfdi p;
  p.Monto = C(monto);
  p.TipoCambioP = D(tipo_cambio);
  p.documentos.push_back(d);
  return p;
}

// Renders an absent total as "-", so the tests can tell a total that is left out from one that is
// zero.
std::string Texto(const std::optional<Currency>& v) {
  return v ? util::FormatTwoDecimals(*v) : "-";
}

// An invoice of 10,000.00 + IVA 1,600.00 paid in two installments: the
// bases and amounts of the two add up to the invoice's.
TEST(ImpuestosDelPago, DosParcialidadesSumanLaFactura) {
  const std::vector<ImpuestoPagoCfdi> factura = {Impuesto(false, "002", "0.16", "10000", "1600")};
  const PagoCfdi uno = Pago(factura, "11600", "5000", kEquivalenciaUno, "5000", "1");
  const PagoCfdi dos = Pago(factura, "11600", "6600", kEquivalenciaUno, "6600", "1");
  ASSERT_EQ(uno.documentos[0].impuestos.size(), 1u);
  // Each tax is scaled by the paid share: 10000 × 5000 / 11600 = 4310.344828 and 1600 × 5000 /
  // 11600 = 689.655172, at six decimals.
  EXPECT_EQ(uno.documentos[0].impuestos[0].Base, D("4310.344828"));
  EXPECT_EQ(uno.documentos[0].impuestos[0].Importe, D("689.655172"));
  // 10000 × 6600 / 11600 = 5689.655172, which together with the first installment's 4310.344828
  // gives back exactly 10000.
  EXPECT_EQ(dos.documentos[0].impuestos[0].Base, D("5689.655172"));
  EXPECT_EQ(dos.documentos[0].impuestos[0].Importe, D("910.344828"));
  const std::vector<ImpuestoPagoCfdi> p = ImpuestosDelPago(uno);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].Base, D("4310.344828"));
  const TotalesPagosCfdi t = TotalesDeLosPagos({uno});
  // The payment totals are rounded to two decimals: 4310.344828 becomes 4310.34, and 689.655172
  // becomes 689.66.
  EXPECT_EQ(Texto(t.TotalTrasladosBaseIVA16), "4310.34");
  EXPECT_EQ(Texto(t.TotalTrasladosImpuestoIVA16), "689.66");
  EXPECT_EQ(Texto(t.MontoTotalPagos), "5000.00");
  // A total with no tax of its kind in the payment stays absent rather than zero.
  EXPECT_EQ(Texto(t.TotalTrasladosBaseIVA8), "-");
  EXPECT_EQ(Texto(t.TotalRetencionesIVA), "-");
}

// A fee with ISR and IVA withheld, paid in part: withholdings keep their
// rates in the document and sum per tax in the payment, and come first.
TEST(ImpuestosDelPago, RetencionesEnProporcion) {
  // The document's total is 10000 + 1600 − 1000 − 1066.67 = 9533.33, so each tax below is scaled
  // by 5000 / 9533.33.
  const std::vector<ImpuestoPagoCfdi> factura = {
      Impuesto(false, "002", "0.16", "10000", "1600"),
      Impuesto(true, "001", "0.10", "10000", "1000"),
      Impuesto(true, "002", "0.106667", "10000", "1066.67")};
  const PagoCfdi p = Pago(factura, "9533.33", "5000", kEquivalenciaUno, "5000", "1");
  const auto& dr = p.documentos[0].impuestos;
  ASSERT_EQ(dr.size(), 3u);
  // 10000 × 5000 / 9533.33 = 5244.757079; the ISR and IVA withheld take the same share of 1000 and
  // 1066.67.
  EXPECT_EQ(dr[0].Base, D("5244.757079"));
  EXPECT_EQ(dr[0].Importe, D("839.161133"));
  EXPECT_EQ(dr[1].Importe, D("524.475708"));
  EXPECT_EQ(dr[2].Importe, D("559.442503"));
  const std::vector<ImpuestoPagoCfdi> impuestos_p = ImpuestosDelPago(p);
  ASSERT_EQ(impuestos_p.size(), 3u);
  // The payment's list gives the withholdings first, ISR (001) leading, and the transferred IVA
  // comes last.
  EXPECT_TRUE(impuestos_p[0].retencion);
  EXPECT_EQ(impuestos_p[0].Impuesto, "001");
  EXPECT_FALSE(impuestos_p[2].retencion);
  const TotalesPagosCfdi t = TotalesDeLosPagos({p});
  EXPECT_EQ(Texto(t.TotalRetencionesISR), "524.48");
  EXPECT_EQ(Texto(t.TotalRetencionesIVA), "559.44");
  EXPECT_EQ(Texto(t.TotalTrasladosBaseIVA16), "5244.76");
  EXPECT_EQ(Texto(t.TotalTrasladosImpuestoIVA16), "839.16");
}

// The same balance of 348,000.00 paid across currencies: in dollars for an
// invoice in pesos, and in pesos for an invoice in dollars (equivalence
// 1/17.7331 with its ten decimals).
TEST(ImpuestosDelPago, EquivalenciasEntreMonedas) {
  const std::vector<ImpuestoPagoCfdi> factura = {Impuesto(false, "002", "0.16", "350000", "56000")};
  // The equivalence 177331000000 is 17.7331 written with ten decimals: the document's currency
  // units per unit of the payment's currency.
  const PagoCfdi en_dolares =
      Pago(factura, "406000", "348000", 177331000000, "19624.32", "17.7331");
  // 350000 × 348000 / 406000 = 300000 exactly.
  EXPECT_EQ(en_dolares.documentos[0].impuestos[0].Base, D("300000"));
  std::vector<ImpuestoPagoCfdi> p = ImpuestosDelPago(en_dolares);
  // In the payment's currency the base is divided by the equivalence: 300000 / 17.7331 =
  // 16917.515832.
  EXPECT_EQ(p[0].Base, D("16917.515832"));
  EXPECT_EQ(p[0].Importe, D("2706.802533"));
  TotalesPagosCfdi t = TotalesDeLosPagos({en_dolares});
  EXPECT_EQ(Texto(t.TotalTrasladosBaseIVA16), "300000.00");
  EXPECT_EQ(Texto(t.TotalTrasladosImpuestoIVA16), "48000.00");
  // The totals are in pesos: 19624.32 × 17.7331 = 348000.029…, which rounds to 348000.03.
  EXPECT_EQ(Texto(t.MontoTotalPagos), "348000.03");

  // Balance 406000 − 0 − 58000 = 348000, and the abono below pays all of it.
  SaldoFactura saldo;
  saldo.Total = C("406000");
  saldo.Acreditado = C("58000");
  DocumentoFactura doc;
  doc.Moneda = "USD";
  doc.Total = C("406000");
  doc.impuestos = factura;
  const DocumentoPagado d = DocumentoDelAbono(saldo, doc, C("348000"), "MXN", D("17.7331"));
  // A USD invoice paid in MXN at 17.7331 pesos per dollar gets the equivalence 1 / 17.7331, kept
  // to ten decimals.
  EXPECT_EQ(d.Equivalencia, 563917194);  // 0.0563917194
  EXPECT_EQ(d.ImpSaldoAnt, C("348000"));
  EXPECT_EQ(d.ImpSaldoInsoluto, Currency());
  // With no earlier receipts counted (Parcialidades is 0), this is installment 1.
  EXPECT_EQ(d.NumParcialidad, 1);
  PagoCfdi en_pesos;
  // 348000 × 17.7331 = 6171118.80 pesos.
  en_pesos.Monto = C("6171118.80");
  en_pesos.documentos.push_back(d);
  p = ImpuestosDelPago(en_pesos);
  // 300000 / 0.0563917194 = 5319930.003766.
  EXPECT_EQ(p[0].Base, D("5319930.003766"));
  EXPECT_EQ(p[0].Importe, D("851188.800603"));
  t = TotalesDeLosPagos({en_pesos});
  EXPECT_EQ(Texto(t.TotalTrasladosBaseIVA16), "5319930.00");
  EXPECT_EQ(Texto(t.TotalTrasladosImpuestoIVA16), "851188.80");
  EXPECT_EQ(Texto(t.MontoTotalPagos), "6171118.80");
}

// An exempt document carries its base and no amount; at 0 % its amount is
// zero; each has its own total.
TEST(ImpuestosDelPago, ExentoYTasaCero) {
  // An exempt tax has no rate and no amount (std::nullopt), only a base.
  ImpuestoPagoCfdi exento{false, "002", TipoFactor::exento, Decimal(), D("500"), std::nullopt};
  const PagoCfdi p = Pago({exento, Impuesto(false, "002", "0", "500", "0")}, "1000", "400",
                          kEquivalenciaUno, "400", "1");
  const auto& dr = p.documentos[0].impuestos;
  // 500 × 400 / 1000 = 200.
  EXPECT_EQ(dr[0].Base, D("200"));
  EXPECT_FALSE(dr[0].Importe);
  // At rate 0 the amount is present and zero, unlike the exempt case, where it is absent.
  EXPECT_EQ(dr[1].Importe, Decimal());
  const TotalesPagosCfdi t = TotalesDeLosPagos({p});
  EXPECT_EQ(Texto(t.TotalTrasladosBaseIVAExento), "200.00");
  EXPECT_EQ(Texto(t.TotalTrasladosBaseIVA0), "200.00");
  EXPECT_EQ(Texto(t.TotalTrasladosImpuestoIVA0), "0.00");
}

// Every refusal of a payment, each alone against a payment that passes.
TEST(ProblemaPago, RechazosAntesDeGuardar) {
  // The receipt is issued at noon on the 10th; each case pays on the 9th unless it changes the
  // date.
  const util::DateTime ahora{2026, 5, 10, 12, 0, 0};
  SaldoFactura base;
  base.IDFactura = 1;
  base.IDCliente = 7;
  base.RFC = "XOJI740919U48";
  base.Folio = "A1";
  base.UUID = "U";
  base.MetodoPago = "PPD";
  base.Vigente = true;
  base.Fecha = {2026, 5, 1, 9, 0, 0};
  // Balance 464 − 200 = 264, so paying 264 passes and paying 264.01 is refused.
  base.Total = C("464");
  base.Pagado = C("200");
  DocumentoFactura doc;
  // Each case changes a single thing in the request, balance or payment date of a payment that
  // otherwise passes, and names a fragment expected in the refusal.
  struct Caso {
    const char* nombre;
    void (*cambiar)(PedidoPago&, SaldoFactura&, util::DateTime&);
    const char* dice;  // empty: no refusal
  } casos[] = {
      {"pasa", [](PedidoPago&, SaldoFactura&, util::DateTime&) {}, ""},
      {"todo el saldo",
       [](PedidoPago& p, SaldoFactura&, util::DateTime&) { p.abonos[0].importe = C("264"); }, ""},
      {"mayor que el saldo",
       [](PedidoPago& p, SaldoFactura&, util::DateTime&) { p.abonos[0].importe = C("264.01"); },
       "El pago de 264.01 a la factura A1 es mayor que su saldo de 264.00. "},
      {"PUE", [](PedidoPago&, SaldoFactura& s, util::DateTime&) { s.MetodoPago = "PUE"; },
       "se emitió para pago en una sola exhibición (PUE)"},
      {"sin timbrar", [](PedidoPago&, SaldoFactura& s, util::DateTime&) { s.UUID.clear(); },
       "La factura A1 no está timbrada"},
      {"cancelada", [](PedidoPago&, SaldoFactura& s, util::DateTime&) { s.Vigente = false; },
       "La factura A1 está cancelada"},
      {"cancelación en proceso",
       [](PedidoPago&, SaldoFactura& s, util::DateTime&) { s.EnCancelacion = true; },
       "La cancelación de la factura A1 está en proceso en el SAT: mientras no se resuelva no "
       "se le registran pagos"},
      {"antes de la factura",
       [](PedidoPago&, SaldoFactura&, util::DateTime& f) { f = {2026, 4, 30, 23, 59, 59}; },
       "La fecha del pago (2026-04-30T23:59:59) es anterior a la de la factura A1"},
      {"futuro", [](PedidoPago&, SaldoFactura&, util::DateTime& f) { f = {2026, 5, 10, 12, 0, 1}; },
       "es posterior a la de hoy"},
      {"en emisión", [](PedidoPago&, SaldoFactura& s, util::DateTime&) { s.EnEmision = 1; },
       "sin terminar"},
      {"cero", [](PedidoPago& p, SaldoFactura&, util::DateTime&) { p.abonos[0].importe = {}; },
       "debe ser mayor que cero"},
      {"otra moneda sin tipo de cambio",
       [](PedidoPago& p, SaldoFactura&, util::DateTime&) { p.moneda = "USD"; },
       "indique el tipo de cambio de USD con --tipo-cambio"},
  };
  for (const Caso& c : casos) {
    PedidoPago p;
    p.forma = "03";
    // The default abono of 100 fits the balance of 264.
    p.abonos = {{"A1", C("100")}};
    SaldoFactura s = base;
    util::DateTime fecha{2026, 5, 9, 12, 0, 0};
    c.cambiar(p, s, fecha);
    const std::string m = ProblemaPago(p, {s}, {doc}, fecha, ahora);
    // An empty fragment means the change must leave no refusal at all; otherwise only a substring
    // is checked, because the message may join several sentences.
    if (*c.dice == '\0') {
      EXPECT_EQ(m, "") << c.nombre;
    } else {
      EXPECT_NE(m.find(c.dice), std::string::npos) << c.nombre << ": " << m;
    }
  }
}

// One receipt is of one customer, names each invoice once, and names
// invoices that exist.
TEST(ProblemaPago, VariasFacturasDeUnSoloCliente) {
  SaldoFactura a;
  a.IDCliente = 7;
  a.RFC = "XOJI740919U48";
  a.Folio = "A1";
  a.UUID = "U1";
  a.MetodoPago = "PPD";
  a.Vigente = true;
  a.Total = C("100");
  SaldoFactura b = a;
  b.Folio = "A2";
  b.IDCliente = 8;
  b.RFC = "MASO451221PM4";
  const util::DateTime f{2026, 5, 9, 12, 0, 0};
  // The invoice A1 appears at positions 0 and 2, and A9 has neither balance nor document
  // (std::nullopt), so it stands for a folio with no invoice.
  PedidoPago p;
  p.abonos = {{"A1", C("10")}, {"A2", C("10")}, {"A1", C("5")}, {"A9", C("1")}};
  // The payment date and the receipt's date are equal here, and that does not trigger the
  // future-date refusal.
  const std::string m = ProblemaPago(
      p, {a, b, a, std::nullopt},
      {DocumentoFactura{}, DocumentoFactura{}, DocumentoFactura{}, std::nullopt}, f, f);
  // All three refusals are found in the same string, so ProblemaPago reports every problem found,
  // not just the first one.
  EXPECT_NE(m.find("La factura A2 es de otro cliente (MASO451221PM4) que la factura A1"),
            std::string::npos)
      << m;
  EXPECT_NE(m.find("La factura A1 está dos veces en el recibo"), std::string::npos) << m;
  EXPECT_NE(m.find("No existe la factura A9."), std::string::npos) << m;
}

}  // namespace
}  // namespace zorbel::facturacion
