// Invoices with every tax profile a product can have, in pesos and in other
// currencies, with and without discounts: each is computed from a run state
// (CalcularTotales), made into its comprobante and document, sealed with the
// SAT's test CSD and put through the local check of the SAT's rules, and its
// figures tie the way the SAT adds them up.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cfdi/cfd.h"
#include "facturacion/argumento.h"
#include "facturacion/comprobante_corrida.h"
#include "facturacion/importes.h"
#include "facturacion/sellado.h"
#include "facturacion/terminos.h"
#include "facturacion/xml_comprobante.h"
#include "rutas_compilacion.h"
#include "sat/validacion.h"

namespace zorbel::facturacion {
namespace {

namespace fs = std::filesystem;
using util::Currency;
using util::Decimal;

Decimal Tasa(const char* t) {
  return *Decimal::Parse(t);
}

Currency Pesos(const char* t) {
  return Currency::FromRaw(Decimal::Parse(t)->raw() / 100);
}

struct Moneda {
  const char* clave;
  int decimales;
  std::optional<Decimal> tipo_cambio;
};

class ComprobanteImpuestosTest : public ::testing::Test {
 protected:
  void SetUp() override {
    csd_ = fs::path(ZORBEL_FIXTURES_DIR) / "sat" / "csd";
    if (!fs::exists(csd_ / "EKU9003173C9_CSD.key")) GTEST_SKIP() << "SAT test CSD not present";
  }

  // A run of the SAT's test issuer to a company customer, with `lineas`.
  static Corrida Corrida_(const std::vector<LineaFactura>& lineas, const Moneda& m) {
    Corrida c;
    RunState& e = c.estado;
    e.empresa.RFCEmpresa = "EKU9003173C9";
    e.empresa.RazonSocial = "ESCUELA KEMPER URGATE";
    e.empresa.CveRegimenEmpresa = "601";
    e.empresa.LugarExpedicion = "42501";
    e.folio.Serie = "A";
    e.factura.NumFactura = 7;
    e.catalogos.PorcentajeIVA = Currency::FromInt(16);
    e.catalogos.CveFormaPago = "03";
    e.catalogos.CveMetodoPago = "PUE";
    e.catalogos.CveUsoCFDI = "G03";
    e.catalogos.CveExportacion = "01";
    e.catalogos.CveObjetoImp = "02";
    e.catalogos.CveMoneda = m.clave;
    e.catalogos.DecimalesMoneda = m.decimales;
    e.catalogos.TipoCambioMoneda = m.tipo_cambio;
    e.cliente.RFCCliente = "EWE1709045U0";
    e.cliente.NomCliente = "ESCUELA WILSON ESQUIVEL";
    e.cliente.CodigoPostalCliente = "65000";
    e.cliente.CveRegimenCliente = "601";
    e.lineas = lineas;
    for (LineaFactura& l : e.lineas) {
      l.ClaveProdServ = "81111500";
      l.ClaveUnidad = "E48";
      l.NomUnidad = "Servicio";
      l.Descripcion = "Servicio";
    }
    return c;
  }

  // The sealed document of the run, or why there is none.
  std::string Sellado(const Comprobante& comprobante, std::string* error) {
    cfdi::TCFD cfd(cfdi::kCfdi40);
    ConstruirComprobante(comprobante, cfd.Root());
    const std::string r = SealDocument(cfd, csd_ / "EKU9003173C9_CSD.cer",
                                       csd_ / "EKU9003173C9_CSD.key", "12345678a");
    if (r != "OK") *error = r;
    return cfd.Document().Xml();
  }

  // Every error of the local check, one per line.
  static std::string Errores(const std::string& xml) {
    std::string out;
    for (const sat::Hallazgo& h : sat::ValidarCfdi40(xml, {})) {
      if (h.gravedad == sat::Gravedad::error) out += sat::Linea(h) + "\n";
    }
    return out;
  }

