// The cost of sealing a typical invoice (key decryption and certificate
// reading included) against two references measured in the same run:
// - its floor: decrypting the same encrypted PKCS#8 key (PBKDF2 and the
//   cipher, by bare library calls over the file's bytes read once) plus one
//   signature of the cadena (see BM_Floor); target at most 1.2;
// - a bare RSA-2048 PKCS#1 v1.5 SHA-256 signature of the same bytes with a
//   key already open; target at most 3.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "crypto/openssl_ptr.h"
#include "crypto/pkcs8.h"
#include "crypto/sello.h"
#include "rutas_compilacion.h"
#include "util/file.h"

namespace {

namespace fs = std::filesystem;
using zorbel::crypto::DocumentoSellable;

struct Material {
  fs::path cer, key;
  std::string password = "12345678a";
};

// Removes the folder of the generated material when the benchmark ends.
struct TemporaryFolder {
  fs::path path;
  ~TemporaryFolder() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};
TemporaryFolder generated;

// The SAT's test CSD when present, else a key and certificate of the same
// kind (RSA 2048, PBES2 / 3DES, 2048 iterations) made with openssl in a
// private folder; the unencrypted key is removed as soon as it is wrapped.
Material GetMaterial() {
  const char* env = std::getenv("ZORBEL_FIXTURES");
  const fs::path sat =
      fs::path(env != nullptr && *env != '\0' ? env : ZORBEL_FIXTURES_DIR) / "sat" / "csd";
  std::error_code ec;
  if (fs::exists(sat / "EKU9003173C9_CSD.key", ec)) {
    return {sat / "EKU9003173C9_CSD.cer", sat / "EKU9003173C9_CSD.key"};
  }
  std::string tmpl = (fs::temp_directory_path() / "zorbel-seal-bench-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) std::abort();
  const fs::path dir = tmpl;
  generated.path = dir;
  const std::string d = "'" + dir.string() + "/";
  const std::string script =
      "(openssl genrsa -out " + d + "k.pem' 2048 && openssl req -new -x509 -key " + d +
      "k.pem' -subj /CN=Banco -days 365 -outform DER -out " + d +
      "c.cer' && openssl pkcs8 -topk8 -v2 des3 -iter 2048 -outform DER -in " + d +
      "k.pem' -passout pass:12345678a -out " + d + "k.key'; rc=$?; rm -f " + d +
      "k.pem'; exit $rc) >/dev/null 2>&1";
  if (std::system(script.c_str()) != 0) std::abort();
  return {dir / "c.cer", dir / "k.key"};
}

// A cadena original of a CFDI 4.0 with ten concepts, each with its IVA.
std::string TypicalCadena() {
  std::string c =
      "||4.0|A|1234|2026-12-12T10:15:30|01|30001000000500003416|CONTADO|12500.00|MXN|1|"
      "14500.00|I|01|PUE|64000|EKU9003173C9|ESCUELA KEMPER URGATE|601|URE180429TM6|"
      "UNIVERSIDAD ROBOTICA ESPAÑOLA|65000|601|G03";
  for (int i = 1; i <= 10; ++i) {
    const std::string n = std::to_string(i);
    c += "|50211503|PROD-" + n + "|" + n + ".000000|H87|Pieza|Artículo de prueba número " + n +
         " con descripción típica|125.000000|1250.00|02|1250.00|002|Tasa|0.160000|200.00";
  }
  c += "|12500.00|002|Tasa|0.160000|2000.00|2000.00||";
  return c;
}

class Document final : public DocumentoSellable {
 public:
  explicit Document(const std::string& cadena) : cadena_(cadena) {}
  std::string Version() const override { return "4.0"; }
  void SetNoCertificado(const std::string&) override {}
  void SetCertificado(const std::string&) override {}
  void SetSello(const std::string& v) override { sello_ = v; }
  std::string CadenaOriginal() override { return cadena_; }

 private:
  const std::string& cadena_;
  std::string sello_;
};

const Material& M() {
  static const Material m = GetMaterial();
  return m;
}

void BM_SealDocument(benchmark::State& state) {
  const std::string cadena = TypicalCadena();
  for (auto _ : state) {
    Document doc(cadena);
    std::string status = zorbel::crypto::SealDocument(doc, M().cer, M().key, M().password);
    if (status != "OK") state.SkipWithError(status.c_str());
    benchmark::DoNotOptimize(status);
  }
}
BENCHMARK(BM_SealDocument)->Unit(benchmark::kMicrosecond);

void BM_BareSignature(benchmark::State& state) {
  const std::string cadena = TypicalCadena();
  zorbel::crypto::TOpenSSL ssl;
  auto key = ssl.LoadPrivateKey(M().key, M().password);
  for (auto _ : state) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned char signature[512];
    size_t length = sizeof signature;
    EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, key.get());
    EVP_DigestSign(ctx, signature, &length, reinterpret_cast<const unsigned char*>(cadena.data()),
                   cadena.size());
    EVP_MD_CTX_free(ctx);
    benchmark::DoNotOptimize(signature);
  }
}
BENCHMARK(BM_BareSignature)->Unit(benchmark::kMicrosecond);

