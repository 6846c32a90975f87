// The accounting entries: the movement number, the entry call and the order
// of an invoice's entries.
#include "facturacion/contabilidad.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <utility>
#include <vector>

#include "facturacion/bd_falsa.h"
#include "facturacion/comprobante_corrida.h"

namespace zorbel::facturacion {
namespace {

using util::Currency;

TEST(SiguienteMovimientoTest, MaximumPlusOneOrOne) {
  struct Caso {
    std::optional<db::Row> fila;
    int32_t esperado;
  } casos[] = {
      {std::nullopt, 1},
      {Fila({{"nummovimiento", std::nullopt}}), 1},
      {Fila({{"nummovimiento", "0"}}), 1},
      {Fila({{"nummovimiento", "41"}}), 42},
  };
  for (const auto& k : casos) {
    BdFalsa bd;
    bd.Responder("contabilidad", k.fila);
    EXPECT_EQ(SiguienteMovimiento(bd), k.esperado);
    EXPECT_EQ(bd.eventos.at(0).texto,
              "select max(nummovimiento) as nummovimiento from contabilidad");
  }
}

TEST(SiguienteMovimientoTest, ExhaustedNumberingIsAnErrorNotAWrap) {
  BdFalsa bd;
  bd.Responder("contabilidad", Fila({{"nummovimiento", "2147483647"}}));
  EXPECT_THROW(SiguienteMovimiento(bd), db::DbError);
}

RunState Estado() {
  RunState s;
  s.empresa.IDEmpresa = 1;
  s.factura.IDFactura = 57;
  s.factura.NumFactura = 12;
  s.factura.FechaFactura = util::DateTime{2026, 12, 12, 10, 0, 0};
  s.contabilidad.NumMovimiento = 9;
  s.contabilidad.NumPoliza = 12;
  s.contabilidad.DescripcionPoliza = "Factura: 12";
  s.contabilidad.Ejercicio = 2026;
  s.contabilidad.Mes = 12;
  s.cliente.IDCuentaCliente = 30;
  s.cliente.IDRFC = 3;
  s.catalogos.IDCuentaIVA = 40;
  s.catalogos.PorcentajeIVA = Currency::FromInt(16);
  return s;
}

// The postings of `linea` of the run `s`.
Resultado Abonos(db::Database& bd, const RunState& s, const LineaFactura& linea) {
  return AbonosDetalle(bd, ComprobanteDeLaCorrida(s, s.factura.FechaFactura),
                       ConceptoDeLaLinea(s, linea));
}

// A line of sales account 50 with those figures.
LineaFactura Linea(Currency subtotal, Currency iva = {}) {
  LineaFactura l;
  l.IDCuentaVentas = 50;
  l.importes.Importe = subtotal;
  l.importes.Subtotal = subtotal;
  l.importes.IVA = iva;
  return l;
}

TEST(AltaContabilidadTest, ParametersInOrderAndDocumentoRef2CheckedFirst) {
  auto l = LlamadaAltaContabilidad(PolizaDeLaCorrida(Estado()),
                                   Asiento{"Cargo", 30, Currency::FromInt(116), {}, {}});
  ASSERT_EQ(l.parametros.size(), 30u);
  EXPECT_EQ(l.parametros[27].name, "pIDDocumentoRef2");
  EXPECT_EQ(l.parametros[28].name, "pDocumentoRef2");
  ASSERT_EQ(l.verificados.size(), 30u);
  EXPECT_EQ(l.verificados[27], "pDocumentoRef2");
  EXPECT_EQ(l.verificados[28], "pIDDocumentoRef2");
  EXPECT_EQ(l.verificados[29], "pUsuario");
}

TEST(AltaContabilidadTest, ReturnCodes) {
  struct Caso {
    int32_t codigo;
    const char* mensaje;
  } casos[] = {
      {7, ""},
      {-400, "El parámetro pIDCuentaContable debe ser mayor a 0 (cero). "},
      {-401, "El parámetro pImporte debe ser mayor a 0 (cero). "},
      {-402, "El parámetro pTipoMovimiento no debe estar vacío. "},
      {-403, "El parámetro pNumMovimiento debe ser mayor a 0 (cero). "},
      {-404, "No se pudo registrar el movimiento de contabilidad en la BD. "},
      {0, "Error desconocido. No se registró correctamente el movimiento. "},
  };
  for (const auto& k : casos) {
    BdFalsa bd;
    bd.Retornar("stpAltaContabilidad;1", k.codigo);
    RunState s = Estado();
    s.lineas = {Linea(Currency::FromInt(100), Currency::FromInt(16))};
    s.importes.Total = Currency::FromInt(116);
    const Resultado r = AltaCargoCliente(bd, ComprobanteDeLaCorrida(s, s.factura.FechaFactura));
    EXPECT_EQ(r.codigo, k.codigo);
    EXPECT_EQ(r.mensaje, k.mensaje) << k.codigo;
  }
}

TEST(AltaContabilidadTest, UnsetInvoiceDateIsNullAndNothingIsPosted) {
  BdFalsa bd;
  RunState s = Estado();
  s.factura.FechaFactura = util::DateTime{};
  s.lineas = {Linea(Currency::FromInt(100))};
  s.importes.Total = Currency::FromInt(100);
  const Resultado r = AltaCargoCliente(bd, ComprobanteDeLaCorrida(s, s.factura.FechaFactura));
  EXPECT_EQ(r.codigo, kParametroVacio);
  EXPECT_EQ(r.mensaje, "El parámetro pFecha está vacío. ");
  EXPECT_TRUE(bd.eventos.empty());
}

// "Cargo 30 116.0000" and the like, in order, plus "numlog" for the marks.
std::vector<std::string> Asientos(const BdFalsa& bd) {
  std::vector<std::string> out;
  for (const auto& e : bd.eventos) {
    if (e.clase == BdFalsa::Evento::Clase::sentencia) {
      out.push_back("numlog " + std::to_string(std::get<int64_t>(e.Param("numlog"))));
      continue;
    }
    out.push_back(std::get<std::string>(e.Param("pTipoMovimiento")) + " " +
                  std::to_string(std::get<int64_t>(e.Param("pIDCuentaContable"))) + " " +
                  std::get<Currency>(e.Param("pImporte")).ToText() + " " +
                  std::get<Currency>(e.Param("pPorcIVA")).ToText());
  }
  return out;
}

TEST(AbonosDetalleTest, TwoLinesGiveChargeThenEachLinesCreditsAndMark) {
  BdFalsa bd;
  RunState s = Estado();
  s.lineas = {Linea(Currency::FromInt(200), Currency::FromInt(32)),
              Linea(Currency::FromDouble(50.5), Currency::FromDouble(8.08))};
  s.importes.Total = Currency::FromDouble(290.58);
  const Comprobante c = ComprobanteDeLaCorrida(s, s.factura.FechaFactura);
  EXPECT_GT(AltaCargoCliente(bd, c).codigo, 0);
  EXPECT_TRUE(AbonosDetalle(bd, c, c.conceptos[0]).ok());
  EXPECT_TRUE(AbonosDetalle(bd, c, c.conceptos[1]).ok());
  EXPECT_EQ(Asientos(bd), (std::vector<std::string>{
                              "Cargo 30 290.5800 0.0000",
                              "Abono 50 200.0000 16.0000",
                              "Abono 40 32.0000 0.0000",
                              "numlog 3",
                              "Abono 50 50.5000 16.0000",
                              "Abono 40 8.0800 0.0000",
                              "numlog 3",
                          }));
  for (const auto& llamada : bd.Llamadas()) {
    EXPECT_EQ(std::get<int64_t>(llamada.Param("pNumMovimiento")), 9);
    EXPECT_EQ(std::get<std::string>(llamada.Param("pTipoPoliza")), "CDO");
    EXPECT_EQ(std::get<std::string>(llamada.Param("pDocumento")), "Fac");
  }
}

TEST(AbonosDetalleTest, LineWithoutIvaGetsOnlyTheSalesCredit) {
  BdFalsa bd;
  RunState s = Estado();
  EXPECT_TRUE(Abonos(bd, s, Linea(Currency::FromInt(10))).ok());
  EXPECT_EQ(Asientos(bd), (std::vector<std::string>{"Abono 50 10.0000 16.0000", "numlog 3"}));
}

// The line's entries go together: the first refused is the result, and the
// invoice is left unmarked (the save is then undone).
TEST(AbonosDetalleTest, FailedSalesCreditIsTheLinesResult) {
  BdFalsa bd;
  bd.Retornar("stpAltaContabilidad;1", -400);
  RunState s = Estado();
  const Resultado r = Abonos(bd, s, Linea(Currency::FromInt(10), Currency::FromDouble(1.6)));
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.mensaje,
            "El parámetro pIDCuentaContable debe ser mayor a 0 (cero). "
            "No se guardó el movimiento de abono a la subcuenta de ventas. ");
  EXPECT_EQ(bd.eventos.size(), 2u);
  EXPECT_EQ(bd.envios, (std::vector<std::pair<std::string, size_t>>{{"stpAltaContabilidad;1", 2}}));
}

TEST(AbonosDetalleTest, FailedIvaCreditLeavesTheInvoiceUnmarked) {
  BdFalsa bd;
  bd.Retornar("stpAltaContabilidad;1", 5);
  bd.Retornar("stpAltaContabilidad;1", -404);
  RunState s = Estado();
  const Resultado r = Abonos(bd, s, Linea(Currency::FromInt(10), Currency::FromDouble(1.6)));
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.mensaje,
            "No se pudo registrar el movimiento de contabilidad en la BD. "
            "No se guardó el movimiento de abono al iva. ");
  EXPECT_EQ(bd.eventos.size(), 2u);
}

