/*
 * Holds a fixed list of audit checks over customer invoices, their lines, postings, stamps,
 * cancellations and payment receipts. Each check has a name, a Spanish description, one read-only
 * SQL query that returns a row per broken rule, and a formatter that turns such a row into the
 * detail text. Auditar runs every query in list order and wraps each row as a Violacion carrying
 * the check name, the invoice id and folio when the row has them, and the formatted detail.
 * Amounts are compared to within 0.005, and most queries are limited to tipofactura 'Cliente'.
 */
#include "db/auditoria.h"

#include <cstdlib>

#include "db/consultas_pagos.h"
#include "util/currency.h"

namespace zorbel::db {

namespace {

// An amount column as two-decimal text ("232.00"); the engines give
// "232", "232.0" or "232.0000".
std::string Importe(const Row& f, const std::string& columna) {
  // Empty text becomes 0.0 directly. Otherwise strtod reads the leading number, so "232.0000" →
  // 232 → "232.00".
  const std::string t = f.Text(columna);
  return util::FormatTwoDecimals(t.empty() ? 0.0 : std::strtod(t.c_str(), nullptr));
}

// Detail for lineas_contra_encabezado. Its query inner-joins each customer invoice with its detail
// lines and keeps it when the lines' subtotal, IVA or total differs from the header by more than
// 0.005, with nulls counted as zero. An invoice without lines never reaches this query;
// factura_sin_lineas reports it instead.
std::string Lineas(const Row& f) {
  return "las líneas suman subtotal " + Importe(f, "lsubtotal") + ", IVA " + Importe(f, "liva") +
         ", total " + Importe(f, "ltotal") + "; el encabezado dice subtotal " +
         Importe(f, "subtotal") + ", IVA " + Importe(f, "iva") + ", total " +
         Importe(f, "totalpagar");
}

// Detail for asientos_cuadrados, whose query sums the 'Cargo' and 'Abono' postings of 'Fac' per
// invoice. A row is flagged when debits and credits differ by more than 0.005. For anything but a
// 'Pago', it is also flagged when debits differ from (total + retiva + retisr) × rate. For a rate
// other than 1 the margin grows by 0.005 per posting plus 0.00005 of the amount. Example: total
// 100, no withholdings, rate 17.5, four postings: the expected debit is 1750, and the allowed gap
// is 0.005 + 0.02 + 0.005 = 0.03.
std::string Asientos(const Row& f) {
  std::string t = "cargos " + Importe(f, "cargos") + ", abonos " + Importe(f, "abonos") +
                  ", total de la factura " + Importe(f, "totalpagar");
  // Withholdings appear in the text only when they are not zero.
  const std::string retenciones = Importe(f, "retenciones");
  if (retenciones != "0.00") t += ", retenciones " + retenciones;
  const std::string tc = f.Text("tipocambio");
  // The query has already turned a null or non-positive rate into 1, so the rate is shown only for
  // a real foreign-currency rate.
  if (std::strtod(tc.c_str(), nullptr) != 1.0) t += ", tipo de cambio " + tc;
  return t;
}

// Detail for timbrada_completa. For each customer invoice with a non-empty UUID, the query counts
// three things: stored XML rows whose text contains the UUID (LIKE), stamp records whose UUID
// matches ignoring case, and consumed 'Fac' stamps. A row is flagged when no XML matches or when
// either of the other two counts is not exactly one.
std::string Timbrada(const Row& f) {
  return "UUID " + f.Text("uuid") + ": XML timbrado con el UUID " + f.Text("xmls") +
         ", registro del timbre " + f.Text("timbrados") + ", timbres consumidos " +
         f.Text("timbres") + " (se espera 1, 1, 1)";
}

// Detail for uuid_unico. That query groups every invoice of any tipofactura by uppercased UUID. It
// returns each invoice of a repeated UUID, each row carrying the group's count, so a UUID held by
// three invoices yields three rows that each say 3.
std::string UuidRepetido(const Row& f) {
  return "el UUID " + f.Text("uuid") + " está en " + f.Text("veces") + " facturas";
}

// For numero_unico, invoices are grouped by empresa, serie (null read as empty) and number, and
// every member of a repeated group is a row. The folio itself is added by Auditar, so only the
// count is needed here.
std::string NumeroRepetido(const Row& f) {
  return "el número está en " + f.Text("veces") + " facturas";
}

// Detail for timbres_consumidos. Its query yields at most one row: the number of consumed 'Fac'
// stamps against the customer invoices that have a UUID or sit in 'sellada' or 'timbrada'. It
// returns that row only when the two differ. The row has no invoice columns, so its Violacion
// names no invoice.
std::string Consumidos(const Row& f) {
  return "timbres consumidos " + f.Text("consumidos") + ", facturas timbradas o en emisión " +
         f.Text("timbradas");
}

// The column existe is f.idfactura from the LEFT JOIN and is null when the stamp's iddocumento
// matches no invoice. Otherwise the invoice exists but has no UUID and is not 'sellada' or
// 'timbrada'.
std::string TimbreSinFactura(const Row& f) {
  return f.IsNull("existe") ? "timbre consumido para una factura que no existe"
                            : "timbre consumido para una factura sin UUID";
}

// For saldo_de_timbres, each package is compared as folios minus saldo (nulls as 0) against a
// count of its consumed stamps. Example: 100 folios with saldo 90 but only 9 consumed is reported.
std::string Saldo(const Row& f) {
  return "paquete de timbres " + f.Text("idempresatimbre") + ": " + f.Text("folios") +
         " folios, saldo " + f.Text("saldo") + ", consumidos " + f.Text("consumidos");
}

// The row already identifies the invoice through Auditar, so the text is fixed.
std::string SinLineas(const Row&) {
  return "la factura no tiene líneas";
}

// factura_sin_asientos only covers invoices whose total exceeds 0.005, so a zero-total invoice
// without postings is not reported.
std::string SinAsientos(const Row& f) {
  return "la factura de total " + Importe(f, "totalpagar") + " no tiene asientos";
}

// Detail for timbrado_sin_uuid. It covers invoices with no UUID that are not 'sellada' or
// 'timbrada' yet have any XML, stamp record or consumed stamp. Unlike timbrada_completa, these
// counts are not tied to a UUID.
std::string TimbradoSinUuid(const Row& f) {
  return "la factura no tiene UUID pero tiene XML guardado " + f.Text("xmls") +
         ", registro del timbre " + f.Text("timbrados") + ", timbres consumidos " +
         f.Text("timbres");
}

// Every customer invoice left in 'sellada' or 'timbrada' is listed. The suggested command runs
// serie and number together, e.g. serie "A" and number "12" give "A12".
std::string Pendiente(const Row& f) {
  return "emisión pendiente en estado " + f.Text("estadoemision") +
         ": zorbel-admin pendientes --completar " + f.Text("serie") + f.Text("numfactura");
}

// Detail for saldo_no_negativo. Its query starts from vista_saldos_facturas' pagado and subtracts
// the payments in vista_pagos_vigentes whose receipt is replaced through idfacturaoriginal by a
// stamped 'Pago' that is not cancelled. That way a receipt and its replacement are not both
// counted. A row is flagged when total − pagado − acreditado is below −0.005.
std::string SaldoNegativo(const Row& f) {
  return "el total " + Importe(f, "totalpagar") + " menos lo pagado " + Importe(f, "pagado") +
         " y las notas de crédito " + Importe(f, "acreditado") + " deja un saldo negativo";
}

// Detail for cadena_de_parcialidades, which looks at receipts in force that no live replacement
// points at. It expects saldo anterior = total − impacreditado − the imppagado of earlier
// non-replaced installments, and a number one above their count. It flags any of these: a receipt
// whose saldo insoluto ≠ anterior − pagado; an anterior off from the expected value (excused when
// an earlier installment is a replacement with a higher idfactura than this receipt); a gap in the
// numbering; or a number shared by several receipts.
std::string Cadena(const Row& f) {
  // Example: an invoice total of 1000 with a first installment paying 400 expects the second
  // receipt to show saldo anterior 600, parcialidad 2 and, if it pays 600, saldo insoluto 0.
  return "el recibo " + f.Text("serierecibo") + f.Text("numrecibo") + " (parcialidad " +
         f.Text("numparcialidad") + ") dice saldo anterior " + Importe(f, "impsaldoant") +
         ", pagado " + Importe(f, "imppagado") + ", saldo insoluto " +
         Importe(f, "impsaldoinsoluto") + "; se esperaba saldo anterior " + Importe(f, "esperado") +
         " y parcialidad " + f.Text("siguiente");
}

// Rows are cancelled customer invoices whose cancellation acuse is null or empty.
std::string CanceladaSinAcuse(const Row&) {
  return "la factura está cancelada pero no guarda el acuse de cancelación del SAT";
}

// A cancelled invoice yields one row per document still in force. That covers receipts in
// vista_pagos_vigentes paying it, and stamped 'Egreso' documents pointing at it through
// idfacturaoriginal that are not cancelled. Anything not 'Pago' is therefore labelled a credit
// note.
std::string DocumentoVigente(const Row& f) {
  return "la factura está cancelada pero " +
         std::string(f.Text("tipocomprobante") == "Pago" ? "su recibo de pago "
                                                         : "su nota de crédito ") +
         f.Text("seriedoc") + f.Text("numdoc") +
         " sigue vigente: revíselo con zorbel-admin estado " + f.Text("seriedoc") +
         f.Text("numdoc");
}

// Detail for cancelacion_revertida, where estadocancelacion is the invoice's cancellation state,
// or 'vigente' when it has none. A cancelled invoice is flagged when its 'CanFac' count differs
// from its 'Fac' count, or when reversal debits differ from invoice credits (or reversal credits
// from invoice debits) by more than 0.005. Any invoice not cancelled that has a 'CanFac' posting
// is flagged too, and the first branch reports that case.
std::string Reversion(const Row& f) {
  if (f.Text("estadocancelacion") != "cancelada") {
    return "la factura no está cancelada (" + f.Text("estadocancelacion") + ") pero tiene " +
           f.Text("rasientos") + " asientos de cancelación";
  }
  // Example: two 'Fac' postings with debit 116 and credit 116 need two 'CanFac' postings whose
  // credit is 116 and debit is 116.
  return "asientos de la factura: " + f.Text("fasientos") + " (cargos " + Importe(f, "fcargos") +
         ", abonos " + Importe(f, "fabonos") + "); de su cancelación: " + f.Text("rasientos") +
         " (cargos " + Importe(f, "rcargos") + ", abonos " + Importe(f, "rabonos") +
         "); se espera cada uno al revés";
}

// Detail for cliente_en_cero_al_pagar. Only invoices in force are checked, and only those with
// payments, a remaining saldo below 0.005 and at least one payment in a currency other than MXN.
// moneda is the smallest such currency code, and queda comes from ZORBEL_SQL_PENDIENTE_EN_CUENTA
// on the customer's account. A row is flagged when queda's absolute value exceeds 0.005.
std::string ClienteEnCero(const Row& f) {
  return "la factura en " + f.Text("moneda") + " está pagada pero deja " + Importe(f, "queda") +
         " en la cuenta del cliente (se espera 0.00): la diferencia entre su tipo de cambio y el de"
         " sus pagos no está en utilidad o pérdida cambiaria";
}

// For sin_factura, the invoice ids of lines, 'Fac'/'CanFac' postings, XML, stamp records and
// facturas_pagos rows are tagged with their kind and joined with UNION. That drops duplicates, so
// three orphan lines of one id give a single "líneas" row, kept only when no invoice has that id.
std::string Huerfano(const Row& f) {
  return f.Text("que") + " de una factura que no existe";
}

// Amounts are compared to within half a cent. A receipt "replaced" is one
// that a stamped receipt not cancelled replaces with relation 04 (its
// idfacturaoriginal).
const std::vector<Revision> kRevisiones = {
    {"lineas_contra_encabezado", "las líneas de cada factura suman su encabezado",
     "SELECT f.idfactura, f.serie, f.numfactura, f.subtotal, f.iva, f.totalpagar,"
     " SUM(d.subtotal) AS lsubtotal, SUM(d.iva) AS liva, SUM(d.totalpagar) AS ltotal"
     " FROM facturas f JOIN facturas_detalles d ON d.idfactura = f.idfactura"
     " WHERE f.tipofactura = 'Cliente'"
     " GROUP BY f.idfactura, f.serie, f.numfactura, f.subtotal, f.iva, f.totalpagar"
     " HAVING ABS(COALESCE(SUM(d.subtotal), 0) - COALESCE(f.subtotal, 0)) > 0.005"
     " OR ABS(COALESCE(SUM(d.iva), 0) - COALESCE(f.iva, 0)) > 0.005"
     " OR ABS(COALESCE(SUM(d.totalpagar), 0) - COALESCE(f.totalpagar, 0)) > 0.005"
     " ORDER BY f.idfactura",
     Lineas},
    // Debits are the customer's charge and the taxes withheld, so they are
    // the total plus the withholdings, in MXN: at the invoice's exchange
    // rate for another currency, where each posting was rounded to the cent
    // apart and the rate is kept to four decimals (hence the margin).
    {"asientos_cuadrados",
     "los asientos de cada factura cuadran: cargos = abonos = total más retenciones, en pesos",
     "SELECT idfactura, serie, numfactura, totalpagar, retenciones, tipocambio, cargos, abonos"
     " FROM ("
     "SELECT f.idfactura, f.serie, f.numfactura, f.totalpagar, f.tipocomprobante,"
     " COALESCE(f.retiva, 0) + COALESCE(f.retisr, 0) AS retenciones,"
     " CASE WHEN COALESCE(f.tipocambio, 0) > 0 THEN f.tipocambio ELSE 1 END AS tipocambio,"
     " SUM(CASE WHEN c.tipomovimiento = 'Cargo' THEN c.importe ELSE 0 END) AS cargos,"
     " SUM(CASE WHEN c.tipomovimiento = 'Abono' THEN c.importe ELSE 0 END) AS abonos,"
     " COUNT(*) AS asientos"
     " FROM facturas f JOIN contabilidad c ON c.documento = 'Fac' AND c.iddocumento = f.idfactura"
     " WHERE f.tipofactura = 'Cliente'"
     " GROUP BY f.idfactura, f.serie, f.numfactura, f.totalpagar, f.tipocomprobante, f.retiva,"
     " f.retisr, f.tipocambio) a"
     " WHERE ABS(cargos - abonos) > 0.005"
     // A payment receipt's total is zero: what it posts is the payment.
     " OR (COALESCE(tipocomprobante, '') <> 'Pago'"
     " AND ABS(cargos - (COALESCE(totalpagar, 0) + retenciones) * tipocambio) > 0.005"
     "   + CASE WHEN tipocambio = 1 THEN 0"
     "     ELSE 0.005 * asientos + (COALESCE(totalpagar, 0) + retenciones) * 0.00005 END)"
     " ORDER BY idfactura",
     Asientos},
    {"timbrada_completa",
     "una factura con UUID tiene su XML timbrado, su registro del timbre y un timbre consumido",
     "SELECT idfactura, serie, numfactura, uuid, xmls, timbrados, timbres FROM ("
     "SELECT f.idfactura, f.serie, f.numfactura, f.uuid,"
     " (SELECT COUNT(*) FROM facturas_xml x WHERE x.idfactura = f.idfactura"
     "   AND x.xml LIKE '%' || f.uuid || '%') AS xmls,"
     " (SELECT COUNT(*) FROM facturas_timbrado t WHERE t.idfactura = f.idfactura"
     "   AND UPPER(t.uuid) = UPPER(f.uuid)) AS timbrados,"
     " (SELECT COUNT(*) FROM empresas_timbres_det e WHERE e.documento = 'Fac'"
     "   AND e.iddocumento = f.idfactura) AS timbres"
     " FROM facturas f WHERE f.tipofactura = 'Cliente' AND COALESCE(f.uuid, '') <> '') a"
     " WHERE xmls = 0 OR timbrados <> 1 OR timbres <> 1"
     " ORDER BY idfactura",
     Timbrada},
    {"uuid_unico", "ningún UUID está en dos facturas",
     "SELECT f.idfactura, f.serie, f.numfactura, f.uuid, r.veces FROM facturas f"
     " JOIN (SELECT UPPER(uuid) AS u, COUNT(*) AS veces FROM facturas"
     "       WHERE COALESCE(uuid, '') <> '' GROUP BY UPPER(uuid) HAVING COUNT(*) > 1) r"
     " ON r.u = UPPER(f.uuid) ORDER BY f.uuid, f.idfactura",
     UuidRepetido},
    {"numero_unico", "ningún número de factura se repite en la empresa, serie y tipo",
     "SELECT f.idfactura, f.serie, f.numfactura, r.veces FROM facturas f"
     " JOIN (SELECT idempresa, COALESCE(serie, '') AS s, numfactura, COUNT(*) AS veces"
     "       FROM facturas WHERE tipofactura = 'Cliente'"
     "       GROUP BY idempresa, COALESCE(serie, ''), numfactura HAVING COUNT(*) > 1) r"
     " ON r.idempresa = f.idempresa AND r.s = COALESCE(f.serie, '') AND r.numfactura = f.numfactura"
     " WHERE f.tipofactura = 'Cliente' ORDER BY f.serie, f.numfactura, f.idfactura",
     NumeroRepetido},
    {"timbres_consumidos", "los timbres consumidos son tantos como las facturas timbradas",
     "SELECT consumidos, timbradas FROM ("
     "SELECT (SELECT COUNT(*) FROM empresas_timbres_det WHERE documento = 'Fac') AS consumidos,"
     " (SELECT COUNT(*) FROM facturas WHERE tipofactura = 'Cliente'"
     "   AND (COALESCE(uuid, '') <> '' OR estadoemision IN ('sellada', 'timbrada'))) AS timbradas) "
     "a"
     " WHERE consumidos <> timbradas",
     Consumidos},
    {"timbre_de_factura_timbrada", "cada timbre consumido es de una factura con UUID",
     "SELECT e.iddocumento AS idfactura, f.serie, f.numfactura, f.idfactura AS existe"
     " FROM empresas_timbres_det e LEFT JOIN facturas f ON f.idfactura = e.iddocumento"
     " WHERE e.documento = 'Fac' AND (f.idfactura IS NULL OR (COALESCE(f.uuid, '') = ''"
     "   AND f.estadoemision NOT IN ('sellada', 'timbrada')))"
     " ORDER BY e.iddocumento",
     TimbreSinFactura},
    {"saldo_de_timbres", "el saldo de cada paquete es sus folios menos los consumidos",
     "SELECT idempresatimbre, folios, saldo, consumidos FROM ("
     "SELECT p.idempresatimbre, p.folios, p.saldo,"
     " (SELECT COUNT(*) FROM empresas_timbres_det e"
     "   WHERE e.idempresatimbre = p.idempresatimbre) AS consumidos"
     " FROM empresas_timbres p) a"
     " WHERE COALESCE(folios, 0) - COALESCE(saldo, 0) <> consumidos ORDER BY idempresatimbre",
     Saldo},
    {"factura_sin_lineas", "ninguna factura queda sin líneas",
     "SELECT f.idfactura, f.serie, f.numfactura FROM facturas f"
     " WHERE f.tipofactura = 'Cliente' AND NOT EXISTS"
     " (SELECT 1 FROM facturas_detalles d WHERE d.idfactura = f.idfactura)"
     " ORDER BY f.idfactura",
     SinLineas},
    {"factura_sin_asientos", "ninguna factura con total queda sin asientos",
     "SELECT f.idfactura, f.serie, f.numfactura, f.totalpagar FROM facturas f"
     " WHERE f.tipofactura = 'Cliente' AND COALESCE(f.totalpagar, 0) > 0.005 AND NOT EXISTS"
     " (SELECT 1 FROM contabilidad c WHERE c.documento = 'Fac' AND c.iddocumento = f.idfactura)"
     " ORDER BY f.idfactura",
     SinAsientos},
    {"timbrado_sin_uuid", "ninguna factura sin UUID tiene XML timbrado, timbre o timbre consumido",
     "SELECT idfactura, serie, numfactura, xmls, timbrados, timbres FROM ("
     "SELECT f.idfactura, f.serie, f.numfactura,"
     " (SELECT COUNT(*) FROM facturas_xml x WHERE x.idfactura = f.idfactura) AS xmls,"
     " (SELECT COUNT(*) FROM facturas_timbrado t WHERE t.idfactura = f.idfactura) AS timbrados,"
     " (SELECT COUNT(*) FROM empresas_timbres_det e WHERE e.documento = 'Fac'"
     "   AND e.iddocumento = f.idfactura) AS timbres"
     " FROM facturas f WHERE f.tipofactura = 'Cliente' AND COALESCE(f.uuid, '') = ''"
     "   AND f.estadoemision NOT IN ('sellada', 'timbrada')) a"
     " WHERE xmls > 0 OR timbrados > 0 OR timbres > 0 ORDER BY idfactura",
     TimbradoSinUuid},
    {"emision_pendiente",
     "ninguna factura queda sellada o timbrada sin terminar (zorbel-admin pendientes)",
     "SELECT f.idfactura, f.serie, f.numfactura, f.estadoemision FROM facturas f"
     " WHERE f.tipofactura = 'Cliente' AND f.estadoemision IN ('sellada', 'timbrada')"
     " ORDER BY f.idfactura",
     Pendiente},
    {"saldo_no_negativo",
     "el saldo de cada factura (su total menos sus pagos y sus notas de crédito) no es negativo",
     // A receipt a receipt in force replaces is counted once, as its
     // replacement, even before it is cancelled.
     "SELECT idfactura, serie, numfactura, totalpagar, pagado, acreditado FROM ("
     "SELECT s.idfactura, s.serie, s.numfactura, s.totalpagar, s.acreditado, s.pagado"
     " - COALESCE((SELECT SUM(q.imppagado) FROM vista_pagos_vigentes q"
     "   WHERE q.idfacturadocumento = s.idfactura AND "
     "EXISTS (SELECT 1 FROM facturas sx WHERE sx.idfacturaoriginal = q.idfactura"
     " AND sx.tipocomprobante = 'Pago' AND COALESCE(sx.uuid, '') <> ''"
     " AND NOT EXISTS (SELECT 1 FROM facturas_cancelacion cy"
     " WHERE cy.idfactura = sx.idfactura AND cy.estado = 'cancelada'))"
     "), 0) AS pagado"
     " FROM vista_saldos_facturas s) a"
     " WHERE COALESCE(totalpagar, 0) - pagado - acreditado < -0.005 ORDER BY idfactura",
     SaldoNegativo},
    // Each installment starts where the earlier ones left the invoice,
    // less the credit notes counted when it was issued. A receipt that a
    // receipt in force replaces (relation 04) is out of the chain, its
    // replacement in its place; an installment issued before an earlier
    // one was replaced started from the replaced receipt's figures.
    {"cadena_de_parcialidades",
     "los saldos anterior e insoluto de los recibos de cada factura se encadenan",
     "SELECT idfactura, serie, numfactura, serierecibo, numrecibo, numparcialidad, impsaldoant,"
     " imppagado, impsaldoinsoluto, esperado, siguiente FROM ("
     "SELECT f.idfactura, f.serie, f.numfactura, p.serierecibo, p.numrecibo, p.numparcialidad,"
     " p.impsaldoant, p.imppagado, p.impsaldoinsoluto,"
     " COALESCE(f.totalpagar, 0) - COALESCE(p.impacreditado, 0)"
     "   - COALESCE((SELECT SUM(q.imppagado) FROM vista_pagos_vigentes q"
     "     WHERE q.idfacturadocumento = p.idfacturadocumento"
     "       AND q.numparcialidad < p.numparcialidad AND NOT "
     "EXISTS (SELECT 1 FROM facturas sx WHERE sx.idfacturaoriginal = q.idfactura"
     " AND sx.tipocomprobante = 'Pago' AND COALESCE(sx.uuid, '') <> ''"
     " AND NOT EXISTS (SELECT 1 FROM facturas_cancelacion cy"
     " WHERE cy.idfactura = sx.idfactura AND cy.estado = 'cancelada'))"
     "), 0) AS esperado,"
     " 1 + (SELECT COUNT(*) FROM vista_pagos_vigentes q"
     "   WHERE q.idfacturadocumento = p.idfacturadocumento"
     "     AND q.numparcialidad < p.numparcialidad AND NOT "
     "EXISTS (SELECT 1 FROM facturas sx WHERE sx.idfacturaoriginal = q.idfactura"
     " AND sx.tipocomprobante = 'Pago' AND COALESCE(sx.uuid, '') <> ''"
     " AND NOT EXISTS (SELECT 1 FROM facturas_cancelacion cy"
     " WHERE cy.idfactura = sx.idfactura AND cy.estado = 'cancelada'))"
     ") AS siguiente,"
     " (SELECT COUNT(*) FROM vista_pagos_vigentes q"
     "   WHERE q.idfacturadocumento = p.idfacturadocumento"
     "     AND q.numparcialidad = p.numparcialidad AND NOT "
     "EXISTS (SELECT 1 FROM facturas sx WHERE sx.idfacturaoriginal = q.idfactura"
     " AND sx.tipocomprobante = 'Pago' AND COALESCE(sx.uuid, '') <> ''"
     " AND NOT EXISTS (SELECT 1 FROM facturas_cancelacion cy"
     " WHERE cy.idfactura = sx.idfactura AND cy.estado = 'cancelada'))"
     ") AS iguales,"
     " (SELECT COUNT(*) FROM vista_pagos_vigentes q JOIN facturas sq ON sq.idfactura = q.idfactura"
     "   JOIN facturas so ON so.idfactura = sq.idfacturaoriginal AND so.tipocomprobante = 'Pago'"
     "   WHERE q.idfacturadocumento = p.idfacturadocumento"
     "     AND q.numparcialidad < p.numparcialidad AND q.idfactura > p.idfactura) AS sustitutos"
     " FROM vista_pagos_vigentes p JOIN facturas f ON f.idfactura = p.idfacturadocumento"
     " WHERE NOT "
     "EXISTS (SELECT 1 FROM facturas sx WHERE sx.idfacturaoriginal = p.idfactura"
     " AND sx.tipocomprobante = 'Pago' AND COALESCE(sx.uuid, '') <> ''"
     " AND NOT EXISTS (SELECT 1 FROM facturas_cancelacion cy"
     " WHERE cy.idfactura = sx.idfactura AND cy.estado = 'cancelada'))"
     ") a"
     " WHERE ABS(impsaldoinsoluto - (impsaldoant - imppagado)) > 0.005"
     " OR (ABS(impsaldoant - esperado) > 0.005 AND sustitutos = 0)"
     " OR numparcialidad <> siguiente OR iguales <> 1"
     " ORDER BY idfactura, numparcialidad",
     Cadena},
    {"cancelada_con_acuse", "una factura cancelada guarda el acuse de cancelación del SAT",
     "SELECT f.idfactura, f.serie, f.numfactura FROM facturas f"
     " JOIN facturas_cancelacion c ON c.idfactura = f.idfactura"
     " WHERE f.tipofactura = 'Cliente' AND c.estado = 'cancelada'"
     " AND COALESCE(c.acuse, '') = '' ORDER BY f.idfactura",
     CanceladaSinAcuse},
    {"cancelada_sin_documentos_vigentes",
     "una factura cancelada no tiene recibos de pago ni notas de crédito vigentes",
     "SELECT f.idfactura, f.serie, f.numfactura, r.serie AS seriedoc, r.numfactura AS numdoc,"
     " r.tipocomprobante FROM facturas f"
     " JOIN facturas_cancelacion c ON c.idfactura = f.idfactura AND c.estado = 'cancelada'"
     " JOIN facturas r ON r.idfactura IN (SELECT p.idfactura FROM vista_pagos_vigentes p"
     "   WHERE p.idfacturadocumento = f.idfactura)"
     " OR (r.idfacturaoriginal = f.idfactura AND r.tipocomprobante = 'Egreso'"
     "   AND COALESCE(r.uuid, '') <> '' AND NOT EXISTS (SELECT 1 FROM facturas_cancelacion cr"
     "     WHERE cr.idfactura = r.idfactura AND cr.estado = 'cancelada'))"
     " WHERE f.tipofactura = 'Cliente' ORDER BY f.idfactura, r.idfactura",
     DocumentoVigente},
    // The reversal ('CanFac') is each posting of the invoice ('Fac') again,
    // debit for credit, once the invoice is cancelled and never before.
    {"cancelacion_revertida",
     "una factura cancelada tiene sus asientos revertidos, y sólo una cancelada",
     "SELECT idfactura, serie, numfactura, estadocancelacion, fasientos, fcargos, fabonos,"
     " rasientos, rcargos, rabonos FROM ("
     "SELECT f.idfactura, f.serie, f.numfactura,"
     " COALESCE((SELECT c.estado FROM facturas_cancelacion c WHERE c.idfactura = f.idfactura),"
     "   'vigente') AS estadocancelacion,"
     " (SELECT COUNT(*) FROM contabilidad c WHERE c.documento = 'Fac'"
     "   AND c.iddocumento = f.idfactura) AS fasientos,"
     " (SELECT COALESCE(SUM(c.importe), 0) FROM contabilidad c WHERE c.documento = 'Fac'"
     "   AND c.iddocumento = f.idfactura AND c.tipomovimiento = 'Cargo') AS fcargos,"
     " (SELECT COALESCE(SUM(c.importe), 0) FROM contabilidad c WHERE c.documento = 'Fac'"
     "   AND c.iddocumento = f.idfactura AND c.tipomovimiento = 'Abono') AS fabonos,"
     " (SELECT COUNT(*) FROM contabilidad c WHERE c.documento = 'CanFac'"
     "   AND c.iddocumento = f.idfactura) AS rasientos,"
     " (SELECT COALESCE(SUM(c.importe), 0) FROM contabilidad c WHERE c.documento = 'CanFac'"
     "   AND c.iddocumento = f.idfactura AND c.tipomovimiento = 'Cargo') AS rcargos,"
     " (SELECT COALESCE(SUM(c.importe), 0) FROM contabilidad c WHERE c.documento = 'CanFac'"
     "   AND c.iddocumento = f.idfactura AND c.tipomovimiento = 'Abono') AS rabonos"
     " FROM facturas f WHERE f.tipofactura = 'Cliente') a"
     " WHERE (estadocancelacion = 'cancelada' AND (rasientos <> fasientos"
     "   OR ABS(rcargos - fabonos) > 0.005 OR ABS(rabonos - fcargos) > 0.005))"
     " OR (estadocancelacion <> 'cancelada' AND rasientos > 0)"
     " ORDER BY idfactura",
     Reversion},
    // An invoice in another currency is charged to its customer at its own
    // rate; its receipts settle the customer at that rate and post the rest
    // as exchange gain or loss, so once paid nothing of it is left there.
    {"cliente_en_cero_al_pagar",
     "una factura en moneda extranjera pagada por completo deja a su cliente en cero",
     "SELECT idfactura, serie, numfactura, moneda, queda FROM ("
     "SELECT s.idfactura, s.serie, s.numfactura,"
     " (SELECT MIN(q.monedadr) FROM vista_pagos_vigentes q"
     "   WHERE q.idfacturadocumento = s.idfactura AND q.monedadr <> 'MXN') AS "
     "moneda, " ZORBEL_SQL_PENDIENTE_EN_CUENTA(
         "s.idfactura", "cl.idcuentacontable",
         "0") " AS queda"
              " FROM vista_saldos_facturas s JOIN clientes cl ON cl.idcliente = s.idcliente"
              " WHERE s.vigente = 1 AND s.pagado > 0 AND s.totalpagar - s.pagado - s.acreditado < "
              "0.005"
              " AND EXISTS (SELECT 1 FROM vista_pagos_vigentes q WHERE q.idfacturadocumento = "
              "s.idfactura"
              "   AND q.monedadr <> 'MXN')) a"
              " WHERE ABS(queda) > 0.005 ORDER BY idfactura",
     ClienteEnCero},
    {"sin_factura", "no quedan líneas, asientos, XML ni timbres de facturas que no existen",
     "SELECT idfactura, que FROM ("
     "SELECT d.idfactura, 'líneas' AS que FROM facturas_detalles d"
     " UNION SELECT c.iddocumento, 'asientos' FROM contabilidad c"
     "   WHERE c.documento IN ('Fac', 'CanFac')"
     " UNION SELECT x.idfactura, 'XML' FROM facturas_xml x"
     " UNION SELECT t.idfactura, 'registro del timbre' FROM facturas_timbrado t"
     " UNION SELECT p.idfactura, 'documentos pagados' FROM facturas_pagos p) h"
     " WHERE NOT EXISTS (SELECT 1 FROM facturas f WHERE f.idfactura = h.idfactura)"
     " ORDER BY idfactura, que",
     Huerfano},
};

}  // namespace

// The static list itself, in the order Auditar runs it.
const std::vector<Revision>& Revisiones() {
  return kRevisiones;
}

// Violations come out grouped by check in list order, and within a check in each query's ORDER BY.
// An empty result means every rule held.
std::vector<Violacion> Auditar(Database& bd) {
  std::vector<Violacion> out;
  for (const Revision& r : kRevisiones) {
    for (const Row& fila : bd.Query(r.sql)) {
      Violacion v;
      v.revision = r.nombre;
      // Has guards checks whose rows carry no invoice columns, such as timbres_consumidos and
      // saldo_de_timbres. IsNull skips, for instance, a missing invoice's null number in
      // timbre_de_factura_timbrada.
      if (fila.Has("idfactura") && !fila.IsNull("idfactura")) {
        v.idfactura = std::strtoll(fila.Text("idfactura").c_str(), nullptr, 10);
      }
      if (fila.Has("numfactura") && !fila.IsNull("numfactura")) {
        // Serie and number are concatenated without a separator, e.g. "A" + "12" → "A12".
        v.folio = fila.Text("serie") + fila.Text("numfactura");
      }
      // The formatter gets the whole row, so it can read any column its own query selects.
      v.detalle = r.detalle(fila);
      out.push_back(std::move(v));
    }
  }
  return out;
}

}  // namespace zorbel::db
