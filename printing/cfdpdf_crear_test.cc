// CrearPDF end to end: the shipped layouts on every stamped SAT sample,
// checked through poppler and zbar as a reader of the PDF would.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "cfdi/cfd.h"
#include "cfdi/holders.h"
#include "cfdi/test_fixtures.h"
#include "printing/cfdpdf.h"
#include "printing/cfdqrcode.h"
#include "printing/disenos.h"
#include "printing/formatos.h"
#include "printing/pdf_prueba.h"
#include "util/atexto.h"
#include "util/file.h"

namespace zorbel::printing {
namespace {

namespace fs = std::filesystem;
using namespace prueba;

// Collects each stamped sample as the XML beside a file ending in ".tfd.cadena.txt", whose
// 15-character suffix is swapped for ".xml". For example, "a.tfd.cadena.txt" gives "a.xml". A name
// no longer than the suffix itself is skipped.
std::vector<fs::path> MuestrasTimbradas() {
  std::vector<fs::path> out;
  for (const char* v : {"cfdi33", "cfdi40"}) {
    for (const auto& e : fs::directory_iterator(cfdi::testing::SamplesDir() / v)) {
      const std::string n = e.path().filename().string();
      if (n.size() > 15 && n.compare(n.size() - 15, 15, ".tfd.cadena.txt") == 0) {
        out.push_back(e.path().parent_path() / (n.substr(0, n.size() - 15) + ".xml"));
      }
    }
  }
  // directory_iterator yields entries in no set order, so sorting keeps the samples, and the trace
  // of any failure, in the same order on every run.
  std::sort(out.begin(), out.end());
  return out;
}

// Renders `xml` with the shipped layout for it; the PDF path.
fs::path Imprime(TPDFEngine& engine, const fs::path& xml, const fs::path& carpeta,
                 cfdi::TCFD& cfd) {
  // EXPECT rather than ASSERT because the helper returns a path: a load failure is reported and
  // the print is still tried.
  EXPECT_TRUE(cfd.LoadFile(xml)) << cfd.LastError();
  // The engine's version text is taken from the loaded document before CrearPDF reads it.
  engine.VersionCFDI = std::string(cfdi::VersionText(cfd.VersionCode()));
  const fs::path pdf = carpeta / (xml.stem().string() + ".pdf");
  // The folder goes in as the first image, and CrearPDF only takes a regular file, so no logo is
  // printed. The second image is empty, the invoice id is 0, one copy is made and the date is
  // fixed, so runs are repeatable.
  engine.CrearPDF(cfd, pdf, DisenosFuente() / DisenoPara(cfd), carpeta, kDestinoArchivo, {}, 0, 1,
                  util::DateTime{2024, 3, 5});
  return pdf;
}

// For each sample, the PDF must show the UUID, the total, the amount in words, the stamp's cadena
// and the legend, and its first page's QR must decode to the verification text.
TEST(CrearPdfMuestras, EveryStampedSampleCarriesItsFiscalDataAndQr) {
  if (!cfdi::testing::HaveSamples()) GTEST_SKIP() << "no SAT samples";
  if (!HayHerramientas()) GTEST_SKIP() << "poppler-utils or zbar-tools missing";
  const fs::path carpeta = CarpetaTemporal("muestras_pdf");
  TPDFEngine engine;
  int vistas = 0;
  for (const fs::path& xml : MuestrasTimbradas()) {
    SCOPED_TRACE(xml.filename().string());
    cfdi::TCFD cfd(cfdi::kCfdi40);
    const fs::path pdf = Imprime(engine, xml, carpeta, cfd);
    ASSERT_GE(Paginas(pdf), 1);
    const std::string texto = TextoPdf(pdf);
    const std::string compacto = SinBlancos(texto);
    // Each sample was picked for having a stamp, so a missing one fails the sample outright.
    const auto tfd = cfd.LeerTimbre();
    ASSERT_TRUE(tfd);
    EXPECT_NE(texto.find(tfd->UUID), std::string::npos);
    const std::string total = cfd.Root().GetAttribute("Total");
    EXPECT_NE(texto.find(FormatoImporte(LeerNumero(total))), std::string::npos);
    // The amount in words is not checked for the PagosV40.zrl layout.
    if (DisenoPara(cfd) != "PagosV40.zrl") {
      // Compared with blanks removed, because the layout may wrap the words across lines.
      EXPECT_NE(compacto.find(SinBlancos(util::CantidadEnLetras(ComoDouble(LeerNumero(total))))),
                std::string::npos);
    }
    // The stamp's cadena, wrapped over several lines.
    EXPECT_NE(compacto.find(SinBlancos(cfd.CadenaOriginalTimbre())), std::string::npos);
    EXPECT_NE(texto.find("Este documento es una representación impresa de un CFDI"),
              std::string::npos);
    // The expected text uses kHostVerificacionSat while the engine uses its own HostQR, left
    // untouched here, so the two must give the same address.
    const DatosQR d = LeeDatosQR(cfd);
    const std::string esperado =
        TextoQRCFDI(DireccionVerificacionCFDI(kHostVerificacionSat), d.uuid, d.rfc_emisor,
                    d.id_receptor, d.total, d.cola_sello);
    EXPECT_NE(QrDePagina(pdf, 1).find(esperado), std::string::npos) << esperado;
    SinEncimarse(Cajas(pdf));
    ++vistas;
  }
  // At least ten samples must be seen, so an empty or misnamed samples folder cannot pass by
  // looping zero times.
  EXPECT_GE(vistas, 10);
}

// A receipt of three payments prints each payment with its data and, under
// it, its related documents.
TEST(CrearPdfMuestras, AReceiptPrintsEveryPaymentAndEveryDocument) {
  if (!cfdi::testing::HaveSamples()) GTEST_SKIP() << "no SAT samples";
  if (!HayHerramientas()) GTEST_SKIP() << "poppler-utils or zbar-tools missing";
  const fs::path carpeta = CarpetaTemporal("recibo_pdf");
  TPDFEngine engine;
  cfdi::TCFD cfd(cfdi::kCfdi40);
  const std::string texto = TextoPdf(
      Imprime(engine, cfdi::testing::SamplesDir() / "cfdi40/cfdv40-pagos20.xml", carpeta, cfd));
  // "PAGO n de 3" comes from the cxnComplPagos "Pago" column, the payment's position and the count
  // of payments. The three amounts, the three document UUIDs and the payment date must all appear.
  for (const char* visto :
       {"PAGO 1 de 3", "PAGO 2 de 3", "PAGO 3 de 3", "$6,066.66 MXN", "$5,055.55 MXN",
        "$4,044.44 MXN", "C1DF8D01-8436-4E7D-BECF-20F31624280D",
        "CB675288-97C8-45C2-9618-27FEF433AD59", "CB36554D-AF7B-4EBC-97CB-8C40FDFD9E20",
        "2021-12-05 12:39:43", "TOTAL DE PAGOS (MXN)"}) {
    EXPECT_NE(texto.find(visto), std::string::npos) << visto << "\n" << texto;
  }
}

// A receipt prints the taxes of its payment, of each paid document and the
// complement's tax totals.
TEST(CrearPdfMuestras, AReceiptPrintsTheTaxesOfThePayment) {
  if (!cfdi::testing::HaveSamples()) GTEST_SKIP() << "no SAT samples";
  if (!HayHerramientas()) GTEST_SKIP() << "poppler-utils or zbar-tools missing";
  const fs::path carpeta = CarpetaTemporal("recibo_impuestos_pdf");
  TPDFEngine engine;
  cfdi::TCFD cfd(cfdi::kCfdi40);
  const fs::path pdf =
      Imprime(engine, cfdi::testing::SamplesDir() / "cfdi40/pago_he951128469_ingreso_iva16.xml",
              carpeta, cfd);
  const std::string texto = TextoPdf(pdf);
  // The rate prints as "16%" with no decimals, because Impuestos formats a Tasa from 0.160000
  // times 100.
  for (const char* visto :
       {"IMPUESTOS DEL PAGO", "IVA Tasa 16% · base 15,390.30 · 2,462.45", "Impuestos pagados",
        "TOTALES DE IMPUESTOS (MXN)", "IVA 16%: base 15,390.30 · impuesto 2,462.45"}) {
    EXPECT_NE(texto.find(visto), std::string::npos) << visto << "\n" << texto;
  }
  SinEncimarse(Cajas(pdf));
}

// A credit note prints the invoices it relates to, every group of them,
// and its codes with their names, as an invoice does, even without any
// record to take them from.
TEST(CrearPdfMuestras, ACreditNotePrintsItsRelatedDocuments) {
  if (!cfdi::testing::HaveSamples()) GTEST_SKIP() << "no SAT samples";
  if (!HayHerramientas()) GTEST_SKIP() << "poppler-utils or zbar-tools missing";
  const fs::path carpeta = CarpetaTemporal("nota_pdf");
  auto xml = util::ReadFile(cfdi::testing::SamplesDir() / "cfdi40/CfdiUtils-cfdi40-real.xml");
  ASSERT_TRUE(xml);
  std::string nota = *xml;
  const size_t tipo = nota.find("TipoDeComprobante=\"I\"");
  ASSERT_NE(tipo, std::string::npos);
  // 21 is the length of `TipoDeComprobante="I"`, which is replaced with the same-length "E" form
  // to turn the sample invoice into a credit note.
  nota.replace(tipo, 21, "TipoDeComprobante=\"E\"");
  const size_t emisor = nota.find("<cfdi:Emisor");
  ASSERT_NE(emisor, std::string::npos);
  // Two relation groups go before Emisor: "01" with one UUID and "03" with two. The test then
  // checks that both groups print.
  nota.insert(emisor,
              "<cfdi:CfdiRelacionados TipoRelacion=\"01\"><cfdi:CfdiRelacionado "
              "UUID=\"11111111-2222-3333-4444-555555555555\"/></cfdi:CfdiRelacionados>"
              "<cfdi:CfdiRelacionados TipoRelacion=\"03\"><cfdi:CfdiRelacionado "
              "UUID=\"66666666-7777-8888-9999-000000000000\"/><cfdi:CfdiRelacionado "
              "UUID=\"AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE\"/></cfdi:CfdiRelacionados>");
  const fs::path archivo = carpeta / "nota.xml";
  // Imprime loads from a path, so the altered XML is written to a file first.
  std::ofstream(archivo) << nota;
  TPDFEngine engine;
  cfdi::TCFD cfd(cfdi::kCfdi40);
  const std::string texto = TextoPdf(Imprime(engine, archivo, carpeta, cfd));
  const std::string compacto = SinBlancos(texto);
  for (const char* visto :
       {"NOTA DE CRÉDITO", "Tipo de relación: 01 Nota de crédito de los documentos relacionados",
        "11111111-2222-3333-4444-555555555555",
        "Régimen fiscal: 601 General de Ley Personas Morales", "Uso CFDI: G03 Gastos en general",
        "04 Tarjeta de crédito", "PUE Pago en una sola exhibición", "01 No aplica"}) {
    EXPECT_NE(texto.find(visto), std::string::npos) << visto << "\n" << texto;
  }
  // The group "03" line is long and may wrap, so it is matched with blanks removed.
  for (const char* visto :
       {"Tipo de relación 03 Devolución de mercancía sobre facturas o traslados previos: "
        "66666666-7777-8888-9999-000000000000, AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"}) {
    EXPECT_NE(compacto.find(SinBlancos(visto)), std::string::npos) << visto << "\n" << texto;
  }
}

}  // namespace
}  // namespace zorbel::printing
