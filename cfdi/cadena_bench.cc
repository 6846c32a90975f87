// The cadena original of every sample document: ours against libxslt with
// the SAT's published XSLT (compiled once), both starting from the
// document's text, and a bare libxml2 parse of the same texts as the floor.
//
// Targets: libxslt / ours >= 3 per document, with identical bytes; and the
// cost above a bare parse (the private copy and the walk) at most half of
// the parse. Ratios are printed at the end, on CPU time (the machine may be
// shared).
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxslt/transform.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cfdi/cadena.h"
#include "cfdi/xml.h"
#include "rutas_compilacion.h"
#include "util/file.h"

namespace {

namespace fs = std::filesystem;
using zorbel::cfdi::xml::Document;

struct Muestra {
  std::string nombre;
  std::string texto;
  bool cfdi33 = false;
};

struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
struct XsltFree {
  void operator()(xsltStylesheet* s) const { xsltFreeStylesheet(s); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocFree>;
using XsltPtr = std::unique_ptr<xsltStylesheet, XsltFree>;

// The parse options of the cadena's own read of a text, given to libxslt and
// to the bare parse as well, so that all three parse alike.
constexpr int kOpciones =
    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT | XML_PARSE_HUGE;

fs::path Fixtures() {
  const char* env = std::getenv("ZORBEL_FIXTURES");
  return env != nullptr && *env != '\0' ? fs::path(env) : fs::path(ZORBEL_FIXTURES_DIR);
}

const std::vector<Muestra>& Muestras() {
  static const std::vector<Muestra> muestras = [] {
    std::vector<Muestra> v;
    for (const char* carpeta : {"cfdi40", "cfdi33"}) {
      fs::path dir = Fixtures() / "samples" / carpeta;
      if (!fs::is_directory(dir)) continue;
      std::vector<fs::path> xmls;
      for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().extension() == ".xml") xmls.push_back(e.path());
      }
      std::sort(xmls.begin(), xmls.end());
      for (const fs::path& p : xmls) {
        if (auto texto = zorbel::util::ReadFile(p)) {
          v.push_back({p.filename().string(), *texto, std::string(carpeta) == "cfdi33"});
        }
      }
    }
    return v;
  }();
  return muestras;
}

// The SAT's stylesheets, compiled once (their forwards-compatibility notes
// on stderr are silenced).
struct Hojas {
  XsltPtr cfdi40;
  XsltPtr cfdi33;
};

void Silencio(void*, const char*, ...) {}

const Hojas& SatXslt() {
  static const Hojas hojas = [] {
    xsltSetGenericErrorFunc(nullptr, Silencio);
    xmlSetGenericErrorFunc(nullptr, Silencio);
    fs::path dir = Fixtures() / "sat" / "xslt";
    Hojas h;
    h.cfdi40.reset(xsltParseStylesheetFile(
        reinterpret_cast<const xmlChar*>((dir / "cadenaoriginal_4_0.xslt").c_str())));
    h.cfdi33.reset(xsltParseStylesheetFile(
        reinterpret_cast<const xmlChar*>((dir / "cadenaoriginal_3_3.xslt").c_str())));
    return h;
  }();
  return hojas;
}

std::string Nuestra(const Muestra& m) {
  Document doc;
  if (!doc.LoadXml(m.texto)) return {};
  auto raiz = doc.Root();
  return zorbel::cfdi::CadenaOriginal(raiz, zorbel::cfdi::CadenaVersion(raiz));
}

std::string ConXslt(const Muestra& m) {
  DocPtr doc(
      xmlReadMemory(m.texto.data(), static_cast<int>(m.texto.size()), nullptr, nullptr, kOpciones));
  if (!doc) return {};
  xsltStylesheet* hoja = m.cfdi33 ? SatXslt().cfdi33.get() : SatXslt().cfdi40.get();
  DocPtr res(xsltApplyStylesheet(hoja, doc.get(), nullptr));
  if (!res) return {};
  xmlChar* buf = nullptr;
  int len = 0;
  xsltSaveResultToString(&buf, &len, res.get(), hoja);
  std::string out(reinterpret_cast<const char*>(buf), static_cast<size_t>(std::max(len, 0)));
  xmlFree(buf);
  return out;
}

bool Listo(benchmark::State& state) {
  if (Muestras().empty() || !SatXslt().cfdi40 || !SatXslt().cfdi33) {
    state.SkipWithError("fixtures absent (ZORBEL_FIXTURES)");
    return false;
  }
  return true;
}

void PorDocumento(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(Muestras().size()));
}

