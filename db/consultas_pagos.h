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

#undef ZORBEL_SQL_SALDO

}  // namespace zorbel::db::sql
