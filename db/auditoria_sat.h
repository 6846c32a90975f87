#pragma once
// The SQL of the reconciliation with the SAT's status service
// (zorbel-admin auditar --sat). Values are ":name" parameters bound at the
// call.

namespace zorbel::db::sql {

// The stamped customer documents (invoices, payment receipts, credit notes)
// dated from :desde on, with how the books say their cancellation stands
// ("vigente" when none was ever asked), oldest first.
inline constexpr const char kTimbradasDesde[] =
    "SELECT f.idfactura, f.serie, f.numfactura, f.uuid, f.fechafactura, f.tipocomprobante,"
    " COALESCE(c.estado, 'vigente') AS estadocancelacion"
    " FROM facturas f LEFT JOIN facturas_cancelacion c ON c.idfactura = f.idfactura"
    " WHERE f.tipofactura = 'Cliente' AND f.estadoemision IN ('timbrada', 'terminada')"
    " AND f.uuid IS NOT NULL AND f.uuid <> '' AND f.fechafactura >= :desde"
    " ORDER BY f.fechafactura, f.idfactura";

}  // namespace zorbel::db::sql
