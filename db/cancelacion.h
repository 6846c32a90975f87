#pragma once
// The records of an invoice's cancellation: where it stands (the table
// facturas_cancelacion, one row per invoice once a cancellation is asked:
// estado, motivo, uuidsustitucion, fechasolicitud, fechacancelacion, the
// SAT's acuse), the postings that reverse it, and what may keep it from
// being cancelled.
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
// while there is one the invoice cannot be cancelled (cancel the receipts
// first).
std::vector<std::string> RecibosDePagoVivos(Database& bd, int64_t idfactura);

// Sets the company's address of the SAT's status service
// (empresas.urlconsultaestado; empty: the SAT's).
void FijarUrlConsultaEstado(Database& bd, const std::string& url);

// Records that the request for `idfactura` went out (sql::kSolicitarCancelacion
// after its row is made); the rows moved: 1, or 0 when it is already in
// process or cancelled. `sustituto` and `acuse` may be null.
int64_t SolicitarCancelacion(Database& bd, int64_t idfactura, const std::string& motivo,
                             const Value& sustituto, const util::DateTime& fecha,
                             const Value& acuse);

namespace sql {

// An invoice's cancellation record (estadocancelacion "vigente" when none
// was ever asked); bind :idfactura.
inline constexpr const char kCancelacionFactura[] =
    "SELECT f.idfactura, f.idempresa, f.serie, f.numfactura, f.uuid, f.estadoemision,"
    " COALESCE(c.estado, 'vigente') AS estadocancelacion, c.motivo AS motivocancelacion,"
    " c.uuidsustitucion, c.fechasolicitud, c.fechacancelacion, c.acuse AS acusecancelacion,"
    " f.idcliente, f.rfccliente, f.numcliente, f.tipocomprobante, f.totalpagar"
    " FROM facturas f LEFT JOIN facturas_cancelacion c ON c.idfactura = f.idfactura"
    " WHERE f.idfactura = :idfactura AND f.tipofactura = 'Cliente'";

// The customer invoice that holds a UUID (any case); bind :uuid.
inline constexpr const char kFacturaClientePorUuid[] =
    "SELECT idfactura, serie, numfactura FROM facturas"
    " WHERE tipofactura = 'Cliente' AND UPPER(uuid) = UPPER(:uuid)";

// The invoice's cancellation row, made in force the first time it is asked;
// bind :idfactura.
inline constexpr const char kCrearCancelacion[] =
    "INSERT INTO facturas_cancelacion (idfactura, estado) SELECT :idfactura, 'vigente'"
    " WHERE NOT EXISTS (SELECT 1 FROM facturas_cancelacion WHERE idfactura = :idfactura)";

// The request went out: the invoice is "en proceso" until the SAT's status
// says how it ended. Moves only an invoice in force or whose earlier request
// was rejected (one row); bind :idfactura, :motivo, :sustituto (null
// without one), :fecha, :acuse. SolicitarCancelacion runs it.
inline constexpr const char kSolicitarCancelacion[] =
    "UPDATE facturas_cancelacion SET estado = 'en proceso', motivo = :motivo,"
    " uuidsustitucion = :sustituto, fechasolicitud = :fecha, fechacancelacion = NULL,"
    " acuse = :acuse WHERE idfactura = :idfactura AND estado IN ('vigente', 'rechazada')";

// The end of a request in process: cancelled (with its date) or rejected.
// One row only while it is in process; bind :idfactura (and :fecha).
inline constexpr const char kMarcarCancelada[] =
    "UPDATE facturas_cancelacion SET estado = 'cancelada', fechacancelacion = :fecha"
    " WHERE idfactura = :idfactura AND estado = 'en proceso'";
inline constexpr const char kMarcarCancelacionRechazada[] =
    "UPDATE facturas_cancelacion SET estado = 'rechazada'"
    " WHERE idfactura = :idfactura AND estado = 'en proceso'";

// A request the SAT turned out not to know (it left without an
// acknowledgement): the invoice is in force again. Bind :idfactura.
inline constexpr const char kRestablecerVigente[] =
    "UPDATE facturas_cancelacion SET estado = 'vigente', motivo = NULL,"
    " uuidsustitucion = NULL, fechasolicitud = NULL"
    " WHERE idfactura = :idfactura AND estado = 'en proceso' AND COALESCE(acuse, '') = ''";

// The SAT's acknowledgement obtained after the request was recorded without
// it (its answer was lost); bind :idfactura, :acuse.
inline constexpr const char kGuardarAcuse[] =
    "UPDATE facturas_cancelacion SET acuse = :acuse"
    " WHERE idfactura = :idfactura AND COALESCE(acuse, '') = ''";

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
    "SELECT f.idfactura, f.idempresa, f.serie, f.numfactura, f.estadoemision, f.fechafactura,"
    " f.uuid FROM facturas f JOIN facturas_cancelacion c ON c.idfactura = f.idfactura"
    " WHERE f.tipofactura = 'Cliente' AND c.estado = 'en proceso' ORDER BY f.idfactura";

}  // namespace sql
}  // namespace zorbel::db
