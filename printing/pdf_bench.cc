// Speed of the printed invoice in process: CrearPDF on a one-page and on a
// five-page CFDI 4.0 with the shipped layout, and the SAT code alone (its
// share of a one-page PDF is the ratio of the two figures); the time per
// concept line at 2,000 and at 16,000 lines, which stays the same when the
// printing is linear (it was the square: 60,000 concepts took over ten
// minutes).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "cfdi/cfd.h"
#include "cfdi/test_fixtures.h"
#include "printing/cfdpdf.h"
#include "printing/cfdqrcode.h"
#include "rutas_compilacion.h"
#include "util/file.h"

namespace {

namespace fs = std::filesystem;
using namespace zorbel;

// The stamped sample with its concepts repeated `veces` times.
std::string Muestra(int veces) {
  auto texto = util::ReadFile(cfdi::testing::SamplesDir() / "cfdi40" / "CfdiUtils-cfdi40-real.xml");
  if (!texto) return {};
  const size_t ini = texto->find("<cfdi:Concepto ");
  const size_t fin = texto->find("</cfdi:Conceptos>");
  if (ini == std::string::npos || fin == std::string::npos) return {};
  std::string conceptos = texto->substr(ini, fin - ini), todos;
  for (int i = 0; i < veces; ++i) todos += conceptos;
  return texto->substr(0, ini) + todos + texto->substr(fin);
}

void Crea(benchmark::State& state, int veces) {
  const std::string xml = Muestra(veces);
  if (xml.empty()) {
    state.SkipWithError("no SAT samples");
    return;
  }
  cfdi::TCFD cfd(cfdi::kCfdi40);
  if (!cfd.LoadXML(xml)) {
    state.SkipWithError("sample does not load");
    return;
  }
  const fs::path dir = fs::temp_directory_path();
  const fs::path pdf = dir / "zorbel_pdf_bench.pdf";
  const fs::path diseno = fs::path(ZORBEL_SOURCE_DIR) / "printing" / "disenos" / "FacturaV40.zrl";
  printing::TPDFEngine engine;
  engine.VersionCFDI = "4.0";
  for (auto _ : state) {
    engine.CrearPDF(cfd, pdf, diseno, dir, printing::kDestinoArchivo, {}, 0, 1, {2025, 1, 24});
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(pdf));
  fs::remove(pdf);
}

void BM_PdfUnaHoja(benchmark::State& state) {
  Crea(state, 1);
}
BENCHMARK(BM_PdfUnaHoja)->Unit(benchmark::kMillisecond);

// 2 concepts x 46 = 92 lines: five sheets.
void BM_PdfCincoHojas(benchmark::State& state) {
  Crea(state, 46);
}
BENCHMARK(BM_PdfCincoHojas)->Unit(benchmark::kMillisecond);

// 2 concepts x the argument; "s_por_renglon" is the time per concept line.
void BM_PdfMuchosConceptos(benchmark::State& state) {
  const int veces = static_cast<int>(state.range(0));
  Crea(state, veces);
  state.counters["s_por_renglon"] = benchmark::Counter(
      2.0 * veces, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PdfMuchosConceptos)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_CodigoQR(benchmark::State& state) {
  printing::TCodigoDeBarras codigos;
  for (auto _ : state) {
    bool ok =
        codigos.GeneraQRCFDI(printing::DireccionVerificacionCFDI(printing::kHostVerificacionSat),
                             "C2832671-DA6D-11EF-A83D-00155D012007", "ISD950921HE5",
                             "COSC8001137NA", "1000.00", "oYRhNjeNw==");
    benchmark::DoNotOptimize(ok);
  }
}
BENCHMARK(BM_CodigoQR)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
