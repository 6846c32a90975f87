// zorbel-admin pdf (and the other commands that read a CFDI file): what
// they refuse to read or to write, and the mark of a document without a
// stamp, on a SQLite program folder.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include "admin/archivos_ajenos_prueba.h"
#include "admin/comandos.h"
#include "admin/prueba_comando.h"
#include "cfdi/test_fixtures.h"
#include "db/database.h"
#include "db/esquema.h"
#include "printing/disenos.h"
#include "printing/pdf_prueba.h"
#include "util/file.h"
#include "util/plataforma.h"
#include "util/strings.h"

namespace zorbel::admin {
namespace {

namespace fs = std::filesystem;

using prueba::Salida;

class PdfAdminTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!cfdi::testing::HaveSamples()) GTEST_SKIP() << "no SAT samples";
    carpeta_ = fs::temp_directory_path() /
               ("zorbel-admin-pdf-" + std::to_string(util::IdDeEsteProceso()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(carpeta_);
    fs::create_directories(carpeta_);
    ajustes_.set_use_environment(false);
    ajustes_.Set(util::setting::kBdMotor, "sqlite");
    ajustes_.Set(util::setting::kBdArchivo, "zorbel.db");
    bd_ = db::Open(ajustes_, carpeta_.string(), db::Apertura::kCrear);
    db::CrearEsquema(*bd_);
    std::string err;
    ASSERT_TRUE(printing::InstalarDisenos(carpeta_, false, &err)) << err;
    muestra_ =
        *util::ReadFile(cfdi::testing::SamplesDir() / "cfdi40" / "CfdiUtils-cfdi40-real.xml");
    xml_ = Escribe("factura.xml", muestra_);
  }
  void TearDown() override {
    bd_.reset();
    if (!carpeta_.empty()) fs::remove_all(carpeta_);
  }

  fs::path Escribe(const std::string& nombre, const std::string& texto) {
    EXPECT_TRUE(util::WriteFileAtomic(carpeta_ / nombre, texto));
    return carpeta_ / nombre;
  }

  Salida Correr(prueba::Comando comando, Args args) {
    return prueba::Correr(comando, args, ajustes_, carpeta_);
  }

  // An invoice record with the sample's identity, one field changed.
  void Registro(const std::string& serie, const std::string& rfccliente, const std::string& uuid) {
    bd_->Execute(
        "INSERT INTO facturas (idempresa, serie, numfactura, tipofactura, rfcempresa, rfccliente,"
        " uuid) VALUES (:idempresa, :serie, 52375239, 'Cliente', 'ISD950921HE5', :rfccliente,"
        " :uuid)",
        {{"idempresa", int64_t{++registros_}},
         {"serie", serie},
         {"rfccliente", rfccliente},
         {"uuid", uuid}});
  }

  fs::path carpeta_;
  util::Settings ajustes_;
  std::unique_ptr<db::Database> bd_;
  std::string muestra_;
  fs::path xml_;
  int registros_ = 0;  // each its own company, so the same folio may repeat
};

// The output may never destroy the document or anything that is not a
// file of its own: the very file (by its name or a link), a name ending in
// ".xml", a device, a folder.
TEST_F(PdfAdminTest, OutputThatWouldDestroyAFileIsRefused) {
  fs::create_directories(carpeta_ / "carpeta");
  struct Caso {
    fs::path salida;
    std::string motivo;
  };
  std::vector<Caso> casos = {
      {xml_, "termina en .xml"},
      {carpeta_ / "copia.XML", "termina en .xml"},
      {carpeta_ / "carpeta", "existe y no es un archivo común"},
  };
  for (const fs::path& ajena : prueba::SalidasAjenas(carpeta_, xml_)) {
    casos.push_back({ajena, "existe y no es un archivo común"});
  }
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.salida.string());
    const fs::file_type antes = fs::symlink_status(c.salida).type();
    const Salida s = Correr(CmdPdf, {xml_.string(), c.salida.string()});
    EXPECT_EQ(s.codigo, 2);
    EXPECT_EQ(s.err,
              "zorbel-admin pdf: la salida " + c.salida.string() + " " + c.motivo +
                  (c.motivo == "termina en .xml" ? "; el PDF no se escribe sobre un XML" : "") +
                  "\n");
    EXPECT_EQ(fs::symlink_status(c.salida).type(), antes);
  }
  EXPECT_EQ(*util::ReadFile(xml_), muestra_);
  // A hard link is the same file under another name.
  fs::create_hard_link(xml_, carpeta_ / "duro.pdf");
  const Salida s = Correr(CmdPdf, {xml_.string(), (carpeta_ / "duro.pdf").string()});
  EXPECT_EQ(s.codigo, 2);
  EXPECT_NE(s.err.find("es el mismo archivo que el CFDI"), std::string::npos) << s.err;
  EXPECT_EQ(*util::ReadFile(xml_), muestra_);
}

