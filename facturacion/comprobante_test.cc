// The comprobante's document taxes and the document written from it.
#include "facturacion/comprobante.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cfdi/cfd.h"
#include "facturacion/xml_comprobante.h"
#include "sat/esquema_sat.h"

namespace zorbel::facturacion {
namespace {

using util::Currency;
using util::Decimal;

// Decimal's raw unit is a hundredth of Currency's, so dividing the raw value by 100 gives the same
// amount as a Currency; Texto then prints it with four decimals, e.g. "301" as 301.0000.
Currency Pesos(const char* texto) {
  return Currency::FromRaw(Decimal::Parse(texto)->raw() / 100);
}

// An IVA (002) transfer at `tasa` with its base and rounded amount; the factor is left at its
// default, which Texto prints as Tasa.
ImpuestoCfdi Traslado(const char* tasa, const char* base, const char* importe) {
  ImpuestoCfdi i;
  i.Impuesto = "002";
  i.TasaOCuota = *Decimal::Parse(tasa);
  i.Base = Pesos(base);
  i.Importe = Pesos(importe);
  return i;
}

// An exempt IVA line carries only its base: no rate and no Importe, which Texto shows as rate 0
// and amount "-".
ImpuestoCfdi Exento(const char* base) {
  ImpuestoCfdi i;
  i.Impuesto = "002";
  i.factor = TipoFactor::exento;
  i.Base = Pesos(base);
  return i;
}

ImpuestoCfdi Retencion(const char* impuesto, const char* tasa, const char* base,
                       const char* importe) {
  // Built as a transfer, then marked as withheld and given its own tax code, 001 or 002, so base,
  // rate and amount are set the same way.
  ImpuestoCfdi i = Traslado(tasa, base, importe);
  i.retencion = true;
  i.Impuesto = impuesto;
  return i;
}

// A concept holding only taxes; ImpuestosDelComprobante reads nothing else, so the rest stays
// default.
ConceptoCfdi Con(std::vector<ImpuestoCfdi> impuestos) {
  ConceptoCfdi c;
  c.impuestos = std::move(impuestos);
  return c;
}

// One summed entry as "R|T impuesto factor tasa base importe".
std::string Texto(const ImpuestoCfdi& i) {
  // The rate is printed as the Decimal gives it, so 0.16 and 0.106667 keep their own digits; "-"
  // marks an entry without Importe.
  return std::string(i.retencion ? "R " : "T ") + i.Impuesto + " " + Clave(i.factor) + " " +
         i.TasaOCuota.Texto() + " " + i.Base.ToText() + " " +
         (i.Importe ? i.Importe->ToText() : "-");
}

// "-" tells an absent total from a zero one: only exempt lines give no transferred total, while
// amounts rounded to 0.00 give "0.0000".
std::string Total(const std::optional<Currency>& t) {
  return t ? t->ToText() : "-";
}

TEST(ImpuestosDelComprobanteTest, SumsTheLinesPerTaxFactorAndRate) {
  struct Caso {
    const char* nombre;
    std::vector<ConceptoCfdi> conceptos;
    std::vector<std::string> lineas;
    const char* trasladados;
    const char* retenidos;
  };
  // Second case: three bases of 0.03 sum to 0.09 with amount 0.00; recomputing 0.09 × 0.16 =
  // 0.0144 would round to 0.01. Fourth case: the two IVA withholdings (0.106667 and 0.04) merge
  // into one row that keeps the first line's rate, base 1000 + 500, amount 106.67 + 20.
  const std::vector<Caso> casos = {
      {"one rate, as every invoice issued so far",
       {Con({Traslado("0.16", "301", "48.16")}), Con({Traslado("0.16", "99", "15.84")})},
       {"T 002 Tasa 0.16 400.0000 64.0000"},
       "64.0000",
       "-"},
      {"amounts summed as rounded on each line, never recomputed from the base",
       {Con({Traslado("0.16", "0.03", "0.00")}), Con({Traslado("0.16", "0.03", "0.00")}),
        Con({Traslado("0.16", "0.03", "0.00")})},
       {"T 002 Tasa 0.16 0.0900 0.0000"},
       "0.0000",
       "-"},
      {"two rates and an exempt line, in the order the lines show them",
       {Con({Traslado("0.08", "100", "8")}), Con({Exento("50")}),
        Con({Traslado("0.16", "200", "32")}), Con({Traslado("0.08", "10", "0.80"), Exento("5")})},
       {"T 002 Tasa 0.08 110.0000 8.8000", "T 002 Exento 0 55.0000 -",
        "T 002 Tasa 0.16 200.0000 32.0000"},
       "40.8000",
       "-"},
      {"withholdings summed per tax whatever their rates",
       {Con({Traslado("0.16", "1000", "160"), Retencion("002", "0.106667", "1000", "106.67"),
             Retencion("001", "0.10", "1000", "100")}),
        Con({Traslado("0.16", "500", "80"), Retencion("002", "0.04", "500", "20")})},
       {"T 002 Tasa 0.16 1500.0000 240.0000", "R 002 Tasa 0.106667 1500.0000 126.6700",
        "R 001 Tasa 0.1 1000.0000 100.0000"},
       "240.0000",
       "226.6700"},
      {"only exempt lines: no transferred total",
       {Con({Exento("10")}), Con({Exento("20")})},
       {"T 002 Exento 0 30.0000 -"},
       "-",
       "-"},
      {"no taxes at all", {Con({}), Con({})}, {}, "-", "-"},
  };
  // Each case runs alone under its name, so a failure says which grouping rule broke.
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    const ImpuestosComprobante t = ImpuestosDelComprobante(c.conceptos);
    std::vector<std::string> lineas;
    for (const ImpuestoCfdi& i : t.lineas) lineas.push_back(Texto(i));
    EXPECT_EQ(lineas, c.lineas);
    EXPECT_EQ(Total(t.TotalImpuestosTrasladados), c.trasladados);
    EXPECT_EQ(Total(t.TotalImpuestosRetenidos), c.retenidos);
  }
}

// A comprobante using every node it can hold: a global invoice with related
// documents, a foreign receiver's fields, discounts, withholdings and an
// exempt line.
Comprobante Completo() {
  // The figures tie: 1050 − 10.5 + 158.32 − 105.55 = 1092.27.
  Comprobante c;
  c.Serie = "A";
  c.Folio = "17";
  c.Fecha = util::DateTime{2026, 12, 13, 10, 30, 0};
  c.emisor = {"EKU9003173C9", "ESCUELA KEMPER URGATE", "601", "20000"};
  c.receptor = {"XAXX010101000", "PUBLICO EN GENERAL", "20000", "616", "S01", "USA", "123456789"};
  c.condiciones = {"01", "PUE", "USD", Decimal::Parse("17.25"), 2, "", "01"};
  c.relacionados = {
      {"04", {"6F1A1F0E-1D2C-4B3A-9E8F-0123456789AB"}},
      {"07", {"11111111-2222-3333-4444-555555555555", "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"}}};
  c.informacion_global = InformacionGlobalCfdi{"04", "12", 2026};
  ConceptoCfdi a;
  a.ClaveProdServ = "01010101";
  a.NoIdentificacion = "P001";
  a.ClaveUnidad = "ACT";
  a.Descripcion = "Venta";
  a.Cantidad = *Decimal::Parse("1.5");
  a.ValorUnitario = *Decimal::Parse("666.666667");
  a.Importe = Pesos("1000");
  a.Descuento = Pesos("10.5");
  a.ObjetoImp = "02";
  // Base 989.50 is the Importe less the discount; 989.50 × 0.16 = 158.32 and 989.50 × 0.106667 ≈
  // 105.547, rounded to 105.55.
  a.impuestos = {Traslado("0.16", "989.50", "158.32"),
                 Retencion("002", "0.106667", "989.50", "105.55")};
  // The second concept copies the first, then drops its discount and swaps its taxes for one
  // exempt line, so the document holds both kinds of transfer.
  ConceptoCfdi b = a;
  b.NoIdentificacion = "P002";
  b.Descuento.reset();
  b.Importe = Pesos("50");
  b.Cantidad = *Decimal::Parse("1");
  b.ValorUnitario = *Decimal::Parse("50");
  b.impuestos = {Exento("50")};
  c.conceptos = {a, b};
  c.SubTotal = Pesos("1050");
  c.Descuento = Pesos("10.5");
  c.Total = Pesos("1092.27");
  return c;
}

// The local names of the direct child elements in document order, so a test can check the order
// the schema needs.
std::vector<std::string> Hijos(const cfdi::xml::Element& e) {
  std::vector<std::string> out;
  for (cfdi::xml::Element h = e.FirstChildElement(); h; h = h.NextSiblingElement()) {
    out.push_back(h.LocalName());
  }
  return out;
}

TEST(ConstruirComprobanteTest, EveryNodeItHoldsIsWrittenWhereTheSchemaWantsIt) {
  cfdi::TCFD cfd(cfdi::kCfdi40);
  ConstruirComprobante(Completo(), cfd.Root());
  const cfdi::IXMLComprobante root = cfd.Root();
  // Sealing adds these; the schema needs them.
  root.Element().SetAttribute("NoCertificado", "30001000000500003416");
  root.Element().SetAttribute("Certificado", "MIIA");
  root.Element().SetAttribute("Sello", "U0FU");
  std::string error;
  // The schema without complements, since this comprobante carries none.
  const cfdi::xml::Esquema* esquema = sat::EsquemaCfdi40(sat::Complementos::ninguno, &error);
  ASSERT_NE(esquema, nullptr) << error;
  // Each schema error becomes its own failure with its line, so a valid document adds none.
  for (const cfdi::xml::ErrorEsquema& e : esquema->Validar(cfd.Document())) {
    ADD_FAILURE() << e.linea << ": " << e.mensaje;
  }

  EXPECT_EQ(Hijos(root.Element()),
            (std::vector<std::string>{"InformacionGlobal", "CfdiRelacionados", "CfdiRelacionados",
                                      "Emisor", "Receptor", "Conceptos", "Impuestos"}));
  // The exchange rate is written with six decimals, while the discount below keeps only its
  // significant digits and Importe gets two.
  EXPECT_EQ(root.TipoCambio(), "17.250000");
  EXPECT_EQ(root.Descuento(), "10.5");
  EXPECT_EQ(root.InformacionGlobal().Element().FindAttribute("Año"), "2026");
  EXPECT_EQ(root.CfdiRelacionadosList().Get(1).Count(), 2);
  EXPECT_EQ(root.Receptor().ResidenciaFiscal(), "USA");
  EXPECT_EQ(root.Receptor().NumRegIdTrib(), "123456789");

  const cfdi::IXMLConcepto a = root.Conceptos().Get(0);
  EXPECT_EQ(a.Cantidad(), "1.5");
  EXPECT_EQ(a.ValorUnitario(), "666.666667");
  EXPECT_EQ(a.Importe(), "1000.00");
  EXPECT_EQ(a.Impuestos().Retenciones().Get(0).TasaOCuota(), "0.106667");
  EXPECT_EQ(a.Impuestos().Retenciones().Get(0).Importe(), "105.55");
  const cfdi::IXMLConcepto b = root.Conceptos().Get(1);
  EXPECT_FALSE(b.Element().HasAttribute("Descuento"));
  // The exempt transfer is written without TasaOCuota, as it had no rate.
  EXPECT_FALSE(b.Impuestos().Traslados().Get(0).Element().HasAttribute("TasaOCuota"));

  const cfdi::IXMLImpuestos t = root.Impuestos();
  EXPECT_EQ(t.TotalImpuestosRetenidos(), "105.55");
  EXPECT_EQ(t.TotalImpuestosTrasladados(), "158.32");
  // In the summary the withholdings come before the transfers; the withheld row has no Base, and
  // the exempt row keeps its Base but no Importe.
  EXPECT_EQ(Hijos(t.Element()), (std::vector<std::string>{"Retenciones", "Traslados"}));
  EXPECT_FALSE(t.Retenciones().Get(0).Element().HasAttribute("Base"));
  ASSERT_EQ(t.Traslados().Count(), 2);
  EXPECT_EQ(t.Traslados().Get(0).Base(), "989.50");
  EXPECT_EQ(t.Traslados().Get(1).TipoFactor(), "Exento");
  EXPECT_FALSE(t.Traslados().Get(1).Element().HasAttribute("Importe"));
}

// A payment receipt: zero figures without decimals, no form nor method,
// the Pagos 2.0 complement after the concepts with its namespace and
// schema named, optional attributes left out, equivalences with their ten
// decimals and no trailing zeros; valid against the SAT's schemas.
TEST(ConstruirComprobanteTest, PaymentReceiptCarriesItsComplement) {
  // Only the fields a payment receipt needs are set; SubTotal, Total and the concept's Importe
  // stay zero, and the test expects them written as "0".
  Comprobante c;
  c.tipo = TipoDeComprobante::pago;
  c.Fecha = {2026, 5, 10, 12, 0, 0};
  c.emisor = {"EKU9003173C9", "ESCUELA KEMPER URGATE", "601", "42501"};
  c.receptor.Rfc = "XOJI740919U48";
  c.receptor.Nombre = "INGRID XODAR JIMENEZ";
  c.receptor.DomicilioFiscalReceptor = "88965";
  c.receptor.RegimenFiscalReceptor = "612";
  c.receptor.UsoCFDI = "CP01";
  c.condiciones.Moneda = "XXX";
  c.condiciones.Decimales = 0;
  c.condiciones.Exportacion = "01";
  ConceptoCfdi k;
  k.ClaveProdServ = "84111506";
  k.Cantidad = Decimal::FromInt(1);
  k.ClaveUnidad = "ACT";
  k.Descripcion = "Pago";
  k.ObjetoImp = "01";
  c.conceptos = {k};
  PagoCfdi p;
  p.FechaPago = {2026, 5, 9, 12, 0, 0};
  p.FormaDePagoP = "03";
  p.MonedaP = "MXN";
  p.Monto = Pesos("6171118.80");
  DocumentoPagado d;
  d.IdDocumento = "11111111-2222-3333-4444-555555555555";
  d.MonedaDR = "USD";
  d.ObjetoImpDR = "02";
  // The equivalence is given as an integer and expected in the document as 0.0563917194, ten
  // decimals.
  d.Equivalencia = 563917194;
  d.NumParcialidad = 1;
  d.ImpSaldoAnt = Pesos("348000");
  d.ImpPagado = Pesos("348000");
  // One IVA transfer at 0.16: base 300000, amount 48000, in the document's currency. The expected
  // totals divide by the equivalence: 300000 / 0.0563917194 ≈ 5319930.003766 as BaseP (5319930.00
  // in Totales), 48000 gives 851188.80 and 348000 gives the Monto 6171118.80.
  d.impuestos = {{false, "002", TipoFactor::tasa, *Decimal::Parse("0.16"),
                  *Decimal::Parse("300000"), *Decimal::Parse("48000")}};
  p.documentos = {d};
  c.pagos = {p};

  cfdi::TCFD cfd(cfdi::kCfdi40);
  ConstruirComprobante(c, cfd.Root());
  const cfdi::IXMLComprobante root = cfd.Root();
  root.Element().SetAttribute("NoCertificado", "30001000000500003416");
  root.Element().SetAttribute("Certificado", "MIIA");
  root.Element().SetAttribute("Sello", "U0FU");
  std::string error;
  // The common complements' schemas, which here have to cover Pagos 2.0.
  const cfdi::xml::Esquema* esquema = sat::EsquemaCfdi40(sat::Complementos::comunes, &error);
  ASSERT_NE(esquema, nullptr) << error;
  for (const cfdi::xml::ErrorEsquema& e : esquema->Validar(cfd.Document())) {
    ADD_FAILURE() << e.linea << ": " << e.mensaje;
  }
  const std::string xml = root.Element().Xml();
  for (const char* t :
       {"SubTotal=\"0\" Moneda=\"XXX\" Total=\"0\" TipoDeComprobante=\"P\"",
        "http://www.sat.gob.mx/Pagos20 http://www.sat.gob.mx/sitio_internet/cfd/Pagos/Pagos20.xsd",
        "Importe=\"0\" ObjetoImp=\"01\"",
        "<pago20:Totales TotalTrasladosBaseIVA16=\"5319930.00\" "
        "TotalTrasladosImpuestoIVA16=\"851188.80\" MontoTotalPagos=\"6171118.80\"/>",
        "MonedaP=\"MXN\" TipoCambioP=\"1\" Monto=\"6171118.80\">",
        "MonedaDR=\"USD\" EquivalenciaDR=\"0.0563917194\" NumParcialidad=\"1\" "
        "ImpSaldoAnt=\"348000.00\" ImpPagado=\"348000.00\" ImpSaldoInsoluto=\"0.00\"",
        "BaseP=\"5319930.003766\""}) {
    EXPECT_NE(xml.find(t), std::string::npos) << t << "\n" << xml;
  }
  // Each of these must be absent: no payment form or method, series, discount, withheld total or
  // document-level taxes.
  for (const char* ausente : {"FormaPago=", "MetodoPago=", "NumOperacion=", "Serie=", "Descuento=",
                              "TotalRetenciones", "cfdi:Impuestos"}) {
    EXPECT_EQ(xml.find(ausente), std::string::npos) << ausente;
  }
  // The complement follows the concepts, and with no taxes there is no Impuestos node between
  // them.
  EXPECT_EQ(Hijos(root.Element()),
            (std::vector<std::string>{"Emisor", "Receptor", "Conceptos", "Complemento"}));
}

}  // namespace
}  // namespace zorbel::facturacion
