#include "cfdi/timbre_intf.h"

namespace zorbel::cfdi::timbre {

IXMLTimbreFiscalDigital GetTimbreFiscalDigital(xml::Document& doc) {
  return BindRoot<TXMLTimbreFiscalDigital>(doc, "TimbreFiscalDigital", kNamespace, "tfd");
}

}  // namespace zorbel::cfdi::timbre
