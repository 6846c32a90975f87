// The PDF step of the run: where the PDF goes, which layout prints it, and
// that a failure after stamping only reports.
#include "facturacion/pdf_factura.h"

#include <gtest/gtest.h>

#include "cfdi/test_fixtures.h"
#include "facturacion/bd_falsa.h"
#include "facturacion/dobles_prueba.h"
#include "util/file.h"
#include "util/plataforma.h"

namespace zorbel::facturacion {
namespace {

namespace fs = std::filesystem;

class PdfFacturaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id plus a counter that rises on each SetUp gives every test its own folder.
    // Parallel test processes and consecutive tests therefore never share files, and remove_all
    // clears leftovers from an earlier crash.
    static int n = 0;
    programa_ = fs::temp_directory_path() /
                ("zorbel_pdf_factura_" + std::to_string(util::IdDeEsteProceso()) + "_" +
                 std::to_string(n++));
    fs::remove_all(programa_);
    fs::create_directories(programa_ / "Facturas");
    auto& e = c_.estado;
    // A trailing slash is kept so the folder has the shape CargarCorrida builds. The joins still
    // produce `programa_/name` paths.
    e.constantes.CarpetaPrograma = programa_.string() + "/";
    e.folio.RutaFacturas = (programa_ / "Facturas").string();
    e.folio.NomArchivoRave = "FacturaV40.rav";
    e.folio.NomCedula = "cedula.png";
    e.factura.Folio = "A7";
    e.factura.IDFactura = 7;
    e.emision.NombreXML = "EKU9003173C9 - A7__Timbrado";
    // The sealed file sits in the invoice folder under a name different from the stamped XML, so a
    // successful call deletes it.
    e.emision.RutaXMLSellado = (programa_ / "Facturas" / "EKU9003173C9 - A7_.xml").string();
    ajustes_.set_use_environment(false);
  }
  void TearDown() override { fs::remove_all(programa_); }
  // A stamped sample as the invoice's XML, and the sealed file before it.
  bool ConXml() {
    // Without the sample files, the tests that need a real stamped XML skip instead of failing.
    if (!cfdi::testing::HaveSamples()) return false;
    fs::copy_file(cfdi::testing::SamplesDir() / "cfdi40" / "CfdiUtils-cfdi40-real.xml", Xml());
    EXPECT_TRUE(util::WriteFileAtomic(c_.estado.emision.RutaXMLSellado, "<sellado/>"));
    return true;
  }
  fs::path Xml() const { return programa_ / "Facturas" / "EKU9003173C9 - A7__Timbrado.xml"; }
  fs::path Pdf() const { return programa_ / "Facturas" / "EKU9003173C9 - A7__Timbrado.pdf"; }

  fs::path programa_;
  Corrida c_;
  BdFalsa bd_;
  util::Settings ajustes_;
  PromptGrabado prompt_;
};

TEST_F(PdfFacturaTest, SeriesTemplateNameLeadsToOurLayout) {
  struct Caso {
    const char* rave;
    const char* diseno;
  };
  // Each case traces PlantillaSerie. "FacturaV32.rav" gives "FacturaV33.zrl", and "Factura2.rav"
  // gives "Factura3.zrl". "Otra2.RAV" keeps its 2 because only lowercase ".rav" is matched, and a
  // name already ending ".zrl" passes through unchanged.
  for (const Caso& k :
       {Caso{"FacturaV40.rav", "FacturaV40.zrl"}, Caso{"FacturaV32.rav", "FacturaV33.zrl"},
        Caso{"Factura2.rav", "Factura3.zrl"}, Caso{"Otra2.RAV", "Otra2.zrl"},
        Caso{"Propia.zrl", "Propia.zrl"}}) {
    c_.estado.folio.NomArchivoRave = k.rave;
    EXPECT_EQ(PlantillaSerie(c_.estado), programa_ / k.diseno) << k.rave;
  }
}

TEST_F(PdfFacturaTest, WithoutXmlNameSaysSoAndMakesNothing) {
  // Whitespace alone is trimmed to empty, so the only visible effect is the single prompt line.
  c_.estado.emision.NombreXML = "  ";
  const Resultado r = GenerarPDFFactura(c_, bd_, ajustes_, prompt_);
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(r.mensaje, "");
  EXPECT_EQ(prompt_.mostrados, std::vector<std::string>{"No está seleccionado ningún Archivo XML"});
}

TEST_F(PdfFacturaTest, PdfStandsBesideTheStampedXml) {
  if (!ConXml()) GTEST_SKIP() << "no SAT samples";
  // A minimal layout is written at the program folder under the name derived from
  // "FacturaV40.rav", so the engine has a template to render.
  ASSERT_TRUE(util::WriteFileAtomic(programa_ / "FacturaV40.zrl",
                                    "diseno 1\npagina Report2.MainPage\nseccion 5\n"
                                    "  texto 0 0 80 4 : {UUID}\n"));
  // The company is the sample's issuer: the invoice is ours, so its record prints.
  bd_.Responder("vista_empresas_datos_completos", Fila({{"rfcempresa", "ISD950921HE5"}}));
  const Resultado r = GenerarPDFFactura(c_, bd_, ajustes_, prompt_);
  EXPECT_TRUE(r.ok()) << r.mensaje;
  EXPECT_TRUE(fs::is_regular_file(Pdf()));
  // This checks that the sealed file was deleted once the stamped XML stood.
  EXPECT_FALSE(fs::exists(c_.estado.emision.RutaXMLSellado));  // no longer needed
  // The engine reads the invoice view once, with `pIDFactura` equal to the run's IDFactura of 7.
  ASSERT_EQ(bd_.Consultas("vista_facturas_datos_completos").size(), 1u);
  EXPECT_EQ(
      std::get<int64_t>(bd_.Consultas("vista_facturas_datos_completos")[0].Param("pIDFactura")), 7);
}

TEST_F(PdfFacturaTest, FailureReportsAndKeepsTheInvoice) {
  if (!ConXml()) GTEST_SKIP() << "no SAT samples";
  // No layout file exists here, so CrearPDF throws and the step must report the failure instead of
  // making a PDF.
  const Resultado r = GenerarPDFFactura(c_, bd_, ajustes_, prompt_);
  EXPECT_FALSE(r.ok());
  const std::string& m = r.mensaje;
  EXPECT_NE(m.find("No se generó el PDF de la factura A7: No existe el diseño del informe: " +
                   (programa_ / "FacturaV40.zrl").string()),
            std::string::npos)
      << m;
  EXPECT_NE(m.find("La factura quedó timbrada y guardada; el PDF se puede generar de nuevo con: "
                   "zorbel-admin pdf \"" +
                   Xml().string() + "\" \"" + Pdf().string() + "\" --plantilla \"" +
                   (programa_ / "FacturaV40.zrl").string() + "\" --factura 7. "),
            std::string::npos)
      << m;
  // The message is shown exactly once, and the same text is returned in the result.
  EXPECT_EQ(prompt_.mostrados.size(), 1u);
  EXPECT_FALSE(fs::exists(Pdf()));
  EXPECT_TRUE(fs::exists(Xml()));
  // The fake database recorded only queries, which shows the stamped invoice was left as it was.
  for (const auto& ev : bd_.eventos) {
    EXPECT_EQ(ev.clase, BdFalsa::Evento::Clase::consulta) << ev.texto;  // nothing undone
  }
}

}  // namespace
}  // namespace zorbel::facturacion
