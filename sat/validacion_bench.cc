// The whole local check of a CFDI 4.0 of ten concepts (schema, rules and
// catalogues; the schema already compiled) against the bare parse of the
// same text by the XML layer (libxml2). Prints the ratio; the target is
// under 2. With the fixtures present, also the check of a sealed document
// including the seal.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cfdi/test_fixtures.h"
#include "cfdi/xml.h"
#include "sat/validacion.h"
#include "util/file.h"

namespace zorbel::sat {
namespace {

// An unsealed invoice as the issuing run builds it.
std::string Factura() {
  // Builds an unsealed invoice by appending a header, ten concepts and the summary taxes. The sums
  // agree: ten concepts of 1000.00 make SubTotal 10000.00, ten transfers of 160.00 make 1600.00,
  // and Total is 10000.00 + 1600.00 = 11600.00. Certificado and Sello are empty, so the check must
  // run with sello false.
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
  // Only the index i changes between concepts, in NoIdentificacion and Descripcion, so the ten
  // concepts are not identical text.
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
  // The summary Traslado's Base is the sum of the ten concept bases, and its Importe is 10000.00 ×
  // 0.16 = 1600.00.
  x += "  </cfdi:Conceptos>\n"
       "  <cfdi:Impuestos TotalImpuestosTrasladados=\"1600.00\"><cfdi:Traslados><cfdi:Traslado "
       "Base=\"10000.00\" Impuesto=\"002\" TipoFactor=\"Tasa\" TasaOCuota=\"0.160000\" "
       "Importe=\"1600.00\"/></cfdi:Traslados></cfdi:Impuestos>\n"
       "</cfdi:Comprobante>\n";
  return x;
}

// A function-local static: the text is built once, on first use, so building it is never inside a
// timed loop.
const std::string& Texto() {
  static const std::string texto = Factura();
  return texto;
}

// 48 seconds after the invoices' Fecha (10:11:12 against 10:12:00), so the 72-hour window is met.
const util::FixedClock kReloj({2026, 12, 12, 10, 12, 0});

// Baseline for the ratio: libxml2's parse of the same text into a Document, with no checking.
// DoNotOptimize on the root keeps the parse from being optimized away.
void BM_BareParse(benchmark::State& state) {
  for (auto _ : state) {
    cfdi::xml::Document doc;
    if (!doc.LoadXml(Texto())) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(doc.Root());
  }
}
BENCHMARK(BM_BareParse)->Unit(benchmark::kMicrosecond);

void BM_SchemaAndRules(benchmark::State& state) {
  // Google Benchmark runs no iterations once SkipWithError is called before the loop, so a failing
  // invoice reports no timing.
  if (!Aprobado(ValidarCfdi40(Texto(), {.reloj = &kReloj, .sello = false}))) {
    state.SkipWithError("the invoice does not pass");  // also compiles the schema
  }
  for (auto _ : state) {
    // sello is false because the invoice is not sealed. reloj is still set, so the Fecha window is
    // part of the measured work.
    benchmark::DoNotOptimize(ValidarCfdi40(Texto(), {.reloj = &kReloj, .sello = false}));
  }
}
BENCHMARK(BM_SchemaAndRules)->Unit(benchmark::kMicrosecond);

// A definitive export in dollars of ten merchandises: the foreign-trade
// complement's schema and rules on top (its schema set compiled beforehand).
std::string Exportacion() {
  // Ten concepts of 100.00 with ObjetoImp 01 carry no taxes, so SubTotal and Total are both
  // 1000.00. In dollars that is also TotalUSD, and TipoCambio equals TipoCambioUSD.
  std::string x =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" "
      "xmlns:cce20=\"http://www.sat.gob.mx/ComercioExterior20\" Version=\"4.0\" Serie=\"E\" "
      "Folio=\"1\" Fecha=\"2026-12-12T10:11:12\" FormaPago=\"03\" "
      "NoCertificado=\"30001000000500003416\" Certificado=\"\" Sello=\"\" SubTotal=\"1000.00\" "
      "Moneda=\"USD\" TipoCambio=\"17.0512\" Total=\"1000.00\" TipoDeComprobante=\"I\" "
      "Exportacion=\"02\" MetodoPago=\"PUE\" LugarExpedicion=\"44100\">\n"
      "  <cfdi:Emisor Rfc=\"EKU9003173C9\" Nombre=\"ESCUELA KEMPER URGATE\" "
      "RegimenFiscal=\"601\"/>\n"
      "  <cfdi:Receptor Rfc=\"XEXX010101000\" Nombre=\"ACME TRADING LLC\" "
      "DomicilioFiscalReceptor=\"44100\" ResidenciaFiscal=\"USA\" NumRegIdTrib=\"123456789\" "
      "RegimenFiscalReceptor=\"616\" UsoCFDI=\"S01\"/>\n"
      "  <cfdi:Conceptos>\n";
  // Filled in the same loop as the concepts, so each Mercancia's NoIdentificacion matches a
  // concept. It is inserted inside the complement after Conceptos closes.
  std::string mercancias;
  for (int i = 0; i < 10; ++i) {
    const std::string clave = "PROD-" + std::to_string(i);
    x += "    <cfdi:Concepto ClaveProdServ=\"43211507\" NoIdentificacion=\"" + clave +
         "\" Cantidad=\"1\" ClaveUnidad=\"H87\" Unidad=\"Pieza\" Descripcion=\"Producto " + clave +
         "\" ValorUnitario=\"100.00\" Importe=\"100.00\" ObjetoImp=\"01\"/>\n";
    mercancias += "<cce20:Mercancia NoIdentificacion=\"" + clave +
                  "\" FraccionArancelaria=\"8471300101\" CantidadAduana=\"1\" "
                  "UnidadAduana=\"06\" ValorUnitarioAduana=\"100.00\" ValorDolares=\"100.00\"/>";
  }
  x += "  </cfdi:Conceptos>\n  <cfdi:Complemento><cce20:ComercioExterior Version=\"2.0\" "
       "ClaveDePedimento=\"A1\" CertificadoOrigen=\"0\" Incoterm=\"FOB\" "
       "TipoCambioUSD=\"17.0512\" TotalUSD=\"1000.00\"><cce20:Emisor><cce20:Domicilio "
       "Calle=\"Av. Vallarta\" Municipio=\"039\" Estado=\"JAL\" Pais=\"MEX\" "
       "CodigoPostal=\"44100\"/></cce20:Emisor><cce20:Receptor NumRegIdTrib=\"123456789\">"
       "<cce20:Domicilio Calle=\"Congress Ave\" Estado=\"TX\" Pais=\"USA\" "
       "CodigoPostal=\"78701\"/></cce20:Receptor><cce20:Mercancias>" +
       mercancias +
       "</cce20:Mercancias></cce20:ComercioExterior></cfdi:Complemento>\n"
       "</cfdi:Comprobante>\n";
  return x;
}

void BM_ExportSchemaAndRules(benchmark::State& state) {
  // Built once, outside timing, like Texto().
  static const std::string texto = Exportacion();
  if (!Aprobado(ValidarCfdi40(texto, {.reloj = &kReloj, .sello = false}))) {
    state.SkipWithError("the export does not pass");  // also compiles the schema
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(ValidarCfdi40(texto, {.reloj = &kReloj, .sello = false}));
  }
}
BENCHMARK(BM_ExportSchemaAndRules)->Unit(benchmark::kMicrosecond);

// A sealed document of the fixtures: the seal's verification (an RSA
// signature check and the cadena) on top.
void BM_SealedSampleWithSeal(benchmark::State& state) {
  const auto texto =
      util::ReadFile(cfdi::testing::SamplesDir() / "cfdi40/created-with-discounts-40.xml");
  // No sample file: skip and return before the loop, so nothing is measured.
  if (!texto) {
    state.SkipWithError("no fixtures");
    return;
  }
  // A fixed clock keeps the result independent of today's date; it is the instant the tests use
  // for this sample.
  const util::FixedClock reloj({2023, 6, 19, 10, 0, 0});
  for (auto _ : state) {
    // sello is true, so Sello, NoCertificado and Certificado are verified on top of the schema and
    // rules.
    benchmark::DoNotOptimize(ValidarCfdi40(*texto, {.reloj = &reloj, .sello = true}));
  }
}
BENCHMARK(BM_SealedSampleWithSeal)->Unit(benchmark::kMicrosecond);

// Console output plus the time per iteration of each benchmark: with
// --benchmark_repetitions, the median of the repetitions.
class Collecting : public benchmark::ConsoleReporter {
 public:
  // Records each run's times before forwarding the runs unchanged to the console output.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      // Every benchmark here reports in microseconds.
      auto& [r, c] = muestras_[run.run_name.function_name];
      // Every plain repetition adds one sample. With --benchmark_repetitions the vectors hold one
      // value for each repetition, and Mediana picks the middle.
      if (run.iterations > 0 && run.run_type == Run::RT_Iteration) {
        r.push_back(run.GetAdjustedRealTime());
        c.push_back(run.GetAdjustedCPUTime());
      } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        // Only the aggregates are reported (--benchmark_report_aggregates_only).
        r = {run.GetAdjustedRealTime()};
        // A median aggregate replaces any samples collected so far with the library's own median,
        // so that value is used when it is reported.
        c = {run.GetAdjustedCPUTime()};
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Real and CPU time per iteration, medians; 0 when not run.
  double Real(const std::string& nombre) const { return Mediana(nombre, false); }
  double Cpu(const std::string& nombre) const { return Mediana(nombre, true); }