// An invoice of the taxes a real company issues, made as the comprobante:
// the customer's account 30, sales 50 and 51, IVA 16 % 40, IVA 8 % 41,
// IEPS 42, IVA withheld 43, ISR withheld 44.
Comprobante Factura() {
  Comprobante c;
  c.condiciones.Moneda = "MXN";
  RegistroComprobante& r = c.registro;
  r.IDFactura = 57;
  r.IDCuentaCliente = 30;
  r.IDCuentaIVA = 40;
  r.IDCuentaIVA8 = 41;
  r.IDCuentaIEPS = 42;
  r.IDCuentaRetIVA = 43;
  r.IDCuentaRetISR = 44;
  r.poliza = PolizaDeLaCorrida(Estado());
  return c;
}

ImpuestoCfdi Impuesto(bool retencion, const char* clave, const char* tasa, double importe) {
  ImpuestoCfdi i;
  i.retencion = retencion;
  i.Impuesto = clave;
  i.TasaOCuota = *util::Decimal::Parse(tasa);
  i.Importe = Currency::FromDouble(importe);
  return i;
}

ConceptoCfdi Concepto(int32_t ventas, double importe, double descuento,
                      std::vector<ImpuestoCfdi> impuestos) {
  ConceptoCfdi k;
  k.registro.IDCuentaVentas = ventas;
  k.registro.PorcentajeIVA = Currency::FromInt(16);
  k.Importe = Currency::FromDouble(importe);
  if (descuento > 0) k.Descuento = Currency::FromDouble(descuento);
  k.impuestos = std::move(impuestos);
  return k;
}

