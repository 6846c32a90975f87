#pragma once
// The records of an invoice's cancellation: where it stands (the facturas
// columns estadocancelacion, motivocancelacion, uuidsustitucion,
// fechasolicitudcancelacion, fechacancelacion, acusecancelacion), the
// postings that reverse it, and what may keep it from being cancelled.
// Values are ":name" parameters bound at the call.

#include <cstdint>
#include <string>
#include <vector>

#include "db/database.h"

namespace zorbel::db {

// The states of estadocancelacion.
inline constexpr const char kVigente[] = "vigente";
inline constexpr const char kEnProceso[] = "en proceso";
inline constexpr const char kCancelada[] = "cancelada";
inline constexpr const char kRechazada[] = "rechazada";

// The document of the postings that reverse an invoice's ("Fac") postings.
inline constexpr const char kDocumentoCancelacion[] = "CanFac";

// The UUIDs of payment receipts in force that pay the invoice `idfactura`:
// while there is one the invoice cannot be cancelled. Payment receipts are
// not issued yet: there are none.
std::vector<std::string> RecibosDePagoVivos(Database& bd, int64_t idfactura);

namespace sql {

// An invoice's cancellation record; bind :idfactura.
inline constexpr const char kCancelacionFactura[] =
    "SELECT idfactura, idempresa, serie, numfactura, uuid, estadoemision, estadocancelacion,"
    " motivocancelacion, uuidsustitucion, fechasolicitudcancelacion, fechacancelacion,"
    " idcliente, rfccliente, numcliente, tipocomprobante, totalpagar, acusecancelacion"
    " FROM facturas WHERE idfactura = :idfactura AND tipofactura = 'Cliente'";

// The customer invoice that holds a UUID (any case); bind :uuid.
inline constexpr const char kFacturaClientePorUuid[] =
    "SELECT idfactura, serie, numfactura FROM facturas"
    " WHERE tipofactura = 'Cliente' AND UPPER(uuid) = UPPER(:uuid)";

// The request went out: the invoice is "en proceso" until the SAT's status
// says how it ended. Moves only an invoice in force or whose earlier request
// was rejected (one row); bind :idfactura, :motivo, :sustituto (null
// without one), :fecha, :acuse.
inline constexpr const char kSolicitarCancelacion[] =
    "UPDATE facturas SET estadocancelacion = 'en proceso', motivocancelacion = :motivo,"
    " uuidsustitucion = :sustituto, fechasolicitudcancelacion = :fecha,"
    " fechacancelacion = NULL, acusecancelacion = :acuse"
    " WHERE idfactura = :idfactura AND estadocancelacion IN ('vigente', 'rechazada')";

// The end of a request in process: cancelled (with its date) or rejected.
// One row only while it is in process; bind :idfactura and :fecha.
inline constexpr const char kMarcarCancelada[] =
    "UPDATE facturas SET estadocancelacion = 'cancelada', fechacancelacion = :fecha"
    " WHERE idfactura = :idfactura AND estadocancelacion = 'en proceso'";
inline constexpr const char kMarcarCancelacionRechazada[] =
    "UPDATE facturas SET estadocancelacion = 'rechazada'"
    " WHERE idfactura = :idfactura AND estadocancelacion = 'en proceso'";

// A request the SAT turned out not to know (it left without an
// acknowledgement): the invoice is in force again. Bind :idfactura.
inline constexpr const char kRestablecerVigente[] =
    "UPDATE facturas SET estadocancelacion = 'vigente', motivocancelacion = NULL,"
    " uuidsustitucion = NULL, fechasolicitudcancelacion = NULL"
    " WHERE idfactura = :idfactura AND estadocancelacion = 'en proceso'"
    " AND COALESCE(acusecancelacion, '') = ''";

// The reversal of the invoice's postings: each one again with debit and
// credit swapped, under the document kDocumentoCancelacion, movement
// :nummovimiento, dated :fecha (:ejercicio, :mes); bind those and
// :idfactura, :usuario.
inline constexpr const char kRevertirAsientos[] =
    "INSERT INTO contabilidad (idempresa, nummovimiento, tipomovimiento, idcuentacontable,"
    " importe, iddocumento, documento, iddocumentoref, documentoref, tipopoliza, numpoliza,"
    " fecha, ejercicio, mes, idrfc, descripcion, porciva, esexenta, numdocumento,"
    " numdocumentoref, idpoliza, idpolizadet, idpolizadoc, referencia, tipocambio,"
    " documentodet, iddocumentodet, iddocumentoref2, documentoref2, usuario)"
    " SELECT idempresa, :nummovimiento,"
    " CASE WHEN tipomovimiento = 'Cargo' THEN 'Abono' ELSE 'Cargo' END, idcuentacontable,"
    " importe, iddocumento, 'CanFac', iddocumento, 'Fac', tipopoliza, numpoliza,"
    " :fecha, :ejercicio, :mes, idrfc, 'Cancelación: ' || COALESCE(descripcion, ''), porciva,"
    " esexenta, numdocumento, numdocumentoref, idpoliza, idpolizadet, idpolizadoc, referencia,"
    " tipocambio, documentodet, iddocumentodet, iddocumentoref2, documentoref2, :usuario"
    " FROM contabilidad WHERE documento = 'Fac' AND iddocumento = :idfactura"
    " ORDER BY idcontabilidad";

// The catalogue id of a relation type (c_TipoRelacion); bind :clave.
inline constexpr const char kTipoRelacion[] =
    "SELECT idcattiporelacion FROM cat_tiporelacion WHERE cvetiporelacion = :clave";

// The company's address of the SAT's status service (null: the SAT's).
inline constexpr const char kUrlConsultaEstado[] =
    "SELECT urlconsultaestado FROM empresas ORDER BY idempresa";

// The customer invoices whose cancellation is in process, oldest first.
inline constexpr const char kCancelacionesEnProceso[] =
    "SELECT idfactura, idempresa, serie, numfactura, estadoemision, fechafactura, uuid"
    " FROM facturas WHERE tipofactura = 'Cliente' AND estadocancelacion = 'en proceso'"
    " ORDER BY idfactura";

}  // namespace sql
}  // namespace zorbel::db
