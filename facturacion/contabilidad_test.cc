// The accounting entries: the movement number, the entry call and the order
// of an invoice's entries.
#include "facturacion/contabilidad.h"

#include <gtest/gtest.h>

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
    const Resultado r = AltaCargoCliente(bd, ComprobanteDeLaCorrida(s, s.factura.FechaFactura));
    EXPECT_EQ(r.codigo, k.codigo);
    EXPECT_EQ(r.mensaje, k.mensaje) << k.codigo;
  }
}

TEST(AltaContabilidadTest, UnsetInvoiceDateIsNullAndNothingIsPosted) {
  BdFalsa bd;
  RunState s = Estado();
  s.factura.FechaFactura = util::DateTime{};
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
  s.importes.Total = Currency::FromDouble(290.58);
  EXPECT_GT(AltaCargoCliente(bd, ComprobanteDeLaCorrida(s, s.factura.FechaFactura)).codigo, 0);
  EXPECT_TRUE(Abonos(bd, s, Linea(Currency::FromInt(200), Currency::FromInt(32))).ok());
  EXPECT_TRUE(Abonos(bd, s, Linea(Currency::FromInt(50), Currency::FromInt(8))).ok());
  EXPECT_EQ(Asientos(bd), (std::vector<std::string>{
                              "Cargo 30 290.5800 0.0000",
                              "Abono 50 200.0000 16.0000",
                              "Abono 40 32.0000 0.0000",
                              "numlog 3",
                              "Abono 50 50.0000 16.0000",
                              "Abono 40 8.0000 0.0000",
                              "numlog 3",
                          }));
  for (const auto& c : bd.Llamadas()) {
    EXPECT_EQ(std::get<int64_t>(c.Param("pNumMovimiento")), 9);
    EXPECT_EQ(std::get<std::string>(c.Param("pTipoPoliza")), "CDO");
    EXPECT_EQ(std::get<std::string>(c.Param("pDocumento")), "Fac");
  }
}

TEST(AbonosDetalleTest, LineWithoutIvaGetsOnlyTheSalesCredit) {
  BdFalsa bd;
  RunState s = Estado();
  EXPECT_TRUE(Abonos(bd, s, Linea(Currency::FromInt(10))).ok());
  EXPECT_EQ(Asientos(bd), (std::vector<std::string>{"Abono 50 10.0000 16.0000", "numlog 3"}));
}

TEST(AbonosDetalleTest, FailedSalesCreditSkipsTheRestOfTheLine) {
  BdFalsa bd;
  bd.Retornar("stpAltaContabilidad;1", -400);
  RunState s = Estado();
  const Resultado r = Abonos(bd, s, Linea(Currency::FromInt(10), Currency::FromDouble(1.6)));
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.mensaje,
            "El parámetro pIDCuentaContable debe ser mayor a 0 (cero). "
            "No se guardó el movimiento de abono a la subcuenta de ventas. ");
  EXPECT_EQ(bd.eventos.size(), 1u);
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

}  // namespace
}  // namespace zorbel::facturacion
