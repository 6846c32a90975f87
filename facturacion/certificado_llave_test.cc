// The certificate and key steps over a fake crypto library and prompt, with
// real files in a temporary program folder.
#include "facturacion/certificado_llave.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <stdexcept>

#include "facturacion/dobles_prueba.h"

namespace zorbel::facturacion {
namespace {

namespace fs = std::filesystem;

// Records every certificate path read, every key path and password tried, and throws unless the
// password equals clave_buena; RevisarLlave always passes.
class CriptoFalsa final : public Criptografia {
 public:
  CertificadoLeido LeerCertificado(const fs::path& archivo) override {
    leidos.push_back(archivo);
    return cer;
  }
  std::shared_ptr<const crypto::LlaveAbierta> AbrirLlave(const fs::path& archivo,
                                                         const std::string& clave) override {
    llaves.push_back(archivo);
    claves.push_back(clave);
    if (clave != clave_buena)
      throw std::runtime_error("La clave de la llave privada fue incorrecta");
    return std::make_shared<const crypto::LlaveAbierta>();
  }
  std::string RevisarLlave(const crypto::TX509Certificate&, const crypto::LlaveAbierta&,
                           const util::DateTime&) override {
    return "";
  }
  CertificadoLeido cer;
  std::string clave_buena = "12345678a";
  std::vector<fs::path> leidos, llaves;
  std::vector<std::string> claves;
};

class CertificadoLlaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    // A random suffix keeps concurrent runs from sharing or deleting each other's folder.
    carpeta_ = fs::temp_directory_path() / ("zorbel_cer_" + std::to_string(rd()));
    fs::create_directories(carpeta_ / "Cert");
    // The trailing "/" is why the expected RutaCertificados texts are carpeta_ plus "/" or
    // "/Cert/".
    c_.estado.constantes.CarpetaPrograma = carpeta_.string() + "/";
    // Padded to prove the name is trimmed before it is looked up.
    c_.estado.empresa.NomArchivoCSD = " CSD.cer ";
    c_.estado.empresa.NomArchivoLlave = "CSD.key";
    // The certificate every test reads unless it changes it: a CSD (kind 2) with validity given in
    // UTC.
    cripto_.cer.SerialNumberText = "30001000000500003416";
    cripto_.cer.ValidFromUtc = 1684410231;  // 2023-05-18 11:43:51 UTC
    cripto_.cer.ValidToUtc = 1798761599;    // 2026-12-31 23:59:59 UTC
    cripto_.cer.Tipo = 2;
  }
  void TearDown() override { fs::remove_all(carpeta_); }
  // One byte is enough: only the file's existence matters, since the fake never reads it.
  void Crear(const fs::path& p) { std::ofstream(p) << "x"; }

  fs::path carpeta_;
  Corrida c_;
  CriptoFalsa cripto_;
  PromptGrabado prompt_;
};

// First only Cert holds the file; after the second Crear both do, and the program folder is
// chosen.
TEST_F(CertificadoLlaveTest, CertificateInTheProgramFolderFirstThenCert) {
  Crear(carpeta_ / "Cert" / "CSD.cer");
  CargarCertificado(c_, cripto_, prompt_, util::ZonaHoraria::Utc());
  EXPECT_EQ(c_.estado.certificado.RutaCertificados, carpeta_.string() + "/Cert/");
  EXPECT_EQ(cripto_.leidos.at(0), carpeta_ / "Cert" / "CSD.cer");

  Crear(carpeta_ / "CSD.cer");
  CargarCertificado(c_, cripto_, prompt_, util::ZonaHoraria::Utc());
  EXPECT_EQ(c_.estado.certificado.RutaCertificados, carpeta_.string() + "/");
  EXPECT_EQ(c_.estado.certificado.NoCertificado, "30001000000500003416");
  EXPECT_EQ(c_.estado.certificado.VigenciaDesde, "18/05/2023 11:43:51 (UTC)");
  EXPECT_EQ(c_.estado.certificado.VigenciaHasta, "31/12/2026 23:59:59 (UTC)");
  EXPECT_TRUE(prompt_.mostrados.empty());
}

// The validity was shown an hour after the certificate's UTC time with no
// zone; the company reads it in its own zone, named.
TEST_F(CertificadoLlaveTest, ValidityShownInTheCompanysZone) {
  std::string error;
  auto zona = util::ZonaHoraria::Cargar("America/Mexico_City", &error);
  // Skipped where the system has no time zone data for this zone.
  if (!zona) GTEST_SKIP() << error;
  Crear(carpeta_ / "CSD.cer");
  CargarCertificado(c_, cripto_, prompt_, *zona);
  // Both ends read six hours before their UTC times, with the zone named.
  EXPECT_EQ(c_.estado.certificado.VigenciaDesde, "18/05/2023 05:43:51 (America/Mexico_City)");
  EXPECT_EQ(c_.estado.certificado.VigenciaHasta, "31/12/2026 17:59:59 (America/Mexico_City)");
}

TEST_F(CertificadoLlaveTest, KindsSetTheirFlagAndMessage) {
  Crear(carpeta_ / "CSD.cer");
  struct Caso {
    int tipo;
    bool csd, desconocido;
    const char* mensaje;
  } casos[] = {{0, false, true, "Certificado Desconocido o de Pruebas"},
               {1, false, false, "Certificado FIEL"},
               {2, true, false, "Certificado de Sello Digital"}};
  // Each flag starts opposite to its expected value, so the test proves CargarCertificado writes
  // it rather than leaving it.
  for (const auto& k : casos) {
    cripto_.cer.Tipo = k.tipo;
    c_.estado.certificado.EsCSD = !k.csd;
    c_.estado.certificado.EsCertificadoDesconocido = !k.desconocido;
    CargarCertificado(c_, cripto_, prompt_, util::ZonaHoraria::Utc());
    EXPECT_EQ(c_.estado.certificado.EsCSD, k.csd) << k.tipo;
    EXPECT_EQ(c_.estado.certificado.EsCertificadoDesconocido, k.desconocido) << k.tipo;
    EXPECT_EQ(c_.estado.control.Mensajes, k.mensaje);
  }
}

