// The cancellation records on every engine: a request is recorded once, its
// end once, and the reversal mirrors the invoice's postings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/auditoria.h"
#include "db/cancelacion.h"
#include "db/contrato_bd_test.h"

namespace zorbel::db::prueba {
namespace {

class Cancelacion : public ContratoBd {
 protected:
  std::string Estado(int64_t f) {
    return db_->QueryOne(sql::kCancelacionFactura, {{"idfactura", f}})->Text("estadocancelacion");
  }
  int64_t Solicitar(int64_t f) {
    return SolicitarCancelacion(*db_, f, "02", Value(), kHoy, std::string("<Acuse/>"));
  }
};

TEST_P(Cancelacion, RequestAndEndAreRecordedOnceAndTheReversalMirrorsThePostings) {
  const int64_t f = Maestro(*db_, 1);
  ASSERT_GT(f, 0);
  ASSERT_GT(Asiento(f, "Cargo", 4, 232), 0);
  ASSERT_GT(Asiento(f, "Abono", 2, 200), 0);
  ASSERT_GT(Asiento(f, "Abono", 3, 32), 0);
  EXPECT_EQ(Estado(f), kVigente);

  EXPECT_EQ(Solicitar(f), 1);
  EXPECT_EQ(Solicitar(f), 0);  // already in process: not asked twice
  EXPECT_EQ(Estado(f), kEnProceso);
  ASSERT_EQ(db_->Query(sql::kCancelacionesEnProceso).size(), 1u);

  EXPECT_EQ(db_->Execute(sql::kMarcarCancelada, {{"idfactura", f}, {"fecha", kHoy}}), 1);
  EXPECT_EQ(db_->Execute(sql::kMarcarCancelada, {{"idfactura", f}, {"fecha", kHoy}}), 0);
  EXPECT_EQ(db_->Execute(sql::kMarcarCancelacionRechazada, {{"idfactura", f}}), 0);
  EXPECT_EQ(db_->Execute(sql::kRestablecerVigente, {{"idfactura", f}}), 0);
  EXPECT_EQ(Estado(f), kCancelada);
  EXPECT_TRUE(db_->Query(sql::kCancelacionesEnProceso).empty());
  EXPECT_EQ(Solicitar(f), 0);  // a cancelled invoice is never asked again

  db_->Execute(sql::kRevertirAsientos, {{"idfactura", f},
                                        {"nummovimiento", int64_t{2}},
                                        {"fecha", kHoy},
                                        {"ejercicio", int64_t{2026}},
                                        {"mes", int64_t{3}},
                                        {"usuario", "prueba"}});
  const std::vector<Row> filas = db_->Query(
      "SELECT tipomovimiento, idcuentacontable, importe, descripcion, iddocumentoref, documentoref"
      " FROM contabilidad WHERE documento = 'CanFac' AND iddocumento = :f ORDER BY idcontabilidad",
      {{"f", f}});
  ASSERT_EQ(filas.size(), 3u);
  EXPECT_EQ(filas[0].Text("tipomovimiento"), "Abono");
  EXPECT_EQ(filas[0].StrictInt("idcuentacontable"), 4);
  EXPECT_EQ(filas[1].Text("tipomovimiento"), "Cargo");
  EXPECT_EQ(filas[2].Text("tipomovimiento"), "Cargo");
  EXPECT_EQ(filas[0].Text("descripcion"), "Cancelación: ");
  EXPECT_EQ(filas[0].Text("documentoref"), "Fac");
  for (const Violacion& v : Auditar(*db_)) {
    if (v.revision == "cancelacion_revertida") ADD_FAILURE() << v.detalle;
  }
}

TEST_P(Cancelacion, ARequestTheSatDoesNotKnowLeavesTheInvoiceInForceAgain) {
  const int64_t f = Maestro(*db_, 1);
  ASSERT_EQ(SolicitarCancelacion(*db_, f, "03", Value(), kHoy, Value()), 1);
  EXPECT_EQ(db_->Execute(sql::kRestablecerVigente, {{"idfactura", f}}), 1);
  EXPECT_EQ(Estado(f), kVigente);
  // With the SAT's acknowledgement recorded it stays in process.
  ASSERT_EQ(Solicitar(f), 1);
  EXPECT_EQ(db_->Execute(sql::kRestablecerVigente, {{"idfactura", f}}), 0);
  EXPECT_EQ(Estado(f), kEnProceso);
}

// Payment receipts are issued by another part of the system: once they are,
// a receipt in force that pays the invoice must be returned here (and a
// cancelled one must not). Today there are none.
// A stamped receipt that pays the invoice holds its cancellation; one
// cancelled, or one that pays another invoice, does not.
TEST_P(Cancelacion, PaymentReceiptsInForceOfAnInvoice) {
  const int64_t f = Maestro(*db_, 1);
  const int64_t otra = Maestro(*db_, 2);
  EXPECT_TRUE(RecibosDePagoVivos(*db_, f).empty());
  const auto recibo = [&](int64_t id, const char* uuid, int64_t pagada) {
    db_->Execute(
        "INSERT INTO facturas (idfactura, tipofactura, tipocomprobante, serie, numfactura, uuid,"
        " estadoemision) VALUES (:id, 'Cliente', 'Pago', 'P', :id, :uuid, 'terminada')",
        {{"id", id}, {"uuid", std::string(uuid)}});
    db_->Execute(
        "INSERT INTO facturas_pagos (idfactura, idfacturadocumento, numparcialidad, imppagado)"
        " VALUES (:id, :pagada, 1, 10)",
        {{"id", id}, {"pagada", pagada}});
  };
  recibo(901, "U-VIVO", f);
  recibo(902, "U-CANCELADO", f);
  recibo(903, "U-OTRA", otra);
  db_->Execute("INSERT INTO facturas_cancelacion (idfactura, estado) VALUES (902, 'cancelada')");
  EXPECT_EQ(RecibosDePagoVivos(*db_, f), std::vector<std::string>{"U-VIVO"});
}

INSTANTIATE_TEST_SUITE_P(Motores, Cancelacion, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& caso) { return caso.param; });

}  // namespace
}  // namespace zorbel::db::prueba
