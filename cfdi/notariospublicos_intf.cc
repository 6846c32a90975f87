#include "cfdi/notariospublicos_intf.h"

namespace zorbel::cfdi::notariospublicos {

IXMLNotariosPublicos GetNotariosPublicos(xml::Document& doc) {
  return BindRoot<TXMLNotariosPublicos>(doc, "NotariosPublicos", kNamespace, "notariospublicos");
}

}  // namespace zorbel::cfdi::notariospublicos
