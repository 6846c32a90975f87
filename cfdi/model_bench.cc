// Loading and binding a stamped CFDI 4.0 of ten concepts and reading every
// value its cadena original (and its stamp's) needs, against a bare libxml2
// parse of the same text. Prints the ratio; the target is at most 2.

#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "cfdi/cfd.h"
#include "cfdi/holders.h"

namespace zorbel::cfdi {
namespace {

// A stamped invoice as the issuing run builds it and the PAC returns it.
std::string StampedInvoice() {
  TCFD cfd(kCfdi40);
  IXMLComprobante r = cfd.Root();
  r.Set_Serie("A");
  r.Set_Folio("12345");
  r.Set_Fecha("2026-12-12T10:11:12");
  r.Set_FormaPago("03");
  r.Set_NoCertificado("30001000000500003416");
  r.Set_Certificado(std::string(2000, 'C'));
  r.Set_SubTotal("10000.00");
  r.Set_Moneda("MXN");
  r.Set_Total("11600.00");
  r.Set_TipoDeComprobante("I");
  r.Set_Exportacion("01");
  r.Set_MetodoPago("PUE");
  r.Set_LugarExpedicion("52000");
  r.Set_Sello(std::string(344, 'S'));
  r.Emisor().Set_Rfc("EKU9003173C9");
  r.Emisor().Set_Nombre("ESCUELA KEMPER URGATE");
  r.Emisor().Set_RegimenFiscal("601");
  r.Receptor().Set_Rfc("XAXX010101000");
  r.Receptor().Set_Nombre("PUBLICO EN GENERAL");
  r.Receptor().Set_DomicilioFiscalReceptor("52000");
  r.Receptor().Set_RegimenFiscalReceptor("616");
  r.Receptor().Set_UsoCFDI("S01");
  for (int i = 0; i < 10; ++i) {
    IXMLConcepto c = r.Conceptos().Add();
    c.Set_ClaveProdServ("50211503");
    c.Set_NoIdentificacion("PROD-" + std::to_string(i));
    c.Set_Cantidad("1");
    c.Set_ClaveUnidad("H87");
    c.Set_Unidad("Pieza");
    c.Set_Descripcion("Producto número " + std::to_string(i) + " con descripción larga");
    c.Set_ValorUnitario("1000.00");
    c.Set_Importe("1000.00");
    c.Set_ObjetoImp("02");
    IXMLTrasladoC t = c.Impuestos().Traslados().Add();
    t.Set_Base("1000.00");
    t.Set_Impuesto("002");
    t.Set_TipoFactor("Tasa");
    t.Set_TasaOCuota("0.160000");
    t.Set_Importe("160.00");
  }
  r.Impuestos().Set_TotalImpuestosTrasladados("1600.00");
  IXMLTraslado t = r.Impuestos().Traslados().Add();
  t.Set_Base("10000.00");
  t.Set_Impuesto("002");
  t.Set_TipoFactor("Tasa");
  t.Set_TasaOCuota("0.160000");
  t.Set_Importe("1600.00");
  xml::Element tfd = r.Complemento().AddChild("tfd:TimbreFiscalDigital", timbre::kNamespace);
  tfd.DeclareNamespace("xsi", xml::kXmlSchemaInstanceNs);
  tfd.SetAttribute("xsi:schemaLocation", "http://www.sat.gob.mx/TimbreFiscalDigital x.xsd");
  tfd.SetAttribute("Version", "1.1");
  tfd.SetAttribute("UUID", "C2832671-DA6D-11EF-A83D-00155D012007");
  tfd.SetAttribute("FechaTimbrado", "2026-12-12T10:11:20");
  tfd.SetAttribute("RfcProvCertif", "SAT970701NN3");
  tfd.SetAttribute("SelloCFD", std::string(344, 'S'));
  tfd.SetAttribute("NoCertificadoSAT", "30001000000500003456");
  tfd.SetAttribute("SelloSAT", std::string(344, 'T'));
  return cfd.Document().Xml();
}

const std::string& Invoice() {
  static const std::string text = StampedInvoice();
  return text;
}

size_t ReadCadenaValues(const TCFD& cfd) {
  size_t n = 0;
  auto add = [&n](const std::string& s) { n += s.size(); };
  IXMLComprobante r = cfd.Root();
  for (const auto& s :
       {r.Version(), r.Serie(), r.Folio(), r.Fecha(), r.FormaPago(), r.NoCertificado(),
        r.SubTotal(), r.Moneda(), r.Total(), r.TipoDeComprobante(), r.Exportacion(), r.MetodoPago(),
        r.LugarExpedicion()}) {
    add(s);
  }
  IXMLEmisor e = r.Emisor();
  add(e.Rfc());
  add(e.Nombre());
  add(e.RegimenFiscal());
  IXMLReceptor re = r.Receptor();
  for (const auto& s : {re.Rfc(), re.Nombre(), re.DomicilioFiscalReceptor(),
                        re.RegimenFiscalReceptor(), re.UsoCFDI()}) {
    add(s);
  }
  IXMLConceptos conceptos = r.Conceptos();
  for (const IXMLConcepto& c : conceptos.Items()) {
    for (const auto& s :
         {c.ClaveProdServ(), c.NoIdentificacion(), c.Cantidad(), c.ClaveUnidad(), c.Unidad(),
          c.Descripcion(), c.ValorUnitario(), c.Importe(), c.ObjetoImp()}) {
      add(s);
    }
    for (const IXMLTrasladoC& t : c.Impuestos().Traslados().Items()) {
      for (const auto& s : {t.Base(), t.Impuesto(), t.TipoFactor(), t.TasaOCuota(), t.Importe()}) {
        add(s);
      }
    }
  }
  add(r.Impuestos().TotalImpuestosTrasladados());
  for (const IXMLTraslado& t : r.Impuestos().Traslados().Items()) {
    for (const auto& s : {t.Base(), t.Impuesto(), t.TipoFactor(), t.TasaOCuota(), t.Importe()}) {
      add(s);
    }
  }
  // The stamp, as the PDF reads it.
  const std::optional<DatosTimbre> tfd = cfd.LeerTimbre();
  if (tfd) {
    for (const auto& s : {tfd->Version, tfd->UUID, tfd->FechaTimbrado, tfd->RfcProvCertif,
                          tfd->SelloCFD, tfd->NoCertificadoSAT}) {
      add(s);
    }
  }
  return n;
}

void BM_LoadBindAndRead(benchmark::State& state) {
  const std::string& text = Invoice();
  for (auto _ : state) {
    TCFD cfd(kCfdi40);
    if (!cfd.LoadXML(text)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(ReadCadenaValues(cfd));
  }
}
BENCHMARK(BM_LoadBindAndRead)->Unit(benchmark::kMicrosecond);

void BM_BareParse(benchmark::State& state) {
  const std::string& text = Invoice();
  for (auto _ : state) {
    xmlDoc* doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                                XML_PARSE_NONET);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
}
BENCHMARK(BM_BareParse)->Unit(benchmark::kMicrosecond);

// Console output plus the time per iteration of each benchmark.
class Collecting : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.iterations > 0 && run.run_type == Run::RT_Iteration) {
        per_iteration[run.benchmark_name()] =
            run.real_accumulated_time / static_cast<double>(run.iterations);
        cpu_per_iteration[run.benchmark_name()] =
            run.cpu_accumulated_time / static_cast<double>(run.iterations);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> per_iteration;
  std::map<std::string, double> cpu_per_iteration;
};

}  // namespace
}  // namespace zorbel::cfdi

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  zorbel::cfdi::Collecting reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto model = reporter.per_iteration.find("BM_LoadBindAndRead");
  const auto bare = reporter.per_iteration.find("BM_BareParse");
  if (model != reporter.per_iteration.end() && bare != reporter.per_iteration.end() &&
      bare->second > 0) {
    // CPU time too: on a shared machine it is the steadier figure.
    std::printf("document model / bare parse: %.2f real, %.2f CPU (target <= 2)\n",
                model->second / bare->second,
                reporter.cpu_per_iteration["BM_LoadBindAndRead"] /
                    reporter.cpu_per_iteration["BM_BareParse"]);
  }
  benchmark::Shutdown();
  return 0;
}
