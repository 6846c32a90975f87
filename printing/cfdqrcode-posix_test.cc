/*
 * Checks how the verification QR codes of stamped invoices are built, from the text formats and
 * the values read out of a loaded document to the painted images. Each painted image is decoded
 * back with a ZbarOracle after a white border is added, and the test compares the result with the
 * expected text. Taking an image with TomaImagen empties the bitmap it came from, so later checks
 * expect a width of 0 until the next paint. Tests that need the sample fixtures skip when those
 * are absent.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "cfdi/cfd.h"
#include "cfdi/test_fixtures.h"
#include "printing/cfdqrcode.h"
#include "printing/zbar_oracle.h"
#include "util/file.h"
#include "util/settings.h"
#include "util/strings.h"

namespace zorbel::printing {
namespace {

// The CFDI address ends in "default.aspx?", so TextoQRCFDI can append "id=" right after it.
const std::string kDir = DireccionVerificacionCFDI(kHostVerificacionSat);

// The image with a white quiet zone around it, as the report layout leaves.
std::vector<std::string> DecodeBitmap(const Raster& bitmap) {
  // Built on the first call and reused by every later decode.
  static testing::ZbarOracle oracle;
  // The codes are painted with no margin of their own, so a 40-pixel white band is added on each
  // side: a 200x200 code becomes a 280x280 page with the symbol at (40,40) through (239,239).
  Raster page(bitmap.width() + 80, bitmap.height() + 80);
  page.StretchFrom(bitmap, 40, 40, bitmap.width(), bitmap.height());
  // Returns every symbol found; the callers assert that there is exactly one.
  return oracle.Decode(page);
}

// Invoices printed at once on several threads (the service's workers)
// each paint and take their own symbol: none takes another's, none an
// emptied one.
TEST(CfdQRCodeTest, CadaHiloPintaYTomaSuPropioCodigo) {
  std::vector<std::thread> hilos;
  // One counter per thread index, and each thread writes only its own slot, so the counters need
  // no lock.
  std::vector<int> fallos(4, 0);
  for (int h = 0; h < 4; ++h) {
    hilos.emplace_back([h, &fallos] {
      // Thread 2 gets "00000002-0000-…", so a symbol painted by another thread would not contain
      // this thread's uuid.
      const std::string uuid = "0000000" + std::to_string(h) + "-0000-0000-0000-000000000000";
      for (int i = 0; i < 200; ++i) {
        // A fresh reference to this thread's instance on each pass; it must persist across
        // iterations for the test to catch symbols being shared.
        TCodigoDeBarras& codigos = CodigoDeBarras();
        if (!codigos.GeneraQRCFDI("https://x.mx/", uuid, "EKU9003173C9", "XAXX010101000", "116.00",
                                  "ABCDEFGH")) {
          ++fallos[h];
          continue;
        }
        // The text is read before the image is taken, because taking the image moves the bitmap
        // out of the codes.
        const std::string texto = codigos.QRCFDI.code();
        const Raster imagen = TCodigoDeBarras::TomaImagen(codigos.BitmapCFDI);
        // A width other than kLado means the image was emptied, for example if another thread took
        // it first.
        if (texto.find(uuid) == std::string::npos || imagen.width() != TCodigoDeBarras::kLado) {
          ++fallos[h];
        }
      }
    });
  }
  for (std::thread& t : hilos) t.join();
  EXPECT_EQ(fallos, std::vector<int>(4, 0));
}

TEST(CfdQRCodeTest, TotalFormat) {
  struct Case {
    const char* total;
    const char* want;
  };
  // The value is padded with leading zeros to 17 characters: "1160" becomes "1160.000000" (11
  // characters) plus six zeros. Text that does not parse completely ("12,50", "abc", "") counts as
  // 0. " 7.1234567 " is trimmed and rounded to six decimals. An 18-character result is left as it
  // is, not cut.
  for (const Case& c :
       {Case{"1160", "0000001160.000000"}, Case{"0.50", "0000000000.500000"},
        Case{"1160.5", "0000001160.500000"}, Case{"", "0000000000.000000"},
        Case{"12,50", "0000000000.000000"}, Case{"abc", "0000000000.000000"},
        Case{" 7.1234567 ", "0000000007.123457"}, Case{"12345678901.5", "12345678901.500000"}}) {
    // Streaming the input names the failing case.
    EXPECT_EQ(TotalQR(c.total), c.want) << c.total;
  }
}

TEST(CfdQRCodeTest, ReceiverIdAndSealTail) {
  // A NumRegIdTrib made only of blanks falls back to the RFC.
  EXPECT_EQ(IdReceptorQR("XAXX010101000", "   "), "XAXX010101000");
  // A non-blank NumRegIdTrib wins and is returned untrimmed, with its leading space kept.
  EXPECT_EQ(IdReceptorQR("XEXX010101000", " 121585958"), " 121585958");
  EXPECT_EQ(ColaSelloQR("abcde"), "abcde");
  // The last 8 characters of a 20-character seal; a seal of 8 characters or fewer is returned
  // whole.
  EXPECT_EQ(ColaSelloQR("0123456789abcdefgh=="), "cdefgh==");
  EXPECT_EQ(ColaSelloQR("XXXXXXXXrH8/bw=="), "rH8/bw==");
}

TEST(CfdQRCodeTest, VerificationTexts) {
  // The fields always come in the order id, re, rr, tt, fe, with the total passed through TotalQR.
  EXPECT_EQ(TextoQRCFDI(kDir, "5FB2822E-396D-4725-8521-CDC4BDD20CCF", "EKU9003173C9",
                        "XIQB891116QE4", "1160", "XXXXXXXXrH8/bw=="),
            "https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?"
            "id=5FB2822E-396D-4725-8521-CDC4BDD20CCF&re=EKU9003173C9&rr=XIQB891116QE4"
            "&tt=0000001160.000000&fe=XXXXXXXXrH8/bw==");
  // "&" inside an RFC would end the parameter: it is written "&amp;".
  EXPECT_EQ(TextoQRCFDI("u?", "U", "H&E951128469", "A&B010101AAA", "1", "s"),
            "u?id=U&re=H&amp;E951128469&rr=A&amp;B010101AAA&tt=0000000001.000000&fe=s");
  // The Carta Porte address has no trailing "?", so TextoQRCartaPorte adds one; an empty origin
  // date still writes its key.
  EXPECT_EQ(TextoQRCartaPorte(DireccionVerificacionCartaPorte("https://h"), "CCC-1", "", "T"),
            "https://h/verificaccp/default.aspx?IdCCP=CCC-1&FechaOrig=&FechaTimb=T");
}

TEST(CfdQRCodeTest, HostComesFromTheSettings) {
  util::Settings s;
  s.set_use_environment(false);
  // With nothing set, the SAT host is used.
  EXPECT_EQ(HostVerificacion(s), "https://verificacfdi.facturaelectronica.sat.gob.mx");
  s.Set(util::setting::kQrUrlVerificacion, "https://pruebas.example/");
  // The trailing slash is dropped, so appending "/default.aspx?" gives a single slash.
  EXPECT_EQ(HostVerificacion(s), "https://pruebas.example");
  EXPECT_EQ(DireccionVerificacionCFDI(HostVerificacion(s)),
            "https://pruebas.example/default.aspx?");
}

// Builds a minimal stamped CFDI 4.0 with a total of 0.50, a stamp with UUID "U-1" and a
// five-character SelloCFD. The receptor and any extra complements are spliced in, and both Carta
// Porte namespaces are declared under the prefixes cartaporte31 and cp.
std::string Documento(const std::string& receptor, const std::string& complementos) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" "
         "xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" "
         "xmlns:cartaporte31=\"http://www.sat.gob.mx/CartaPorte31\" "
         "xmlns:cp=\"http://www.sat.gob.mx/CartaPorte30\" Version=\"4.0\" Total=\"0.50\">"
         "<cfdi:Emisor Rfc=\"EKU9003173C9\"/>" +
         receptor +
         "<cfdi:Complemento>"
         "<tfd:TimbreFiscalDigital Version=\"1.1\" UUID=\"U-1\" "
         "FechaTimbrado=\"2024-01-15T10:35:00\" "
         "SelloCFD=\"abcde\"/>" +
         complementos + "</cfdi:Complemento></cfdi:Comprobante>";
}

TEST(CfdQRCodeTest, ValuesOfAStampedDocument) {
  cfdi::TCFD cfd(cfdi::kCfdi40);
  ASSERT_TRUE(cfd.LoadXML(
      Documento("<cfdi:Receptor Rfc=\"XEXX010101000\" NumRegIdTrib=\"121585958\"/>",
                "<cartaporte31:CartaPorte IdCCP=\"CCC-1\"><cartaporte31:Ubicaciones>"
                "<cartaporte31:Ubicacion TipoUbicacion=\"Origen\" FechaHoraSalidaLlegada=\"A\"/>"
                "<cartaporte31:Ubicacion TipoUbicacion=\"Destino\" FechaHoraSalidaLlegada=\"B\"/>"
                "<cartaporte31:Ubicacion TipoUbicacion=\"Origen\" FechaHoraSalidaLlegada=\"C\"/>"
                "<cartaporte31:Ubicacion TipoUbicacion=\"origen\" FechaHoraSalidaLlegada=\"D\"/>"
                "</cartaporte31:Ubicaciones></cartaporte31:CartaPorte>")))
      << cfd.LastError();
  // Of the locations A (Origen), B (Destino), C (Origen) and D ("origen"), the later exact
  // "Origen" wins, so the result is C.
  DatosQR d = LeeDatosQR(cfd);
  EXPECT_TRUE(d.cfdi);
  EXPECT_EQ(d.uuid, "U-1");
  EXPECT_EQ(d.rfc_emisor, "EKU9003173C9");
  // The non-blank NumRegIdTrib replaces the Rfc.
  EXPECT_EQ(d.id_receptor, "121585958");
  EXPECT_EQ(d.total, "0.50");
  // The seal has only 5 characters, so it is kept whole.
  EXPECT_EQ(d.cola_sello, "abcde");
  EXPECT_TRUE(d.carta_porte);
  EXPECT_EQ(d.id_ccp, "CCC-1");
  EXPECT_EQ(d.fecha_origen, "C");  // the later "Origen"; the case must match
  EXPECT_EQ(d.fecha_timbrado, "2024-01-15T10:35:00");

  // No "Origen" at all; a Carta Porte 3.0 under another prefix.
  ASSERT_TRUE(
      cfd.LoadXML(Documento("<cfdi:Receptor Rfc=\"XAXX010101000\" NumRegIdTrib=\"  \"/>",
                            "<cp:CartaPorte IdCCP=\"CCC-2\"><cp:Ubicaciones>"
                            "<cp:Ubicacion TipoUbicacion=\"Destino\" FechaHoraSalidaLlegada=\"B\"/>"
                            "</cp:Ubicaciones></cp:CartaPorte>")));
  // The prefix "cp" contains neither complement name, so only the namespace match can recognise
  // this complement.
  d = LeeDatosQR(cfd);
  EXPECT_EQ(d.id_receptor, "XAXX010101000");
  EXPECT_TRUE(d.carta_porte);
  EXPECT_EQ(d.id_ccp, "CCC-2");
  // The origin date is cleared for each complement, so with no "Origen" it stays empty.
  EXPECT_EQ(d.fecha_origen, "");
}

TEST(CfdQRCodeTest, UnstampedDocumentGetsNoCode) {
  cfdi::TCFD cfd(cfdi::kCfdi40);
  ASSERT_TRUE(cfd.LoadXML(
      "<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" Version=\"4.0\" Total=\"1\">"
      "<cfdi:Emisor Rfc=\"EKU9003173C9\"/></cfdi:Comprobante>"));
  // With no TimbreFiscalDigital there is no stamp, so LeeDatosQR returns before reading the flags
  // or the complements.
  DatosQR d = LeeDatosQR(cfd);
  EXPECT_FALSE(d.cfdi);
  EXPECT_FALSE(d.carta_porte);
}

TEST(CfdQRCodeTest, SecondDocumentReplacesTheFirstImage) {
  TCodigoDeBarras codigos;
  ASSERT_TRUE(
      codigos.GeneraQRCFDI(kDir, "UUID-PRIMERO", "EKU9003173C9", "XIQB891116QE4", "1", "sello001"));
  ASSERT_TRUE(
      codigos.GeneraQRCFDI(kDir, "UUID-SEGUNDO", "EKU9003173C9", "XIQB891116QE4", "2", "sello002"));
  // Painting again replaces the first image, so only the second text decodes.
  auto got = DecodeBitmap(codigos.BitmapCFDI);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0],
            TextoQRCFDI(kDir, "UUID-SEGUNDO", "EKU9003173C9", "XIQB891116QE4", "2", "sello002"));
  // Edge to edge: the finder patterns touch the corners of the image.
  EXPECT_EQ(codigos.BitmapCFDI.Pixel(0, 0), kBlack);
  // Column 199 is the last one of the 200-pixel side.
  EXPECT_EQ(codigos.BitmapCFDI.Pixel(199, 0), kBlack);
  EXPECT_EQ(codigos.BitmapCFDI.Pixel(0, 199), kBlack);
  // The constructor sets error correction level M for both codes.
  EXPECT_EQ(codigos.QRCFDI.correctionLevel, TQRCodeECLevel::LEVEL_M);

  // The printed image moved out to the PDF: the codes hold no copy, the
  // Carta Porte's none at all until painted, and the next document's image
  // is the same as on fresh codes.
  const Raster impresa = TCodigoDeBarras::TomaImagen(codigos.BitmapCFDI);
  EXPECT_EQ(impresa.width(), 200);
  EXPECT_EQ(codigos.BitmapCFDI.width(), 0);
  EXPECT_EQ(codigos.BitmapCartaPorte.width(), 0);
  ASSERT_TRUE(
      codigos.GeneraQRCFDI(kDir, "UUID-TERCERO", "EKU9003173C9", "XIQB891116QE4", "3", "sello003"));
  TCodigoDeBarras nuevos;
  ASSERT_TRUE(
      nuevos.GeneraQRCFDI(kDir, "UUID-TERCERO", "EKU9003173C9", "XIQB891116QE4", "3", "sello003"));
  // Identical PNG bytes show that earlier paints leave nothing behind in a later image.
  EXPECT_EQ(codigos.BitmapCFDI.EncodePng(), nuevos.BitmapCFDI.EncodePng());
  EXPECT_EQ(codigos.BitmapCFDI.width(), 200);
}

TEST(CfdQRCodeTest, NonAsciiTextBecomesWindows1252) {
  TCodigoDeBarras codigos;
  ASSERT_TRUE(codigos.GeneraQRCFDI(kDir, "U", "MUÑ010101AB1", "XAXX010101000", "1", "s"));
  std::string want =
      util::Utf8ToCp1252(TextoQRCFDI(kDir, "U", "MUÑ010101AB1", "XAXX010101000", "1", "s"));
  EXPECT_EQ(codigos.QRCFDI.code(), want);
  // Ensures the text really holds the Windows-1252 byte for Ñ, so the test exercises the
  // conversion.
  EXPECT_NE(want.find('\xD1'), std::string::npos);
  auto got = DecodeBitmap(codigos.BitmapCFDI);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], want);
}

// Every stamped sample: the values read through the document model equal
// those found in the file's text, and the painted code reads back.
TEST(CfdQRCodeTest, EveryStampedSampleReadsBack) {
  // Skips the test when the sample fixtures are not available.
  if (!cfdi::testing::HaveSamples()) GTEST_SKIP() << "no fixtures";
  int stamped = 0;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(cfdi::testing::SamplesDir())) {
    if (entry.path().extension() != ".xml") continue;
    auto xml = util::ReadFile(entry.path());
    ASSERT_TRUE(xml);
    std::smatch uuid;
    // Finds the UUID of a TimbreFiscalDigital under any prefix; files without one are unstamped
    // and are skipped before loading.
    if (!std::regex_search(*xml, uuid,
                           std::regex(R"(<\w*:?TimbreFiscalDigital\b[^>]*\bUUID="([^"]*)\")"))) {
      continue;
    }
    cfdi::TCFD cfd(cfdi::kCfdi40);
    ASSERT_TRUE(cfd.LoadFile(entry.path())) << entry.path() << cfd.LastError();
    DatosQR d = LeeDatosQR(cfd);
    ASSERT_TRUE(d.cfdi) << entry.path();
    EXPECT_EQ(d.uuid, uuid[1].str()) << entry.path();
    std::smatch sello;
    // The seal with its surrounding whitespace left out; its last 8 bytes match the character
    // count because the seal is plain ASCII.
    ASSERT_TRUE(std::regex_search(*xml, sello, std::regex(R"(\bSelloCFD="\s*([^"]*?)\s*")")));
    std::string s = sello[1].str();
    EXPECT_EQ(d.cola_sello, s.size() > 8 ? s.substr(s.size() - 8) : s) << entry.path();

    TCodigoDeBarras codigos;
    std::string err;
    // The error text is streamed on failure to show why the paint failed.
    ASSERT_TRUE(codigos.GeneraQRCFDI(kDir, d.uuid, d.rfc_emisor, d.id_receptor, d.total,
                                     d.cola_sello, &err))
        << err;
    std::string text =
        TextoQRCFDI(kDir, d.uuid, d.rfc_emisor, d.id_receptor, d.total, d.cola_sello);
    auto got = DecodeBitmap(codigos.BitmapCFDI);
    ASSERT_EQ(got.size(), 1u) << entry.path();
    // The scanner returns the Windows-1252 bytes, not the UTF-8 source.
    EXPECT_EQ(got[0], util::Utf8ToCp1252(text)) << entry.path();
    if (d.carta_porte) {
      // Only IdCCP and the start of FechaOrig are checked in the decoded text.
      ASSERT_TRUE(codigos.GeneraQRCartaPorte(DireccionVerificacionCartaPorte(kHostVerificacionSat),
                                             d.id_ccp, d.fecha_origen, d.fecha_timbrado));
      got = DecodeBitmap(codigos.BitmapCartaPorte);
      ASSERT_EQ(got.size(), 1u);
      EXPECT_NE(got[0].find("IdCCP=" + d.id_ccp + "&FechaOrig="), std::string::npos) << got[0];
    }
    ++stamped;
  }
  // Requiring more than 10 stamped samples makes an empty fixture tree fail instead of passing
  // without checks.
  EXPECT_GT(stamped, 10);
}

TEST(CfdQRCodeTest, SampleWithAmpersandInTheIssuerRfc) {
  if (!cfdi::testing::HaveSamples()) GTEST_SKIP() << "no fixtures";
  cfdi::TCFD cfd(cfdi::kCfdi40);
  ASSERT_TRUE(
      cfd.LoadFile(cfdi::testing::SamplesDir() / "cfdi40/he951128469_ingreso_iva16_stamped.xml"));
  DatosQR d = LeeDatosQR(cfd);
  EXPECT_EQ(d.rfc_emisor, "H&E951128469");
  std::string text = TextoQRCFDI(kDir, d.uuid, d.rfc_emisor, d.id_receptor, d.total, d.cola_sello);
  // The sample's issuer RFC contains "&", which must appear as "&amp;" between "&re=" and "&rr=".
  EXPECT_NE(text.find("&re=H&amp;E951128469&rr="), std::string::npos) << text;
}

}  // namespace
}  // namespace zorbel::printing
