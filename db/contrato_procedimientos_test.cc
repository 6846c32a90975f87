// Contract suite, procedures: every stored procedure with its return codes,
// and the rules behind them, on every engine.
#include <chrono>
#include <future>
#include <thread>

#include "db/consultas.h"
#include "db/contrato_bd_test.h"

namespace zorbel::db::prueba {
namespace {

// Rate summary of one invoice: the first branch groups every line with a rate above zero, the
// second keeps rate-zero lines only when marked zero-rate or exempt, so a zero-rate line with
// neither flag drops out. Both branches bind the same :pIDFactura.
const char* const kTasas =
    "select porcentajeiva, sum(iva) as iva, sum(subtotal) as subtotal, estasacero, esexenta\n"
    "from [facturas detalles]\n"
    "where idfactura = :pIDFactura and porcentajeiva > 0 \n"
    "group by porcentajeiva, estasacero, esexenta\n"
    "UNION\n"
    "select porcentajeiva, sum(iva) as iva, sum(subtotal) as subtotal, estasacero, esexenta\n"
    "from [facturas detalles]\n"
    "where idfactura = :pIDFactura and porcentajeiva = 0 and (estasacero = 1 or esexenta = 1) \n"
    "group by porcentajeiva, estasacero, esexenta";

// Walks one invoice through its whole issuance: lines, rate summary, postings, XML, fiscal folio,
// stamp consumption and the stamping record, then reads the invoice back.
TEST_P(ContratoBd, UnaFacturaCompleta) {
  int32_t f = Maestro(*db_, 1);
  ASSERT_GT(f, 0);
  // Two 16% lines: subtotals 150.5 + 99.1 = 249.6 and taxes 24.08 + 15.86 = 39.94, the figures the
  // summary's 16% row must show below.
  EXPECT_GT(Detalle(f, 150.5, 16, 24.08), 0);
  EXPECT_GT(Detalle(f, 99.1, 16, 15.86), 0);
  // The trailing true marks the line zero-rate, so the second branch of kTasas keeps it as the row
  // at rate 0 with subtotal 10.
  EXPECT_GT(Detalle(f, 10, 0, 0, true), 0);
  EXPECT_GT(Detalle(f, 5, 0, 0), 0);  // neither zero rate nor exempt: left out of the summary
  // The ORDER BY follows the whole UNION, so rate 0 comes before 16 and the indices below are
  // fixed.
  auto tasas =
      db_->Query(kTasas + std::string(" order by porcentajeiva"), {{"pIDFactura", int64_t{f}}});
  ASSERT_EQ(tasas.size(), 2u);
  EXPECT_EQ(tasas[0].Strict("porcentajeiva"), "0");
  EXPECT_EQ(tasas[0].Strict("subtotal"), "10");
  EXPECT_EQ(tasas[0].StrictInt("estasacero"), 1);
  EXPECT_EQ(tasas[1].Strict("porcentajeiva"), "16");
  EXPECT_EQ(tasas[1].Strict("iva"), "39.94");
  EXPECT_EQ(tasas[1].Strict("subtotal"), "249.6");
  // Detalle gives no unit of measure; the contract expects it read back as empty text.
  EXPECT_EQ(db_->QueryOne("SELECT unimedproducto FROM facturas_detalles")->Strict("unimedproducto"),
            "");

  // Debit of 289.54 = subtotal 249.6 + tax 39.94, and a credit of 249.6 to another account; the
  // third argument is the account, which must not be 0.
  EXPECT_GT(Asiento(f, "Cargo", 4, 289.54), 0);
  EXPECT_GT(Asiento(f, "Abono", 2, 249.6), 0);
  // The statement keeps its extra spaces and bracketed table name; the wrapper must still run it
  // and report one row changed. numlog 3 is read back unchanged after stamping.
  EXPECT_EQ(db_->Execute(" UPDATE  [facturas]  SET numlog = :v WHERE idfactura = :id",
                         {{"v", int64_t{3}}, {"id", int64_t{f}}}),
            1);
  // The XML text carries a non-ASCII letter that must be stored as given.
  EXPECT_GT(
      db_->CallProcedure("stpAltaFacturaXML;1",
                         {{"pIDFactura", int64_t{f}},
                          {"pNomArchivoXML", "EKU9003173C9 - A1__Timbrado"},
                          {"pXML", "<?xml version=\"1.0\"?><cfdi:Comprobante Nombre=\"Ñ\"/>"}}),
      0);
  // Stored again, the XML replaces the earlier one.
  EXPECT_GT(
      db_->CallProcedure("stpAltaFacturaXML;1",
                         {{"pIDFactura", int64_t{f}}, {"pNomArchivoXML", "b"}, {"pXML", "<b/>"}}),
      0);
  // Two stores for one invoice leave a single row, holding the second call's XML, as read back
  // below.
  EXPECT_EQ(Contar("facturas_xml"), 1);
  const std::string uuid = "6F1E2A3B-0000-4000-8000-123456789ABC";
  // On success the procedure returns the invoice's own id.
  EXPECT_EQ(db_->CallProcedure("stpActualizarFac;1", {{"pIDFactura", int64_t{f}}, {"pUUID", uuid}}),
            f);
  // Consumes one stamp from package 1 of company 1; the balance is read back as 99 afterwards.
  EXPECT_GT(db_->CallProcedure("stpAltaEmpresasTimbresDet;1", {{"pIDEmpresaTimbre", int64_t{1}},
                                                               {"pIDEmpresa", int64_t{1}},
                                                               {"pDocumento", "Fac"},
                                                               {"pIDDocumento", int64_t{f}},
                                                               {"pFechaTimbre", kHoy},
                                                               {"pUsuario", ""}}),
            0);
  // Argumentos supplies the procedure's remaining parameters around the ones given here.
  EXPECT_GT(db_->CallProcedure("stpAltaFacturaTimbrado;1",
                               Argumentos("stpAltaFacturaTimbrado;1",
                                          {{"pIDFactura", int64_t{f}},
                                           {"pUUID", uuid},
                                           {"pFechaTimbrado", "2026-03-09T10:31:00"}})),
            0);
  auto fac = db_->QueryOne(
      "SELECT numfactura, serie, uuid, numlog, totalpagar, eselectronica "
      "FROM facturas WHERE idfactura = :id",
      {{"id", int64_t{f}}});
  EXPECT_EQ(fac->Strict("uuid"), uuid);
  EXPECT_EQ(fac->StrictInt("numlog"), 3);
  EXPECT_EQ(fac->Strict("totalpagar"), "232");
  // Stamping marks the invoice as electronic.
  EXPECT_EQ(fac->StrictInt("eselectronica"), 1);
  EXPECT_EQ(db_->QueryOne("SELECT saldo FROM empresas_timbres")->StrictInt("saldo"), 99);
  EXPECT_EQ(db_->QueryOne("SELECT xml FROM facturas_xml")->Strict("xml"), "<b/>");
  // The highest electronic number for company 1, series A, customer invoices is this invoice's 1,
  // the series and type Maestro uses when none are given.
  EXPECT_EQ(db_->QueryOne("SELECT MAX(numfactura) AS numfactura FROM facturas WHERE "
                          "eselectronica = 1 AND idempresa = :e AND serie = :s "
                          "AND tipofactura = :t",
                          {{"e", int64_t{1}}, {"s", "A"}, {"t", "Cliente"}})
                ->StrictInt("numfactura"),
            1);
}

// A fiscal folio is one whatever the case of its letters: the lookup of
// another invoice holding it finds it, and the index refuses a second one.
TEST_P(ContratoBd, FolioFiscalUnicoSinDistinguirMayusculas) {
  // Invoices numbered 1 and 2; the folio is set on a in upper case and looked up in lower case.
  const int32_t a = Maestro(*db_, 1);
  const int32_t b = Maestro(*db_, 2);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  const std::string uuid = "6F1E2A3B-0000-4000-8000-123456789ABC";
  ASSERT_EQ(db_->CallProcedure("stpActualizarFac;1", {{"pIDFactura", int64_t{a}}, {"pUUID", uuid}}),
            a);
  const std::string minusculas = "6f1e2a3b-0000-4000-8000-123456789abc";
  // kUuidDeOtraFactura looks for an invoice other than the given one holding the folio: asked for
  // b it returns a, asked for a it finds nothing.
  const auto otra =
      db_->QueryOne(sql::kUuidDeOtraFactura, {{"uuid", minusculas}, {"idfactura", int64_t{b}}});
  ASSERT_TRUE(otra);
  EXPECT_EQ(otra->StrictInt("idfactura"), a);
  EXPECT_FALSE(
      db_->QueryOne(sql::kUuidDeOtraFactura, {{"uuid", minusculas}, {"idfactura", int64_t{a}}}));
  // A database error on every engine (SOCI's PostgreSQL backend raises
  // std::out_of_range for this one; the engine wrapper turns it into one).
  EXPECT_THROW(
      db_->CallProcedure("stpActualizarFac;1", {{"pIDFactura", int64_t{b}}, {"pUUID", minusculas}}),
      DbError);
}

TEST_P(ContratoBd, NumeroDeFacturaUnicoPorEmpresaSerieYTipo) {
  // Numbers are unique per company, series and type: repeating 7 in the same series and type gives
  // -128, series B and the empty series each get their own 7.
  int32_t a = Maestro(*db_, 7);
  ASSERT_GT(a, 0);
  EXPECT_EQ(Maestro(*db_, 7), -128);
  EXPECT_GT(Maestro(*db_, 7, "B"), 0);
  EXPECT_GT(Maestro(*db_, 7, ""), 0);
  EXPECT_EQ(Maestro(*db_, 7, ""), -128);
  // For supplier invoices the supplier counts as well: the same supplier repeating 7 gets -129,
  // supplier 6 is accepted.
  EXPECT_GT(Maestro(*db_, 7, "A", "Proveedor", {{"pIDProveedor", int64_t{5}}}), 0);
  EXPECT_EQ(Maestro(*db_, 7, "A", "Proveedor", {{"pIDProveedor", int64_t{5}}}), -129);
  EXPECT_GT(Maestro(*db_, 7, "A", "Proveedor", {{"pIDProveedor", int64_t{6}}}), 0);
  // Five stored: 7 in A, in B and in the empty series, and two supplier invoices; each refused
  // call stored nothing.
  EXPECT_EQ(Contar("facturas"), 5);
  // An unknown invoice type gives -130.
  EXPECT_EQ(Maestro(*db_, 8, "A", "Otro"), -130);
  // Both currency 0 and currency 99 give -109.
  EXPECT_EQ(Maestro(*db_, 8, "A", "Cliente", {{"pIDMoneda", int64_t{0}}}), -109);
  EXPECT_EQ(Maestro(*db_, 8, "A", "Cliente", {{"pIDMoneda", int64_t{99}}}), -109);
  // A null series counts as the empty one.
  EXPECT_EQ(Maestro(*db_, 7, "A", "Cliente", {{"pSerie", Value()}}), -128);
  // Still five: neither the bad type, the bad currencies nor the null series added a row.
  EXPECT_EQ(Contar("facturas"), 5);
}

TEST_P(ContratoBd, CodigosDeLasLineasYDelTimbrado) {
  // No invoice 424242 was created in this test: a line for it gives -133, as does the stamping
  // record.
  EXPECT_EQ(Detalle(424242, 1, 16, 0.16), -133);
  EXPECT_EQ(
      db_->CallProcedure("stpAltaFacturaTimbrado;1",
                         Argumentos("stpAltaFacturaTimbrado;1", {{"pIDFactura", int64_t{424242}}})),
      -133);
  // The folio update answers -101 for the same missing invoice.
  EXPECT_EQ(
      db_->CallProcedure("stpActualizarFac;1", {{"pIDFactura", int64_t{424242}}, {"pUUID", "X"}}),
      -101);
  // The XML store only has to refuse, with zero or a negative code.
  EXPECT_LE(db_->CallProcedure(
                "stpAltaFacturaXML;1",
                {{"pIDFactura", int64_t{424242}}, {"pNomArchivoXML", "x"}, {"pXML", "<x/>"}}),
            0);
  // None of the refused calls left a row in the three tables.
  EXPECT_EQ(Contar("facturas_detalles") + Contar("facturas_timbrado") + Contar("facturas_xml"), 0);
}

TEST_P(ContratoBd, CodigosDeContabilidad) {
  // Codes follow the order account, amount, movement type, movement number: account 0 gives -400,
  // a zero or negative amount -401, a blank type -402, movement number 0 -403.
  int32_t f = Maestro(*db_, 1);
  EXPECT_EQ(Asiento(f, "Cargo", 0, 10), -400);
  EXPECT_EQ(Asiento(f, "Cargo", 4, 0), -401);
  EXPECT_EQ(Asiento(f, "Cargo", 4, -3), -401);
  EXPECT_EQ(Asiento(f, " ", 4, 10), -402);
  EXPECT_EQ(Asiento(f, "Cargo", 4, 10, 0), -403);
  // Every field is wrong here, yet -400 comes back.
  EXPECT_EQ(Asiento(f, "", 0, 0, 0), -400);  // the account is checked first
  EXPECT_EQ(Contar("contabilidad"), 0);
  // Two invoices that drew the same movement number both keep their entries.
  int32_t g = Maestro(*db_, 2);
  // Both postings with movement number 5 are stored, so the number alone does not make a posting
  // unique.
  EXPECT_GT(Asiento(f, "Cargo", 4, 10, 5), 0);
  EXPECT_GT(Asiento(g, "Cargo", 4, 20, 5), 0);
  EXPECT_EQ(Contar("contabilidad", "nummovimiento = 5"), 2);
}

TEST_P(ContratoBd, EliminarFacturaErrorQuitaTodoONada) {
  // Each invoice gets one line, one posting and one XML, four rows in all.
  int32_t f = Maestro(*db_, 1);
  int32_t g = Maestro(*db_, 2);
  for (int32_t id : {f, g}) {
    ASSERT_GT(Detalle(id, 100, 16, 16), 0);
    ASSERT_GT(Asiento(id, "Cargo", 4, 116), 0);
    ASSERT_GT(db_->CallProcedure(
                  "stpAltaFacturaXML;1",
                  {{"pIDFactura", int64_t{id}}, {"pNomArchivoXML", "x"}, {"pXML", "<x/>"}}),
              0);
  }
  // Success returns the deleted invoice's id.
  EXPECT_EQ(db_->CallProcedure("stpEliminarFacturaError;1", {{"pIDFactura", int64_t{f}}}), f);
  const Params pf = {{"id", int64_t{f}}};
  EXPECT_EQ(Contar("facturas", "idfactura = :id", pf), 0);
  EXPECT_EQ(Contar("facturas_detalles", "idfactura = :id", pf), 0);
  EXPECT_EQ(Contar("facturas_xml", "idfactura = :id", pf), 0);
  EXPECT_EQ(Contar("contabilidad", "iddocumento = :id", pf), 0);
  // Only g's invoice, line and posting remain: 1 + 1 + 1.
  EXPECT_EQ(Contar("facturas") + Contar("facturas_detalles") + Contar("contabilidad"), 3);
  // Deleting an id that no longer exists gives -1.
  EXPECT_EQ(db_->CallProcedure("stpEliminarFacturaError;1", {{"pIDFactura", int64_t{f}}}), -1);
  // The number is free again.
  EXPECT_GT(Maestro(*db_, 1), 0);

  // A cheque naming g blocks deletion with -800; it is removed before the deposit goes in, so the
  // next call meets the deposit alone and gets -799.
  db_->Execute("INSERT INTO cheques (idfactura, importe) VALUES (:id, 116)", {{"id", int64_t{g}}});
  EXPECT_EQ(db_->CallProcedure("stpEliminarFacturaError;1", {{"pIDFactura", int64_t{g}}}), -800);
  db_->Execute("DELETE FROM cheques");
  db_->Execute("INSERT INTO depositos (idfactura, importe) VALUES (:id, 116)",
               {{"id", int64_t{g}}});
  EXPECT_EQ(db_->CallProcedure("stpEliminarFacturaError;1", {{"pIDFactura", int64_t{g}}}), -799);
  const Params pg = {{"id", int64_t{g}}};
  // After both refusals all four of g's rows remain: deletion takes all or nothing.
  EXPECT_EQ(Contar("facturas", "idfactura = :id", pg) +
                Contar("facturas_detalles", "idfactura = :id", pg) +
                Contar("contabilidad", "iddocumento = :id", pg) +
                Contar("facturas_xml", "idfactura = :id", pg),
            4);
}

TEST_P(ContratoBd, ElSaldoDeTimbresNuncaBajaDeCero) {
  // A balance of 1 allows exactly one consumption.
  db_->Execute("UPDATE empresas_timbres SET saldo = 1");
  // The lambda works on the connection it is given; nothing it captures is used.
  auto consumir = [&](Database& db, int64_t paquete) {
    return db.CallProcedure("stpAltaEmpresasTimbresDet;1", {{"pIDEmpresaTimbre", paquete},
                                                            {"pIDEmpresa", int64_t{1}},
                                                            {"pDocumento", "Fac"},
                                                            {"pIDDocumento", int64_t{1}},
                                                            {"pFechaTimbre", kHoy},
                                                            {"pUsuario", ""}});
  };
  EXPECT_GT(consumir(*db_, 1), 0);
  // With the balance at 0 the second call gets -142 instead of going below zero.
  EXPECT_EQ(consumir(*db_, 1), -142);
  // An unknown package, 77, gives -141.
  EXPECT_EQ(consumir(*db_, 77), -141);
  EXPECT_EQ(db_->QueryOne("SELECT saldo FROM empresas_timbres")->StrictInt("saldo"), 0);
  EXPECT_EQ(Contar("empresas_timbres_det"), 1);
  // The table itself refuses a negative balance, even from a plain UPDATE.
  EXPECT_THROW(db_->Execute("UPDATE empresas_timbres SET saldo = -1"), DbError);
}

TEST_P(ContratoBd, LlamadasMalFormadasSeRechazanSinEjecutar) {
  // Each malformed call throws DbError instead of returning a code: an unknown procedure, an extra
  // parameter, a missing one, and text where an integer belongs.
  EXPECT_THROW(db_->CallProcedure("stpNoExiste;1", {}), DbError);
  Params p = Argumentos("stpActualizarFac;1", {{"pIDFactura", int64_t{1}}});
  p.push_back({"pOtro", int64_t{1}});
  EXPECT_THROW(db_->CallProcedure("stpActualizarFac;1", p), DbError);
  EXPECT_THROW(db_->CallProcedure("stpActualizarFac;1", {{"pIDFactura", int64_t{1}}}), DbError);
  EXPECT_THROW(db_->CallProcedure("stpActualizarFac;1", {{"pIDFactura", "uno"}, {"pUUID", "x"}}),
               DbError);
  // Month 13 cannot be read as a date-time, so the call is refused; a well-formed date reaches the
  // procedure, which answers -141 for package 99.
  EXPECT_THROW(db_->CallProcedure("stpAltaEmpresasTimbresDet;1",
                                  Argumentos("stpAltaEmpresasTimbresDet;1",
                                             {{"pFechaTimbre", "2026-13-09T10:00:00"}})),
               DbError);
  // The stamp's date text is taken as a date-time.
  EXPECT_EQ(db_->CallProcedure("stpAltaEmpresasTimbresDet;1",
                               Argumentos("stpAltaEmpresasTimbresDet;1",
                                          {{"pIDEmpresaTimbre", int64_t{99}},
                                           {"pFechaTimbre", "2026-03-09T10:31:00"}})),
            -141);
  // Names are matched without regard to case.
  EXPECT_EQ(db_->CallProcedure("STPACTUALIZARFAC;1", {{"pidfactura", int64_t{5}}, {"PUUID", "x"}}),
            -101);
}

// Opens a writing transaction on `db` (SQLite takes the file's write lock at
// once, as its procedures do).
void Empezar(Database& db) {
  // With BEGIN IMMEDIATE, SQLite takes the write lock at the start instead of at the first write,
  // so the other connection waits from its first write.
  db.Execute(db.Engine() == "sqlite" ? "BEGIN IMMEDIATE" : "BEGIN");
}

// Two runs draw the same invoice number at the same time: the second waits
// for the first to commit, then gets -128 and leaves nothing behind.
TEST_P(ContratoBd, CarreraPorElMismoNumeroDeFactura) {
  // Two connections besides db_, so the locks meet across connections.
  auto a = Abrir();
  auto b = Abrir();
  Empezar(*a);
  ASSERT_GT(Maestro(*a, 40), 0);
  // b runs on its own thread because it must block on a's uncommitted invoice.
  auto segunda = std::async(std::launch::async, [&] { return Maestro(*b, 40); });
  // Still running after 300 ms shows b is waiting on a's lock rather than having returned.
  EXPECT_EQ(segunda.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  // The commit must come before get(): b cannot finish while a's transaction holds the lock.
  a->Execute("COMMIT");
  // Once released, b sees the committed 40 and refuses it, storing nothing.
  EXPECT_EQ(segunda.get(), -128);
  EXPECT_EQ(Contar("facturas", "numfactura = 40"), 1);
}

TEST_P(ContratoBd, CarreraPorElUltimoTimbre) {
  db_->Execute("UPDATE empresas_timbres SET saldo = 1");
  auto consumir = [](Database& db) {
    return db.CallProcedure("stpAltaEmpresasTimbresDet;1", {{"pIDEmpresaTimbre", int64_t{1}},
                                                            {"pIDEmpresa", int64_t{1}},
                                                            {"pDocumento", "Fac"},
                                                            {"pIDDocumento", int64_t{1}},
                                                            {"pFechaTimbre", kHoy},
                                                            {"pUsuario", ""}});
  };
  auto a = Abrir();
  auto b = Abrir();
  Empezar(*a);
  // a consumes the last stamp inside its open transaction, so b's consumption must wait.
  ASSERT_GT(consumir(*a), 0);
  auto segunda = std::async(std::launch::async, [&] { return consumir(*b); });
  EXPECT_EQ(segunda.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  a->Execute("COMMIT");
  // Released after a's commit, b finds the balance already at 0.
  EXPECT_EQ(segunda.get(), -142);
  EXPECT_EQ(db_->QueryOne("SELECT saldo FROM empresas_timbres")->StrictInt("saldo"), 0);
}

// A procedure called inside the caller's transaction is undone with it.
TEST_P(ContratoBd, ProcedimientoDentroDeUnaTransaccion) {
  // The procedures below run inside this outer transaction and leave their work to it.
  db_->Execute("BEGIN");
  ASSERT_GT(Maestro(*db_, 50), 0);
  // The second call in the same transaction already sees the first one's uncommitted invoice.
  EXPECT_EQ(Maestro(*db_, 50), -128);
  db_->Execute("ROLLBACK");
  // The rollback undoes the procedure's insert, so 50 is free again.
  EXPECT_EQ(Contar("facturas"), 0);
  EXPECT_GT(Maestro(*db_, 50), 0);
}

// A second connection sees the first one's invoice at once.
TEST_P(ContratoBd, DosConexionesMismoNumero) {
  auto b = Abrir();
  // Without an explicit transaction on db_, b on another connection sees 41 at once and refuses
  // it.
  ASSERT_GT(Maestro(*db_, 41), 0);
  EXPECT_EQ(Maestro(*b, 41), -128);
  EXPECT_EQ(Contar("facturas"), 1);
}

}  // namespace
}  // namespace zorbel::db::prueba
