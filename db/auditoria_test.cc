// The audit on both engines: a database of two complete, stamped invoices
// is clean; each damage done on purpose is found by the checks that watch
// it, and by no other, with the invoice's folio.
#include "db/auditoria.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "db/contrato_bd_test.h"

namespace zorbel::db::prueba {
namespace {

using util::Currency;

// Fixture run once per engine name given in the instantiation below; db_, SetUp, TearDown,
// Maestro, Asiento and Argumentos come from ContratoBd. Each test that loops over cases calls
// TearDown then SetUp itself, so every case starts from a fresh database.
class Auditoria : public ContratoBd {
 protected:
  // One invoice as the run leaves it: header, two lines, balanced postings,
  // stamped XML, UUID, stamp record and one consumed stamp.
  int32_t FacturaTimbrada(int64_t numero, const std::string& uuid) {
    // Creates the header numbered numero; the folio checks in these tests expect "A" followed by
    // this number, so invoice 2 is "A2".
    const int32_t f = Maestro(*db_, numero);
    EXPECT_GT(f, 0);
    // Two lines of 150 + 24 and 50 + 8, whose subtotals add up to 200 and whose IVA adds up to 32,
    // so the header total to match is 232.
    Linea(f, 150, 24);
    Linea(f, 50, 8);
    // One charge of 232 balanced by credits of 200 and 32: the totals of the two lines, posted
    // under the invoice's id.
    EXPECT_GT(Asiento(f, "Cargo", 4, 232), 0);
    EXPECT_GT(Asiento(f, "Abono", 2, 200), 0);
    EXPECT_GT(Asiento(f, "Abono", 3, 32), 0);
    // The stamped XML carries the same UUID as the header and the stamp record, so uuid_unico can
    // only be broken by changing all three together, as the uuid_repetido damage does.
    EXPECT_GT(db_->CallProcedure("stpAltaFacturaXML;1",
                                 {{"pIDFactura", int64_t{f}},
                                  {"pNomArchivoXML", "EKU9003173C9 - A" + std::to_string(numero)},
                                  {"pXML", "<cfdi:Comprobante><tfd:TimbreFiscalDigital UUID=\"" +
                                               uuid + "\"/></cfdi:Comprobante>"}}),
              0);
    // This procedure returns the invoice's id, so the comparison is with f and not just with a
    // positive value.
    EXPECT_EQ(
        db_->CallProcedure("stpActualizarFac;1", {{"pIDFactura", int64_t{f}}, {"pUUID", uuid}}), f);
    // Consumes exactly one stamp from stamp 1 against document "Fac" with this id. The damages
    // that add or delete this row also move empresas_timbres.saldo by one, so that only the
    // per-invoice checks speak and saldo_de_timbres stays quiet.
    EXPECT_GT(db_->CallProcedure("stpAltaEmpresasTimbresDet;1", {{"pIDEmpresaTimbre", int64_t{1}},
                                                                 {"pIDEmpresa", int64_t{1}},
                                                                 {"pDocumento", "Fac"},
                                                                 {"pIDDocumento", int64_t{f}},
                                                                 {"pFechaTimbre", kHoy},
                                                                 {"pUsuario", ""}}),
              0);
    // The stamp record is the last of the pieces that timbrada_completa expects a stamped invoice
    // to have.
    EXPECT_GT(db_->CallProcedure("stpAltaFacturaTimbrado;1",
                                 Argumentos("stpAltaFacturaTimbrado;1", {{"pIDFactura", int64_t{f}},
                                                                         {"pUUID", uuid},
                                                                         {"pFechaTimbrado", ""}})),
              0);
    return f;
  }

  // The line's total defaults to subtotal + iva. A line with withholdings passes it explicitly,
  // e.g. 15000 + 2400 − 1600 − 1500 = 14300. The IVA rate is always 16.
  void Linea(int64_t factura, double subtotal, double iva, std::optional<double> total = {}) {
    EXPECT_GT(db_->CallProcedure(
                  "stpAltaFacturaDetalle;1",
                  Argumentos("stpAltaFacturaDetalle;1",
                             {{"pIDFactura", factura},
                              {"pIDProducto", int64_t{1}},
                              {"pDescripcion", "LINEA"},
                              {"pSubtotal", Currency::FromDouble(subtotal)},
                              {"pPorcentajeIVA", Currency::FromDouble(16)},
                              {"pIVA", Currency::FromDouble(iva)},
                              {"pTotalPagar", Currency::FromDouble(total.value_or(subtotal + iva))},
                              {"pFechaRegistro", kHoy}})),
              0);
  }