 private:
  // Sorts a copy and takes the middle value, or the mean of the two middle ones. For example, {3,
  // 1, 2, 4} sorts to 1, 2, 3, 4 and gives (2 + 3) / 2 = 2.5. A name never reported gives 0.
  double Mediana(const std::string& nombre, bool cpu) const {
    const auto it = muestras_.find(nombre);
    if (it == muestras_.end()) return 0;
    std::vector<double> v = cpu ? it->second.second : it->second.first;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }
  // Keyed by benchmark function name; first holds real times, second CPU times, both in
  // microseconds.
  std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> muestras_;
};

}  // namespace
}  // namespace zorbel::sat

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  zorbel::sat::Collecting reporter;
  // The custom reporter must be passed here, or the times are printed but never collected for the
  // ratio.
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& r = reporter;
  // The ratio is printed only when both benchmarks ran, for example not under a filter that leaves
  // one out. BareParse at 200 µs and SchemaAndRules at 300 µs print 1.50.
  if (r.Cpu("BM_BareParse") > 0 && r.Cpu("BM_SchemaAndRules") > 0) {
    std::printf("schema + rules / bare parse: %.2f real, %.2f CPU (target < 2)\n",
                r.Real("BM_SchemaAndRules") / r.Real("BM_BareParse"),
                r.Cpu("BM_SchemaAndRules") / r.Cpu("BM_BareParse"));
  }
  benchmark::Shutdown();
  return 0;
}
