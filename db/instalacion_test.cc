// A company's own installation on every engine: the empty database with the
// SAT catalogues, the migration of a database made by the previous program,
// and the master data the set-up commands enter, read back through the
// run's own lookups.
#include "db/instalacion.h"

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "db/catalogos_sat.h"
#include "db/consultas.h"
#include "db/contrato_bd_test.h"
#include "db/maestros.h"
#include "db/migracion.h"
#include "db/soci_database.h"
#include "rutas_compilacion.h"

namespace zorbel::db::prueba {
namespace {

// Each test runs against one engine named by the test parameter. The connection starts without a
// schema, so every test builds its own, either with CrearBaseVacia or from the previous program's
// script.
class InstalacionBd : public ContratoBd {
 protected:
  // This only connects; whether a test starts from an empty installation or from the old schema is
  // left to the test itself.
  void SetUp() override { Conectar(); }

  // The tables of the database and the columns of each.
  std::map<std::string, std::set<std::string>> Columnas() {
    std::map<std::string, std::set<std::string>> out;
    if (GetParam() == "sqlite") {
      for (const auto& t :
           db_->Query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
        auto& cols = out[t.Strict("name")];
        for (const auto& c :
             db_->Query("SELECT name FROM pragma_table_info(:t)", {{"t", t.Strict("name")}})) {
          cols.insert(c.Strict("name"));
        }
      }
    } else {
      // Other engines read information_schema, limited to the current schema and to base tables,
      // so views never enter the comparison with a fresh database.
      for (const auto& c :
           db_->Query("SELECT c.table_name, c.column_name FROM information_schema.columns c JOIN "
                      "information_schema.tables t ON t.table_schema = c.table_schema AND "
                      "t.table_name = c.table_name WHERE c.table_schema = current_schema() AND "
                      "t.table_type = 'BASE TABLE'")) {
        out[c.Strict("table_name")].insert(c.Strict("column_name"));
      }
    }
    return out;
  }

