// The invoice records: the common call pattern (null checks in order, −5
// without running, return codes to messages) and each wrapper's exchange.
#include "facturacion/registros.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "facturacion/bd_falsa.h"
#include "facturacion/procedimiento.h"

namespace zorbel::facturacion {
namespace {

using util::Currency;
using util::DateTime;

// A run state in which every value the header needs is set.
RunState EstadoCompleto() {
  // Besides the header's values, IDFactura and FechaTimbrado are set so that the XML, UUID and
  // stamp-consumed wrappers can run from this same state. FechaTimbrado is in the
  // yyyy-mm-ddThh:nn:ss form that LeerFechaTimbrado accepts.
  RunState s;
  s.empresa.IDEmpresa = 1;
  s.empresa.IDCatRegimenFiscal = 7;
  s.empresa.LugarExpedicion = "06600";
  s.cliente.IDCliente = 12;
  s.cliente.NumCliente = "34";
  s.cliente.NomCliente = "Cliente";
  s.cliente.RFCCliente = "XAXX010101000";
  s.cliente.CPCliente = 6600;
  s.cliente.IDRFC = 3;
  s.catalogos.DescMetodoPago = "Pago en una sola exhibición";
  s.catalogos.DescFormaPago = "Transferencia electrónica de fondos";
  s.catalogos.PorcentajeIVA = Currency::FromInt(16);
  s.factura.NumFactura = 57;
  s.factura.FechaFactura = DateTime{2026, 12, 12, 10, 30, 0};
  s.factura.EstadoRegistro = "Pendiente de pago";
  s.folio.Serie = "A";
  s.folio.NumAprobacion = "0";
  s.folio.EjercicioAprobacion = "0";
  s.importes.Total = Currency::FromInt(116);
  s.factura.IDFactura = 57;
  s.emision.FechaTimbrado = "2026-12-12T10:31:05";
  s.timbres.IDEmpresaTimbre = 4;
  return s;
}

// Parameter names in binding order, so a test can compare the order in which a call bound them.
std::vector<std::string> Nombres(const db::Params& ps) {
  std::vector<std::string> out;
  for (const auto& p : ps) out.push_back(p.name);
  return out;
}

// pC is bound null but marked Verificar::no, so it gives no message. pA and pD each give one,
// concatenated with their trailing spaces. kParametroVacio comes back and no call reaches the
// fake.
TEST(LlamarTest, NullsAreReportedInCheckOrderAndNothingRuns) {
  BdFalsa bd;
  LlamadaProcedimiento l;
  l.procedimiento = "stpPrueba;1";
  l.Poner("pA", std::monostate{});
  l.Poner("pB", Entero(1));
  l.Poner("pC", std::monostate{}, Verificar::no);
  l.Poner("pD", std::monostate{});
  Resultado r = Llamar(bd, l);
  EXPECT_EQ(r.codigo, kParametroVacio);
  EXPECT_EQ(r.mensaje, "El parámetro pA está vacío. El parámetro pD está vacío. ");
  EXPECT_TRUE(bd.Llamadas().empty());

  // The check order is its own, not the binding order.
  l.verificados = {"pD", "pA"};
  // Once verificados is set, the messages follow that list: pD comes before pA.
  r = Llamar(bd, l);
  EXPECT_EQ(r.codigo, kParametroVacio);
  EXPECT_EQ(r.mensaje, "El parámetro pD está vacío. El parámetro pA está vacío. ");
}

TEST(LlamarTest, PositiveResultSaysNothingAndBindsInOrder) {
  BdFalsa bd;
  // The fake returns 99 for this procedure. A positive code passes through unchanged, with an
  // empty message.
  bd.Retornar("stpPrueba;1", 99);
  LlamadaProcedimiento l;
  l.procedimiento = "stpPrueba;1";
  // Texto("") and Entero(0) are values, not nulls, so the call runs. The binding order is the
  // Poner order: pB before pA.
  l.Poner("pB", Texto(""));
  l.Poner("pA", Entero(0));
  const Resultado r = Llamar(bd, l);
  EXPECT_EQ(r.codigo, 99);
  EXPECT_EQ(r.mensaje, "");
  ASSERT_EQ(bd.Llamadas().size(), 1u);
  EXPECT_EQ(Nombres(bd.Llamadas()[0].params), (std::vector<std::string>{"pB", "pA"}));
}

// Zero, empty text, zero currency and false are values. What reads as null is a NaN or infinite
// double, text that is not a whole number in range, and an unset or impossible date.
TEST(ValoresNulosTest, WhatCountsAsNull) {
  auto nulo = [](const db::Value& v) { return std::holds_alternative<std::monostate>(v); };
  EXPECT_FALSE(nulo(Entero(0)));
  EXPECT_FALSE(nulo(Texto("")));
  EXPECT_FALSE(nulo(Dinero(Currency{})));
  EXPECT_FALSE(nulo(Logico(false)));
  EXPECT_FALSE(nulo(Doble(0.0)));
  EXPECT_TRUE(nulo(Doble(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_TRUE(nulo(Doble(HUGE_VAL)));
  // Surrounding spaces are ignored, and a leading minus sign reads.
  EXPECT_EQ(std::get<int64_t>(EnteroDeTexto(" 34 ")), 34);
  EXPECT_EQ(std::get<int64_t>(EnteroDeTexto("-2")), -2);
  // Empty text, blanks, trailing letters, a decimal point and the too-large 99999999999 all read
  // as null.
  for (const char* t : {"", "  ", "3a", "1.5", "99999999999"}) {
    EXPECT_TRUE(nulo(EnteroDeTexto(t))) << t;
  }
  EXPECT_TRUE(nulo(FechaHora(DateTime{})));  // never set
  // 2025 is not a leap year, so February 29 is null, and hour 24 is out of range. 2024-02-29
  // 23:59:59 is a valid date.
  EXPECT_TRUE(nulo(FechaHora(DateTime{2025, 2, 29, 0, 0, 0})));
  EXPECT_TRUE(nulo(FechaHora(DateTime{2026, 1, 1, 24, 0, 0})));
  EXPECT_FALSE(nulo(FechaHora(DateTime{2024, 2, 29, 23, 59, 59})));
}

TEST(ValoresNulosTest, StampDateReadsOnlyInItsOwnForm) {
  DateTime d;
  // Only the exact form reads. A date alone, month 13, a non-digit second, a slash layout and a
  // trailing Z are all refused.
  ASSERT_TRUE(LeerFechaTimbrado("2026-12-12T10:31:05", &d));
  EXPECT_EQ(d, (DateTime{2026, 12, 12, 10, 31, 5}));
  for (const char* t : {"", "2026-12-12", "2026-13-12T10:31:05", "2026-12-12T10:31:5x",
                        "12/12/2026 10:31:05", "2026-12-12T10:31:05Z"}) {
    EXPECT_FALSE(LeerFechaTimbrado(t, &d)) << t;
  }
}

TEST(AltaFacturaMaestroTest, SendsEveryParameterInTableOrderWithTheCompanyRowReadAgain) {
  BdFalsa bd;
  // The company row has nulls in numexterior, delegacion and codigopostal. The procedure's 501 is
  // the new invoice id, returned as it is.
  bd.Responder("FROM vista_empresas_datos_completos", Fila({{"razonsocial", "Empresa"},
                                                            {"rfcempresa", "EKU9003173C9"},
                                                            {"calle", "Calle"},
                                                            {"numexterior", std::nullopt},
                                                            {"numinterior", ""},
                                                            {"delegacion", std::nullopt},
                                                            {"colonia", "Centro"},
                                                            {"localidad", "CDMX"},
                                                            {"estado", "CDMX"},
                                                            {"codigopostal", std::nullopt}}));
  bd.Retornar("stpAltaFacturaMaestro;1", 501);
  RunState s = EstadoCompleto();
  const Resultado r = AltaFacturaMaestro(bd, s);
  EXPECT_EQ(r.codigo, 501);
  EXPECT_EQ(r.mensaje, "");

  // The company row is read again by the state's IDEmpresa (1), in one query.
  auto q = bd.Consultas("vista_empresas_datos_completos");
  ASSERT_EQ(q.size(), 1u);
  EXPECT_EQ(std::get<int64_t>(q[0].Param("pIDEmpresa")), 1);

  auto llamadas = bd.Llamadas();
  ASSERT_EQ(llamadas.size(), 1u);
  const auto& c = llamadas[0];
  EXPECT_EQ(c.texto, "stpAltaFacturaMaestro;1");
  auto nombres = Nombres(c.params);
  // There are 109 parameters; the sampled positions pin down the table order.
  ASSERT_EQ(nombres.size(), 109u);
  EXPECT_EQ(nombres[0], "pIDEmpresa");
  EXPECT_EQ(nombres[8], "pCPEmpresa");
  EXPECT_EQ(nombres[19], "pIDCliente");
  EXPECT_EQ(nombres[46], "pFechaFactura");
  EXPECT_EQ(nombres[70], "pCantidadPagada");
  EXPECT_EQ(nombres[92], "pMetodoPago");
  EXPECT_EQ(nombres[108], "pIDCatExportacion");
  // Nulls of the company row read as empty and 0.
  EXPECT_EQ(std::get<std::string>(c.Param("pNumExtEmpresa")), "");
  EXPECT_EQ(std::get<int64_t>(c.Param("pCPEmpresa")), 0);
  EXPECT_EQ(std::get<std::string>(c.Param("pRazonSocial")), "Empresa");
  EXPECT_EQ(std::get<int64_t>(c.Param("pNumCliente")), 34);
  // The payment form and method go where the system sends them.
  EXPECT_EQ(std::get<std::string>(c.Param("pTipoPago")), s.catalogos.DescMetodoPago);
  EXPECT_EQ(std::get<std::string>(c.Param("pFormaPagoFac")), s.catalogos.DescMetodoPago);
  EXPECT_EQ(std::get<std::string>(c.Param("pFormaPago")), s.catalogos.DescFormaPago);
  EXPECT_EQ(std::get<std::string>(c.Param("pMetodoPago")), s.catalogos.DescFormaPago);
  EXPECT_EQ(std::get<Currency>(c.Param("pPorcIVA")), Currency::FromInt(16));
  EXPECT_EQ(std::get<DateTime>(c.Param("pFechaFactura")), s.factura.FechaFactura);
  // pEsElectronica is sent as true for this state.
  EXPECT_EQ(std::get<bool>(c.Param("pEsElectronica")), true);
}

TEST(AltaFacturaMaestroTest, WithoutCustomerTheCustomerParametersAreZeroAndEmpty) {
  RunState s = EstadoCompleto();
  // With IDCliente 0, even a NumCliente that would read as null is sent as 0. All customer fields
  // go as 0 or empty, so the call runs, and the fake's unset return of 1 comes back.
  s.cliente.IDCliente = 0;
  s.cliente.NumCliente = "no es número";
  auto l = LlamadaAltaFacturaMaestro(s, std::nullopt);
  BdFalsa bd;
  EXPECT_EQ(Llamar(bd, l).codigo, 1);
  auto c = bd.Llamadas().at(0);
  EXPECT_EQ(std::get<int64_t>(c.Param("pIDCliente")), 0);
  EXPECT_EQ(std::get<int64_t>(c.Param("pNumCliente")), 0);
  EXPECT_EQ(std::get<std::string>(c.Param("pNomCliente")), "");
  EXPECT_EQ(std::get<std::string>(c.Param("pRFCCliente")), "");
  EXPECT_EQ(std::get<int64_t>(c.Param("pCPCliente")), 0);
  // No company row: its texts are empty, not null.
  EXPECT_EQ(std::get<std::string>(c.Param("pRazonSocial")), "");
}

// The header keeps the invoice's figures: the withholdings it has, the
// percentage of the lines that withhold, and a foreign currency's exchange
// rate (to the column's four decimals); an invoice in MXN without them
// sends what it always sent.
TEST(AltaFacturaMaestroTest, WithholdingsAndExchangeRateAreTheInvoices) {
  // Each case changes a full state. The expected percentages and exchange rate are compared as
  // Currency text with four decimals.
  struct Caso {
    const char* nombre;
    std::function<void(RunState&)> poner;
    bool retenciones;
    const char *ret_iva, *ret_isr, *tipo_cambio;
  } casos[] = {
      {"mxn", [](RunState&) {}, false, "0.0000", "0.0000", "0.0000"},
      {"retenciones",
       [](RunState& s) {
         // Only the second line has withholding rates, and the header still takes them as
         // percentages: 0.106667 becomes 10.6667 and 0.1 becomes 10.0000. pTieneRetenciones
         // becomes true.
         s.lineas.resize(2);
         s.lineas[1].perfil.TasaRetIVA = util::Decimal::Parse("0.106667");
         s.lineas[1].perfil.TasaRetISR = util::Decimal::Parse("0.1");
         s.importes.RetIVA = Currency::FromInt(1600);
         s.importes.RetISR = Currency::FromInt(1500);
       },
       true, "10.6667", "10.0000", "0.0000"},
      {"usd",
       [](RunState& s) {
         // USD at 17.123456 is sent as 17.1235, rounded to the column's four decimals. In MXN the
         // rate is sent as 0.0000.
         s.catalogos.CveMoneda = "USD";
         s.catalogos.TipoCambioMoneda = util::Decimal::Parse("17.123456");
       },
       false, "0.0000", "0.0000", "17.1235"},
  };
  for (const auto& k : casos) {
    RunState s = EstadoCompleto();
    k.poner(s);
    BdFalsa bd;
    // The call is built without a company row and sent directly through Llamar, so only the
    // header's figures matter here.
    ASSERT_TRUE(Llamar(bd, LlamadaAltaFacturaMaestro(s, std::nullopt)).ok());
    const auto c = bd.Llamadas().at(0);
    EXPECT_EQ(std::get<bool>(c.Param("pTieneRetenciones")), k.retenciones) << k.nombre;
    EXPECT_EQ(std::get<Currency>(c.Param("pPorcRetIVA")).ToText(), k.ret_iva) << k.nombre;
    EXPECT_EQ(std::get<Currency>(c.Param("pPorcRetISR")).ToText(), k.ret_isr) << k.nombre;
    EXPECT_EQ(std::get<Currency>(c.Param("pTipoCambio")).ToText(), k.tipo_cambio) << k.nombre;
    // The withholding amount and the total are sent as they are in importes, in every case.
    EXPECT_EQ(std::get<Currency>(c.Param("pRetIVA")), s.importes.RetIVA) << k.nombre;
    EXPECT_EQ(std::get<Currency>(c.Param("pTotalPagar")), s.importes.Total) << k.nombre;
  }
}

TEST(AltaFacturaMaestroTest, NullParametersStopTheCallWithTheirMessagesInTableOrder) {
  BdFalsa bd;
  RunState s = EstadoCompleto();
  // "3x" does not read as a number, and the FechaFactura is unset. Both are reported in table
  // order, pNumCliente first, and nothing is called.
  s.cliente.NumCliente = "3x";
  s.factura.FechaFactura = DateTime{};  // never set
  const Resultado r = AltaFacturaMaestro(bd, s);
  EXPECT_EQ(r.codigo, kParametroVacio);
  EXPECT_EQ(r.mensaje,
            "El parámetro pNumCliente está vacío. El parámetro pFechaFactura está vacío. ");
  EXPECT_TRUE(bd.Llamadas().empty());
}

TEST(AltaFacturaMaestroTest, CantidadPagadaIsCheckedTwice) {
  auto l = LlamadaAltaFacturaMaestro(EstadoCompleto(), std::nullopt);
  // pCantidadPagada is in the check list twice, so a null there would give its message twice.
  EXPECT_EQ(std::count(l.verificados.begin(), l.verificados.end(), "pCantidadPagada"), 2);
  // Unchecked ones of the table.
  for (const char* n :
       {"pNumExtEmpresa", "pNumIntEmpresa", "pDelEmpresa", "pDelCliente", "pFormaPago",
        "pAjusteCantidad", "pMermas", "pFletes", "pVersion", "pSerie", "pLugarExp", "pUUID"}) {
    EXPECT_EQ(std::count(l.verificados.begin(), l.verificados.end(), n), 0) << n;
  }
  // 109 parameters, less the 26 unchecked ones, plus the repeated pCantidadPagada gives 84 checks.
  EXPECT_EQ(l.verificados.size(), 109u - 26u + 1u);
}

// A procedure, the code the fake returns for it, and the exact message the wrapper must give.
struct CasoCodigo {
  const char* procedimiento;
  int32_t codigo;
  const char* mensaje;
};

class CodigosTest : public ::testing::TestWithParam<CasoCodigo> {};

TEST_P(CodigosTest, NonPositiveCodeGivesItsMessage) {
  const CasoCodigo& k = GetParam();
  BdFalsa bd;
  // The company query gets no row, so the header wrapper still reaches its call, with empty
  // company texts.
  bd.Responder("vista_empresas", std::nullopt);
  bd.Retornar(k.procedimiento, k.codigo);
  RunState s = EstadoCompleto();
  std::string p = k.procedimiento;
  // This sentinel stays in place if no wrapper matches, so an unknown procedure name fails the
  // expectations.
  Resultado r{0, "sin llamar"};
  if (p == "stpAltaFacturaMaestro;1") r = AltaFacturaMaestro(bd, s);
  // An empty LineaFactura has no null parameter that stops the call; the single expected call
  // shows this.
  if (p == "stpAltaFacturaDetalle;1") r = AltaFacturaDetalle(bd, s, LineaFactura{});
  if (p == "stpAltaFacturaTimbrado;1") r = AltaFacturaTimbrado(bd, s);
  if (p == "stpActualizarFac;1") r = ActualizarFac(bd, s);
  if (p == "stpAltaEmpresasTimbresDet;1") r = AltaEmpresasTimbresDet(bd, s);
  // The code comes back unchanged, and the message is only the one for this call.
  EXPECT_EQ(r.codigo, k.codigo);
  EXPECT_EQ(r.mensaje, k.mensaje);
  EXPECT_EQ(bd.Llamadas().size(), 1u);
}

// In the header table, −128 has its own text, while in the line table it falls to the
// unknown-error text. 0 and −5 returned by the header procedure also give unknown error. The
// stamp-consumed wrapper gives no message for −3.
INSTANTIATE_TEST_SUITE_P(
    Tablas, CodigosTest,
    ::testing::Values(
        CasoCodigo{"stpAltaFacturaMaestro;1", -109, "Debe seleccionar el tipo de moneda. "},
        CasoCodigo{"stpAltaFacturaMaestro;1", -128,
                   "Ya existe ese número de factura de clientes. "},
        CasoCodigo{"stpAltaFacturaMaestro;1", -129,
                   "Ya existe ese número de factura para ese proveedor. "},
        CasoCodigo{"stpAltaFacturaMaestro;1", -130, "No es válido ese tipo de factura. "},
        CasoCodigo{"stpAltaFacturaMaestro;1", -131,
                   "No se pudo insertar el nuevo registro en la tabla [facturas]. "},
        CasoCodigo{"stpAltaFacturaMaestro;1", -132,
                   "No se pudo registrar el nuevo registro en la tabla [facturas registro]. "},
        CasoCodigo{"stpAltaFacturaMaestro;1", -133,
                   "No se pudo registrar el detalle de la factura en la tabla [facturas "
                   "detalles]. "},
        CasoCodigo{"stpAltaFacturaMaestro;1", -134,
                   "No se pudo registrar la devolución de la factura en la tabla [facturas "
                   "devolucion]. "},
        CasoCodigo{"stpAltaFacturaMaestro;1", 0, "Error desconocido. No se registró la factura. "},
        CasoCodigo{"stpAltaFacturaMaestro;1", -5, "Error desconocido. No se registró la factura. "},
        CasoCodigo{"stpAltaFacturaDetalle;1", -133,
                   "No se pudo registrar el detalle de la factura en la tabla [facturas "
                   "detalles]. "},
        CasoCodigo{"stpAltaFacturaDetalle;1", -128,
                   "Error desconocido. No se registró el detalle de la factura. "},
        CasoCodigo{"stpAltaFacturaTimbrado;1", -133,
                   "No se pudo registrar el detalle de la factura de arrendamiento. "},
        CasoCodigo{"stpAltaFacturaTimbrado;1", -1,
                   "Error desconocido. No se registró el detalle de la factura. "},
        CasoCodigo{"stpActualizarFac;1", -101, "No está seleccionada la factura. "},
        CasoCodigo{"stpActualizarFac;1", 0,
                   "Error desconocido. No se registró la actualización de la factura. "},
        CasoCodigo{"stpAltaEmpresasTimbresDet;1", -3, ""}));

// The description "Producto " is sent trimmed, pTipoMovimiento is "Salida", and IDCuentaVentas 21
// goes to pIDCuentaContable. The empty unit is not checked, so the call runs with 37 parameters,
// pIDFactura first and pIDCatObjImp last.
TEST(AltaFacturaDetalleTest, LineValuesAndTheUncheckedUnit) {
  BdFalsa bd;
  RunState s = EstadoCompleto();
  LineaFactura l;
  l.IDProducto = 8;
  l.IDCuentaVentas = 21;
  l.Descripcion = "Producto ";
  l.importes.PrecioUnitario = 150.5;
  l.importes.Cantidad = Currency::FromInt(2);
  EXPECT_EQ(AltaFacturaDetalle(bd, s, l).codigo, 1);
  auto c = bd.Llamadas().at(0);
  EXPECT_EQ(c.params.size(), 37u);
  EXPECT_EQ(c.params.front().name, "pIDFactura");
  EXPECT_EQ(c.params.back().name, "pIDCatObjImp");
  EXPECT_EQ(std::get<double>(c.Param("pPrecioUnitario")), 150.5);
  EXPECT_EQ(std::get<std::string>(c.Param("pTipoMovimiento")), "Salida");
  EXPECT_EQ(std::get<std::string>(c.Param("pUniMedProducto")), "");
  EXPECT_EQ(std::get<std::string>(c.Param("pDescripcion")), "Producto");
  EXPECT_EQ(std::get<int64_t>(c.Param("pIDCuentaContable")), 21);
}

TEST(AltaFacturaDetalleTest, PriceThatIsNotANumberIsNull) {
  BdFalsa bd;
  RunState s = EstadoCompleto();
  LineaFactura l;
  // A NaN price binds as null, so pPrecioUnitario alone stops the call.
  l.importes.PrecioUnitario = std::numeric_limits<double>::quiet_NaN();
  const Resultado r = AltaFacturaDetalle(bd, s, l);
  EXPECT_EQ(r.codigo, kParametroVacio);
  EXPECT_EQ(r.mensaje, "El parámetro pPrecioUnitario está vacío. ");
  EXPECT_TRUE(bd.Llamadas().empty());
}

TEST(AltaFacturaXMLTest, OnlyAFailureSaysSomething) {
  BdFalsa bd;
  RunState s = EstadoCompleto();
  s.emision.NombreXML = "A57";
  // On success there is no message, and the parameters are bound in the order pIDFactura,
  // pNomArchivoXML, pXML.
  Resultado r = AltaFacturaXML(bd, s, "<cfdi:Comprobante/>");
  EXPECT_EQ(r.codigo, 1);
  EXPECT_EQ(r.mensaje, "");
  auto c = bd.Llamadas().at(0);
  EXPECT_EQ(Nombres(c.params), (std::vector<std::string>{"pIDFactura", "pNomArchivoXML", "pXML"}));
  EXPECT_EQ(std::get<std::string>(c.Param("pXML")), "<cfdi:Comprobante/>");

  // A return of 0 is not above 0, so the code is kept and the storage-failure text is the message.
  bd.Retornar("stpAltaFacturaXML;1", 0);
  r = AltaFacturaXML(bd, s, "x");
  EXPECT_EQ(r.codigo, 0);
  EXPECT_EQ(r.mensaje, "Error al almacenar el XML en la Base de datos. ");
}

TEST(AltaEmpresasTimbresDetTest, StampDateBoundAsDateOrNullWhenItDoesNotRead) {
  BdFalsa bd;
  RunState s = EstadoCompleto();
  // "2026-12-12T10:31:05" is bound as a DateTime with seconds 5, and the document kind is sent as
  // "Fac".
  EXPECT_EQ(AltaEmpresasTimbresDet(bd, s).codigo, 1);
  auto c = bd.Llamadas().at(0);
  EXPECT_EQ(std::get<DateTime>(c.Param("pFechaTimbre")), (DateTime{2026, 12, 12, 10, 31, 5}));
  EXPECT_EQ(std::get<std::string>(c.Param("pDocumento")), "Fac");
  EXPECT_EQ(std::get<int64_t>(c.Param("pIDEmpresaTimbre")), 4);

  // An empty FechaTimbrado does not read, so pFechaTimbre is null and stops the call. The call
  // count stays at 1, from the first call.
  s.emision.FechaTimbrado = "";
  const Resultado r = AltaEmpresasTimbresDet(bd, s);
  EXPECT_EQ(r.codigo, kParametroVacio);
  EXPECT_EQ(r.mensaje, "El parámetro pFechaTimbre está vacío. ");
  EXPECT_EQ(bd.Llamadas().size(), 1u);
}

TEST(EliminarFacturaErrorTest, NothingStoredIsNothingToRemove) {
  BdFalsa bd;
  RunState s;
  // A non-positive IDFactura such as −128 means nothing is stored: no database event, an ok
  // result, and IDFactura reset to 0.
  s.factura.IDFactura = -128;
  EXPECT_TRUE(EliminarFacturaError(bd, s).ok());
  EXPECT_EQ(s.factura.IDFactura, 0);
  EXPECT_TRUE(bd.eventos.empty());
}

TEST(EliminarFacturaErrorTest, RemovesAndResetsOrSaysWhy) {
  struct Caso {
    int32_t codigo;
    bool ok;
    const char* agregado;
  } casos[] = {
      {57, true, ""},
      {-800, false, "No se puede eliminar la factura porque tiene cheques relacionados a ella. "},
      {-799, false, "No se puede eliminar la factura porque tiene depósitos relacionados a ella. "},
      {-5, false, "Error desconocido. No se eliminó la factura"},
  };
  for (const auto& k : casos) {
    BdFalsa bd;
    bd.Retornar("stpEliminarFacturaError;1", k.codigo);
    RunState s;
    s.factura.IDFactura = 57;
    const Resultado r = EliminarFacturaError(bd, s);
    EXPECT_EQ(r.ok(), k.ok) << k.codigo;
    EXPECT_EQ(r.mensaje, k.agregado);
    EXPECT_EQ(s.factura.IDFactura, k.ok ? 0 : 57);
    auto c = bd.Llamadas().at(0);
    EXPECT_EQ(std::get<int64_t>(c.Param("pIDFactura")), 57);
  }
}

TEST(ActualizarNumLogTest, BindsTheValueAndTheInvoice) {
  BdFalsa bd;
  RunState s;
  s.factura.IDFactura = 57;
  // This is a plain statement, not a procedure, with numlog 3 and idfactura 57 bound by name.
  ActualizarNumLog(bd, s, 3);
  ASSERT_EQ(bd.eventos.size(), 1u);
  const auto& e = bd.eventos[0];
  EXPECT_EQ(e.clase, BdFalsa::Evento::Clase::sentencia);
  EXPECT_EQ(e.texto, "UPDATE facturas SET numlog = :numlog WHERE idfactura = :idfactura");
  EXPECT_EQ(std::get<int64_t>(e.Param("numlog")), 3);
  EXPECT_EQ(std::get<int64_t>(e.Param("idfactura")), 57);
}

}  // namespace
}  // namespace zorbel::facturacion

namespace zorbel::facturacion {
namespace {

// The line record is a function of the comprobante: its figures and ids,
// whatever run (if any) it came from; a discount and a price of six
// decimals reach the record as the document carries them.
TEST(AltaFacturaDetalleTest, TheRecordTakesTheConceptsFiguresAndIds) {
  // The call is built from the Comprobante alone, with no RunState. The invoice id, IVA account
  // and tax-object id come from c.registro; product, account, description and IVA come from the
  // concept's own registro.
  Comprobante c;
  c.registro.IDFactura = 91;
  c.registro.FechaFactura = DateTime{2026, 12, 13, 9, 0, 0};
  c.registro.IDCuentaIVA = 44;
  c.registro.IDCatObjetoImp = 2;
  ConceptoCfdi k;
  k.Unidad = "Pieza";
  // Cantidad 2.5 reaches pCantidad as Currency 2.5. ValorUnitario 10.123456 reaches
  // pPrecioUnitario as a double with all six decimals.
  k.Cantidad = *util::Decimal::Parse("2.5");
  k.ValorUnitario = *util::Decimal::Parse("10.123456");
  k.Importe = Currency::FromDouble(25.31);
  k.Descuento = Currency::FromInt(5);
  k.registro.IDProducto = 8;
  k.registro.IDCuentaVentas = 21;
  // The trailing spaces of the description are trimmed before it is sent.
  k.registro.Descripcion = "Producto  ";
  k.registro.Subtotal = Currency::FromDouble(20.31);
  k.registro.IVA = Currency::FromDouble(3.25);
  k.registro.PorcentajeIVA = Currency::FromInt(16);
  BdFalsa bd;
  ASSERT_TRUE(Llamar(bd, LlamadaAltaFacturaDetalle(c, k)).ok());
  const auto llamada = bd.Llamadas().at(0);
  auto valor = [&llamada](const char* nombre) { return llamada.Param(nombre); };
  EXPECT_EQ(std::get<int64_t>(valor("pIDFactura")), 91);
  EXPECT_EQ(std::get<int64_t>(valor("pIDProducto")), 8);
  EXPECT_EQ(std::get<std::string>(valor("pDescripcion")), "Producto");
  EXPECT_EQ(std::get<double>(valor("pPrecioUnitario")), 10.123456);
  EXPECT_EQ(std::get<Currency>(valor("pCantidad")), Currency::FromDouble(2.5));
  EXPECT_EQ(std::get<Currency>(valor("pImporte")), Currency::FromDouble(25.31));
  EXPECT_EQ(std::get<Currency>(valor("pImporteDescto")), Currency::FromInt(5));
  EXPECT_EQ(std::get<Currency>(valor("pSubtotal")), Currency::FromDouble(20.31));
  EXPECT_EQ(std::get<Currency>(valor("pIVA")), Currency::FromDouble(3.25));
  EXPECT_EQ(std::get<Currency>(valor("pPorcentajeIVA")), Currency::FromInt(16));
  EXPECT_EQ(std::get<std::string>(valor("pUniMedProducto")), "Pieza");
  EXPECT_EQ(std::get<int64_t>(valor("pIDCuentaContable")), 21);
  EXPECT_EQ(std::get<int64_t>(valor("pIDCuentaIVA")), 44);
  EXPECT_EQ(std::get<int64_t>(valor("pIDCatObjImp")), 2);
}

}  // namespace
}  // namespace zorbel::facturacion
