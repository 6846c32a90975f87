// A definitive export's complement: the dollars, customs quantities and unit
// values by the SAT's formulas (each checked against the bounds the SAT's
// rules compute), one merchandise per product key, and what is refused.
#include "facturacion/comercio_exterior.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace zorbel::facturacion {
namespace {

using util::Currency;
using util::Decimal;

Decimal D(const char* t) {
  return *Decimal::Parse(t);
}
Currency C(const char* t) {
  return Currency::FromRaw(D(t).raw() / 100);
}

// The SAT's bounds of a value in dollars from customs data (CCE169, CCE171),
// with the quantity written with three decimals and the unit value with
// six: LI = trunc2[(Q − u(Q))(V − u(V))], LS = ceil2[(Q + u(Q))(V + u(V))].
bool DentroDeF1(Currency vd, Decimal q, Decimal v) {
  const long double qq = q.raw() / 1e6L, vv = v.raw() / 1e6L;
  const long double li = std::floor((qq - 0.0005L) * (vv - 0.0000005L) * 100) / 100;
  const long double ls =
      std::ceil((qq + 0.0005L - 1e-12L) * (vv + 0.0000005L - 1e-12L) * 100) / 100;
  const long double x = vd.raw() / 1e4L;
  return li - 1e-9L <= x && x <= ls + 1e-9L;
}

// The SAT's bounds from the concepts' Importe (CCE157, CCE158): the rate's
// half unit (six decimals written) on both rates.
bool DentroDeF2(Currency vd, Currency imp, Decimal tc, Decimal usd) {
  const long double i = imp.raw() / 1e4L, t = tc.raw() / 1e6L, u = usd.raw() / 1e6L;
  const long double ui = 0.005L, ut = 0.0000005L;
  const long double vmin = std::floor((i - ui) * (t - ut) / (u + ut - 1e-12L) * 100) / 100;
  const long double vmax = std::ceil((i + ui - 1e-12L) * (t + ut - 1e-12L) / (u - ut) * 100) / 100;
  const long double x = vd.raw() / 1e4L;
  return vmin - 1e-9L <= x && x <= vmax + 1e-9L;
}

TEST(ComercioExteriorTest, DollarsQuantitiesAndUnitValuesLandInsideTheSatsBounds) {
  const struct {
    const char *importe, *tc, *usd, *cantidad, *factor;
    const char *dolares, *cantidad_aduana, *unitario;
  } casos[] = {
      // USD invoice: the dollars are the Importe.
      {"175.00", "17.25", "17.25", "14", "0.75", "175.00", "10.500", "16.666667"},
      // MXN invoice: pesos over the dollar's rate, half up to the cent.
      {"1000.00", "1", "17.254300", "3", "1", "57.96", "3.000", "19.320000"},
      // EUR invoice: euros to pesos to dollars.
      {"250.00", "18.9012", "17.1234", "2.5", "2", "275.96", "5.000", "55.192000"},
      // A factor that leaves more than three decimals: the quantity rounds.
      {"99.99", "17.5", "17.5", "7", "0.3333", "99.99", "2.333", "42.858980"},
      // A large quantity whose unit value needs all six decimals.
      {"1023456.78", "1", "17.3", "482605.94", "1", "59159.35", "482605.940", "0.122583"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.importe) + " " + c.tc + " " + c.usd);
    const Currency vd = ValorDolares(C(c.importe), D(c.tc), D(c.usd));
    EXPECT_EQ(util::FormatTwoDecimals(vd), c.dolares);
    EXPECT_TRUE(DentroDeF2(vd, C(c.importe), D(c.tc), D(c.usd)));
    const Decimal q = CantidadAduana(D(c.cantidad), D(c.factor));
    EXPECT_EQ(q, D(c.cantidad_aduana));
    const Decimal v = ValorUnitarioAduana(vd, q);
    EXPECT_EQ(v.TextoSeisDecimales(), c.unitario);
    EXPECT_TRUE(DentroDeF1(vd, q, v));
  }
  EXPECT_EQ(ValorUnitarioAduana(C("10"), Decimal()), Decimal());
  // Half a cent rounds up, not to even.
  EXPECT_EQ(util::FormatTwoDecimals(ValorDolares(C("0.25"), D("1"), D("10"))), "0.03");
}

// The demo-like state of an export: a company with its address keys, a
// foreign customer with its address, USD at 17.25.
RunState Exportacion() {
  RunState e;
  e.empresa.RFCEmpresa = "EKU9003173C9";
  e.empresa.LugarExpedicion = "42501";
  e.empresa.Calle = "AV JUAREZ";
  e.empresa.CveEstado = "HID";
  e.empresa.CveMunicipio = "048";
  e.cliente.RFCCliente = "XEXX010101000";
  e.cliente.NumCliente = "901";
  e.cliente.NomCliente = "ACME";
  e.cliente.ResidenciaFiscal = "USA";
  e.cliente.NumRegIdTrib = "123456789";
  e.cliente.DomicilioCliente = "CONGRESS AVE";
  e.cliente.EstadoCliente = "TX";
  e.cliente.CodigoPostalTexto = "78701";
  e.catalogos.CveMoneda = "USD";
  e.catalogos.TipoCambioMoneda = D("17.25");
  e.exportacion.Clave = "02";
  e.exportacion.Incoterm = "FOB";
  e.exportacion.CertificadoOrigen = "0";
  e.exportacion.TipoCambioUSD = D("17.25");
  return e;
}

