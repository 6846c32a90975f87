// A credit note follows the invoice it credits: an amount is shared over
// the invoice's lines in proportion to their bases, each share taxed as
// its lines were, the same whatever their order; a note of products takes
// only what the invoice sold and its returns have not taken back.
#include "facturacion/notas_credito.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "facturacion/argumento.h"
#include "facturacion/etapas.h"
#include "facturacion/importes.h"

namespace zorbel::facturacion {
namespace {

using util::Currency;
using util::Decimal;

// A 128-bit integer for the product of two Decimal raws, which can exceed int64_t.
__extension__ using i128_t = __int128;  // GCC and Clang

// Every literal given must be a valid number, because the parse result is used directly.
Decimal D(const char* t) {
  return *Decimal::Parse(t);
}
Currency C(const char* t) {
  // A Decimal raw has two more digits than a Currency raw, so dividing by 100 converts it,
  // truncating rather than rounding.
  return Currency::FromRaw(D(t).raw() / 100);
}

// Builds a profile of object 02. The text "exento" marks IVA exempt instead of giving a rate, and
// each optional tax is set only when it is passed.
PerfilImpuestos Perfil(const char* iva, const char* ieps = nullptr, const char* ret_iva = nullptr,
                       const char* ret_isr = nullptr) {
  PerfilImpuestos p;
  p.ObjetoImp = "02";
  if (std::string(iva) == "exento") {
    p.IVAExento = true;
  } else {
    p.TasaIVA = D(iva);
  }
  if (ieps) p.TasaIEPS = D(ieps);
  if (ret_iva) p.TasaRetIVA = D(ret_iva);
  if (ret_isr) p.TasaRetISR = D(ret_isr);
  return p;
}

// Builds a concept whose base is quantity times price, cut to four decimals, less its discount: 2
// × 10 less 2 gives 18.
ConceptoFacturado Concepto(const char* clave, const char* cantidad, const char* precio,
                           PerfilImpuestos perfil, const char* descuento = "0") {
  ConceptoFacturado k;
  k.Clave = clave;
  k.Cantidad = D(cantidad);
  k.ValorUnitario = D(precio);
  // Dividing the product of two Decimal raws by 10^8 leaves Currency raw units.
  const i128_t importe = static_cast<i128_t>(k.Cantidad.raw()) * k.ValorUnitario.raw() / 100000000;
  k.Base = Currency::FromRaw(static_cast<int64_t>(importe)) - C(descuento);
  k.perfil = std::move(perfil);
  return k;
}

// The note's lines as the run makes them, and their figures as an
// invoice's lines are computed.
TotalesFactura Nota(const std::vector<ParteNota>& partes, int decimales = 2) {
  // Each share becomes one line of quantity 1, priced at its amount and carrying its profile, so
  // the totals show the taxes the split implies.
  std::vector<LineaFactura> lineas;
  for (const ParteNota& p : partes) {
    LineaFactura l;
    l.Cantidad = "1";
    l.Precio = Decimal::FromCurrency(p.importe).Texto();
    l.perfil = p.perfil;
    lineas.push_back(l);
  }
  return CalcularTotalesFactura(lineas, ReglasImportes{Currency::FromInt(16), false, decimales});
}

// Profiles used across the cases. The first is 16 % IVA with IVA withheld at 0.106667 and ISR
// withheld at 0.10. The second is 16 % IVA with 4 % IVA withheld. Then come 16 % alone, 0 % alone,
// and 16 % with 8 % IEPS.
const PerfilImpuestos kHonorarios = Perfil("0.16", nullptr, "0.106667", "0.10");
const PerfilImpuestos kFlete = Perfil("0.16", nullptr, "0.04");
const PerfilImpuestos kIva16 = Perfil("0.16");
const PerfilImpuestos kIva0 = Perfil("0");
const PerfilImpuestos kBotana = Perfil("0.16", "0.08");

// Holds an invoice, an amount to credit, and the expected tax totals and total, all as literals
// read with C.
struct CasoImporte {
  const char* nombre;
  std::vector<ConceptoFacturado> factura;
  const char* importe;
  const char *iva, *ieps, *ret_iva, *ret_isr, *total;
};

// Milk (base 100, 0 %) and snack (base 50, 16 % with 8 % IEPS) split 100 into 66.67 and 33.33.
// IEPS is 2.67, and the expected IVA of 5.76 is 16 % of 36.00, the snack's share plus its IEPS.
// The other splits are exact: 2000 and 500 for the laptops and the service, and 50 and 50 after
// the 500 discount.
TEST(RepartirImporte, EachShareCarriesItsLinesTaxesWhateverTheirOrder) {
  // Fees of 5000 and freight of 1500 split 1000 into 76923 and 23076 cents, with remainders 500
  // and 6000. The odd cent therefore goes to freight: 769.23 and 230.77. ISR is 10 % of 769.23,
  // which is 76.92. IVA withheld is 82.05 on the fees plus 9.23 on the freight, which is 91.28.
  const CasoImporte casos[] = {
      {"fees and freight withholdings",
       {Concepto("THO", "1", "5000", kHonorarios), Concepto("TRV", "1", "1500", kFlete)},
       "1000",
       "160.00",
       "0",
       "91.28",
       "76.92",
       "991.80"},
      {"milk at 0 % has no IEPS",
       {Concepto("LECHE", "4", "25", kIva0), Concepto("BOTANA", "5", "10", kBotana)},
       "100",
       "5.76",
       "2.67",
       "0",
       "0",
       "108.43"},
      {"ISR withheld only on the service's share",
       {Concepto("LAPTOP", "2", "10000", kIva16), Concepto("SERV", "1", "5000", kHonorarios)},
       "2500",
       "400.00",
       "0",
       "53.33",
       "50.00",
       "2796.67"},
      {"a discount lowers a line's base",
       {Concepto("A", "1", "1000", kIva16, "500"), Concepto("B", "1", "500", kIva0)},
       "100",
       "8.00",
       "0",
       "0",
       "0",
       "108.00"},
  };
  // Each case is split twice, once in the given order and once reversed, and the two results must
  // match share by share.
  for (const CasoImporte& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    std::vector<ConceptoFacturado> factura = caso.factura;
    const std::vector<ParteNota> partes = RepartirImporte(factura, C(caso.importe), 2);
    std::reverse(factura.begin(), factura.end());
    const std::vector<ParteNota> al_reves = RepartirImporte(factura, C(caso.importe), 2);
    ASSERT_EQ(partes.size(), al_reves.size());
    for (size_t i = 0; i < partes.size(); ++i) {
      EXPECT_EQ(partes[i].perfil, al_reves[i].perfil);
      EXPECT_EQ(partes[i].importe, al_reves[i].importe);
    }
    // Issued as a note, the shares must add back to the amount and give the expected taxes.
    const TotalesFactura t = Nota(partes);
    ASSERT_TRUE(t.errores.empty()) << t.errores;
    EXPECT_EQ(t.Subtotal, C(caso.importe));
    EXPECT_EQ(t.IVA, C(caso.iva));
    EXPECT_EQ(t.IEPS, C(caso.ieps));
    EXPECT_EQ(t.RetIVA, C(caso.ret_iva));
    EXPECT_EQ(t.RetISR, C(caso.ret_isr));
    EXPECT_EQ(t.Total, C(caso.total));
  }
}

// A cent that cannot be shared evenly goes to the same line in any order,
// and the shares add up exactly; lines of one profile are one share.
TEST(RepartirImporte, RemaindersAreGivenTheSameWayInEveryOrder) {
  // The bases are 20 for 16 % (three concepts merged), 10 for 0 % and 10 for exempt, so 100 splits
  // exactly into 50, 25 and 25.
  std::vector<ConceptoFacturado> factura = {
      Concepto("A", "1", "10", kIva16), Concepto("B", "1", "10", kIva0),
      Concepto("C", "1", "10", Perfil("exento")), Concepto("D", "1", "5", kIva16),
      Concepto("E", "1", "5", kIva16)};
  // Sorting by key first lets next_permutation walk all 120 orders of the five distinct keys.
  std::sort(factura.begin(), factura.end(),
            [](const auto& a, const auto& b) { return a.Clave < b.Clave; });
  std::vector<ParteNota> primera;
  // The first order sets the expected result; every later order must give the same profiles and
  // amounts in the same positions.
  do {
    const std::vector<ParteNota> partes = RepartirImporte(factura, C("100"), 2);
    ASSERT_EQ(partes.size(), 3u);
    Currency suma;
    for (const ParteNota& p : partes) suma += p.importe;
    EXPECT_EQ(suma, C("100"));
    if (primera.empty()) {
      primera = partes;
      EXPECT_EQ(partes[0].perfil, kIva16);
      EXPECT_EQ(partes[0].importe, C("50"));
      EXPECT_EQ(partes[1].importe, C("25"));
      EXPECT_EQ(partes[2].importe, C("25"));
    }
    for (size_t i = 0; i < partes.size(); ++i) {
      EXPECT_EQ(partes[i].perfil, primera[i].perfil);
      EXPECT_EQ(partes[i].importe, primera[i].importe);
    }
  } while (std::next_permutation(factura.begin(), factura.end(),
                                 [](const auto& a, const auto& b) { return a.Clave < b.Clave; }));

  // Three equal bases: 33.34 + 33.33 + 33.33, the odd cent always on the
  // same profile; a currency without decimals shares whole units.
  std::vector<ConceptoFacturado> tres = {Concepto("A", "1", "10", kIva16),
                                         Concepto("B", "1", "10", kIva0),
                                         Concepto("C", "1", "10", Perfil("exento"))};
  // Each base gets 3333 cents with remainder 10. Equal remainders and bases leave the choice to
  // Orden, which puts 0 % IVA first, so that share gets 33.34 in both orders.
  const std::vector<ParteNota> a = RepartirImporte(tres, C("100"), 2);
  std::reverse(tres.begin(), tres.end());
  const std::vector<ParteNota> b = RepartirImporte(tres, C("100"), 2);
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].importe, C("33.34"));
  EXPECT_EQ(a[1].importe, C("33.33"));
  EXPECT_EQ(a[0].perfil, b[0].perfil);
  // With 0 decimals the unit is a whole unit of the currency: 33 each with one left over, so one
  // share is 34.
  const std::vector<ParteNota> enteros = RepartirImporte(tres, C("100"), 0);
  ASSERT_EQ(enteros.size(), 3u);
  EXPECT_EQ(enteros[0].importe, C("34"));
  EXPECT_EQ(enteros[2].importe, C("33"));
  // Nothing to share over.
  EXPECT_TRUE(RepartirImporte({Concepto("A", "1", "10", kIva16, "10")}, C("1"), 2).empty());
}