// A layout, or the document `estado` asks about, that is no regular file
// (a device, a folder, a FIFO) is named as what it is, not as missing; a
// FIFO never blocks.
TEST_F(PdfAdminTest, AnInputThatIsNoFileIsNamedAsWhatItIs) {
  std::vector<prueba::NoRegular> kCasos = prueba::EntradasNoRegulares(carpeta_);
  kCasos.push_back({carpeta_, "una carpeta"});
  for (const auto& caso : kCasos) {
    SCOPED_TRACE(caso.ruta.string());
    const std::string dicho = caso.ruta.string() + " no es un archivo regular: es " + caso.clase;
    Salida s = Correr(
        CmdPdf, {xml_.string(), (carpeta_ / "f.pdf").string(), "--plantilla", caso.ruta.string()});
    EXPECT_EQ(s.codigo, 1);
    EXPECT_NE(s.err.find(dicho), std::string::npos) << s.err;
    EXPECT_EQ(s.err.find("No existe"), std::string::npos) << s.err;
    EXPECT_FALSE(fs::exists(carpeta_ / "f.pdf"));
    s = Correr(CmdEstado, {caso.ruta.string()});
    EXPECT_EQ(s.codigo, 1);
    EXPECT_EQ(s.err, "zorbel-admin: " + dicho + "\n");
  }
}

// A version this program does not know is not read as if it were 4.0 by
// any command.
TEST_F(PdfAdminTest, UnknownVersionsAreRefusedByEveryReader) {
  const std::string v99 =
      util::ReplaceText(muestra_, "Version=\"4.0\" Serie", "Version=\"9.9\" Serie");
  ASSERT_NE(v99, muestra_);
  const fs::path xml = Escribe("v99.xml", v99);
  const std::string motivo = xml.string() + " es versión \"9.9\"; solo se leen CFDI 3.3 y 4.0\n";
  Salida s = Correr(CmdPdf, {xml.string(), (carpeta_ / "v99.pdf").string()});
  EXPECT_EQ(s.codigo, 1);
  EXPECT_EQ(s.err, "zorbel-admin pdf: " + motivo);
  EXPECT_FALSE(fs::exists(carpeta_ / "v99.pdf"));
  s = Correr(CmdCadena, {xml.string()});
  EXPECT_EQ(s.codigo, 1);
  EXPECT_EQ(s.out, "");
  EXPECT_EQ(s.err, "zorbel-admin cadena: " + motivo);
  s = Correr(CmdCadena, {"--timbre", xml.string()});
  EXPECT_EQ(s.codigo, 1);
  EXPECT_EQ(s.err, "zorbel-admin cadena: " + motivo);
  s = Correr(CmdQr, {"--cfdi", xml.string(), (carpeta_ / "v99.png").string()});
  EXPECT_EQ(s.codigo, 1);
  EXPECT_EQ(s.err, "zorbel-admin qr: " + motivo);
  EXPECT_FALSE(fs::exists(carpeta_ / "v99.png"));
  // 4.0 in the namespace of 3.3.
  const fs::path mezcla =
      Escribe("mezcla.xml", util::ReplaceText(muestra_, "http://www.sat.gob.mx/cfd/4\"",
                                              "http://www.sat.gob.mx/cfd/3\""));
  s = Correr(CmdCadena, {mezcla.string()});
  EXPECT_EQ(s.codigo, 1);
  EXPECT_NE(s.err.find("en el espacio de nombres de otra versión"), std::string::npos) << s.err;
}