LineaFactura Linea(const char* clave, const char* cantidad, const char* importe,
                   const char* fraccion, const char* unidad, const char* factor = nullptr,
                   const char* clave_unidad = "H87") {
  LineaFactura l;
  l.Clave = clave;
  l.ClaveUnidad = clave_unidad;
  l.importes.Cantidad = C(cantidad);
  l.importes.Importe = C(importe);
  l.complemento.FraccionArancelaria = fraccion;
  l.complemento.UnidadAduana = unidad;
  if (factor) l.complemento.FactorAduana = D(factor);
  return l;
}

TEST(ComercioExteriorTest, OneMerchandisePerProductKeyWithTheSumsOfItsLines) {
  RunState e = Exportacion();
  e.lineas = {Linea("TEQ", "10", "125.00", "2208900300", "08", "0.75"),
              Linea("MIEL", "20", "145.00", "0409000100", "01"),
              Linea("TEQ", "4", "50.00", "2208900300", "08", "0.75"),
              Linea("FLETE", "1", "30.00", "", "99", nullptr, "E48")};
  std::string problemas;
  const auto c = ComercioExteriorDeLaCorrida(e, &problemas);
  ASSERT_TRUE(c);
  EXPECT_EQ(problemas, "");
  ASSERT_EQ(c->mercancias.size(), 3u);
  EXPECT_EQ(c->mercancias[0].NoIdentificacion, "TEQ");
  EXPECT_EQ(c->mercancias[0].CantidadAduana, D("10.5"));
  EXPECT_EQ(util::FormatTwoDecimals(c->mercancias[0].ValorDolares), "175.00");
  EXPECT_EQ(c->mercancias[1].NoIdentificacion, "MIEL");
  // A service: no tariff code, customs unit 99.
  EXPECT_EQ(c->mercancias[2].FraccionArancelaria, "");
  EXPECT_EQ(c->mercancias[2].UnidadAduana, "99");
  EXPECT_EQ(util::FormatTwoDecimals(c->TotalUSD), "350.00");
  ASSERT_TRUE(c->receptor);
  EXPECT_EQ(c->receptor->Pais, "USA");
  EXPECT_EQ(c->emisor.Pais, "MEX");
  // Not an export: no complement.
  e.exportacion.Clave.clear();
  EXPECT_FALSE(ComercioExteriorDeLaCorrida(e, &problemas));
}

TEST(ComercioExteriorTest, WhatCannotBeIssuedIsRefusedWithItsSentence) {
  const struct {
    void (*cambio)(RunState&);
    const char* dicho;
  } casos[] = {
      {[](RunState& e) { e.lineas[0].complemento = {}; }, "CCE160: Falta la fracción arancelaria"},
      {[](RunState& e) { e.lineas[0].complemento.UnidadAduana.clear(); },
       "Falta la unidad de aduana"},
      {[](RunState& e) { e.lineas[0].ClaveUnidad = "E48"; }, "CCE159: "},
      {[](RunState& e) { e.lineas[0].complemento.FraccionArancelaria = "9801000100"; },
       "(muestras y muestrarios)"},
      {[](RunState& e) { e.lineas[0].Clave.clear(); }, "CCE151: "},
      {[](RunState& e) { e.lineas[0].importes.Importe = Currency(); }, "CCE168: "},
      {[](RunState& e) { e.lineas[0].complemento.FactorAduana = D("0.00001"); },
       "debe ser al menos 0.001"},
      {[](RunState& e) { e.exportacion.TipoCambioUSD.reset(); }, "--tipo-cambio-usd N"},
      {[](RunState& e) { e.exportacion.Incoterm.clear(); }, "CCE120: "},
      {[](RunState& e) { e.exportacion.CertificadoOrigen = "1"; }, "CCE118: "},
      {[](RunState& e) { e.exportacion.NumeroExportadorConfiable = "EC1"; }, "CCE119: "},
      {[](RunState& e) { e.empresa.CveEstado = "TX"; }, "no es de c_Estado de México"},
      {[](RunState& e) { e.empresa.CveMunicipio = "999"; }, "no es de c_Municipio del estado HID"},
      {[](RunState& e) { e.empresa.Calle.clear(); }, "falta la calle (--calle)"},
      {[](RunState& e) { e.empresa.RFCEmpresa = "CACX7605101P8"; }, "CCE124: "},
      {[](RunState& e) { e.cliente.EstadoCliente = "Texas"; },
       "no es una clave de c_Estado de USA"},
      {[](RunState& e) { e.cliente.CodigoPostalTexto = "7870"; }, "(CCE140)"},
      {[](RunState& e) { e.cliente.DomicilioCliente.clear(); }, "falta la calle (columna calle)"},
      {[](RunState& e) { e.cliente.RFCCliente = "XAXX010101000"; }, "CCE107: "},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.dicho);
    RunState e = Exportacion();
    e.lineas = {Linea("TEQ", "10", "125.00", "2208900300", "08", "0.75")};
    c.cambio(e);
    const std::string m = ProblemaComercioExterior(e);
    EXPECT_NE(m.find(c.dicho), std::string::npos) << m;
  }
  // A natural person's CURP and an EU customer's reliable exporter number
  // are taken.
  RunState e = Exportacion();
  e.lineas = {Linea("TEQ", "10", "125.00", "2208900300", "08", "0.75")};
  e.empresa.RFCEmpresa = "CACX7605101P8";
  e.exportacion.CurpEmisor = "CACX760510HDFRRL09";
  e.cliente.ResidenciaFiscal = "DEU";
  e.cliente.EstadoCliente = "Bayern";
  e.cliente.CodigoPostalTexto = "80331";
  e.exportacion.NumeroExportadorConfiable = "EC1";
  EXPECT_EQ(ProblemaComercioExterior(e), "");
}

}  // namespace
}  // namespace zorbel::facturacion
