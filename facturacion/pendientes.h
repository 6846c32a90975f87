#pragma once
// The invoices a run left unfinished: sealed (sent to the PAC without a
// usable answer, or stopped before) or stamped but not finished. They are
// listed, finished (the same sealed document sent again, or the stamp
// already received used) or, when never stamped, discarded.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "db/database.h"
#include "facturacion/emision.h"
#include "facturacion/etapas.h"

namespace zorbel::facturacion {

struct FacturaPendiente {
  int32_t IDFactura = 0;
  int32_t IDEmpresa = 0;
  std::string Serie;
  int32_t NumFactura = 0;
  std::string Folio;   // Serie + number
  std::string Estado;  // estadoemision: sellada, timbrada (or terminada when looked up)
  std::string UUID;
  util::DateTime FechaFactura;
  std::string TipoComprobante;  // Ingreso, Egreso, Pago ("" read as Ingreso)
};

// `f` named by its kind: "La factura A7", "El recibo de pago P1" (Doc) and
// "de la factura A7", "del recibo de pago P1" (DeDoc).
std::string Doc(const FacturaPendiente& f);
std::string DeDoc(const FacturaPendiente& f);

// The sealed and stamped-but-unfinished customer invoices, oldest first.
std::vector<FacturaPendiente> ListarPendientes(db::Database& bd);

// The customer invoice of `folio` (Serie followed by the number), whatever
// its state; nothing when there is none.
std::optional<FacturaPendiente> BuscarFactura(db::Database& bd, const std::string& folio);

// Both take `f` first (db::Database::TomarFactura) and work on it as it
// stands then; while the run that issues it lives they refuse it with
// "la corrida que la emite sigue en curso (pid N)".

// Finishes `f`: a sealed one is stamped (the stamped file left by an earlier
// run, when it passes the checks, or else the same sealed XML sent again —
// a "previously stamped" answer carrying the stamp completes it) and its
// stamp recorded; then the PDF (`etapas.GenerarPDF`) and the state
// "terminada". A stamped file missing or unreadable is written again from
// the database (under a name of its own when a folder or the like stands in
// its place), also for a finished invoice. True when finished, with what
// was noticed on the way in `*mensaje` (often nothing); false with the
// reason in `*mensaje`. A PDF that cannot be made does not keep a stamped
// invoice unfinished: it is finished all the same (true), with `*sin_pdf`
// set and the reason and how to print it in `*mensaje`.
// `carpeta_programa` is the program folder (the PDF's templates).
bool CompletarFactura(const FacturaPendiente& f, ServiciosEmision& s, Etapas& etapas,
                      const std::filesystem::path& carpeta_programa, std::string* mensaje,
                      bool* sin_pdf = nullptr);

// Removes `f` when it was never stamped (state "sellada"), giving its
// reserved stamp back, and its sealed file when that holds its stored sealed
// document (QuitarSellado). A stamped one is refused. True when removed.
// `carpeta_programa` is the program folder (a series without its own
// invoice folder uses its FAC folder).
bool DescartarFactura(db::Database& bd, const FacturaPendiente& f,
                      const std::filesystem::path& carpeta_programa, std::string* mensaje);

}  // namespace zorbel::facturacion
