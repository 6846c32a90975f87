// The save run from the command line to the issuance step over a real SQLite
// database with the demo company: the header, lines and postings are stored
// inside the run's transaction, the seal fails, the transaction is rolled
// back and the failure log is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "db/database.h"
#include "db/demo.h"
#include "db/esquema.h"
#include "facturacion/bd_sqlite_prueba.h"
#include "facturacion/clave_guardada.h"
#include "facturacion/dobles_prueba.h"
#include "facturacion/etapas_bd.h"
#include "facturacion/facturador.h"
#include "util/plataforma.h"

namespace zorbel::facturacion {
namespace {

namespace fs = std::filesystem;

constexpr const char* kClaveCifrado = "Zk3pQ9xW2m";

// What the database holds when the issuance starts.
struct Almacenado {
  int64_t facturas = -1, detalles = -1, asientos = -1;
  int64_t cargo_centavos = 0, abonos_centavos = 0, total_centavos = 0;
  std::string letra, estado;
};

// The database steps, looking into the database (inside the transaction)
// when the seal starts and then stopping the run there.
class EtapasObservadas final : public EtapasBD {
 public:
  using EtapasBD::EtapasBD;
  Resultado PrepararEmision(Corrida&) override { return {}; }
  Resultado SellarCFDI(Corrida&) override {
    auto n = [&](const std::string& sql) { return bd_.QueryOne(sql)->StrictInt("n"); };
    visto.facturas = n("SELECT COUNT(*) AS n FROM facturas");
    visto.detalles = n("SELECT COUNT(*) AS n FROM facturas_detalles");
    visto.asientos = n("SELECT COUNT(*) AS n FROM contabilidad");
    visto.cargo_centavos =
        n("SELECT CAST(ROUND(SUM(importe) * 100) AS INTEGER) AS n FROM contabilidad"
          " WHERE tipomovimiento = 'Cargo'");
    visto.abonos_centavos =
        n("SELECT CAST(ROUND(SUM(importe) * 100) AS INTEGER) AS n FROM contabilidad"
          " WHERE tipomovimiento = 'Abono'");
    auto fila = bd_.QueryOne(
        "SELECT CAST(ROUND(totalpagar * 100) AS INTEGER) AS n, totalpagarletra, estadoregistro"
        " FROM facturas");
    if (fila) {
      visto.total_centavos = fila->StrictInt("n");
      visto.letra = fila->Text("totalpagarletra");
      visto.estado = fila->Text("estadoregistro");
    }
    return Resultado{0, "Emisión detenida por la prueba. "};
  }
  Almacenado visto;
};

class GuardarSqliteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int n = 0;
    carpeta_ = fs::temp_directory_path() /
               ("zorbel_app_guardar_" + std::to_string(util::IdDeEsteProceso()) + "_" +
                std::to_string(n++));
    fs::create_directories(carpeta_ / "Cert");
    std::ofstream(carpeta_ / "Cert" / "demo.cer") << "x";
    bd_ = CrearBdSqlite(ajustes_, carpeta_, kClaveCifrado);
    db::DatosDemo demo;
    demo.clavecsd = CifrarClave("12345678a", kClaveCifrado);
    demo.ruta_facturas = (carpeta_ / "Facturas").string();
    demo.hoy = util::DateTime{2026, 3, 9, 10, 30, 15};
    db::CargarDemo(*bd_, demo);
  }
  void TearDown() override {
    bd_.reset();
    fs::remove_all(carpeta_);
  }