void BM_CadenaOriginal(benchmark::State& state) {
  if (!Listo(state)) return;
  for (auto _ : state) {
    for (const Muestra& m : Muestras()) benchmark::DoNotOptimize(Nuestra(m));
  }
  PorDocumento(state);
}
BENCHMARK(BM_CadenaOriginal)->Unit(benchmark::kMicrosecond);

void BM_LibxsltSatXslt(benchmark::State& state) {
  if (!Listo(state)) return;
  int iguales = 0;
  for (const Muestra& m : Muestras()) iguales += Nuestra(m) == ConXslt(m) ? 1 : 0;
  for (auto _ : state) {
    for (const Muestra& m : Muestras()) benchmark::DoNotOptimize(ConXslt(m));
  }
  PorDocumento(state);
  state.counters["identical"] = iguales;
  state.counters["documents"] = static_cast<double>(Muestras().size());
}
BENCHMARK(BM_LibxsltSatXslt)->Unit(benchmark::kMicrosecond);

void BM_BareParse(benchmark::State& state) {
  if (!Listo(state)) return;
  for (auto _ : state) {
    for (const Muestra& m : Muestras()) {
      DocPtr doc(xmlReadMemory(m.texto.data(), static_cast<int>(m.texto.size()), nullptr, nullptr,
                               kOpciones));
      benchmark::DoNotOptimize(doc.get());
    }
  }
  PorDocumento(state);
}
BENCHMARK(BM_BareParse)->Unit(benchmark::kMicrosecond);

// From the text without a further copy: the parsed text is already the
// private document.
void BM_CadenaFromText(benchmark::State& state) {
  if (!Listo(state)) return;
  for (auto _ : state) {
    for (const Muestra& m : Muestras()) {
      benchmark::DoNotOptimize(zorbel::cfdi::CadenaOriginalDeTexto(m.texto));
    }
  }
  PorDocumento(state);
}
BENCHMARK(BM_CadenaFromText)->Unit(benchmark::kMicrosecond);

// A document already in memory (the seal's case): the private copy and the
// walk, nothing else.
void BM_CopyAndWalk(benchmark::State& state) {
  if (!Listo(state)) return;
  std::vector<Document> docs(Muestras().size());
  for (size_t i = 0; i < docs.size(); ++i) docs[i].LoadXml(Muestras()[i].texto);
  for (auto _ : state) {
    for (const Document& d : docs) {
      auto raiz = d.Root();
      benchmark::DoNotOptimize(
          zorbel::cfdi::CadenaOriginal(raiz, zorbel::cfdi::CadenaVersion(raiz)));
    }
  }
  PorDocumento(state);
}
BENCHMARK(BM_CopyAndWalk)->Unit(benchmark::kMicrosecond);

// The XML layer's own load of the same texts (a bare parse plus its checks).
void BM_LayerParse(benchmark::State& state) {
  if (!Listo(state)) return;
  for (auto _ : state) {
    for (const Muestra& m : Muestras()) {
      Document doc;
      benchmark::DoNotOptimize(doc.LoadXml(m.texto));
    }
  }
  PorDocumento(state);
}
BENCHMARK(BM_LayerParse)->Unit(benchmark::kMicrosecond);

class Ratios : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      // With --benchmark_repetitions the median stands for the benchmark.
      if (!r.aggregate_name.empty() && r.aggregate_name != "median") continue;
      tiempos_[r.run_name.function_name] = r.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Imprime() const {
    auto t = [&](const char* n) {
      auto it = tiempos_.find(n);
      return it == tiempos_.end() ? 0.0 : it->second;
    };
    double ours = t("BM_CadenaOriginal"), texto = t("BM_CadenaFromText");
    double xslt = t("BM_LibxsltSatXslt"), bare = t("BM_BareParse");
    double copia = t("BM_CopyAndWalk");
    if (ours <= 0 || texto <= 0 || xslt <= 0 || bare <= 0 || copia <= 0) return;
    std::printf(
        "CPU time per document, ratios (targets: libxslt / ours >= 3; above parse <= 0.5)\n");
    std::printf("  libxslt / ours (parse, copy, walk):     %.2f\n", xslt / ours);
    std::printf("  libxslt / ours from text (parse, walk): %.2f\n", xslt / texto);
    std::printf("  copy and walk / bare parse:             %.2f\n", copia / bare);
    std::printf("  (from text - bare parse) / bare parse:  %.2f\n", (texto - bare) / bare);
  }

 private:
  std::map<std::string, double> tiempos_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Ratios reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.Imprime();
  benchmark::Shutdown();
  return 0;
}