  // Reduces the violations to the set of check names, so the comparisons ignore how many invoices
  // broke a check and in what order they were reported.
  std::set<std::string> Nombres(const std::vector<Violacion>& v) {
    std::set<std::string> out;
    for (const auto& x : v) out.insert(x.revision);
    return out;
  }
};

// The two UUIDs differ only in their last digit; their being distinct is what keeps uuid_unico
// quiet on the clean database.
constexpr const char* kUuid1 = "6F1E2A3B-0000-4000-8000-000000000001";
constexpr const char* kUuid2 = "6F1E2A3B-0000-4000-8000-000000000002";

// The baseline for every damage. Each violation is reported with its check, folio and detail
// rather than as a bare count, so a failure names the check that spoke.
TEST_P(Auditoria, DosFacturasCompletasEstanLimpias) {
  FacturaTimbrada(1, kUuid1);
  FacturaTimbrada(2, kUuid2);
  const auto v = Auditar(*db_);
  for (const auto& x : v) ADD_FAILURE() << x.revision << " " << x.folio << ": " << x.detalle;
}

// One damage: the statements that cause it and the exact set of checks expected to report it, no
// more and no fewer.
struct Dano {
  const char* nombre;
  std::vector<const char*> sql;  // run in order on the clean database
  std::set<std::string> revisiones;
};

// The postings of A2 reversed, as a cancellation leaves them.
constexpr const char* kRevertirA2 =
    "INSERT INTO contabilidad (idempresa, nummovimiento, tipomovimiento, idcuentacontable,"
    " importe, iddocumento, documento)"
    " SELECT idempresa, 99, CASE WHEN tipomovimiento = 'Cargo' THEN 'Abono' ELSE 'Cargo' END,"
    " idcuentacontable, importe, iddocumento, 'CanFac' FROM contabilidad"
    " WHERE documento = 'Fac' AND iddocumento = :f2";

// A2 recorded cancelled with the SAT's acknowledgement.
constexpr const char* kCanceladaA2 =
    "INSERT INTO facturas_cancelacion (idfactura, estado, motivo, acuse)"
    " VALUES (:f2, 'cancelada', '02', '<Acuse/>')";

// Invoice A1 has idfactura f1, A2 f2: the texts say :f1 and :f2.
const std::vector<Dano> kDanos = {
    {"linea_alterada",
     {"UPDATE facturas_detalles SET iva = 25 WHERE idfactura = :f2 AND subtotal > 100"},
     {"lineas_contra_encabezado"}},
    {"cargo_alterado",
     {"UPDATE contabilidad SET importe = 231 WHERE iddocumento = :f2 AND tipomovimiento = 'Cargo'"},
     {"asientos_cuadrados"}},
    {"abono_perdido",
     {"DELETE FROM contabilidad WHERE iddocumento = :f2 AND tipomovimiento = 'Abono' AND importe < "
      "100"},
     {"asientos_cuadrados"}},
    {"sin_xml_timbrado", {"DELETE FROM facturas_xml WHERE idfactura = :f2"}, {"timbrada_completa"}},
    {"sin_registro_del_timbre",
     {"DELETE FROM facturas_timbrado WHERE idfactura = :f2"},
     {"timbrada_completa"}},
    {"timbre_consumido_dos_veces",
     {"INSERT INTO empresas_timbres_det (idempresatimbre, idempresa, documento, iddocumento)"
      " VALUES (1, 1, 'Fac', :f2)",
      "UPDATE empresas_timbres SET saldo = saldo - 1"},
     {"timbrada_completa", "timbres_consumidos"}},
    {"timbre_no_consumido",
     {"DELETE FROM empresas_timbres_det WHERE iddocumento = :f2",
      "UPDATE empresas_timbres SET saldo = saldo + 1"},
     {"timbrada_completa", "timbres_consumidos"}},
    {"saldo_alterado", {"UPDATE empresas_timbres SET saldo = saldo + 1"}, {"saldo_de_timbres"}},
    {"uuid_repetido",
     {"DROP INDEX facturas_uuid",
      "UPDATE facturas SET uuid = (SELECT uuid FROM facturas WHERE idfactura = :f1)"
      " WHERE idfactura = :f2",
      "UPDATE facturas_timbrado SET uuid = (SELECT uuid FROM facturas WHERE idfactura = :f1)"
      " WHERE idfactura = :f2",
      "UPDATE facturas_xml SET xml = (SELECT xml FROM facturas_xml WHERE idfactura = :f1)"
      " WHERE idfactura = :f2"},
     {"uuid_unico"}},
    {"numero_repetido",
     {"DROP INDEX facturas_numero_cliente",
      "UPDATE facturas SET numfactura = 1 WHERE idfactura = :f2"},
     {"numero_unico"}},
    {"sin_lineas", {"DELETE FROM facturas_detalles WHERE idfactura = :f2"}, {"factura_sin_lineas"}},
    {"sin_asientos",
     {"DELETE FROM contabilidad WHERE iddocumento = :f2"},
     {"factura_sin_asientos"}},
    {"timbrada_sin_uuid",
     {"UPDATE facturas SET uuid = '' WHERE idfactura = :f2"},
     {"timbrado_sin_uuid", "timbres_consumidos", "timbre_de_factura_timbrada"}},
    {"emision_sin_terminar",
     {"UPDATE facturas SET uuid = '', estadoemision = 'sellada' WHERE idfactura = :f2",
      "DELETE FROM facturas_timbrado WHERE idfactura = :f2"},
     {"emision_pendiente"}},
    {"encabezado_borrado",
     {"DELETE FROM facturas_detalles WHERE idfactura = :f2",
      "DELETE FROM facturas_xml WHERE idfactura = :f2",
      "DELETE FROM facturas_timbrado WHERE idfactura = :f2",
      "DELETE FROM facturas WHERE idfactura = :f2"},
     {"sin_factura", "timbres_consumidos", "timbre_de_factura_timbrada"}},
    // Cancellation: the reversal of A2's postings ('CanFac') without its
    // cancellation, a cancellation without the reversal or without the
    // SAT's acknowledgement.
    {"revertida_sin_cancelar", {kRevertirA2}, {"cancelacion_revertida"}},
    {"cancelada_sin_revertir", {kCanceladaA2}, {"cancelacion_revertida"}},
    {"reversion_incompleta",
     {kRevertirA2,
      "DELETE FROM contabilidad WHERE documento = 'CanFac' AND tipomovimiento = 'Abono'",
      kCanceladaA2},
     {"cancelacion_revertida"}},
    {"cancelada_sin_acuse",
     {kRevertirA2,
      "INSERT INTO facturas_cancelacion (idfactura, estado) VALUES (:f2, 'cancelada')"},
     {"cancelada_con_acuse"}},
};

// Reversal and acknowledged cancellation together are clean. The damages below show that either
// one alone, or a reversal missing its credits, is flagged by cancelacion_revertida.
TEST_P(Auditoria, UnaFacturaCanceladaConAcuseYAsientosRevertidosEstaLimpia) {
  FacturaTimbrada(1, kUuid1);
  const int64_t f2 = FacturaTimbrada(2, kUuid2);
  db_->Execute(kRevertirA2, {{"f2", f2}});
  db_->Execute(kCanceladaA2, {{"f2", f2}});
  const auto v = Auditar(*db_);
  for (const auto& x : v) ADD_FAILURE() << x.revision << " " << x.folio << ": " << x.detalle;
}

// Rebuilds A1 and A2 for each damage, so one damage never leaks into the next.
TEST_P(Auditoria, CadaDanoLoEncuentraSuRevisionConElFolio) {
  for (const Dano& d : kDanos) {
    SCOPED_TRACE(d.nombre);
    TearDown();
    SetUp();
    const int64_t f1 = FacturaTimbrada(1, kUuid1);
    const int64_t f2 = FacturaTimbrada(2, kUuid2);
    for (const char* sql : d.sql) {
      Params p;
      const std::string texto = sql;
      // Each statement gets only the parameters its text names: f1, f2, both or none.
      if (texto.find(":f1") != std::string::npos) p.push_back({"f1", f1});
      if (texto.find(":f2") != std::string::npos) p.push_back({"f2", f2});
      db_->Execute(texto, p);
    }
    const auto v = Auditar(*db_);
    EXPECT_EQ(Nombres(v), d.revisiones);
    for (const auto& x : v) {
      // Every violation must explain itself with figures, not just a name.
      EXPECT_FALSE(x.detalle.empty()) << x.revision;
      // A violation tied to an invoice names A2 (or, once its header is
      // gone, its id): the damage never touches A1 save for what both share.
      if (x.revision == "uuid_unico" || x.revision == "numero_unico") continue;  // both
      // An id of 0 belongs to no single invoice, so only non-zero ids are compared with A2's id.
      if (x.idfactura != 0) {
        EXPECT_EQ(x.idfactura, f2) << x.revision;
      }
      // The folio is empty when the header is gone, as after encabezado_borrado, so only a
      // non-empty folio is compared.
      if (!x.folio.empty()) {
        EXPECT_EQ(x.folio, "A2") << x.revision;
      }
    }
  }
}

// An invoice whose customer withholds (the charge is the total after the
// withholdings, which are debits of their own) and one in USD (postings in
// pesos at its exchange rate, each rounded to the cent) are clean; the same
// invoices with a withholding's debit lost, or posted in dollars though
// balanced, are not.
TEST_P(Auditoria, RetencionesYMonedaExtranjeraEnPesos) {
  // One case: an optional damage, and the asientos_cuadrados violations it must cause.
  struct Caso {
    const char* nombre;
    const char* dano;  // on the clean database; none: it stays clean
    std::set<std::string> revisiones;
  } casos[] = {
      {"limpias", nullptr, {}},
      {"sin_retencion_de_isr",
       "DELETE FROM contabilidad WHERE iddocumento = :f1 AND idcuentacontable = 6",
       {"asientos_cuadrados"}},
      {"en_dolares",
       "UPDATE contabilidad SET importe = CASE tipomovimiento WHEN 'Cargo' THEN 116"
       " WHEN 'Abono' THEN CASE idcuentacontable WHEN 2 THEN 100 ELSE 16 END END"
       " WHERE iddocumento = :f2",
       {"asientos_cuadrados"}},
  };
  // Both invoices are built fresh in each case; only the damage differs.
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nombre);
    TearDown();
    SetUp();
    // 15,000 of services at 16 %, ISR 10 % and two thirds of the IVA withheld.
    const int64_t f1 = Maestro(*db_, 1, "A", "Cliente",
                               {{"pSubtotal", Currency::FromInt(15000)},
                                {"pIVA", Currency::FromInt(2400)},
                                {"pRetIVA", Currency::FromInt(1600)},
                                {"pRetISR", Currency::FromInt(1500)},
                                {"pTotalPagar", Currency::FromInt(14300)}});
    // The total is given explicitly: 15000 + 2400 − 1600 − 1500 = 14300.
    Linea(f1, 15000, 2400, 14300);
    // Charges 14300 + 1600 + 1500 = 17400 equal credits 15000 + 2400, so the withholding debits
    // are what balance the postings. Deleting the debit on account 6 leaves 15900 against 17400.
    EXPECT_GT(Asiento(f1, "Cargo", 4, 14300), 0);
    EXPECT_GT(Asiento(f1, "Cargo", 5, 1600), 0);
    EXPECT_GT(Asiento(f1, "Cargo", 6, 1500), 0);
    EXPECT_GT(Asiento(f1, "Abono", 2, 15000), 0);
    EXPECT_GT(Asiento(f1, "Abono", 3, 2400), 0);
    // USD 100 + 16 at 17.123456 (kept as 17.1235): 1712.35 + 273.98 = 1986.33.
    const int64_t f2 = Maestro(*db_, 2, "A", "Cliente",
                               {{"pSubtotal", Currency::FromInt(100)},
                                {"pIVA", Currency::FromInt(16)},
                                {"pTotalPagar", Currency::FromInt(116)},
                                {"pTipoCambio", Currency::FromDouble(17.1235)}});
    Linea(f2, 100, 16);
    // Each peso amount is rounded to the cent before it is posted: 1712.35 + 273.98 = 1986.33. The
    // en_dolares damage keeps the postings balanced (116 = 100 + 16), so flagging it requires the
    // check to compare them with the total in pesos, not just with each other.
    EXPECT_GT(Asiento(f2, "Cargo", 4, 1986.33), 0);
    EXPECT_GT(Asiento(f2, "Abono", 2, 1712.35), 0);
    EXPECT_GT(Asiento(f2, "Abono", 3, 273.98), 0);
    // The clean case has no damage and expects no asientos_cuadrados violation at all.
    if (k.dano) {
      const std::string texto = k.dano;
      Params p;
      if (texto.find(":f1") != std::string::npos) p.push_back({"f1", f1});
      if (texto.find(":f2") != std::string::npos) p.push_back({"f2", f2});
      db_->Execute(texto, p);
    }
    // Collects asientos_cuadrados violations as "name folio", so the comparison below also fixes
    // which invoice was blamed.
    std::set<std::string> asientos;
    for (const auto& v : Auditar(*db_)) {
      if (v.revision == "asientos_cuadrados") asientos.insert(v.revision + " " + v.folio);
      // Not stamped: only the stamp's checks may speak besides.
      if (v.revision != "asientos_cuadrados" && v.revision != "timbres_consumidos") {
        // These invoices were built without stamps, so any check other than the two tolerated here
        // is a failure.
        ADD_FAILURE() << v.revision << " " << v.folio << ": " << v.detalle;
      }
    }
    std::set<std::string> esperadas;
    for (const auto& r : k.revisiones) {
      // The withholding damage touches A1 and the dollar damage touches A2, so the expected folio
      // depends on the case.
      esperadas.insert(r + (std::string(k.nombre) == "en_dolares" ? " A2" : " A1"));
    }
    EXPECT_EQ(asientos, esperadas);
  }
}