  // One run of the program for `argumento`.
  Desenlace Correr(const std::string& argumento) {
    etapas_ = std::make_unique<EtapasObservadas>(*bd_, ajustes_, prompt_, reloj_, cripto_,
                                                 util::ZonaHoraria::Utc());
    Facturador form(*etapas_, prompt_, reloj_);
    form.Preparar(c_, carpeta_);
    return form.Correr(c_, argumento);
  }
  int64_t Contar(const std::string& tabla) {
    return bd_->QueryOne("SELECT COUNT(*) AS n FROM " + tabla)->StrictInt("n");
  }
  std::optional<std::string> Bitacora(const std::string& nombre) {
    std::ifstream in(carpeta_ / "Facturas" / nombre, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  fs::path carpeta_;
  util::Settings ajustes_;
  std::unique_ptr<db::Database> bd_;
  PromptGrabado prompt_;
  util::FixedClock reloj_{{2026, 3, 9, 12, 0, 0}};
  CriptoFija cripto_;
  std::unique_ptr<EtapasObservadas> etapas_;
  Corrida c_;
};

TEST_F(GuardarSqliteTest, StoredUpToTheIssuanceThenRemovedAndLogged) {
  ASSERT_EQ(Correr("EWE1709045U0/P001;2;150.50/P003;1;1200"), Desenlace::fallo);
  EXPECT_EQ(c_.texto_final, "Emisión detenida por la prueba. ");

  const Almacenado& v = etapas_->visto;
  EXPECT_EQ(v.facturas, 1);
  EXPECT_EQ(v.detalles, 2);
  EXPECT_EQ(v.asientos, 5);  // the charge; a sales and an IVA credit per line
  EXPECT_EQ(v.total_centavos, 174116);
  EXPECT_EQ(v.cargo_centavos, 174116);
  EXPECT_EQ(v.abonos_centavos, 174116);  // the entries balance
  EXPECT_EQ(v.letra, "MIL SETECIENTOS CUARENTA Y UN  PESOS 16/100 M.N.");
  EXPECT_EQ(v.estado, "Pendiente de pago");
  ASSERT_EQ(c_.estado.lineas.size(), 2u);
  EXPECT_EQ(c_.estado.lineas[1].importes.Total, util::Currency::FromInt(1392));
  EXPECT_EQ(c_.estado.factura.Folio, "A1");

  EXPECT_EQ(Contar("facturas"), 0);
  EXPECT_EQ(Contar("facturas_detalles"), 0);
  EXPECT_EQ(Contar("contabilidad"), 0);
  EXPECT_EQ(c_.estado.factura.IDFactura, 0);
  EXPECT_EQ(Bitacora("Fallo_A1_20260309-120000.txt"), "Emisión detenida por la prueba. \r\n");
  EXPECT_TRUE(prompt_.mostrados.empty());
}

// A key no product has is named before the number is taken or anything
// is stored.
TEST_F(GuardarSqliteTest, UnknownProductOnTheSecondLineStopsBeforeAnythingIsStored) {
  ASSERT_EQ(Correr("EWE1709045U0/P001;1;10/ZZZ;1;5"), Desenlace::fallo);
  const std::string texto =
      "Hay errores en los datos: No existe el producto con la clave \"ZZZ\" (renglón 2): "
      "corrija la clave (las claves están en zorbel-admin productos) o dé de alta el producto "
      "con zorbel-admin productos importar. ";
  EXPECT_EQ(c_.texto_final, texto);
  EXPECT_EQ(etapas_->visto.facturas, -1);  // the issuance was never reached
  EXPECT_EQ(Contar("facturas"), 0);
  EXPECT_EQ(Contar("facturas_detalles"), 0);
  EXPECT_EQ(Contar("contabilidad"), 0);
  EXPECT_EQ(Bitacora("Fallo__20260309-120000.txt"), texto + "\r\n");
}

TEST_F(GuardarSqliteTest, QuantityThatIsNoNumberEndsTheSaveBeforeAnythingIsStored) {
  ASSERT_EQ(Correr("EWE1709045U0/P001;dos;10"), Desenlace::fallo);
  EXPECT_EQ(c_.texto_final,
            "Hay errores en los datos: La cantidad \"dos\" del renglón 1 no es un número: la coma "
            "sólo separa miles y los decimales van después del punto (1,234.50). ");
  EXPECT_EQ(Contar("facturas"), 0);
  // Logged under no folio: none was composed.
  EXPECT_EQ(Bitacora("Fallo__20260309-120000.txt"), c_.texto_final + "\r\n");
}

}  // namespace
}  // namespace zorbel::facturacion
