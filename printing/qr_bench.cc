// Encoding speed of our QR encoder against libqrencode (the reference) on
// the SAT verification text of a typical invoice, at levels L (/0) and M
// (/1), both in one run.
// The ratio of the two times is the figure to watch.
#include <benchmark/benchmark.h>
#include <qrencode.h>

#include <string>

#include "printing/qrcode.h"

namespace {

const char kVerificationText[] =
    "https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?"
    "id=5FB2822E-396D-4725-8521-CDC4BDD20CCF&re=EKU9003173C9&rr=XIQB891116QE4"
    "&tt=0000001160.000000&fe=rH8/bw==";

void BM_OurEncoder(benchmark::State& state) {
  zorbel::printing::TQRCode qr;
  qr.set_code(kVerificationText);
  if (state.range(0) == 1) qr.correctionLevel = zorbel::printing::TQRCodeECLevel::LEVEL_M;
  std::string err;
  for (auto _ : state) {
    bool ok = qr.Encode(&err);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(qr.matrix());
  }
  state.SetLabel("version " + std::to_string(qr.selectedVersion()));
}
BENCHMARK(BM_OurEncoder)->Arg(0)->Arg(1);

void BM_Libqrencode(benchmark::State& state) {
  int version = 0;
  for (auto _ : state) {
    QRcode* code = QRcode_encodeString(
        kVerificationText, 0, state.range(0) == 1 ? QR_ECLEVEL_M : QR_ECLEVEL_L, QR_MODE_8, 1);
    benchmark::DoNotOptimize(code);
    version = code ? code->version : -1;
    QRcode_free(code);
  }
  state.SetLabel("version " + std::to_string(version));
}
BENCHMARK(BM_Libqrencode)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
