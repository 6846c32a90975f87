// zorbel-admin cadena: the printed text is the SAT's cadena of the file,
// byte for byte, with nothing added.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "admin/comandos.h"
#include "admin/prueba_comando.h"
#include "rutas_compilacion.h"
#include "util/file.h"

namespace zorbel::admin {
namespace {

namespace fs = std::filesystem;

using prueba::Salida;

// Runs CmdCadena through prueba::CorrerSinAjustes; the Salida carries the exit code (codigo) and
// both captured streams (out, err).
Salida Correr(Args args) {
  return prueba::CorrerSinAjustes(CmdCadena, args);
}

// ZORBEL_FIXTURES overrides the build-time folder only when it is set and non-empty; an empty
// value falls back to ZORBEL_FIXTURES_DIR.
fs::path Muestras() {
  const char* env = std::getenv("ZORBEL_FIXTURES");
  fs::path base = env != nullptr && *env != '\0' ? fs::path(env) : fs::path(ZORBEL_FIXTURES_DIR);
  return base / "samples";
}

TEST(CadenaAdminTest, PrintsTheCadenaAndTheStampsExactly) {
  fs::path xml = Muestras() / "cfdi40" / "CfdiUtils-cfdi40-real.xml";
  // Only this sample is checked for presence; the expected texts and the 3.3 sample are taken to
  // come with it.
  if (!fs::exists(xml)) GTEST_SKIP() << "fixtures absent";
  Salida s = Correr({xml.string()});
  ASSERT_EQ(s.codigo, 0) << s.err;
  // Whole strings are compared, so any trailing newline or other extra byte fails the test.
  EXPECT_EQ(s.out, *util::ReadFile(Muestras() / "cfdi40" / "CfdiUtils-cfdi40-real.cadena.txt"));
  s = Correr({"--timbre", xml.string()});
  ASSERT_EQ(s.codigo, 0) << s.err;
  EXPECT_EQ(s.out, *util::ReadFile(Muestras() / "cfdi40" / "CfdiUtils-cfdi40-real.tfd.cadena.txt"));

  fs::path de33 = Muestras() / "cfdi33" / "cfdv33-iedu.xml";
  s = Correr({de33.string()});
  ASSERT_EQ(s.codigo, 0) << s.err;
  EXPECT_EQ(s.out, *util::ReadFile(Muestras() / "cfdi33" / "cfdv33-iedu.cadena.txt"));
  // An unstamped document has no stamp cadena: said, and a failure.
  s = Correr({"--timbre", de33.string()});
  EXPECT_EQ(s.codigo, 1);
  EXPECT_EQ(s.out, "");
  EXPECT_NE(s.err.find("no está timbrado"), std::string::npos) << s.err;
}

// Printed all the same, with a warning each: no issuer, a complement the
// SAT's transform does not know, two stamps.
TEST(CadenaAdminTest, WarnsOfWhatTheCadenaCannotVouchFor) {
  // One document triggers all three warnings: no Emisor, an unknown complement, and the same stamp
  // written twice.
  fs::path xml = fs::temp_directory_path() / "zorbel-cadena-avisos.xml";
  const std::string tfd =
      R"(<tfd:TimbreFiscalDigital xmlns:tfd="http://www.sat.gob.mx/TimbreFiscalDigital" )"
      R"(Version="1.1" UUID="U" FechaTimbrado="F" RfcProvCertif="R" SelloCFD="S" )"
      R"(NoCertificadoSAT="N"/>)";
  ASSERT_TRUE(util::WriteFileAtomic(
      xml, R"(<cfdi:Comprobante xmlns:cfdi="http://www.sat.gob.mx/cfd/4" Version="4.0">)"
           R"(<cfdi:Complemento><x:Propio xmlns:x="urn:propio"/>)" +
               tfd + tfd + "</cfdi:Complemento></cfdi:Comprobante>"));
  Salida s = Correr({xml.string()});
  EXPECT_EQ(s.codigo, 0) << s.err;
  // Only Version is set, so the cadena is that value among empty fields; x:Propio has no text and
  // adds nothing.
  EXPECT_EQ(s.out, "||4.0||||||||||");
  EXPECT_NE(s.err.find("no tiene emisor"), std::string::npos) << s.err;
  EXPECT_NE(s.err.find("no conoce el complemento x:Propio (urn:propio)"), std::string::npos)
      << s.err;
  s = Correr({"--timbre", xml.string()});
  // The file is removed right after the last run that reads it.
  fs::remove(xml);
  EXPECT_EQ(s.codigo, 0) << s.err;
  // Both stamps are identical, so this checks the field order, not which stamp was picked.
  EXPECT_EQ(s.out, "||1.1|U|F|R|S|N||");
  EXPECT_NE(s.err.find("2 timbres; se usa el último"), std::string::npos) << s.err;
}

TEST(CadenaAdminTest, RefusesBadCallsAndBadFiles) {
  // Exit 2 for each bad call: no file, an unknown option, or a second file.
  EXPECT_EQ(Correr({}).codigo, 2);
  EXPECT_EQ(Correr({"--otra", "a.xml"}).codigo, 2);
  EXPECT_EQ(Correr({"a.xml", "b.xml"}).codigo, 2);

  // A missing file fails while being read: exit 1, nothing on standard output.
  Salida s = Correr({"/no/existe.xml"});
  EXPECT_EQ(s.codigo, 1);
  EXPECT_EQ(s.out, "");
  EXPECT_NE(s.err.find("zorbel-admin cadena: "), std::string::npos);

  fs::path malo = fs::temp_directory_path() / "zorbel-cadena-malo.xml";
  // The right element name in another namespace; the version check rejects it before any cadena is
  // built.
  ASSERT_TRUE(util::WriteFileAtomic(malo, R"(<Comprobante xmlns="urn:otro" Version="4.0"/>)"));
  s = Correr({malo.string()});
  fs::remove(malo);
  EXPECT_EQ(s.codigo, 1);
  EXPECT_EQ(s.out, "");
  EXPECT_NE(s.err.find("no es un comprobante"), std::string::npos) << s.err;
}

}  // namespace
}  // namespace zorbel::admin
