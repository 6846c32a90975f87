// The demo invoice issued through the whole run (Facturador::Correr over
// EtapasBD, a fresh demo database, the SAT's test CSD, the local PAC
// simulator) and compared byte for byte with the files of testdata/fija/:
// the sealed file, its cadena original, the rows the run writes, the stamped
// file and the run's final text. Whatever the issuance code becomes, these
// stay the same.
//
// Only what comes from outside our code is masked: the simulator's UUID,
// FechaTimbrado and SelloSAT, the temporary program folder and the columns
// the database fills with its own clock.
//
// To write the files again from the code as it stands (after a change that
// is meant to alter them), run the test with ZORBEL_REGENERAR_FIJA=1 and
// review the difference in git:
//   ZORBEL_REGENERAR_FIJA=1 build/ci/app/zorbel_app_tests --gtest_filter='FacturaDemoFija*'
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cfdi/cfd.h"
#include "db/database.h"
#include "db/demo.h"
#include "db/esquema.h"
#include "facturacion/bd_sqlite_prueba.h"
#include "facturacion/clave_guardada.h"
#include "facturacion/criptografia_openssl.h"
#include "facturacion/dobles_prueba.h"
#include "facturacion/etapas_bd.h"
#include "facturacion/facturador.h"
#include "facturacion/simulador_pac_prueba.h"
#include "printing/disenos.h"
#include "rutas_compilacion.h"
#include "util/file.h"
#include "util/plataforma.h"
#include "util/ruta.h"
#include "util/strings.h"
#include "util/zona_horaria.h"

namespace zorbel::facturacion {
namespace {

namespace fs = std::filesystem;

constexpr const char kClaveCifrado[] = "Zk3pQ9xW2m";
constexpr const char kUsuarioPac[] = "usuario-demo";
constexpr const char kClavePac[] = "clave-demo";
constexpr const char kNumeroCsd[] = "30001000000500003416";
// Inside the test CSD's validity (2023-05-18 .. 2027-05-18).
constexpr util::DateTime kHoy{2025, 6, 16, 10, 30, 0};

// The local PAC of these tests.
class Simulador : public SimuladorPac {
 public:
  Simulador() : SimuladorPac(kUsuarioPac, kClavePac, 300) {}
};

int64_t Segundos(const util::DateTime& f) {
  using namespace std::chrono;
  const sys_days dia{year{f.year} / month{static_cast<unsigned>(f.month)} /
                     day{static_cast<unsigned>(f.day)}};
  return dia.time_since_epoch().count() * 86400 + int64_t{f.hour} * 3600 + f.minute * 60 + f.second;
}

util::DateTime Fecha(int64_t segundos) {
  using namespace std::chrono;
  const sys_days dia{days{segundos >= 0 ? segundos / 86400 : (segundos - 86399) / 86400}};
  const int64_t resto = segundos - dia.time_since_epoch().count() * 86400;
  const year_month_day ymd{dia};
  return {int(ymd.year()),   int(unsigned(ymd.month())), int(unsigned(ymd.day())),
          int(resto / 3600), int(resto / 60 % 60),       int(resto % 60)};
}

// The run's clock: always kHoy, except while the document is with the PAC.
// The simulator stamps with the real time of central Mexico, and the run
// takes the difference between that time and its own clock, to the quarter
// hour, for a difference of zones; there the clock reads kHoy plus one to
// sixteen minutes, so that the real time is a whole number of quarter hours
// ahead and the stamp falls always just after the document's Fecha.
class RelojFijo final : public util::Clock {
 public:
  explicit RelojFijo(util::ZonaHoraria centro) : centro_(std::move(centro)) {}
  util::DateTime Now() const override {
    if (!con_el_pac_) return kHoy;
    const int64_t adelanto = Segundos(centro_.Now()) - Segundos(kHoy) - 60;
    return Fecha(Segundos(kHoy) + 60 + ((adelanto % 900) + 900) % 900);
  }
  void ConElPac(bool si) { con_el_pac_ = si; }

