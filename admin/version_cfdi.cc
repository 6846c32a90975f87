/*
 * Decides whether a parsed root element is a CFDI Comprobante whose Version attribute and
 * namespace agree on 3.3 or 4.0, and builds the refusal message for a root that is not. Both
 * functions share EsComprobante's test of the local name and the 3 or 4 namespace.
 * VersionDesconocida then reports the first reason that applies.
 */
#include "admin/version_cfdi.h"

#include "cfdi/cfdv3340.h"

namespace zorbel::admin {

namespace {

// A null element, or one named otherwise, fails here. The version is not looked at, so "9.9" in
// the 4 namespace still passes.
bool EsComprobante(const cfdi::xml::Element& raiz) {
  if (!raiz || raiz.LocalName() != "Comprobante") return false;
  const std::string ns = raiz.NamespaceUri();
  return ns == cfdi::kNsCfdi3 || ns == cfdi::kNsCfdi4;
}

}  // namespace

std::string VersionCfdiConocida(const cfdi::xml::Element& raiz) {
  if (!EsComprobante(raiz)) return {};
  const std::string version = raiz.GetAttribute("Version");
  const std::string ns = raiz.NamespaceUri();
  if (version == "4.0" && ns == cfdi::kNsCfdi4) return version;
  if (version == "3.3" && ns == cfdi::kNsCfdi3) return version;
  return {};
}

std::string VersionDesconocida(const std::string& comando, const std::string& archivo,
                               const cfdi::xml::Element& raiz) {
  // Falls back to a lower-case "version" attribute, so such a root is reported by its number
  // instead of as saying none.
  std::string version = raiz ? raiz.GetAttribute("Version") : std::string();
  if (version.empty() && raiz) version = raiz.GetAttribute("version");
  std::string motivo;
  if (!EsComprobante(raiz)) {
    motivo = " no es un comprobante CFDI";
  } else if (version.empty()) {
    motivo = " no dice su versión";
  } else if (version == "3.3" || version == "4.0") {
    motivo = " dice ser versión " + version + " en el espacio de nombres de otra versión";
  } else {
    motivo = " es versión \"" + version + "\"";
  }
  return "zorbel-admin " + comando + ": " + archivo + motivo + "; solo se leen CFDI 3.3 y 4.0\n";
}

}  // namespace zorbel::admin
