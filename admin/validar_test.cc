// zorbel-admin validar: one line per finding, the count last, exit 0 when
// the document passes, 1 when it does not, 2 for a bad call.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "admin/comandos.h"
#include "admin/prueba_comando.h"
#include "rutas_compilacion.h"
#include "util/file.h"

namespace zorbel::admin {
namespace {

namespace fs = std::filesystem;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

using prueba::Salida;

// Runs CmdValidar through the shared test helper, which gathers the exit code and both output
// streams as a Salida.
Salida Correr(Args args) {
  return prueba::CorrerSinAjustes(CmdValidar, args);
}

// Samples come from ZORBEL_FIXTURES when it is set and non-empty, otherwise from the build-time
// fixtures folder, and always from its "samples" subfolder.
fs::path Muestras() {
  const char* env = std::getenv("ZORBEL_FIXTURES");
  fs::path base = env != nullptr && *env != '\0' ? fs::path(env) : fs::path(ZORBEL_FIXTURES_DIR);
  return base / "samples";
}

TEST(ValidarAdminTest, AStampedDocumentPassesAndAFaultyOneFails) {
  const fs::path bueno = Muestras() / "cfdi40" / "CfdiUtils-cfdi40-real.xml";
  // A checkout without the samples skips this test rather than failing it.
  if (!fs::exists(bueno)) GTEST_SKIP() << "fixtures absent";
  Salida s = Correr({bueno.string()});
  EXPECT_EQ(s.codigo, 0) << s.out << s.err;
  // The real stamped sample passes with four warnings and no errors. The first line printed is the
  // CFDI40126 warning, so that warning leads the findings.
  EXPECT_THAT(s.out, StartsWith("AVISO CFDI40126: "));
  EXPECT_THAT(s.out, EndsWith("\nErrores: 0, avisos: 4\n"));

  // Sealed with a FIEL, dated before CFDI 4.0, stamped ten days late.
  s = Correr({(Muestras() / "cfdi40" / "xiqb891116qe4_ingreso_iva16_stamped.xml").string()});
  // This sample fails on four errors; the certificate being a FIEL rather than a seal certificate
  // is one of them, reported as code 306.
  EXPECT_EQ(s.codigo, 1);
  EXPECT_THAT(s.out, HasSubstr("\n306: El certificado 30001000000400002311 no es un Certificado "
                               "de Sello Digital (Certificado FIEL).\n"));
  EXPECT_THAT(s.out, EndsWith("\nErrores: 4, avisos: 4\n"));
}

// In Complemento: an element of no SAT complement (another namespace, a
// schema) fails the document; one of a SAT complement whose schema is not
// carried is a note.
TEST(ValidarAdminTest, AComplementOfAnotherNamespaceFails) {
  const fs::path bueno = Muestras() / "cfdi40" / "CfdiUtils-cfdi40-real.xml";
  const std::optional<std::string> texto = util::ReadFile(bueno);
  if (!texto) GTEST_SKIP() << "fixtures absent";
  // Each case gives the element put into Complemento, the exit code it must give and a line the
  // output must contain.
  const struct {
    const char* elemento;
    int codigo;
    const char* linea;
  } kCasos[] = {
      {R"(<x:Dato xmlns:x="urn:ajeno"/>)", 1,
       "301: Estructura del comprobante incorrecta (línea 26): {urn:ajeno}Dato no es un "
       "complemento del SAT para CFDI 4.0 y no puede ir en Complemento.\n"},
      {R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"/>)", 1,
       "}schema no es un complemento del SAT para CFDI 4.0 y no puede ir en Complemento.\n"},
      {R"(<leyendasFisc:LeyendasFiscales xmlns:leyendasFisc="http://www.sat.gob.mx/leyendasFiscales" version="1.0"/>)",
       0,
       "AVISO 301: Complemento no verificado (línea 26): "
       "{http://www.sat.gob.mx/leyendasFiscales}LeyendasFiscales es del complemento del SAT "
       "leyendas fiscales, cuyo esquema no está incluido; lo revisa el PAC.\n"},
  };
  // One temporary file is rewritten for each case and removed after the loop.
  const fs::path archivo = fs::path(::testing::TempDir()) / "validar_complemento.xml";
  for (const auto& caso : kCasos) {
    std::string xml = *texto;
    const std::string marca = "<cfdi:Complemento>";
    xml.insert(xml.find(marca) + marca.size(), caso.elemento);
    ASSERT_TRUE(util::WriteFileAtomic(archivo, xml));
    // The seal covers the complements: not checked here.
    const Salida s = Correr({"--sin-sello", archivo.string()});
    EXPECT_EQ(s.codigo, caso.codigo) << caso.elemento << "\n" << s.out;
    EXPECT_THAT(s.out, HasSubstr(caso.linea)) << caso.elemento;
  }
  fs::remove(archivo);
}

// A payment receipt's faults come with their CRP codes, as the CFDI's
// with theirs.
TEST(ValidarAdminTest, APaymentReceiptFaultIsToldWithItsCode) {
  const fs::path recibo = Muestras() / "cfdi40" / "created-cfdi40-pago20-valid.xml";
  const std::optional<std::string> texto = util::ReadFile(recibo);
  if (!texto) GTEST_SKIP() << "fixtures absent";
  Salida s = Correr({"--sin-sello", recibo.string()});
  // The unchanged receipt carries only a warning about the ordering account's RFC. No line after
  // the first begins with a bare CRP code, since warnings start with "AVISO ".
  EXPECT_THAT(s.out, HasSubstr("AVISO CRP20222: Pago 1: el RfcEmisorCtaOrd BMI9704113PA no se "
                               "busca en la lista de RFC inscritos del SAT"));
  EXPECT_THAT(s.out, Not(HasSubstr("\nCRP")));

  std::string xml = *texto;
  const std::string forma = "FormaDePagoP=\"03\"";
  ASSERT_NE(xml.find(forma), std::string::npos);
  // Payment form "99" (to be defined) is refused by CRP20212, so the changed receipt exits 1.
  xml.replace(xml.find(forma), forma.size(), "FormaDePagoP=\"99\"");
  const fs::path archivo = fs::path(::testing::TempDir()) / "validar_recibo.xml";
  ASSERT_TRUE(util::WriteFileAtomic(archivo, xml));
  s = Correr({"--sin-sello", archivo.string()});
  EXPECT_EQ(s.codigo, 1) << s.out;
  EXPECT_THAT(s.out, HasSubstr("\nCRP20212: Pago 1: FormaDePagoP no puede ser 99 (Por definir): "
                               "indique la forma en que se recibió el pago.\n"));
  fs::remove(archivo);
}

// No argument, an unknown option such as "--sello", or two files all exit 2. A missing file exits
// 1 with the reading error on standard error.
TEST(ValidarAdminTest, BadCallsAndMissingFiles) {
  EXPECT_EQ(Correr({}).codigo, 2);
  EXPECT_EQ(Correr({"--sello", "a.xml"}).codigo, 2);
  EXPECT_EQ(Correr({"a.xml", "b.xml"}).codigo, 2);
  const Salida s = Correr({"--sin-sello", "/no/existe.xml"});
  EXPECT_EQ(s.codigo, 1);
  EXPECT_EQ(s.err, "zorbel-admin validar: no existe el archivo /no/existe.xml\n");
}

}  // namespace
}  // namespace zorbel::admin
