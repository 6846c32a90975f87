// The cadena of every sample document against the one the SAT's published
// XSLT gives for it (NAME.cadena.txt, NAME.tfd.cadena.txt beside NAME.xml).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cfdi/cadena.h"
#include "cfdi/xml.h"
#include "rutas_compilacion.h"
#include "util/file.h"

namespace zorbel::cfdi {
namespace {

namespace fs = std::filesystem;

// A non-empty ZORBEL_FIXTURES overrides the compiled-in directory; an unset or empty one falls
// back to it.
fs::path Fixtures() {
  const char* env = std::getenv("ZORBEL_FIXTURES");
  return env != nullptr && *env != '\0' ? fs::path(env) : fs::path(ZORBEL_FIXTURES_DIR);
}

// A missing folder is skipped. The whole list is sorted afterwards, so both folders' files come in
// path order rather than in directory iteration order.
std::vector<fs::path> Muestras() {
  std::vector<fs::path> xmls;
  for (const char* carpeta : {"cfdi40", "cfdi33"}) {
    fs::path dir = Fixtures() / "samples" / carpeta;
    if (!fs::is_directory(dir)) continue;
    for (const auto& entrada : fs::directory_iterator(dir)) {
      if (entrada.path().extension() == ".xml") xmls.push_back(entrada.path());
    }
  }
  std::sort(xmls.begin(), xmls.end());
  return xmls;
}

// NAME.xml -> NAME + sufijo (names may carry dots of their own).
fs::path Junto(const fs::path& xml, const char* sufijo) {
  // Only the last extension is dropped: "a.b.xml" gives "a.b", and with ".cadena.txt" that becomes
  // "a.b.cadena.txt".
  return xml.parent_path() / (xml.stem().string() + sufijo);
}

// Where the two texts part, for a readable failure.
std::string Diferencia(const std::string& nuestra, const std::string& sat) {
  // i stops at the first differing byte, or at the shorter text's length when one is a prefix of
  // the other. Each text is then shown from 40 bytes before that point, 120 bytes long; for
  // example, i = 100 shows bytes 60 to 179.
  size_t i = 0;
  while (i < nuestra.size() && i < sat.size() && nuestra[i] == sat[i]) ++i;
  size_t desde = i > 40 ? i - 40 : 0;
  return "byte " + std::to_string(i) + "\n    ours: ..." + nuestra.substr(desde, 120) +
         "\n    SAT:  ..." + sat.substr(desde, 120);
}

// Failures are collected instead of stopping, so one run lists every differing document. A
// document without its .cadena.txt is skipped yet still counted in the total.
TEST(CadenaCorpusTest, EveryDocumentEqualsTheSatTransform) {
  std::vector<fs::path> xmls = Muestras();
  if (xmls.empty()) GTEST_SKIP() << "no sample documents under " << Fixtures();

  std::vector<std::string> distintos;
  for (const fs::path& xml : xmls) {
    auto esperada = util::ReadFile(Junto(xml, ".cadena.txt"));
    if (!esperada) continue;
    xml::Document doc;
    std::string error;
    if (!doc.LoadFile(xml, &error)) {
      distintos.push_back(xml.filename().string() + ": does not load: " + error);
      continue;
    }
    std::string nuestra;
    try {
      // CadenaVersion also throws for a root that is neither 3.3 nor 4.0, and that lands in the
      // same catch.
      nuestra = CadenaOriginal(doc.Root(), CadenaVersion(doc.Root()));
      // The same from the file's text, through the cadena's own read.
      EXPECT_EQ(CadenaOriginalDeTexto(*util::ReadFile(xml)), nuestra) << xml.filename();
    } catch (const CadenaError& e) {
      distintos.push_back(xml.filename().string() + ": " + e.what());
      continue;
    }
    if (nuestra != *esperada) {
      distintos.push_back(xml.filename().string() + ": " + Diferencia(nuestra, *esperada));
    }
  }
  std::string lista;
  for (const std::string& d : distintos) lista += "\n  " + d;
  EXPECT_TRUE(distintos.empty()) << distintos.size() << " of " << xmls.size()
                                 << " documents differ:" << lista;
  // The count includes documents skipped for lack of an expected cadena.
  EXPECT_GE(xmls.size(), 30u);
}

TEST(CadenaCorpusTest, EveryStampEqualsTheSatTfdTransform) {
  std::vector<fs::path> xmls = Muestras();
  if (xmls.empty()) GTEST_SKIP() << "no sample documents under " << Fixtures();

  int timbrados = 0;
  std::vector<std::string> distintos;
  for (const fs::path& xml : xmls) {
    // Whether NAME.tfd.cadena.txt exists is what says the document should be stamped.
    auto esperada = util::ReadFile(Junto(xml, ".tfd.cadena.txt"));
    xml::Document doc;
    // ASSERT ends the whole test at the first file that does not load.
    ASSERT_TRUE(doc.LoadFile(xml)) << xml;
    std::string nuestra = CadenaOriginalTimbre(doc.Root());
    EXPECT_EQ(IsStamped(doc.Root()), esperada.has_value()) << xml.filename();
    if (!esperada) {
      EXPECT_EQ(nuestra, "") << xml.filename();
      continue;
    }
    ++timbrados;
    if (nuestra != *esperada) {
      distintos.push_back(xml.filename().string() + ": " + Diferencia(nuestra, *esperada));
    }
  }
  std::string lista;
  for (const std::string& d : distintos) lista += "\n  " + d;
  EXPECT_TRUE(distintos.empty()) << distintos.size() << " stamps differ:" << lista;
  // This guards against a corpus with no stamped documents, where the loop above would pass
  // without comparing anything.
  EXPECT_GT(timbrados, 0);
}

}  // namespace
}  // namespace zorbel::cfdi
