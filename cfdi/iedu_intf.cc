#include "cfdi/iedu_intf.h"

namespace zorbel::cfdi::iedu {

IXMLinstEducativas GetinstEducativas(xml::Document& doc) {
  return BindRoot<TXMLinstEducativas>(doc, "instEducativas", kNamespace, "iedu");
}

}  // namespace zorbel::cfdi::iedu
