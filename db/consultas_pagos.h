#pragma once
// The SQL of balances, payment receipts and credit notes. Which receipts
// and notes count in a balance (stamped and not cancelled) is said once, in
// the view vista_saldos_facturas (db/generar_sql.py, VIGENTE).

namespace zorbel::db::sql {

#define ZORBEL_SQL_SALDO                                                                    \
  "SELECT s.idfactura, s.idempresa, s.idcliente, c.numcliente, s.rfccliente, s.nomcliente," \
  " s.serie, s.numfactura, s.uuid, s.fechafactura, s.totalpagar, s.estadoemision,"          \
  " s.estadoregistro, s.cvemetodopago, s.vigente, s.pagado, s.acreditado, s.parcialidades," \
  " s.enemision FROM vista_saldos_facturas s LEFT JOIN clientes c ON c.idcliente = s.idcliente"

// The balance of one customer invoice of income by its series and number.
inline constexpr const char kSaldoPorFolio[] =
    ZORBEL_SQL_SALDO " WHERE s.serie = :serie AND s.numfactura = :numfactura ORDER BY s.idfactura";

// The balance of one customer invoice of income by its id.
inline constexpr const char kSaldoPorId[] = ZORBEL_SQL_SALDO " WHERE s.idfactura = :idfactura";

// The kind of the customer document of a series and number (Ingreso,
// Egreso, Pago), for a folio that names no invoice of income.
inline constexpr const char kTipoPorFolio[] =
    "SELECT tipocomprobante FROM facturas WHERE tipofactura = 'Cliente' AND serie = :serie"
    " AND numfactura = :numfactura ORDER BY idfactura";

// The stamped invoices in force paid in installments, oldest first (those
// with nothing left to pay are left out by the caller).
inline constexpr const char kSaldosPPD[] = ZORBEL_SQL_SALDO
    " WHERE s.vigente = 1 AND s.cvemetodopago = 'PPD'"
    " ORDER BY s.fechafactura, s.idfactura";

// One row of a payment receipt per document it pays.
inline constexpr const char kAltaFacturaPago[] =
    "INSERT INTO facturas_pagos (idfactura, idfacturadocumento, numparcialidad, monedadr,"
    " equivalenciadr, impsaldoant, imppagado, impsaldoinsoluto, impacreditado, fechapago,"
    " formadepagop, monedap, tipocambiop, monto) VALUES (:idfactura, :idfacturadocumento,"
    " :numparcialidad, :monedadr, :equivalenciadr, :impsaldoant, :imppagado, :impsaldoinsoluto,"
    " :impacreditado, :fechapago, :formadepagop, :monedap, :tipocambiop, :monto)";

// A credit note's one related invoice (the header's relation columns).
inline constexpr const char kRelacionarNota[] =
    "UPDATE facturas SET idfacturaoriginal = :idfacturaoriginal, tienecfdirel = 1,"
    " idcattiporelacion = (SELECT MIN(idcattiporelacion) FROM cat_tiporelacion"
    " WHERE cvetiporelacion = :cvetiporelacion) WHERE idfactura = :idfactura";

// The XML of the returns in force of the invoice :idfactura: its credit
// notes of relation 03, stamped and not cancelled, oldest first.
inline constexpr const char kDevolucionesVigentes[] =
    "SELECT x.xml FROM facturas n JOIN facturas_xml x ON x.idfactura = n.idfactura"
    " JOIN cat_tiporelacion t ON t.idcattiporelacion = n.idcattiporelacion"
    " WHERE n.idfacturaoriginal = :idfactura AND n.tipocomprobante = 'Egreso'"
    " AND t.cvetiporelacion = '03' AND COALESCE(n.uuid, '') <> ''"
    " AND NOT EXISTS (SELECT 1 FROM facturas_cancelacion cx"
    " WHERE cx.idfactura = n.idfactura AND cx.estado = 'cancelada')"
    " ORDER BY n.idfactura";

// The receipts and credit notes of the invoice :idfactura still in issuance
// (sealed, or stamped and not finished), oldest first.
inline constexpr const char kDocumentosSinTerminar[] =
    "SELECT r.serie, r.numfactura, r.tipocomprobante FROM facturas r"
    " WHERE r.tipofactura = 'Cliente' AND r.estadoemision IN ('sellada', 'timbrada')"
    " AND ((r.idfacturaoriginal = :idfactura AND r.tipocomprobante = 'Egreso')"
    " OR r.idfactura IN (SELECT p.idfactura FROM facturas_pagos p"
    " WHERE p.idfacturadocumento = :idfactura)) ORDER BY r.idfactura";

// The documents a receipt :idrecibo pays, with its installment and balances
// of each.
inline constexpr const char kDocumentosDelRecibo[] =
    "SELECT p.idfacturadocumento, p.numparcialidad, p.impsaldoant, p.imppagado,"
    " p.impacreditado, d.serie, d.numfactura FROM facturas_pagos p"
    " JOIN facturas d ON d.idfactura = p.idfacturadocumento"
    " WHERE p.idfactura = :idrecibo ORDER BY p.idfacturapago";

// The receipts not cancelled that pay a document of the receipt :idrecibo
// in a later installment than it.
inline constexpr const char kRecibosPosteriores[] =
    "SELECT p.idfacturadocumento, d.serie, d.numfactura, r.serie AS serierecibo,"
    " r.numfactura AS numrecibo, q.numparcialidad FROM facturas_pagos p"
    " JOIN facturas_pagos q ON q.idfacturadocumento = p.idfacturadocumento"
    " AND q.numparcialidad > p.numparcialidad AND q.idfactura <> p.idfactura"
    " JOIN facturas r ON r.idfactura = q.idfactura"
    " JOIN facturas d ON d.idfactura = p.idfacturadocumento"
    " WHERE p.idfactura = :idrecibo"
    " AND (COALESCE(r.uuid, '') <> '' OR r.estadoemision IN ('sellada', 'timbrada'))"
    " AND NOT EXISTS (SELECT 1 FROM facturas_cancelacion cx"
    " WHERE cx.idfactura = r.idfactura AND cx.estado = 'cancelada')"
    " ORDER BY d.serie, d.numfactura, q.numparcialidad";

// The receipts not cancelled that replace the receipt :idfactura (relation
// 04: its idfacturaoriginal).
inline constexpr const char kSustitutosDelRecibo[] =
    "SELECT r.serie, r.numfactura FROM facturas r"
    " WHERE r.idfacturaoriginal = :idfactura AND r.tipocomprobante = 'Pago'"
    " AND (COALESCE(r.uuid, '') <> '' OR r.estadoemision IN ('sellada', 'timbrada'))"
    " AND NOT EXISTS (SELECT 1 FROM facturas_cancelacion cx"
    " WHERE cx.idfactura = r.idfactura AND cx.estado = 'cancelada')"
    " ORDER BY r.idfactura";

// The receipts in force of the invoice :idfactura that another receipt not
// cancelled replaces: until they are cancelled both count in its balance.
inline constexpr const char kRecibosSustituidos[] =
    "SELECT DISTINCT v.serierecibo, v.numrecibo, r.serie, r.numfactura"
    " FROM vista_pagos_vigentes v JOIN facturas r ON r.idfacturaoriginal = v.idfactura"
    " AND r.tipocomprobante = 'Pago'"
    " WHERE v.idfacturadocumento = :idfactura"
    " AND (COALESCE(r.uuid, '') <> '' OR r.estadoemision IN ('sellada', 'timbrada'))"
    " AND NOT EXISTS (SELECT 1 FROM facturas_cancelacion cx"
    " WHERE cx.idfactura = r.idfactura AND cx.estado = 'cancelada')"
    " ORDER BY v.serierecibo, v.numrecibo";

#undef ZORBEL_SQL_SALDO

}  // namespace zorbel::db::sql