// --factura reads that invoice's record into the print: one that does not
// exist, or that is another document's, is refused rather than mixed in.
TEST_F(PdfAdminTest, RecordOfAnotherDocumentIsRefused) {
  const fs::path pdf = carpeta_ / "factura.pdf";
  Salida s = Correr(CmdPdf, {xml_.string(), pdf.string(), "--factura", "999999"});
  EXPECT_EQ(s.codigo, 1);
  EXPECT_EQ(s.err, "zorbel-admin pdf: no existe la factura con IDFACTURA 999999; no se imprime\n");
  const std::string uuid = "C2832671-DA6D-11EF-A83D-00155D012007";
  Registro("B", "COSC8001137NA", "");           // idfactura 1: another series
  Registro("O", "XAXX010101000", "");           // 2: another customer
  Registro("O", "cosc8001137na ", uuid);        // 3: this one
  Registro("O", "COSC8001137NA", "OTRO-UUID");  // 4: another stamp
  s = Correr(CmdPdf, {xml_.string(), pdf.string(), "--factura", "1"});
  EXPECT_EQ(s.codigo, 1);
  EXPECT_EQ(s.err,
            "zorbel-admin pdf: la factura con IDFACTURA 1 no es la de este CFDI: la serie del "
            "registro es \"B\" y el del documento \"O\"; no se imprime\n");
  s = Correr(CmdPdf, {xml_.string(), pdf.string(), "--factura", "2"});
  EXPECT_EQ(s.codigo, 1);
  EXPECT_NE(s.err.find("el RFC del receptor del registro es \"XAXX010101000\""), std::string::npos)
      << s.err;
  s = Correr(CmdPdf, {xml_.string(), pdf.string(), "--factura", "4"});
  EXPECT_EQ(s.codigo, 1);
  EXPECT_NE(s.err.find("el UUID del registro es \"OTRO-UUID\""), std::string::npos) << s.err;
  EXPECT_FALSE(fs::exists(pdf));
  s = Correr(CmdPdf, {xml_.string(), pdf.string(), "--factura", "3"});
  EXPECT_EQ(s.codigo, 0) << s.err;
  EXPECT_TRUE(fs::is_regular_file(pdf));
}

// How many pictures the PDF draws (the SAT code, and our logo when it is there).
int Imagenes(const fs::path& pdf) {
  const std::string bytes = *util::ReadFile(pdf);
  int n = 0;
  for (size_t i = bytes.find("/Subtype /Image"); i != std::string::npos;
       i = bytes.find("/Subtype /Image", i + 1)) {
    ++n;
  }
  return n;
}

// Another issuer's document prints its issuer from the document: never our
// street nor our logo under their name. Ours prints our company record and
// logo, and finds its invoice record by its UUID (any case) or by the folio
// --factura names, so the receiver's address of the record is printed.
TEST_F(PdfAdminTest, OurRecordsAndLogoOnlyOnOurDocuments) {
  if (!printing::prueba::HayHerramientas()) GTEST_SKIP() << "poppler-utils missing";
  std::string err;
  ASSERT_TRUE(printing::InstalarDisenos(carpeta_, false, &err, printing::LogoDemo::instalar))
      << err;
  bd_->Execute(
      "INSERT INTO empresas (idempresa, rfcempresa, razonsocial, calle) VALUES (1, :rfc,"
      " 'NUESTRA EMPRESA', 'CALLE NUESTRA')",
      {{"rfc", std::string("EKU9003173C9")}});
  Registro("O", "COSC8001137NA", "c2832671-da6d-11ef-a83d-00155d012007");  // idfactura 1
  bd_->Execute("UPDATE facturas SET domiciliocliente = 'CALLE DEL CLIENTE'");
  const fs::path pdf = carpeta_ / "r.pdf";

  Salida s = Correr(CmdPdf, {xml_.string(), pdf.string()});
  ASSERT_EQ(s.codigo, 0) << s.err;
  std::string texto = printing::prueba::TextoPdf(pdf);
  EXPECT_NE(texto.find("ISD950921HE5"), std::string::npos) << texto;
  EXPECT_EQ(texto.find("CALLE NUESTRA"), std::string::npos) << texto;
  EXPECT_EQ(texto.find("CALLE DEL CLIENTE"), std::string::npos) << texto;
  EXPECT_EQ(Imagenes(pdf), 1);  // the SAT code alone

  bd_->Execute("UPDATE empresas SET rfcempresa = ' isd950921he5'");
  const struct {
    std::vector<std::string> factura;
  } kPropios[] = {{{}}, {{"--factura", "O52375239"}}, {{"--factura", "1"}}};
  for (const auto& caso : kPropios) {
    Args args = {xml_.string(), pdf.string()};
    args.insert(args.end(), caso.factura.begin(), caso.factura.end());
    SCOPED_TRACE(caso.factura.empty() ? "by UUID" : caso.factura[1]);
    s = Correr(CmdPdf, args);
    ASSERT_EQ(s.codigo, 0) << s.err;
    EXPECT_EQ(s.err, "");
    texto = printing::prueba::TextoPdf(pdf);
    EXPECT_NE(texto.find("CALLE NUESTRA"), std::string::npos) << texto;
    EXPECT_NE(texto.find("CALLE DEL CLIENTE"), std::string::npos) << texto;
    EXPECT_EQ(Imagenes(pdf), 2);
  }

  s = Correr(CmdPdf, {xml_.string(), pdf.string(), "--factura", "O1"});
  EXPECT_EQ(s.codigo, 1);
  EXPECT_EQ(s.err, "zorbel-admin pdf: no existe la factura con folio O1; no se imprime\n");
  for (const char* mal : {"O", "1O", "-1", "0", " O1", "O99999999999999999999"}) {
    s = Correr(CmdPdf, {xml_.string(), pdf.string(), "--factura", mal});
    EXPECT_EQ(s.codigo, 2) << mal;
    EXPECT_EQ(s.err,
              std::string("zorbel-admin pdf: --factura lleva un IDFACTURA (número entero positivo) "
                          "o un folio (la serie seguida del número, como A1): ") +
                  mal + "\n");
  }
}