  fs::path csd_;
};

// What the SAT adds up: SubTotal = Σ Importe, Descuento = Σ Descuento,
// per tax the sums of the lines, Total = SubTotal − Descuento + transfers −
// withholdings.
void RevisarSumas(const Comprobante& c, const Importes& imp) {
  Currency importe, descuento, traslados, retenciones;
  for (const ConceptoCfdi& k : c.conceptos) {
    importe += k.Importe;
    descuento += k.Descuento.value_or(Currency());
    for (const ImpuestoCfdi& i : k.impuestos) {
      (i.retencion ? retenciones : traslados) += i.Importe.value_or(Currency());
    }
  }
  const ImpuestosComprobante t = ImpuestosDelComprobante(c.conceptos);
  EXPECT_EQ(c.SubTotal, importe);
  EXPECT_EQ(c.Descuento.value_or(Currency()), descuento);
  EXPECT_EQ(t.TotalImpuestosTrasladados.value_or(Currency()), traslados);
  EXPECT_EQ(t.TotalImpuestosRetenidos.value_or(Currency()), retenciones);
  EXPECT_EQ(c.Total, c.SubTotal - descuento + traslados - retenciones);
  EXPECT_EQ(imp.TotalTraslados, traslados);
  EXPECT_EQ(imp.TotalRetenciones, retenciones);
}

TEST_F(ComprobanteImpuestosTest, EveryProfilePassesTheSatsRulesAndTies) {
  struct Iva {
    const char* nombre;
    std::optional<Decimal> tasa;
    bool exento, estimulo;
  };
  const std::vector<Iva> ivas = {{"16", std::nullopt, false, false},
                                 {"16 con estímulo", Tasa("0.16"), false, true},
                                 {"8", Tasa("0.08"), false, true},
                                 {"0", Tasa("0"), false, false},
                                 {"exento", std::nullopt, true, false}};
  const std::vector<Moneda> monedas = {
      {"MXN", 2, std::nullopt}, {"USD", 2, Tasa("17.2512")}, {"JPY", 0, Tasa("0.118")}};
  int documentos = 0;
  for (const Moneda& m : monedas) {
    std::vector<LineaFactura> todas;  // every accepted line, in one invoice too
    bool estimulo_todas = false;
    for (const Iva& iva : ivas) {
      for (const char* objeto : {"01", "02", "03"}) {
        for (bool ieps : {false, true}) {
          for (bool retiene : {false, true}) {
            for (const char* descuento : {"", "10.5"}) {
              LineaFactura l;
              l.Clave = "P1";
              l.Cantidad = "3";
              l.Precio = "1234.567";
              l.Descuento = descuento;
              l.perfil.ObjetoImp = objeto;
              l.perfil.TasaIVA = iva.tasa;
              l.perfil.IVAExento = iva.exento;
              if (ieps) l.perfil.TasaIEPS = Tasa("0.08");
              if (retiene) {
                l.perfil.TasaRetISR = Tasa("0.1");
                // Two thirds of the IVA, where there is IVA to withhold from.
                if (!iva.exento && iva.tasa != Tasa("0")) l.perfil.TasaRetIVA = Tasa("0.053333");
              }
              const std::string caso = std::string(m.clave) + " IVA " + iva.nombre + " objeto " +
                                       objeto + (ieps ? " IEPS" : "") +
                                       (retiene ? " retenciones" : "") +
                                       (*descuento ? " descuento" : "");
              SCOPED_TRACE(caso);
              Corrida c = Corrida_({l}, m);
              c.estado.folio.EstimuloFronterizo = iva.estimulo;
              const Resultado r = CalcularTotales(c, "");
              const bool sin_impuestos = std::string(objeto) != "02";
              if (sin_impuestos && (ieps || retiene)) {
                // Taxes the document could not carry are refused, never lost.
                EXPECT_FALSE(r.ok());
                EXPECT_NE(r.mensaje.find("CFDI40172"), std::string::npos) << r.mensaje;
                continue;
              }
              ASSERT_TRUE(r.ok()) << r.mensaje;
              if (!iva.estimulo) todas.push_back(l);
              estimulo_todas = estimulo_todas || iva.estimulo;
              const Comprobante comprobante =
                  ComprobanteDeLaCorrida(c.estado, {2025, 6, 16, 10, 30, 0});
              std::string error;
              const std::string xml = Sellado(comprobante, &error);
              ASSERT_EQ(error, "");
              EXPECT_EQ(Errores(xml), "");
              RevisarSumas(comprobante, c.estado.importes);
              ++documentos;
            }
          }
        }
      }
    }
    SCOPED_TRACE(std::string(m.clave) + " every line in one invoice");
    Corrida c = Corrida_(todas, m);
    ASSERT_TRUE(CalcularTotales(c, "").ok());
    const Comprobante comprobante = ComprobanteDeLaCorrida(c.estado, {2025, 6, 16, 10, 30, 0});
    std::string error;
    const std::string xml = Sellado(comprobante, &error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(Errores(xml), "");
    RevisarSumas(comprobante, c.estado.importes);
  }
  EXPECT_GT(documentos, 100);
}

// Four products of a small company, each figure as the SAT's own example
// has it: a discounted line at 16 %, an exempt one, one at 0 % and one with
// IEPS at 8 % (part of the IVA's base).
TEST_F(ComprobanteImpuestosTest, MixedProfilesGiveTheSatsExampleFigures) {
  auto linea = [](const char* cantidad, const char* precio, const char* descuento) {
    LineaFactura l;
    l.Clave = "P";
    l.Cantidad = cantidad;
    l.Precio = precio;
    l.Descuento = descuento;
    return l;
  };
  LineaFactura a = linea("3", "199.99", "60");
  LineaFactura b = linea("1", "250", "");
  b.perfil.IVAExento = true;
  LineaFactura cc = linea("1", "1000", "");
  cc.perfil.TasaIVA = Tasa("0");
  LineaFactura d = linea("1", "1500", "");
  d.perfil.TasaIEPS = Tasa("0.08");
  Corrida c = Corrida_({a, b, cc, d}, {"MXN", 2, std::nullopt});
  ASSERT_TRUE(CalcularTotales(c, "M.N.").ok());
  const Importes& imp = c.estado.importes;
  EXPECT_EQ(imp.Importe, Pesos("3349.97"));
  EXPECT_EQ(imp.Descuento, Pesos("60"));
  EXPECT_EQ(imp.Subtotal, Pesos("3289.97"));
  EXPECT_EQ(imp.IEPS, Pesos("120"));
  EXPECT_EQ(imp.IVA, Pesos("345.60"));
  EXPECT_EQ(imp.TotalTraslados, Pesos("465.60"));
  EXPECT_EQ(imp.Total, Pesos("3755.57"));
  EXPECT_EQ(c.estado.lineas[3].importes.IVA, Pesos("259.20"));

  const Comprobante comprobante = ComprobanteDeLaCorrida(c.estado, {2025, 6, 16, 10, 30, 0});
  std::string error;
  const std::string xml = Sellado(comprobante, &error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(Errores(xml), "");
  // The document's summary: one row per tax, factor and rate, the exempt
  // one with its base alone.
  EXPECT_NE(xml.find("<cfdi:Impuestos TotalImpuestosTrasladados=\"465.6\"><cfdi:Traslados>"
                     "<cfdi:Traslado Base=\"2159.97\" Impuesto=\"002\" TipoFactor=\"Tasa\" "
                     "TasaOCuota=\"0.160000\" Importe=\"345.6\"/>"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<cfdi:Traslado Base=\"250.00\" Impuesto=\"002\" TipoFactor=\"Exento\"/>"),
            std::string::npos);
  EXPECT_NE(xml.find("<cfdi:Traslado Base=\"1500.00\" Impuesto=\"003\" TipoFactor=\"Tasa\" "
                     "TasaOCuota=\"0.080000\" Importe=\"120\"/>"),
            std::string::npos);
}

// The SAT's example of a professional's fee: ISR withheld at 10 % and two
// thirds of the IVA, at the six-decimal rate 0.106667 (1600.005 rounds up).
TEST_F(ComprobanteImpuestosTest, WithholdingsAreSubtractedFromTheTotal) {
  LineaFactura l;
  l.Clave = "H";
  l.Cantidad = "1";
  l.Precio = "15000";
  l.perfil.TasaRetISR = Tasa("0.1");
  l.perfil.TasaRetIVA = Tasa("0.106667");
  Corrida c = Corrida_({l}, {"MXN", 2, std::nullopt});
  ASSERT_TRUE(CalcularTotales(c, "M.N.").ok());
  const Importes& imp = c.estado.importes;
  EXPECT_EQ(imp.IVA, Pesos("2400"));
  EXPECT_EQ(imp.RetISR, Pesos("1500"));
  EXPECT_EQ(imp.RetIVA, Pesos("1600.01"));
  EXPECT_EQ(imp.TotalRetenciones, Pesos("3100.01"));
  EXPECT_EQ(imp.SubtotalAntRet, Pesos("17400"));
  EXPECT_EQ(imp.Total, Pesos("14299.99"));
  const Comprobante comprobante = ComprobanteDeLaCorrida(c.estado, {2025, 6, 16, 10, 30, 0});
  std::string error;
  EXPECT_EQ(Errores(Sellado(comprobante, &error)), "");
  EXPECT_EQ(error, "");
}

// A global invoice to the general public, one concept per note with every
// IVA the setting global.iva gives: the document passes the local check, and
// at 16 % its figures are the SAT's own example (each note's IVA as its
// ticket printed it, the total the sum of the tickets).
// A note whose sale mixes rates is one concept per rate with the note's
// number: food at 0 % and other goods at 16 % of note 5003, an exempt note
// beside a note at the setting's 16 %. The document passes the local check,
// its taxes group by rate, and its figures tie. An 8 % note is the border
// stimulus, which the series has not: it is refused, naming the note.
TEST_F(ComprobanteImpuestosTest, GlobalNoteWithSeveralIvaRatesPassesTheSatsRules) {
  const char* claves[] = {"5001", "5003|0", "5003|16", "5004|exento", "5005|8"};
  const char* importes[] = {"431.03", "150", "86.21", "50", "100"};
  std::vector<LineaFactura> notas(std::size(claves));
  for (size_t i = 0; i < notas.size(); ++i) {
    notas[i].Clave = claves[i];
    notas[i].Cantidad = "1";
    notas[i].Precio = importes[i];
  }
  Corrida c = Corrida_(notas, {"MXN", 2, std::nullopt});
  RunState& e = c.estado;
  e.cliente.RFCCliente = kRfcPublicoGeneral;
  e.cliente.CveRegimenCliente = "616";
  e.global = {"01", "06", 2025};
  PonerNotas(e.lineas, *PerfilGlobal("16"), 41);
  PonerNotas(e.lineas, *PerfilGlobal("16"), 41);  // taken again, nothing changes
  EXPECT_EQ(e.lineas[2].Clave, "5003");
  EXPECT_EQ(e.lineas[2].IVANota, "16");
  const Resultado sin_estimulo = CalcularTotales(c, "M.N.");
  EXPECT_FALSE(sin_estimulo.ok());
  EXPECT_EQ(sin_estimulo.mensaje.find("La nota 5005 (renglón 5) lleva IVA al 8 %"), 0u)
      << sin_estimulo.mensaje;
  EXPECT_NE(sin_estimulo.mensaje.find("la serie A no tiene el estímulo"), std::string::npos);
  EXPECT_NE(sin_estimulo.mensaje.find("corrija el IVA de la nota. "), std::string::npos);
  e.lineas.pop_back();
  ASSERT_TRUE(CalcularTotales(c, "M.N.").ok());
  const Comprobante comprobante = ComprobanteDeLaCorrida(e, {2025, 6, 16, 10, 30, 0});
  std::string error;
  const std::string xml = Sellado(comprobante, &error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(Errores(xml), "");
  RevisarSumas(comprobante, e.importes);
  for (const char* t : {
           "NoIdentificacion=\"5003\" Cantidad=\"1\" ClaveUnidad=\"ACT\" Descripcion=\"Venta\" "
           "ValorUnitario=\"150\"",
           "NoIdentificacion=\"5003\" Cantidad=\"1\" ClaveUnidad=\"ACT\" Descripcion=\"Venta\" "
           "ValorUnitario=\"86.21\"",
           "<cfdi:Traslado Base=\"150\" Impuesto=\"002\" TipoFactor=\"Tasa\" "
           "TasaOCuota=\"0.000000\" Importe=\"0\"/>",
           "<cfdi:Traslado Base=\"86.21\" Impuesto=\"002\" TipoFactor=\"Tasa\" "
           "TasaOCuota=\"0.160000\" Importe=\"13.79\"/>",
           "<cfdi:Traslado Base=\"50\" Impuesto=\"002\" TipoFactor=\"Exento\"/>",
           // The document's taxes, one per rate: 431.03 + 86.21 at 16 %.
           "<cfdi:Traslado Base=\"517.24\" Impuesto=\"002\" TipoFactor=\"Tasa\" "
           "TasaOCuota=\"0.160000\" Importe=\"82.75\"/>",
       }) {
    EXPECT_NE(xml.find(t), std::string::npos) << t;
  }
}

TEST_F(ComprobanteImpuestosTest, GlobalInvoiceNotesPassTheSatsRules) {
  for (const char* iva : {"", "16", "8", "0", "exento"}) {
    SCOPED_TRACE(std::string("global.iva=") + iva);
    std::vector<LineaFactura> notas(3);
    const char* numeros[] = {"5001", "5002", "N-7"};
    const char* importes[] = {"431.03", "86.21", "150"};
    for (size_t i = 0; i < notas.size(); ++i) {
      notas[i].Clave = numeros[i];
      notas[i].Cantidad = "1";
      notas[i].Precio = importes[i];
    }
    notas[2].Descuento = "20";
    Corrida c = Corrida_(notas, {"MXN", 2, std::nullopt});
    RunState& e = c.estado;
    e.cliente.RFCCliente = kRfcPublicoGeneral;
    e.cliente.NomCliente = "VENTAS DE MOSTRADOR";  // the record's name is not the document's
    e.cliente.CveRegimenCliente = "616";
    e.global = {"01", "06", 2025};
    const std::optional<PerfilImpuestos> perfil = PerfilGlobal(iva);
    ASSERT_TRUE(perfil);
    for (LineaFactura& l : e.lineas) PonerNotaGlobal(l, *perfil, 41);
    e.folio.EstimuloFronterizo = std::string(iva) == "8";  // 8 % only with the stimulus
    ASSERT_TRUE(CalcularTotales(c, "M.N.").ok());
    const Comprobante comprobante = ComprobanteDeLaCorrida(e, {2025, 6, 16, 10, 30, 0});
    std::string error;
    const std::string xml = Sellado(comprobante, &error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(Errores(xml), "");
    RevisarSumas(comprobante, e.importes);
    EXPECT_NE(xml.find("<cfdi:InformacionGlobal Periodicidad=\"01\" Meses=\"06\" Año=\"2025\"/>"),
              std::string::npos);
    EXPECT_NE(xml.find("<cfdi:Receptor Rfc=\"XAXX010101000\" Nombre=\"PUBLICO EN GENERAL\" "
                       "DomicilioFiscalReceptor=\"42501\" RegimenFiscalReceptor=\"616\" "
                       "UsoCFDI=\"S01\"/>"),
              std::string::npos)
        << xml;
    EXPECT_NE(
        xml.find("<cfdi:Concepto ClaveProdServ=\"01010101\" NoIdentificacion=\"5001\" "
                 "Cantidad=\"1\" ClaveUnidad=\"ACT\" Descripcion=\"Venta\" "
                 "ValorUnitario=\"431.03\" Importe=\"431.03\" Descuento=\"0\" ObjetoImp=\"02\">"),
        std::string::npos)
        << xml.substr(xml.find("<cfdi:Concepto "), 300);
    for (const ConceptoCfdi& k : comprobante.conceptos) {
      EXPECT_EQ(k.registro.IDCuentaVentas, 41);
      EXPECT_EQ(k.registro.IDProducto, 0);
    }
    if (std::string(iva) == "16" || *iva == '\0') {
      EXPECT_EQ(e.lineas[0].importes.IVA, Pesos("68.96"));
      EXPECT_EQ(e.lineas[1].importes.IVA, Pesos("13.79"));
      // The tickets 499.99 and 100.00 and the discounted one, 130 + 20.80.
      EXPECT_EQ(comprobante.Total, Pesos("750.79"));
    }
  }
}

}  // namespace
}  // namespace zorbel::facturacion
