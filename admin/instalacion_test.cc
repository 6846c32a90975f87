// The set-up commands of zorbel-admin on every engine, called as an operator
// calls them: the empty database, its version and migration, the company,
// the certificate (and the certificates refused), series, stamps and the
// customer and product imports with good and bad rows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "admin/comandos.h"
#include "admin/prueba_comando.h"
#include "crypto/demo_certificado.h"
#include "db/contrato_bd_test.h"
#include "db/esquema.h"
#include "db/maestros.h"
#include "db/migracion.h"
#include "db/soci_database.h"
#include "facturacion/clave_guardada.h"
#include "printing/disenos.h"
#include "printing/raster.h"
#include "rutas_compilacion.h"
#include "util/file.h"
#include "util/plataforma.h"
#include "util/strings.h"

namespace zorbel::admin {
namespace {

namespace fs = std::filesystem;

using prueba::Salida;

// The ZORBEL_FIXTURES environment variable, when it is set and not empty, takes the place of the
// build's fixtures folder; the SAT test certificates and their password files sit under sat/csd
// there.
fs::path Csd() {
  const char* f = std::getenv("ZORBEL_FIXTURES");
  return fs::path(f != nullptr && *f != '\0' ? f : ZORBEL_FIXTURES_DIR) / "sat" / "csd";
}

// A missing file reads as ""; trimming drops a password file's final newline, so the newline is
// not taken as part of the password.
std::string Leer(const fs::path& p) {
  return util::Trim(util::ReadFile(p).value_or(""));
}

// Runs every test once per engine. The base class connects and may skip an engine it cannot reach;
// this fixture adds a scratch program folder and the settings the admin commands read.
class AdminInstalacion : public db::prueba::ContratoBd {
 protected:
  void SetUp() override {
    Conectar();
    // On a skipped engine nothing more is prepared.
    if (IsSkipped()) return;
    // The fixture's own handle is dropped so that the commands open the database by themselves;
    // ConEmpresa reopens db_ once they have written to it.
    db_.reset();
    // The folder is named after nombre_ from the base class. TearDown removes it before the base
    // class cleans up its own.
    programa_ = fs::temp_directory_path() / (nombre_ + "_programa");
    fs::create_directories(programa_);
    // Only SQLite needs a file setting; the file goes in the base class's folder, not in the
    // program folder.
    if (GetParam() == "sqlite") {
      ajustes_.Set(util::setting::kBdArchivo, (carpeta_ / "admin.db").string());
    }
    // Commands that store the certificate's password need a cipher key; the certificate test
    // clears it later to see the refusal.
    ajustes_.Set(util::setting::kClaveCifrado, "Qw7Er9Ty2U");
  }
  void TearDown() override {
    fs::remove_all(programa_);
    ContratoBd::TearDown();
  }

  // The SQL the database speaks (bd.motor=odbc reaches PostgreSQL here).
  std::string Sql() const { return GetParam() == "odbc" ? "postgresql" : GetParam(); }

  // Passes the fixture's settings and program folder; `entrada` is what the command reads on
  // standard input, which is where passwords are typed.
  Salida Correr(prueba::Comando cmd, Args args, const std::string& entrada = "") {
    return prueba::Correr(cmd, args, ajustes_, programa_, entrada);
  }

  // An empty database with the company EKU9003173C9.
  void ConEmpresa() {
    // The schema is created first because empresa fijar needs it. A failed ASSERT here only leaves
    // this helper, so the caller goes on with whatever was made.
    ASSERT_EQ(Correr(CmdBd, {"crear"}).codigo, 0);
    auto e = Correr(CmdEmpresa,
                    {"fijar", "--rfc", "EKU9003173C9", "--razon-social", "ESCUELA KEMPER URGATE",
                     "--regimen", "601", "--lugar-expedicion", "42501"});
    ASSERT_EQ(e.codigo, 0) << e.err;
    // Reopened after the commands wrote, so the tests can query what they stored.
    db_ = Abrir();
  }

