#include "cfdi/cfdv3340.h"

namespace zorbel::cfdi {

IXMLComprobante GetComprobanteCfd2(xml::Document& doc) {
  return BindRoot<TXMLComprobante>(doc, "Comprobante", kNsCfd2, "");
}

IXMLComprobante GetComprobanteCfd3(xml::Document& doc) {
  return BindRoot<TXMLComprobante>(doc, "Comprobante", kNsCfdi3, "cfdi");
}

IXMLComprobante GetComprobanteCfd4(xml::Document& doc) {
  return BindRoot<TXMLComprobante>(doc, "Comprobante", kNsCfdi4, "cfdi");
}

}  // namespace zorbel::cfdi