// A note's series with the border stimulus does not turn the 16 % its
// invoice charged into 8 %: the note credits what the invoice charged.
TEST(RepartirImporte, TheNotesSeriesDoesNotChangeTheInvoicesRates) {
  // A note run whose folio has the border stimulus set, with 16 % as the catalogue's IVA and two
  // decimals.
  Corrida c;
  c.nota = PedidoNota{};
  c.estado.catalogos.PorcentajeIVA = Currency::FromInt(16);
  c.estado.catalogos.DecimalesMoneda = 2;
  c.estado.folio.EstimuloFronterizo = true;
  // Shares of 50 at 16 % and 50 at 8 % enter as lines carrying their profiles, and they must keep
  // their own rates in the run's totals.
  for (const ParteNota& p :
       RepartirImporte({Concepto("A", "1", "10", kIva16), Concepto("B", "1", "10", Perfil("0.08"))},
                       C("100"), 2)) {
    LineaFactura l;
    l.Cantidad = "1";
    l.Precio = Decimal::FromCurrency(p.importe).Texto();
    l.perfil = p.perfil;
    c.estado.lineas.push_back(l);
  }
  ASSERT_TRUE(CalcularTotales(c, "").ok());
  EXPECT_EQ(c.estado.importes.IVA, C("12.00"));  // 8.00 + 4.00
}