  fs::path programa_;
};

TEST_P(AdminInstalacion, BdCrearVersionYMigrar) {
  // The first crear reports the program's schema version as the database's version.
  auto c = Correr(CmdBd, {"crear"});
  ASSERT_EQ(c.codigo, 0) << c.err;
  const std::string actual = std::to_string(db::VersionActual());
  EXPECT_NE(c.out.find("version: " + actual + "\n"), std::string::npos) << c.out;
  if (GetParam() == "sqlite") {
    // The SQLite file must pass util::IsPrivate.
    EXPECT_TRUE(util::IsPrivate(carpeta_ / "admin.db"));
  }
  // A second crear on an existing database fails with 1 instead of recreating it.
  auto otra = Correr(CmdBd, {"crear"});
  EXPECT_EQ(otra.codigo, 1);
  EXPECT_NE(otra.err.find("no se"), std::string::npos) << otra.err;
  auto v = Correr(CmdBd, {"version"});
  // Right after crear, the database and the program report the same version.
  EXPECT_EQ(v.out,
            "motor: " + Sql() + "\nversion: " + actual + "\nversion_programa: " + actual + "\n");
  auto m = Correr(CmdBd, {"migrar"});
  // migrar on an up-to-date database succeeds, lists no steps and keeps the version.
  EXPECT_EQ(m.codigo, 0) << m.err;
  EXPECT_EQ(m.out,
            "motor: " + Sql() + "\nversion_anterior: " + actual + "\nversion: " + actual + "\n");
  // "borrar" is not a bd subcommand, so it is a bad call (2); the database keeps its mark
  // afterwards.
  EXPECT_EQ(Correr(CmdBd, {"borrar"}).codigo, 2);
  EXPECT_TRUE(db::TieneMarca(*Abrir()));
}

// bd sql: the schema of the engine asked for, or of bd.motor; an engine that
// does not say which server (odbc) or an unknown one is a bad call.
TEST_P(AdminInstalacion, BdSqlDaElEsquemaDelMotor) {
  // --motor picks the schema whatever engine the test runs on; the SQL Server script carries its
  // procedures and GO batch separators.
  auto ss = Correr(CmdBd, {"sql", "--motor", "sqlserver"});
  ASSERT_EQ(ss.codigo, 0) << ss.err;
  EXPECT_NE(ss.out.find("CREATE PROCEDURE dbo.stpAltaFacturaMaestro\n"), std::string::npos);
  EXPECT_NE(ss.out.find("\nGO\n"), std::string::npos);
  // Under odbc, bd sql without --motor is a bad call; that case is checked at the end.
  if (GetParam() != "odbc") {  // odbc: said below
    auto propio = Correr(CmdBd, {"sql"});
    ASSERT_EQ(propio.codigo, 0) << propio.err;
    EXPECT_EQ(propio.out, db::TextoEsquema(Sql()));
  }
  // An unknown engine name is a bad call.
  EXPECT_EQ(Correr(CmdBd, {"sql", "--motor", "oracle"}).codigo, 2);
  // bd.motor=odbc cannot tell which server's SQL to print, so the error points to --motor
  // sqlserver.
  ajustes_.Set(util::setting::kBdMotor, "odbc");
  auto odbc = Correr(CmdBd, {"sql"});
  EXPECT_EQ(odbc.codigo, 2);
  EXPECT_NE(odbc.err.find("--motor sqlserver"), std::string::npos) << odbc.err;
}

TEST_P(AdminInstalacion, BdMigrarLeavesAnotherProgramsDatabaseAlone) {
  {
    // A database made without the program's schema: a facturas table with other columns and one
    // row in it.
    auto bd = Abrir(db::Apertura::kCrear);
    bd->Execute("CREATE TABLE facturas (uuid TEXT, total NUMERIC(19,4))");
    bd->Execute("INSERT INTO facturas (uuid, total) VALUES ('ajeno', 10)");
  }
  // migrar refuses with 1 rather than alter a database it does not recognise.
  auto m = Correr(CmdBd, {"migrar"});
  EXPECT_EQ(m.codigo, 1);
  EXPECT_NE(m.err.find("no es de este programa"), std::string::npos) << m.err;
  auto bd = Abrir();
  // Nothing is added afterwards: no mark, no new column, the row left intact and no version table.
  EXPECT_FALSE(db::TieneMarca(*bd));
  auto fila = bd->QueryOne("SELECT * FROM facturas");
  ASSERT_TRUE(fila);
  EXPECT_FALSE(fila->Has("estadoemision"));
  EXPECT_EQ(fila->Strict("uuid"), "ajeno");
  // SQLite lists its tables in sqlite_master; PostgreSQL, also when reached through odbc, lists
  // them in information_schema for the current schema.
  EXPECT_FALSE(bd->QueryOne(GetParam() == "sqlite"
                                ? "SELECT 1 FROM sqlite_master WHERE name = 'esquema_version'"
                                : "SELECT 1 FROM information_schema.tables WHERE table_schema = "
                                  "current_schema() AND table_name = 'esquema_version'"));
}

TEST_P(AdminInstalacion, UnaBaseAnteriorSeMigraAntesDeUsarla) {
  std::string esquema;
  // A version 1 schema as an earlier program left it: one script for SQLite, and tables plus
  // procedures for the PostgreSQL engines, joined with newlines.
  for (const char* f :
       GetParam() == "sqlite"
           ? std::vector<const char*>{"sqlite.sql"}
           : std::vector<const char*>{"postgresql.sql", "postgresql_procedimientos.sql"}) {
    esquema +=
        util::ReadFile(fs::path(ZORBEL_SOURCE_DIR) / "db/pruebas/esquema_1" / f).value_or("") +
        "\n";
  }
  {
    auto bd = Abrir(db::Apertura::kCrear);
    // The script runs as one transaction through SociDatabase; dynamic_cast to a reference throws
    // std::bad_cast if the handle is of another type.
    dynamic_cast<db::SociDatabase&>(*bd).ExecuteScript("BEGIN;\n" + esquema + "\nCOMMIT;\n");
  }
  // Commands on an old database stop with 1 and name the command that migrates it.
  auto viejo = Correr(CmdEmpresa, {});
  EXPECT_EQ(viejo.codigo, 1);
  EXPECT_NE(viejo.err.find("zorbel-admin bd migrar"), std::string::npos) << viejo.err;
  const std::string actual = std::to_string(db::VersionActual());
  EXPECT_EQ(Correr(CmdBd, {"version"}).out,
            "motor: " + Sql() + "\nversion: 1\nversion_programa: " + actual + "\n");
  // crear refuses a database that already has tables, and does not mark it as the program's.
  EXPECT_EQ(Correr(CmdBd, {"crear"}).codigo, 1);
  EXPECT_FALSE(db::TieneMarca(*Abrir()));
  auto m = Correr(CmdBd, {"migrar"});
  ASSERT_EQ(m.codigo, 0) << m.err;
  EXPECT_TRUE(db::TieneMarca(*Abrir()));  // recognised as ours by its tables and procedures
  std::string pasos;
  // The expected output names each migration step in order, with its version and description.
  for (const auto& p : db::PasosMigracion()) {
    pasos += "paso: " + std::to_string(p.version) + " " + p.descripcion + "\n";
  }
  // The folder had no layouts: the migration brings the program's.
  EXPECT_EQ(m.out, "motor: " + Sql() + "\nversion_anterior: 1\n" + pasos + "version: " + actual +
                       "\ndiseno: FacturaV40.zrl instalado\ndiseno: FacturaV33.zrl instalado\n"
                       "diseno: PagosV40.zrl instalado\n");
  EXPECT_EQ(Correr(CmdEmpresa, {"fijar", "--rfc", "EKU9003173C9", "--razon-social", "E",
                                "--regimen", "601", "--lugar-expedicion", "42501"})
                .codigo,
            1);  // the old database carries no SAT catalogues of its own
  // A second migrar finds nothing to do: it prints no steps and no layout lines.
  EXPECT_EQ(Correr(CmdBd, {"migrar"}).out,
            "motor: " + Sql() + "\nversion_anterior: " + actual + "\nversion: " + actual + "\n");
}

TEST_P(AdminInstalacion, EmpresaFijarYMostrar) {
  ASSERT_EQ(Correr(CmdBd, {"crear"}).codigo, 0);
  // Showing the company before one is set fails with 1. fijar with only --rfc on an empty company
  // lacks the required options, so it is a bad call.
  EXPECT_EQ(Correr(CmdEmpresa, {}).codigo, 1);
  EXPECT_EQ(Correr(CmdEmpresa, {"fijar", "--rfc", "EKU9003173C9"}).codigo, 2);
  struct Caso {
    const char* rfc;
    const char* regimen;
    const char* cp;
    const char* motivo;
  } casos[] = {
      {"EKU9003173C", "601", "42501", "no tiene 12 caracteres"},
      {"EKU9013173C9", "601", "42501", "forma del SAT"},
      {"EKU9002303C9", "601", "42501", "fecha que no existe"},
      {"EKU9003173C9", "605", "42501", "no es para personas morales"},
      {"EKU9003173C9", "601", "4250", "cinco dígitos"},
  };
  // Each bad value is refused with 1 and its reason. A valid RFC can still fail because of its
  // regime, since 605 is not for legal persons.
  for (const auto& c : casos) {
    auto s = Correr(CmdEmpresa, {"fijar", "--rfc", c.rfc, "--razon-social", "X", "--regimen",
                                 c.regimen, "--lugar-expedicion", c.cp});
    EXPECT_EQ(s.codigo, 1) << c.rfc;
    EXPECT_NE(s.err.find(c.motivo), std::string::npos) << s.err;
  }
  // A lower-case RFC is accepted and stored in capitals; the postal code keeps its leading zero.
  auto s = Correr(CmdEmpresa,
                  {"fijar", "--rfc", "eku9003173c9", "--razon-social", "ESCUELA KEMPER URGATE",
                   "--regimen", "601", "--lugar-expedicion", "01000", "--calle", "AV. UNO"});
  ASSERT_EQ(s.codigo, 0) << s.err;
  EXPECT_NE(s.out.find("rfc: EKU9003173C9\n"), std::string::npos);
  EXPECT_NE(s.out.find("lugar_expedicion: 01000\n"), std::string::npos);
  // No certificate is installed yet, and the output says so in place of its data.
  EXPECT_NE(s.out.find("certificado: (no instalado)\n"), std::string::npos);
  // fijar with only --calle on an existing company changes that field and keeps the rest.
  ASSERT_EQ(Correr(CmdEmpresa, {"fijar", "--calle", "AV. DOS"}).codigo, 0);
  auto m = Correr(CmdEmpresa, {});
  EXPECT_NE(m.out.find("calle: AV. DOS\nnumero_exterior"), std::string::npos) << m.out;
  EXPECT_NE(m.out.find("razon_social: ESCUELA KEMPER URGATE\n"), std::string::npos);
}

TEST_P(AdminInstalacion, CertificadoInstalarRefusesWhatTheRunCannotSealWith) {
  // Needs the SAT test certificates; without them the test is skipped.
  if (!fs::exists(Csd() / "EKU9003173C9_CSD.cer")) GTEST_SKIP() << "no SAT fixtures at " << Csd();
  ConEmpresa();
  const std::string csd_clave = Leer(Csd() / "EKU9003173C9_CSD.password.txt");
  struct Caso {
    const char* cer;
    const char* key;
    const char* clave;  // file with the password, or the password itself
    const char* motivo;
  } casos[] = {
      {"EKU9003173C9_CSD.cer", "EKU9003173C9_CSD.key", "=otra", "no abre con la clave"},
      {"EKU9003173C9_CSD.cer", "XIQB891116QE4_CSD.key", "XIQB891116QE4_CSD.password.txt",
       "no corresponde al certificado"},
      {"EKU9003173C9_FIEL.cer", "EKU9003173C9_FIEL.key", "EKU9003173C9_FIEL.password.txt", "FIEL"},
      {"XIQB891116QE4_CSD.cer", "XIQB891116QE4_CSD.key", "XIQB891116QE4_CSD.password.txt",
       "es del RFC XIQB891116QE4, no del de la empresa, EKU9003173C9"},
  };
  for (const auto& c : casos) {
    // A value starting with "=" is the password itself, without the sign; any other value names a
    // password file under the fixtures folder.
    const std::string clave = c.clave[0] == '=' ? c.clave + 1 : Leer(Csd() / c.clave);
    // The password is fed on standard input, where the command reads it.
    auto s = Correr(CmdCertificadoInstalar,
                    {"instalar", (Csd() / c.cer).string(), (Csd() / c.key).string()}, clave);
    EXPECT_EQ(s.codigo, 1) << c.cer << " " << c.key;
    EXPECT_NE(s.err.find(c.motivo), std::string::npos) << s.err;
    // Every refusal says that nothing was installed, and the Cert folder is never created.
    EXPECT_NE(s.err.find("no se instaló nada"), std::string::npos) << s.err;
  }
  EXPECT_FALSE(fs::exists(programa_ / "Cert"));

  // Expired: a generated certificate of the company's RFC that ended yesterday.
  auto vencido = crypto::GenerarCertificadoDemo("EKU9003173C9", "ESCUELA KEMPER URGATE",
                                                "30001000000500003999", "clave1234", -1);
  // A generated pair with the company's own RFC, so expiry is the only thing wrong with it; both
  // files are written into the program folder.
  ASSERT_TRUE(util::WriteFileAtomic(programa_ / "v.cer", vencido.cer));
  ASSERT_TRUE(util::WriteFileAtomic(programa_ / "v.key", vencido.key));
  auto v = Correr(CmdCertificadoInstalar,
                  {"instalar", (programa_ / "v.cer").string(), (programa_ / "v.key").string()},
                  "clave1234\n");
  EXPECT_EQ(v.codigo, 1);
  EXPECT_NE(v.err.find("venció"), std::string::npos) << v.err;

  auto ok = Correr(CmdCertificadoInstalar,
                   {"instalar", (Csd() / "EKU9003173C9_CSD.cer").string(),
                    (Csd() / "EKU9003173C9_CSD.key").string()},
                   csd_clave + "\n");
  ASSERT_EQ(ok.codigo, 0) << ok.err;
  // The password never appears in the output.
  EXPECT_EQ(ok.out.find(csd_clave), std::string::npos);
  // The certificate is named by its serial number, which shows up again in the stored file names.
  EXPECT_NE(ok.out.find("numero: 30001000000500003416\n"), std::string::npos) << ok.out;
  // The certificate's UTC times (2023-05-18 11:43:51Z to 2027-05-18 11:43:51Z)
  // in the company's zone, named; they were shown an hour late with none.
  EXPECT_NE(ok.out.find("vigencia_desde: 18/05/2023 05:43:51 (America/Mexico_City)\n"
                        "vigencia_hasta: 18/05/2027 05:43:51 (America/Mexico_City)\n"),
            std::string::npos)
      << ok.out;
  // The same instants shown in another zone come out one hour earlier, 04:43:51 instead of
  // 05:43:51, and the zone is named.
  ajustes_.Set(util::setting::kCfdiZonaHoraria, "America/Tijuana");
  // certificado with only a path reads that file and prints its data and type; nothing is
  // installed.
  EXPECT_EQ(Correr(CmdCertificado, {(Csd() / "EKU9003173C9_CSD.cer").string()}).out,
            "numero: 30001000000500003416\n"
            "vigencia_desde: 18/05/2023 04:43:51 (America/Tijuana)\n"
            "vigencia_hasta: 18/05/2027 04:43:51 (America/Tijuana)\n"
            "tipo: Certificado de Sello Digital\n");
  ajustes_.Set(util::setting::kCfdiZonaHoraria, "America/Mexico_City");
  // The key is copied under Cert with the serial number as its name, and it must pass
  // util::IsPrivate.
  const fs::path key = programa_ / "Cert" / "30001000000500003416.key";
  ASSERT_TRUE(fs::exists(key));
  EXPECT_TRUE(util::IsPrivate(key));
  // The company row names the certificate file and holds the password encrypted: it differs from
  // the plain password and decrypts back to it with the cipher key.
  auto e = db_->QueryOne("SELECT nomarchivocsd, clavecsd FROM empresas");
  EXPECT_EQ(e->Strict("nomarchivocsd"), "30001000000500003416.cer");
  EXPECT_NE(e->Strict("clavecsd"), csd_clave);
  EXPECT_EQ(facturacion::DescifrarClave(e->Strict("clavecsd"), "Qw7Er9Ty2U"), csd_clave);

  // Without a cipher key the password cannot be stored, so the install fails and names the
  // clave.cifrado setting.
  ajustes_.Set(util::setting::kClaveCifrado, "");
  auto sin = Correr(CmdCertificadoInstalar,
                    {"instalar", (Csd() / "EKU9003173C9_CSD.cer").string(),
                     (Csd() / "EKU9003173C9_CSD.key").string()},
                    csd_clave);
  EXPECT_EQ(sin.codigo, 1);
  EXPECT_NE(sin.err.find("clave.cifrado"), std::string::npos);
}

// A certificate of the company's RFC, valid from 2024 to 2099, and its key
// encrypted with "clave1234", made with the openssl command line: `llave` is
// the key's genpkey options, `serie` the serial in hex, `extensiones` the
// certificate's extension lines; `pem` writes both files as PEM.
struct ParGenerado {
  fs::path cer, key;
};

// Builds the pair in its own folder under dir. It writes a minimal openssl ca configuration with
// the company's subject, the serial file and an empty index, then runs the commands that make and
// sign the pair.
ParGenerado GenerarPar(const fs::path& dir, const std::string& nombre, const std::string& llave,
                       const std::string& serie, const std::string& extensiones, bool pem) {
  const fs::path d = dir / nombre;
  fs::create_directories(d);
  // x509_extensions points at [ext], whose lines come from the caller; policy p requires only a
  // common name.
  std::ofstream(d / "c.cnf")
      << "[ca]\ndefault_ca = c\n[c]\ndatabase = index.txt\nnew_certs_dir = .\nserial = serial\n"
         "policy = p\ndefault_md = sha256\nunique_subject = no\nx509_extensions = ext\n"
         "[p]\ncommonName = supplied\n[req]\ndistinguished_name = dn\nprompt = no\n"
         "[dn]\nCN = ESCUELA KEMPER URGATE\nx500UniqueIdentifier = EKU9003173C9\n[ext]\n"
      << extensiones << '\n';
  // openssl ca reads the next serial number, in hex, from this file.
  std::ofstream(d / "serial") << serie << '\n';
  // The empty certificate database that openssl ca requires.
  std::ofstream(d / "index.txt");
  const std::string forma = pem ? "PEM" : "DER";
  // genpkey makes the key, req makes the request, and ca self-signs it with the fixed validity.
  // x509 then writes the certificate and pkcs8 writes the key encrypted with des3, both in
  // `forma`.
  const std::string cmd =
      "cd '" + d.string() + "' && openssl genpkey " + llave +
      " -out k.pem && openssl req -new -config c.cnf -key k.pem -out r.csr && openssl ca -batch "
      "-config c.cnf -selfsign -keyfile k.pem -in r.csr -startdate 20240101000000Z -enddate "
      "20991231000000Z -preserveDN -notext -outdir . -out c.pem && openssl x509 -in c.pem "
      "-outform " +
      forma + " -out c.cer && openssl pkcs8 -topk8 -v2 des3 -in k.pem -outform " + forma +
      " -passout pass:clave1234 -out c.key";
  // Output is discarded. std::system returns 0 only when every step of the && chain succeeded; the
  // paths are returned either way.
  EXPECT_EQ(std::system((cmd + " >/dev/null 2>&1").c_str()), 0) << cmd;
  return {d / "c.cer", d / "c.key"};
}

TEST_P(AdminInstalacion, CertificadoInstalarTakesOnlyWhatTheRunWillUse) {
  ConEmpresa();
  const fs::path dir = programa_ / "generados";
  const std::string rsa2048 = "-algorithm RSA -pkeyopt rsa_keygen_bits:2048";
  const std::string serie = "3330303031303030303030353030303033393939";  // 30001000000500003999
  // The extensions a CSD carries: not a CA, plus critical digitalSignature and nonRepudiation key
  // usage.
  const std::string csd =
      "basicConstraints = critical,CA:FALSE\nkeyUsage = critical,digitalSignature,nonRepudiation";
  struct Caso {
    const char* nombre;
    std::string llave, serie, extensiones;
    const char* motivo;
  } casos[] = {
      // The serial's bytes read "../../zzpw": they must not name a file.
      {"serie_ruta", rsa2048, "2E2E2F2E2E2F7A7A7077", csd, "no son 20 dígitos"},
      {"ec", "-algorithm EC -pkeyopt ec_paramgen_curve:P-256", serie, csd, "no es una llave RSA"},
      {"rsa1024", "-algorithm RSA -pkeyopt rsa_keygen_bits:1024", serie, csd,
       "es RSA de 1024 bits; la de un CSD tiene al menos 2048"},
      {"sin_uso", rsa2048, serie, "basicConstraints = critical,CA:FALSE",
       "no tiene el uso de llave de un CSD"},
      {"ca", rsa2048, serie,
       "basicConstraints = critical,CA:TRUE\nkeyUsage = critical,digitalSignature,nonRepudiation",
       "autoridad certificadora"},
  };
  // Each case is written as DER and has exactly one flaw; everything else matches a CSD of the
  // company.
  for (const auto& c : casos) {
    const ParGenerado par = GenerarPar(dir, c.nombre, c.llave, c.serie, c.extensiones, false);
    auto s = Correr(CmdCertificadoInstalar, {"instalar", par.cer.string(), par.key.string()},
                    "clave1234\n");
    EXPECT_EQ(s.codigo, 1) << c.nombre;
    EXPECT_NE(s.err.find(c.motivo), std::string::npos) << c.nombre << ": " << s.err;
    EXPECT_NE(s.err.find("no se instaló nada"), std::string::npos) << s.err;
  }
  EXPECT_FALSE(fs::exists(programa_ / "Cert"));
  // The case with the path-like serial left no file outside the program folder.
  EXPECT_FALSE(fs::exists(programa_.parent_path() / "zzpw.cer"));
  // The company still names no certificate file.
  EXPECT_EQ(db_->QueryOne("SELECT nomarchivocsd FROM empresas")->Text("nomarchivocsd"), "");

  // Not a certificate or not a key: said in Spanish, never the library's codes.
  const ParGenerado bueno = GenerarPar(dir, "bueno", rsa2048, serie, csd, false);
  // Each pair swaps one file: first the key is given as the certificate, then the certificate as
  // the key.
  for (const auto& [cer, key, motivo] :
       {std::tuple{bueno.key, bueno.key, "no es un certificado legible (X.509 en DER o PEM)"},
        std::tuple{bueno.cer, bueno.cer, "no es una llave privada cifrada legible"}}) {
    auto s =
        Correr(CmdCertificadoInstalar, {"instalar", cer.string(), key.string()}, "clave1234\n");
    EXPECT_EQ(s.codigo, 1);
    EXPECT_NE(s.err.find(motivo), std::string::npos) << s.err;
    // Neither the library's error codes nor its own messages reach the operator.
    EXPECT_EQ(s.err.find("error:"), std::string::npos) << s.err;
    EXPECT_EQ(s.err.find("Unable"), std::string::npos) << s.err;
  }

  // PEM files are read as the DER ones; the certificate is installed as DER.
  const ParGenerado pem = GenerarPar(dir, "pem", rsa2048, serie, csd, true);
  auto ok = Correr(CmdCertificadoInstalar, {"instalar", pem.cer.string(), pem.key.string()},
                   "clave1234\n");
  ASSERT_EQ(ok.codigo, 0) << ok.err;
  EXPECT_NE(ok.out.find("numero: 30001000000500003999\n"), std::string::npos) << ok.out;
  const fs::path instalado = programa_ / "Cert" / "30001000000500003999.cer";
  ASSERT_TRUE(fs::exists(instalado));
  // 0x30 is the ASN.1 SEQUENCE tag that starts a DER certificate; a PEM file starts with a dash.
  EXPECT_EQ(util::ReadFile(instalado).value_or("").substr(0, 1), "\x30");  // DER, not PEM
  EXPECT_EQ(db_->QueryOne("SELECT nomarchivocsd FROM empresas")->Strict("nomarchivocsd"),
            "30001000000500003999.cer");
}

TEST_P(AdminInstalacion, SerieYTimbres) {
  ConEmpresa();
  // --carpeta is a relative path; the listing shows it under the program folder.
  const Args serie = {"agregar",   "A",        "--url",     "https://pac.example/timbrado",
                      "--usuario", "usuario1", "--carpeta", "Facturas"};
  // The PAC password is read from standard input, not taken from an option.
  auto s = Correr(CmdSerie, serie, "secreto-pac\n");
  ASSERT_EQ(s.codigo, 0) << s.err;
  EXPECT_EQ(Correr(CmdSerie, serie, "secreto-pac\n").codigo, 1);  // already there
  // A URL that is neither http nor https is refused with 1.
  EXPECT_EQ(Correr(CmdSerie, {"agregar", "B", "--url", "ftp://x", "--usuario", "u"}, "x\n").codigo,
            1);
  // A --pac value the program does not know is refused with 1.
  EXPECT_EQ(
      Correr(CmdSerie,
             {"agregar", "B", "--url", "https://x.example", "--usuario", "u", "--pac", "Otro PAC"},
             "x\n")
          .codigo,
      1);
  // A missing --usuario is a bad call (2); with it but with nothing on the input, the command
  // fails with 1.
  EXPECT_EQ(Correr(CmdSerie, {"agregar", "B", "--url", "https://x.example"}).codigo, 2);
  EXPECT_EQ(
      Correr(CmdSerie, {"agregar", "B", "--url", "https://x.example", "--usuario", "u"}).codigo,
      1);  // no password on the input
  auto lista = Correr(CmdSerie, {});
  ASSERT_EQ(lista.codigo, 0);
  // The listing never shows the PAC password; without --pac, the series names the default PAC.
  EXPECT_EQ(lista.out.find("secreto-pac"), std::string::npos);
  EXPECT_NE(lista.out.find("pac: Facturación Moderna\n"), std::string::npos) << lista.out;
  EXPECT_NE(lista.out.find("carpeta: " + (programa_ / "Facturas").string() + "\n"),
            std::string::npos)
      << lista.out;
  // The password reaches the series row as typed.
  EXPECT_EQ(db_->QueryOne("SELECT userpass FROM empresas_folios")->Strict("userpass"),
            "secreto-pac");

  // Zero, negative, non-numeric, exponent and out-of-range counts are all bad calls.
  for (const char* malo : {"0", "-3", "x", "1e3", "9999999999"}) {
    EXPECT_EQ(Correr(CmdTimbres, {"agregar", malo}).codigo, 2) << malo;
  }
  EXPECT_EQ(Correr(CmdTimbres, {"agregar", "100"}).codigo, 0);
  // A purchase with --autorizo is accepted and counts as one more package.
  EXPECT_EQ(Correr(CmdTimbres, {"agregar", "50", "--autorizo", "CONTADOR"}).codigo, 0);
  // Two packages of 100 and 50; the balance equals the purchases because no stamp was used.
  EXPECT_EQ(Correr(CmdTimbres, {"saldo"}).out, "paquetes: 2\ncomprados: 150\nsaldo: 150\n");
}

// The border-region stimulus is "no" unless a series is given it, when it
// is added or later; a value other than si/no changes nothing.
TEST_P(AdminInstalacion, SerieConEstimuloFronterizo) {
  ConEmpresa();
  const Args base = {"agregar", "A", "--url", "https://pac.example/t", "--usuario", "u"};
  ASSERT_EQ(Correr(CmdSerie, base, "clave\n").codigo, 0);
  Args con = base;
  con[1] = "F";
  // "SI" in capitals is read as si.
  con.insert(con.end(), {"--estimulo-frontera", "SI"});
  ASSERT_EQ(Correr(CmdSerie, con, "clave\n").codigo, 0);
  con[1] = "G";
  // Any value other than si or no fails with 1 and adds no series G.
  con.back() = "tal vez";
  auto mal = Correr(CmdSerie, con, "clave\n");
  EXPECT_EQ(mal.codigo, 1);
  EXPECT_NE(mal.err.find("--estimulo-frontera debe ser \"si\" o \"no\""), std::string::npos)
      << mal.err;
  // Lists the series in stored order as the name plus "+" or "-"; for example, "A-F+" means A is
  // off and F is on.
  auto estimulos = [&] {
    std::string out;
    for (const auto& s : db::Series(*db_)) out += s.serie + (s.estimulofrontera ? "+" : "-");
    return out;
  };
  EXPECT_EQ(estimulos(), "A-F+");
  EXPECT_NE(Correr(CmdSerie, {}).out.find("serie: F\n"), std::string::npos);
  EXPECT_NE(Correr(CmdSerie, {}).out.find("estimulo_frontera: si\n"), std::string::npos);

  auto m = Correr(CmdSerie, {"modificar", "A", "--estimulo-frontera", "si"});
  EXPECT_EQ(m.codigo, 0) << m.err;
  // modificar prints the series, the changed value and "modificada".
  EXPECT_EQ(m.out, "serie: A\nestimulo_frontera: si\nestado: modificada\n");
  EXPECT_EQ(Correr(CmdSerie, {"modificar", "F", "--estimulo-frontera", "no"}).codigo, 0);
  EXPECT_EQ(estimulos(), "A+F-");
  // An unknown series and a bad value fail with 1, and no option at all is a bad call. None of
  // these changes the stimulus.
  EXPECT_EQ(Correr(CmdSerie, {"modificar", "Z", "--estimulo-frontera", "si"}).codigo, 1);
  EXPECT_EQ(Correr(CmdSerie, {"modificar", "A", "--estimulo-frontera", "x"}).codigo, 1);
  EXPECT_EQ(Correr(CmdSerie, {"modificar", "A"}).codigo, 2);
  EXPECT_EQ(estimulos(), "A+F-");
}

// A second series never takes over unasked: it is added inactive unless
// --activa; activar/desactivar say which series a run without --serie
// takes; the starting folio is honoured and never moved onto a used number.
TEST_P(AdminInstalacion, SerieActivaExplicitaYFolioInicial) {
  ConEmpresa();
  // Adds a series with the PAC password on the input and any extra arguments.
  const auto agregar = [&](const char* serie, std::vector<std::string> mas = {}) {
    Args a = {"agregar", serie, "--url", "https://pac.example/t", "--usuario", "u"};
    a.insert(a.end(), mas.begin(), mas.end());
    return Correr(CmdSerie, a, "clave\n");
  };
  using V = std::vector<std::string>;
  // The first invoice series becomes active and the default without --activa.
  EXPECT_EQ(agregar("B").out,
            "serie: B\nestado: agregada\nactiva: si\nseries_activas_ingreso: B\n"
            "predeterminada_ingreso: B\n");
  // A second series with its own starting folio is added inactive, and the output tells how to
  // activate it.
  auto a = agregar("A", {"--folio-inicial", "500"});
  ASSERT_EQ(a.codigo, 0) << a.err;
  EXPECT_EQ(a.out,
            "serie: A\nestado: agregada\nactiva: no (la serie activa de Ingreso es B; para usar "
            "ésta: zorbel-admin serie activar A)\n");
  EXPECT_EQ(db::SeriesActivas(*db_, "Ingreso"), V{"B"});

  // With two series active, the newly activated A becomes the default and its next folio is its
  // starting one, A500. stderr warns which series a run without --serie takes.
  auto act = Correr(CmdSerie, {"activar", "A"});
  ASSERT_EQ(act.codigo, 0) << act.err;
  EXPECT_EQ(act.out,
            "serie: A\ntipo: Ingreso\nactiva: si\nsiguiente_folio: A500\n"
            "series_activas_ingreso: A, B\npredeterminada_ingreso: A\n");
  EXPECT_NE(act.err.find("hay 2 series activas de Ingreso (A, B); la que no indica --serie usa A"),
            std::string::npos)
      << act.err;
  // Leaving one active series gives no warning.
  auto des = Correr(CmdSerie, {"desactivar", "B"});
  EXPECT_EQ(des.out,
            "serie: B\ntipo: Ingreso\nactiva: no\nseries_activas_ingreso: A\n"
            "predeterminada_ingreso: A\n");
  EXPECT_EQ(des.err, "");
  // Leaving none warns that invoices will be refused.
  des = Correr(CmdSerie, {"desactivar", "A"});
  EXPECT_NE(des.err.find("no queda ninguna serie activa de Ingreso; las facturas se rechazan"),
            std::string::npos)
      << des.err;
  EXPECT_EQ(db::SeriesActivas(*db_, "Ingreso"), V{});
  // The warning names the documents of the series' kind.
  for (const auto& [serie, tipo, documentos] :
       {std::tuple{"P", "Pago", "los recibos de pago"},
        std::tuple{"NC", "Egreso", "las notas de crédito"}}) {
    // Each kind's warning names that kind's own documents.
    ASSERT_EQ(agregar(serie, {"--tipo", tipo}).codigo, 0);
    des = Correr(CmdSerie, {"desactivar", serie});
    EXPECT_NE(des.err.find(std::string("no queda ninguna serie activa de ") + tipo + "; " +
                           documentos + " se rechazan"),
              std::string::npos)
        << des.err;
  }
  // --activa makes a new series active at once.
  EXPECT_EQ(agregar("C", {"--activa"}).codigo, 0);
  EXPECT_EQ(db::SeriesActivas(*db_, "Ingreso"), V{"C"});
  auto falta = Correr(CmdSerie, {"activar", "Z"});
  EXPECT_EQ(falta.codigo, 1);
  EXPECT_NE(falta.err.find("no hay una serie \"Z\""), std::string::npos) << falta.err;
  // A missing or an extra series name is a bad call.
  EXPECT_EQ(Correr(CmdSerie, {"activar"}).codigo, 2);
  EXPECT_EQ(Correr(CmdSerie, {"desactivar", "A", "B"}).codigo, 2);

  // The number 500 issued under A: its starting folio cannot go back to it.
  db_->Execute(
      "INSERT INTO facturas (idempresa, serie, numfactura, tipofactura, eselectronica, "
      "totalpagar) VALUES (1, 'A', 500, 'Cliente', 1, 100)");
  // Number 500 is inserted under A directly, as an issued invoice. 500 itself and any lower number
  // are then refused with the same message naming A500.
  for (const char* usado : {"500", "1"}) {
    auto m = Correr(CmdSerie, {"modificar", "A", "--folio-inicial", usado});
    EXPECT_EQ(m.codigo, 1) << usado;
    EXPECT_NE(m.err.find("La serie A ya usó los números hasta el 500 (folio A500): el folio "
                         "inicial debe ser mayor que 500"),
              std::string::npos)
        << m.err;
  }
  // Zero is refused as well.
  EXPECT_EQ(Correr(CmdSerie, {"modificar", "A", "--folio-inicial", "0"}).codigo, 1);
  // 700 lies above the last used number, so the next folio becomes 700.
  auto m = Correr(CmdSerie, {"modificar", "A", "--folio-inicial", "700"});
  EXPECT_EQ(m.out, "serie: A\nfolio_inicial: 700\nestado: modificada\n") << m.err;
  EXPECT_EQ(db::LeerEstadoSerie(*db_, "A")->Siguiente(), 700);
  EXPECT_NE(Correr(CmdSerie, {}).out.find("folio_inicial: 700\n"), std::string::npos);
  EXPECT_NE(Correr(CmdSerie, {}).out.find("siguiente_folio: A700\n"), std::string::npos);
}

// A series numbers one kind of document: invoices unless --tipo says
// payment receipts (printed with their layout) or credit notes; no other.
TEST_P(AdminInstalacion, SerieDeRecibosYDeNotas) {
  ConEmpresa();
  const Args base = {"agregar", "A", "--url", "https://pac.example/t", "--usuario", "u"};
  // Traslado is not a kind a series numbers, so that case fails with 1 and the other two succeed.
  for (auto [serie, tipo] : {std::pair{"P", "Pago"}, {"NC", "Egreso"}, {"X", "Traslado"}}) {
    Args a = base;
    a[1] = serie;
    a.insert(a.end(), {"--tipo", tipo});
    const auto r = Correr(CmdSerie, a, "clave\n");
    EXPECT_EQ(r.codigo, std::string(tipo) == "Traslado" ? 1 : 0) << tipo << ": " << r.err;
  }
  std::string out;
  for (const auto& s : db::Series(*db_))
    out += s.serie + ":" + s.tipocomprobante + ":" + s.nomarchivorave + " ";
  // Only P and NC exist, listed by name. The credit notes use the invoice layout and the payment
  // receipts use their own.
  EXPECT_EQ(out, "NC:Egreso:FacturaV40.rav P:Pago:PagosV40.rav ");
}

TEST_P(AdminInstalacion, SerieRefusesAmbiguousNamesAndPasswordsInClear) {
  ConEmpresa();
  // The cases are a name ending in a digit, plain http to hosts that are or only look like the
  // loopback address (also as a backup URL), loopback by IPv4, IPv6 or localhost in any case,
  // which is accepted silently, and --sin-tls, which is accepted with a warning.
  struct Caso {
    const char* serie;
    const char* url;
    const char* respaldo;  // nullptr: the same as url
    bool sin_tls;
    int codigo;
    const char* err;  // expected in stderr ("" when it must be empty)
  } casos[] = {
      {"A1", "https://pac.example/t", nullptr, false, 1, "no puede terminar en número"},
      {"B", "http://pac.example/t", nullptr, false, 1, "sin cifrar"},
      {"B", "https://pac.example/t", "http://10.0.0.1/t", false, 1, "sin cifrar"},
      {"B", "http://127.0.0.1.pac.example/t", nullptr, false, 1, "sin cifrar"},
      {"B", "http://u@127.0.0.1@pac.example/t", nullptr, false, 1, "sin cifrar"},
      {"B", "http://127.0.0.1:8080/t", nullptr, false, 0, ""},
      {"C", "http://[::1]:8080/t", nullptr, false, 0, ""},
      {"D", "http://LocalHost/t", nullptr, false, 0, ""},
      {"E", "http://pac.example/t", nullptr, true, 0, "aviso: la serie E envía la clave del PAC"},
  };
  for (const auto& c : casos) {
    Args args = {"agregar", c.serie, "--url", c.url, "--usuario", "u"};
    if (c.respaldo != nullptr) args.insert(args.end(), {"--url-respaldo", c.respaldo});
    // --sin-tls goes right after the subcommand and the series name.
    if (c.sin_tls) args.insert(args.begin() + 2, "--sin-tls");
    auto s = Correr(CmdSerie, args, "clave-pac\n");
    EXPECT_EQ(s.codigo, c.codigo) << c.serie << " " << c.url << ": " << s.err;
    if (*c.err == '\0') {
      EXPECT_EQ(s.err, "") << c.url;
    } else {
      EXPECT_NE(s.err.find(c.err), std::string::npos) << c.url << ": " << s.err;
    }
    // The PAC password never appears in stderr.
    EXPECT_EQ(s.err.find("clave-pac"), std::string::npos);
  }
}

TEST_P(AdminInstalacion, ImportarClientesYProductos) {
  ConEmpresa();
  // Windows-1252, ";" separated, a quoted field with the separator.
  const std::string clientes =
      "RFC;Nombre;Regimen;Codigo_Postal;Tipo_Persona;Calle;\r\n"
      "XOJI740919U48;INGRID XODAR JIM\xC9NEZ;612;88965;F;CALLE PINO;;\r\n"
      "EWE1709045U0;\"ESCUELA WILSON; SC\";601;65000;;\r\n"
      "\r\n"
      "MASO451221PM4;MARIA OLIVIA;612;1000;;\r\n"
      "XAXX010101000;PUBLICO EN GENERAL;616;42501;;\r\n"
      "EWE1709045U;CORTO;601;65000;;\r\n"
      "EWE1709045U0;ESCUELA WILSON;601;65000;F\xEDsica;\r\n"
      "AAA010101AAA;SIN REGIMEN;999;65000;;\r\n"
      "AAA010101AAA;FISICO;612;65000;;\r\n"
      "XOJI740919U48;OTRA VEZ;612;88965;;\r\n"
      "BBB010101BB1;MALA CP;601;6500A;;\r\n"
      "BBB010101BB1;DE MAS;601;65000;;;X\r\n";
  ASSERT_TRUE(util::WriteFileAtomic(programa_ / "c.csv", clientes));
  auto s = Correr(CmdClientes, {"importar", (programa_ / "c.csv").string()});
  // Some rows are refused, so the command ends with 1 while the good rows are still stored.
  EXPECT_EQ(s.codigo, 1);
  // The blank line is not a row but keeps its number: 12 data lines give 11 rows, and each row
  // number is its line in the file. A repeated RFC points back to its first row, and a value past
  // the header is refused as an unnamed column.
  EXPECT_EQ(s.out,
            "renglones: 11\naltas: 4\ncambios: 0\nrechazados: 7\n"
            "rechazo: renglón 7: el RFC \"EWE1709045U\" no tiene 12 caracteres (persona moral) "
            "ni 13 (persona física)\n"
            "rechazo: renglón 8: el tipo de persona \"Física\" no corresponde al RFC "
            "EWE1709045U0 (persona moral)\n"
            "rechazo: renglón 9: el régimen fiscal \"999\" no está en el catálogo del SAT\n"
            "rechazo: renglón 10: el régimen fiscal 612 no es para personas morales\n"
            "rechazo: renglón 11: el RFC XOJI740919U48 ya viene en el renglón 2\n"
            "rechazo: renglón 12: el código postal \"6500A\" no tiene cinco dígitos\n"
            "rechazo: renglón 13: tiene valores fuera de las columnas del encabezado\n")
      << s.err;
  // Lookup by RFC ignores case, and the quoted name keeps its separator.
  auto ver = Correr(CmdClientes, {"ver", "ewe1709045u0"});
  EXPECT_NE(ver.out.find("nombre: ESCUELA WILSON; SC\n"), std::string::npos) << ver.out;
  // A legal person's 12-character RFC is stored with one leading blank, which fills 13 characters.
  EXPECT_EQ(db_->QueryOne("SELECT rfc FROM clientes WHERE nomcliente = 'ESCUELA WILSON; SC'")
                ->Strict("rfc"),
            " EWE1709045U0");
  // The Windows-1252 name is shown converted to UTF-8.
  EXPECT_NE(Correr(CmdClientes, {"ver", "XOJI740919U48"}).out.find("JIMÉNEZ"), std::string::npos);
  // A postal code that a spreadsheet cut to four digits is padded back to five.
  EXPECT_NE(Correr(CmdClientes, {"ver", "MASO451221PM4"}).out.find("codigo_postal: 01000\n"),
            std::string::npos);
  // The general public (regime 616) without a use of its own: its invoices
  // carry S01.
  EXPECT_NE(Correr(CmdClientes, {"ver", "XAXX010101000"}).out.find("PUBLICO EN GENERAL"),
            std::string::npos);

  // UTF-8 with a byte order mark, "," separated; the second import updates.
  const std::string productos =
      "\xEF\xBB\xBF"
      "clave,descripcion,clave_prodserv,clave_unidad,precio\n"
      "P001,CONSULTORÍA,81111500,E48,150.50\n"
      "P002,\"SOPORTE\nMENSUAL\",81112300,h87,99\n"
      "P/3,X,81112300,E48,1\n"
      "P4,X,8111150,E48,1\n"
      "P5,X,81112300,ZZZ,1\n"
      "P6,X,81112300,E48,-1\n"
      "P7,X,81112300,E48,1.5.5\n"
      "P8,,81112300,E48,1\n"
      "P9,TUBO 1/2\",81112300,E48,\"1,234.50\"\n"
      "P10,\"CODO,81112300,E48,1\n"
      "P11,X,81112300,E48,1.23456\n"
      "P12,X,81112300,E48,2\n";
  ASSERT_TRUE(util::WriteFileAtomic(programa_ / "p.csv", productos));
  auto p = Correr(CmdProductos, {"importar", (programa_ / "p.csv").string()});
  EXPECT_EQ(p.codigo, 1);
  // Twelve rows span 14 lines, because P002's quoted line break takes two. A quote inside an
  // unquoted field is kept as text. A field that opens a quote and never closes it is refused for
  // its own row only, and the following rows are still read.
  EXPECT_EQ(p.out,
            "renglones: 12\naltas: 4\ncambios: 0\nrechazados: 8\n"
            "rechazo: renglón 5: la clave \"P/3\" lleva \"/\" o \";\", que separan los productos "
            "al facturar\n"
            "rechazo: renglón 6: la clave de producto o servicio del SAT \"8111150\" no tiene "
            "ocho dígitos\n"
            "rechazo: renglón 7: la clave de unidad \"ZZZ\" no está en el catálogo del SAT\n"
            "rechazo: renglón 8: el precio \"-1\" es negativo\n"
            "rechazo: renglón 9: el precio \"1.5.5\" no es un número: la coma sólo separa miles y "
            "los decimales van después del punto (1,234.50)\n"
            "rechazo: renglón 10: falta la descripción\n"
            "rechazo: renglón 12: unas comillas no se cierran: un campo entre comillas termina "
            "con comillas seguidas de \",\" o del fin del renglón, y una comilla dentro de él se "
            "escribe doble (\"\")\n"
            "rechazo: renglón 13: el precio \"1.23456\" tiene más de cuatro decimales, los que "
            "guarda el catálogo de productos\n");
  // "1,234.50" is read with the comma as a thousands separator and shown with four decimals.
  auto tubo = Correr(CmdProductos, {"ver", "P9"});
  EXPECT_NE(tubo.out.find("descripcion: TUBO 1/2\"\nclave_prodserv"), std::string::npos)
      << tubo.out;
  EXPECT_NE(tubo.out.find("precio: 1234.5000\n"), std::string::npos) << tubo.out;
  // The second file uses ";" and the same key, so P001 is updated, not added.
  ASSERT_TRUE(util::WriteFileAtomic(programa_ / "p2.csv",
                                    "clave;descripcion;clave_prodserv;clave_unidad;precio\n"
                                    "P001;CONSULTORÍA (HORA);81111500;E48;160\n"));
  auto p2 = Correr(CmdProductos, {"importar", (programa_ / "p2.csv").string()});
  EXPECT_EQ(p2.codigo, 0) << p2.err;
  EXPECT_EQ(p2.out, "renglones: 1\naltas: 0\ncambios: 1\nrechazados: 0\n");
  // P002's line break shows as one blank, as Valor returns it.
  EXPECT_EQ(Correr(CmdProductos, {}).out,
            "producto: P001 CONSULTORÍA (HORA)\nproducto: P002 SOPORTE MENSUAL\n"
            "producto: P9 TUBO 1/2\"\nproducto: P12 X\n");
  auto v = Correr(CmdProductos, {"ver", "P002"});
  // The unit key is stored in capitals.
  EXPECT_NE(v.out.find("clave_unidad: H87\n"), std::string::npos) << v.out;

  // A file whose header is wrong is refused whole.
  ASSERT_TRUE(util::WriteFileAtomic(programa_ / "m.csv", "clave,descripcion,color\nP9,X,R\n"));
  // An unknown column refuses the file before any row is read.
  auto m = Correr(CmdProductos, {"importar", (programa_ / "m.csv").string()});
  EXPECT_EQ(m.codigo, 1);
  EXPECT_NE(m.err.find("columna desconocida \"color\""), std::string::npos) << m.err;
  // A file that does not exist fails with 1.
  EXPECT_EQ(Correr(CmdProductos, {"importar", (programa_ / "no.csv").string()}).codigo, 1);
}

// Foreign customers: the residence in c_Pais (not MEX) and a tax id of the
// country's form, only with XEXX010101000; several customers of that RFC
// are told apart by their number, and a file without the two columns keeps
// what is stored.
TEST_P(AdminInstalacion, ImportarClientesExtranjeros) {
  ConEmpresa();
  const std::string clientes =
      "rfc,numero,nombre,regimen,codigo_postal,uso_cfdi,residencia_fiscal,num_reg_id_trib\n"
      "XEXX010101000,50,ACME INC,616,42501,S01,usa,123456789\n"  // 2: taken
      "XEXX010101000,51,MAPLE LTD,616,42501,S01,CAN,\n"          // 3: taken, no id yet
      "XEXX010101000,52,OTRA,616,42501,S01,XXX,1\n"              // 4: not in c_Pais
      "XEXX010101000,53,OTRA,616,42501,S01,MEX,1\n"              // 5: MEX
      "XEXX010101000,54,OTRA,616,42501,S01,,77\n"                // 6: id without country
      "XEXX010101000,55,OTRA,616,42501,S01,USA,12345\n"          // 7: not USA's form
      "XOJI740919U48,56,INGRID,612,88965,,USA,123456789\n"       // 8: a Mexican RFC
      "XEXX010101000,50,OTRA,616,42501,S01,USA,123456789\n"      // 9: number repeated
      "XEXX010101000,57,OTRA,616,42501,S01,DEU," +
      std::string(41, '9') + "\n";  // 10: long
  ASSERT_TRUE(util::WriteFileAtomic(programa_ / "x.csv", clientes));
  auto c = Correr(CmdClientes, {"importar", (programa_ / "x.csv").string()});
  EXPECT_EQ(c.codigo, 1);
  EXPECT_EQ(c.out,
            "renglones: 9\naltas: 2\ncambios: 0\nrechazados: 7\n"
            "rechazo: renglón 4: la residencia fiscal \"XXX\" no es una clave del catálogo "
            "c_Pais del SAT (tres letras, p. ej. USA, CAN, ESP) (regla CFDI40150)\n"
            "rechazo: renglón 5: la residencia fiscal de un cliente extranjero no puede ser MEX "
            "(regla CFDI40152)\n"
            "rechazo: renglón 6: el número de registro tributario 77 necesita la residencia "
            "fiscal (columna residencia_fiscal) (regla CFDI40153)\n"
            "rechazo: renglón 7: el número de registro tributario 12345 no tiene la forma de los "
            "de USA ([0-9]{9}) (regla CFDI40156)\n"
            "rechazo: renglón 8: la residencia fiscal y el número de registro tributario solo "
            "van con el RFC XEXX010101000 (cliente extranjero), no con XOJI740919U48 (reglas "
            "CFDI40151 y CFDI40154)\n"
            "rechazo: renglón 9: el RFC XEXX010101000 con el número 50 ya viene en el renglón "
            "2\n"
            "rechazo: renglón 10: el número de registro tributario \"" +
                std::string(41, '9') +
                "\" tiene más de 40 caracteres o lleva \"|\" (regla CFDI40155)\n")
      << c.err;
  // ver with this generic RFC shows every customer that has it, each with its number; "usa" is
  // stored as USA.
  auto ver = Correr(CmdClientes, {"ver", "XEXX010101000"});
  EXPECT_NE(ver.out.find("numero: 50\nrfc: XEXX010101000\nnombre: ACME INC\n"), std::string::npos)
      << ver.out;
  EXPECT_NE(ver.out.find("residencia_fiscal: USA\nnum_reg_id_trib: 123456789\n"), std::string::npos)
      << ver.out;
  EXPECT_NE(ver.out.find("numero: 51\nrfc: XEXX010101000\nnombre: MAPLE LTD\n"), std::string::npos)
      << ver.out;

  // By number: 51 gets its tax id and 50 keeps its own; without the two
  // columns the stored ones stay.
  ASSERT_TRUE(util::WriteFileAtomic(programa_ / "x2.csv",
                                    "rfc,numero,nombre,regimen,codigo_postal,uso_cfdi,"
                                    "residencia_fiscal,num_reg_id_trib\n"
                                    "XEXX010101000,51,MAPLE LTD,616,42501,S01,CAN,987654321\n"));
  // The number picks which customer of the RFC is updated.
  auto c2 = Correr(CmdClientes, {"importar", (programa_ / "x2.csv").string()});
  EXPECT_EQ(c2.out, "renglones: 1\naltas: 0\ncambios: 1\nrechazados: 0\n") << c2.err;
  ASSERT_TRUE(util::WriteFileAtomic(programa_ / "x3.csv",
                                    "rfc,numero,nombre,regimen,codigo_postal,uso_cfdi\n"
                                    "XEXX010101000,50,ACME CORP,616,42501,S01\n"));
  // x3 lacks the two columns, so customer 50 keeps its stored residence and tax id while its name
  // changes.
  EXPECT_EQ(Correr(CmdClientes, {"importar", (programa_ / "x3.csv").string()}).codigo, 0);
  ver = Correr(CmdClientes, {"ver", "XEXX010101000"});
  EXPECT_NE(ver.out.find("nombre: ACME CORP\n"), std::string::npos) << ver.out;
  EXPECT_NE(ver.out.find("residencia_fiscal: USA\nnum_reg_id_trib: 123456789\n"), std::string::npos)
      << ver.out;
  EXPECT_NE(ver.out.find("nombre: MAPLE LTD\n"), std::string::npos) << ver.out;
  EXPECT_NE(ver.out.find("residencia_fiscal: CAN\nnum_reg_id_trib: 987654321\n"), std::string::npos)
      << ver.out;
}

// A customer abroad: a company is a legal person to its user, so either
// person type is taken with a generic RFC (another value is not); without
// a `pais` column its country is its residence's, also for one stored
// before with the default México.
TEST_P(AdminInstalacion, ClienteExtranjeroMoralYSuPais) {
  ConEmpresa();
  ASSERT_TRUE(util::WriteFileAtomic(
      programa_ / "x.csv",
      "rfc,numero,nombre,regimen,codigo_postal,tipo_persona,residencia_fiscal,num_reg_id_trib,"
      "localidad,estado\n"
      "XEXX010101000,60,ACME INC,616,42501,Moral,USA,123456789,HOUSTON,TEXAS\n"
      "XEXX010101000,61,MAPLE LTD,616,42501,fisica,GBR,,,\n"
      "XEXX010101000,62,OTRA,616,42501,Sociedad,CAN,,,\n"
      "XOJI740919U48,63,INGRID,612,88965,Moral,,,,\n"));
  // With the generic RFC, "Moral" and lower-case "fisica" are both taken and any other word is
  // refused. A Mexican 13-character RFC keeps its own type, so "Moral" is refused there.
  auto c = Correr(CmdClientes, {"importar", (programa_ / "x.csv").string()});
  EXPECT_EQ(c.out,
            "renglones: 4\naltas: 2\ncambios: 0\nrechazados: 2\n"
            "rechazo: renglón 4: el tipo de persona \"Sociedad\" no corresponde al RFC "
            "XEXX010101000 (persona física)\n"
            "rechazo: renglón 5: el tipo de persona \"Moral\" no corresponde al RFC "
            "XOJI740919U48 (persona física)\n")
      << c.err;
  auto ver = Correr(CmdClientes, {"ver", "XEXX010101000"});
  EXPECT_NE(ver.out.find("numero: 60\nrfc: XEXX010101000\nnombre: ACME INC\n"), std::string::npos)
      << ver.out;
  // Without a pais column, the country comes from the residence.
  EXPECT_NE(ver.out.find("localidad: HOUSTON\nmunicipio: \nestado: TEXAS\npais: Estados Unidos\n"),
            std::string::npos)
      << ver.out;
  EXPECT_NE(ver.out.find("pais: Reino Unido\n"), std::string::npos) << ver.out;

  // One stored before with the default México shows its residence's.
  db_->Execute("UPDATE clientes SET pais = 'México' WHERE numcliente = 60");
  // The customer was set to the old default directly, yet the residence's country still shows.
  ver = Correr(CmdClientes, {"ver", "XEXX010101000"});
  EXPECT_NE(ver.out.find("estado: TEXAS\npais: Estados Unidos\n"), std::string::npos) << ver.out;
}

// The customers' usual terms: each checked against the SAT's catalogues and
// the customer's regime; a regime without G03 is taken with a use it
// admits. "3" is "03", as a spreadsheet leaves it.
TEST_P(AdminInstalacion, ImportarTerminosDeLosClientes) {
  ConEmpresa();
  const std::string clientes =
      "rfc,nombre,regimen,codigo_postal,uso_cfdi,forma_pago,metodo_pago\n"
      "XOJI740919U48,INGRID,605,88965,d01,3,ppd\n"  // 2: PPD needs 99
      "XOJI740919U48,INGRID,605,88965,D01,4,PUE\n"  // 3: taken
      "XAXX010101000,PUBLICO,616,42501,S01,,\n"     // 4: taken
      "MASO451221PM4,MARIA,605,01000,,,\n"          // 5: 605 has no G03
      "EWE1709045U0,ESCUELA,601,65000,D01,,\n"      // 6: D01 not for legal persons
      "AAA010101AAA,OTRA,601,65000,G99,,\n"         // 7: not in c_UsoCFDI
      "BBB010101BB1,OTRA,601,65000,G01,77,\n"       // 8: not in c_FormaPago
      "CCC010101CC1,OTRA,601,65000,,,PAGO\n"        // 9: not in c_MetodoPago
      "DDD010101DD1,OTRA,601,65000,CP01,,\n"        // 10: the payments' use
      "EEE010101EE1,OTRA,601,65000,,99,PPD\n"       // 11: taken
      "PEPJ800101AB1,JUAN,612,65000,D01,,\n";       // 12: 612 admits D01
  ASSERT_TRUE(util::WriteFileAtomic(programa_ / "c.csv", clientes));
  auto c = Correr(CmdClientes, {"importar", (programa_ / "c.csv").string()});
  EXPECT_EQ(c.codigo, 1);
  // Row 2 is refused and row 3 is taken for the same RFC, so a refused row does not count as a
  // repeat. "3" shows as 03 in the message, "4" is stored as 04, and lower-case "ppd" is read as
  // PPD.
  EXPECT_EQ(c.out,
            "renglones: 11\naltas: 4\ncambios: 0\nrechazados: 7\n"
            "rechazo: renglón 2: con el método de pago PPD la forma de pago debe ser 99 (por "
            "definir), no 03: la forma se dice en cada pago (regla CFDI40105)\n"
            "rechazo: renglón 5: el régimen fiscal 605 no admite el uso de CFDI G03 con que se "
            "emiten las facturas; dé en la columna uso_cfdi uno de los que admite: D01, D02, "
            "D03, D04, D05, D06, D07, D08, D09, D10, S01 (regla CFDI40161)\n"
            "rechazo: renglón 6: el uso de CFDI D01 no es para personas morales (regla "
            "CFDI40161)\n"
            "rechazo: renglón 7: el uso de CFDI \"G99\" no está en el catálogo del SAT (regla "
            "CFDI40160)\n"
            "rechazo: renglón 8: la forma de pago \"77\" no está en el catálogo c_FormaPago del "
            "SAT (regla CFDI40104)\n"
            "rechazo: renglón 9: el método de pago \"PAGO\" no está en el catálogo c_MetodoPago "
            "del SAT: es PUE (una sola exhibición) o PPD (parcialidades o diferido) (regla "
            "CFDI40124)\n"
            "rechazo: renglón 10: el uso de CFDI CP01 es de los complementos de pago, no de una "
            "factura\n")
      << c.err;
  auto ver = Correr(CmdClientes, {"ver", "XOJI740919U48"});
  EXPECT_NE(ver.out.find("regimen: 605\n"), std::string::npos) << ver.out;
  EXPECT_NE(ver.out.find("uso_cfdi: D01\nforma_pago: 04\nmetodo_pago: PUE\n"), std::string::npos)
      << ver.out;
  // The general public keeps S01 and an empty payment form.
  EXPECT_NE(Correr(CmdClientes, {"ver", "XAXX010101000"}).out.find("uso_cfdi: S01\nforma_pago: \n"),
            std::string::npos);

  // A file without the terms columns keeps the stored terms.
  ASSERT_TRUE(util::WriteFileAtomic(programa_ / "c2.csv",
                                    "rfc,nombre,regimen,codigo_postal\n"
                                    "XOJI740919U48,INGRID XODAR,612,88965\n"));
  // Without the terms columns, the stored use and payment form stay while the name and regime
  // change.
  auto c2 = Correr(CmdClientes, {"importar", (programa_ / "c2.csv").string()});
  EXPECT_EQ(c2.codigo, 0) << c2.out;
  ver = Correr(CmdClientes, {"ver", "XOJI740919U48"});
  EXPECT_NE(ver.out.find("nombre: INGRID XODAR\n"), std::string::npos) << ver.out;
  EXPECT_NE(ver.out.find("uso_cfdi: D01\nforma_pago: 04\n"), std::string::npos) << ver.out;
}

// The products' taxes: percentages become the SAT's six-decimal rates, and
// what the SAT's rules forbid is refused with the rule where there is one.
TEST_P(AdminInstalacion, ImportarImpuestosDeLosProductos) {
  ConEmpresa();
  const std::string productos =
      "clave,descripcion,clave_prodserv,clave_unidad,precio,objeto_imp,iva,ieps,ret_iva,ret_isr\n"
      "HON,HONORARIOS,80161500,E48,1000,02,16,,10.6667,10\n"  // 2
      "RES,RESICO,80161500,E48,1000,2,16 %,,,1.25\n"          // 3
      "LIB,LIBRO,55101500,H87,200,,Exento,,,\n"               // 4
      "FRO,FRONTERA,80161500,E48,1,,8,,,\n"                   // 5
      "TAB,REFRESCO,50202301,H87,20,02,16,8,,\n"              // 6
      "SIN,SIN OBJETO,80161500,E48,1,01,,,,\n"                // 7
      "X1,X,80161500,E48,1,01,16,,,\n"                        // 8
      "X2,X,80161500,E48,1,04,,,4,\n"                         // 9
      "X3,X,80161500,E48,1,09,,,,\n"                          // 10
      "X4,X,80161500,E48,1,05,,,,\n"                          // 11
      "X5,X,80161500,E48,1,,15,,,\n"                          // 12
      "X6,X,80161500,E48,1,,exento,,4,\n"                     // 13
      "X7,X,80161500,E48,1,,8,,10.6667,\n"                    // 14
      "X8,X,80161500,E48,1,,0,,4,\n"                          // 15
      "X9,X,80161500,E48,1,,,12,,\n"                          // 16
      "X10,X,80161500,E48,1,,,,17,\n"                         // 17
      "X11,X,80161500,E48,1,,,,,36\n"                         // 18
      "X12,X,80161500,E48,1,,,,,1.23456\n"                    // 19
      "X13,X,80161500,E48,1,,,,-4,\n"                         // 20
      "X14,X,80161500,E48,1,,,,,0.0\n";                       // 21
  ASSERT_TRUE(util::WriteFileAtomic(programa_ / "p.csv", productos));
  auto p = Correr(CmdProductos, {"importar", (programa_ / "p.csv").string()});
  EXPECT_EQ(p.codigo, 1);
  // Percentages may carry " %", "Exento" is taken in any case, and 02 and 2 are the same object.
  // Only HON, RES, LIB, FRO, TAB and SIN are stored.
  EXPECT_EQ(p.out,
            "renglones: 20\naltas: 6\ncambios: 0\nrechazados: 14\n"
            "rechazo: renglón 8: el objeto de impuesto 01 no lleva impuestos en el comprobante; "
            "quite el IVA, IEPS y retenciones o use el objeto 02 (regla CFDI40172)\n"
            "rechazo: renglón 9: el objeto de impuesto 04 no lleva impuestos en el comprobante; "
            "quite el IVA, IEPS y retenciones o use el objeto 02 (regla CFDI40172)\n"
            "rechazo: renglón 10: el objeto de impuesto \"09\" no está en el catálogo "
            "c_ObjetoImp del SAT (regla CFDI40170)\n"
            "rechazo: renglón 11: el objeto de impuesto 05 es de esquemas especiales que este "
            "sistema no factura; use 01, 02, 03 o 04\n"
            "rechazo: renglón 12: el IVA de 15 % no está en el catálogo c_TasaOCuota del SAT; el "
            "IVA es 16, 8, 0 o exento (regla CFDI40179)\n"
            "rechazo: renglón 13: un producto exento de IVA no puede llevar retención de IVA: no "
            "hay IVA que retener\n"
            "rechazo: renglón 14: la retención de IVA de 10.6667 % es mayor que el IVA de 8 % que "
            "se traslada\n"
            "rechazo: renglón 15: la retención de IVA de 4 % es mayor que el IVA de 0 % que se "
            "traslada\n"
            "rechazo: renglón 16: la tasa de IEPS de 12 % no está en el catálogo c_TasaOCuota del "
            "SAT para ese impuesto (regla CFDI40179)\n"
            "rechazo: renglón 17: la retención de IVA de 17 % no está en el catálogo c_TasaOCuota "
            "del SAT para ese impuesto (regla CFDI40185)\n"
            "rechazo: renglón 18: la retención de ISR de 36 % no está en el catálogo c_TasaOCuota "
            "del SAT para ese impuesto (regla CFDI40185)\n"
            "rechazo: renglón 19: el porcentaje de retención de ISR \"1.23456\" no es un número "
            "de 0 en adelante con a lo más cuatro decimales (como 16, 10.6667 o 1.25)\n"
            "rechazo: renglón 20: el porcentaje de retención de IVA \"-4\" no es un número de 0 "
            "en adelante con a lo más cuatro decimales (como 16, 10.6667 o 1.25)\n"
            "rechazo: renglón 21: una retención de ISR de 0 % no retiene nada; deje la columna "
            "vacía si el producto no la lleva\n")
      << p.err;
  // FRO is at 8 %, the border-region stimulus, which no active series has:
  // stored, and said; once a series has it, nothing is said.
  EXPECT_NE(p.err.find("zorbel-admin: aviso: los productos con IVA al 8 % (FRO) llevan la tasa "
                       "del estímulo fiscal de la región fronteriza, que ninguna serie activa de "
                       "facturas tiene"),
            std::string::npos)
      << p.err;
  // Once a series has the stimulus, importing the same file again no longer warns about the 8 %
  // rate.
  ASSERT_EQ(Correr(CmdSerie,
                   {"agregar", "F", "--url", "https://pac.example/t", "--usuario", "u",
                    "--estimulo-frontera", "si"},
                   "clave\n")
                .codigo,
            0);
  const auto otra = Correr(CmdProductos, {"importar", (programa_ / "p.csv").string()});
  EXPECT_EQ(otra.err.find("IVA al 8 %"), std::string::npos) << otra.err;
  struct Caso {
    const char* clave;
    const char* perfil;  // as "productos ver" shows it
  } aceptados[] = {
      {"HON", "objeto_imp: 02\niva: 16 %\nieps: \nret_iva: 10.6667 %\nret_isr: 10 %\n"},
      {"RES", "objeto_imp: 02\niva: 16 %\nieps: \nret_iva: \nret_isr: 1.25 %\n"},
      {"LIB", "objeto_imp: \niva: exento\nieps: \nret_iva: \nret_isr: \n"},
      {"FRO", "objeto_imp: \niva: 8 %\nieps: \nret_iva: \nret_isr: \n"},
      {"TAB", "objeto_imp: 02\niva: 16 %\nieps: 8 %\nret_iva: \nret_isr: \n"},
      {"SIN", "objeto_imp: 01\niva: \nieps: \nret_iva: \nret_isr: \n"},
  };
  for (const auto& c : aceptados) {
    auto ver = Correr(CmdProductos, {"ver", c.clave});
    EXPECT_NE(ver.out.find(c.perfil), std::string::npos) << c.clave << ":\n" << ver.out;
  }
  // Percentages are stored as rates with six decimals: 10.6667 becomes 0.106667 and 10 becomes
  // 0.100000.
  auto hon =
      db_->QueryOne("SELECT tasaretiva, tasaretisr FROM productos WHERE claveproducto = 'HON'");
  EXPECT_EQ(hon->Strict("tasaretiva"), "0.106667");
  EXPECT_EQ(hon->Strict("tasaretisr"), "0.100000");
}

TEST_P(AdminInstalacion, ImportarDatosDeComplementoDeLosProductos) {
  ConEmpresa();
  const std::string productos =
      "clave,descripcion,clave_prodserv,clave_unidad,precio,colegiatura,fraccion_arancelaria,"
      "unidad_aduana,factor_aduana\n"
      "COL,COLEGIATURA,86121500,E48,3000,SI,,,\n"           // 2
      "TEQ,TEQUILA,50202203,H87,200,,2208909901,08,0.75\n"  // 3
      "SRV,FLETE,78101800,E48,50,no,,99,\n"                 // 4
      "X1,X,80161500,E48,1,quizá,,,\n"                      // 5
      "X2,X,80161500,E48,1,,22089099A1,08,1\n"              // 6
      "X3,X,80161500,E48,1,,2208909901,,1\n"                // 7
      "X4,X,80161500,E48,1,,,08,1\n"                        // 8
      "X5,X,80161500,E48,1,,2208909901,08,0\n";             // 9
  ASSERT_TRUE(util::WriteFileAtomic(programa_ / "p.csv", productos));
  auto p = Correr(CmdProductos, {"importar", (programa_ / "p.csv").string()});
  EXPECT_EQ(p.codigo, 1);
  // "SI" and "no" are both read. Customs unit 99 goes without a tariff fraction and its factor
  // then shows 1.000000; 0.75 is stored as 0.750000.
  EXPECT_EQ(p.out,
            "renglones: 8\naltas: 3\ncambios: 0\nrechazados: 5\n"
            "rechazo: renglón 5: la columna colegiatura dice \"quizá\"; escriba si, no o déjela "
            "vacía\n"
            "rechazo: renglón 6: la fracción arancelaria \"22089099A1\" no es una clave de 8 o 10 "
            "dígitos de la tarifa (c_FraccionArancelaria)\n"
            "rechazo: renglón 7: falta la unidad de aduana (c_UnidadAduana) que va con la fracción "
            "arancelaria y el factor de aduana\n"
            "rechazo: renglón 8: falta la fracción arancelaria: solo la unidad de aduana 99 "
            "(servicio) va sin ella\n"
            "rechazo: renglón 9: el factor de aduana \"0\" no es un número mayor que cero "
            "(cantidad en la unidad de aduana por cada unidad vendida)\n")
      << p.err;
  const struct {
    const char* clave;
    const char* datos;  // as "productos ver" shows them
  } aceptados[] = {
      {"COL", "colegiatura: si\nfraccion_arancelaria: \nunidad_aduana: \nfactor_aduana: \n"},
      {"TEQ",
       "colegiatura: no\nfraccion_arancelaria: 2208909901\nunidad_aduana: 08\n"
       "factor_aduana: 0.750000\n"},
      {"SRV",
       "colegiatura: no\nfraccion_arancelaria: \nunidad_aduana: 99\nfactor_aduana: "
       "1.000000\n"},
  };
  for (const auto& c : aceptados) {
    EXPECT_NE(Correr(CmdProductos, {"ver", c.clave}).out.find(c.datos), std::string::npos)
        << c.clave;
  }
  // A file without the complement's columns keeps what the products have.
  ASSERT_TRUE(util::WriteFileAtomic(programa_ / "q.csv",
                                    "clave,descripcion,clave_prodserv,clave_unidad,precio\n"
                                    "TEQ,TEQUILA AÑEJO,50202203,H87,250\n"));
  // Without the complement's columns, TEQ keeps its fraction, unit and factor while its price and
  // description change.
  EXPECT_EQ(Correr(CmdProductos, {"importar", (programa_ / "q.csv").string()}).codigo, 0);
  EXPECT_NE(Correr(CmdProductos, {"ver", "TEQ"}).out.find(aceptados[1].datos), std::string::npos);
}

// Names of 301 characters, "|" in a name or description, keys over 100
// characters and descriptions over 1,000 were once stored, and every
// invoice with them then failed the schema check.
TEST_P(AdminInstalacion, ImportarRechazaLoQueElCfdiNoAdmite) {
  // A 300-character name passes and a 301-character one fails.
  ConEmpresa();
  const std::string clientes =
      "rfc,nombre,regimen,codigo_postal\n"
      "XOJI740919U48," +
      std::string(301, 'N') +
      ",612,88965\n"
      "EWE1709045U0,ESCUELA | WILSON,601,65000\n"
      "MASO451221PM4," +
      std::string(300, 'M') + ",612,01000\n";
  ASSERT_TRUE(util::WriteFileAtomic(programa_ / "c.csv", clientes));
  auto c = Correr(CmdClientes, {"importar", (programa_ / "c.csv").string()});
  EXPECT_EQ(c.codigo, 1);
  // Only one of the three customers is stored: the one with the 300-character name.
  EXPECT_EQ(c.out,
            "renglones: 3\naltas: 1\ncambios: 0\nrechazados: 2\n"
            "rechazo: renglón 2: el nombre tiene 301 caracteres; el CFDI admite hasta 300\n"
            "rechazo: renglón 3: el nombre lleva \"|\", que el CFDI no admite (separa los datos "
            "de la cadena original)\n")
      << c.err;
  // Keys up to 100 characters and descriptions up to 1,000 pass; only P5 is stored.
  const std::string productos = "clave,descripcion,clave_prodserv,clave_unidad,precio\n" +
                                std::string(101, 'K') +
                                ",X,81111500,E48,1\n"
                                "P2," +
                                std::string(1001, 'D') +
                                ",81111500,E48,1\n"
                                "P3,HORA | EXTRA,81111500,E48,1\n"
                                "P|4,X,81111500,E48,1\n"
                                "P5," +
                                std::string(1000, 'D') + ",81111500,E48,1\n";
  ASSERT_TRUE(util::WriteFileAtomic(programa_ / "p.csv", productos));
  auto p = Correr(CmdProductos, {"importar", (programa_ / "p.csv").string()});
  EXPECT_EQ(p.codigo, 1);
  EXPECT_EQ(p.out,
            "renglones: 5\naltas: 1\ncambios: 0\nrechazados: 4\n"
            "rechazo: renglón 2: la clave tiene 101 caracteres; el CFDI admite hasta 100\n"
            "rechazo: renglón 3: la descripción tiene 1001 caracteres; el CFDI admite hasta "
            "1000\n"
            "rechazo: renglón 4: la descripción lleva \"|\", que el CFDI no admite (separa los "
            "datos de la cadena original)\n"
            "rechazo: renglón 5: la clave lleva \"|\", que el CFDI no admite (separa los datos "
            "de la cadena original)\n")
      << p.err;

  // A UTF-8 file with one line pasted from Windows-1252 is refused whole.
  ASSERT_TRUE(util::WriteFileAtomic(programa_ / "m.csv",
                                    "rfc,nombre,regimen,codigo_postal\n"
                                    "XOJI740919U48,MAR\xC3\x8D"
                                    "A,612,88965\n"
                                    "EWE1709045U0,G\xD3MEZ,601,65000\n"));
  // A line in another encoding refuses the whole file before any row is read: there is no report,
  // only one error naming the line.
  auto m = Correr(CmdClientes, {"importar", (programa_ / "m.csv").string()});
  EXPECT_EQ(m.codigo, 1);
  EXPECT_EQ(m.out, "");
  EXPECT_EQ(m.err, "zorbel-admin: " + (programa_ / "m.csv").string() +
                       ": el archivo está en UTF-8 salvo el renglón 3, que no es UTF-8; "
                       "guárdelo todo como UTF-8\n");
  // The valid row 2 was not stored either.
  EXPECT_EQ(db_->QueryOne("SELECT COUNT(*) AS n FROM clientes WHERE rfc = 'XOJI740919U48'")
                ->StrictInt("n"),
            0);
}

// Each engine name also becomes the test name's suffix.
INSTANTIATE_TEST_SUITE_P(Motores, AdminInstalacion,
                         ::testing::Values("sqlite", "postgresql", "odbc"),
                         [](const auto& caso) { return caso.param; });

}  // namespace
}  // namespace zorbel::admin