 private:
  util::RelojZona centro_;
  bool con_el_pac_ = false;
};

// What the run leaves only in passing: the sealed file (removed once the
// PDF stands beside the stamped one) and the stamp as it was received.
struct Capturado {
  std::optional<std::string> archivo_sellado;
  std::optional<std::string> xml_guardado;  // facturas_xml before the stamp
  std::string xml_sellado, cadena, uuid, fecha_timbrado, sello_sat, ruta_timbrado;
};

class EtapasFijas final : public EtapasBD {
 public:
  EtapasFijas(db::Database& bd, const util::Settings& ajustes, Prompt& prompt, RelojFijo& reloj,
              Criptografia& cripto, util::ZonaHoraria zona)
      : EtapasBD(bd, ajustes, prompt, reloj, cripto, std::move(zona)), reloj_fijo_(reloj) {}
  ResultadoEnvio EnviarAlPac(Corrida& c) override {
    const ResultadosEmision& e = c.estado.emision;
    visto.archivo_sellado = util::ReadFile(e.RutaXMLSellado);
    visto.xml_sellado = e.XMLSellado;
    if (auto fila = bd_.QueryOne("SELECT xml FROM facturas_xml WHERE idfactura = :id",
                                 {{"id", int64_t{c.estado.factura.IDFactura}}})) {
      visto.xml_guardado = fila->Text("xml");
    }
    visto.cadena = e.CadenaOriginal;
    reloj_fijo_.ConElPac(true);
    ResultadoEnvio r = EtapasBD::EnviarAlPac(c);
    reloj_fijo_.ConElPac(false);
    visto.uuid = e.UUID;
    visto.fecha_timbrado = e.FechaTimbrado;
    visto.sello_sat = e.SelloSAT;
    visto.ruta_timbrado = e.RutaXMLTimbrado;
    return r;
  }
  Capturado visto;