// A document without a stamp has no fiscal validity: it still prints, with
// that said across every sheet; a stamped one carries no such mark.
TEST_F(PdfAdminTest, UnstampedDocumentPrintsMarked) {
  if (!printing::prueba::HayHerramientas()) GTEST_SKIP() << "poppler-utils missing";
  const size_t ini = muestra_.find("<cfdi:Complemento>");
  const size_t fin = muestra_.find("</cfdi:Complemento>");
  ASSERT_NE(fin, std::string::npos);
  const fs::path sin = Escribe(
      "sin.xml", muestra_.substr(0, ini) + muestra_.substr(fin + strlen("</cfdi:Complemento>")));
  Salida s = Correr(CmdPdf, {sin.string(), (carpeta_ / "sin.pdf").string()});
  ASSERT_EQ(s.codigo, 0) << s.err;
  EXPECT_NE(s.err.find("no está timbrado; se imprime marcado \"SIN VALIDEZ FISCAL: NO TIMBRADO\""),
            std::string::npos)
      << s.err;
  const int hojas = printing::prueba::Paginas(carpeta_ / "sin.pdf");
  ASSERT_GE(hojas, 1);
  const std::string marca = "SIN VALIDEZ FISCAL: NO TIMBRADO";
  for (int h = 1; h <= hojas; ++h) {
    const std::string texto = printing::prueba::TextoPdf(
        carpeta_ / "sin.pdf", "-f " + std::to_string(h) + " -l " + std::to_string(h));
    EXPECT_NE(texto.find(marca), std::string::npos) << h;  // at the top edge
  }
  // Drawn twice a sheet: across it (a reader of the text skips the turned
  // text, so it is counted in the inflated content) and at its top edge.
  const std::string bytes = printing::prueba::ContenidoPdf(carpeta_ / "sin.pdf");
  int veces = 0;
  for (size_t i = bytes.find("(" + marca + ") Tj"); i != std::string::npos;
       i = bytes.find("(" + marca + ") Tj", i + 1)) {
    ++veces;
  }
  EXPECT_EQ(veces, 2 * hojas);
  s = Correr(CmdPdf, {xml_.string(), (carpeta_ / "con.pdf").string()});
  ASSERT_EQ(s.codigo, 0) << s.err;
  EXPECT_EQ(printing::prueba::TextoPdf(carpeta_ / "con.pdf").find("SIN VALIDEZ"),
            std::string::npos);
}

}  // namespace
}  // namespace zorbel::admin