// The charge and every line's postings of `c`, through the procedure.
std::vector<std::string> Postear(const Comprobante& c, Resultado* fallo = nullptr) {
  BdFalsa bd;
  Resultado r = AltaCargoCliente(bd, c);
  for (size_t i = 0; r.ok() && i < c.conceptos.size(); ++i)
    r = AbonosDetalle(bd, c, c.conceptos[i]);
  if (fallo) *fallo = r;
  EXPECT_TRUE(fallo || r.ok()) << r.mensaje;
  return Asientos(bd);
}

// A service with its withholdings (ISR 10 %, two thirds of the IVA), a
// discounted sale at 8 %, a product with IEPS, an exempt one and one at
// 0 %: the sales credits are net of the discount, each tax goes to its own
// account, the withholdings are debits and the customer is charged the
// Total after them; nothing is posted for an exempt or zero tax.
TEST(AsientosDeLaFacturaTest, EachTaxToItsAccountAndTheChargeAfterWithholdings) {
  Comprobante c = Factura();
  c.conceptos = {
      Concepto(50, 15000, 0,
               {Impuesto(false, "002", "0.160000", 2400), Impuesto(true, "001", "0.100000", 1500),
                Impuesto(true, "002", "0.106667", 1600)}),
      Concepto(51, 599.97, 60, {Impuesto(false, "002", "0.080000", 43.20)}),
      Concepto(
          51, 1500, 0,
          {Impuesto(false, "003", "0.080000", 120), Impuesto(false, "002", "0.160000", 259.20)}),
      Concepto(50, 250, 0, {}),
      Concepto(50, 1000, 0, {Impuesto(false, "002", "0.000000", 0)}),
  };
  c.conceptos[3].impuestos.push_back(Impuesto(false, "002", "0", 0));
  c.conceptos[3].impuestos.back().factor = TipoFactor::exento;
  c.conceptos[3].impuestos.back().Importe.reset();
  // 15000 + 539.97 + 1500 + 250 + 1000 + 2400 + 43.20 + 120 + 259.20 − 1500 − 1600
  c.Total = Currency::FromDouble(18012.37);
  EXPECT_EQ(Postear(c), (std::vector<std::string>{
                            "Cargo 30 18012.3700 0.0000",
                            "Abono 50 15000.0000 16.0000",
                            "Abono 40 2400.0000 0.0000",
                            "Cargo 44 1500.0000 0.0000",
                            "Cargo 43 1600.0000 0.0000",
                            "numlog 3",
                            "Abono 51 539.9700 16.0000",
                            "Abono 41 43.2000 0.0000",
                            "numlog 3",
                            "Abono 51 1500.0000 16.0000",
                            "Abono 42 120.0000 0.0000",
                            "Abono 40 259.2000 0.0000",
                            "numlog 3",
                            "Abono 50 250.0000 16.0000",
                            "numlog 3",
                            "Abono 50 1000.0000 16.0000",
                            "numlog 3",
                        }));
}