 private:
  RelojFijo& reloj_fijo_;
};

void Reemplazar(std::string& texto, const std::string& que, const std::string& por) {
  if (que.empty()) return;
  for (size_t i = texto.find(que); i != std::string::npos; i = texto.find(que, i + por.size())) {
    texto.replace(i, que.size(), por);
  }
}

// Every table as text: one line per row, the columns sorted by name as
// name=value (NULL for a null; CR and LF written \r and \n), the rows by
// primary key. A column the database fills with its own clock
// (CURRENT_TIMESTAMP) reads "(hora de la base)".
std::map<std::string, std::string> Tablas(db::Database& bd) {
  std::map<std::string, std::string> tablas;
  for (const db::Row& t :
       bd.Query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"
                " ORDER BY name")) {
    const std::string tabla = t.Text("name");
    std::vector<std::string> columnas, clave, de_la_base;
    for (const db::Row& col :
         bd.Query("SELECT name, pk, dflt_value FROM pragma_table_info(:t) ORDER BY pk, cid",
                  {{"t", tabla}})) {
      columnas.push_back(col.Text("name"));
      if (col.Text("pk") != "0") clave.push_back('"' + col.Text("name") + '"');
      if (util::ToUpperAscii(col.Text("dflt_value")) == "CURRENT_TIMESTAMP") {
        de_la_base.push_back(col.Text("name"));
      }
    }
    std::string orden;
    if (clave.empty()) {
      for (size_t i = 1; i <= columnas.size(); ++i) clave.push_back(std::to_string(i));
    }
    for (const std::string& k : clave) orden += (orden.empty() ? "" : ", ") + k;
    std::sort(columnas.begin(), columnas.end());
    std::string texto;
    for (const db::Row& fila : bd.Query("SELECT * FROM \"" + tabla + "\" ORDER BY " + orden)) {
      std::string linea;
      for (const std::string& col : columnas) {
        std::string valor = fila.IsNull(col) ? std::string("NULL") : fila.Text(col);
        if (!fila.IsNull(col) &&
            std::find(de_la_base.begin(), de_la_base.end(), col) != de_la_base.end()) {
          valor = "(hora de la base)";
        }
        Reemplazar(valor, "\r", "\\r");
        Reemplazar(valor, "\n", "\\n");
        linea += (linea.empty() ? "" : " | ") + col + "=" + valor;
      }
      texto += linea + "\n";
    }
    tablas[tabla] = texto;
  }
  return tablas;
}

// The first line where `real` leaves `esperado`, with its column and a
// stretch of both around it.
std::string PrimeraDiferencia(const std::string& esperado, const std::string& real) {
  std::istringstream a(esperado), b(real);
  std::string la, lb;
  for (int n = 1;; ++n) {
    const bool hay_a = static_cast<bool>(std::getline(a, la));
    const bool hay_b = static_cast<bool>(std::getline(b, lb));
    if (!hay_a && !hay_b) return "solo difieren en el final de línea del archivo";
    if (hay_a && hay_b && la == lb) continue;
    if (!hay_a) return "línea " + std::to_string(n) + ": sobra en la corrida: " + lb.substr(0, 200);
    if (!hay_b) return "línea " + std::to_string(n) + ": falta en la corrida: " + la.substr(0, 200);
    size_t col = 0;
    while (col < la.size() && col < lb.size() && la[col] == lb[col]) ++col;
    // A stretch around the column, cut between UTF-8 characters.
    auto tramo = [col](const std::string& l) {
      auto inicio = [&l](size_t i) {
        while (i > 0 && i < l.size() && (static_cast<unsigned char>(l[i]) & 0xC0) == 0x80) --i;
        return std::min(i, l.size());
      };
      const size_t desde = inicio(col > 80 ? col - 80 : 0);
      return l.substr(desde, inicio(col + 80) - desde);
    };
    return "línea " + std::to_string(n) + ", columna " + std::to_string(col + 1) +
           "\n  esperado: " + tramo(la) + "\n  obtenido: " + tramo(lb);
  }
}

const fs::path& CarpetaFija() {
  static const fs::path carpeta = fs::path(ZORBEL_SOURCE_DIR) / "testdata" / "fija";
  return carpeta;
}

bool Regenerar() {
  const char* v = std::getenv("ZORBEL_REGENERAR_FIJA");
  return v != nullptr && std::string(v) == "1";
}

// Compares `real` with the file `nombre` of testdata/fija, or writes it
// there under ZORBEL_REGENERAR_FIJA=1.
void Fija(const std::string& nombre, const std::string& real) {
  SCOPED_TRACE(nombre);
  const fs::path archivo = CarpetaFija() / nombre;
  if (Regenerar()) {
    fs::create_directories(CarpetaFija());
    ASSERT_TRUE(util::WriteFileAtomic(archivo, real)) << archivo;
    return;
  }
  const std::optional<std::string> esperado = util::ReadFile(archivo);
  ASSERT_TRUE(esperado) << "falta " << archivo << " (ZORBEL_REGENERAR_FIJA=1 lo escribe)";
  if (*esperado != real) {
    ADD_FAILURE() << archivo.string()
                  << " no es lo que dio la corrida: " << PrimeraDiferencia(*esperado, real);
  }
}

class FacturaDemoFija : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path csd = fs::path(ZORBEL_FIXTURES_DIR) / "sat" / "csd";
    if (!fs::exists(csd / "EKU9003173C9_CSD.cer"))
      GTEST_SKIP() << "sin el CSD de prueba en " << csd;
    std::string error;
    centro_ = util::ZonaHoraria::Cargar(util::kZonaHorariaPredeterminada, &error);
    ASSERT_TRUE(centro_) << error;
    util::FijarVariableDeEntorno("no_proxy", "127.0.0.1,localhost");
    util::FijarVariableDeEntorno("NO_PROXY", "127.0.0.1,localhost");
    simulador_ = std::make_unique<Simulador>();
    ASSERT_GT(simulador_->puerto(), 0) << "no se pudo iniciar " << ZORBEL_PAC_SIMULADOR;
    const std::string url =
        "http://127.0.0.1:" + std::to_string(simulador_->puerto()) + "/timbrado/soap";

