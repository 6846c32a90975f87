// Contract suite, statements a connection keeps prepared: a failure inside a
// transaction, a savepoint undone, a table altered under them and more texts
// than the connection keeps leave every later run as a fresh connection's.
#include <string>

#include "db/contrato_bd_test.h"

namespace zorbel::db::prueba {
namespace {

class Preparadas : public ContratoBd {
 protected:
  void SetUp() override {
    Conectar();
    if (IsSkipped()) return;
    db_->Execute("CREATE TABLE guardadas (id INTEGER PRIMARY KEY, nombre TEXT)");
  }

  int64_t Alta(Database& db, int64_t id) {
    return db.Execute("INSERT INTO guardadas (id, nombre) VALUES (:id, :nombre)",
                      {{"id", id}, {"nombre", "n" + std::to_string(id)}});
  }
  // The message of the failing insert of an id that is there already.
  std::string Repetida(int64_t id) {
    try {
      Alta(*db_, id);
    } catch (const DbError& e) {
      return e.what();
    }
    ADD_FAILURE() << "la clave repetida " << id << " no falló";
    return {};
  }
  std::optional<Row> Busca(Database& db, int64_t id) {
    return db.QueryOne("SELECT id, nombre FROM guardadas WHERE id = :id", {{"id", id}});
  }
};

// A statement that failed inside a transaction, before and after the
// transaction is undone, runs again with the same error text as the first
// time and, with new values, does its work.
TEST_P(Preparadas, UnaFallaEnLaTransaccionDejaLaSentenciaUsable) {
  ASSERT_EQ(Alta(*db_, 1), 1);
  const std::string fuera = Repetida(1);
  EXPECT_FALSE(fuera.empty());
  for (int vuelta = 0; vuelta < 2; ++vuelta) {
    db_->Begin();
    EXPECT_EQ(Alta(*db_, 2), 1);
    EXPECT_EQ(Repetida(1), fuera) << vuelta;
    db_->Rollback();
    EXPECT_FALSE(Busca(*db_, 2)) << vuelta;
  }
  EXPECT_EQ(Repetida(1), fuera);
  db_->Begin();
  EXPECT_EQ(Alta(*db_, 2), 1);
  db_->Commit();
  EXPECT_EQ(Busca(*db_, 2)->Strict("nombre"), "n2");
}

// Undoing a savepoint (after a failure under it too) keeps the statements
// prepared before and under it.
TEST_P(Preparadas, SobrevivenAlDeshacerUnPuntoDeGuardado) {
  ASSERT_EQ(Alta(*db_, 1), 1);
  db_->Begin();
  EXPECT_EQ(Alta(*db_, 2), 1);
  db_->Execute("SAVEPOINT parte");
  EXPECT_EQ(Alta(*db_, 3), 1);
  EXPECT_TRUE(Busca(*db_, 3));
  db_->Execute("ROLLBACK TO SAVEPOINT parte");
  EXPECT_FALSE(Busca(*db_, 3));
  db_->Execute("SAVEPOINT parte");
  EXPECT_FALSE(Repetida(2).empty());
  db_->Execute("ROLLBACK TO SAVEPOINT parte");
  EXPECT_EQ(Alta(*db_, 4), 1);
  db_->Commit();
  for (const int64_t id : {1, 2, 4}) EXPECT_TRUE(Busca(*db_, id)) << id;
  EXPECT_FALSE(Busca(*db_, 3));
}

// A table altered by this connection or by another one under a kept
// statement: the statement is prepared afresh and gives the new columns.
TEST_P(Preparadas, UnaTablaAlteradaSePreparaDeNuevo) {
  ASSERT_EQ(Alta(*db_, 1), 1);
  const std::string todas = "SELECT * FROM guardadas WHERE id = :id";
  const std::string nombre = "SELECT nombre FROM guardadas WHERE id = :id";
  EXPECT_FALSE(db_->QueryOne(todas, {{"id", int64_t{1}}})->Has("extra"));
  EXPECT_EQ(db_->QueryOne(nombre, {{"id", int64_t{1}}})->Strict("nombre"), "n1");

  db_->Execute("ALTER TABLE guardadas ADD COLUMN extra TEXT");
  EXPECT_TRUE(db_->QueryOne(todas, {{"id", int64_t{1}}})->Has("extra"));

  std::unique_ptr<Database> otra = Abrir();
  EXPECT_TRUE(Busca(*otra, 1));
  otra->Execute("ALTER TABLE guardadas ADD COLUMN otra_mas INTEGER");
  EXPECT_EQ(db_->QueryOne(nombre, {{"id", int64_t{1}}})->Strict("nombre"), "n1");
  if (GetParam() != "sqlite") {
    // (SQLite describes a statement's columns by the schema the connection
    // read last, kept or not.)
    EXPECT_TRUE(db_->QueryOne(todas, {{"id", int64_t{1}}})->Has("otra_mas"));
    // A column of another type under the same name.
    otra->Execute("ALTER TABLE guardadas ALTER COLUMN nombre TYPE INTEGER USING length(nombre)");
    EXPECT_EQ(db_->QueryOne(nombre, {{"id", int64_t{1}}})->Strict("nombre"), "2");
  }
  EXPECT_TRUE(Busca(*otra, 1));
}

// More distinct texts than a connection keeps, inside a transaction and
// out, each with its own result; the server is not left holding them all.
TEST_P(Preparadas, MasTextosDeLosQueSeGuardan) {
  ASSERT_EQ(Alta(*db_, 7), 1);
  for (const bool en_transaccion : {true, false}) {
    if (en_transaccion) db_->Begin();
    for (int64_t k = 0; k < 700; ++k) {
      const auto r =
          db_->QueryOne("SELECT id + " + std::to_string(k) + " AS v FROM guardadas WHERE id = :id",
                        {{"id", int64_t{7}}});
      ASSERT_TRUE(r) << k;
      ASSERT_EQ(r->StrictInt("v"), 7 + k) << k;
    }
    if (en_transaccion) db_->Commit();
  }
  if (GetParam() == "postgresql") {
    const auto n = db_->QueryOne("SELECT COUNT(*) AS n FROM pg_prepared_statements");
    EXPECT_LE(n->StrictInt("n"), 600);
  }
}

// A connection closed in the middle of a transaction a failure spoiled lets
// go of its statements without a fault; the next one works as usual.
TEST_P(Preparadas, SeCierraConLaTransaccionFallida) {
  ASSERT_EQ(Alta(*db_, 1), 1);
  {
    std::unique_ptr<Database> otra = Abrir();
    EXPECT_TRUE(Busca(*otra, 1));
    otra->Begin();
    EXPECT_THROW(Alta(*otra, 1), DbError);
    try {
      Busca(*otra, 1);  // refused where the failure spoiled the transaction
    } catch (const DbError&) {
    }
  }
  std::unique_ptr<Database> tercera = Abrir();
  EXPECT_EQ(Alta(*tercera, 5), 1);
  EXPECT_TRUE(Busca(*db_, 5));
}

INSTANTIATE_TEST_SUITE_P(Motores, Preparadas, ::testing::Values("sqlite", "postgresql", "odbc"),
                         [](const auto& i) { return i.param; });

}  // namespace
}  // namespace zorbel::db::prueba
