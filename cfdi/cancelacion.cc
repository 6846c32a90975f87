/*
 * Writes and reads the SAT's cancellation messages: the request and the unsigned acknowledgement
 * are built as text by concatenation, escaping every value, and both are read back through
 * xml::Document. ConSelloSat splices a SelloSAT signature into a finished acknowledgement. The
 * reading side uses libxml2's canonicalization with two visibility callbacks. One keeps only a
 * SignedInfo subtree, giving the bytes a SignatureValue covers; the other drops every Signature
 * subtree, giving the bytes the digest covers.
 */
#include "cfdi/cancelacion.h"

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>

#include "cfdi/xml.h"
#include "util/strings.h"

namespace zorbel::cfdi::cancelacion {
namespace {

// The signature up to the opening DigestValue tag; ConSelloSat appends the digest and the rest.
// Its XPath transform removes every Signature and its content, as the Visible callback does for
// CanonicoSinFirma.
constexpr std::string_view kSelloSat =
    "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"SelloSAT\"><SignedInfo>"
    "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
    "<SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#hmac-sha512\"/>"
    "<Reference URI=\"\"><Transforms><Transform "
    "Algorithm=\"http://www.w3.org/TR/1999/REC-xpath-19991116\"><XPath>not(ancestor-or-self::*"
    "[local-name()='Signature'])</XPath></Transform></Transforms><DigestMethod "
    "Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha512\"/><DigestValue>";

// A Signature element only counts in the XML-DSig namespace; one with no namespace or another one
// is ordinary content.
bool EsFirma(const xmlNode* n) {
  return n != nullptr && n->type == XML_ELEMENT_NODE && n->ns != nullptr &&
         xmlStrEqual(n->name, BAD_CAST "Signature") &&
         xmlStrEqual(n->ns->href, BAD_CAST kDsigNamespace.data());
}

// Walks up to the document, so an element counts when it or any ancestor is a signature.
bool DentroDeFirma(const xmlNode* n) {
  for (; n != nullptr; n = n->parent) {
    if (EsFirma(n)) return true;
  }
  return false;
}

// libxml2 passes namespace nodes as xmlNs, whose `type` sits where a node's
// does; for them (and attributes) the parent decides.
int Visible(void*, xmlNode* node, xmlNode* parent) {
  if (node != nullptr && node->type == XML_ELEMENT_NODE) return DentroDeFirma(node) ? 0 : 1;
  return DentroDeFirma(parent) ? 0 : 1;
}

// True when `n` is `raiz` itself or lies anywhere below it.
bool Dentro(const xmlNode* n, const xmlNode* raiz) {
  for (; n != nullptr; n = n->parent) {
    if (n == raiz) return true;
  }
  return false;
}

// Inclusive C14N 1.0 of the subtree of `raiz` in its context (the
// namespaces in scope rendered on it), as an XML-DSig SignedInfo is signed.
int DentroDeRaiz(void* raiz, xmlNode* node, xmlNode* parent) {
  const auto* r = static_cast<const xmlNode*>(raiz);
  if (node != nullptr && node->type == XML_ELEMENT_NODE) return Dentro(node, r) ? 1 : 0;
  return Dentro(parent, r) ? 1 : 0;
}

// Returns empty both when the buffer cannot be allocated and when canonicalization fails, so
// callers cannot tell those apart from empty output.
std::string C14N(xmlDoc* doc, xmlC14NIsVisibleCallback visible, void* datos) {
  xmlOutputBuffer* buf = xmlAllocOutputBuffer(nullptr);
  if (buf == nullptr) return {};
  std::string out;
  // No node set, no inclusive prefix list and with_comments 0, so comments are dropped and only
  // the callback selects nodes.
  if (xmlC14NExecute(doc, visible, datos, XML_C14N_1_0, nullptr, 0, buf) >= 0) {
    // The content is copied out before the buffer is closed, since closing frees it.
    out.assign(reinterpret_cast<const char*>(xmlOutputBufferGetContent(buf)),
               xmlOutputBufferGetSize(buf));
  }
  xmlOutputBufferClose(buf);
  return out;
}

// Matches the local name only, ignoring the namespace; a null `e` yields a null element, so calls
// can be chained, as in Hijo(Hijo(firma, "KeyInfo"), "KeyName").
xml::Element Hijo(const xml::Element& e, std::string_view nombre) {
  for (xml::Element c = e ? e.FirstChildElement() : xml::Element(); c; c = c.NextSiblingElement()) {
    if (c.LocalName() == nombre) return c;
  }
  return {};
}

// Depth-first in document order, testing `e` itself first; returns the first match.
template <class Pred>
xml::Element Buscar(const xml::Element& e, Pred pred) {
  if (!e) return {};
  if (pred(e)) return e;
  for (xml::Element c = e.FirstChildElement(); c; c = c.NextSiblingElement()) {
    if (xml::Element r = Buscar(c, pred)) return r;
  }
  return {};
}

}  // namespace

// Exact comparison: "1" or " 01" is not a reason.
bool EsMotivo(std::string_view motivo) {
  return motivo == kMotivoConRelacion || motivo == kMotivoSinRelacion ||
         motivo == kMotivoNoSeRealizo || motivo == kMotivoNominativaGlobal;
}

// Neither the reasons nor the UUIDs are checked here; an empty `folios` yields a Cancelacion with
// no Folios, which LeerSolicitud rejects.
std::string Solicitud(std::string_view rfc_emisor, std::string_view fecha,
                      const std::vector<Folio>& folios) {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Cancelacion xmlns=\"" +
                  std::string(kNamespace) + "\" xmlns:xsd=\"" + std::string(xml::kXmlSchemaNs) +
                  "\" xmlns:xsi=\"" + std::string(xml::kXmlSchemaInstanceNs) + "\" RfcEmisor=\"" +
                  util::EscapeXml(rfc_emisor) + "\" Fecha=\"" + util::EscapeXml(fecha) + "\">";
  for (const Folio& f : folios) {
    s += "<Folios><Folio UUID=\"" + util::EscapeXml(util::ToUpperAscii(f.uuid)) + "\" Motivo=\"" +
         util::EscapeXml(f.motivo) + "\"";
    // Written whenever it is non-empty, whatever the motivo.
    if (!f.folio_sustitucion.empty()) {
      s += " FolioSustitucion=\"" + util::EscapeXml(util::ToUpperAscii(f.folio_sustitucion)) + "\"";
    }
    s += "/></Folios>";
  }
  s += "</Cancelacion>";
  return s;
}

bool LeerSolicitud(std::string_view texto, SolicitudLeida* out, std::string* error) {
  xml::Document doc;
  if (!doc.LoadXml(texto, error)) return false;
  const xml::Element raiz = doc.Root();
  // Both the local name and the namespace must match, so a Cancelacion of another namespace is
  // refused.
  if (!raiz || raiz.LocalName() != "Cancelacion" || raiz.NamespaceUri() != kNamespace) {
    *error = "El documento no es una solicitud de cancelación.";
    return false;
  }
  // These fields are filled before the folio check, so on the empty-folios failure `out` still
  // holds the issuer and date.
  out->rfc_emisor = raiz.GetAttribute("RfcEmisor");
  out->fecha = raiz.GetAttribute("Fecha");
  out->folios.clear();
  for (const xml::Element& folios : raiz.Children("Folios", kNamespace)) {
    // Every Folio of every Folios is taken, so a Folios holding several Folio elements also reads.
    for (const xml::Element& f : folios.Children("Folio", kNamespace)) {
      out->folios.push_back(
          {f.GetAttribute("UUID"), f.GetAttribute("Motivo"), f.GetAttribute("FolioSustitucion")});
    }
  }
  if (out->folios.empty()) {
    *error = "La solicitud de cancelación no trae folios.";
    return false;
  }
  return true;
}

std::string AcuseSinSello(std::string_view fecha, std::string_view rfc_emisor,
                          const std::vector<EstatusFolio>& folios) {
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CancelaCFDResponse xmlns=\"" +
                  std::string(kNamespace) + "\"><CancelaCFDResult Fecha=\"" +
                  util::EscapeXml(fecha) + "\" RfcEmisor=\"" + util::EscapeXml(rfc_emisor) + "\">";
  for (const EstatusFolio& f : folios) {
    s += "<Folios><UUID>" + util::EscapeXml(f.uuid) + "</UUID><EstatusUUID>" +
         util::EscapeXml(f.estatus) + "</EstatusUUID></Folios>";
  }
  s += "</CancelaCFDResult></CancelaCFDResponse>";
  return s;
}

std::string ConSelloSat(std::string_view acuse, std::string_view digest, std::string_view valor,
                        std::string_view llave) {
  std::string s(acuse);
  // The last closing tag is used, so the signature becomes the last child of CancelaCFDResult;
  // without that tag the text comes back unchanged.
  const size_t fin = s.rfind("</CancelaCFDResult>");
  if (fin == std::string::npos) return s;
  s.insert(fin, std::string(kSelloSat) + util::EscapeXml(digest) +
                    "</DigestValue></Reference></SignedInfo><SignatureValue>" +
                    util::EscapeXml(valor) + "</SignatureValue>" +
                    (llave.empty()
                         ? std::string()
                         : "<KeyInfo><KeyName>" + util::EscapeXml(llave) + "</KeyName></KeyInfo>") +
                    "</Signature>");
  return s;
}

bool LeerAcuse(std::string_view texto, Acuse* out, std::string* error) {
  xml::Document doc;
  if (!doc.LoadXml(texto, error)) return false;
  // Searching from the root at any depth is what lets a SOAP envelope around the result be read.
  const xml::Element resultado = Buscar(doc.Root(), [](const xml::Element& e) {
    return e.LocalName() == "CancelaCFDResult" && e.NamespaceUri() == kNamespace;
  });
  if (!resultado) {
    *error = "La respuesta no es un acuse de cancelación del SAT.";
    return false;
  }
  *out = Acuse{};
  out->fecha = resultado.GetAttribute("Fecha");
  out->rfc_emisor = resultado.GetAttribute("RfcEmisor");
  for (const xml::Element& f : resultado.Children("Folios", kNamespace)) {
    out->folios.push_back(
        {util::Trim(Hijo(f, "UUID").Text()), util::Trim(Hijo(f, "EstatusUUID").Text())});
  }
  const xml::Element firma = Buscar(resultado, [](const xml::Element& e) {
    return e.LocalName() == "Signature" && e.NamespaceUri() == kDsigNamespace;
  });
  if (firma) {
    // Searched at any depth, so the first Reference's DigestValue is taken.
    const xml::Element digest = Buscar(firma, [](const xml::Element& e) {
      return e.LocalName() == "DigestValue" && e.NamespaceUri() == kDsigNamespace;
    });
    const xml::Element valor = Hijo(firma, "SignatureValue");
    if (digest) out->digest = util::Trim(digest.Text());
    if (valor) out->firma = util::Trim(valor.Text());
    const xml::Element info = Hijo(firma, "SignedInfo");
    // Relies on Hijo's null chaining when SignedInfo or SignatureMethod is absent.
    out->metodo = Hijo(info, "SignatureMethod").GetAttribute("Algorithm");
    out->llave = util::Trim(Hijo(Hijo(firma, "KeyInfo"), "KeyName").Text());
    // Canonicalized while `doc` is still alive; the SignedInfo node itself is the callback's data,
    // and the ancestors' in-scope namespaces appear on it.
    if (info) out->info_firmada = C14N(doc.raw(), DentroDeRaiz, info.raw());
  }
  return true;
}

std::string CanonicoSinFirma(std::string_view texto) {
  xml::Document doc;
  // Parsed without an error message; failure gives the empty result, and the XML declaration never
  // appears in canonical output.
  if (!doc.LoadXml(texto)) return {};
  return C14N(doc.raw(), Visible, nullptr);
}

}  // namespace zorbel::cfdi::cancelacion
