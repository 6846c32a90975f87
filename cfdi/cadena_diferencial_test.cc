// Our cadena against the SAT's own transform run by xsltproc, byte for byte:
// every sample document, and documents written for every complement of the
// transform (generar_documentos.py: each complement's attributes and texts
// present, absent and empty, in Complemento and in ComplementoConcepto).
// Both ways in: from the text and from a loaded document.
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
#include "util/plataforma.h"

namespace zorbel::cfdi {
namespace {

namespace fs = std::filesystem;

fs::path Fixtures() {
  const char* env = std::getenv("ZORBEL_FIXTURES");
  return env != nullptr && *env != '\0' ? fs::path(env) : fs::path(ZORBEL_FIXTURES_DIR);
}

bool Hay(const char* programa) {
  return std::system(("command -v " + std::string(programa) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Comillas(const fs::path& p) {
  return "'" + p.string() + "'";
}

// Where the two texts part, for a readable failure.
std::string Diferencia(const std::string& nuestra, const std::string& sat) {
  size_t i = 0;
  while (i < nuestra.size() && i < sat.size() && nuestra[i] == sat[i]) ++i;
  size_t desde = i > 60 ? i - 60 : 0;
  return "byte " + std::to_string(i) + "\n    ours: ..." + nuestra.substr(desde, 140) +
         "\n    SAT:  ..." + sat.substr(desde, 140);
}

class CadenaDiferencialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::is_directory(Fixtures() / "sat" / "xslt")) {
      GTEST_SKIP() << "the SAT's stylesheets are absent under " << Fixtures();
    }
    if (!Hay("xsltproc")) GTEST_SKIP() << "xsltproc is not installed";
    carpeta_ = fs::temp_directory_path() /
               ("zorbel-cadena-dif-" + std::to_string(util::IdDeEsteProceso()));
    fs::create_directories(carpeta_);
  }
  void TearDown() override {
    if (!carpeta_.empty()) fs::remove_all(carpeta_);
  }

  // The SAT's cadena of `xml`, by the stylesheet of its version.
  std::string Sat(const fs::path& xml, int version) {
    fs::path hoja =
        Fixtures() / "sat" / "xslt" /
        (version == kCadenaVersion40 ? "cadenaoriginal_4_0.xslt" : "cadenaoriginal_3_3.xslt");
    fs::path salida = carpeta_ / "sat.txt";
    std::string orden = "xsltproc --nonet " + Comillas(hoja) + " " + Comillas(xml) + " >" +
                        Comillas(salida) + " 2>/dev/null";
    int rc = std::system(orden.c_str());
    EXPECT_EQ(rc, 0) << orden;
    return util::ReadFile(salida).value_or("");
  }

  // Compares every document; returns how many were compared.
  size_t Compara(const std::vector<fs::path>& xmls) {
    std::vector<std::string> distintos;
    size_t comparados = 0;
    for (const fs::path& xml : xmls) {
      std::string texto = util::ReadFile(xml).value_or("");
      xml::Document doc;
      std::string error;
      if (!doc.LoadXml(texto, &error)) {
        distintos.push_back(xml.filename().string() + ": does not load: " + error);
        continue;
      }
      int version = 0;
      try {
        version = CadenaVersion(doc.Root());
      } catch (const CadenaError&) {
        continue;  // neither 3.3 nor 4.0: the SAT has no cadena transform for it here
      }
      std::string sat = Sat(xml, version);
      ++comparados;
      try {
        std::string de_texto = CadenaOriginalDeTexto(texto);
        std::string de_documento = CadenaOriginal(doc.Root(), version);
        if (de_texto != sat) {
          distintos.push_back(xml.filename().string() + " (text): " + Diferencia(de_texto, sat));
        } else if (de_documento != sat) {
          distintos.push_back(xml.filename().string() +
                              " (document): " + Diferencia(de_documento, sat));
        }
      } catch (const CadenaError& e) {
        distintos.push_back(xml.filename().string() + ": " + e.what());
      }
    }
    std::string lista;
    for (size_t i = 0; i < distintos.size() && i < 25; ++i) lista += "\n  " + distintos[i];
    EXPECT_TRUE(distintos.empty())
        << distintos.size() << " of " << xmls.size() << " documents differ:" << lista;
    return comparados;
  }

  fs::path carpeta_;
};

std::vector<fs::path> XmlsEn(const fs::path& dir) {
  std::vector<fs::path> xmls;
  if (!fs::is_directory(dir)) return xmls;
  for (const auto& entrada : fs::directory_iterator(dir)) {
    if (entrada.path().extension() == ".xml") xmls.push_back(entrada.path());
  }
  std::sort(xmls.begin(), xmls.end());
  return xmls;
}

// The sequences in the source are those the generator writes from the
// stylesheets at hand.
TEST_F(CadenaDiferencialTest, SequencesAreThoseOfTheStylesheets) {
  if (!Hay("python3")) GTEST_SKIP() << "python3 (the generator) is not installed";
  fs::path salida = carpeta_ / "plantillas.cc";
  std::string orden = "python3 " + Comillas(ZORBEL_SOURCE_DIR "/cfdi/generar_plantillas.py") + " " +
                      Comillas(Fixtures() / "sat" / "xslt") + " >" + Comillas(salida);
  ASSERT_EQ(std::system(orden.c_str()), 0) << orden;
  EXPECT_TRUE(util::ReadFile(salida) ==
              util::ReadFile(ZORBEL_SOURCE_DIR "/cfdi/cadena_plantillas.cc"))
      << "cfdi/cadena_plantillas.cc is out of date: regenerate it with " << orden;
}

TEST_F(CadenaDiferencialTest, EverySampleDocument) {
  std::vector<fs::path> xmls = XmlsEn(Fixtures() / "samples" / "cfdi40");
  std::vector<fs::path> de33 = XmlsEn(Fixtures() / "samples" / "cfdi33");
  xmls.insert(xmls.end(), de33.begin(), de33.end());
  if (xmls.empty()) GTEST_SKIP() << "no sample documents under " << Fixtures();
  EXPECT_GE(Compara(xmls), 30u);
}

TEST_F(CadenaDiferencialTest, EveryComplementPresentAbsentAndEmpty) {
  if (!Hay("python3")) GTEST_SKIP() << "python3 (to write the documents) is not installed";
  fs::path docs = carpeta_ / "documentos";
  std::string orden = "python3 " + Comillas(ZORBEL_SOURCE_DIR "/cfdi/generar_documentos.py") + " " +
                      Comillas(Fixtures() / "sat") + " " + Comillas(docs) + " >/dev/null";
  ASSERT_EQ(std::system(orden.c_str()), 0) << orden;
  std::vector<fs::path> xmls = XmlsEn(docs);
  // 37 complements and the Comprobante alone, four variants, two versions.
  EXPECT_GE(xmls.size(), 2u * 4u * 38u);
  EXPECT_EQ(Compara(xmls), xmls.size());
}

}  // namespace
}  // namespace zorbel::cfdi
