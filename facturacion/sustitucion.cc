/*
 * Resolves the --sustituye folio to a stamped, uncancelled document of the same kind, company and
 * customer, then fills the run's Sustitucion with its id, its UUID and the catalogue id of
 * relation 04. The kind comes from the stored TipoComprobante, grouped as factura, recibo or nota.
 * Each refusal returns one message prefixed with the option and folio, and success returns the
 * empty text.
 */
#include "facturacion/sustitucion.h"

#include <optional>

#include "db/cancelacion.h"
#include "db/consultas.h"
#include "facturacion/factura_guardada.h"
#include "facturacion/pendientes.h"
#include "util/strings.h"

namespace zorbel::facturacion {

using guardada::AtributoRaiz;
using guardada::Leer;
using guardada::Registro;
using guardada::Timbrada;

namespace {

// The three kinds a replacement keeps.
enum class Clase { factura, recibo, nota };

// Any type other than the trimmed "Pago" or "Egreso", "Ingreso" and empty included, counts as a
// factura.
Clase DeTipo(const std::string& tipo) {
  const std::string t = util::Trim(tipo);
  if (t == "Pago") return Clase::recibo;
  if (t == "Egreso") return Clase::nota;
  return Clase::factura;
}

// `otra` picks the "another" form used in "solo sustituye a otra factura".
std::string Nombre(Clase c, bool otra) {
  switch (c) {
    case Clase::recibo:
      return otra ? "otro recibo de pago" : "un recibo de pago";
    case Clase::nota:
      return otra ? "otra nota de crédito" : "una nota de crédito";
    case Clase::factura:
      break;
  }
  return otra ? "otra factura" : "una factura";
}

}  // namespace

std::string ClaseDeComprobante(const std::string& tipo_comprobante) {
  return Nombre(DeTipo(tipo_comprobante), false);
}

bool MismaClase(const std::string& tipo_a, const std::string& tipo_b) {
  return DeTipo(tipo_a) == DeTipo(tipo_b);
}

std::string PonerSustitucion(db::Database& bd, Corrida& c) {
  RunState& e = c.estado;
  // Reset first: a run without --sustituye, or one that is refused, keeps IDFactura 0, meaning no
  // relation.
  e.sustitucion = Sustitucion{};
  const std::string folio = util::Trim(c.terminos.sustituye);
  if (folio.empty()) return {};
  const std::string dicho = "--sustituye " + folio + ": ";
  const std::optional<FacturaPendiente> f = BuscarFactura(bd, folio);
  if (!f) return dicho + "no existe la factura " + folio + ". ";
  std::string error;
  const std::optional<Registro> r = Leer(bd, *f, {}, &error);
  if (!r) return dicho + error;
  if (!Timbrada(*r)) {
    return dicho + "la factura " + f->Folio + " no está timbrada: no hay nada que sustituir. ";
  }
  if (r->estado_cancelacion == db::kCancelada) {
    return dicho + "la factura " + f->Folio + " ya está cancelada. ";
  }
  // The run's own kind comes from its flags; pago wins over nota.
  const Clase propia = c.pago ? Clase::recibo : c.nota ? Clase::nota : Clase::factura;
  if (DeTipo(r->tipo_comprobante) != propia) {
    return dicho + f->Folio + " es " + ClaseDeComprobante(r->tipo_comprobante) + ", y " +
           Nombre(propia, false) + " solo sustituye a " + Nombre(propia, true) +
           (DeTipo(r->tipo_comprobante) == Clase::recibo
                ? " (un recibo de pago se sustituye con zorbel-admin pago --sustituye " + f->Folio +
                      ")"
                : std::string()) +
           ". ";
  }
  // The issuer is read from the stamped XML's Emisor Rfc and compared trimmed.
  if (util::Trim(AtributoRaiz(r->xml_timbrado, "Emisor", "Rfc")) !=
      util::Trim(e.empresa.RFCEmpresa)) {
    return dicho + "la factura " + f->Folio + " no es de la empresa " +
           util::Trim(e.empresa.RFCEmpresa) + ". ";
  }
  // Both the customer id and the RFC must match; the stored rfc_cliente is compared as it is,
  // against the trimmed current RFC.
  if (r->id_cliente != e.cliente.IDCliente || r->rfc_cliente != util::Trim(e.cliente.RFCCliente)) {
    return dicho + "la factura " + f->Folio + " es de otro cliente (" + r->rfc_cliente +
           "): la que la sustituye debe ser del mismo cliente. ";
  }
  // If the catalogue has no row for "04", IDCatTipoRelacion stays 0 while IDFactura and UUID are
  // still set.
  const std::optional<db::Row> tipo = bd.QueryOne(db::sql::kTipoRelacion, {{"clave", "04"}});
  e.sustitucion.IDFactura = f->IDFactura;
  // The UUID is kept trimmed and in upper case, e.g. " ab12… " becomes "AB12…".
  e.sustitucion.UUID = util::ToUpperAscii(util::Trim(f->UUID));
  e.sustitucion.IDCatTipoRelacion = tipo ? tipo->IntOr("idcattiporelacion", 0) : 0;
  return {};
}

}  // namespace zorbel::facturacion
