#include "cfdi/divisas_intf.h"

namespace zorbel::cfdi::divisas {

IXMLDivisas GetDivisas(xml::Document& doc) {
  return BindRoot<TXMLDivisas>(doc, "Divisas", kNamespace, "divisas");
}

}  // namespace zorbel::cfdi::divisas
