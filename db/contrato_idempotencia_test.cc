// The service's idempotency keys on every engine: one row per key, the
// document linked inside its own transaction, a key freed only while no
// document names it, and a negative hold apart from the invoices'.
#include <gtest/gtest.h>

#include "db/contrato_bd_test.h"
#include "db/idempotencia.h"

namespace zorbel::db::prueba {
namespace {

TEST_P(ContratoBd, UnaClaveDeIdempotenciaSeGuardaUnaVezYNombraSuDocumento) {
  const int64_t id = CrearClave(*db_, "k-1", "h1", "/v1/facturas", kHoy);
  ASSERT_GT(id, 0);
  EXPECT_EQ(CrearClave(*db_, "k-1", "h1", "/v1/facturas", kHoy), 0) << "the key has its row";
  std::unique_ptr<Database> otra = Abrir();
  EXPECT_EQ(CrearClave(*otra, "k-1", "h2", "/v1/pagos", kHoy), 0);

  // Linked inside a transaction that rolls back: nothing names it.
  {
    Transaccion t(*db_);
    VincularClave(*db_, id, 41, "A41");
  }
  EXPECT_EQ(LeerClave(*db_, "k-1")->idfactura, 0);
  {
    Transaccion t(*db_);
    VincularClave(*db_, id, 42, "A42");
    t.Commit();
  }
  // A key that names its document is never freed.
  BorrarClave(*db_, id);
  std::optional<ClaveIdempotencia> k = LeerClave(*otra, "k-1");
  ASSERT_TRUE(k);
  EXPECT_EQ(k->estado, kClaveEnCurso);
  EXPECT_EQ(k->idfactura, 42);
  EXPECT_EQ(k->folio, "A42");
  EXPECT_EQ(k->huella, "h1");

  TerminarClave(*db_, id, 201, R"({"resultado":"emitida"})", kHoy);
  k = LeerClave(*otra, "k-1");
  EXPECT_EQ(k->estado, kClaveTerminada);
  EXPECT_EQ(k->estado_http, 201);
  EXPECT_EQ(k->respuesta, R"({"resultado":"emitida"})");

  // A key that made nothing goes, and may be made again.
  const int64_t libre = CrearClave(*db_, "k-2", "h", "/v1/facturas", kHoy);
  BorrarClave(*db_, libre);
  EXPECT_FALSE(LeerClave(*db_, "k-2"));
  EXPECT_GT(CrearClave(*otra, "k-2", "h", "/v1/facturas", kHoy), 0);

  // A key's hold (its negative id) is not an invoice's.
  TomaFactura de_clave = db_->TomarFactura(static_cast<int32_t>(-id));
  ASSERT_TRUE(de_clave.bloqueo);
  EXPECT_FALSE(otra->TomarFactura(static_cast<int32_t>(-id)).bloqueo);
  EXPECT_TRUE(otra->TomarFactura(static_cast<int32_t>(id)).bloqueo);
}

}  // namespace
}  // namespace zorbel::db::prueba