// Four concepts covering the profile cases. THO has two at 500 less a 100 discount, base 900, with
// IVA and both withholdings. TIE has IEPS at 8 % and IVA at 16 %. TEX is exempt, and TNO is of
// object 01 with no taxes.
constexpr const char kFactura[] =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<cfdi:Comprobante xmlns:cfdi="http://www.sat.gob.mx/cfd/4" Version="4.0" Moneda="MXN" SubTotal="1200.00" Total="1000.00">
  <cfdi:Conceptos>
    <cfdi:Concepto NoIdentificacion="THO" Cantidad="2" ValorUnitario="500" Importe="1000.00" Descuento="100.00" ObjetoImp="02">
      <cfdi:Impuestos>
        <cfdi:Traslados><cfdi:Traslado Base="900.00" Impuesto="002" TipoFactor="Tasa" TasaOCuota="0.160000" Importe="144.00"/></cfdi:Traslados>
        <cfdi:Retenciones>
          <cfdi:Retencion Base="900.00" Impuesto="001" TipoFactor="Tasa" TasaOCuota="0.100000" Importe="90.00"/>
          <cfdi:Retencion Base="900.00" Impuesto="002" TipoFactor="Tasa" TasaOCuota="0.106667" Importe="96.00"/>
        </cfdi:Retenciones>
      </cfdi:Impuestos>
    </cfdi:Concepto>
    <cfdi:Concepto NoIdentificacion="TIE" Cantidad="3" ValorUnitario="10" Importe="30.00" ObjetoImp="02">
      <cfdi:Impuestos><cfdi:Traslados>
        <cfdi:Traslado Base="30.00" Impuesto="003" TipoFactor="Tasa" TasaOCuota="0.080000" Importe="2.40"/>
        <cfdi:Traslado Base="32.40" Impuesto="002" TipoFactor="Tasa" TasaOCuota="0.160000" Importe="5.18"/>
      </cfdi:Traslados></cfdi:Impuestos>
    </cfdi:Concepto>
    <cfdi:Concepto NoIdentificacion="TEX" Cantidad="1" ValorUnitario="20" Importe="20.00" ObjetoImp="02">
      <cfdi:Impuestos><cfdi:Traslados><cfdi:Traslado Base="20.00" Impuesto="002" TipoFactor="Exento"/></cfdi:Traslados></cfdi:Impuestos>
    </cfdi:Concepto>
    <cfdi:Concepto NoIdentificacion="TNO" Cantidad="1" ValorUnitario="40" Importe="40.00" ObjetoImp="01"/>
  </cfdi:Conceptos>
