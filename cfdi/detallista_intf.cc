#include "cfdi/detallista_intf.h"

namespace zorbel::cfdi::detallista {

IXMLdetallista Getdetallista(xml::Document& doc) {
  return BindRoot<TXMLdetallista>(doc, "detallista", kNamespace, "detallista");
}

}  // namespace zorbel::cfdi::detallista
