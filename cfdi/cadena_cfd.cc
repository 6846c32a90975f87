// The cadena operations of TCFD, over the free functions of cadena.h.
#include <string>
#include <string_view>

#include "cfdi/cadena.h"
#include "cfdi/cfd.h"
#include "cfdi/holders.h"
#include "cfdi/timbre_intf.h"
#include "cfdi/xml_node.h"

namespace zorbel::cfdi {

// The version comes from version_code_, not from the document, so a root that is not the
// Comprobante of that version makes the free function throw CadenaError.
std::string TCFD::CadenaOriginal() const {
  return cfdi::CadenaOriginal(document_.Root(), version_code_);
}

std::string TCFD::CadenaOriginalTimbre() const {
  // IsStamped goes through LeerTimbre, so a child named like the stamp but in another namespace
  // throws EXMLBindingError here instead of yielding a stamp cadena.
  if (!IsStamped()) return {};
  return cfdi::CadenaOriginalTimbre(document_.Root());
}

// A child matches when its prefixed name contains `name`, but the holder is chosen by exact
// equality with `name`. A partial name such as "Timbre" can therefore return true yet load
// nothing. Each match is loaded in turn, so with several matches the last one is loaded last.
bool TCFD::FindComplement(std::string_view name) const {
  xml::Element root = document_.Root();
  if (!root) return false;
  bool found = false;
  for (const xml::Element& complemento : root.Children("Complemento")) {
    for (const xml::Element& child : complemento.Children()) {
      if (child.QualifiedName().find(name) == std::string::npos) continue;
      found = true;
      if (name == "PrestadoresDeServiciosDeCFD") {
        PSGECFD().LoadElement(child);
      } else if (name == "detallista") {
        Detallista().LoadElement(child);
      } else if (name == "ImpuestosLocales") {
        ImpuestoLocal().LoadElement(child);
      } else if (name == "Donatarias") {
        Donatarias().LoadElement(child);
      } else if (name == "Divisas") {
        Divisas().LoadElement(child);
      } else if (name == "NotariosPublicos") {
        NotariosPublicos().LoadElement(child);
      } else if (name == "TimbreFiscalDigital") {
        Timbre().LoadElement(child);
      }
    }
  }
  return found;
}

std::optional<DatosTimbre> TCFD::LeerTimbre() const {
  const xml::Element root = document_.Root();
  if (!root) return std::nullopt;
  std::optional<xml::Element> timbre;
  for (const xml::Element& complemento : root.Children("Complemento")) {
    for (const xml::Element& child : complemento.Children()) {
      if (child.QualifiedName().find("TimbreFiscalDigital") == std::string::npos) continue;
      // Every such child must be the stamp, as when each is bound in turn.
      if (child.LocalName() != "TimbreFiscalDigital" ||
          child.NamespaceUri() != timbre::kNamespace) {
        std::string found = child.LocalName();
        if (!child.NamespaceUri().empty()) found += " (" + child.NamespaceUri() + ")";
        throw EXMLBindingError("El elemento raíz del documento es " + found +
                               "; se esperaba TimbreFiscalDigital (" +
                               std::string(timbre::kNamespace) + ")");
      }
      // The last match across all Complemento elements wins, as in FindComplement.
      timbre = child;
    }
  }
  if (!timbre) return std::nullopt;
  // The 1.1 spelling, else the 1.0 one.
  auto leer = [&](std::string_view nombre, std::string_view nombre10 = {}) {
    std::optional<std::string> v = timbre->FindAttribute(nombre);
    if (!v && !nombre10.empty()) v = timbre->FindAttribute(nombre10);
    return v.value_or(std::string());
  };
  DatosTimbre d;
  d.Version = leer("Version", "version");
  d.UUID = leer("UUID");
  d.FechaTimbrado = leer("FechaTimbrado");
  d.RfcProvCertif = leer("RfcProvCertif");
  d.Leyenda = leer("Leyenda");
  d.SelloCFD = leer("SelloCFD", "selloCFD");
  d.NoCertificadoSAT = leer("NoCertificadoSAT", "noCertificadoSAT");
  d.SelloSAT = leer("SelloSAT", "selloSAT");
  return d;
}

// This can throw EXMLBindingError through LeerTimbre rather than return false.
bool TCFD::IsStamped() const {
  return LeerTimbre().has_value();
}

}  // namespace zorbel::cfdi