// No file is created, so the certificate is missing: the prompt shows the message once, EsCSD is
// still cleared and nothing is read.
TEST_F(CertificadoLlaveTest, MissingOrUnnamedCertificate) {
  c_.estado.certificado.EsCSD = true;
  CargarCertificado(c_, cripto_, prompt_, util::ZonaHoraria::Utc());
  EXPECT_EQ(prompt_.mostrados,
            (std::vector<std::string>{"No se localizó el certificado(.cer), verifique"}));
  EXPECT_FALSE(c_.estado.certificado.EsCSD);
  EXPECT_TRUE(cripto_.leidos.empty());

  // A blank name returns before looking for the file, so no second message is shown.
  c_.estado.empresa.NomArchivoCSD = "  ";
  CargarCertificado(c_, cripto_, prompt_, util::ZonaHoraria::Utc());
  EXPECT_EQ(prompt_.mostrados.size(), 1u);
}

TEST_F(CertificadoLlaveTest, KeyWithStoredPassword) {
  Crear(carpeta_ / "CSD.key");
  c_.estado.certificado.RutaCertificados = carpeta_.string() + "/";
  // The stored password, once trimmed, equals clave_buena, and no prompt is made.
  c_.estado.empresa.ClaveLlaveGuardada = " 12345678a ";
  const Resultado r = AbrirLlave(c_, cripto_, prompt_);
  EXPECT_TRUE(r.ok()) << r.mensaje;
  EXPECT_EQ(r.mensaje, "");
  EXPECT_EQ(cripto_.claves, (std::vector<std::string>{"12345678a"}));
  EXPECT_NE(c_.estado.certificado.LlavePrivada, nullptr);
  // Nothing reads the password after the opening: it is cleansed at once.
  EXPECT_EQ(c_.estado.certificado.ClaveLlave, "");
  EXPECT_TRUE(prompt_.pedidos.empty());
}

TEST_F(CertificadoLlaveTest, KeyPasswordAskedWhenNoneIsStored) {
  Crear(carpeta_ / "CSD.key");
  c_.estado.certificado.RutaCertificados = carpeta_.string() + "/";
  // The leading space survives, so the fake sees " 12345678a", rejects it and the typed-password
  // message results.
  prompt_.texto = " 12345678a";  // as typed: not trimmed
  const Resultado r = AbrirLlave(c_, cripto_, prompt_);
  EXPECT_EQ(prompt_.pedidos,
            (std::vector<std::string>{"Introduzca su Clave Privada del Certificado"}));
  // The password prompt asks for hidden input.
  EXPECT_EQ(prompt_.secretos, (std::vector<bool>{true}));
  EXPECT_EQ(cripto_.claves.at(0), " 12345678a");
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.mensaje, std::string(kLlaveNoAbreTecleada));
  EXPECT_EQ(c_.estado.certificado.LlavePrivada, nullptr);
  EXPECT_EQ(c_.estado.certificado.ClaveLlave, "");
}

// A key opened by an earlier save is not kept when this one's does not open.
TEST_F(CertificadoLlaveTest, AKeyOpenedBeforeIsDroppedWhenTheNewOpeningFails) {
  Crear(carpeta_ / "CSD.key");
  c_.estado.certificado.RutaCertificados = carpeta_.string() + "/";
  // A key from an earlier opening, with a stored password ("otra") that the fake rejects.
  c_.estado.certificado.LlavePrivada = std::make_shared<const crypto::LlaveAbierta>();
  c_.estado.empresa.ClaveLlaveGuardada = "otra";
  EXPECT_FALSE(AbrirLlave(c_, cripto_, prompt_).ok());
  EXPECT_EQ(c_.estado.certificado.LlavePrivada, nullptr);
}

// Without a window the failure log is the only trace: it must say why.
TEST_F(CertificadoLlaveTest, CancelledPasswordStopsAndSaysWhy) {
  Crear(carpeta_ / "CSD.key");
  c_.estado.certificado.RutaCertificados = carpeta_.string() + "/";
  // Nothing stored and no typed text: the result says why before any key is tried.
  const Resultado r = AbrirLlave(c_, cripto_, prompt_);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.mensaje, "No se proporcionó la clave de la llave privada. ");
  EXPECT_TRUE(cripto_.llaves.empty());
}

// No key file exists; the shown text and the result's text differ only in the result's trailing ".
// ".
TEST_F(CertificadoLlaveTest, MissingKeyFile) {
  c_.estado.certificado.RutaCertificados = carpeta_.string() + "/";
  c_.estado.empresa.ClaveLlaveGuardada = "12345678a";
  const Resultado r = AbrirLlave(c_, cripto_, prompt_);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(prompt_.mostrados,
            (std::vector<std::string>{"No se localizó el archivo de la llave(.key), verifique"}));
  EXPECT_EQ(r.mensaje, "No se localizó el archivo de la llave(.key), verifique. ");
  EXPECT_TRUE(cripto_.llaves.empty());
}

}  // namespace
}  // namespace zorbel::facturacion