</cfdi:Comprobante>)";

TEST(LeerConceptosFacturados, EachConceptsBaseAndTaxesAsALinesProfile) {
  std::string problema;
  const auto conceptos = LeerConceptosFacturados(kFactura, &problema);
  ASSERT_TRUE(conceptos) << problema;
  // Each concept maps to the profile constant with the same taxes, and object 01 maps to a profile
  // holding only ObjetoImp.
  ASSERT_EQ(conceptos->size(), 4u);
  const auto& c = *conceptos;
  EXPECT_EQ(c[0].Clave, "THO");
  EXPECT_EQ(c[0].Cantidad, D("2"));
  EXPECT_EQ(c[0].Base, C("900"));
  EXPECT_EQ(c[0].perfil, kHonorarios);
  EXPECT_EQ(c[1].perfil, kBotana);
  EXPECT_EQ(c[2].perfil, Perfil("exento"));
  PerfilImpuestos no_objeto;
  no_objeto.ObjetoImp = "01";
  EXPECT_EQ(c[3].perfil, no_objeto);

  // A tax no line's profile holds is refused, naming the concept.
  std::string cuota = kFactura;
  // Turns the IEPS line's TipoFactor into Cuota by replacing the length of `TipoFactor="Tasa"` at
  // the start of the found text, which keeps its rate.
  cuota.replace(cuota.find(R"(TipoFactor="Tasa" TasaOCuota="0.080000")"),
                std::string(R"(TipoFactor="Tasa")").size(), R"(TipoFactor="Cuota")");
  EXPECT_FALSE(LeerConceptosFacturados(cuota, &problema));
  EXPECT_EQ(problema,
            "su concepto 2 (TIE) tiene un impuesto 003 de tipo Cuota que una nota de crédito no "
            "sabe reflejar. ");
  // Text that is not a CFDI 4.0 is refused.
  EXPECT_FALSE(LeerConceptosFacturados("<no/>", &problema));
}

// What earlier returns took back counts per key, over all of them.
TEST(CantidadesDevueltas, SumsEachKeyOverTheReturns) {
  // Each note returns 1.5 UNIF and 1 PAN, so passing it twice must double both.
  const std::string devolucion =
      R"(<cfdi:Comprobante xmlns:cfdi="http://www.sat.gob.mx/cfd/4" Version="4.0"><cfdi:Conceptos>)"
      R"(<cfdi:Concepto NoIdentificacion="UNIF" Cantidad="1.5"/>)"
      R"(<cfdi:Concepto NoIdentificacion="PAN" Cantidad="1"/></cfdi:Conceptos></cfdi:Comprobante>)";
  const auto devuelto = CantidadesDevueltas({devolucion, devolucion});
  EXPECT_EQ(devuelto.at("UNIF"), D("3"));
  EXPECT_EQ(devuelto.at("PAN"), D("2"));
}

// Lines as text, written key;quantity;price and separated by "/" as the cases show, together with
// the full expected message.
struct CasoLineas {
  const char* nombre;
  const char* renglones;
  const char* problema;  // empty: issued
};

