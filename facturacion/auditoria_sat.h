#pragma once
// The books against the SAT: each stamped customer document of a period
// (invoices, payment receipts, credit notes) asked of the SAT's status
// service, at a bounded rate, and every one whose status there differs from
// the books listed with the command that mends it.
//
// Resumable: every answer is appended (and flushed) to a progress file as it
// comes; a run stopped before its end (killed, or the service stopped
// answering) leaves the file, and the next run takes the answers it holds
// that are younger than `horas_vigencia` instead of asking again. A run that
// asked every document removes it, so the next full run asks everything
// afresh.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "db/database.h"
#include "facturacion/procesos.h"
#include "stamping/consulta_estado.h"
#include "stamping/http_transport.h"
#include "util/clock.h"

namespace zorbel::facturacion {

// One stamped document as the books hold it.
struct DocumentoLibros {
  int32_t IDFactura = 0;
  std::string Folio;  // Serie + number
  std::string UUID;
  std::string TipoComprobante;    // I, E, P
  std::string EstadoCancelacion;  // vigente, en proceso, cancelada, rechazada
  util::DateTime FechaFactura;
};

// What the SAT's answer and the books disagree on.
enum class ClaseDiferencia {
  cancelada_en_sat,   // cancelled at the SAT, in force (or in process) here
  en_proceso_en_sat,  // a cancellation in process at the SAT, in force here
  vigente_en_sat,     // in force at the SAT, cancelled here
  sin_solicitud,      // in process here; the SAT has no request in process
  no_encontrada,      // the SAT does not know it
};

struct DiferenciaSat {
  ClaseDiferencia clase;
  std::string folio, uuid;
  std::string en_sat;     // the SAT's Estado (and EstatusCancelacion), as it says them
  std::string en_libros;  // the books' state of cancellation
  std::string remedio;    // what mends it (a command, or whom to ask)
};

// The name of a difference's kind, as the report's lines begin.
const char* NombreDiferencia(ClaseDiferencia c);

// The difference between the books and the SAT's answer (which did
// respond) for one document, or nothing when they agree. `ahora` is the
// company's wall clock: a document stamped less than 72 hours ago that the
// SAT does not know yet is still reported, with that said.
std::optional<DiferenciaSat> CompararConSat(const DocumentoLibros& d,
                                            const stamping::EstadoCfdi& sat,
                                            const util::DateTime& ahora);

struct OpcionesAuditoriaSat {
  util::DateTime desde;  // the first day of the period (at 00:00:00)
  int consultas_por_segundo = 2;
  std::filesystem::path archivo_avance;  // the progress file
  int horas_vigencia = 24;               // answers of the progress file younger than this are taken
};

struct AvanceAuditoriaSat {
  size_t numero = 0, total = 0;  // 1-based
  std::string folio;
  std::string estado;     // the SAT's Estado
  bool de_antes = false;  // taken from the progress file, not asked now
};

struct ResultadoAuditoriaSat {
  size_t total = 0;        // documents of the period
  size_t consultados = 0;  // asked now
  size_t retomados = 0;    // answers taken from the progress file
  std::vector<DiferenciaSat> diferencias;
  // False when the service stopped answering before the end: `error` says
  // why and the differences cover only the documents answered.
  bool completa = true;
  std::string error;
};

// Asks the status service at `url` about every stamped document dated from
// `o.desde`, waiting 1000 / consultas_por_segundo milliseconds between two
// requests, and compares. `avance` is told of each document. Raises
// db::DbError when the database fails.
ResultadoAuditoriaSat AuditarConSat(db::Database& bd, const std::string& url,
                                    stamping::HttpTransport& transporte, Espera& espera,
                                    const util::Clock& reloj, const OpcionesAuditoriaSat& o,
                                    const std::function<void(const AvanceAuditoriaSat&)>& avance);

}  // namespace zorbel::facturacion
