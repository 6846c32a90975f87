/*
 * Reads which invoices each stored payment receipt pays, and builds the Spanish sentences that
 * stop a document from being cancelled or an invoice from taking more payments.
 * DocumentosDelRecibo turns each row of the receipt's documents query into a ParcialidadGuardada.
 * ProblemaCancelarRelacionados uses it twice, once for the receipt being cancelled and once for
 * its replacement, and compares installment numbers invoice by invoice. ProblemaReciboSinCancelar
 * reports replaced receipts still in force. Each function joins its sentences into one string and
 * returns it empty when there is nothing to report.
 */
#include "facturacion/cadena_recibos.h"

#include <cstdlib>
#include <map>
#include <optional>

#include "cfdi/cancelacion.h"
#include "db/consultas_pagos.h"
#include "facturacion/procedimiento.h"
#include "facturacion/sustitucion.h"
#include "util/strings.h"

namespace zorbel::facturacion {

namespace {

// Only the series is trimmed before the number is appended: serie "A " and number "7" give "A7".
std::string Folio(const db::Row& r, const char* serie, const char* numero) {
  return util::Trim(r.Text(serie)) + r.Text(numero);
}

}  // namespace

std::vector<ParcialidadGuardada> DocumentosDelRecibo(db::Database& bd, int32_t idrecibo) {
  std::vector<ParcialidadGuardada> out;
  for (const db::Row& r :
       bd.Query(db::sql::kDocumentosDelRecibo, {{"idrecibo", int64_t{idrecibo}}})) {
    ParcialidadGuardada p;
    p.IDFactura = r.StrictInt("idfacturadocumento");
    p.Folio = Folio(r, "serie", "numfactura");
    // A missing installment number reads as 0.
    p.NumParcialidad = r.IntOr("numparcialidad", 0);
    p.ImpSaldoAnt = ImporteGuardado(r, "impsaldoant");
    p.ImpPagado = ImporteGuardado(r, "imppagado");
    p.ImpAcreditado = ImporteGuardado(r, "impacreditado");
    out.push_back(std::move(p));
  }
  return out;
}

std::string ProblemaCancelarRelacionados(db::Database& bd, const guardada::Registro& r,
                                         const std::string& motivo,
                                         const std::string& folio_sustituto) {
  const FacturaPendiente& f = r.factura;
  std::string m;
  for (const db::Row& d :
       bd.Query(db::sql::kDocumentosSinTerminar, {{"idfactura", int64_t{f.IDFactura}}})) {
    const std::string folio = Folio(d, "serie", "numfactura");
    // A related document of type "Egreso" is worded as a credit note and any other as a payment
    // receipt, with the articles and verbs agreeing with that choice.
    const bool nota = util::Trim(d.Text("tipocomprobante")) == "Egreso";
    m += "La factura " + f.Folio + " no se puede cancelar mientras " +
         (nota ? "su nota de crédito " : "su recibo de pago ") + folio +
         " siga sin terminar: " + (nota ? "termínela" : "termínelo") +
         " con zorbel-admin pendientes --completar " + folio + " (o " +
         (nota ? "descártela" : "descártelo") + " con zorbel-admin pendientes --descartar " +
         folio + " si no llegó a timbrarse). ";
  }

  // The replacement named with motivo 01, when it exists.
  std::optional<guardada::Registro> sustituto;
  // The replacement is looked up only for the relation motive with a non-blank folio. A folio that
  // is not found, or whose read fails (the error is dropped), leaves sustituto empty, and every
  // check that needs it is skipped.
  if (motivo == cfdi::cancelacion::kMotivoConRelacion && !util::Trim(folio_sustituto).empty()) {
    if (const std::optional<FacturaPendiente> sf = BuscarFactura(bd, folio_sustituto)) {
      std::string error;
      sustituto = guardada::Leer(bd, *sf, {}, &error);
    }
  }
  if (sustituto && !MismaClase(sustituto->tipo_comprobante, r.tipo_comprobante)) {
    m += "El " + sustituto->factura.Folio + " es " +
         ClaseDeComprobante(sustituto->tipo_comprobante) + " y el " + f.Folio + " " +
         ClaseDeComprobante(r.tipo_comprobante) +
         ": un comprobante solo se sustituye con otro de su clase (una factura con otra factura, "
         "un recibo de pago con otro recibo, una nota de crédito con otra nota). ";
  }

  // Only receipts ("Pago") go on to the later-receipt check; any other kind returns the sentences
  // gathered so far.
  if (util::Trim(r.tipo_comprobante) != "Pago") return m;
  // The installments the replacement takes over, per invoice.
  std::map<int32_t, int> del_sustituto;
  if (sustituto && MismaClase(sustituto->tipo_comprobante, r.tipo_comprobante)) {
    for (const ParcialidadGuardada& p : DocumentosDelRecibo(bd, sustituto->factura.IDFactura)) {
      // If the replacement lists the same invoice twice, the last row's installment wins.
      del_sustituto[p.IDFactura] = p.NumParcialidad;
    }
  }
  std::map<int32_t, int> propias;
  for (const ParcialidadGuardada& p : DocumentosDelRecibo(bd, f.IDFactura)) {
    propias[p.IDFactura] = p.NumParcialidad;
  }
  for (const db::Row& d :
       bd.Query(db::sql::kRecibosPosteriores, {{"idrecibo", int64_t{f.IDFactura}}})) {
    const int32_t doc = d.StrictInt("idfacturadocumento");
    const auto toma = del_sustituto.find(doc);
    // A later receipt is excused only when the replacement pays that invoice in the same
    // installment as this receipt. Example: this receipt paid installment 2 of invoice 15 and the
    // replacement also pays installment 2, so it is skipped; if the replacement pays installment 3
    // or omits 15, it blocks. For an invoice this receipt does not list, operator[] yields 0.
    if (toma != del_sustituto.end() && toma->second == propias[doc]) continue;
    const std::string recibo = Folio(d, "serierecibo", "numrecibo");
    m += "El recibo " + f.Folio + " no se puede cancelar: el recibo " + recibo + " (parcialidad " +
         d.Text("numparcialidad") + " de la factura " + Folio(d, "serie", "numfactura") +
         ") es posterior y sigue vigente. Cancele antes los recibos posteriores, o emita el que "
         "lo sustituye (zorbel-admin pago --sustituye " +
         f.Folio + " ...) y cancele este con --motivo 01 --sustituye y el folio del nuevo. ";
  }
  return m;
}

// The old receipt's folio comes from serierecibo/numrecibo and the replacing one's from
// serie/numfactura, one sentence per row.
std::string ProblemaReciboSinCancelar(db::Database& bd, int32_t idfactura,
                                      const std::string& folio) {
  std::string m;
  for (const db::Row& d :
       bd.Query(db::sql::kRecibosSustituidos, {{"idfactura", int64_t{idfactura}}})) {
    const std::string viejo = Folio(d, "serierecibo", "numrecibo");
    const std::string nuevo = Folio(d, "serie", "numfactura");
    m += "El recibo " + viejo + " de la factura " + folio + " está sustituido por el " + nuevo +
         " pero sigue vigente: cancélelo primero (zorbel-admin cancelar " + viejo +
         " --motivo 01 --sustituye " + nuevo + "). ";
  }
  return m;
}

}  // namespace zorbel::facturacion