// The suite runs on all three engines, and each instance is named after its engine.
INSTANTIATE_TEST_SUITE_P(Motores, Auditoria, ::testing::Values("sqlite", "postgresql", "odbc"),
                         [](const auto& caso) { return caso.param; });

// Two receipts pay A2 (232.00) in two installments that chain to zero
// (A3 and A4 stand for the stamped receipts): clean. A broken link, an
// installment out of turn, a payment beyond the balance or an earlier
// receipt cancelled is found by the check that watches it. A5 replacing A3
// (relation 04, the same installment 1 for 90.00) keeps the chain whole,
// before A3 is cancelled and after; A2 cancelled under its receipts is not.
TEST_P(Auditoria, ParcialidadesEncadenadas) {
  // A3 cancelled as cancelar leaves it: postings reversed, acknowledgement kept.
  const std::vector<const char*> cancelar_a3 = {
      "INSERT INTO facturas_cancelacion (idfactura, estado, acuse) SELECT idfactura,"
      " 'cancelada', '<Acuse/>' FROM facturas WHERE numfactura = 3",
      "INSERT INTO contabilidad (idempresa, nummovimiento, tipomovimiento, idcuentacontable,"
      " importe, iddocumento, documento)"
      " SELECT idempresa, 99, CASE WHEN tipomovimiento = 'Cargo' THEN 'Abono' ELSE 'Cargo' END,"
      " idcuentacontable, importe, iddocumento, 'CanFac' FROM contabilidad"
      " WHERE documento = 'Fac' AND iddocumento = (SELECT idfactura FROM facturas"
      " WHERE numfactura = 3)"};
  // One case: damages run after the payments are stored, the checks expected to speak, and whether
  // A5 replaces A3.
  struct Caso {
    const char* nombre;
    std::vector<const char*> danos;  // none: it stays clean
    std::set<std::string> revisiones;
    // When set, a fifth stamped invoice is created and linked to A3 through idfacturaoriginal.
    bool sustituto = false;  // A5 replaces A3
  } casos[] = {
      {"limpias", {}, {}},
      {"saldo_anterior_roto",
       {"UPDATE facturas_pagos SET impsaldoant = 140, impsaldoinsoluto = 8 WHERE numparcialidad = "
        "2"},
       {"cadena_de_parcialidades"}},
      {"insoluto_mal_restado",
       {"UPDATE facturas_pagos SET impsaldoinsoluto = 30 WHERE numparcialidad = 1"},
       {"cadena_de_parcialidades"}},
      {"parcialidad_fuera_de_turno",
       {"UPDATE facturas_pagos SET numparcialidad = 3 WHERE numparcialidad = 2"},
       {"cadena_de_parcialidades"}},
      {"pagada_de_mas",
       {"UPDATE facturas_pagos SET imppagado = 200, impsaldoinsoluto = -68 WHERE numparcialidad = "
        "2"},
       {"saldo_no_negativo"}},
      {"primer_recibo_cancelado", cancelar_a3, {"cadena_de_parcialidades"}},
      {"recibo_sustituido_sin_cancelar", {}, {}, true},
      {"recibo_sustituido_y_cancelado", cancelar_a3, {}, true},
      {"sustituto_de_mas",
       {"UPDATE facturas_pagos SET imppagado = 300, impsaldoinsoluto = -68 WHERE idfactura ="
        " (SELECT idfactura FROM facturas WHERE numfactura = 5)"},
       {"saldo_no_negativo"},
       true},
      {"factura_cancelada_con_recibos",
       {"INSERT INTO facturas_cancelacion (idfactura, estado, motivo, acuse) SELECT idfactura,"
        " 'cancelada', '02', '<Acuse/>' FROM facturas WHERE numfactura = 2",
        "INSERT INTO contabilidad (idempresa, nummovimiento, tipomovimiento, idcuentacontable,"
        " importe, iddocumento, documento)"
        " SELECT idempresa, 99, CASE WHEN tipomovimiento = 'Cargo' THEN 'Abono' ELSE 'Cargo' END,"
        " idcuentacontable, importe, iddocumento, 'CanFac' FROM contabilidad"
        " WHERE documento = 'Fac' AND iddocumento = (SELECT idfactura FROM facturas"
        " WHERE numfactura = 2)"},
       {"cancelada_sin_documentos_vigentes"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    TearDown();
    SetUp();
    FacturaTimbrada(1, kUuid1);
    const int64_t f2 = FacturaTimbrada(2, kUuid2);
    // A3 and A4 start as ordinary stamped invoices. They become payment receipts only when
    // tipocomprobante is set below, after every FacturaTimbrada call.
    const int64_t r1 = FacturaTimbrada(3, "6F1E2A3B-0000-4000-8000-000000000003");
    const int64_t r2 = FacturaTimbrada(4, "6F1E2A3B-0000-4000-8000-000000000004");
    // Each tuple is receipt, installment, previous balance, amount paid. 232 − 100 leaves 132, and
    // 132 − 132 leaves 0, so the chain closes at zero.
    std::vector<std::tuple<int64_t, int, double, double>> filas = {{r1, 1, 232.0, 100.0},
                                                                   {r2, 2, 132.0, 132.0}};
    if (c.sustituto) {
      // A5 pays installment 1 with 90, leaving 232 − 90 = 142, yet it is expected to keep the
      // chain whole because it replaces A3 rather than following it.
      const int64_t r3 = FacturaTimbrada(5, "6F1E2A3B-0000-4000-8000-000000000005");
      db_->Execute("UPDATE facturas SET idfacturaoriginal = :r1 WHERE idfactura = :r3",
                   {{"r1", r1}, {"r3", r3}});
      filas.push_back({r3, 1, 232.0, 90.0});
    }
    // The condition numfactura >= 3 also catches A5 when it exists.
    db_->Execute("UPDATE facturas SET tipocomprobante = 'Pago' WHERE numfactura >= 3");
    // The stored unpaid balance is always the previous balance minus the amount paid. The damages
    // break exactly that, e.g. a previous balance of 140 against the 132 left by installment 1, or
    // 132 − 200 = −68.
    for (auto [recibo, n, ant, pagado] : filas) {
      db_->Execute(
          "INSERT INTO facturas_pagos (idfactura, idfacturadocumento, numparcialidad,"
          " impsaldoant, imppagado, impsaldoinsoluto, impacreditado)"
          " VALUES (:r, :f, :n, :ant, :pag, :ins, 0)",
          {{"r", recibo},
           {"f", f2},
           {"n", int64_t{n}},
           {"ant", Currency::FromDouble(ant)},
           {"pag", Currency::FromDouble(pagado)},
           {"ins", Currency::FromDouble(ant - pagado)}});
    }
    // The damages run with no bound parameters; they find their rows by installment number or
    // invoice number.
    for (const char* dano : c.danos) db_->Execute(dano);
    const auto v = Auditar(*db_);
    // Both the sustituto cases without a damage expect no violation at all.
    EXPECT_EQ(Nombres(v), c.revisiones);
    // Every violation here is blamed on the paid invoice A2, never on the receipts.
    for (const auto& x : v) EXPECT_EQ(x.folio, "A2") << x.revision << ": " << x.detalle;
  }
}

// A1, 812.00 USD at 17.50 (14,210.00 pesos to the customer), paid by two
// receipts of 406.00 USD at 18.00 (A2 and A3 stand for them): receipts that
// credit the customer what the bank got leave it at -406.00, which the
// audit names; receipts that credit it at the invoice's rate, naming it,
// and post the rest as exchange gain leave it at zero. An invoice not yet
// paid in full is not looked at.
TEST_P(Auditoria, FacturaEnDolaresPagadaDejaAlClienteEnCero) {
  // One case: whether the receipts post an exchange difference, how many receipts pay, and the
  // checks expected to speak.
  struct Caso {
    const char* nombre;
    bool diferencia_cambiaria;  // the receipts post it
    int recibos;
    std::set<std::string> revisiones;
  } casos[] = {
      {"a_la_tasa_del_pago", false, 2, {"cliente_en_cero_al_pagar"}},
      {"con_diferencia_cambiaria", true, 2, {}},
      {"pagada_en_parte", false, 1, {}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    TearDown();
    SetUp();
    // Finds the detail account (esctamayor = 0) by its ledger and detail names, and returns 0 when
    // none exists.
    const auto cuenta = [&](const char* mayor, const char* detalle) {
      const std::optional<Row> r = db_->QueryOne(
          "SELECT idcuentacontable FROM cuentas_contables WHERE nomctamayorfijo = :m"
          " AND nomcuentafijo = :d AND esctamayor = 0",
          {{"m", std::string(mayor)}, {"d", std::string(detalle)}});
      return r ? r->StrictInt("idcuentacontable") : 0;
    };
    // The row for customer 1 is dereferenced without a check, so a missing customer stops the test
    // here.
    const int64_t cliente =
        db_->QueryOne("SELECT idcuentacontable FROM clientes WHERE idcliente = 1")
            ->StrictInt("idcuentacontable");
    const int64_t banco = cuenta("BANCOS", "001"), utilidad = cuenta("UTILIDAD CAMBIARIA", "001");
    const int64_t ventas = cuenta("VENTAS", "001"), iva = cuenta("IVA POR COBRAR", "16");
    // All five ids are positive, so a missing account, looked up as 0, makes the product 0 and
    // stops the case.
    ASSERT_GT(cliente * banco * utilidad * ventas * iva, 0);
    // Posts under document "Fac". When ref is positive, the posting also names that invoice
    // through the second reference.
    const auto asiento = [&](int64_t doc, const char* tipo, int64_t cta, double importe,
                             int64_t ref) {
      EXPECT_GT(
          db_->CallProcedure("stpAltaContabilidad;1",
                             Argumentos("stpAltaContabilidad;1",
                                        {{"pIDEmpresa", int64_t{1}},
                                         {"pNumMovimiento", int64_t{1}},
                                         {"pTipoMovimiento", std::string(tipo)},
                                         {"pIDCuentaContable", cta},
                                         {"pImporte", Currency::FromDouble(importe)},
                                         {"pIDDocumento", doc},
                                         {"pDocumento", "Fac"},
                                         {"pIDDocumentoRef2", ref},
                                         {"pDocumentoRef2", std::string(ref > 0 ? "Fac" : "")},
                                         {"pTipoPoliza", "CDO"}})),
          0);
    };
    // Starts from a complete stamped invoice, then replaces all its postings and lines with the
    // dollar amounts below.
    const int64_t f = FacturaTimbrada(1, kUuid1);
    db_->Execute("DELETE FROM contabilidad");
    db_->Execute("DELETE FROM facturas_detalles WHERE idfactura = :f", {{"f", f}});
    // 700 + 112 = 812 USD at 17.5.
    db_->Execute(
        "UPDATE facturas SET subtotal = 700, iva = 112, totalpagar = 812,"
        " tipocambio = 17.5 WHERE idfactura = :f",
        {{"f", f}});
    Linea(f, 700, 112);
    // 812 × 17.5 = 14210, split into 700 × 17.5 = 12250 and 112 × 17.5 = 1960.
    asiento(f, "Cargo", cliente, 14210, 0);
    asiento(f, "Abono", ventas, 12250, 0);
    asiento(f, "Abono", iva, 1960, 0);
    for (int n = 1; n <= c.recibos; ++n) {
      // The second receipt gets a UUID ending in 3: eleven zeros followed by the number 1 + n.
      const int64_t r = FacturaTimbrada(
          1 + n, n == 1 ? kUuid2 : "6F1E2A3B-0000-4000-8000-00000000000" + std::to_string(1 + n));
      // Deletes the postings FacturaTimbrada made for the receipt, so only the ones posted below
      // count.
      db_->Execute("UPDATE facturas SET tipocomprobante = 'Pago' WHERE idfactura = :r", {{"r", r}});
      db_->Execute("DELETE FROM contabilidad WHERE iddocumento = :r", {{"r", r}});
      // The bank receives 406 × 18 = 7308 for each receipt.
      asiento(r, "Cargo", banco, 7308, 0);
      if (c.diferencia_cambiaria) {
        // The customer is credited at the invoice's rate, 406 × 17.5 = 7105, and the remaining
        // 7308 − 7105 = 203 goes to exchange gain. Two receipts leave 14210 − 2 × 7105 = 0.
        asiento(r, "Abono", cliente, 7105, f);
        asiento(r, "Abono", utilidad, 203, 0);
      } else {
        // Crediting the bank's figure twice gives 14210 − 2 × 7308 = −406, the amount named in the
        // detail below.
        asiento(r, "Abono", cliente, 7308, 0);
      }
      // Installments chain 812 → 406 → 0. With one receipt the unpaid balance stays at 406, so the
      // invoice is not paid in full and the check does not look at it.
      db_->Execute(
          "INSERT INTO facturas_pagos (idfactura, idfacturadocumento, numparcialidad, monedadr,"
          " equivalenciadr, impsaldoant, imppagado, impsaldoinsoluto, impacreditado, monedap,"
          " tipocambiop, monto) VALUES (:r, :f, :n, 'USD', '10000000000', :ant, 406, :ins, 0,"
          " 'USD', '18', 406)",
          {{"r", r},
           {"f", f},
           {"n", int64_t{n}},
           {"ant", Currency::FromDouble(812 - 406 * (n - 1))},
           {"ins", Currency::FromDouble(812 - 406 * n)}});
    }
    const auto v = Auditar(*db_);
    EXPECT_EQ(Nombres(v), c.revisiones);
    for (const auto& x : v) {
      EXPECT_EQ(x.folio, "A1") << x.revision;
      // The detail text is matched exactly, including the figure −406.00 and the expected 0.00.
      EXPECT_EQ(x.detalle,
                "la factura en USD está pagada pero deja -406.00 en la cuenta del cliente (se "
                "espera 0.00): la diferencia entre su tipo de cambio y el de sus pagos no está en "
                "utilidad o pérdida cambiaria");
    }
  }
}

}  // namespace
}  // namespace zorbel::db::prueba