// A credit note undoes a sale: the customer is credited its Total, the
// sales and the taxes transferred are debited, the withholdings credited.
TEST(AsientosDeLaFacturaTest, CreditNoteReversesTheSale) {
  Comprobante c = Factura();
  c.tipo = TipoDeComprobante::egreso;
  c.conceptos = {
      Concepto(50, 1000, 0,
               {Impuesto(false, "002", "0.160000", 160), Impuesto(true, "001", "0.100000", 100)})};
  c.Total = Currency::FromDouble(1060);
  EXPECT_EQ(Postear(c), (std::vector<std::string>{
                            "Abono 30 1060.0000 0.0000",
                            "Cargo 50 1000.0000 16.0000",
                            "Cargo 40 160.0000 0.0000",
                            "Abono 44 100.0000 0.0000",
                            "numlog 3",
                        }));
}

// In USD every amount is in MXN at the exchange rate, to the cent; the
// charge is what balances the lines, within the cents of rounding of the
// Total converted, and the postings carry the rate.
TEST(AsientosDeLaFacturaTest, ForeignCurrencyPostsBalancedPesos) {
  Comprobante c = Factura();
  c.condiciones.Moneda = "USD";
  c.condiciones.TipoCambio = *util::Decimal::Parse("17.123456");
  c.conceptos = {Concepto(50, 10.01, 0, {Impuesto(false, "002", "0.160000", 1.60)}),
                 Concepto(50, 10.01, 0, {Impuesto(false, "002", "0.160000", 1.60)}),
                 Concepto(50, 10.01, 0, {Impuesto(false, "002", "0.160000", 1.60)})};
  c.Total = Currency::FromDouble(34.83);
  // 10.01 × 17.123456 = 171.405794…, 1.60 × 17.123456 = 27.397530: each
  // line 171.41 + 27.40 = 198.81, the three 596.43; the Total converted is
  // 596.409972 → 596.41: the charge takes the two cents of rounding.
  const auto asientos = Postear(c);
  EXPECT_EQ(asientos.front(), "Cargo 30 596.4300 0.0000");
  EXPECT_EQ(asientos[1], "Abono 50 171.4100 16.0000");
  EXPECT_EQ(asientos[2], "Abono 40 27.4000 0.0000");
  const AsientosFactura a = AsientosDeLaFactura(c);
  EXPECT_EQ(a.cargo.TipoCambio.ToText(), "17.1235");
  EXPECT_EQ(a.conceptos[2][1].asiento.TipoCambio.ToText(), "17.1235");
}

TEST(AsientosDeLaFacturaTest, ConversionRoundsHalfAwayFromZeroToTheCent) {
  struct Caso {
    double importe;
    const char* tc;
    const char* pesos;
  } casos[] = {
      {100, nullptr, "100.0000"},
      {0.125, "1.000000", "0.1300"},
      {0.124, "1.000000", "0.1200"},
      {1, "20.005000", "20.0100"},
      {1000000, "18.654321", "18654321.0000"},
  };
  for (const auto& k : casos) {
    std::optional<util::Decimal> tc;
    if (k.tc) tc = util::Decimal::Parse(k.tc);
    EXPECT_EQ(EnPesos(Currency::FromDouble(k.importe), tc).ToText(), k.pesos) << k.importe;
  }
}

