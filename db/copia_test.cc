// A database copied to another (CopiarBase): from each engine to a SQLite
// file, with what it must refuse. The copy to the servers and back, with
// real documents, is the black box app/blackbox/copia_test.sh.
#include "db/copia.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>

#include "db/contrato_bd_test.h"
#include "db/esquema.h"
#include "db/migracion.h"

namespace zorbel::db::prueba {
namespace {

class Copia : public ContratoBd {
 protected:
  // A SQLite file in a folder of its own, not yet created.
  std::unique_ptr<Database> DestinoSqlite(const std::string& nombre = "destino.db") {
    destino_ = std::filesystem::temp_directory_path() / (nombre_ + "_destino");
    std::filesystem::create_directories(destino_);
    util::Settings a;
    a.set_use_environment(false);
    a.Set(util::setting::kBdArchivo, nombre);
    return Open(a, destino_.string(), Apertura::kCrear);
  }
  void TearDown() override {
    for (const auto& e : esquemas_) admin_->Execute("DROP SCHEMA IF EXISTS " + e + " CASCADE");
    ContratoBd::TearDown();
    if (!destino_.empty()) std::filesystem::remove_all(destino_);
  }
  static int64_t Filas(Database& db, const std::string& tabla) {
    return db.QueryOne("SELECT COUNT(*) AS n FROM " + tabla)->StrictInt("n");
  }
  std::filesystem::path destino_;
  std::vector<std::string> esquemas_;
};

// Two readings of one stored value are the same: texts exactly, numbers as
// numbers (the engines write 464.0000, 464 or 464.0).
bool MismoValor(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (!a || !b) return !a && !b;
  if (*a == *b) return true;
  char* fin_a = nullptr;
  char* fin_b = nullptr;
  const double x = std::strtod(a->c_str(), &fin_a);
  const double y = std::strtod(b->c_str(), &fin_b);
  return !a->empty() && !b->empty() && *fin_a == '\0' && *fin_b == '\0' && x == y;
}

// Every row of every copied table of `a` is in `b` with the same values.
void MismasTablas(Database& a, Database& b, Database& sqlite) {
  for (const auto& tabla : TablasCopiadas()) {
    std::vector<std::string> columnas;
    for (const Row& c : sqlite.Query(
             "SELECT name AS nombre FROM pragma_table_info(:t) ORDER BY cid", {{"t", tabla}})) {
      columnas.push_back(c.Strict("nombre"));
    }
    const std::string sql = "SELECT * FROM " + tabla + " ORDER BY " + columnas.front();
    const std::vector<Row> filas_a = a.Query(sql);
    const std::vector<Row> filas_b = b.Query(sql);
    ASSERT_EQ(filas_a.size(), filas_b.size()) << tabla;
    for (size_t i = 0; i < filas_a.size(); ++i) {
      for (const auto& c : columnas) {
        const auto leer = [&](const Row& r) -> std::optional<std::string> {
          if (r.IsNull(c)) return std::nullopt;
          return r.Text(c);
        };
        EXPECT_TRUE(MismoValor(leer(filas_a[i]), leer(filas_b[i])))
            << tabla << "." << c << " row " << i << ": " << filas_a[i].Text(c) << " / "
            << filas_b[i].Text(c);
      }
    }
  }
}

// A table added to the schema is either copied or named as not copied: the
// copy of a database holding it is refused otherwise.
TEST_P(Copia, CadaTablaDelEsquemaSeCopiaOSeNombraComoNoCopiada) {
  std::set<std::string> conocidas(TablasCopiadas().begin(), TablasCopiadas().end());
  conocidas.insert(TablasNoCopiadas().begin(), TablasNoCopiadas().end());
  const auto tablas = TablasDeLaBase(*db_);
  for (const auto& t : tablas)
    EXPECT_TRUE(conocidas.count(t)) << t << " is neither copied nor excluded";
  for (const auto& t : TablasCopiadas()) {
    EXPECT_TRUE(std::binary_search(tablas.begin(), tablas.end(), t))
        << t << " is not in the schema";
  }
  db_->Execute("CREATE TABLE notas_nuevas (id INTEGER PRIMARY KEY)");
  auto destino = DestinoSqlite();
  try {
    CopiarBase(*db_, *destino);
    ADD_FAILURE() << "a table the copy does not know was left behind";
  } catch (const DbError& e) {
    EXPECT_NE(std::string(e.what()).find("tiene la tabla notas_nuevas"), std::string::npos)
        << e.what();
  }
  EXPECT_FALSE(TieneEsquema(*destino));
}

// An invoice another process is issuing is not copied half-way: refused,
// nothing written; once let go, it is copied with its state and the copy
// says it is unfinished. Ids and amounts arrive as they were.
TEST_P(Copia, UnaFacturaQueOtroEmiteDetieneLaCopia) {
  const int32_t f = Maestro(*db_, 41);
  ASSERT_GT(f, 0);
  ASSERT_GT(Detalle(f, 200.1234, 16, 32.0197), 0);
  std::unique_ptr<Database> otro = Abrir();
  TomaFactura toma = otro->TomarFactura(f);
  ASSERT_TRUE(toma.bloqueo);

  auto destino = DestinoSqlite();
  try {
    CopiarBase(*db_, *destino);
    ADD_FAILURE() << "copied an invoice another process holds";
  } catch (const DbError& e) {
    EXPECT_NE(std::string(e.what()).find("La factura A41 la está emitiendo otro proceso"),
              std::string::npos)
        << e.what();
  }
  EXPECT_FALSE(TieneEsquema(*destino));

  toma.bloqueo.reset();
  const ResultadoCopia r = CopiarBase(*db_, *destino);
  EXPECT_TRUE(r.esquema_creado);
  EXPECT_EQ(r.pendientes, 1);
  EXPECT_EQ(r.version, VersionActual());
  EXPECT_TRUE(TieneMarca(*destino));
  auto fila = destino->QueryOne(
      "SELECT f.idfactura, f.numfactura, f.estadoemision, d.subtotal, d.iva FROM facturas f "
      "JOIN facturas_detalles d ON d.idfactura = f.idfactura");
  ASSERT_TRUE(fila);
  EXPECT_EQ(fila->StrictInt("idfactura"), f);
  EXPECT_EQ(fila->Text("estadoemision"), "guardada");
  EXPECT_EQ(fila->Text("subtotal"), "200.1234");
  EXPECT_EQ(fila->Text("iva"), "32.0197");
  for (const auto& [tabla, n] : r.filas) EXPECT_EQ(Filas(*destino, tabla), n) << tabla;
  EXPECT_EQ(Filas(*destino, "empresas"), 1);
}

// Each engine's database copied to SQLite and back to a fresh database of
// the engine: every value of every table as it was, the XML to the byte,
// the ids kept, and the next id after the copied ones.
TEST_P(Copia, CadaValorLlegaComoEstabaYLosIdsSiguenDespues) {
  const int32_t f = Maestro(*db_, 7);
  ASSERT_GT(f, 0);
  ASSERT_GT(Detalle(f, 1234567.8912, 16, 197530.8626), 0);
  ASSERT_GT(Asiento(f, "Cargo", 4, 1432098.7538), 0);
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<cfdi:Comprobante Nombre=\"PEÑA &amp; "
      "HIJOS \u00abS.A.\u00bb\" Descripcion=\"tab\there 'comilla'\"/>\n";
  ASSERT_GT(db_->CallProcedure("stpAltaFacturaXML;1", {{"pIDFactura", int64_t{f}},
                                                       {"pNomArchivoXML", "EKU9003173C9 - A7"},
                                                       {"pXML", xml}}),
            0);
  db_->Execute(
      "UPDATE facturas SET estadoemision = 'terminada', uuid = :u, fechafactura = :d, "
      "tipocambio = :tc WHERE idfactura = :id",
      {{"u", "6F1E2A3B-0000-4000-8000-123456789ABC"},
       {"d", util::DateTime{2026, 1, 31, 23, 59, 58}},
       {"tc", util::Currency::FromDouble(17.2531)},
       {"id", int64_t{f}}});

  auto sqlite = DestinoSqlite();
  CopiarBase(*db_, *sqlite);
  MismasTablas(*db_, *sqlite, *sqlite);
  EXPECT_EQ(sqlite->QueryOne("SELECT xml FROM facturas_xml")->Strict("xml"), xml);

  // And back, to a fresh database of the engine under test.
  auto vuelta = [&]() -> std::unique_ptr<Database> {
    if (GetParam() == "sqlite") return DestinoSqlite("vuelta.db");
    const std::string esquema = nombre_ + "_vuelta";
    admin_->Execute("CREATE SCHEMA " + esquema);
    esquemas_.push_back(esquema);
    util::Settings a = ajustes_;
    a.Set(util::setting::kBdConexion, Conexion(esquema));
    return Open(a, "", Apertura::kCrear);
  }();
  CopiarBase(*sqlite, *vuelta);
  MismasTablas(*db_, *vuelta, *sqlite);
  EXPECT_EQ(vuelta->QueryOne("SELECT xml FROM facturas_xml")->Strict("xml"), xml);
  EXPECT_EQ(vuelta->QueryOne("SELECT fechafactura FROM facturas")->Strict("fechafactura"),
            "2026-01-31 23:59:58");
  // The next invoice takes the id after the copied one.
  EXPECT_EQ(Maestro(*vuelta, 8), f + 1);
}

// A source whose schema is not the program's is refused, telling to migrate
// it; nothing is written.
TEST_P(Copia, UnOrigenDeOtraVersionSeRechaza) {
  db_->Execute("DELETE FROM esquema_version WHERE version = :v", {{"v", int64_t{VersionActual()}}});
  db_->Execute("INSERT INTO esquema_version (version, descripcion) VALUES (:v, 'anterior')",
               {{"v", int64_t{VersionActual() - 1}}});
  auto destino = DestinoSqlite();
  try {
    CopiarBase(*db_, *destino);
    ADD_FAILURE() << "copied a source of another version";
  } catch (const DbError& e) {
    EXPECT_NE(std::string(e.what()).find("ejecute primero zorbel-admin bd migrar"),
              std::string::npos)
        << e.what();
  }
  EXPECT_FALSE(TieneEsquema(*destino));
}

// A target that is the source itself is refused before anything is held or
// written; a target of ours without documents takes the source's rows in
// place of its own.
TEST_P(Copia, ElDestinoSinDocumentosTomaLoDelOrigenYNuncaEsElOrigen) {
  auto misma = Abrir();
  try {
    CopiarBase(*db_, *misma);
    ADD_FAILURE() << "copied a database onto itself";
  } catch (const DbError& e) {
    EXPECT_NE(std::string(e.what()).find("es la misma de origen"), std::string::npos) << e.what();
  }

  auto destino = DestinoSqlite();
  CrearEsquema(*destino);
  CargarDemo(*destino, Demo());
  destino->Execute(
      "INSERT INTO clientes (idcliente, rfc, nomcliente) VALUES (900, "
      "'AAA010101AAA', 'SOLO EN EL DESTINO')");
  db_->Execute("UPDATE empresas SET razonsocial = 'LA DEL ORIGEN'");
  const ResultadoCopia r = CopiarBase(*db_, *destino);
  EXPECT_FALSE(r.esquema_creado);
  EXPECT_EQ(Filas(*destino, "clientes"), Filas(*db_, "clientes"));
  EXPECT_FALSE(destino->QueryOne("SELECT 1 FROM clientes WHERE idcliente = 900"));
  EXPECT_EQ(destino->QueryOne("SELECT razonsocial FROM empresas")->Text("razonsocial"),
            "LA DEL ORIGEN");
  // The record of how its schema was made stays the target's own.
  EXPECT_EQ(VersionEsquema(*destino), VersionActual());
}

INSTANTIATE_TEST_SUITE_P(Motores, Copia, ::testing::Values("sqlite", "postgresql", "odbc"),
                         [](const auto& caso) { return caso.param; });

}  // namespace
}  // namespace zorbel::db::prueba