// The floor of the seal: the encrypted key's decryption (PBKDF2 and the
// cipher) and one signature by a key that has not signed before, so with the
// precomputation of its first signature (the RSA blinding and Montgomery
// values). The file's bytes are read once and the fresh key is copied from
// an open one with the clock stopped: reading files, turning the clear key
// into the library's key and reading the certificate are not the floor.
// With `warm`, the signature is by a key that has signed before.
void Floor(benchmark::State& state, bool warm) {
  const std::string cadena = TypicalCadena();
  const std::string der = zorbel::util::ReadFile(M().key).value_or("");
  zorbel::crypto::TOpenSSL ssl;
  auto open = ssl.LoadPrivateKey(M().key, M().password);
  const std::string& password = M().password;
  for (auto _ : state) {
    zorbel::crypto::EvpPkeyPtr fresh;
    if (!warm) {
      state.PauseTiming();
      fresh.reset(EVP_PKEY_dup(open.get()));
      state.ResumeTiming();
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
    X509_SIG* encrypted = d2i_X509_SIG(nullptr, &p, static_cast<long>(der.size()));
    PKCS8_PRIV_KEY_INFO* info =
        encrypted == nullptr
            ? nullptr
            : PKCS8_decrypt(encrypted, password.data(), static_cast<int>(password.size()));
    if (info == nullptr) state.SkipWithError("the key does not decrypt");
    PKCS8_PRIV_KEY_INFO_free(info);
    X509_SIG_free(encrypted);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned char signature[512];
    size_t length = sizeof signature;
    EVP_DigestSignInit(ctx, nullptr, EVP_sha256(), nullptr, warm ? open.get() : fresh.get());
    EVP_DigestSign(ctx, signature, &length, reinterpret_cast<const unsigned char*>(cadena.data()),
                   cadena.size());
    EVP_MD_CTX_free(ctx);
    benchmark::DoNotOptimize(signature);
  }
}
void BM_Floor(benchmark::State& state) {
  Floor(state, false);
}
BENCHMARK(BM_Floor)->Unit(benchmark::kMicrosecond);
void BM_FloorWithAKeyThatHasSigned(benchmark::State& state) {
  Floor(state, true);
}
BENCHMARK(BM_FloorWithAKeyThatHasSigned)->Unit(benchmark::kMicrosecond);

// The parts of the seal, to see where its time goes.
void BM_PartDecryptKey(benchmark::State& state) {
  zorbel::crypto::TOpenSSL ssl;
  for (auto _ : state) benchmark::DoNotOptimize(ssl.DecryptKeyFile(M().key, M().password));
}
BENCHMARK(BM_PartDecryptKey)->Unit(benchmark::kMicrosecond);

void BM_PartLoadPrivateKey(benchmark::State& state) {
  zorbel::crypto::TOpenSSL ssl;
  for (auto _ : state) benchmark::DoNotOptimize(ssl.LoadPrivateKey(M().key, M().password));
}
BENCHMARK(BM_PartLoadPrivateKey)->Unit(benchmark::kMicrosecond);

void BM_PartLoadCertificate(benchmark::State& state) {
  zorbel::crypto::TOpenSSL ssl;
  for (auto _ : state) {
    auto cert = ssl.LoadCertificate(M().cer);
    benchmark::DoNotOptimize(cert->ContentBase64());
  }
}
BENCHMARK(BM_PartLoadCertificate)->Unit(benchmark::kMicrosecond);

void BM_PartFirstSignatureOfAFreshKey(benchmark::State& state) {
  const std::string cadena = TypicalCadena();
  zorbel::crypto::TOpenSSL ssl;
  for (auto _ : state) {
    state.PauseTiming();
    auto key = ssl.LoadPrivateKey(M().key, M().password);
    state.ResumeTiming();
    benchmark::DoNotOptimize(zorbel::crypto::FirmarSha256(*key, cadena));
  }
}
BENCHMARK(BM_PartFirstSignatureOfAFreshKey)->Unit(benchmark::kMicrosecond);

// Console output plus the time per iteration of each benchmark: with
// --benchmark_repetitions, the median of the repetitions.
class Collecting : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      // Every benchmark here reports in microseconds.
      auto& [real, cpu] = samples_[run.run_name.function_name];
      if (run.iterations > 0 && run.run_type == Run::RT_Iteration) {
        real.push_back(run.GetAdjustedRealTime());
        cpu.push_back(run.GetAdjustedCPUTime());
      } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        // Only the aggregates are reported (--benchmark_report_aggregates_only).
        real = {run.GetAdjustedRealTime()};
        cpu = {run.GetAdjustedCPUTime()};
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Real and CPU time per iteration, medians; {0, 0} when not run.
  std::pair<double, double> PerIteration(const std::string& name) const {
    const auto it = samples_.find(name);
    if (it == samples_.end()) return {0, 0};
    return {Median(it->second.first), Median(it->second.second)};
  }

 private:
  static double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }
  std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> samples_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Collecting reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto seal = reporter.PerIteration("BM_SealDocument");
  // CPU time is the steadier figure on a shared machine.
  auto ratio = [&](const char* reference, const char* label, const char* target) {
    const auto ref = reporter.PerIteration(reference);
    if (seal.first <= 0 || ref.first <= 0 || ref.second <= 0) return;
    std::printf("seal / %s: %.2f real time, %.2f CPU time (target <= %s)\n", label,
                seal.first / ref.first, seal.second / ref.second, target);
  };
  ratio("BM_Floor", "floor (key decryption + one signature)", "1.2");
  ratio("BM_FloorWithAKeyThatHasSigned", "key decryption + one signature by a key that has signed",
        "1.2");
  ratio("BM_BareSignature", "bare signature", "3");
  benchmark::Shutdown();
  return 0;
}