  // Gives the row count of every table Columnas finds, so migration can be checked table by table
  // for lost rows.
  std::map<std::string, int64_t> Filas() {
    std::map<std::string, int64_t> out;
    for (const auto& [tabla, cols] : Columnas()) out[tabla] = Contar(tabla);
    return out;
  }
};

// The detail accounts the run posts the taxes to, by major account and
// detail.
constexpr std::pair<const char*, const char*> kCuentasImpuestos[] = {
    {"IVA POR COBRAR", "16"},    {"IVA POR COBRAR", "8"}, {"IEPS POR COBRAR", "001"},
    {"IVA RETENIDO", "001"},     {"ISR RETENIDO", "001"}, {"UTILIDAD CAMBIARIA", "001"},
    {"PERDIDA CAMBIARIA", "001"}};

TEST_P(InstalacionBd, BaseVaciaTieneLosCatalogosQueLeeLaCorrida) {
  CrearBaseVacia(*db_);
  // A fresh installation is already at the newest version, so it needs no migration.
  EXPECT_EQ(VersionEsquema(*db_), VersionActual());
  struct Caso {
    const char* sql;
    const char* clave;
    const char* columna;
    const char* esperado;
  } casos[] = {
      {sql::kMetodoPago, "PUE", "descripcion", "Pago en una sola exhibición"},
      {sql::kFormaPago, "03", "descripcion", "Transferencia electrónica de fondos"},
      {sql::kUsoCFDI, "G03", "descripcion", "Gastos en general."},
      {sql::kExportacion, "01", "descripcion", "No aplica"},
      {sql::kObjetoImp, "02", "numobjetoimp", "2"},
  };
  // Each catalogue query is bound by :clave and must find the row the run reads, with the expected
  // text in the named column.
  for (const auto& c : casos) {
    auto r = db_->QueryOne(c.sql, {{"clave", std::string(c.clave)}});
    ASSERT_TRUE(r) << c.clave;
    EXPECT_EQ(r->Strict(c.columna), c.esperado) << c.clave;
  }
  auto moneda = db_->QueryOne(sql::kMoneda, {{"tipomoneda", "Pesos"}});
  ASSERT_TRUE(moneda);
  EXPECT_EQ(moneda->StrictInt("idmoneda"), 1);
  EXPECT_EQ(moneda->Strict("simbolo"), "M.N.");
  // The monedas and cat_claveunidad tables hold exactly as many rows as the embedded catalogues,
  // so the load skips none.
  EXPECT_EQ(Contar("monedas"), static_cast<int64_t>(sat::Catalogo("monedas").size()));
  EXPECT_EQ(Contar("cat_claveunidad"),
            static_cast<int64_t>(sat::Catalogo("claves_unidades").size()));
  EXPECT_GT(Contar("cat_claveunidad"), 2000);
  EXPECT_EQ(Contar("cat_claveunidad", "claveunidad = 'E48'"), 1);
  // The person type of each regimen is read from the loaded catalogue through the run's own
  // TipoPersonaRegimen.
  for (auto [regimen, tipo] : {std::pair{"601", "M"}, {"605", "F"}, {"626", "A"}}) {
    EXPECT_EQ(TipoPersonaRegimen(*db_, regimen), std::optional<std::string>(tipo)) << regimen;
  }
  // The single IVA row, dated 2010, must serve a 2026 lookup. Only the first two characters are
  // compared, so the check passes however the engine renders the decimal.
  EXPECT_EQ(db_->QueryOne(sql::kPorcentajeAnual,
                          {{"ejercicio", int64_t{2026}}, {"tipoporcentaje", "IVA"}})
                ->Strict("porcentaje")
                .substr(0, 2),
            "16");
  // Every tax account the run posts to must be found by major account and detail, both those from
  // kBase and those AgregarCuentasImpuestos adds.
  for (auto [mayor, cuenta] : kCuentasImpuestos) {
    EXPECT_TRUE(db_->QueryOne(sql::kCuentaIVA, {{"mayor", mayor}, {"cuenta", cuenta}})) << mayor;
  }
  EXPECT_TRUE(db_->QueryOne(sql::kCuentaVentasGeneral, {{"mayor", "VENTAS"}}));
  // No company is created here; the set-up commands add it later.
  EXPECT_EQ(Contar("empresas"), 0);

  // A second installation over the same database is refused, and the unchanged catalogue count
  // shows nothing was written before the refusal.
  EXPECT_THROW(CrearBaseVacia(*db_), DbError);
  EXPECT_EQ(Contar("cat_metodopago"), 2);
}

// The schema the previous program made, kept as it was.
std::string EsquemaAnterior(const std::string& motor) {
  // Reads the previous program's script from the source tree: one file for SQLite, and for the
  // other engines the table script followed by the procedures. A missing file adds only a newline,
  // which the size check in MigrarDesdeElEsquemaAnterior catches.
  std::string texto;
  for (const char* f : motor == "sqlite" ? std::vector<const char*>{"sqlite.sql"}
                                         : std::vector<const char*>{
                                               "postgresql.sql", "postgresql_procedimientos.sql"}) {
    std::ifstream in(std::string(ZORBEL_SOURCE_DIR) + "/db/pruebas/esquema_1/" + f);
    std::stringstream s;
    s << in.rdbuf();
    texto += s.str() + "\n";
  }
  return texto;
}

TEST_P(InstalacionBd, MigrarDesdeElEsquemaAnteriorConservaCadaFila) {
  const std::string anterior = EsquemaAnterior(GetParam());
  ASSERT_GT(anterior.size(), 1000u) << "falta db/pruebas/esquema_1";
  EXPECT_THROW(MigrarEsquema(*db_), DbError);  // no schema yet
  // The old script is wrapped in BEGIN/COMMIT so that it runs as a single transaction.
  dynamic_cast<SociDatabase&>(*db_).ExecuteScript("BEGIN;\n" + anterior + "\nCOMMIT;\n");
  CargarDemo(*db_, Demo());
  const int32_t f = Maestro(*db_, 1);
  ASSERT_GT(f, 0);
  ASSERT_GT(Detalle(f, 200, 16, 32), 0);
  ASSERT_GT(Asiento(f, "Cargo", 1, 232), 0);
  // The old schema counts as version 1, the starting point of every migration step.
  EXPECT_EQ(VersionEsquema(*db_), 1);
  // A fiscal folio stored in lower case by an older program.
  db_->Execute("UPDATE facturas SET uuid = :u WHERE idfactura = :id",
               {{"u", "6f1e2a3b-0000-4000-8000-123456789abc"}, {"id", int64_t{f}}});
  // The chart of an older program: the IVA at 16 % only, no exchange
  // difference.
  db_->Execute(
      "DELETE FROM cuentas_contables WHERE nomctamayorfijo IN ('IEPS POR COBRAR', 'IVA RETENIDO',"
      " 'ISR RETENIDO', 'UTILIDAD CAMBIARIA', 'PERDIDA CAMBIARIA')"
      " OR (nomctamayorfijo = 'IVA POR COBRAR' AND nomcuentafijo = '8')");
  // Row counts are taken before migrating so that each table can be compared after.
  auto antes = Filas();

  // A single run goes from version 1 to the newest version and reports one applied entry per step.
  auto r = MigrarEsquema(*db_);
  EXPECT_EQ(r.desde, 1);
  EXPECT_EQ(r.hasta, VersionActual());
  EXPECT_EQ(r.aplicados.size(), PasosMigracion().size());
  EXPECT_EQ(VersionEsquema(*db_), VersionActual());
  auto despues = Filas();
  // Every row is kept; the chart gains the other taxes' accounts and those
  // of the exchange difference.
  antes["cuentas_contables"] += 11;
  // Only cuentas_contables may grow, by the accounts the DELETE above removed; every other table
  // must keep its count exactly.
  for (const auto& [tabla, n] : antes) EXPECT_EQ(despues[tabla], n) << tabla;
  for (auto [mayor, cuenta] : kCuentasImpuestos) {
    EXPECT_TRUE(db_->QueryOne(sql::kCuentaIVA, {{"mayor", mayor}, {"cuenta", cuenta}})) << mayor;
  }
  // The new columns are null: the seed's terms, taxes and series.
  auto cliente = db_->QueryOne(sql::kCliente, {{"rfc", "XOJI740919U48"}});
  ASSERT_TRUE(cliente);
  for (const char* col : {"usocfdi", "formapago", "metodopago"}) {
    EXPECT_TRUE(cliente->IsNull(col)) << col;
  }
  auto producto = db_->QueryOne(sql::kProducto, {{"clave", "P001"}});
  ASSERT_TRUE(producto);
  for (const char* col :
       {"objetoimp", "tasaiva", "ivaexento", "tasaieps", "tasaretiva", "tasaretisr"}) {
    EXPECT_TRUE(producto->IsNull(col)) << col;
  }
  // The existing series comes out active and without the border stimulus.
  EXPECT_TRUE(Series(*db_).at(0).activo);
  EXPECT_FALSE(Series(*db_).at(0).estimulofrontera);
  EXPECT_EQ(db_->QueryOne("SELECT totalpagar FROM facturas")->Strict("totalpagar"), "232");
  // The lower-case fiscal folio stored earlier is now in upper case.
  EXPECT_EQ(db_->QueryOne("SELECT uuid FROM facturas")->Strict("uuid"),
            "6F1E2A3B-0000-4000-8000-123456789ABC");
  // The run still stores invoices through the procedures.
  const int32_t otra_factura = Maestro(*db_, 2);
  EXPECT_GT(otra_factura, 0);
  // ...and the same folio in another case is refused for it, as a database
  // error on every engine.
  EXPECT_THROW(
      db_->CallProcedure("stpActualizarFac;1", {{"pIDFactura", int64_t{otra_factura}},
                                                {"pUUID", "6f1e2a3b-0000-4000-8000-123456789abc"}}),
      DbError);

  // Idempotent: a second run changes nothing.
  auto otra = MigrarEsquema(*db_);
  // A second migration starts at the newest version and applies no step.
  EXPECT_EQ(otra.desde, VersionActual());
  EXPECT_TRUE(otra.aplicados.empty());

  // The migrated tables and columns are those of a fresh database.
  const auto migradas = Columnas();
  // Drops the connection and reconnects through the fixture, so that CrearBaseVacia can build a
  // fresh database; its tables and columns must equal the migrated ones.
  db_.reset();
  TearDown();
  Conectar();
  CrearBaseVacia(*db_);
  EXPECT_EQ(Columnas(), migradas);
}

// The migration applies its steps as one unit, so a failing step also undoes the good step that
// ran before it.
TEST_P(InstalacionBd, UnPasoQueFallaNoDejaNada) {
  dynamic_cast<SociDatabase&>(*db_).ExecuteScript("BEGIN;\n" + EsquemaAnterior(GetParam()) +
                                                  "\nCOMMIT;\n");
  CargarDemo(*db_, Demo());
  std::vector<PasoMigracion> pasos = PasosMigracion();
  // Adds a valid extra step, with one SQL text per dialect, then a step over a table that does not
  // exist.
  pasos.push_back({VersionActual() + 1, "columna nueva",
                   "ALTER TABLE clientes ADD COLUMN nueva TEXT;",
                   "ALTER TABLE clientes ADD COLUMN nueva TEXT;",
                   "ALTER TABLE clientes ADD nueva NVARCHAR(MAX);"});
  pasos.push_back({VersionActual() + 2, "paso roto", "ALTER TABLE no_existe ADD COLUMN x TEXT;",
                   "ALTER TABLE no_existe ADD COLUMN x TEXT;", "ALTER TABLE no_existe ADD x INT;"});
  // The broken step makes the whole run fail. The version stays at 1, the column from the earlier
  // extra step is gone, and the demo customers remain.
  EXPECT_THROW(MigrarEsquema(*db_, pasos), DbError);
  EXPECT_EQ(VersionEsquema(*db_), 1);
  EXPECT_EQ(Columnas()["clientes"].count("nueva"), 0u);
  EXPECT_EQ(Contar("clientes"), 5);
  // Without the broken step every step lands, each recorded.
  pasos.pop_back();
  // Every step lands, and esquema_version holds one row per step, the extra step included.
  EXPECT_EQ(MigrarEsquema(*db_, pasos).hasta, VersionActual() + 1);
  EXPECT_EQ(Columnas()["clientes"].count("nueva"), 1u);
  EXPECT_EQ(Contar("esquema_version"), static_cast<int64_t>(pasos.size()));
}

// Migration refuses a database whose recorded version is newer than the program knows; the error
// asks for a program update instead of touching the database.
TEST_P(InstalacionBd, UnaBaseMasNuevaQueElProgramaNoSeToca) {
  CrearBaseVacia(*db_);
  // A version row one past the newest makes the database look newer than the program.
  db_->Execute("INSERT INTO esquema_version (version, descripcion) VALUES (:v, 'futura')",
               {{"v", int64_t{VersionActual() + 1}}});
  try {
    MigrarEsquema(*db_);
    FAIL() << "a newer schema was migrated";
  } catch (const DbError& e) {
    EXPECT_NE(std::string(e.what()).find("actualice el programa"), std::string::npos);
  }
}

TEST_P(InstalacionBd, DatosMaestrosLosLeeLaCorrida) {
  CrearBaseVacia(*db_);
  // With no company, LeerEmpresa finds nothing, and AgregarSerie fails inside IdEmpresa.
  EXPECT_FALSE(LeerEmpresa(*db_));
  Serie s;
  s.serie = "F";
  EXPECT_THROW(AgregarSerie(*db_, s, kHoy), DbError);  // no company

  Empresa e;
  e.rfc = "EKU9003173C9";
  e.razonsocial = "ESCUELA KEMPER URGATE";
  e.cveregimen = "601";
  e.tipopersona = "M";
  e.codigopostal = "01000";
  e.calle = "AV. UNO";
  // The second save updates the one company row instead of adding another.
  GuardarEmpresa(*db_, e);
  e.razonsocial = "ESCUELA KEMPER URGATE SA";
  GuardarEmpresa(*db_, e);
  EXPECT_EQ(Contar("empresas"), 1);
  e.cveregimen = "999";
  // An unknown regimen is refused before any write.
  EXPECT_THROW(GuardarEmpresa(*db_, e), DbError);
  // Storing any non-blank certificate key text makes the company read back as having a key.
  GuardarCertificado(*db_, "30001000000500003416.cer", "AAAA");
  auto leida = LeerEmpresa(*db_);
  ASSERT_TRUE(leida);
  EXPECT_EQ(leida->razonsocial, "ESCUELA KEMPER URGATE SA");
  EXPECT_EQ(leida->codigopostal, "01000");
  EXPECT_TRUE(leida->tiene_clave);
  // GuardarEmpresa binds empty strings rather than nulls, so the address columns the run reads
  // strictly are non-null even though only calle was given.
  auto run = db_->QueryOne(sql::kEmpresa);
  ASSERT_TRUE(run);
  for (const char* col : {"codigopostal", "tipopersona", "nomregimen", "calle", "numexterior",
                          "numinterior", "colonia", "localidad", "estado"}) {
    EXPECT_FALSE(run->IsNull(col)) << col;  // the run reads them strictly
  }

  s.ruta = "/tmp/f";
  s.nomarchivorave = "FacturaV40.rav";
  s.nompac = "PAC";
  s.urltimbrado = "https://pac.example/t";
  s.urltimbradoresp = "https://pac.example/t2";
  s.userid = "usuario";
  s.userpass = "secreto";
  AgregarSerie(*db_, s, kHoy);
  // A series name already in use is refused.
  EXPECT_THROW(AgregarSerie(*db_, s, kHoy), DbError);
  // The run's own folio query returns the PAC password, which Series leaves out.
  auto folio = db_->QueryOne(sql::kEmpresaFolio, {{"idempresa", int64_t{1}},
                                                  {"nomcomprobante", "Factura CFD"},
                                                  {"version", "4.0"},
                                                  {"tipocomprobante", "Ingreso"}});
  ASSERT_TRUE(folio);
  EXPECT_EQ(folio->Strict("serie"), "F");
  EXPECT_EQ(folio->Strict("userpass"), "secreto");
  EXPECT_EQ(folio->Strict("urltimbradoresp"), "https://pac.example/t2");
  EXPECT_FALSE(folio->IsNull("nomarchivocbb"));
  auto series = Series(*db_);
  ASSERT_EQ(series.size(), 1u);
  // Series does not select userpass, so the listed series shows an empty password.
  EXPECT_EQ(series[0].userpass, "");
  EXPECT_EQ(series[0].nompac, "PAC");

  // A series of payment receipts, first by name, is no invoice's; a run of
  // receipts takes it.
  Serie recibos = s;
  recibos.serie = "E";
  recibos.tipocomprobante = "Pago";
  AgregarSerie(*db_, recibos, kHoy);
  // For each document type the folio query must return that type's series, even though E sorts
  // before F by name.
  for (auto [tipo, esperada] : {std::pair{"Ingreso", "F"}, {"Pago", "E"}}) {
    auto de_tipo = db_->QueryOne(sql::kEmpresaFolio, {{"idempresa", int64_t{1}},
                                                      {"nomcomprobante", "Factura CFD"},
                                                      {"version", "4.0"},
                                                      {"tipocomprobante", std::string(tipo)}});
    ASSERT_TRUE(de_tipo) << tipo;
    EXPECT_EQ(de_tipo->Strict("serie"), esperada) << tipo;
  }

  // Each call adds one package whose balance starts at its size, so 100 and 50 give two packages
  // and a balance of 150.
  AgregarTimbres(*db_, 100, kHoy, "zorbel-admin");
  AgregarTimbres(*db_, 50, kHoy, "zorbel-admin");
  auto t = SaldoTimbres(*db_);
  EXPECT_EQ(t.paquetes, 2);
  EXPECT_EQ(t.saldo, 150);
  EXPECT_TRUE(db_->QueryOne(sql::kTimbres));

  std::vector<Cliente> clientes(2);
  // The leading blank is stored as given; lookups trim it.
  clientes[0].rfc = " EWE1709045U0";
  clientes[0].nomcliente = "ESCUELA WILSON";
  clientes[0].tipopersona = "Moral";
  clientes[0].cveregimen = "601";
  clientes[0].codigopostal = "65000";
  clientes[1].rfc = "XOJI740919U48";
  clientes[1].nomcliente = "INGRID XODAR";
  clientes[1].tipopersona = "Física";
  clientes[1].cveregimen = "612";
  clientes[1].codigopostal = "01000";
  // Both RFCs are new, so both are inserted; saving the second customer again only updates it.
  auto g = GuardarClientes(*db_, clientes);
  EXPECT_EQ(g.altas, 2);
  clientes[1].nomcliente = "INGRID XODAR JIMENEZ";
  g = GuardarClientes(*db_, {clientes[1]});
  EXPECT_EQ(g.cambios, 1);
  EXPECT_EQ(Contar("clientes"), 2);
  // The rfc table gets one row per RFC, updated rather than duplicated on the second save.
  EXPECT_EQ(Contar("rfc"), 2);
  auto c = db_->QueryOne(sql::kCliente, {{"rfc", "EWE1709045U0"}});
  ASSERT_TRUE(c);
  EXPECT_EQ(c->Strict("rfc"), " EWE1709045U0");
  // A new customer gets the first detail account under CLIENTES.
  EXPECT_GT(c->StrictInt("idcuentacontable"), 0);
  for (const char* col : {"numcliente", "idcuentafluctuacion", "cveregimen", "domicilio", "colonia",
                          "localidad", "delegacion", "estado", "pais"}) {
    EXPECT_FALSE(c->IsNull(col)) << col;
  }
  EXPECT_EQ(BuscarCliente(*db_, "XOJI740919U48")->nomcliente, "INGRID XODAR JIMENEZ");
  EXPECT_TRUE(db_->QueryOne(sql::kRfc, {{"rfc", "XOJI740919U48"}}));
  // A failing row leaves nothing of the batch.
  clientes[0].rfc = "AAA010101AAA";
  // The unknown regimen throws while the parameters are prepared, before the transaction opens, so
  // even the first row's new RFC is not stored.
  clientes[1].cveregimen = "999";
  EXPECT_THROW(GuardarClientes(*db_, clientes), DbError);
  EXPECT_EQ(Contar("clientes"), 2);

  Producto p;
  p.claveproducto = "P1";
  p.descripcion = "CONSULTORÍA";
  p.claveprodserv = "81111500";
  p.claveunidad = "E48";
  p.precio = util::Currency::FromDouble(150.5);
  EXPECT_EQ(GuardarProductos(*db_, {p}).altas, 1);
  p.precio = util::Currency::FromDouble(160);
  // Saving the same key again updates the price rather than adding a product.
  EXPECT_EQ(GuardarProductos(*db_, {p}).cambios, 1);
  auto prod = db_->QueryOne(sql::kProducto, {{"clave", "P1"}});
  ASSERT_TRUE(prod);
  EXPECT_EQ(prod->Strict("claveprodserv"), "81111500");
  EXPECT_EQ(prod->Strict("claveunidad"), "E48");
  EXPECT_EQ(BuscarProducto(*db_, "P1")->precio.ToText(), util::Currency::FromDouble(160).ToText());
  p.claveunidad = "ZZZ";
  // An unknown unit is refused before any write, so the product count stays at one.
  EXPECT_THROW(GuardarProductos(*db_, {p}), DbError);
  EXPECT_EQ(Productos(*db_).size(), 1u);
}

// The customers' usual terms, the products' taxes and the series'
// stimulus as the set-up commands save them and the run's queries read
// them; a save without them keeps what is stored.
TEST_P(InstalacionBd, TerminosImpuestosYEstimuloLosLeeLaCorrida) {
  CrearBaseVacia(*db_);
  Empresa e;
  e.rfc = "EKU9003173C9";
  e.razonsocial = "ESCUELA KEMPER URGATE";
  e.cveregimen = "601";
  e.tipopersona = "M";
  e.codigopostal = "21000";
  GuardarEmpresa(*db_, e);
  Serie s;
  s.serie = "F";
  s.nompac = "PAC";
  // F is created with the stimulus and G without; each is then flipped, and the unknown series H
  // is refused.
  s.estimulofrontera = true;
  AgregarSerie(*db_, s, kHoy);
  s.serie = "G";
  s.estimulofrontera = false;
  AgregarSerie(*db_, s, kHoy);
  FijarEstimuloFrontera(*db_, "G", true);
  FijarEstimuloFrontera(*db_, "F", false);
  EXPECT_THROW(FijarEstimuloFrontera(*db_, "H", true), DbError);
  auto folio = db_->QueryOne(sql::kEmpresaFolio, {{"idempresa", int64_t{1}},
                                                  {"nomcomprobante", "Factura CFD"},
                                                  {"version", "4.0"},
                                                  {"tipocomprobante", "Ingreso"}});
  ASSERT_TRUE(folio);
  EXPECT_EQ(folio->Strict("serie"), "F");
  // For Ingreso the folio query returns F, which now has no stimulus.
  EXPECT_EQ(folio->IntOr("estimulofrontera", -1), 0);
  auto series = Series(*db_);
  ASSERT_EQ(series.size(), 2u);
  // Series come ordered by name: F first, then G.
  EXPECT_FALSE(series[0].estimulofrontera);
  EXPECT_TRUE(series[1].estimulofrontera);

  Cliente c;
  c.rfc = "XOJI740919U48";
  c.nomcliente = "INGRID XODAR";
  c.tipopersona = "Física";
  c.cveregimen = "605";
  c.codigopostal = "01000";
  c.usocfdi = "D01";
  c.formapago = "28";
  c.metodopago = "PUE";
  GuardarClientes(*db_, {c});
  auto fila = db_->QueryOne(sql::kCliente, {{"rfc", "XOJI740919U48"}});
  ASSERT_TRUE(fila);
  EXPECT_EQ(fila->Strict("usocfdi"), "D01");
  EXPECT_EQ(fila->Strict("formapago"), "28");
  EXPECT_EQ(fila->Strict("metodopago"), "PUE");
  c.nomcliente = "INGRID XODAR JIMENEZ";
  c.usocfdi.clear();
  c.con_terminos = false;  // a file without the terms columns
  GuardarClientes(*db_, {c});
  // With con_terminos false the update leaves the stored terms alone, so the emptied usocfdi never
  // reaches the row.
  EXPECT_EQ(BuscarCliente(*db_, c.rfc)->usocfdi, "D01");
  c.con_terminos = true;  // the columns present and empty
  c.formapago.clear();
  c.metodopago.clear();
  // With the columns present but empty, TextoONulo stores nulls, which clears the terms while the
  // name change still lands.
  GuardarClientes(*db_, {c});
  fila = db_->QueryOne(sql::kCliente, {{"rfc", "XOJI740919U48"}});
  EXPECT_TRUE(fila->IsNull("usocfdi"));
  EXPECT_TRUE(fila->IsNull("metodopago"));
  EXPECT_EQ(fila->Strict("nomcliente"), "INGRID XODAR JIMENEZ");

  Producto p;
  p.claveproducto = "HON";
  p.descripcion = "HONORARIOS";
  p.claveprodserv = "80161500";
  p.claveunidad = "E48";
  p.perfil.objetoimp = "02";
  p.perfil.tasaiva = "0.160000";
  p.perfil.tasaretiva = "0.106667";
  p.perfil.tasaretisr = "0.100000";
  // LIB carries only the exemption and a zero IEPS rate, and that zero rate is kept as text rather
  // than dropped.
  Producto exento = p;
  exento.claveproducto = "LIB";
  exento.perfil = PerfilProducto{};
  exento.perfil.ivaexento = true;
  exento.perfil.tasaieps = "0.000000";
  GuardarProductos(*db_, {p, exento});
  auto prod = db_->QueryOne(sql::kProducto, {{"clave", "HON"}});
  ASSERT_TRUE(prod);
  EXPECT_EQ(prod->Strict("objetoimp"), "02");
  EXPECT_EQ(prod->Strict("tasaiva"), "0.160000");
  EXPECT_EQ(prod->Strict("tasaretiva"), "0.106667");
  EXPECT_EQ(prod->Strict("tasaretisr"), "0.100000");
  // HON gave no IEPS rate and no exemption, so both columns are null.
  EXPECT_TRUE(prod->IsNull("tasaieps"));
  EXPECT_TRUE(prod->IsNull("ivaexento"));
  EXPECT_EQ(BuscarProducto(*db_, "LIB")->perfil, exento.perfil);
  p.descripcion = "HONORARIOS PROFESIONALES";
  // Without a profile the update writes only the description and base columns, so the stored rates
  // stay.
  p.con_perfil = false;
  p.perfil = PerfilProducto{};
  GuardarProductos(*db_, {p});
  auto leido = BuscarProducto(*db_, "HON");
  EXPECT_EQ(leido->descripcion, "HONORARIOS PROFESIONALES");
  EXPECT_EQ(leido->perfil.tasaretiva, "0.106667");
  p.con_perfil = true;
  // With the profile present but empty, every tax column is cleared and reads back as an empty
  // profile.
  GuardarProductos(*db_, {p});
  EXPECT_EQ(BuscarProducto(*db_, "HON")->perfil, PerfilProducto{});
}

// LeerValores splits the values of an INSERT statement and turns a doubled quote into one quote;
// any other statement, or an unclosed quote, raises DbError.
TEST(CatalogosSat, LeeLosRenglonesComoLosPublicaElSat) {
  EXPECT_EQ(sat::LeerValores("INSERT INTO t VALUES('a','O''X',1,'');"),
            (sat::Fila{"a", "O'X", "1", ""}));
  EXPECT_THROW(sat::LeerValores("DELETE FROM t"), DbError);
  EXPECT_THROW(sat::LeerValores("INSERT INTO t VALUES('a"), DbError);
  const auto* g03 = sat::Buscar("usos_cfdi", "G03");
  ASSERT_NE(g03, nullptr);
  EXPECT_NE((*g03)[6].find("601"), std::string::npos);
  EXPECT_EQ(sat::Buscar("regimenes_fiscales", "601")->at(1), "General de Ley Personas Morales");
  EXPECT_THROW(sat::Catalogo("no_existe"), DbError);
}

// Each test runs once per engine, and the parameter also names the test instance.
INSTANTIATE_TEST_SUITE_P(Motores, InstalacionBd, ::testing::Values("sqlite", "postgresql", "odbc"),
                         [](const auto& caso) { return caso.param; });

}  // namespace
}  // namespace zorbel::db::prueba
