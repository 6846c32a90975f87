// The imports' writes on every engine: how many statements they cost and
// how they meet rows already stored.
#include "db/maestros.h"

#include <string>
#include <vector>

#include "db/contrato_bd_test.h"
#include "db/instalacion.h"

namespace zorbel::db::prueba {
namespace {

// Passes every call to the real database and counts the statements, those
// run inside the transaction apart, and any that compares a trimmed column
// (which no index serves: the table is scanned).
class BdQueCuenta final : public Database {
 public:
  explicit BdQueCuenta(Database& real) : real_(real) {}
  std::optional<Row> QueryOne(const std::string& sql, const Params& p) override {
    Contar(sql);
    return real_.QueryOne(sql, p);
  }
  std::vector<Row> Query(const std::string& sql, const Params& p) override {
    Contar(sql);
    return real_.Query(sql, p);
  }
  int64_t Execute(const std::string& sql, const Params& p) override {
    Contar(sql);
    return real_.Execute(sql, p);
  }
  int32_t CallProcedure(const std::string& name, const Params& p) override {
    Contar(name);
    return real_.CallProcedure(name, p);
  }
  std::string Engine() const override { return real_.Engine(); }
  TomaFactura TomarFactura(int32_t idfactura) override { return real_.TomarFactura(idfactura); }
  void Begin() override {
    en_transaccion_ = true;
    real_.Begin();
  }
  void Commit() override {
    en_transaccion_ = false;
    real_.Commit();
  }
  void Rollback() noexcept override {
    en_transaccion_ = false;
    real_.Rollback();
  }

  int en_transaccion = 0;
  int con_trim = 0;

 private:
  void Contar(const std::string& sql) {
    if (en_transaccion_) ++en_transaccion;
    if (sql.find("TRIM(") != std::string::npos) ++con_trim;
  }
  Database& real_;
  bool en_transaccion_ = false;
};

class MaestrosBd : public ContratoBd {
 protected:
  void SetUp() override {
    Conectar();
    if (IsSkipped()) return;
    CrearBaseVacia(*db_);
  }
};

// 20,000 products once took minutes: every row scanned the table through
// RTRIM(LTRIM(clave)) while holding the write lock. Now the transaction
// costs one write per row and a fixed number of reads, each by the row's id.
TEST_P(MaestrosBd, ImportarEsLinealYSinBarrerLaTabla) {
  constexpr int kN = 300;
  std::vector<Producto> productos(kN);
  std::vector<Cliente> clientes(kN);
  for (int i = 0; i < kN; ++i) {
    productos[i].claveproducto = "P" + std::to_string(i);
    productos[i].descripcion = "PRODUCTO " + std::to_string(i);
    productos[i].claveprodserv = i % 2 == 0 ? "81111500" : std::to_string(90000000 + i);
    productos[i].claveunidad = "E48";
    productos[i].precio = util::Currency::FromDouble(10);
    char rfc[16];
    std::snprintf(rfc, sizeof rfc, "XOJI740919%03d", i);
    clientes[i].rfc = rfc;
    clientes[i].nomcliente = "CLIENTE " + std::to_string(i);
    clientes[i].tipopersona = "Física";
    clientes[i].cveregimen = "612";
    clientes[i].codigopostal = "01000";
  }
  // Half of them already stored, one with blanks around its key.
  std::vector<Producto> previos(productos.begin(), productos.begin() + kN / 2);
  previos[0].claveproducto = " P0 ";
  ASSERT_EQ(GuardarProductos(*db_, previos).altas, kN / 2);
  GuardarClientes(*db_, std::vector<Cliente>(clientes.begin(), clientes.begin() + kN / 2));

  BdQueCuenta bd(*db_);
  productos[0].descripcion = "CAMBIADO";
  const Guardados g = GuardarProductos(bd, productos);
  EXPECT_EQ(g.altas, kN / 2);
  EXPECT_EQ(g.cambios, kN / 2);
  // One write per row, one per new SAT key, and a few reads.
  EXPECT_LE(bd.en_transaccion, kN + kN / 2 + 6);
  EXPECT_EQ(bd.con_trim, 0);
  EXPECT_EQ(Contar("productos"), kN);
  EXPECT_EQ(BuscarProducto(*db_, "P0")->descripcion, "CAMBIADO");

  BdQueCuenta bc(*db_);
  const Guardados h = GuardarClientes(bc, clientes);
  EXPECT_EQ(h.altas, kN / 2);
  EXPECT_EQ(h.cambios, kN / 2);
  // A customer row and an [rfc] row each.
  EXPECT_LE(bc.en_transaccion, 2 * kN + 6);
  EXPECT_EQ(bc.con_trim, 0);
  EXPECT_EQ(Contar("clientes"), kN);
  EXPECT_EQ(Contar("rfc"), kN);
}

// The window's product search: every word typed, in the key or the
// description, whatever the case and accents; by key, cut at the limit.
TEST_P(MaestrosBd, BuscarProductosPorClaveOPalabras) {
  const char* filas[][2] = {{"CAF1", "CAFÉ EN GRANO (KILOGRAMO)"},
                            {"CAF2", "Café molido orgánico"},
                            {"T10", "TÉ VERDE"},
                            {"X-9", "GALLETAS DE AVENA"}};
  std::vector<Producto> productos;
  for (const auto& f : filas) {
    Producto p;
    p.claveproducto = f[0];
    p.descripcion = f[1];
    p.claveprodserv = "50201706";
    p.claveunidad = "H87";
    p.precio = util::Currency::FromDouble(10);
    productos.push_back(p);
  }
  GuardarProductos(*db_, productos);
  const auto claves = [&](const std::string& texto, size_t limite = 50, bool* mas = nullptr) {
    std::string out;
    for (const Producto& p : BuscarProductosPorTexto(*db_, texto, limite, mas)) {
      out += (out.empty() ? "" : " ") + p.claveproducto;
    }
    return out;
  };
  struct Caso {
    const char *texto, *claves;
  };
  for (const Caso& k :
       {Caso{"cafe", "CAF1 CAF2"}, Caso{"CAFÉ  grano", "CAF1"}, Caso{"organico cafe", "CAF2"},
        Caso{"te", "T10"}, Caso{"x-9", "X-9"}, Caso{"  ", "CAF1 CAF2 T10 X-9"}, Caso{"pan", ""}}) {
    EXPECT_EQ(claves(k.texto), k.claves) << k.texto;
  }
  bool mas = false;
  EXPECT_EQ(claves("", 2, &mas), "CAF1 CAF2");
  EXPECT_TRUE(mas);
  EXPECT_EQ(claves("", 4, &mas), "CAF1 CAF2 T10 X-9");
  EXPECT_FALSE(mas);
}

INSTANTIATE_TEST_SUITE_P(Motores, MaestrosBd, ::testing::Values("sqlite", "postgresql", "odbc"),
                         [](const auto& caso) { return caso.param; });

}  // namespace
}  // namespace zorbel::db::prueba