// A tax with an amount whose account the chart lacks is refused before the
// charge is posted, with the account named; figures that do not add up are
// refused too: no posting hides them.
TEST(AsientosDeLaFacturaTest, MissingAccountOrUnbalancedFiguresPostNothing) {
  struct Caso {
    const char* nombre;
    std::function<void(Comprobante&)> dano;
    const char* mensaje;
  } casos[] = {
      {"iva8", [](Comprobante& c) { c.registro.IDCuentaIVA8 = 0; },
       "Falta la subcuenta contable de IVA trasladado al 8 % (IVA POR COBRAR, 8)"},
      {"isr", [](Comprobante& c) { c.registro.IDCuentaRetISR = 0; },
       "Falta la subcuenta contable de ISR retenido por cobrar"},
      {"total", [](Comprobante& c) { c.Total += Currency::FromDouble(0.01); },
       "Los importes de la factura no cuadran: el total 1012.5100 no es la suma"},
  };
  for (const auto& k : casos) {
    Comprobante c = Factura();
    c.conceptos = {
        Concepto(50, 1000, 0,
                 {Impuesto(false, "002", "0.080000", 80), Impuesto(true, "001", "0.012500", 12.50),
                  Impuesto(true, "002", "0.053333", 55)})};
    c.Total = Currency::FromDouble(1012.50);
    k.dano(c);
    Resultado r;
    EXPECT_TRUE(Postear(c, &r).empty()) << k.nombre;
    EXPECT_EQ(r.codigo, 0) << k.nombre;
    EXPECT_EQ(r.mensaje.rfind(k.mensaje, 0), 0u) << r.mensaje;
    // Even asked for the line alone, a missing account posts nothing of it.
    if (std::string(k.nombre) != "total") {
      BdFalsa bd;
      EXPECT_FALSE(AbonosDetalle(bd, c, c.conceptos[0]).ok());
      EXPECT_TRUE(bd.eventos.empty());
    }
  }
}

