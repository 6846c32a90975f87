#include "cfdi/complementocomexterior_intf.h"

namespace zorbel::cfdi::comext11 {

IXMLComercioExterior GetComercioExterior(xml::Document& doc) {
  return BindRoot<TXMLComercioExterior>(doc, "ComercioExterior", kNamespace, "cce11");
}

}  // namespace zorbel::cfdi::comext11
