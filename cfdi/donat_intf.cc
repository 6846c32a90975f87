#include "cfdi/donat_intf.h"

namespace zorbel::cfdi::donat {

IXMLDonatarias GetDonatarias(xml::Document& doc) {
  return BindRoot<TXMLDonatarias>(doc, "Donatarias", "", "");
}

}  // namespace zorbel::cfdi::donat
