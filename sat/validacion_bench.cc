// The whole local check of a CFDI 4.0 of ten concepts (schema, rules and
// catalogues; the schema already compiled) against the bare parse of the
// same text by the XML layer (libxml2). Prints the ratio; the target is
// under 2. With the fixtures present, also the check of a sealed document
// including the seal.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "cfdi/test_fixtures.h"
#include "cfdi/xml.h"
#include "sat/validacion.h"
#include "util/file.h"

namespace zorbel::sat {
namespace {

// An unsealed invoice as the issuing run builds it.
std::string Factura() {
  std::string x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" Version=\"4.0\" Serie=\"A\" "
      "Folio=\"12345\" Fecha=\"2026-12-12T10:11:12\" FormaPago=\"03\" "
      "NoCertificado=\"30001000000500003416\" Certificado=\"\" Sello=\"\" SubTotal=\"10000.00\" "
      "Moneda=\"MXN\" Total=\"11600.00\" TipoDeComprobante=\"I\" Exportacion=\"01\" "
      "MetodoPago=\"PUE\" LugarExpedicion=\"52000\">\n"
      "  <cfdi:Emisor Rfc=\"EKU9003173C9\" Nombre=\"ESCUELA KEMPER URGATE\" "
      "RegimenFiscal=\"601\"/>\n"
      "  <cfdi:Receptor Rfc=\"XOJI740919U48\" Nombre=\"INGRID XODAR JIMENEZ\" "
      "DomicilioFiscalReceptor=\"88965\" RegimenFiscalReceptor=\"612\" UsoCFDI=\"G03\"/>\n"
      "  <cfdi:Conceptos>\n";
  for (int i = 0; i < 10; ++i) {
    x +=
        "    <cfdi:Concepto ClaveProdServ=\"50211503\" NoIdentificacion=\"PROD-" +
        std::to_string(i) +
        "\" Cantidad=\"1\" ClaveUnidad=\"H87\" Unidad=\"Pieza\" Descripcion=\"Producto número " +
        std::to_string(i) +
        " con descripción larga\" ValorUnitario=\"1000.00\" Importe=\"1000.00\" ObjetoImp=\"02\">\n"
        "      <cfdi:Impuestos><cfdi:Traslados><cfdi:Traslado Base=\"1000.00\" Impuesto=\"002\" "
        "TipoFactor=\"Tasa\" TasaOCuota=\"0.160000\" Importe=\"160.00\"/></cfdi:Traslados>"
        "</cfdi:Impuestos>\n    </cfdi:Concepto>\n";
  }
  x += "  </cfdi:Conceptos>\n"
       "  <cfdi:Impuestos TotalImpuestosTrasladados=\"1600.00\"><cfdi:Traslados><cfdi:Traslado "
       "Base=\"10000.00\" Impuesto=\"002\" TipoFactor=\"Tasa\" TasaOCuota=\"0.160000\" "
       "Importe=\"1600.00\"/></cfdi:Traslados></cfdi:Impuestos>\n"
       "</cfdi:Comprobante>\n";
  return x;
}

const std::string& Texto() {
  static const std::string texto = Factura();
  return texto;
}

const util::FixedClock kReloj({2026, 12, 12, 10, 12, 0});

void BM_BareParse(benchmark::State& state) {
  for (auto _ : state) {
    cfdi::xml::Document doc;
    if (!doc.LoadXml(Texto())) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(doc.Root());
  }
}
BENCHMARK(BM_BareParse)->Unit(benchmark::kMicrosecond);

void BM_SchemaAndRules(benchmark::State& state) {
  if (!Aprobado(ValidarCfdi40(Texto(), {.reloj = &kReloj, .sello = false}))) {
    state.SkipWithError("the invoice does not pass");  // also compiles the schema
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(ValidarCfdi40(Texto(), {.reloj = &kReloj, .sello = false}));
  }
}
BENCHMARK(BM_SchemaAndRules)->Unit(benchmark::kMicrosecond);

// A sealed document of the fixtures: the seal's verification (an RSA
// signature check and the cadena) on top.
void BM_SealedSampleWithSeal(benchmark::State& state) {
  const auto texto =
      util::ReadFile(cfdi::testing::SamplesDir() / "cfdi40/created-with-discounts-40.xml");
  if (!texto) {
    state.SkipWithError("no fixtures");
    return;
  }
  const util::FixedClock reloj({2023, 6, 19, 10, 0, 0});
  for (auto _ : state) {
    benchmark::DoNotOptimize(ValidarCfdi40(*texto, {.reloj = &reloj, .sello = true}));
  }
}
BENCHMARK(BM_SealedSampleWithSeal)->Unit(benchmark::kMicrosecond);

class Collecting : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.iterations > 0 && run.run_type == Run::RT_Iteration) {
        real[run.benchmark_name()] =
            run.real_accumulated_time / static_cast<double>(run.iterations);
        cpu[run.benchmark_name()] = run.cpu_accumulated_time / static_cast<double>(run.iterations);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> real, cpu;
};

}  // namespace
}  // namespace zorbel::sat

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  zorbel::sat::Collecting reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto& r = reporter;
  if (r.cpu.contains("BM_BareParse") && r.cpu.contains("BM_SchemaAndRules") &&
      r.cpu["BM_BareParse"] > 0) {
    std::printf("schema + rules / bare parse: %.2f real, %.2f CPU (target < 2)\n",
                r.real["BM_SchemaAndRules"] / r.real["BM_BareParse"],
                r.cpu["BM_SchemaAndRules"] / r.cpu["BM_BareParse"]);
  }
  benchmark::Shutdown();
  return 0;
}
