#pragma once
// The cancellation of an issued invoice at the SAT, through the PAC: the
// checks before anything is sent, the request signed with the company's CSD
// and kept beside the invoice's XML (<name>__Cancelacion.xml), the SAT's
// acknowledgement checked and kept as received (<name>__Acuse.xml and the
// invoice's record), then the SAT's status service asked how it stands:
// vigente → en proceso → cancelada | rechazada. A cancelled invoice's
// postings are reversed in the same transaction that marks it cancelled;
// its stamp stays consumed (the SAT does not give it back).
//
// The request is recorded "en proceso" in a transaction of its own before it
// leaves, as an invoice is sealed before it is sent; it is undone when it
// never reached the SAT (not sent, refused by the PAC or the SAT). A
// request the SAT received but has not settled (the receiver must answer),
// or whose answer was lost or is not the SAT's, or whose run ended before
// it knew, stays "en proceso": the invoice takes no payment nor credit note,
// `zorbel-admin pendientes` lists it and `--completar` asks the status
// service again (CompletarCancelacion).

#include <filesystem>
#include <string>
#include <vector>

#include "db/database.h"
#include "facturacion/certificado_llave.h"
#include "facturacion/pendientes.h"
#include "facturacion/prompt.h"
#include "stamping/consulta_estado.h"
#include "stamping/http_transport.h"
#include "util/clock.h"
#include "util/settings.h"

namespace zorbel::facturacion {

struct ServiciosCancelacion {
  db::Database& bd;
  const util::Settings& ajustes;
  Criptografia& cripto;
  Prompt& prompt;
  stamping::HttpTransport& transporte;
  const util::Clock& reloj;  // the company's wall clock (the request's Fecha)
  std::filesystem::path carpeta_programa;
  // The SAT's status service's, when not `transporte`.
  stamping::HttpTransport* transporte_consulta = nullptr;
};

enum class FinCancelacion {
  cancelada,   // the SAT says Cancelado; the postings are reversed
  en_proceso,  // received, waiting for the receiver or for the status service
  rechazada,   // the receiver rejected it: the invoice stays in force
  refusada,    // refused before or by the SAT/PAC: nothing changed
  vigente,     // the SAT has no such request: the invoice is in force again
};

struct ResultadoCancelacion {
  FinCancelacion fin = FinCancelacion::refusada;
  std::string mensaje;  // Spanish, for the person who asked
};

// Cancels the customer invoice `folio` for `motivo` ("01" to "04"), with
// `folio_sustituto` (the invoice that replaces it) for motivo 01 only.
// Refused, with nothing sent and nothing changed, when the invoice does not
// exist, is not stamped, was issued by another RFC, is cancelled or its
// cancellation is in process, has payment receipts or credit notes in force
// (named by folio and UUID), or motivo 01 names no stamped invoice of the
// same customer that relates to it with relation 04; refused with nothing
// changed when nothing was sent or the PAC or the SAT refuses the request.
// An answer that is not the SAT's acknowledgement (no SelloSAT, a seal that
// does not match its content or whose signature does not verify with the
// key it names, another issuer, folios that were not asked) is taken as no
// answer: the request may have reached the SAT, and the status service
// tells how it stands.
ResultadoCancelacion CancelarFactura(ServiciosCancelacion& s, const std::string& folio,
                                     const std::string& motivo, const std::string& folio_sustituto);

// The customer invoices whose cancellation is in process, oldest first.
std::vector<FacturaPendiente> CancelacionesEnProceso(db::Database& bd);

// True when the cancellation of `f` is in process.
bool CancelacionEnProceso(db::Database& bd, const FacturaPendiente& f);

// True when `f` has a cancellation to finish: in process, or cancelled
// without the SAT's acknowledgement kept.
bool CancelacionPorCompletar(db::Database& bd, const FacturaPendiente& f);

// Asks the status service how the cancellation of `f` (in process) stands
// and records its end; a request the SAT does not show and that has no
// acknowledgement puts the invoice back in force. For a cancelled invoice
// without its acknowledgement, asks the PAC for it again (the same signed
// request: the SAT answers 202).
ResultadoCancelacion CompletarCancelacion(ServiciosCancelacion& s, const FacturaPendiente& f);

// Discards the request in process of `f` when the status service shows the
// invoice in force with no cancellation request (an acknowledgement the
// SAT never showed): the invoice is in force again (`vigente`), its
// acknowledgement kept. Refused, nothing changed, when the service does not
// answer or shows the request or its end.
ResultadoCancelacion DescartarCancelacion(ServiciosCancelacion& s, const FacturaPendiente& f);

// The printed expression of a stamped CFDI (the text of its verification
// code: id, re, rr, tt, fe) that the status service reads; empty when the
// text is not a stamped CFDI.
std::string ExpresionImpresa(const std::string& xml_timbrado);

// The status service's address: the setting "estado.url", else the
// company's (empresas.urlconsultaestado, which a demo points at its local
// PAC), else the SAT's.
std::string UrlConsultaEstado(db::Database& bd, const util::Settings& ajustes);

}  // namespace zorbel::facturacion