    static int n = 0;
    carpeta_ =
        fs::temp_directory_path() /
        ("zorbel_fija_" + std::to_string(util::IdDeEsteProceso()) + "_" + std::to_string(n++));
    fs::remove_all(carpeta_);
    fs::create_directories(carpeta_ / "Cert");
    // The test CSD installed as `zorbel-admin certificado instalar` leaves it.
    for (const char* ext : {".cer", ".key"}) {
      fs::copy_file(csd / (std::string("EKU9003173C9_CSD") + ext),
                    carpeta_ / "Cert" / (std::string(kNumeroCsd) + ext));
    }
    const std::optional<std::string> clave_llave =
        util::ReadFile(csd / "EKU9003173C9_CSD.password.txt");
    ASSERT_TRUE(clave_llave);
    ASSERT_TRUE(printing::InstalarDisenos(carpeta_, /*reemplazar=*/false, &error,
                                          printing::LogoDemo::instalar))
        << error;

    bd_ = CrearBdSqlite(ajustes_, carpeta_, kClaveCifrado);
    db::DatosDemo demo;
    demo.nomarchivocsd = std::string(kNumeroCsd) + ".cer";
    demo.clavecsd = CifrarClave(*clave_llave, kClaveCifrado);
    demo.url_timbrado = demo.url_timbrado_resp = url;
    demo.usuario_pac = kUsuarioPac;
    demo.clave_pac = kClavePac;
    demo.ruta_facturas = (carpeta_ / "Facturas").string();
    demo.hoy = kHoy;
    db::CargarDemo(*bd_, demo);
  }
  void TearDown() override {
    bd_.reset();
    if (!carpeta_.empty()) fs::remove_all(carpeta_);
  }

  // Issues `argumento` through the whole run and compares everything it
  // leaves with the files `prefijo`*.
  void EmitirYComparar(const std::string& argumento, const std::string& prefijo) {
    const std::map<std::string, std::string> antes = Tablas(*bd_);
    RelojFijo reloj(*centro_);
    CriptografiaOpenSSL cripto;
    PromptGrabado prompt;
    Corrida c;
    Desenlace d;
    Capturado visto;
    {
      EtapasFijas etapas(*bd_, ajustes_, prompt, reloj, cripto, *centro_);
      Facturador form(etapas, prompt, reloj);
      form.Preparar(c, carpeta_);
      d = form.Correr(c, argumento);
      visto = etapas.visto;
    }
    ASSERT_EQ(d, Desenlace::emitida) << c.texto_final;
    ASSERT_FALSE(visto.uuid.empty());
    ASSERT_FALSE(visto.fecha_timbrado.empty());
    ASSERT_FALSE(visto.sello_sat.empty());

    // The simulator's parts and the temporary folder, wherever they show.
    util::DateTime fecha;
    ASSERT_EQ(std::sscanf(visto.fecha_timbrado.c_str(), "%d-%d-%dT%d:%d:%d", &fecha.year,
                          &fecha.month, &fecha.day, &fecha.hour, &fecha.minute, &fecha.second),
              6)
        << visto.fecha_timbrado;
    std::string con_espacio = fecha.Iso();
    con_espacio[10] = ' ';
    auto enmascarar = [&](std::string texto) {
      Reemplazar(texto, visto.sello_sat, "(SelloSAT del PAC)");
      Reemplazar(texto, visto.uuid, "(UUID del PAC)");
      Reemplazar(texto, util::ToLowerAscii(visto.uuid), "(uuid del PAC)");
      Reemplazar(texto, fecha.Iso(), "(FechaTimbrado del PAC)");
      Reemplazar(texto, con_espacio, "(FechaTimbrado del PAC)");
      Reemplazar(texto, fecha.Display(), "(FechaTimbrado del PAC)");
      Reemplazar(texto, util::Utf8DeRuta(carpeta_), "(carpeta)");
      // A name under the folder is written with the system's separator
      // (Windows': "\\"): the same name in the files kept here.
      for (size_t i = texto.find("(carpeta)"); i != std::string::npos;
           i = texto.find("(carpeta)", i + 1)) {
        for (size_t j = i + 9; j < texto.size() && std::string_view("\n\"'|\t").find(texto[j]) ==
                                                       std::string_view::npos;
             ++j) {
          if (texto[j] == '\\') texto[j] = '/';
        }
      }
      return texto;
    };

    // 1. The sealed file as written; the sealed document as stored before
    // the stamp and as sent is the same text.
    ASSERT_TRUE(visto.archivo_sellado) << "no se vio el archivo sellado";
    Fija(prefijo + "_sellado.xml", *visto.archivo_sellado);
    EXPECT_EQ(visto.xml_guardado, visto.archivo_sellado);
    EXPECT_EQ(visto.xml_sellado, *visto.archivo_sellado);
    // 2. Its cadena original, as the run computed it and as the document
    // gives it.
    Fija(prefijo + "_cadena.txt", visto.cadena);
    cfdi::TCFD sellado(cfdi::kCfdi40);
    ASSERT_TRUE(sellado.LoadXML(visto.xml_sellado)) << sellado.LastError();
    EXPECT_EQ(sellado.CadenaOriginal(), visto.cadena);
    // 3. Every table the run wrote to, whole.
    std::string registros;
    for (const auto& [tabla, filas] : Tablas(*bd_)) {
      const auto previo = antes.find(tabla);
      if (previo != antes.end() && previo->second == filas) continue;
      registros += "== " + tabla + "\n" + filas;
    }
    Fija(prefijo + "_registros.txt", enmascarar(registros));
    // 4. The stamped file, and what the run said.
    const std::optional<std::string> timbrado = util::ReadFile(visto.ruta_timbrado);
    ASSERT_TRUE(timbrado) << visto.ruta_timbrado;
    Fija(prefijo + "_timbrado.xml", enmascarar(*timbrado));
    std::string salida =
        "archivo timbrado: " + visto.ruta_timbrado + "\n" + "texto_final: " + c.texto_final + "\n";
    for (const std::string& m : prompt.mostrados) salida += "mostrado: " + m + "\n";
    for (const std::string& p : prompt.preguntas) salida += "preguntado: " + p + "\n";
    std::vector<std::string> archivos;
    for (const auto& f : fs::directory_iterator(carpeta_ / "Facturas")) {
      archivos.push_back(f.path().filename().string());
    }
    std::sort(archivos.begin(), archivos.end());
    for (const std::string& a : archivos) salida += "en Facturas: " + a + "\n";
    Fija(prefijo + "_salida.txt", enmascarar(salida));
  }

  std::optional<util::ZonaHoraria> centro_;
  std::unique_ptr<Simulador> simulador_;
  fs::path carpeta_;
  util::Settings ajustes_;
  std::unique_ptr<db::Database> bd_;
};

TEST_F(FacturaDemoFija, TheDemoInvoiceIsIssuedByteForByteAsBefore) {
  EmitirYComparar("XOJI740919U48/P001;2;150.50/P002;1;99", "demo");
}

// A legal person stored with a leading blank; a price of six decimals and a
// quantity of four; a description with CR LF and double blanks; amounts
// and taxes that round at the third decimal.
TEST_F(FacturaDemoFija, ARicherInvoiceIsIssuedByteForByteAsBefore) {
  bd_->Execute("UPDATE productos SET descripcion = :d WHERE claveproducto = 'P007'",
               {{"d", std::string("TECLADO\r\nINALÁMBRICO  ERGONÓMICO  ")}});
  EmitirYComparar(
      "EWE1709045U0/P005;3;15999.99/P009;1.2345;320.123456/P003;7;0.015/P007;2;450"
      "/P010;0.3333;1.005",
      "variada");
}

}  // namespace
}  // namespace zorbel::facturacion
