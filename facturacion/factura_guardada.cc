/*
 * Reads one stored invoice from three queries: the invoice row gives its cancellation state, type,
 * acknowledgement and customer; the XML row gives the stamped text and file base name; the series
 * row gives the folder and PAC credentials. Timbrada and AtributoRaiz then judge that record and
 * read its stamped text.
 */
#include "facturacion/factura_guardada.h"

#include "cfdi/xml.h"
#include "db/cancelacion.h"
#include "db/consultas.h"
#include "facturacion/emision.h"
#include "util/ruta.h"
#include "util/strings.h"

namespace zorbel::facturacion::guardada {

namespace xml = cfdi::xml;

std::optional<Registro> Leer(db::Database& bd, const FacturaPendiente& f,
                             const std::filesystem::path& carpeta_programa, std::string* error) {
  Registro r;
  r.factura = f;
  const std::optional<db::Row> fila =
      bd.QueryOne(db::sql::kCancelacionFactura, {{"idfactura", int64_t{f.IDFactura}}});
  // A missing invoice row is the only failure; the other two queries just leave their fields
  // empty.
  if (!fila) {
    *error = "La factura " + f.Folio + " ya no existe. ";
    return std::nullopt;
  }
  r.estado_cancelacion = fila->TextOr("estadocancelacion", db::kVigente);
  r.tipo_comprobante = util::Trim(fila->Text("tipocomprobante"));
  r.con_acuse = !util::Trim(fila->Text("acusecancelacion")).empty();
  r.rfc_cliente = util::Trim(fila->Text("rfccliente"));
  r.id_cliente = fila->IntOr("idcliente", 0);
  if (const std::optional<db::Row> x =
          bd.QueryOne(db::sql::kXMLFactura, {{"idfactura", int64_t{f.IDFactura}}})) {
    r.xml_timbrado = x->Text("xml");
    const std::string guardado = x->Text("nomarchivoxml");
    // The last occurrence of kSufijoTimbrado, and everything after it, is dropped; a name without
    // it is kept whole.
    const size_t t = guardado.rfind(kSufijoTimbrado);
    r.nombre_base = t == std::string::npos ? guardado : guardado.substr(0, t);
  }
  if (const std::optional<db::Row> serie =
          bd.QueryOne(db::sql::kEmpresaFolioPorSerie,
                      {{"idempresa", int64_t{f.IDEmpresa}}, {"serie", f.Serie}})) {
    r.ruta = util::Trim(serie->Text("ruta"));
    r.url = util::Trim(serie->Text("urltimbrado"));
    r.url_resp = util::Trim(serie->Text("urltimbradoresp"));
    r.usuario = util::Trim(serie->Text("userid"));
    r.clave = util::Trim(serie->Text("userpass"));
  }
  // This comes after the series query, so the FAC folder is also used when the series row exists
  // but its ruta is blank.
  if (r.ruta.empty()) r.ruta = util::Utf8DeRuta(carpeta_programa / "FAC");
  return r;
}

bool Timbrada(const Registro& r) {
  // A UUID of only blanks counts as no UUID.
  return !util::Trim(r.factura.UUID).empty() &&
         (r.factura.Estado == "timbrada" || r.factura.Estado == "terminada");
}

std::string AtributoRaiz(const std::string& texto, std::string_view hijo, std::string_view attr) {
  xml::Document doc;
  // Text that does not parse, a missing root or a missing child all give an empty string.
  if (!doc.LoadXml(texto) || !doc.Root()) return {};
  const xml::Element raiz = doc.Root();
  const xml::Element e = hijo.empty() ? raiz : raiz.FirstChild(hijo, raiz.NamespaceUri());
  return e ? e.GetAttribute(attr) : std::string();
}

}  // namespace zorbel::facturacion::guardada