// An invoice of 812.00 USD at 17.50 holds 14,210.00 on its customer and
// 1,960.00 of IVA; 406.00 USD of it paid. The customer and the IVA move at
// the invoice's rate, the bank gets what the payment brought in pesos (at
// 18.00, 17.00, 17.50, or 7,308.00 pesos of a payment in pesos), and the
// difference is exchange gain or loss. The last installment settles what
// the earlier ones left.
TEST(AsientosDelCobroTest, CustomerAtTheInvoicesRateDifferenceToGainOrLoss) {
  const Currency c = Currency::FromInt(0);
  auto pesos = [](double v) { return Currency::FromDouble(v); };
  const PendienteDeCobro factura{pesos(14210), pesos(1960), c};
  const PendienteDeCobro mitad{pesos(7105), pesos(980), c};
  CuentasCobro cuentas;
  cuentas.banco = 1;
  cuentas.cliente = 2;
  cuentas.iva16_por_cobrar = 3;
  cuentas.iva16_cobrado = 4;
  cuentas.utilidad = 5;
  cuentas.perdida = 6;
  struct Caso {
    const char* nombre;
    PendienteDeCobro pendiente;
    double saldo_anterior, banco;
    std::vector<std::tuple<PartidaCobro, std::string, int32_t, double, int32_t>> asientos;
  } casos[] = {
      {"utilidad",
       factura,
       812,
       7308,
       {{PartidaCobro::banco, "Cargo", 1, 7308, 0},
        {PartidaCobro::cliente, "Abono", 2, 7105, 9},
        {PartidaCobro::iva16, "Cargo", 3, 980, 9},
        {PartidaCobro::iva16, "Abono", 4, 980, 9},
        {PartidaCobro::utilidad, "Abono", 5, 203, 0}}},
      {"perdida",
       factura,
       812,
       6902,
       {{PartidaCobro::banco, "Cargo", 1, 6902, 0},
        {PartidaCobro::cliente, "Abono", 2, 7105, 9},
        {PartidaCobro::iva16, "Cargo", 3, 980, 9},
        {PartidaCobro::iva16, "Abono", 4, 980, 9},
        {PartidaCobro::perdida, "Cargo", 6, 203, 0}}},
      {"misma_tasa",
       factura,
       812,
       7105,
       {{PartidaCobro::banco, "Cargo", 1, 7105, 0},
        {PartidaCobro::cliente, "Abono", 2, 7105, 9},
        {PartidaCobro::iva16, "Cargo", 3, 980, 9},
        {PartidaCobro::iva16, "Abono", 4, 980, 9}}},
      {"ultima_parcialidad",
       mitad,
       406,
       7308,
       {{PartidaCobro::banco, "Cargo", 1, 7308, 0},
        {PartidaCobro::cliente, "Abono", 2, 7105, 9},
        {PartidaCobro::iva16, "Cargo", 3, 980, 9},
        {PartidaCobro::iva16, "Abono", 4, 980, 9},
        {PartidaCobro::utilidad, "Abono", 5, 203, 0}}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nombre);
    const PendienteDeCobro parte =
        ParteCobrada(k.pendiente, Currency::FromInt(406), pesos(k.saldo_anterior));
    const std::vector<AsientoCobro> a =
        AsientosDelCobro(pesos(k.banco), {{9, parte}}, cuentas, pesos(18));
    ASSERT_EQ(a.size(), k.asientos.size());
    Currency cargos, abonos;
    for (size_t i = 0; i < a.size(); ++i) {
      const auto& [partida, tipo, cuenta, importe, factura_ref] = k.asientos[i];
      EXPECT_EQ(a[i].partida, partida) << i;
      EXPECT_EQ(a[i].asiento.TipoMovimiento, tipo) << i;
      EXPECT_EQ(a[i].asiento.IDCuentaContable, cuenta) << i;
      EXPECT_EQ(a[i].asiento.Importe, pesos(importe)) << i;
      EXPECT_EQ(a[i].asiento.TipoCambio, pesos(18)) << i;
      EXPECT_EQ(a[i].IDFactura, factura_ref) << i;
      (tipo == "Cargo" ? cargos : abonos) += a[i].asiento.Importe;
    }
    EXPECT_EQ(cargos, abonos);
  }
}

// Installments that do not divide the figures evenly round each part to
// the cent, and the last takes what is left: the customer and the IVA
// close exactly.
TEST(AsientosDelCobroTest, InstallmentsCloseTheInvoiceExactly) {
  PendienteDeCobro queda{Currency::FromDouble(1735.01), Currency::FromDouble(239.31),
                         Currency::FromDouble(0.03)};
  Currency saldo = Currency::FromInt(100);
  std::vector<Currency> clientes;
  for (int pagado : {30, 30, 40}) {
    const PendienteDeCobro parte = ParteCobrada(queda, Currency::FromInt(pagado), saldo);
    clientes.push_back(parte.cliente);
    queda = {queda.cliente - parte.cliente, queda.iva16 - parte.iva16, queda.iva8 - parte.iva8};
    saldo -= Currency::FromInt(pagado);
  }
  EXPECT_EQ(clientes,
            (std::vector<Currency>{Currency::FromDouble(520.50), Currency::FromDouble(520.50),
                                   Currency::FromDouble(694.01)}));
  EXPECT_EQ(queda.cliente, Currency());
  EXPECT_EQ(queda.iva16, Currency());
  EXPECT_EQ(queda.iva8, Currency());
}

// A posting that settles an invoice names it as its second reference; the
// others name none.
TEST(AsientosDelCobroTest, TheInvoiceSettledIsTheSecondReference) {
  const Asiento a{"Abono", 2, Currency::FromInt(7105), {}, Currency::FromInt(18)};
  for (auto [id, texto] : {std::pair{int32_t{9}, "Fac"}, std::pair{int32_t{0}, ""}}) {
    const LlamadaProcedimiento l = LlamadaAltaContabilidad(PolizaCfdi{}, a, id);
    for (const db::Param& p : l.parametros) {
      if (p.name == "pIDDocumentoRef2") {
        EXPECT_EQ(p.value, db::Value(int64_t{id}));
      }
      if (p.name == "pDocumentoRef2") {
        EXPECT_EQ(p.value, db::Value(std::string(texto)));
      }
    }
  }
}

}  // namespace
}  // namespace zorbel::facturacion