TEST(ProblemaLineasDeLaFactura, AReturnTakesOnlyWhatTheInvoiceSoldAndKeeps) {
  // 10 uniforms at 450 of which earlier returns took 2; bread at 10 less a
  // discount, 9 net.
  const std::vector<ConceptoFacturado> factura = {Concepto("UNIF", "6", "450", kIva16),
                                                  Concepto("PAN", "2", "10", kIva0, "2"),
                                                  Concepto("UNIF", "4", "450", kIva16)};
  // Earlier returns took 2 UNIF. OTRO names no key the invoice sold, so it has no effect.
  const std::map<std::string, Decimal> devuelto = {{"UNIF", D("2")}, {"OTRO", D("1")}};
  // UNIF sold 6 + 4 = 10 at 450, and PAN sold 2 at 10 less 2, a net 9 each. So 8 UNIF are left,
  // and 9 is PAN's highest price. 3 PAN exceed the 2 sold, and with no earlier return the message
  // leaves the returns out.
  const CasoLineas casos[] = {
      {"what is left, at the price", "UNIF;8;450", ""},
      {"a lower price", "UNIF;1;400/PAN;2;9", ""},
      {"not a product of the invoice", "LECHE;1;28.50",
       "El renglón 1 (LECHE) no es un producto de la factura F2: una devolución solo acredita lo "
       "que la factura vendió. "},
      {"more than is left", "UNIF;50;450",
       "El renglón 1 (UNIF) acredita 50, más de lo que queda por acreditar de la factura F2: "
       "vendió 10, sus devoluciones anteriores acreditaron 2, quedan 8. "},
      {"more than is left over two lines", "UNIF;5;450/UNIF;4;450",
       "El renglón 2 (UNIF) acredita 4 (9 con los renglones anteriores), más de lo que queda por "
       "acreditar de la factura F2: vendió 10, sus devoluciones anteriores acreditaron 2, quedan "
       "8. "},
      {"more than sold", "PAN;3;9",
       "El renglón 1 (PAN) acredita 3, más de lo que queda por acreditar de la factura F2: "
       "vendió 2. "},
      {"a higher price than sold, net of its discount", "PAN;1;10",
       "El renglón 1 (PAN) lo acredita a 10, más que el precio de 9 al que la factura F2 lo "
       "vendió. "},
  };
  for (const CasoLineas& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    std::vector<LineaFactura> lineas;
    // The lines follow a fixed leading segment in the argument text.
    LlenarLineas(LeerArgumento(std::string("XAXX010101000/") + caso.renglones).segmentos, lineas);
    std::vector<std::optional<PerfilImpuestos>> perfiles;
    // Every case here is a return, so an unsold product is refused.
    EXPECT_EQ(ProblemaLineasDeLaFactura(factura, devuelto, "F2", true, &lineas, &perfiles),
              caso.problema);
  }
  // A note that is no return may name what the invoice did not sell (a
  // bonus): that line keeps its product's taxes; the invoice's products are
  // still held to what it sold.
  {
    std::vector<LineaFactura> lineas;
    // BONIF was not sold and is accepted with no profile, while UNIF still gets 16 % from the
    // invoice.
    LlenarLineas(LeerArgumento("XAXX010101000/BONIF;1;100/UNIF;1;450").segmentos, lineas);
    std::vector<std::optional<PerfilImpuestos>> perfiles;
    EXPECT_EQ(ProblemaLineasDeLaFactura(factura, devuelto, "F2", false, &lineas, &perfiles), "");
    ASSERT_EQ(perfiles.size(), 2u);
    EXPECT_FALSE(perfiles[0]);
    EXPECT_EQ(perfiles[1], kIva16);
    lineas.clear();
    // 9 UNIF still exceed the 8 left, even when the note is not a return.
    LlenarLineas(LeerArgumento("XAXX010101000/UNIF;9;450").segmentos, lineas);
    EXPECT_NE(ProblemaLineasDeLaFactura(factura, devuelto, "F2", false, &lineas, &perfiles), "");
  }
  // A line without a price takes the invoice's; each line the invoice's taxes.
  std::vector<LineaFactura> lineas;
  // Lines without a price take the invoice's net price: PAN 18 / 2 = 9 and UNIF 4500 / 10 = 450,
  // with no earlier returns.
  LlenarLineas(LeerArgumento("XAXX010101000/PAN;1/UNIF;1").segmentos, lineas);
  std::vector<std::optional<PerfilImpuestos>> perfiles;
  EXPECT_EQ(ProblemaLineasDeLaFactura(factura, {}, "F2", true, &lineas, &perfiles), "");
  EXPECT_EQ(lineas[0].Precio, "9");
  EXPECT_EQ(lineas[1].Precio, "450");
  ASSERT_EQ(perfiles.size(), 2u);
  // PAN takes 0 % and UNIF takes 16 %, the profiles of their first concepts.
  EXPECT_EQ(perfiles[0], kIva0);
  EXPECT_EQ(perfiles[1], kIva16);
}

}  // namespace
}  // namespace zorbel::facturacion
