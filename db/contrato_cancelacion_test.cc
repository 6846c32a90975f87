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
  // A request recorded and its acknowledgement received.
  int64_t Solicitar(int64_t f) {
    CancelacionPrevia previa;
    const int64_t movidas = SolicitarCancelacion(*db_, f, "02", Value(), kHoy, &previa);
    db_->Execute(sql::kGuardarAcuse, {{"idfactura", f}, {"acuse", std::string("<Acuse/>")}});
    return movidas;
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
  CancelacionPrevia previa;
  ASSERT_EQ(SolicitarCancelacion(*db_, f, "03", Value(), kHoy, &previa), 1);
  EXPECT_EQ(db_->Execute(sql::kRestablecerVigente, {{"idfactura", f}}), 1);
  EXPECT_EQ(Estado(f), kVigente);
  // With the SAT's acknowledgement recorded it stays in process.
  ASSERT_EQ(Solicitar(f), 1);
  EXPECT_EQ(db_->Execute(sql::kRestablecerVigente, {{"idfactura", f}}), 0);
  EXPECT_EQ(Estado(f), kEnProceso);
}

// A request that never reached the SAT puts the row back as it was: a
// first one leaves the invoice in force, one after a rejection leaves the
// rejected request (its reason, date and acknowledgement) as it was.
TEST_P(Cancelacion, ARequestThatNeverReachedTheSatIsUndoneToWhatItWas) {
  const int64_t f = Maestro(*db_, 1);
  CancelacionPrevia previa;
  ASSERT_EQ(SolicitarCancelacion(*db_, f, "03", Value(), kHoy, &previa), 1);
  EXPECT_TRUE(CancelacionEnProceso(*db_, f));
  EXPECT_EQ(DeshacerSolicitud(*db_, f, previa), 1);
  EXPECT_EQ(Estado(f), kVigente);
  EXPECT_FALSE(CancelacionEnProceso(*db_, f));

  ASSERT_EQ(Solicitar(f), 1);
  ASSERT_EQ(db_->Execute(sql::kMarcarCancelacionRechazada, {{"idfactura", f}}), 1);
  util::DateTime despues = kHoy;
  despues.day += 1;
  ASSERT_EQ(SolicitarCancelacion(*db_, f, "04", Value(), despues, &previa), 1);
  EXPECT_EQ(previa.estado, kRechazada);
  EXPECT_EQ(DeshacerSolicitud(*db_, f, previa), 1);
  const std::optional<Row> fila = db_->QueryOne(sql::kCancelacionFactura, {{"idfactura", f}});
  EXPECT_EQ(fila->Text("estadocancelacion"), kRechazada);
  EXPECT_EQ(fila->Text("motivocancelacion"), "02");
  EXPECT_EQ(fila->Text("acusecancelacion"), "<Acuse/>");
  EXPECT_EQ(fila->Text("fechasolicitud").substr(0, 10), kHoy.Iso().substr(0, 10));
  // Once the SAT's acknowledgement is recorded it is never undone.
  ASSERT_EQ(Solicitar(f), 1);
  EXPECT_EQ(DeshacerSolicitud(*db_, f, previa), 0);
  EXPECT_EQ(Estado(f), kEnProceso);
}

// A stamped receipt that pays the invoice holds its cancellation; one
// cancelled, or one that pays another invoice, does not.
TEST_P(Cancelacion, PaymentReceiptsAndCreditNotesInForceOfAnInvoice) {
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
  EXPECT_EQ(RecibosDePagoVivos(*db_, f), (std::vector<DocumentoVivo>{{"P901", "U-VIVO"}}));
  // Credit notes: a stamped one in force that credits the invoice.
  const auto nota = [&](int64_t id, const char* uuid, int64_t acreditada) {
    db_->Execute(
        "INSERT INTO facturas (idfactura, tipofactura, tipocomprobante, serie, numfactura, uuid,"
        " estadoemision, idfacturaoriginal) VALUES (:id, 'Cliente', 'Egreso', 'N', :id, :uuid,"
        " 'terminada', :acreditada)",
        {{"id", id}, {"uuid", std::string(uuid)}, {"acreditada", acreditada}});
  };
  EXPECT_TRUE(NotasDeCreditoVivas(*db_, f).empty());
  nota(911, "N-VIVA", f);
  nota(912, "N-CANCELADA", f);
  nota(913, "", f);
  nota(914, "N-OTRA", otra);
  db_->Execute("INSERT INTO facturas_cancelacion (idfactura, estado) VALUES (912, 'cancelada')");
  EXPECT_EQ(NotasDeCreditoVivas(*db_, f), (std::vector<DocumentoVivo>{{"N911", "N-VIVA"}}));
}

INSTANTIATE_TEST_SUITE_P(Motores, Cancelacion, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& caso) { return caso.param; });

}  // namespace
}  // namespace zorbel::db::prueba
