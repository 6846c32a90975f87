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

// A document in force that relates to an invoice.
struct DocumentoVivo {
  std::string folio;  // series and number
  std::string uuid;
  friend bool operator==(const DocumentoVivo&, const DocumentoVivo&) = default;
};

// The payment receipts in force that pay the invoice `idfactura`, and its
// credit notes in force: while there is one the invoice cannot be
// cancelled (the SAT refuses it, 204: cancel them first).
std::vector<DocumentoVivo> RecibosDePagoVivos(Database& bd, int64_t idfactura);
std::vector<DocumentoVivo> NotasDeCreditoVivas(Database& bd, int64_t idfactura);

// Sets the company's address of the SAT's status service
// (empresas.urlconsultaestado; empty: the SAT's).
void FijarUrlConsultaEstado(Database& bd, const std::string& url);

// True when the cancellation of `idfactura` is in process (asked and not
// yet settled by the SAT): the invoice takes no payment nor credit note
// meanwhile.
bool CancelacionEnProceso(Database& bd, int64_t idfactura);

// Where an invoice's cancellation stood before a request: what
// DeshacerSolicitud puts back when the request never reached the SAT.
struct CancelacionPrevia {
  bool hay_fila = false;
  std::string estado;  // vigente or rechazada
  Value motivo, sustituto, fecha_solicitud, acuse;
};

// Records, in one transaction of its own, that a request for `idfactura`
// is about to leave (sql::kSolicitarCancelacion after its row is made,
// without an acknowledgement); the rows moved: 1, or 0 when it is already
// in process or cancelled. `*previa` gets what the row said before.
// `sustituto` may be null.
int64_t SolicitarCancelacion(Database& bd, int64_t idfactura, const std::string& motivo,
                             const Value& sustituto, const util::DateTime& fecha,
                             CancelacionPrevia* previa);

// The request recorded by SolicitarCancelacion did not reach the SAT (it
// was never sent, or the PAC or the SAT refused it): the row goes back to
// `previa` while it is still in process without an acknowledgement. The
// rows moved.
int64_t DeshacerSolicitud(Database& bd, int64_t idfactura, const CancelacionPrevia& previa);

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

// The request is about to go out: the invoice is "en proceso" until the SAT's status
// says how it ended. Moves only an invoice in force or whose earlier request
// was rejected (one row), without an acknowledgement yet; bind :idfactura,
// :motivo, :sustituto (null without one), :fecha. SolicitarCancelacion runs
// it.
inline constexpr const char kSolicitarCancelacion[] =
    "UPDATE facturas_cancelacion SET estado = 'en proceso', motivo = :motivo,"
    " uuidsustitucion = :sustituto, fechasolicitud = :fecha, fechacancelacion = NULL,"
    " acuse = NULL WHERE idfactura = :idfactura AND estado IN ('vigente', 'rechazada')";

// The row of a cancellation as it stands; bind :idfactura.
inline constexpr const char kFilaCancelacion[] =
    "SELECT estado, motivo, uuidsustitucion, fechasolicitud, acuse FROM facturas_cancelacion"
    " WHERE idfactura = :idfactura";

// A request that never reached the SAT: the row as it was before (see
// DeshacerSolicitud); bind :idfactura, :estado, :motivo, :sustituto,
// :fecha, :acuse.
inline constexpr const char kDeshacerSolicitud[] =
    "UPDATE facturas_cancelacion SET estado = :estado, motivo = :motivo,"
    " uuidsustitucion = :sustituto, fechasolicitud = :fecha, fechacancelacion = NULL,"
    " acuse = :acuse WHERE idfactura = :idfactura AND estado = 'en proceso'"
    " AND COALESCE(acuse, '') = ''";

// The end of a request in process: cancelled (with its date) or rejected.
// One row only while it is in process; bind :idfactura (and :fecha).
inline constexpr const char kMarcarCancelada[] =
    "UPDATE facturas_cancelacion SET estado = 'cancelada', fechacancelacion = :fecha"
    " WHERE idfactura = :idfactura AND estado = 'en proceso'";
inline constexpr const char kMarcarCancelacionRechazada[] =
    "UPDATE facturas_cancelacion SET estado = 'rechazada'"
    " WHERE idfactura = :idfactura AND estado = 'en proceso'";

// A request the SAT turned out not to know (it left without an
// acknowledgement, or with one that was not the SAT's): the invoice is in
// force again. Bind :idfactura.
inline constexpr const char kRestablecerVigente[] =
    "UPDATE facturas_cancelacion SET estado = 'vigente', motivo = NULL,"
    " uuidsustitucion = NULL, fechasolicitud = NULL"
    " WHERE idfactura = :idfactura AND estado = 'en proceso' AND COALESCE(acuse, '') = ''";

// The SAT's acknowledgement of a request recorded without it (the request
// is recorded before it leaves; an answer lost is asked again); bind
// :idfactura, :acuse.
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

// A request with an acknowledgement that the SAT's status service still
// does not show (in force, no cancellation status), discarded by hand
// (`pendientes --descartar`): the invoice is in force again; the
// acknowledgement is kept. Bind :idfactura.
inline constexpr const char kDescartarSolicitud[] =
    "UPDATE facturas_cancelacion SET estado = 'vigente', fechacancelacion = NULL"
    " WHERE idfactura = :idfactura AND estado = 'en proceso'";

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
