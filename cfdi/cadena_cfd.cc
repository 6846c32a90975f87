// The cadena operations of TCFD, over the free functions of cadena.h.
#include <string>
#include <string_view>

#include "cfdi/cadena.h"
#include "cfdi/cfd.h"
#include "cfdi/holders.h"

namespace zorbel::cfdi {

std::string TCFD::CadenaOriginal() const {
  return cfdi::CadenaOriginal(document_.Root(), version_code_);
}

std::string TCFD::CadenaOriginalTimbre() const {
  if (!IsStamped()) return {};
  return cfdi::CadenaOriginalTimbre(document_.Root());
}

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

bool TCFD::IsStamped() const {
  return FindComplement("TimbreFiscalDigital");
}

}  // namespace zorbel::cfdi