namespace zorbel::admin {
namespace {

// A program folder on SQLite for the commands that lay files out in it.
class CarpetaPrograma : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fresh folder for each process and test.
    carpeta_ = fs::temp_directory_path() /
               ("zorbel_carpeta_" + std::to_string(util::IdDeEsteProceso()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Anything left from an earlier run with the same name is cleared first.
    fs::remove_all(carpeta_);
    fs::create_directories(carpeta_);
    ajustes_.set_use_environment(false);
    ajustes_.Set(util::setting::kBdMotor, "sqlite");
    ajustes_.Set(util::setting::kClaveCifrado, "Qw7Er9Ty2U");
  }
  void TearDown() override { fs::remove_all(carpeta_); }

  Salida Correr(prueba::Comando cmd, Args args) {
    return prueba::Correr(cmd, args, ajustes_, carpeta_);
  }

  util::Settings ajustes_;
  fs::path carpeta_;
};

// A demo made on a second database of the same folder (the other engine,
// in the README's steps) must not replace the certificate the first one
// stores the password of.
TEST_F(CarpetaPrograma, DemoCertificateIsMadeOncePerFolder) {
  // Two database files in one folder share that folder's Cert directory.
  ajustes_.Set(util::setting::kBdArchivo, "uno.db");
  auto uno = Correr(CmdBd, {"crear", "--demo"});
  ASSERT_EQ(uno.codigo, 0) << uno.err;
  const fs::path cer = carpeta_ / "Cert" / "demo.cer";
  ASSERT_TRUE(fs::exists(cer)) << uno.out;
  const std::string antes = util::ReadFile(cer).value_or("");
  const std::string llave = util::ReadFile(fs::path(cer).replace_extension(".key")).value_or("");

  ajustes_.Set(util::setting::kBdArchivo, "dos.db");
  auto dos = Correr(CmdBd, {"crear", "--demo"});
  ASSERT_EQ(dos.codigo, 0) << dos.err;
  // The second demo reports the certificate that was already there and leaves both files
  // unchanged.
  EXPECT_NE(dos.out.find("(el que ya estaba)"), std::string::npos) << dos.out;
  EXPECT_EQ(util::ReadFile(cer).value_or(""), antes);
  EXPECT_EQ(util::ReadFile(fs::path(cer).replace_extension(".key")).value_or(""), llave);

  // Another folder's cipher key cannot open it: a fresh one is made there.
  ajustes_.Set(util::setting::kClaveCifrado, "Zx8Cv6Bn4M");
  ajustes_.Set(util::setting::kBdArchivo, "tres.db");
  // With another cipher key the stored password cannot be read, so a new certificate replaces the
  // file.
  auto tres = Correr(CmdBd, {"crear", "--demo"});
  ASSERT_EQ(tres.codigo, 0) << tres.err;
  EXPECT_EQ(tres.out.find("(el que ya estaba)"), std::string::npos) << tres.out;
  EXPECT_NE(util::ReadFile(cer).value_or(""), antes);
}

// A newer program's layouts reach a folder through bd migrar: one an older
// program installed and nobody touched is replaced, a missing one installed,
// an edited one kept with the new one beside it.
TEST_F(CarpetaPrograma, MigrarBringsTheNewLayoutsAndKeepsEditedOnes) {
  ajustes_.Set(util::setting::kBdArchivo, "propia.db");
  ASSERT_EQ(Correr(CmdBd, {"crear"}).codigo, 0);
  // Returns the program's built-in text of a layout by its name, or "" when there is none.
  auto nuevo = [](std::string_view nombre) {
    for (const auto& d : printing::DisenosIncluidos()) {
      if (d.nombre == nombre) return std::string(d.texto);
    }
    return std::string();
  };
  // A layout text that an older program installed, which differs from the current one.
  const auto anterior =
      util::ReadFile(fs::path(ZORBEL_FIXTURES_DIR) / "disenos" / "PagosV40-anterior.zrl");
  ASSERT_TRUE(anterior.has_value());
  ASSERT_NE(*anterior, nuevo("PagosV40.zrl"));
  // Three states are set up: an older layout left untouched, an edited current one and a missing
  // one.
  ASSERT_TRUE(util::WriteFileAtomic(carpeta_ / "PagosV40.zrl", *anterior));
  const std::string editado = nuevo("FacturaV40.zrl") + "\n# el logotipo más grande\n";
  ASSERT_TRUE(util::WriteFileAtomic(carpeta_ / "FacturaV40.zrl", editado));
  fs::remove(carpeta_ / "FacturaV33.zrl");

  auto m = Correr(CmdBd, {"migrar"});
  ASSERT_EQ(m.codigo, 0) << m.err;
  EXPECT_NE(m.out.find("diseno: PagosV40.zrl actualizado\n"), std::string::npos) << m.out;
  EXPECT_NE(m.out.find("diseno: FacturaV33.zrl instalado\n"), std::string::npos) << m.out;
  // The edited layout stays, the new text is written next to it as .nuevo, and stderr says where.
  EXPECT_NE(m.out.find("diseno: FacturaV40.zrl editado, se conserva\n"), std::string::npos);
  EXPECT_NE(m.err.find("FacturaV40.zrl.nuevo"), std::string::npos) << m.err;
  EXPECT_EQ(util::ReadFile(carpeta_ / "PagosV40.zrl"), nuevo("PagosV40.zrl"));
  EXPECT_EQ(util::ReadFile(carpeta_ / "FacturaV33.zrl"), nuevo("FacturaV33.zrl"));
  EXPECT_EQ(util::ReadFile(carpeta_ / "FacturaV40.zrl"), editado);
  EXPECT_EQ(util::ReadFile(carpeta_ / "FacturaV40.zrl.nuevo"), nuevo("FacturaV40.zrl"));

  // Once up to date, only the edited layout is mentioned again.
  auto otra = Correr(CmdBd, {"migrar"});
  ASSERT_EQ(otra.codigo, 0) << otra.err;
  // A second migrar does not mention PagosV40 and leaves the edited file as it was.
  EXPECT_EQ(otra.out.find("PagosV40"), std::string::npos) << otra.out;
  EXPECT_EQ(util::ReadFile(carpeta_ / "FacturaV40.zrl"), editado);
}

// A company's own installation prints its own logo or none, never the
// demo's mark.
TEST_F(CarpetaPrograma, OwnInstallationGetsNoDemoLogoAndTakesItsOwn) {
  ajustes_.Set(util::setting::kBdArchivo, "propia.db");
  ASSERT_EQ(Correr(CmdBd, {"crear"}).codigo, 0);
  // crear installs the layouts but no logo.
  EXPECT_TRUE(fs::exists(carpeta_ / "FacturaV40.zrl"));
  EXPECT_FALSE(fs::exists(carpeta_ / "logo.png"));

  const fs::path texto = carpeta_ / "logo.txt";
  // Long text without a PNG signature is refused and the logo stays unset.
  ASSERT_TRUE(util::WriteFileAtomic(texto, "no soy una imagen, pero soy bastante largo para ella"));
  auto mal = Correr(CmdEmpresa, {"logo", texto.string()});
  EXPECT_EQ(mal.codigo, 1);
  EXPECT_NE(mal.err.find("no es una imagen PNG; no se cambió el logo"), std::string::npos)
      << mal.err;
  // A missing file fails with 1 and no path at all is a bad call; none of these writes logo.png.
  EXPECT_EQ(Correr(CmdEmpresa, {"logo", (carpeta_ / "no-existe.png").string()}).codigo, 1);
  EXPECT_EQ(Correr(CmdEmpresa, {"logo"}).codigo, 2);
  EXPECT_FALSE(fs::exists(carpeta_ / "logo.png"));

  // A 30 by 20 image filled with one red colour, written as a PNG.
  printing::Raster r(30, 20);
  r.Fill({200, 0, 0});
  const fs::path png = carpeta_ / "mio.png";
  std::string error;
  ASSERT_TRUE(r.WritePng(png, &error)) << error;
  auto bien = Correr(CmdEmpresa, {"logo", png.string()});
  ASSERT_EQ(bien.codigo, 0) << bien.err;
  // The accepted file is copied byte for byte.
  EXPECT_EQ(util::ReadFile(carpeta_ / "logo.png"), util::ReadFile(png));
  // Decoded at once, for the invoices' runs to read as it is.
  EXPECT_TRUE(fs::is_regular_file(printing::RutaPixeles(carpeta_ / "logo.png")));

  // A damaged header is refused before it can reach a printed invoice.
  std::string danado = util::ReadFile(png).value_or("");
  // Byte 12 is the first letter of the first chunk's type, after the 8-byte signature and the
  // 4-byte length, so the image no longer starts with IHDR.
  danado[12] = 'X';
  ASSERT_TRUE(util::WriteFileAtomic(png, danado));
  EXPECT_EQ(Correr(CmdEmpresa, {"logo", png.string()}).codigo, 1);
}

}  // namespace
}  // namespace zorbel::admin
